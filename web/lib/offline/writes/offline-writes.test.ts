// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The forced sync that every write starts would go to the network; its own
// tests cover it.
vi.mock("../sync/sync-engine", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../sync/sync-engine")>()),
  runSync: vi.fn(async () => undefined),
}));

import { setActiveBranchId } from "../../api/api-client";
import { getLocalDb } from "../store/local-db";
import type { JsonObject } from "../store/local-db-types";
import {
  FISCAL_YEAR,
  ITEM_IDS,
  MAIN_BRANCH,
  SHOP_ORG,
  failNextOutboxPut,
  saleLine,
  seedShop,
  storedRow,
} from "./offline-fixtures";
import {
  OFFLINE_WRITE_TEXTS,
  adjustStockOffline,
  applyBarcodeScanOffline,
  createOfflineReturn,
  createOfflineSale,
  createPurchaseOffline,
  createWholesaleDraftOffline,
  ensureClientBillingBranchId,
  peekLocalBillNumber,
} from "./offline-writes";
import { runSync } from "../sync/sync-engine";
import { WRITE_SYNC_HOLD_MAX_MS, holdWriteSyncs } from "../sync/write-sync-hold";

const CLIENT_ID = "0f6b1c1e-3d1a-4c55-9d1e-7f1f6f0a0001";

function shirtSale(changes: JsonObject = {}): JsonObject {
  return {
    clientId: CLIENT_ID,
    invoiceKind: "TAX",
    taxRatePercent: 5,
    taxIncluded: true,
    paymentMethod: "UPI",
    totalRupees: 2500,
    items: [saleLine(ITEM_IDS.shirt, 2, 1250, "Cotton shirt")],
    ...changes,
  };
}

async function outbox(): Promise<Array<{ id: string; kind: string; payload: JsonObject }>> {
  return getLocalDb().listOutbox(SHOP_ORG);
}

async function stockOf(id: string): Promise<[unknown, unknown]> {
  const item = await storedRow("inventory", id);
  return [item?.quantity, item?.stockVersion];
}

beforeEach(async () => {
  await seedShop();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.mocked(runSync).mockClear();
});

describe("an offline sale", () => {
  it("is numbered, stored pending, lowers stock with a new stock version, and queues one outbox item", async () => {
    const sale = await createOfflineSale(SHOP_ORG, shirtSale());
    expect(sale).toMatchObject({
      id: CLIENT_ID,
      billNumber: `MAIN/${FISCAL_YEAR}/0001`,
      branchId: MAIN_BRANCH,
      status: "COMPLETED",
      _pendingSync: true,
      totalPaise: "250000",
      paymentMethod: "UPI",
      invoiceKind: "TAX",
    });
    expect((sale.items[0] as JsonObject).stockVersion).toBe(3);
    expect(await stockOf(ITEM_IDS.shirt)).toEqual([8, 4]);
    const [item] = await outbox();
    expect(item).toMatchObject({ id: CLIENT_ID, kind: "sale.create" });
    expect(item?.payload).toMatchObject({ clientId: CLIENT_ID, billNumber: `MAIN/${FISCAL_YEAR}/0001`, branchId: MAIN_BRANCH });
    expect(item?.payload.clientCreatedAt).toBe(sale.createdAt);
    expect(runSync).toHaveBeenCalledWith(SHOP_ORG, { force: true });
  });

  it("is stored and queued while a print holds its sync run, which starts when released or, at the latest, at the hold's limit", async () => {
    const release = holdWriteSyncs();
    await createOfflineSale(SHOP_ORG, shirtSale());
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(runSync).not.toHaveBeenCalled();
    expect(await outbox()).toHaveLength(1);
    release();
    await vi.waitFor(() => expect(runSync).toHaveBeenCalledWith(SHOP_ORG, { force: true }));

    vi.mocked(runSync).mockClear();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    holdWriteSyncs();
    await createOfflineSale(SHOP_ORG, shirtSale({ clientId: "0f6b1c1e-3d1a-4c55-9d1e-7f1f6f0a0002" }));
    expect(runSync).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(WRITE_SYNC_HOLD_MAX_MS);
    expect(runSync).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["one after the other", async () => [await createOfflineSale(SHOP_ORG, shirtSale()), await createOfflineSale(SHOP_ORG, shirtSale())]],
    ["at the same moment", () => Promise.all([createOfflineSale(SHOP_ORG, shirtSale()), createOfflineSale(SHOP_ORG, shirtSale())])],
  ])("posted twice with one client id %s makes one bill and lowers stock once", async (_case, postTwice) => {
    const [first, second] = await postTwice();
    expect(second?.billNumber).toBe(first?.billNumber);
    expect(second?.createdAt).toBe(first?.createdAt);
    expect(await getLocalDb().getAll("sales", SHOP_ORG)).toHaveLength(1);
    expect(await outbox()).toHaveLength(1);
    expect(await stockOf(ITEM_IDS.shirt)).toEqual([8, 4]);
    expect((await getLocalDb().getMeta(SHOP_ORG))?.billSeq).toBe(1);
  });

  it("finishes on a repeat what a failed first write left undone, without a second number or stock move", async () => {
    failNextOutboxPut();
    await expect(createOfflineSale(SHOP_ORG, shirtSale())).rejects.toThrow("transaction was aborted");
    expect(await outbox()).toHaveLength(0);

    const repeated = await createOfflineSale(SHOP_ORG, shirtSale());
    expect(repeated.billNumber).toBe(`MAIN/${FISCAL_YEAR}/0001`);
    expect(await outbox()).toHaveLength(1);
    expect(await stockOf(ITEM_IDS.shirt)).toEqual([8, 4]);
  });

  it("previews the number the next bill of each kind gets, without taking it", async () => {
    expect([await peekLocalBillNumber(SHOP_ORG, "TAX"), await peekLocalBillNumber(SHOP_ORG, "TAX")]).toEqual([
      `MAIN/${FISCAL_YEAR}/0001`,
      `MAIN/${FISCAL_YEAR}/0001`,
    ]);
    const sale = await createOfflineSale(SHOP_ORG, shirtSale());
    expect(sale.billNumber).toBe(`MAIN/${FISCAL_YEAR}/0001`);
    expect(await peekLocalBillNumber(SHOP_ORG, "TAX")).toBe(`MAIN/${FISCAL_YEAR}/0002`);
    expect(await peekLocalBillNumber(SHOP_ORG, "RETAIL")).toBe(`RTL/${FISCAL_YEAR}/0001`);
  });

  it("gives bills made at the same moment distinct numbers", async () => {
    const sales = await Promise.all(
      ["a", "b", "c", "d"].map((suffix) => createOfflineSale(SHOP_ORG, shirtSale({ clientId: `sale-${suffix}`, items: [saleLine(ITEM_IDS.shirt, 1, 1250)] }))),
    );
    expect(new Set(sales.map((sale) => sale.billNumber)).size).toBe(4);
    expect(await stockOf(ITEM_IDS.shirt)).toEqual([6, 7]);
  });

  it("keeps an unlimited item unlimited", async () => {
    await getLocalDb().putOne("inventory", { id: "item-service", orgId: SHOP_ORG, data: { id: "item-service", quantity: 9999, stockVersion: 1 } });
    await createOfflineSale(SHOP_ORG, shirtSale({ items: [saleLine("item-service", 3, 100)] }));
    expect(await stockOf("item-service")).toEqual([9999, 2]);
  });

  it("as a retail bill carries RTL and no tax", async () => {
    const sale = await createOfflineSale(SHOP_ORG, shirtSale({ invoiceKind: "RETAIL" }));
    expect([sale.billNumber, sale.taxRatePercent, sale.taxIncluded]).toEqual([`RTL/${FISCAL_YEAR}/0001`, 0, false]);
  });

  it("for an unknown 10-digit phone creates a pending Walk-in customer; a known phone reuses the customer", async () => {
    const unknown = await createOfflineSale(SHOP_ORG, shirtSale({ clientId: "s1", customerPhone: "+91 70000 12345" }));
    const created = await storedRow("customers", String(unknown.customerId));
    expect(created).toMatchObject({ name: "Walk-in", phone: "7000012345", _pendingSync: true });
    const known = await createOfflineSale(SHOP_ORG, shirtSale({ clientId: "s2", customerPhone: "09876543210" }));
    expect(known.customerId).toBe("cust-asha");
    const none = await createOfflineSale(SHOP_ORG, shirtSale({ clientId: "s3", customerPhone: "98765" }));
    expect(none.customerId).toBeNull();
  });

  it("links a bill without a mobile to the customer of its GSTIN; an unknown GSTIN alone stays a walk-in", async () => {
    const byGstin = await createOfflineSale(SHOP_ORG, shirtSale({ clientId: "g1", customerName: "Ravi Traders", customerGstin: "27abcde1234f1z5" }));
    expect(byGstin.customerId).toBe("cust-ravi");
    // A known mobile names its own customer first.
    const byMobile = await createOfflineSale(SHOP_ORG, shirtSale({ clientId: "g2", customerPhone: "9876543210", customerGstin: "27ABCDE1234F1Z5" }));
    expect(byMobile.customerId).toBe("cust-asha");
    const customersBefore = (await getLocalDb().getAll("customers", SHOP_ORG)).length;
    const unknown = await createOfflineSale(SHOP_ORG, shirtSale({ clientId: "g3", customerName: "Kohli Tractors", customerGstin: "27AAACK1234A1Z5" }));
    expect(unknown.customerId).toBeNull();
    expect((await getLocalDb().getAll("customers", SHOP_ORG)).length).toBe(customersBefore);
  });

  it("needs a branch to bill for", async () => {
    await seedShop({ inventory: [] });
    setActiveBranchId("all");
    await expect(ensureClientBillingBranchId(SHOP_ORG)).rejects.toThrow(OFFLINE_WRITE_TEXTS.selectBranch);
    localStorage.setItem(
      `vantrel.shop.branchConfig.v1.${SHOP_ORG}`,
      JSON.stringify({ branches: [{ id: "b-2", code: "gd" }, { id: "b-1", code: "main", isDefault: true }], lockedBranchId: null }),
    );
    expect(await ensureClientBillingBranchId(SHOP_ORG)).toBe("b-1");
  });
});

describe("an offline return", () => {
  beforeEach(async () => {
    await createOfflineSale(SHOP_ORG, shirtSale({ items: [saleLine(ITEM_IDS.shirt, 2, 1250, "Cotton shirt"), saleLine(ITEM_IDS.jeans, 1, 1999, "Denim jeans")] }));
  });

  it("never refunds more than was sold: quantities are capped at what remains returnable", async () => {
    const first = await createOfflineReturn(SHOP_ORG, {
      clientId: "ret-1",
      shopSaleId: CLIENT_ID,
      lines: [{ lineKey: `inv:${ITEM_IDS.shirt}:1250`, returnQty: 5 }],
    });
    expect(first).toMatchObject({ type: "RETURN", returnValuePaise: "250000", refundAmountPaise: "250000", returnNumber: "RET-RET-1" });
    expect((first.lines as JsonObject[])[0]).toMatchObject({ returnQty: 2, originalQty: 2, unitPricePaise: "125000" });
    expect(await stockOf(ITEM_IDS.shirt)).toEqual([10, 5]);
    const returnItem = (await outbox()).find((item) => item.kind === "return.create");
    expect((returnItem?.payload.lines as JsonObject[])[0]?.returnQty).toBe(2);
    // The server is handed the number this device gave the receipt.
    expect(returnItem?.payload.returnNumber).toBe("RET-RET-1");

    await expect(
      createOfflineReturn(SHOP_ORG, { clientId: "ret-2", shopSaleId: CLIENT_ID, lines: [{ lineKey: `inv:${ITEM_IDS.shirt}:1250`, returnQty: 1 }] }),
    ).rejects.toThrow("No valid return quantities");
    expect(await stockOf(ITEM_IDS.shirt)).toEqual([10, 5]);
  });

  it("counts returns recorded without a line key against the line of their item", async () => {
    await getLocalDb().putOne("returns", {
      id: "server-return",
      orgId: SHOP_ORG,
      data: { id: "server-return", shopSaleId: CLIENT_ID, lines: [{ inventoryItemId: ITEM_IDS.shirt, returnQty: 1 }] },
    });
    const record = await createOfflineReturn(SHOP_ORG, {
      clientId: "ret-3",
      shopSaleId: CLIENT_ID,
      lines: [{ lineKey: `inv:${ITEM_IDS.shirt}:1250`, returnQty: 2 }],
    });
    expect((record.lines as JsonObject[])[0]?.returnQty).toBe(1);
  });

  it("values an exchange: 2 returned at ₹50 against 1 at ₹120", async () => {
    const cheap = { ...shirtSale({ clientId: "sale-cheap", items: [saleLine(ITEM_IDS.jeans, 2, 50, "Socks")] }) };
    await createOfflineSale(SHOP_ORG, cheap);
    const record = await createOfflineReturn(SHOP_ORG, {
      clientId: "ex-1",
      shopSaleId: "sale-cheap",
      type: "EXCHANGE",
      lines: [{ lineKey: `inv:${ITEM_IDS.jeans}:50`, returnQty: 2 }],
      exchangeItems: [{ inventoryItemId: ITEM_IDS.shirt, name: "Cotton shirt", qty: 1, priceRupees: 120 }],
    });
    expect(record).toMatchObject({
      type: "EXCHANGE",
      returnValuePaise: "10000",
      exchangeValuePaise: "12000",
      additionalPaidPaise: "2000",
      refundAmountPaise: "0",
      returnNumber: "EX-EX-1",
    });
    // Jeans: 10 - 1 (first sale) - 2 (this sale) + 2 returned; shirt: 10 - 2 - 1 exchanged out.
    expect([(await stockOf(ITEM_IDS.jeans))[0], (await stockOf(ITEM_IDS.shirt))[0]]).toEqual([9, 7]);
  });

  it("takes a linked exchange's replacement off stock once, as the new bill's sold line", async () => {
    await createOfflineSale(SHOP_ORG, shirtSale({ clientId: "sale-new", items: [saleLine(ITEM_IDS.shirt, 1, 1250, "Cotton shirt")] }));
    await createOfflineReturn(SHOP_ORG, {
      clientId: "ex-linked",
      shopSaleId: CLIENT_ID,
      type: "EXCHANGE",
      lines: [{ lineKey: `inv:${ITEM_IDS.jeans}:1999`, returnQty: 1 }],
      exchangeItems: [{ inventoryItemId: ITEM_IDS.shirt, name: "Cotton shirt", qty: 1, priceRupees: 1250 }],
      linkedExchangeSaleId: "sale-new",
    });
    // Shirt: 10 - 2 (first sale) - 1 (the new bill); jeans: 10 - 1 + 1 back.
    expect([(await stockOf(ITEM_IDS.shirt))[0], (await stockOf(ITEM_IDS.jeans))[0]]).toEqual([7, 10]);
  });

  it("records an exchange of a bill this device never stored as the dialog showed it: names, quantities, prices and balance", async () => {
    const record = await createOfflineReturn(SHOP_ORG, {
      clientId: "ex-server-bill",
      shopSaleId: "bill-only-on-the-server",
      type: "EXCHANGE",
      lines: [{ lineKey: "inv:filter:450", returnQty: 1, productName: "Oil filter", unitPriceRupees: 450, inventoryItemId: ITEM_IDS.jeans }],
      exchangeItems: [{ inventoryItemId: ITEM_IDS.shirt, name: "Cotton shirt", qty: 1, priceRupees: 1250 }],
    });
    expect(record).toMatchObject({ returnValuePaise: "45000", exchangeValuePaise: "125000", additionalPaidPaise: "80000", refundAmountPaise: "0" });
    expect((record.lines as JsonObject[]).map((line) => [line.productName, line.returnQty, line.unitPricePaise, line.isExchangeIn])).toEqual([
      ["Oil filter", 1, "45000", false],
      ["Cotton shirt", 1, "125000", true],
    ]);
  });

  it("posted twice with one client id is one return with one stock move", async () => {
    const input = { clientId: "ret-4", shopSaleId: CLIENT_ID, lines: [{ lineKey: `inv:${ITEM_IDS.shirt}:1250`, returnQty: 1 }] };
    const [first, second] = await Promise.all([createOfflineReturn(SHOP_ORG, input), createOfflineReturn(SHOP_ORG, input)]);
    expect(second).toEqual(first);
    expect(await getLocalDb().getAll("returns", SHOP_ORG)).toHaveLength(1);
    expect(await stockOf(ITEM_IDS.shirt)).toEqual([9, 5]);
  });
});

describe("the attendance scan", () => {
  it("records the organisation's calendar day, not the UTC one", async () => {
    // 20:00 UTC on 1 June is 01:30 on 2 June in India.
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2025-06-01T20:00:00.000Z"));
    const checkedIn = await applyBarcodeScanOffline({ orgId: SHOP_ORG, userId: "local-user", barcode: " sa-12 34 ", eventId: "ev-1" });
    expect(checkedIn).toMatchObject({ action: "CHECKED_IN", staffId: "staff-1", staffName: "Meena" });
    const record = await storedRow("attendance", checkedIn.action === "CHECKED_IN" ? checkedIn.attendanceId : "");
    expect(record).toMatchObject({ date: "2025-06-02", status: "PRESENT", checkOutAt: null, _pendingSync: true });
  });

  it("asks before checking out, checks out once confirmed, and starts a new session after that", async () => {
    const first = await applyBarcodeScanOffline({ orgId: SHOP_ORG, userId: "local-user", barcode: "SA-1234", eventId: "ev-in" });
    const again = await applyBarcodeScanOffline({ orgId: SHOP_ORG, userId: "local-user", barcode: "SA-1234", eventId: "ev-in" });
    expect(again).toEqual(first);
    expect((await applyBarcodeScanOffline({ orgId: SHOP_ORG, userId: "local-user", barcode: "SA-1234" })).action).toBe("NEEDS_CHECKOUT_CONFIRM");
    const out = await applyBarcodeScanOffline({ orgId: SHOP_ORG, userId: "local-user", barcode: "SA-1234", confirmCheckout: true, eventId: "ev-out" });
    expect(out.action).toBe("CHECKED_OUT");
    const next = await applyBarcodeScanOffline({ orgId: SHOP_ORG, userId: "local-user", barcode: "SA-1234", eventId: "ev-in-2" });
    expect(next.action).toBe("CHECKED_IN");
    const records = await getLocalDb().getAll<JsonObject>("attendance", SHOP_ORG);
    expect(records.filter((row) => row.checkOutAt)).toHaveLength(1);
    expect(records).toHaveLength(2);
    expect((await outbox()).map((item) => [item.id, item.kind]).sort()).toEqual([
      ["ev-in", "attendance.check_in"],
      ["ev-in-2", "attendance.check_in"],
      ["ev-out", "attendance.check_out"],
    ]);
    expect(runSync).not.toHaveBeenCalledWith(SHOP_ORG, { force: true });
  });

  it.each([
    ["89012345", "INVALID_BARCODE", "Please scan a valid staff attendance barcode."],
    ["EMP-1", "STAFF_NOT_RECOGNIZED", "Staff not recognized."],
    ["SA-0000", "STAFF_NOT_RECOGNIZED", "Staff not recognized."],
    ["sa-9999", "STAFF_INACTIVE", "Attendance cannot be recorded."],
  ])("refuses %s with %s", async (barcode, code, message) => {
    await expect(applyBarcodeScanOffline({ orgId: SHOP_ORG, userId: "local-user", barcode })).rejects.toMatchObject({ code, message });
  });
});

describe("other offline writes", () => {
  it("adjusts stock once per request and queues the version it was made against", async () => {
    await adjustStockOffline(SHOP_ORG, ITEM_IDS.jeans, 25, { clientId: "adj-1" });
    await adjustStockOffline(SHOP_ORG, ITEM_IDS.jeans, 25, { clientId: "adj-1" });
    expect(await stockOf(ITEM_IDS.jeans)).toEqual([25, 4]);
    const items = await outbox();
    expect(items.map((item) => item.payload)).toEqual([{ inventoryItemId: ITEM_IDS.jeans, quantity: 25, stockVersion: 3, clientId: "adj-1" }]);
  });

  it("keeps the purchase made first when its client id comes again", async () => {
    const first = await createPurchaseOffline(SHOP_ORG, { clientId: "pur-1", billNumber: "B-1" });
    const second = await createPurchaseOffline(SHOP_ORG, { clientId: "pur-1", billNumber: "B-2" });
    expect(second).toEqual(first);
    expect(await getLocalDb().getAll("purchases", SHOP_ORG)).toEqual([first]);
    expect(await outbox()).toHaveLength(1);
  });

  it("stores a wholesale draft pending under its client id", async () => {
    const { order } = await createWholesaleDraftOffline(SHOP_ORG, { clientId: "wo-1", partyName: "   ", notes: " rush " });
    expect(order).toMatchObject({ id: "wo-1", partyName: "New party", status: "DRAFT", notes: "rush", _pendingSync: true });
    expect(String(order.orderNumber)).toMatch(/^DR-OFF-[0-9A-F]{8}$/);
    const [item] = await outbox();
    expect(item).toMatchObject({ id: "wo-1", kind: "wholesale.order.draft" });
  });
});

describe("a write that fails before its outbox item is stored", () => {
  /** Everything a write could have touched, to compare before and after. */
  async function deviceState(): Promise<unknown> {
    const db = getLocalDb();
    const stores = ["sales", "customers", "inventory", "purchases", "attendance", "wholesaleOrders", "outbox"] as const;
    const rows = await Promise.all(stores.map((store) => db.getAll(store, SHOP_ORG)));
    return { rows, meta: await db.getMeta(SHOP_ORG) };
  }

  it.each<[string, () => Promise<unknown>]>([
    ["a bill (with a new customer and stock moves)", () => createOfflineSale(SHOP_ORG, shirtSale({ customerPhone: "9988776655" }))],
    ["a stock count", () => adjustStockOffline(SHOP_ORG, ITEM_IDS.shirt, 4, { clientId: "count-1" })],
    ["a purchase", () => createPurchaseOffline(SHOP_ORG, { clientId: "purchase-1", billNumber: "P-1" })],
    ["a wholesale draft", () => createWholesaleDraftOffline(SHOP_ORG, { clientId: "draft-1", partyName: "Kumar" })],
    ["an attendance check-in", () => applyBarcodeScanOffline({ orgId: SHOP_ORG, userId: "local-user", barcode: "SA-1234", eventId: "ev-x" })],
  ])("leaves nothing of %s behind", async (_name, write) => {
    const before = await deviceState();
    failNextOutboxPut();
    await expect(write()).rejects.toThrow("transaction was aborted");
    expect(await deviceState()).toEqual(before);
  });
});
