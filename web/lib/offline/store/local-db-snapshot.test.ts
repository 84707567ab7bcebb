import { describe, expect, it } from "vitest";

import { ORG_A, ORG_B, freshStore, outboxItem, saleRow, shopMeta } from "./local-db-fixtures";
import type { IndexedDbShopStore } from "./local-db-idb";
import {
  base64ToBytes,
  bytesToBase64,
  emptySnapshotKv,
  parseShopSnapshot,
  planSnapshotImport,
  snapshotTextFromShellAnswer,
  snapshotToBase64,
  splitChangeSet,
  unreadableNoteOf,
} from "./local-db-snapshot";
import { SNAPSHOT_STORES, type OutboxItem, type ShopMeta, type ShopSnapshot } from "./local-db-types";

/** One organisation's meta, a DONE and a PENDING outbox item and two sales, plus another organisation's sale. */
async function seededStore(): Promise<IndexedDbShopStore> {
  const { store } = freshStore();
  await store.setMeta(shopMeta(ORG_A, { billSeq: 5, deviceCode: "DK" }));
  await store.enqueue(outboxItem(ORG_A, "bill-1", { status: "DONE" }));
  await store.enqueue(outboxItem(ORG_A, "bill-2"));
  await store.putAll("sales", [
    saleRow(ORG_A, "bill-1"),
    saleRow(ORG_A, "bill-2", { customerName: "Prakash ₹ Stores" }),
  ]);
  await store.putOne("sales", saleRow(ORG_B, "other-org-bill"));
  return store;
}

/** A snapshot without its export time, for comparing the content of two stores. */
function content(snapshot: ShopSnapshot): Omit<ShopSnapshot, "exportedAt"> {
  const { exportedAt: _exportedAt, ...rest } = snapshot;
  return rest;
}

describe("shop snapshot export and import", () => {
  it("carries one organisation whole, DONE outbox items included, and restores it as it was", async () => {
    const source = await seededStore();
    const snapshot = await source.exportShopSnapshot(ORG_A);

    expect(snapshot.version).toBe(1);
    expect(snapshot.outbox.map((item) => [item.id, item.status])).toEqual([
      ["bill-1", "DONE"],
      ["bill-2", "PENDING"],
    ]);
    expect(snapshot.kv.sales.map((row) => row.id)).toEqual(["bill-1", "bill-2"]);
    expect(Object.keys(snapshot.kv)).toHaveLength(10);

    const { store: target } = freshStore();
    expect(await target.importShopSnapshot(snapshotToBase64Text(snapshot))).toEqual({ kind: "replaced", orgId: ORG_A });

    expect(await target.getById<OutboxItem>("outbox", "bill-1")).toMatchObject({ status: "DONE" });
    expect((await target.listOutbox(ORG_A)).map((item) => item.id)).toEqual(["bill-2"]);
    expect(content(await target.exportShopSnapshot(ORG_A))).toEqual(content(snapshot));
    expect(await target.getAll("sales", ORG_B)).toEqual([]);
  });

  it.each([
    { name: "version 2", input: (snapshot: ShopSnapshot) => ({ ...snapshot, version: 2 }) },
    { name: "no orgId", input: (snapshot: ShopSnapshot) => ({ ...snapshot, orgId: 42 }) },
    { name: "text that is not JSON", input: () => '{"version":1,' },
    {
      name: "a sale without an id",
      input: (snapshot: ShopSnapshot) => ({ ...snapshot, kv: { sales: [{ orgId: ORG_A, data: {} }] } }),
    },
  ])("ignores a snapshot with $name and keeps what the store holds", async ({ input }) => {
    const store = await seededStore();
    const before = content(await store.exportShopSnapshot(ORG_A));
    const replacement: ShopSnapshot = {
      ...(await store.exportShopSnapshot(ORG_A)),
      revision: 99,
      meta: shopMeta(ORG_A),
    };

    expect(await store.importShopSnapshot(input(replacement))).toEqual({ kind: "ignored" });
    expect(content(await store.exportShopSnapshot(ORG_A))).toEqual(before);
  });

  it("does not let an older snapshot overwrite newer local writes, but adds what the store lacks", async () => {
    const store = await seededStore();
    const older = await store.exportShopSnapshot(ORG_A);
    // The page then issued another bill and the server confirmed bill-2, but
    // closed before the next save reached the shell.
    await store.setMeta(shopMeta(ORG_A, { billSeq: 6, deviceCode: "DK" }));
    await store.putOne("sales", saleRow(ORG_A, "bill-3"));
    await store.markOutbox("bill-2", "DONE");
    const newer = content(await store.exportShopSnapshot(ORG_A));
    const olderWithExtraRow: ShopSnapshot = {
      ...older,
      kv: { ...older.kv, customers: [{ id: "cust-1", orgId: ORG_A, data: { name: "Walk-in" } }] },
    };

    expect(await store.importShopSnapshot(olderWithExtraRow)).toEqual({
      kind: "filled",
      orgId: ORG_A,
      localAhead: true,
    });

    expect(await store.getMeta(ORG_A)).toMatchObject({ billSeq: 6 });
    expect(await store.getById<OutboxItem>("outbox", "bill-2")).toMatchObject({ status: "DONE" });
    expect(await store.getAll("customers", ORG_A)).toEqual([{ name: "Walk-in" }]);
    const after = content(await store.exportShopSnapshot(ORG_A));
    expect({ ...after, kv: { ...after.kv, customers: [] } }).toEqual(newer);
  });

  it("restores a newer snapshot into an empty store and over an older one", async () => {
    const source = await seededStore();
    const older = await source.exportShopSnapshot(ORG_A);
    await source.setMeta(shopMeta(ORG_A, { billSeq: 9 }));
    await source.putOne("sales", saleRow(ORG_A, "bill-2", { billNumber: "SRV-0002" }));
    const newer = await source.exportShopSnapshot(ORG_A);

    const { store: empty } = freshStore();
    expect(await empty.importShopSnapshot(newer)).toEqual({ kind: "replaced", orgId: ORG_A });
    expect(content(await empty.exportShopSnapshot(ORG_A))).toEqual(content(newer));

    const { store: behind } = freshStore();
    await behind.importShopSnapshot(older);
    await behind.importShopSnapshot(newer);
    expect(await behind.getMeta(ORG_A)).toMatchObject({ billSeq: 9 });
    expect(await behind.getById("sales", "bill-2")).toMatchObject({ billNumber: "SRV-0002" });
    expect((await behind.writeClock(ORG_A)).revision).toBe(newer.revision);
  });

  it.each([
    { local: 0, snapshot: 0, plan: { mode: "replace", localAhead: false } },
    { local: 0, snapshot: 7, plan: { mode: "replace", localAhead: false } },
    { local: 3, snapshot: 7, plan: { mode: "replace", localAhead: false } },
    { local: 7, snapshot: 7, plan: { mode: "fill", localAhead: false } },
    { local: 9, snapshot: 7, plan: { mode: "fill", localAhead: true } },
    // A snapshot written without a revision cannot prove it is newer.
    { local: 9, snapshot: 0, plan: { mode: "fill", localAhead: true } },
  ])("plans local revision $local against snapshot revision $snapshot", ({ local, snapshot, plan }) => {
    expect(planSnapshotImport(local, snapshot)).toEqual(plan);
  });
});

describe("snapshot text", () => {
  it.each([0, 1, 2, 3, 4, 5, 300])("round-trips %i bytes through standard padded Base64", (length) => {
    const bytes = Uint8Array.from({ length }, (_, index) => (index * 97 + 251) % 256);
    const encoded = bytesToBase64(bytes);
    expect(encoded).toBe(Buffer.from(bytes).toString("base64"));
    expect(base64ToBytes(encoded)).toEqual(bytes);
  });

  it("reads the shell's answer as plain JSON or as Base64 of UTF-8 JSON", () => {
    const snapshot: ShopSnapshot = {
      version: 1,
      orgId: ORG_A,
      exportedAt: "2025-06-01T10:00:00.000Z",
      revision: 4,
      lastWriteAt: "2025-06-01T09:59:00.000Z",
      meta: { ...shopMeta(ORG_A), storeCode: "ŚRĪ" } as ShopMeta,
      outbox: [],
      kv: parseShopSnapshot({ version: 1, orgId: ORG_A })!.kv,
    };
    const json = JSON.stringify(snapshot);

    expect(snapshotTextFromShellAnswer(snapshotToBase64(snapshot))).toBe(json);
    expect(snapshotTextFromShellAnswer(`\n  ${json} `)).toBe(json);
    expect(parseShopSnapshot(snapshotTextFromShellAnswer(snapshotToBase64(snapshot)))).toEqual(snapshot);
    expect(snapshotTextFromShellAnswer("   ")).toBeNull();
    expect(snapshotTextFromShellAnswer("not base64 at all!")).toBeNull();
  });
});

function snapshotToBase64Text(snapshot: ShopSnapshot): string {
  return snapshotTextFromShellAnswer(snapshotToBase64(snapshot)) ?? "";
}

describe("splitChangeSet", () => {
  const changes = (sales: number, outbox: number, withMeta: boolean): ShopSnapshot => {
    const kv = emptySnapshotKv();
    kv.sales = Array.from({ length: sales }, (_, index) => saleRow(ORG_A, `bill-${index}`));
    kv.inventory = [saleRow(ORG_A, "item-1")];
    return {
      version: 1,
      orgId: ORG_A,
      exportedAt: "2026-12-15T00:00:00.000Z",
      revision: 42,
      lastWriteAt: null,
      meta: withMeta ? shopMeta(ORG_A, { billSeq: sales }) : null,
      outbox: Array.from({ length: outbox }, (_, index) => outboxItem(ORG_A, `bill-${index}`)),
      kv,
    };
  };

  it.each([
    { sales: 1, outbox: 1, withMeta: true, max: 2000, parts: 1 },
    { sales: 5, outbox: 5, withMeta: true, max: 4, parts: 3 },
    { sales: 4, outbox: 0, withMeta: false, max: 5, parts: 1 },
    { sales: 4000, outbox: 3999, withMeta: true, max: 2000, parts: 5 },
  ])("splits $sales bills, $outbox outbox items and the meta ($withMeta) at $max records into $parts", (size) => {
    const { sales, outbox, withMeta, max, parts } = size;
    const whole = changes(sales, outbox, withMeta);
    const split = splitChangeSet(whole, max);
    expect(split).toHaveLength(parts);
    for (const part of split) {
      const rows = SNAPSHOT_STORES.reduce((sum, store) => sum + part.kv[store].length, 0);
      const records = (part.meta ? 1 : 0) + part.outbox.length + rows;
      expect(records).toBeLessThanOrEqual(max);
      expect(part.revision).toBe(42);
    }
    expect(split.slice(1).every((part) => part.meta === null)).toBe(true);
    expect(split[0]?.meta).toEqual(whole.meta);
    expect(split.flatMap((part) => part.outbox)).toEqual(whole.outbox);
    for (const store of SNAPSHOT_STORES) expect(split.flatMap((part) => part.kv[store])).toEqual(whole.kv[store]);
  });
});

describe("unreadableNoteOf", () => {
  const note = 'Shop data on this PC was modified or corrupted. Sign in online and use Repair full catalog from cloud. (The saved shop could not be read; its backup copy was used instead; everything else was recovered)';
  it.each([
    ["the note opening the snapshot", JSON.stringify({ unreadable: note, version: 1, orgId: "o", kv: {} }), note],
    ["the note with escapes", JSON.stringify({ unreadable: 'a "quoted" \\ part', version: 1 }), 'a "quoted" \\ part'],
    ["white space before it", `  {  "unreadable" : ${JSON.stringify(note)}, "version": 1}`, note],
    ["a whole copy", JSON.stringify({ version: 1, orgId: "o", kv: {} }), null],
    ["the member elsewhere", JSON.stringify({ version: 1, unreadable: note }), null],
    ["a note that is no text", JSON.stringify({ unreadable: 7, version: 1 }), null],
    ["an empty note", JSON.stringify({ unreadable: " ", version: 1 }), null],
    ["a note that never ends", `{"unreadable":"${"x".repeat(20000)}`, null],
    ["a note too long to be the shell's", JSON.stringify({ unreadable: "x".repeat(2001) }), null],
  ])("%s", (_name, text, expected) => {
    expect(unreadableNoteOf(text)).toBe(expected);
  });
});
