// What a stored row costs the local store's indexes: the entries each index
// holds for it and their size as Chromium's IndexedDB encodes keys (strings
// in UTF-16, numbers in 8 bytes, a type byte and a length before each). The
// sizes are an estimate of what the browser writes; the entries are exact.
import { EXTRA_INDEXES, STORES_READ_BY_NEWEST } from "@/lib/offline/indexes/local-db-indexes";
import type { LocalStoreName } from "@/lib/offline/store/local-db-types";

function valueAt(record: Record<string, unknown>, path: string): unknown {
  return record[path];
}

/** The key a key path gives for the record, or undefined when the record is not in that index. */
function keyOf(record: Record<string, unknown>, keyPath: string | readonly string[]): unknown {
  if (typeof keyPath === "string") return valueAt(record, keyPath);
  const parts = keyPath.map((path) => valueAt(record, path));
  return parts.some((part) => part === undefined) ? undefined : parts;
}

function isValidKey(key: unknown): boolean {
  if (typeof key === "string") return true;
  if (typeof key === "number") return !Number.isNaN(key);
  if (key instanceof Date) return true;
  return Array.isArray(key) && key.every(isValidKey);
}

/** The bytes of a key as Chromium encodes it. */
export function encodedKeyBytes(key: unknown): number {
  const length = (count: number) => (count < 128 ? 1 : count < 16_384 ? 2 : 3);
  if (typeof key === "number" || key instanceof Date) return 1 + 8;
  if (typeof key === "string") return 1 + length(key.length) + 2 * key.length;
  if (Array.isArray(key)) return 1 + length(key.length) + key.reduce<number>((sum, part) => sum + encodedKeyBytes(part), 0);
  return 0;
}

export interface IndexEntry {
  index: string;
  key: unknown;
  /** The entry's key and value as stored: a prefix, the index key and the row's key (twice: in the key and the value). */
  bytes: number;
}

/** Every index entry the stored record has in its store (the organisation index included where the store keeps one). */
export function indexEntriesOf(store: LocalStoreName, record: Record<string, unknown>): IndexEntry[] {
  const indexes: Array<{ name: string; keyPath: string | readonly string[]; multiEntry?: boolean }> = [...EXTRA_INDEXES[store]];
  if (!STORES_READ_BY_NEWEST.has(store)) indexes.unshift({ name: "orgId", keyPath: "orgId" });
  const primary = encodedKeyBytes(record.id);
  const entries: IndexEntry[] = [];
  for (const index of indexes) {
    const key = keyOf(record, index.keyPath);
    if (key === undefined || !isValidKey(key)) continue;
    // A multi-entry index holds each distinct key of the array once.
    const keys = index.multiEntry && Array.isArray(key) ? [...new Map(key.map((part: unknown) => [JSON.stringify(part), part])).values()] : [key];
    for (const one of keys) entries.push({ index: index.name, key: one, bytes: 4 + encodedKeyBytes(one) + 2 * primary + 1 });
  }
  return entries;
}
