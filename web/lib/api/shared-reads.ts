// Reads that every page makes at start-up (who the user is, the organisation
// list, the branch configuration): each page of the desktop program is a full
// page load, so without this each one asked the server again, several times.
//
// A shared read is asked at most once per page (callers in the same page share
// the one request) and its answer is kept in session storage: a later page
// within SHARED_READ_FRESH_MS uses it without asking; one within
// SHARED_READ_MAX_AGE_MS uses it at once and asks again in the background.
// Sign-out, sign-in and an organisation switch drop every kept answer.
import { windowSessionStorage } from "../shell/local-storage";
import { clearPageCarry } from "./page-carry";

/** A kept answer younger than this is used without asking the server. */
export const SHARED_READ_FRESH_MS = 30_000;
/** A kept answer younger than this is used at once and refreshed in the background; older ones are not used. */
export const SHARED_READ_MAX_AGE_MS = 5 * 60_000;

export const SHARED_READ_STORAGE_PREFIX = "vantrel.shared-read.v1:";

export interface KeptAnswer {
  savedAt: number;
  value: unknown;
}

export interface SharedReadOptions<T> {
  now?: () => number;
  /** Called with the newer answer when a background refresh brings one. */
  onRefresh?: (value: T) => void;
  /** Ask the server whatever is kept (a check that the session still stands); the answer is kept as usual. */
  network?: boolean;
}

/** This page's answers and requests in flight, by key. */
const pageReads = new Map<string, Promise<unknown>>();
/** Bumped when kept answers are dropped: a request started before must not keep its answer. */
let generation = 0;

function readKept(key: string): KeptAnswer | null {
  try {
    const text = windowSessionStorage()?.getItem(SHARED_READ_STORAGE_PREFIX + key);
    if (!text) return null;
    const parsed = JSON.parse(text) as Partial<KeptAnswer>;
    return typeof parsed.savedAt === "number" && "value" in parsed ? { savedAt: parsed.savedAt, value: parsed.value } : null;
  } catch {
    return null;
  }
}

function keep(key: string, value: unknown, savedAt: number): void {
  try {
    windowSessionStorage()?.setItem(SHARED_READ_STORAGE_PREFIX + key, JSON.stringify({ savedAt, value }));
  } catch {
    // Not kept: the next page asks the server again.
  }
}

function ask<T>(key: string, load: () => Promise<T>, now: () => number): Promise<T> {
  const started = generation;
  const request = load().then(
    (value) => {
      if (started === generation) keep(key, value, now());
      return value;
    },
    (error: unknown) => {
      // A failure is not shared: the caller's retry asks again.
      if (pageReads.get(key) === request) pageReads.delete(key);
      throw error;
    },
  );
  return request;
}

/** The answer for `key`: this page's, a kept one, or `load()`'s. */
export function sharedRead<T>(key: string, load: () => Promise<T>, options: SharedReadOptions<T> = {}): Promise<T> {
  const now = options.now ?? Date.now;
  if (options.network) {
    const request = ask(key, load, now);
    pageReads.set(key, request);
    return request;
  }
  const current = pageReads.get(key);
  if (current) return current as Promise<T>;

  const kept = readKept(key);
  const age = kept ? now() - kept.savedAt : Infinity;
  if (kept && age >= 0 && age < SHARED_READ_MAX_AGE_MS) {
    const answer = Promise.resolve(kept.value as T);
    pageReads.set(key, answer);
    if (age >= SHARED_READ_FRESH_MS) {
      const started = generation;
      void ask(key, load, now).then(
        (value) => {
          if (started !== generation) return;
          pageReads.set(key, Promise.resolve(value));
          options.onRefresh?.(value);
        },
        () => undefined, // the kept answer stands until the next page asks
      );
    }
    return answer;
  }

  const request = ask(key, load, now);
  pageReads.set(key, request);
  return request;
}

/**
 * The answer an earlier page kept for `key`, read now, when `sharedRead` would
 * answer with it at once (this page has not asked yet and it is young enough),
 * with the time it was kept; null otherwise. For a first render that can show
 * it without waiting a task for the promise.
 */
export function keptSharedAnswer(key: string, now: number = Date.now()): KeptAnswer | null {
  if (pageReads.has(key)) return null;
  const kept = readKept(key);
  const age = kept ? now - kept.savedAt : Infinity;
  return kept && age >= 0 && age < SHARED_READ_MAX_AGE_MS ? kept : null;
}

/** Drops this page's answers and every kept one (sign-out, sign-in, organisation switch), and all else carried. */
export function clearSharedReads(): void {
  generation += 1;
  pageReads.clear();
  clearPageCarry();
  const kept = windowSessionStorage();
  if (!kept) return;
  try {
    const keys: string[] = [];
    for (let i = 0; i < kept.length; i += 1) {
      const key = kept.key(i);
      if (key?.startsWith(SHARED_READ_STORAGE_PREFIX)) keys.push(key);
    }
    for (const key of keys) kept.removeItem(key);
  } catch {
    // Storage went away: nothing is kept there either.
  }
}
