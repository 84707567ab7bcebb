// The unfinished office slip kept on the device. Written to the browser's
// indexed store as well as local storage: in the desktop shell a local
// storage write made just before the program quits may never reach the disk,
// while an indexed store transaction is on disk once it completes. Either
// copy can miss the last write (an indexed transaction still open when the
// page goes is dropped), so both carry the time of their write and the later
// one is read back.
import { create } from "zustand";

import { readLocal, writeLocal } from "@/lib/shell/local-storage";

import { parseOrderEntryDraft, unsentOfficeSlip } from "./order-editor";

/**
 * Which entry drafts (by storage key) hold an office slip edit the server has
 * not acknowledged, as last written or read on this page: the frame counts
 * such an edit among the changes still to upload.
 */
export const useWaitingOrderEntries = create<{ waiting: Readonly<Record<string, boolean>> }>(() => ({ waiting: {} }));

function noteOrderEntry(key: string, text: string | null): void {
  const waits = unsentOfficeSlip(parseOrderEntryDraft(text)) !== null;
  const { waiting } = useWaitingOrderEntries.getState();
  if ((waiting[key] === true) !== waits) useWaitingOrderEntries.setState({ waiting: { ...waiting, [key]: waits } });
}

/** Where the indexed copy lives: the database, its version and its one store. */
export const ORDER_ENTRY_DB = { name: "vantrel-order-entry", version: 1, store: "entries" } as const;
const STORE = ORDER_ENTRY_DB.store;

function openDb(): Promise<IDBDatabase | null> {
  if (typeof indexedDB === "undefined") return Promise.resolve(null);
  return new Promise((resolve) => {
    try {
      const request = indexedDB.open(ORDER_ENTRY_DB.name, ORDER_ENTRY_DB.version);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
}

let dbPromise: Promise<IDBDatabase | null> | null = null;

function db(): Promise<IDBDatabase | null> {
  dbPromise ??= openDb();
  return dbPromise;
}

interface Stored {
  text: string | null;
  at: number;
}

/** Local storage key of the time (epoch ms) of the entry's last write there. */
export function orderEntryWrittenAtKey(key: string): string {
  return `${key}:written-at`;
}

/** Writes the entry (null removes it) to both places; resolves once the indexed copy is committed. */
export async function writeOrderEntry(key: string, text: string | null): Promise<void> {
  const at = Date.now();
  writeLocal(key, text);
  noteOrderEntry(key, text);
  // Kept on removal too: a removal is a write, and must win over an older
  // indexed copy whose removal never committed.
  writeLocal(orderEntryWrittenAtKey(key), String(at));
  const handle = await db();
  if (!handle) return;
  await new Promise<void>((resolve) => {
    try {
      const transaction = handle.transaction(STORE, "readwrite");
      transaction.objectStore(STORE).put({ text, at } satisfies Stored, key);
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => resolve();
      transaction.onabort = () => resolve();
    } catch {
      resolve();
    }
  });
}

/**
 * The entry as last written: of the two copies, the one written later; the
 * indexed copy when local storage holds no time (written before it kept one).
 */
export async function readOrderEntry(key: string): Promise<string | null> {
  const local = readLocal(key);
  const localAt = Number(readLocal(orderEntryWrittenAtKey(key)));
  const handle = await db();
  if (!handle) {
    noteOrderEntry(key, local);
    return local;
  }
  const stored = await new Promise<Stored | undefined>((resolve) => {
    try {
      const request = handle.transaction(STORE, "readonly").objectStore(STORE).get(key);
      request.onsuccess = () => resolve(request.result as Stored | undefined);
      request.onerror = () => resolve(undefined);
    } catch {
      resolve(undefined);
    }
  });
  // No time (NaN or 0) is never later.
  const latest = !stored || localAt > stored.at ? local : stored.text;
  noteOrderEntry(key, latest);
  return latest;
}
