// The page's local database status: ok until a load or save of the local
// store fails. Failures here never reach the writer that caused the save, so
// this status, its listeners and the window event are how the user learns of
// them.

import type { LocalDbErrorDetail, LocalDbStatus } from "./local-db-types";

/** Window event fired with detail {orgId, message} on every reported error. */
export const LOCAL_DB_ERROR_EVENT = "vantrel:local-db-error";

type LocalDbErrorListener = (detail: LocalDbErrorDetail) => void;

// One status for the page, like the store it describes.
const pageStatus: { current: LocalDbStatus; listeners: Set<LocalDbErrorListener> } = {
  current: { ok: true, message: null, orgId: null },
  listeners: new Set(),
};

export function reportLocalDbError(orgId: string | null, message: string): void {
  const detail: LocalDbErrorDetail = { orgId, message };
  pageStatus.current = { ok: false, message, orgId };
  for (const listener of [...pageStatus.listeners]) {
    try {
      listener(detail);
    } catch {
      // One broken listener must not keep the error from the others.
    }
  }
  if (typeof window !== "undefined" && typeof window.dispatchEvent === "function") {
    window.dispatchEvent(new CustomEvent<LocalDbErrorDetail>(LOCAL_DB_ERROR_EVENT, { detail }));
  }
}

export function getLocalDbStatus(): LocalDbStatus {
  return { ...pageStatus.current };
}

/** Calls `callback` on every reported error; the answer unsubscribes. */
export function onLocalDbError(callback: LocalDbErrorListener): () => void {
  pageStatus.listeners.add(callback);
  return () => {
    pageStatus.listeners.delete(callback);
  };
}
