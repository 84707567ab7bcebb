import { afterEach, describe, expect, it, vi } from "vitest";

import {
  billPeriodKey,
  billStoreCode,
  cashierCodeFromSettings,
  currentFiscalYear,
  formatBillNumber,
  formatLocalBillNumber,
  LOCAL_BILL_NUMBER_TEXTS,
  nextLocalBillNumber,
  storeCodeFromName,
  storeCodeFromSettings,
  takeLocalBillNumber,
} from "./local-bill-number";
import { getLocalDb } from "../store/local-db";
import { SHOP_ORG, seedShop, shopMetaOf } from "./offline-fixtures";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("local bill numbers", () => {
  it.each<[string | null, string, number, string]>([
    ["main-1", "25-26", 7, "MAIN/25-26/0007"],
    ["main-1", "25-26", 12345, "MAIN/25-26/12345"],
    ["main-1", "25-26", 123456, "MAI/25-26/123456"],
    ["", "25-26", 0, "Z/25-26/0001"],
    [null, "25-26", -4.7, "Z/25-26/0001"],
    ["ab", "25-26", 9.9, "AB/25-26/0009"],
    ["main", "25-26", 123456789012, "M/25-26/123456789012"],
  ])("formatLocalBillNumber(%j, %j, %j) is %s", (storeCode, fiscalYear, sequence, expected) => {
    const number = formatLocalBillNumber({ storeCode, fiscalYear, sequence });
    expect(number).toBe(expected);
    if (String(Math.max(1, Math.trunc(sequence))).length <= 6) expect(number.length).toBeLessThanOrEqual(16);
  });

  it.each([
    ["Shree Ganesh Traders", "SGT"],
    ["Ganesh", "GA"],
    ["A", "AZ"],
    ["", "Z"],
    ["  ", "Z"],
    ["M/s. Shree   Ganesh & Sons Traders", "MSGS"],
    ["!!! ganesh", "GA"],
  ])("storeCodeFromName(%j) is %s", (name, expected) => {
    expect(storeCodeFromName(name)).toBe(expected);
  });

  // 31 March 23:59 and 1 April 00:30 in India; the second is still 31 March in UTC.
  it.each([
    ["2026-03-31T18:29:00.000Z", "25-26"],
    ["2026-03-31T19:00:00.000Z", "26-27"],
    ["2026-01-15T06:00:00.000Z", "25-26"],
    ["2025-04-01T00:00:00.000Z", "25-26"],
    ["2099-12-31T12:00:00.000Z", "99-00"],
  ])("currentFiscalYear on %s is %s", (instant, expected) => {
    expect(currentFiscalYear(new Date(instant))).toBe(expected);
  });

  it("reads settings for store and cashier codes", () => {
    expect(storeCodeFromSettings({ storeCode: " ab-1x9 " }, "Shree Ganesh")).toBe("AB1X");
    expect(storeCodeFromSettings({ storeCode: "--", billPrefix: "inv" }, "Shree Ganesh")).toBe("INV");
    expect(storeCodeFromSettings({}, "Shree Ganesh")).toBe("SG");
    expect([cashierCodeFromSettings({}), cashierCodeFromSettings({ billCashierCode: "7a!" }), cashierCodeFromSettings({ billCashierCode: "!!" })]).toEqual([
      "01",
      "7A",
      "00",
    ]);
  });

  it.each<[Parameters<typeof billStoreCode>[0], string]>([
    [{ kind: "RETAIL", scope: "global", storeCode: "MAIN" }, "RTL"],
    [{ kind: "RETAIL", scope: "branch", branchCode: "gd" }, "GD-R"],
    [{ kind: "RETAIL", scope: "branch", branchCode: "" }, "RTL-"],
    [{ kind: "TAX", scope: "global", storeCode: "", orgName: "Shree Ganesh Traders" }, "SGT"],
    [{ kind: "TAX", scope: "branch", branchCode: "godown", storeCode: "MAIN" }, "GODOWN"],
    [{ kind: "TAX", scope: "branch", branchCode: "", storeCode: "main" }, "MAIN"],
  ])("billStoreCode(%j) is %s", (input, expected) => {
    expect(billStoreCode(input)).toBe(expected);
  });

  it("numbers by scheme and period", () => {
    const date = new Date("2025-06-01T10:00:00.000Z");
    expect(billPeriodKey("daily", null, date)).toBe("20250601");
    expect(billPeriodKey("continuous", null, date)).toBe("ALL");
    expect(billPeriodKey("continuous", null, date, "fiscal_year")).toBe("25-26");
    expect(billPeriodKey("custom", "INV/{FY}/{SEQ6}", date)).toBe("25-26");
    expect(formatBillNumber({ scheme: "continuous", storeCode: "main", periodKey: "ALL", sequence: 3, date })).toBe("MAIN/25-26/0003");
    expect(formatBillNumber({ scheme: "daily", storeCode: "main", periodKey: "20250601", sequence: 3, date })).toBe("MA/20250601/0003");
    expect(
      formatBillNumber({ scheme: "custom", customFormat: "INV/{FY}/{SEQ6}", storeCode: "main", periodKey: "25-26", sequence: 3, date }),
    ).toBe("INV/25-26/000003");
  });
});

describe("the local bill counters", () => {
  it("counts tax and retail bills apart; retail bills carry RTL", () => {
    const first = takeLocalBillNumber(shopMetaOf({ billSeq: 41, billSeqRetail: 6, fiscalYear: "25-26" }), "TAX", "25-26", () => 0);
    expect([first.billNumber, first.meta.billSeq, first.meta.billSeqRetail, first.meta.deviceCode]).toEqual([
      "MAIN/25-26/0042",
      42,
      6,
      "DA",
    ]);
    const retail = takeLocalBillNumber(first.meta, "RETAIL", "25-26");
    expect([retail.billNumber, retail.meta.billSeq, retail.meta.billSeqRetail, retail.meta.deviceCode]).toEqual([
      "RTL/25-26/0007",
      42,
      7,
      "DA",
    ]);
  });

  // Before the first pull stores the server's code, a tax bill takes the shop's code from the session: never the empty "Z".
  it.each<[string, string | null | undefined, string | null, string]>([
    ["the pulled code", "TT", "XX", "TT/25-26/0001"],
    ["no pull yet: the shop's code", undefined, "TT", "TT/25-26/0001"],
    ["neither: the empty code", null, null, "Z/25-26/0001"],
  ])("numbers a fresh tax bill with %s", (_name, pulled, shop, expected) => {
    const meta = { ...shopMetaOf({ billSeq: 0, fiscalYear: "25-26" }), storeCode: pulled };
    expect(takeLocalBillNumber(meta, "TAX", "25-26", () => 0, shop).billNumber).toBe(expected);
    expect(takeLocalBillNumber(meta, "RETAIL", "25-26", () => 0, shop).billNumber).toBe("RTL/25-26/0001");
  });

  it("restarts both counters when the fiscal year moves on", () => {
    const step = takeLocalBillNumber(shopMetaOf({ billSeq: 900, billSeqRetail: 450, fiscalYear: "25-26" }), "TAX", "26-27");
    expect([step.billNumber, step.meta.fiscalYear, step.meta.billSeq, step.meta.billSeqRetail]).toEqual(["MAIN/26-27/0001", "26-27", 1, 0]);
    const retail = takeLocalBillNumber(step.meta, "RETAIL", "26-27");
    expect(retail.billNumber).toBe("RTL/26-27/0001");
  });

  it("hands out distinct numbers to bills taken at the same moment, and stores the counter", async () => {
    await seedShop({}, { billSeq: 0, fiscalYear: currentFiscalYear() });
    const numbers = await Promise.all(Array.from({ length: 12 }, () => nextLocalBillNumber(SHOP_ORG, "TAX")));
    expect(new Set(numbers).size).toBe(12);
    expect((await getLocalDb().getMeta(SHOP_ORG))?.billSeq).toBe(12);
  });

  it("hands out distinct numbers when a second copy of the page's modules takes bills at the same moment", async () => {
    // Another page of the program (or a second bundle in one page) has its
    // own meta lock: only the store's transaction keeps the counter whole.
    await seedShop({}, { billSeq: 0, fiscalYear: currentFiscalYear() });
    vi.resetModules();
    const other = await import("./local-bill-number");
    const numbers = await Promise.all(
      Array.from({ length: 12 }, (_, i) => (i % 2 === 0 ? nextLocalBillNumber : other.nextLocalBillNumber)(SHOP_ORG, "TAX")),
    );
    expect(new Set(numbers).size).toBe(12);
    expect((await getLocalDb().getMeta(SHOP_ORG))?.billSeq).toBe(12);
  });

  it("numbers no bill for an organisation that has no meta record, and starts none", async () => {
    // Its counter would start at 1 whatever the shop has numbered already.
    await seedShop();
    await expect(nextLocalBillNumber("org-new", "RETAIL", new Date("2025-06-01T10:00:00.000Z"))).rejects.toThrow(
      LOCAL_BILL_NUMBER_TEXTS.counterUnknown,
    );
    expect(await getLocalDb().getMeta("org-new")).toBeNull();
  });

  it("gives a device code with the first number once the counter is known", async () => {
    await seedShop({}, { deviceCode: undefined });
    await nextLocalBillNumber(SHOP_ORG, "RETAIL");
    expect((await getLocalDb().getMeta(SHOP_ORG))?.deviceCode).toMatch(/^D[ABCDEFGHJKMNPQRSTUVWXYZ23456789]$/);
  });
});
