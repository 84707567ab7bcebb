// The `ShopSnapshot` as text: parsing what comes back from the shell, the
// Base64 form it travels in, and the decision whether a snapshot may replace
// what the local store already holds. No storage here.

import { z } from "zod";

import { lazySchema } from "../../contract/lazy-schema";
import { bytesToBase64 } from "../../printing/printer-text";

import {
  SNAPSHOT_STORES,
  type LocalRow,
  type OutboxItem,
  type ShopMeta,
  type ShopSnapshot,
  type SnapshotStoreName,
} from "./local-db-types";

export const SHOP_SNAPSHOT_VERSION = 1;

// Only what the store needs to file a record (its key and its organisation) is
// checked; everything else is carried as it is, so records written by other
// builds keep their fields. Built on first use: every page loads this module,
// and few ever read a snapshot back (a restore, a first start on a device).
const snapshotSchema = lazySchema(() => {
  const keyedRecordSchema = z.looseObject({ id: z.string(), orgId: z.string() });
  const localRowSchema = z.object({ id: z.string(), orgId: z.string(), data: z.unknown() });
  const kvSchema = z.looseObject(
    Object.fromEntries(SNAPSHOT_STORES.map((store) => [store, z.array(localRowSchema).optional()])),
  );
  return z.looseObject({
    version: z.literal(SHOP_SNAPSHOT_VERSION),
    orgId: z.string(),
    exportedAt: z.string().optional(),
    revision: z.number().int().nonnegative().optional(),
    lastWriteAt: z.string().nullable().optional(),
    meta: z.looseObject({ orgId: z.string() }).nullable().optional(),
    outbox: z.array(keyedRecordSchema).optional(),
    kv: kvSchema.optional(),
  });
});

export function emptySnapshotKv(): Record<SnapshotStoreName, LocalRow[]> {
  return Object.fromEntries(SNAPSHOT_STORES.map((store) => [store, []])) as unknown as Record<
    SnapshotStoreName,
    LocalRow[]
  >;
}

/**
 * The snapshot in `input` (JSON text or an already parsed object), or null
 * when it does not parse, has another version, has no text orgId, or holds a
 * record without a text id and orgId.
 */
export function parseShopSnapshot(input: unknown): ShopSnapshot | null {
  let candidate: unknown = input;
  if (typeof input === "string") {
    try {
      candidate = JSON.parse(input);
    } catch {
      return null;
    }
  }
  const parsed = snapshotSchema.safeParse(candidate);
  if (!parsed.success) return null;
  const value = parsed.data;
  const kv = emptySnapshotKv();
  for (const store of SNAPSHOT_STORES) {
    const rows = value.kv?.[store];
    if (Array.isArray(rows)) kv[store] = rows as LocalRow[];
  }
  return {
    version: SHOP_SNAPSHOT_VERSION,
    orgId: value.orgId,
    exportedAt: value.exportedAt ?? "",
    revision: value.revision ?? 0,
    lastWriteAt: value.lastWriteAt ?? null,
    meta: (value.meta ?? null) as ShopMeta | null,
    outbox: (value.outbox ?? []) as unknown as OutboxItem[],
    kv,
  };
}

/**
 * The change set as change sets of at most `maxRecords` records each (the
 * meta counts as one, and goes in the first), which laid over a copy one
 * after another give what the whole would. Keeps each message to the shell
 * and each row of its journal bounded, however much a pull or a store sent
 * whole brings at once.
 */
export function splitChangeSet(changes: ShopSnapshot, maxRecords: number): ShopSnapshot[] {
  const limit = Math.max(1, Math.floor(maxRecords));
  const parts: ShopSnapshot[] = [];
  let current: ShopSnapshot | null = null;
  let count = 0;
  const part = (): ShopSnapshot => {
    if (current === null || count >= limit) {
      const { removed: _removed, ...rest } = changes;
      current = { ...rest, meta: null, outbox: [], kv: emptySnapshotKv() };
      parts.push(current);
      count = 0;
    }
    count += 1;
    return current;
  };
  if (changes.meta !== null) part().meta = changes.meta;
  for (const item of changes.outbox) part().outbox.push(item);
  for (const store of SNAPSHOT_STORES) for (const row of changes.kv[store]) part().kv[store].push(row);
  // A record is either written or deleted in one change set, so its deletion may go in any part.
  for (const store of SNAPSHOT_STORES) {
    for (const id of changes.removed?.[store] ?? []) {
      const removed = (part().removed ??= {});
      (removed[store] ??= []).push(id);
    }
  }
  return parts;
}

/** True when the snapshot carries nothing at all: saving it could only erase the shell's copy. */
export function isEmptySnapshot(snapshot: ShopSnapshot): boolean {
  return (
    snapshot.meta === null &&
    snapshot.outbox.length === 0 &&
    SNAPSHOT_STORES.every((store) => snapshot.kv[store].length === 0 && (snapshot.removed?.[store] ?? []).length === 0)
  );
}

export interface SnapshotImportPlan {
  /** replace: the snapshot's records overwrite local ones; fill: only records the store lacks are added. */
  mode: "replace" | "fill";
  /** The local store holds writes the snapshot has not seen, so the shell's copy is behind. */
  localAhead: boolean;
}

/**
 * Whether a snapshot may overwrite the local store. Both sides count writes
 * with one revision counter that travels inside the snapshot, so the higher
 * count is the later state. A store with no recorded writes (new, cleared, or
 * just rebuilt) takes the snapshot whole; a store that is as new or newer only
 * takes what it lacks, so a snapshot saved before the last few writes cannot
 * roll them back (for instance hand out a bill number a second time).
 */
export function planSnapshotImport(localRevision: number, snapshotRevision: number): SnapshotImportPlan {
  if (localRevision === 0 || snapshotRevision > localRevision) return { mode: "replace", localAhead: false };
  return { mode: "fill", localAhead: localRevision > snapshotRevision };
}

/** The digest hook of the export path: snapshots are protected by the shell, so it adds nothing. */
export function attachSnapshotDigest(snapshot: ShopSnapshot): ShopSnapshot {
  return snapshot;
}

/** The digest hook of the import path: nothing to check (see `attachSnapshotDigest`). */
export function verifySnapshotDigest(snapshot: ShopSnapshot): ShopSnapshot {
  return snapshot;
}

// The app has one Base64 encoder; snapshots travel in the same form as printer streams.
export { bytesToBase64 };

/** Standard Base64 (white space ignored) to bytes; null when the text is not Base64. */
export function base64ToBytes(text: string): Uint8Array | null {
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

/** The snapshot as the shell stores it: JSON text, UTF-8, standard padded Base64. */
export function snapshotToBase64(snapshot: ShopSnapshot): string {
  return bytesToBase64(new TextEncoder().encode(JSON.stringify(snapshot)));
}

/**
 * The snapshot text inside an answer of "load_shop_db": plain JSON text when
 * it starts with "{", else Base64 of UTF-8 JSON. Null for an empty answer or
 * one that is not Base64.
 */
export function snapshotTextFromShellAnswer(answer: string): string | null {
  const trimmed = answer.trim();
  if (trimmed === "") return null;
  if (trimmed.startsWith("{")) return trimmed;
  const bytes = base64ToBytes(trimmed);
  return bytes === null ? null : new TextDecoder().decode(bytes);
}

/** The most a note about an unreadable copy may hold; anything longer is not the shell's note. */
const UNREADABLE_NOTE_MAX_LENGTH = 2000;

/**
 * The shell's words about parts of its copy that could not be read (its
 * snapshot then opens with an "unreadable" member), found without parsing
 * the whole shop. Null when the copy was read whole.
 */
export function unreadableNoteOf(text: string): string | null {
  const head = /^\s*\{\s*"unreadable"\s*:\s*"/.exec(text.slice(0, 64));
  if (head === null) return null;
  const from = head[0].length - 1;
  for (let at = from + 1; at < text.length && at - from <= UNREADABLE_NOTE_MAX_LENGTH * 6; at += 1) {
    const char = text[at];
    if (char === "\\") at += 1;
    else if (char === '"') {
      try {
        const note: unknown = JSON.parse(text.slice(from, at + 1));
        return typeof note === "string" && note.trim() !== "" && note.length <= UNREADABLE_NOTE_MAX_LENGTH ? note : null;
      } catch {
        return null;
      }
    }
  }
  return null;
}
