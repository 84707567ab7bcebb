// The unfinished office slip kept on the device. Written to the browser's
// indexed store as well as local storage: in the desktop shell a local
// storage write made just before the program quits may never reach the disk,
// while an indexed store transaction is on disk once it completes.
import { readLocal, writeLocal } from "@/lib/shell/local-storage";

const DB_NAME = "vantrel-order-entry";
const STORE = "entries";

function openDb(): Promise<IDBDatabase | null> {
  if (typeof indexedDB === "undefined") return Promise.resolve(null);
  return new Promise((resolve) => {
    try {
      const request = indexedDB.open(DB_NAME, 1);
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

/** Writes the entry (null removes it) to both places; resolves once the indexed copy is committed. */
export async function writeOrderEntry(key: string, text: string | null): Promise<void> {
  writeLocal(key, text);
  const handle = await db();
  if (!handle) return;
  await new Promise<void>((resolve) => {
    try {
      const transaction = handle.transaction(STORE, "readwrite");
      transaction.objectStore(STORE).put({ text, at: Date.now() } satisfies Stored, key);
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => resolve();
      transaction.onabort = () => resolve();
    } catch {
      resolve();
    }
  });
}

/** The entry as last written: the indexed copy when there is one, else local storage. */
export async function readOrderEntry(key: string): Promise<string | null> {
  const local = readLocal(key);
  const handle = await db();
  if (!handle) return local;
  const stored = await new Promise<Stored | undefined>((resolve) => {
    try {
      const request = handle.transaction(STORE, "readonly").objectStore(STORE).get(key);
      request.onsuccess = () => resolve(request.result as Stored | undefined);
      request.onerror = () => resolve(undefined);
    } catch {
      resolve(undefined);
    }
  });
  return stored ? stored.text : local;
}
