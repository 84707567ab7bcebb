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
  /** The check this value passed before it was kept (`SharedReadCheck.id` and the contract's tag). */
  checked?: string;
}

/**
 * How callers read an answer: the route's schema, run on what the server
 * sent. A value that passed it is kept already checked, and a later page
 * takes it as it is instead of building the schema and parsing it again
 * (most of zod's part of a page change). That is sound because only this
 * program writes these keys: the window's session storage is its own
 * origin's, whose pages run only the program's own scripts, and it lives no
 * longer than the window; the mark also names the contract's tag, which
 * changes with the contract's source, so a page of another build (a newer
 * web build in a tab kept open) checks the value again. What the network
 * brings is always checked.
 */
export interface SharedReadCheck<T> {
  /** Names the check; a kept value marked with another name is checked again. */
  id: string;
  /** The checked answer; throws (the caller's error) when it does not fit. */
  parse: (raw: unknown) => T;
}

/**
 * Changes with the contract's source (set by the web build); tests and tools
 * without it use one fixed tag. A bundle of these modules made outside the web
 * build (a browser test's probe) may have no `process` at all.
 */
const CONTRACT_TAG: string = (typeof process === "undefined" ? undefined : process.env.VANTREL_CONTRACT_TAG) ?? "source";

function checkMark(check: SharedReadCheck<unknown>): string {
  return `${check.id}@${CONTRACT_TAG}`;
}

export interface SharedReadOptions<T> {
  now?: () => number;
  /** Called with the newer answer when a background refresh brings one. */
  onRefresh?: (value: T) => void;
  /** Ask the server whatever is kept (a check that the session still stands); the answer is kept as usual. */
  network?: boolean;
  /** The answer's check: run on every answer the network brings, and on a kept one that it has not passed yet. */
  check?: SharedReadCheck<T>;
}

interface PageRead {
  answer: Promise<unknown>;
  /** The check mark the answer passed, if any. */
  checked: string | null;
}

/** This page's answers and requests in flight, by key. */
const pageReads = new Map<string, PageRead>();
/** Bumped when kept answers are dropped: a request started before must not keep its answer. */
let generation = 0;

function readKept(key: string): KeptAnswer | null {
  try {
    const text = windowSessionStorage()?.getItem(SHARED_READ_STORAGE_PREFIX + key);
    if (!text) return null;
    const parsed = JSON.parse(text) as Partial<KeptAnswer>;
    if (typeof parsed.savedAt !== "number" || !("value" in parsed)) return null;
    const kept: KeptAnswer = { savedAt: parsed.savedAt, value: parsed.value };
    if (typeof parsed.checked === "string") kept.checked = parsed.checked;
    return kept;
  } catch {
    return null;
  }
}

function keep(key: string, value: unknown, savedAt: number, checked: string | null): void {
  try {
    const kept: KeptAnswer = checked === null ? { savedAt, value } : { savedAt, value, checked };
    windowSessionStorage()?.setItem(SHARED_READ_STORAGE_PREFIX + key, JSON.stringify(kept));
  } catch {
    // Not kept: the next page asks the server again.
  }
}

/** The network's answer, checked when the caller checks, then kept (an answer that fails its check is neither kept nor shared). */
function ask<T>(key: string, load: () => Promise<unknown>, now: () => number, check: SharedReadCheck<T> | undefined): PageRead {
  const started = generation;
  const checked = check ? checkMark(check as SharedReadCheck<unknown>) : null;
  const request: Promise<unknown> = load().then((raw) => {
    const value = check ? check.parse(raw) : raw;
    if (started === generation) keep(key, value, now(), checked);
    return value;
  });
  const read: PageRead = { answer: request, checked };
  // A failure is not shared: the caller's retry asks again.
  request.catch(() => {
    if (pageReads.get(key) === read) pageReads.delete(key);
  });
  return read;
}

/** A read's answer as the caller reads it: checked now unless it passed the caller's check already. */
function answerOf<T>(read: PageRead, check: SharedReadCheck<T> | undefined): Promise<T> {
  if (!check || read.checked === checkMark(check as SharedReadCheck<unknown>)) return read.answer as Promise<T>;
  return read.answer.then((raw) => check.parse(raw));
}

/** The answer for `key`: this page's, a kept one, or `load()`'s (with `check`, as the check reads it). */
export function sharedRead<T>(
  key: string,
  load: () => Promise<unknown>,
  options: SharedReadOptions<T> & { check: SharedReadCheck<T> },
): Promise<T>;
export function sharedRead<T>(key: string, load: () => Promise<T>, options?: SharedReadOptions<T>): Promise<T>;
export function sharedRead<T>(key: string, load: () => Promise<unknown>, options: SharedReadOptions<T> = {}): Promise<T> {
  const now = options.now ?? Date.now;
  const { check } = options;
  if (options.network) {
    const request = ask(key, load, now, check);
    pageReads.set(key, request);
    return answerOf(request, check);
  }
  const current = pageReads.get(key);
  if (current) return answerOf(current, check);

  const kept = readKept(key);
  const age = kept ? now() - kept.savedAt : Infinity;
  if (kept && age >= 0 && age < SHARED_READ_MAX_AGE_MS) {
    const read: PageRead = { answer: Promise.resolve(kept.value), checked: kept.checked ?? null };
    pageReads.set(key, read);
    if (age >= SHARED_READ_FRESH_MS) {
      const started = generation;
      const refresh = ask(key, load, now, check);
      void refresh.answer.then(
        (value) => {
          if (started !== generation) return;
          pageReads.set(key, { answer: Promise.resolve(value), checked: refresh.checked });
          options.onRefresh?.(value as T);
        },
        () => undefined, // the kept answer stands until the next page asks
      );
    }
    return answerOf(read, check);
  }

  const request = ask(key, load, now, check);
  pageReads.set(key, request);
  return answerOf(request, check);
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

/**
 * The kept answer of `keptSharedAnswer`, as `check` reads it, when it passed
 * that check before it was kept (taken as it is, without building the check's
 * schema); null when there is none or it was kept unchecked.
 */
export function keptCheckedAnswer<T>(key: string, check: SharedReadCheck<T>, now: number = Date.now()): T | null {
  const kept = keptSharedAnswer(key, now);
  return kept !== null && kept.checked === checkMark(check as SharedReadCheck<unknown>) ? (kept.value as T) : null;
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
