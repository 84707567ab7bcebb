// The Developer Mode unlock code as this device keeps it: per organisation,
// in sessionStorage only, for 8 hours at most. The API client reads it for
// the request header, so this module imports nothing of the client.
//
// The code is a secret: it is never written anywhere else (display cache,
// local store, outbox, logs) and leaves the page only in that header.
import { windowSessionStorage } from "../shell/local-storage";

export const DEV_MODE_STORAGE_PREFIX = "tovani:dev-mode:";
export const DEV_MODE_CHANGED_EVENT = "tovani:dev-mode-changed";
export const DEV_MODE_TTL_MS = 8 * 60 * 60 * 1000;
export const DEV_MODE_CODE_MAX = 32;

interface StoredUnlock {
  code: string;
  expiresAt: number;
}

function storageKey(organizationId: string): string {
  return `${DEV_MODE_STORAGE_PREFIX}${organizationId}`;
}

function parseStoredUnlock(text: string | null): StoredUnlock | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null) return null;
    const { code, expiresAt } = value as { code?: unknown; expiresAt?: unknown };
    if (typeof code !== "string" || code === "" || typeof expiresAt !== "number" || !Number.isFinite(expiresAt)) return null;
    return { code, expiresAt };
  } catch {
    return null;
  }
}

/** What is typed into the code field: upper case, no spaces, at most 32 characters. */
export function normalizeUnlockCodeInput(text: string): string {
  return text.replace(/\s+/g, "").toUpperCase().slice(0, DEV_MODE_CODE_MAX);
}

/** The organisation's unlock code while it is valid; an expired or unreadable entry is removed. */
export function getDevModeCode(organizationId: string, now: number = Date.now()): string | null {
  const storage = windowSessionStorage();
  if (!storage || organizationId === "") return null;
  try {
    const key = storageKey(organizationId);
    const text = storage.getItem(key);
    if (text === null) return null;
    const stored = parseStoredUnlock(text);
    if (stored && stored.expiresAt > now) return stored.code;
    storage.removeItem(key);
    return null;
  } catch {
    return null;
  }
}

export function setDevModeCode(organizationId: string, code: string, now: number = Date.now()): void {
  const storage = windowSessionStorage();
  if (!storage || organizationId === "" || code === "") return;
  try {
    const entry: StoredUnlock = { code, expiresAt: now + DEV_MODE_TTL_MS };
    storage.setItem(storageKey(organizationId), JSON.stringify(entry));
  } catch {
    // Storage refused: Developer Mode simply stays locked.
  }
}

export function clearDevModeCode(organizationId: string): void {
  try {
    windowSessionStorage()?.removeItem(storageKey(organizationId));
  } catch {
    // Nothing stored where nothing can be written.
  }
}

/** Tells every listener of this page that an unlock changed. */
export function notifyDevModeChanged(): void {
  if (typeof window === "undefined" || typeof window.dispatchEvent !== "function") return;
  window.dispatchEvent(new Event(DEV_MODE_CHANGED_EVENT));
}

