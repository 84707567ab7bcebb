// The invoice pages' rules: who may pick which bill for deletion, the typed
// word, chat numbers and links, return checks and staff corrections.
import { describe, expect, it } from "vitest";

import { chatLink, chatPhoneNumber, chatSendBody, resendHint, shareMessageLines } from "./invoice-chat";
import {
  billServerReads,
  billTimeText,
  bulkDeleteOutcome,
  canSelectForBulkDelete,
  invoiceKindOfPagePath,
  invoiceListPath,
  invoiceRecordPath,
  isDeleteWordTyped,
  whatsAppStatusBadge,
  courierRows,
} from "./invoice-history-rules";
import {
  addReplacement,
  clampReturnQty,
  editReplacement,
  returnLineTexts,
  returnRequestOf,
  returnValueRupees,
  settlementOf,
  type ReturnDraft,
  type ReturnableLine,
} from "./invoice-returns";
import { staffHistoryTitle, staffPatchBody, UNASSIGNED_STAFF } from "./sales-staff";

const NOW = Date.parse("2026-03-15T12:00:00.000Z");
const DAY = 24 * 3600_000;
const ago = (days: number) => new Date(NOW - days * DAY).toISOString();

describe("picking bills for permanent deletion", () => {
  const base = { isOrgManager: true, allowEdit: true, now: NOW };
  it.each([
    ["31 days old under 30", ago(31), 30, true, true, false],
    ["31 days old under 45", ago(31), 45, true, true, true],
    ["31 days old under all", ago(31), "all", true, true, true],
    ["30 days old under 30", ago(30), 30, true, true, true],
    ["an hour ahead under 45", new Date(NOW + 3600_000).toISOString(), 45, true, true, false],
    ["an hour ahead under all", new Date(NOW + 3600_000).toISOString(), "all", true, true, true],
    ["a non-manager", ago(1), "all", false, true, false],
    ["policy off", ago(1), "all", true, false, false],
    ["an unreadable date", "soon", 45, true, true, false],
  ] as const)("%s", (_case, createdAt, editWindow, isOrgManager, allowEdit, expected) => {
    expect(canSelectForBulkDelete({ ...base, createdAt, editWindow, isOrgManager, allowEdit })).toBe(expected);
  });

  it.each([
    ["confirm", true],
    ["Confirm ", true],
    ["  CONFIRM", true],
    ["confirmed", false],
    ["conf irm", false],
    ["", false],
  ])("the typed word %j passes: %s", (typed, expected) => {
    expect(isDeleteWordTyped(typed)).toBe(expected);
  });

  it("says what went when only some bills were deleted", () => {
    expect(bulkDeleteOutcome({ deleted: 3, errors: [] }, 3)).toEqual({ kind: "done" });
    expect(bulkDeleteOutcome({ deleted: 2, errors: [{ message: "Bill INV-9 is outside the edit window" }] }, 3)).toEqual({
      kind: "partial",
      message: "Deleted 2 of 3 — Bill INV-9 is outside the edit window",
    });
    expect(bulkDeleteOutcome({ deleted: 0, errors: [{}] }, 2)).toEqual({ kind: "failed", message: "Could not delete invoice" });
  });
});

describe("paths and badges", () => {
  it("tells the kind by the path and encodes ids and searches", () => {
    expect(invoiceKindOfPagePath("/shop/b/main/invoices/retail")).toBe("RETAIL");
    expect(invoiceKindOfPagePath("/shop/b/main/invoices/retail/abc/")).toBe("RETAIL");
    expect(invoiceKindOfPagePath("/shop/b/main/invoices/retailer")).toBe("TAX");
    expect(invoiceKindOfPagePath("/shop/b/main/invoices/_/")).toBe("TAX");
    expect(invoiceRecordPath("TAX", "../settings?x=1", "/whatsapp")).toBe("/api/v1/shop/tax-invoices/..%2Fsettings%3Fx%3D1/whatsapp");
    expect(invoiceListPath("RETAIL", { q: " a&b=c ", customerId: "c 1", cashierToday: true, cursor: "x/y" })).toBe(
      "/api/v1/shop/retail-invoices?q=a%26b%3Dc&customerId=c+1&cashierToday=1&limit=25&cursor=x%2Fy",
    );
  });

  it.each([
    ["QUEUED", "WhatsApp queued", false],
    ["SUBMITTED", "WhatsApp sent", false],
    ["SENT", "WhatsApp sent", false],
    ["DELIVERED", "Delivered", false],
    ["READ", "Read", false],
    ["FAILED", "WhatsApp failed", true],
    ["BOUNCED", "BOUNCED", false],
  ])("the status %s reads %j", (status, label, destructive) => {
    expect(whatsAppStatusBadge(status)).toEqual({ label, destructive });
  });
});

describe("the chat app", () => {
  it.each([
    ["98765 43210", "919876543210"],
    ["09876543210", "919876543210"],
    ["919876543210", "919876543210"],
    ["+91 98765-43210", "919876543210"],
    ["12345", null],
    ["", null],
    [null, null],
  ])("the phone %j gives %j", (phone, number) => {
    expect(chatPhoneNumber(phone)).toBe(number);
  });

  it("writes the message and keeps it inside the query", () => {
    const lines = shareMessageLines({ shopName: "Test Traders", billNumber: "INV-1", customerName: "A&B", totalText: "₹10.00", paymentMethod: "CARD_UPI_X" });
    expect(lines).toEqual(["*Test Traders*", "Bill #INV-1", "Customer: A&B", "Total: ₹10.00", "Payment: CARD UPI_X", "", "Thank you for your purchase!"]);
    const link = new URL(chatLink("919876543210", lines.join("\n")));
    expect(`${link.origin}${link.pathname}`).toBe("https://wa.me/919876543210");
    expect(link.searchParams.get("text")).toBe(lines.join("\n"));
    expect(chatLink(null, "hi")).toBe("https://wa.me/?text=hi");
  });

  it("sends first, resends after a send or failure, and tells when a resend is possible", () => {
    expect(chatSendBody(null, 0)).toEqual({});
    expect(chatSendBody({ status: "FAILED" }, 0)).toEqual({ retry: true });
    expect(chatSendBody({ status: "SENT" }, 1)).toEqual({ retry: true });
    expect(resendHint({ allowed: true }, NOW)).toBeNull();
    expect(resendHint({ allowed: false, nextResendAt: new Date(NOW + 30_000).toISOString() }, NOW)).toBe("Available in about 1 minute");
    expect(resendHint({ allowed: false, nextResendAt: new Date(NOW + 241_000).toISOString() }, NOW)).toBe("Available in about 5 minutes");
    expect(resendHint({ allowed: false }, NOW)).toBe("WhatsApp resend is on cooldown (5 / 10 / 15 min between sends).");
  });
});

describe("returns and exchanges", () => {
  const lines: ReturnableLine[] = [
    { lineKey: "a", productName: "Rice 1kg", originalQty: 2, returnedQty: 0, remainingQty: 2, unitPriceRupees: 60, listUnitPriceRupees: 65 },
    { lineKey: "b", productName: "Oil", originalQty: 1, returnedQty: 1, remainingQty: 0, unitPriceRupees: 200, listUnitPriceRupees: 200 },
  ];
  const draft: ReturnDraft = {
    saleId: "s1",
    type: "RETURN",
    reason: "CUSTOMER_CHANGED_MIND",
    method: "CASH",
    notes: "  ",
    quantities: { a: 1.5 },
    replacements: [],
    staff: null,
  };

  it.each([
    ["1.5", 2, 1.5],
    ["3", 2, 2],
    ["-1", 2, 0],
    ["abc", 2, 0],
    ["0,5", 2, 0.5],
    ["1", 0, 0],
  ])("a typed quantity %j of %d remaining is %d", (typed, remaining, expected) => {
    expect(clampReturnQty(typed, remaining)).toBe(expected);
  });

  it("prices the return and words the settlement", () => {
    expect(returnValueRupees(lines, { a: 1.5, b: 1 })).toBe(90);
    expect(settlementOf(90, 100)).toEqual({ word: "Customer pays", amountRupees: 10, customerPays: true });
    expect(settlementOf(90, 0)).toEqual({ word: "Refund to customer", amountRupees: 90, customerPays: false });
    expect(settlementOf(90, 90)).toEqual({ word: "Nothing to settle", amountRupees: 0, customerPays: false });
  });

  it("builds the request, or says what is missing", () => {
    expect(returnRequestOf(draft, lines)).toEqual({
      ok: true,
      body: {
        shopSaleId: "s1",
        type: "RETURN",
        reason: "CUSTOMER_CHANGED_MIND",
        refundMethod: "CASH",
        // The line carries what the dialog showed of it, for the device's own record.
        lines: [{ lineKey: "a", returnQty: 1.5, productName: "Rice 1kg", unitPriceRupees: 60 }],
      },
    });
    expect(returnRequestOf({ ...draft, quantities: { b: 1 } }, lines)).toEqual({ ok: false, message: "Choose at least one item to return" });
    expect(returnRequestOf({ ...draft, type: "EXCHANGE" }, lines)).toEqual({ ok: false, message: "Pick the replacement product for the exchange" });
    let picked = addReplacement([], { inventoryItemId: "v1", name: "Rice 5kg", priceRupees: 280 });
    picked = addReplacement(picked, { inventoryItemId: "v1", name: "Rice 5kg", priceRupees: 280 });
    picked = addReplacement(picked, { inventoryItemId: null, name: "Bag", priceRupees: 5 });
    picked = [editReplacement(picked[0]!, { qty: 0 }), editReplacement(picked[1]!, { priceRupees: -3 })];
    const exchange = returnRequestOf({ ...draft, type: "EXCHANGE", notes: " swap ", replacements: picked, staff: { id: "st", name: "Ravi" } }, lines);
    expect(exchange.ok && exchange.body).toMatchObject({
      notes: "swap",
      exchangeItems: [
        { inventoryItemId: "v1", name: "Rice 5kg", qty: 1, priceRupees: 280 },
        { name: "Bag", qty: 1, priceRupees: 0 },
      ],
      staffId: "st",
      staffName: "Ravi",
    });
  });

  it("describes listed returns", () => {
    expect(
      returnLineTexts([
        { productName: "Shirt", size: "M", returnQty: 1 },
        { productName: "Cap", returnQty: 2 },
        { productName: "Shirt", size: "L", returnQty: 1, isExchangeIn: true },
      ]),
    ).toEqual({ returned: "Returned: Shirt (Size M) × 1, Cap × 2", replacement: "Replacement: Shirt (Size L) × 1" });
    expect(returnLineTexts([])).toEqual({ returned: "Returned: —", replacement: null });
  });
});

describe("correcting the sales staff", () => {
  it.each([
    ["st-1", " wrong person ", { staffId: "st-1", reason: "wrong person" }],
    [UNASSIGNED_STAFF, "", { staffId: null, reason: null }],
    ["", "  ", { staffId: null, reason: null }],
  ])("the choice %j with reason %j", (choice, reason, body) => {
    expect(staffPatchBody(choice, reason)).toEqual(body);
  });

  it("titles history entries", () => {
    expect(staffHistoryTitle({ id: "1", action: "shop.sale.created", staffName: "Ravi", createdAt: "" })).toBe("Bill created · Ravi");
    expect(staffHistoryTitle({ id: "2", action: "shop.sale.staff_reassigned", createdAt: "" })).toBe("Staff reassigned");
  });
});

describe("what the bill's page asks the server besides the bill", () => {
  it.each([
    { case: "a bill only on this device", onServer: false, shownPending: true, returns: false, staffHistory: false },
    { case: "a bill this page showed pending, just pushed", onServer: true, shownPending: true, returns: false, staffHistory: true },
    { case: "a bill the server had when the page opened", onServer: true, shownPending: false, returns: true, staffHistory: true },
  ])("$case", ({ onServer, shownPending, returns, staffHistory }) => {
    expect(billServerReads(onServer, shownPending)).toEqual({ returns, staffHistory });
  });
});

describe("bill times", () => {
  it.each([
    // The tests run on Kolkata's clock: an organisation in Dubai sees its own.
    ["on the organisation's clock, not the device's", "2026-12-15T13:05:00Z", "Asia/Dubai", "15 Dec 2026, 05:05 PM"],
    ["past midnight there", "2026-12-15T20:00:00Z", "Asia/Kolkata", "16 Dec 2026, 01:30 AM"],
    ["text that is no time, as it came", "yesterday", "Asia/Kolkata", "yesterday"],
    ["no time", undefined, "Asia/Kolkata", ""],
  ])("%s", (_name, iso, timeZone, text) => {
    expect(billTimeText(iso, timeZone)).toBe(text);
  });
});

describe("the bill page's courier card", () => {
  it.each([
    [
      "a shipment with every particular",
      { courierShipment: { enabled: true, address: " 12 MG Road, Pune ", pinCode: "411001", deliveryService: "Express", orderSource: "Phone", courierService: "BlueDart", expectedDeliveryAt: "2026-06-03T06:30:00.000Z" } },
      [
        ["Ship-to address", "12 MG Road, Pune"],
        ["PIN code", "411001"],
        ["Delivery service", "Express"],
        ["Order source", "Phone"],
        ["Courier service", "BlueDart"],
        ["Expected delivery", "2026-06-03"],
      ],
    ],
    ["blank particulars left out", { courierShipment: { enabled: true, address: "Pune", pinCode: "411001", deliveryService: "", courierService: null } }, [["Ship-to address", "Pune"], ["PIN code", "411001"]]],
    ["no shipment", {}, []],
    ["a shipment turned off", { courierShipment: { enabled: false, address: "Pune" } }, []],
  ])("%s", (_case, record, rows) => {
    expect(courierRows(record).map((row) => [row.label, row.value])).toEqual(rows);
  });
});
