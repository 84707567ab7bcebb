// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

// The forced sync that every write starts would go to the network.
vi.mock("../sync/sync-engine", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../sync/sync-engine")>()),
  runSync: vi.fn(async () => undefined),
}));

import type { BillCounter } from "../../contract/server-contract";
import {
  BILL_COUNTER_NOTE_PREFIX,
  LOCAL_BILL_NUMBER_TEXTS,
  billCounterKnown,
  newShopMeta,
  nextLocalBillNumber,
  takeLocalBillNumber,
  takeServerBillCounter,
  withServerBillCounter,
} from "./local-bill-number";
import { getLocalDb } from "../store/local-db";
import type { ShopMeta } from "../store/local-db-types";
import { FISCAL_YEAR, ITEM_IDS, SHOP_ORG, saleLine, seedShop, shopMetaOf, storedRow } from "./offline-fixtures";
import { createOfflineSale, peekLocalBillNumber, peekLocalBillSequence } from "./offline-writes";
import { registerOfflineSessionHandoffs } from "../session/session-handoffs";

// 1 June 2026 in the shop's time zone: fiscal year 26-27.
const NOW = new Date("2026-06-01T06:30:00.000Z");
const YEAR = "26-27";

function counterOf(changes: Partial<BillCounter> = {}): BillCounter {
  return { fiscalYear: YEAR, tax: 18, retail: 3, storeCode: "TT", ...changes };
}

/** A till that has never heard from the server: its meta holds no counter from it. */
async function newTill(): Promise<void> {
  await seedShop({}, { storeCode: undefined, invoiceSettings: undefined });
}

function shirtBill(clientId: string): Record<string, unknown> {
  return { clientId, invoiceKind: "TAX", totalRupees: 1250, items: [saleLine(ITEM_IDS.shirt, 1, 1250, "Cotton shirt")] };
}

afterEach(() => {
  localStorage.clear();
  registerOfflineSessionHandoffs({ requestBillCounter: () => null });
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("whether the shop's counter is known on this device", () => {
  it.each<[string, ShopMeta | null, boolean]>([
    ["no meta at all", null, false],
    ["a meta a local number started (the old way)", { ...newShopMeta(SHOP_ORG, YEAR), deviceCode: "DA", billSeq: 1 }, false],
    ["a meta only the wholesale pull wrote", { ...newShopMeta(SHOP_ORG, ""), wholesaleSynced: true, wholesaleCursor: "c" }, false],
    ["a meta a shop pull wrote before the mark existed", shopMetaOf({ storeCode: "MAIN" }), true],
    ["a meta that took in the counter", { ...newShopMeta(SHOP_ORG, YEAR), billCounterAt: NOW.toISOString() }, true],
  ])("%s", (_case, meta, known) => {
    expect(billCounterKnown(meta)).toBe(known);
  });
});

describe("taking in the shop's counter", () => {
  // [case, meta before, counter, tax count, retail count, fiscal year, store code, next tax number]
  it.each<[string, ShopMeta | null, BillCounter, number, number, string, string | null, string]>([
    ["a new till takes the shop's figures", null, counterOf(), 18, 3, YEAR, "TT", `TT/${YEAR}/0019`],
    [
      "bills made here and not pushed yet stay ahead",
      shopMetaOf({ fiscalYear: YEAR, billSeq: 25, billSeqRetail: 1, storeCode: "TT" }),
      counterOf(),
      25,
      3,
      YEAR,
      "TT",
      `TT/${YEAR}/0026`,
    ],
    ["a till behind the shop moves up", shopMetaOf({ fiscalYear: YEAR, billSeq: 5, billSeqRetail: 9 }), counterOf({ storeCode: "MAIN" }), 18, 9, YEAR, "MAIN", `MAIN/${YEAR}/0019`],
    ["last year's counts give way to this year's", shopMetaOf({ fiscalYear: "25-26", billSeq: 900, billSeqRetail: 40 }), counterOf(), 18, 3, YEAR, "TT", `TT/${YEAR}/0019`],
    [
      "a counter of another year than this device's leaves the counts",
      shopMetaOf({ fiscalYear: YEAR, billSeq: 4, storeCode: "TT" }),
      counterOf({ fiscalYear: "25-26", tax: 900, retail: 40 }),
      4,
      0,
      YEAR,
      "TT",
      `TT/${YEAR}/0005`,
    ],
    ["a counter without a store code keeps the stored one", shopMetaOf({ fiscalYear: YEAR, storeCode: "MAIN" }), counterOf({ storeCode: null }), 18, 3, YEAR, "MAIN", `MAIN/${YEAR}/0019`],
    ["hostile counts count as none", null, counterOf({ tax: -5, retail: Number.NaN }), 0, 0, YEAR, "TT", `TT/${YEAR}/0001`],
  ])("%s", (_case, before, counter, tax, retail, fiscalYear, storeCode, nextTax) => {
    const after = withServerBillCounter(before, SHOP_ORG, counter, NOW);
    expect(after).not.toBeNull();
    expect([after?.billSeq, after?.billSeqRetail, after?.fiscalYear, after?.storeCode]).toEqual([tax, retail, fiscalYear, storeCode]);
    expect(billCounterKnown(after)).toBe(true);
    expect(takeLocalBillNumber(after as ShopMeta, "TAX", YEAR).billNumber).toBe(nextTax);
  });

  it("writes nothing when the store already holds the same figures", () => {
    const once = withServerBillCounter(null, SHOP_ORG, counterOf(), NOW) as ShopMeta;
    expect(withServerBillCounter(once, SHOP_ORG, counterOf(), new Date(NOW.getTime() + 60_000))).toBeNull();
    expect(withServerBillCounter(once, SHOP_ORG, counterOf({ tax: 19 }), NOW)?.billSeq).toBe(19);
  });
});

describe("a bill on a till that does not know the shop's counter", () => {
  it("is refused with a plain word and nothing stored when there is no one to ask (no connection)", async () => {
    await newTill();
    await expect(createOfflineSale(SHOP_ORG, shirtBill("bill-a"))).rejects.toThrow(LOCAL_BILL_NUMBER_TEXTS.counterUnknown);
    await expect(nextLocalBillNumber(SHOP_ORG, "TAX")).rejects.toThrow(LOCAL_BILL_NUMBER_TEXTS.counterUnknown);
    expect(await storedRow("sales", "bill-a")).toBeNull();
    expect(await getLocalDb().listOutbox(SHOP_ORG)).toEqual([]);
    expect((await storedRow("inventory", ITEM_IDS.shirt))?.quantity).toBe(10);
    expect((await getLocalDb().getMeta(SHOP_ORG))?.billSeq).toBe(0);
  });

  it("waits for the counter the session is asked for, then takes the number after the shop's last", async () => {
    await newTill();
    const fiscalYear = FISCAL_YEAR;
    const counter = counterOf({ fiscalYear });
    const request = vi.fn(async () => {
      await new Promise((resolve) => setTimeout(resolve, 30));
      takeServerBillCounter(SHOP_ORG, counter);
    });
    registerOfflineSessionHandoffs({ requestBillCounter: request });

    const preview = peekLocalBillNumber(SHOP_ORG, "TAX");
    const first = await createOfflineSale(SHOP_ORG, shirtBill("bill-a"));
    const second = await createOfflineSale(SHOP_ORG, shirtBill("bill-b"));
    expect([await preview, first.billNumber, second.billNumber]).toEqual([`TT/${fiscalYear}/0019`, `TT/${fiscalYear}/0019`, `TT/${fiscalYear}/0020`]);
    expect(await peekLocalBillNumber(SHOP_ORG, "TAX")).toBe(`TT/${fiscalYear}/0021`);
  });

  it("is refused when the counter does not come in time, and goes through once it has come", async () => {
    await newTill();
    const fiscalYear = FISCAL_YEAR;
    // The server is asked but never answers usefully (its read fails).
    registerOfflineSessionHandoffs({ requestBillCounter: () => Promise.reject(new Error("Failed to fetch")) });
    await expect(createOfflineSale(SHOP_ORG, shirtBill("bill-a"))).rejects.toThrow(LOCAL_BILL_NUMBER_TEXTS.counterUnknown);
    expect(await storedRow("sales", "bill-a")).toBeNull();

    takeServerBillCounter(SHOP_ORG, counterOf({ fiscalYear }));
    expect((await createOfflineSale(SHOP_ORG, shirtBill("bill-a"))).billNumber).toBe(`TT/${fiscalYear}/0019`);
  });

  it("takes the noted counter into the store with its first bill; a damaged note counts as none", async () => {
    await newTill();
    localStorage.setItem(BILL_COUNTER_NOTE_PREFIX + SHOP_ORG, '{"fiscalYear":"soon","tax":"18"}');
    await expect(createOfflineSale(SHOP_ORG, shirtBill("bill-a"))).rejects.toThrow(LOCAL_BILL_NUMBER_TEXTS.counterUnknown);
    takeServerBillCounter(SHOP_ORG, counterOf({ fiscalYear: FISCAL_YEAR }));
    // A later, lower figure (an older answer kept by a page) does not lower the note.
    takeServerBillCounter(SHOP_ORG, counterOf({ fiscalYear: FISCAL_YEAR, tax: 3 }));
    expect((await createOfflineSale(SHOP_ORG, shirtBill("bill-a"))).billNumber).toBe(`TT/${FISCAL_YEAR}/0019`);
    localStorage.clear();
    expect(await getLocalDb().getMeta(SHOP_ORG)).toMatchObject({ billSeq: 19, storeCode: "TT", billCounterAt: expect.any(String) });
    expect((await createOfflineSale(SHOP_ORG, shirtBill("bill-b"))).billNumber).toBe(`TT/${FISCAL_YEAR}/0020`);
  });

  it("shows the settings' next number only once the counter is known: none before, then the one the bill will get", async () => {
    await newTill();
    expect([await peekLocalBillSequence(SHOP_ORG, "TAX"), await peekLocalBillSequence(SHOP_ORG, "RETAIL")]).toEqual([null, null]);
    // The session's counter, noted and not yet in the store, already counts.
    takeServerBillCounter(SHOP_ORG, counterOf({ fiscalYear: FISCAL_YEAR }));
    expect([await peekLocalBillSequence(SHOP_ORG, "TAX"), await peekLocalBillSequence(SHOP_ORG, "RETAIL")]).toEqual([19, 4]);
    expect((await createOfflineSale(SHOP_ORG, shirtBill("bill-a"))).billNumber).toBe(`TT/${FISCAL_YEAR}/0019`);
    expect(await peekLocalBillSequence(SHOP_ORG, "TAX")).toBe(20);
  });

  it("keeps a number given by hand: it needs no counter", async () => {
    await newTill();
    const sale = await createOfflineSale(SHOP_ORG, { ...shirtBill("bill-a"), billNumber: "INV-77" });
    expect(sale.billNumber).toBe("INV-77");
  });
});
