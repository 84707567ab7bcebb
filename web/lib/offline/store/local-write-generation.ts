// A count of the writes this window has made to the local store, kept in the
// window's session storage. In the desktop program every page change is a new
// document, and each would open the store again only to find what the last
// page already found (the outbox empty, the catalogue whole). What one page
// read holds for the next as long as this count has not moved: every write
// moves it before it begins, so a page that went in the middle of one leaves
// a count that no longer matches, never one that matches too early.
//
// Only this window's writes move it; another window or tab writing the same
// store does not, so only the desktop program, which has one window, leans on
// it (`readsCarriedAcrossPages`).
import { windowSessionStorage } from "../../shell/local-storage";

export const LOCAL_WRITE_GENERATION_KEY = "vantrel.localDb.writes.v1";

/**
 * The window's latest write as a token, or null before its first write or
 * where session storage cannot keep it. Each write leaves a token never used
 * before, so a count lost and begun again cannot match a token read earlier.
 */
export function localWriteGeneration(storage: Storage | null = windowSessionStorage()): string | null {
  try {
    const token = storage?.getItem(LOCAL_WRITE_GENERATION_KEY) ?? null;
    return token !== null && token !== "" ? token : null;
  } catch {
    return null;
  }
}

/** Moves the count; called before every write (and every rebuild) of the local store. */
export function noteLocalWrite(storage: Storage | null = windowSessionStorage()): void {
  if (!storage) return;
  try {
    storage.setItem(LOCAL_WRITE_GENERATION_KEY, globalThis.crypto.randomUUID());
  } catch {
    // A full or refused storage: with the token gone, nothing read against an older one holds.
    try {
      storage.removeItem(LOCAL_WRITE_GENERATION_KEY);
    } catch {
      // Storage that refuses even this is read as having no token.
    }
  }
}
