// The bearer tokens of a native host's session: where they are kept, and the
// access token every request carries, refreshed shortly before it expires.
//
// Inside the desktop shell the tokens live only in the shell's protected
// token file (`save_native_tokens` / `load_native_tokens`); a clear-text copy
// in localStorage would leave a live session readable by anything that can
// read the browser profile. The localStorage copy is kept only by hosts
// without the shell (the Android wrapper). A copy left in localStorage by an
// older build is moved into the shell's file on first read.
//
// The page also remembers the record it last saved or loaded: requests then
// do not cross into the shell each time, a sign-in still works for this page
// when the shell cannot store the file, and signing out forgets the tokens at
// once, before the shell has answered.
import {
  getShellInvoke,
  isCapacitorNative,
  isNativeShell,
  isShellRuntime,
  isWarehouseAppMode,
  nativeFetchInit,
  resolveAppFetchUrl,
  shellInvoke,
} from "../shell/native-bridge";
import { hasOfflineSessionTraces } from "../offline/session/offline-session";
import { API_HEADERS, WAREHOUSE_APP_MARKER } from "../contract/server-contract";
import { noteCloudReachable, noteCloudUnreachable } from "../api/api-client";

/** localStorage key of the token copy kept by hosts without the shell. */
export const NATIVE_TOKENS_STORAGE_KEY = "vantrel.native.tokens";

/** An access token with this little time left is refreshed before use. */
export const ACCESS_TOKEN_REFRESH_MARGIN_MS = 60_000;

export const AUTH_REFRESH_PATH = "/api/v1/auth/refresh";

/** How often `waitForAccessToken` looks again while a session is expected. */
const TOKEN_WAIT_POLL_MS = 50;

export const NATIVE_TOKEN_TEXTS = {
  couldNotSave: "Could not save desktop session",
} as const;

/**
 * The session's tokens as stored: the server's `native` object (any further
 * fields kept as they came) plus the moment the access token expires.
 */
export interface NativeTokenRecord {
  accessToken: string;
  refreshToken: string;
  /** Seconds the access token was valid for when issued. */
  accessExpiresIn: number;
  /** Milliseconds since the epoch; added when the record is saved. */
  accessExpiresAt: number;
  [field: string]: unknown;
}

/** What a sign-in or refresh answer carries under data.native / data. */
export interface IssuedNativeTokens {
  accessToken: string;
  refreshToken?: string;
  accessExpiresIn?: number;
  [field: string]: unknown;
}

interface RefreshInFlight {
  /** The refresh token the refresh was started with (each one is single-use). */
  refreshToken: string;
  promise: Promise<string | null>;
}

// The page's memory of the session's tokens. `known` says whether `record`
// is the stored state (after a save, a clear or a readable load); until then
// every read asks the store. `generation` changes on every save and clear, so
// a refresh answer that arrives after a sign-out or a new sign-in is dropped.
const memory: {
  known: boolean;
  record: NativeTokenRecord | null;
  generation: number;
  refresh: RefreshInFlight | null;
  loading: Promise<NativeTokenRecord | null> | null;
} = { known: false, record: null, generation: 0, refresh: null, loading: null };

function isRecordObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A stored record, or null when it has no access token. */
export function parseNativeTokenRecord(value: unknown): NativeTokenRecord | null {
  if (!isRecordObject(value) || typeof value.accessToken !== "string" || value.accessToken === "") return null;
  return {
    ...value,
    accessToken: value.accessToken,
    refreshToken: typeof value.refreshToken === "string" ? value.refreshToken : "",
    accessExpiresIn: typeof value.accessExpiresIn === "number" ? value.accessExpiresIn : 0,
    accessExpiresAt: typeof value.accessExpiresAt === "number" ? value.accessExpiresAt : 0,
  };
}

function parseRecordText(text: string): NativeTokenRecord | null {
  try {
    return parseNativeTokenRecord(JSON.parse(text));
  } catch {
    return null;
  }
}

/** The record to store for freshly issued tokens. */
export function nativeTokenRecordFrom(issued: IssuedNativeTokens, now: number = Date.now()): NativeTokenRecord {
  const expiresIn = typeof issued.accessExpiresIn === "number" && Number.isFinite(issued.accessExpiresIn) ? issued.accessExpiresIn : 0;
  return {
    ...issued,
    accessToken: issued.accessToken,
    refreshToken: typeof issued.refreshToken === "string" ? issued.refreshToken : "",
    accessExpiresIn: expiresIn,
    accessExpiresAt: now + 1000 * expiresIn,
  };
}

/** True when the access token must be refreshed before use: 60 s or less left, and a refresh token to do it with. */
export function accessTokenNeedsRefresh(record: NativeTokenRecord, now: number = Date.now()): boolean {
  if (record.refreshToken === "") return false;
  return !(record.accessExpiresAt - now > ACCESS_TOKEN_REFRESH_MARGIN_MS);
}

// ---------------------------------------------------------------------------
// The localStorage copy (hosts without the shell; older builds' leftovers)

function readStoredCopy(): NativeTokenRecord | null {
  try {
    const text = globalThis.localStorage?.getItem(NATIVE_TOKENS_STORAGE_KEY);
    return text ? parseRecordText(text) : null;
  } catch {
    return null;
  }
}

function hasStoredCopy(): boolean {
  try {
    return !!globalThis.localStorage?.getItem(NATIVE_TOKENS_STORAGE_KEY);
  } catch {
    return false;
  }
}

function writeStoredCopy(record: NativeTokenRecord): void {
  try {
    globalThis.localStorage?.setItem(NATIVE_TOKENS_STORAGE_KEY, JSON.stringify(record));
  } catch {
    // Storage refused: the page's memory still holds the session.
  }
}

function removeStoredCopy(): void {
  try {
    globalThis.localStorage?.removeItem(NATIVE_TOKENS_STORAGE_KEY);
  } catch {
    // Nothing to remove from a storage that cannot be read either.
  }
}

function remember(record: NativeTokenRecord | null): void {
  memory.known = true;
  memory.record = record;
  memory.generation += 1;
}

// ---------------------------------------------------------------------------
// Load, save, clear

/** The shell's token file, moving an older build's clear-text copy into it. */
async function loadFromShell(): Promise<NativeTokenRecord | null> {
  const startedGeneration = memory.generation;
  // A save or clear while the file was being read knows better than the file.
  const overtaken = () => memory.generation !== startedGeneration;
  let answer: unknown;
  try {
    answer = await shellInvoke<string>("load_native_tokens");
  } catch {
    // The file exists but cannot be read now (another user's, damaged, key
    // store not answering). Leave it alone, and leave any old copy in place.
    return overtaken() ? memory.record : readStoredCopy();
  }
  if (overtaken()) return memory.record;
  if (typeof answer === "string" && answer !== "") {
    const record = parseRecordText(answer);
    if (record) {
      memory.known = true;
      memory.record = record;
      removeStoredCopy();
      return record;
    }
  }
  // No usable file. An older build kept the session in clear text: move it.
  const legacy = readStoredCopy();
  memory.known = true;
  memory.record = legacy;
  if (legacy) {
    try {
      await shellInvoke("save_native_tokens", { payload: JSON.stringify(legacy) });
      if (!overtaken()) removeStoredCopy();
    } catch {
      // Kept where it is until a later start can move it.
    }
  }
  return legacy;
}

/** The stored token record of a native host; null in a browser or when signed out. */
export async function loadNativeTokens(): Promise<NativeTokenRecord | null> {
  if (memory.known) return memory.record;
  if (isShellRuntime()) {
    // Requests that start together share one read of the file.
    if (!memory.loading) {
      const loading = loadFromShell();
      memory.loading = loading;
      void loading.finally(() => {
        if (memory.loading === loading) memory.loading = null;
      });
    }
    return memory.loading;
  }
  if (isCapacitorNative()) return readStoredCopy();
  return null;
}

/**
 * Stores the tokens of a sign-in or refresh (native hosts only). In the shell
 * a failed save is not an error: the page keeps the session for its life and
 * the user signs in again after a restart.
 */
export async function saveNativeTokens(issued: IssuedNativeTokens): Promise<void> {
  if (!isNativeShell()) return;
  const record = nativeTokenRecordFrom(issued);
  if (isShellRuntime()) {
    if (!getShellInvoke()) throw new Error(NATIVE_TOKEN_TEXTS.couldNotSave);
    remember(record);
    try {
      await shellInvoke("save_native_tokens", { payload: JSON.stringify(record) });
      removeStoredCopy();
    } catch {
      // The protected file could not be written; no clear-text copy instead.
    }
    return;
  }
  remember(record);
  writeStoredCopy(record);
}

/** Forgets the session's tokens: at once in this page, then in storage. */
export async function clearNativeTokens(): Promise<void> {
  remember(null);
  memory.refresh = null;
  if (isShellRuntime()) {
    removeStoredCopy();
    try {
      await shellInvoke("clear_native_tokens");
    } catch {
      throw new Error(NATIVE_TOKEN_TEXTS.couldNotSave);
    }
    return;
  }
  removeStoredCopy();
}

/** True when a token copy is in localStorage (hosts without the shell, or an older build's leftover). */
export function hasNativeTokenCopy(): boolean {
  return hasStoredCopy();
}

// ---------------------------------------------------------------------------
// Access token and refresh

async function requestRefresh(refreshToken: string): Promise<IssuedNativeTokens | null> {
  const headers = new Headers({ [API_HEADERS.contentType]: "application/json" });
  if (isWarehouseAppMode()) headers.set(API_HEADERS.warehouseApp, WAREHOUSE_APP_MARKER);
  let response: Response;
  try {
    response = await fetch(
      resolveAppFetchUrl(AUTH_REFRESH_PATH),
      nativeFetchInit({ method: "POST", headers, body: JSON.stringify({ refreshToken }) }),
    );
  } catch (error) {
    // What a refresh finds says as much about the server as any request: the frame says offline at once.
    noteCloudUnreachable();
    throw error;
  }
  if (response.status < 500) noteCloudReachable();
  else noteCloudUnreachable();
  if (!response.ok) return null;
  let envelope: unknown;
  try {
    envelope = await response.json();
  } catch {
    return null;
  }
  const data = isRecordObject(envelope) ? envelope.data : undefined;
  if (!isRecordObject(data) || typeof data.accessToken !== "string" || data.accessToken === "") return null;
  return data as IssuedNativeTokens;
}

/**
 * One refresh per refresh token. Refresh tokens are single-use, so a second
 * request with the same one could only fail (and would sign the user out);
 * every caller holding that token shares the first refresh's answer. A failed
 * refresh is forgotten so that a later request may try again.
 */
function refreshAccessToken(record: NativeTokenRecord): Promise<string | null> {
  const running = memory.refresh;
  if (running && running.refreshToken === record.refreshToken) return running.promise;

  const startedGeneration = memory.generation;
  let refreshed = false;
  const promise = (async (): Promise<string | null> => {
    try {
      const issued = await requestRefresh(record.refreshToken);
      if (!issued) return record.accessToken;
      // Signed out, or signed in afresh, while the answer was on its way.
      if (memory.generation !== startedGeneration) return memory.record?.accessToken ?? null;
      await saveNativeTokens(issued);
      refreshed = true;
      return issued.accessToken;
    } catch {
      return record.accessToken;
    }
  })();
  const entry: RefreshInFlight = { refreshToken: record.refreshToken, promise };
  memory.refresh = entry;
  void promise.then(() => {
    if (!refreshed && memory.refresh === entry) memory.refresh = null;
  });
  return promise;
}

/**
 * The access token for the next request: null without one; refreshed first
 * when it expires within 60 s and a refresh token exists. A refresh that
 * fails keeps the old token; the server's 401 then decides.
 */
export async function getValidAccessToken(): Promise<string | null> {
  const record = await loadNativeTokens();
  if (!record) return null;
  if (!accessTokenNeedsRefresh(record)) return record.accessToken;
  return refreshAccessToken(record);
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * Like `getValidAccessToken`, but in a native host that shows signs of a
 * session (a token copy, an offline ticket or a display cache), keeps looking
 * for up to waitMs: a token store that did not answer at once gets another go.
 */
export async function waitForAccessToken(waitMs = 1000): Promise<string | null> {
  const first = await getValidAccessToken();
  if (first !== null || !isNativeShell()) return first;
  if (!hasStoredCopy() && !hasOfflineSessionTraces()) return null;
  const deadline = Date.now() + waitMs;
  while (Date.now() < deadline) {
    await sleep(TOKEN_WAIT_POLL_MS);
    const token = await getValidAccessToken();
    if (token !== null) return token;
  }
  return null;
}
