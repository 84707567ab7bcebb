import { describe, expect, it } from "vitest";

import { receiveSummaryText, receivingCartons, receivingLabelCount, RECEIVING_TEXTS } from "./receiving-labels";
import { historyFacts, historyTime, movementKindText, type VariantHistory } from "./variant-history";

describe("receiving labels", () => {
  it.each([
    ["100", { ok: true, count: 100, needsConfirm: false }],
    ["3.9", { ok: true, count: 3, needsConfirm: false }],
    ["500", { ok: true, count: 500, needsConfirm: false }],
    ["501", { ok: true, count: 501, needsConfirm: true }],
    ["0", { ok: false, error: "Enter how many labels to print." }],
    ["0.5", { ok: false, error: "Enter how many labels to print." }],
    ["", { ok: false, error: "Enter how many labels to print." }],
    ["abc", { ok: false, error: "Enter how many labels to print." }],
  ])("count %j", (text, expected) => {
    expect(receivingLabelCount(text)).toEqual(expected);
  });

  it("makes one one-piece carton per code, part number from the SKU else the name, month in the shop's zone", () => {
    const now = new Date("2026-01-31T20:00:00Z"); // 1 February in Kolkata
    const cartons = receivingCartons(["R1", "R2"], { id: "v1", sku: " " }, "Brake Pad Set", null, now);
    expect(cartons).toHaveLength(2);
    expect(cartons[1]).toMatchObject({
      inventoryItemId: "v1",
      partNumber: "Brake Pad Set",
      genericBarcode: "R2",
      mrpPaise: null,
      qtyPcs: 1,
      packMonthLabel: "Receive",
      packMonth: "02/2026",
      titleLines: ["Brake Pad Set"],
      packerCode: null,
      hsn: null,
      copies: 1,
    });
    expect(receivingCartons(["R1"], { id: "v1", sku: "KLB07" }, "X", "RCV-0001", now)[0]).toMatchObject({ partNumber: "KLB07", packMonthLabel: "RCV-0001" });
  });

  it("says what a batch did and never that stock grew", () => {
    expect(RECEIVING_TEXTS.created("RCV-0001", 3, 40)).toBe("RCV-0001: 3 labels created. Stock stayed 40. Printing does not receive stock.");
    expect(RECEIVING_TEXTS.printFailed("RCV-0001", 3, 40)).toBe("RCV-0001 was saved (3 labels, stock 40). Print failed — use Reprint. Stock was not increased.");
    expect(RECEIVING_TEXTS.reprinted(3, null)).toBe("Reprinted 3 existing labels. No new barcodes. Stock unchanged.");
    expect(RECEIVING_TEXTS.batchLine(3, 1, 2, null)).toBe("Printed 3 · Received 1 · Pending 2");
    expect([receiveSummaryText({ printed: 0, received: 0, pending: 0 }), receiveSummaryText({ printed: 3, received: 0, pending: 3 })]).toEqual([
      null,
      "Printed 3 · Received 0 · Pending scan 3",
    ]);
  });
});

function history(item: Partial<VariantHistory["item"]>): VariantHistory {
  return {
    item: { quantity: 12, unit: "pcs", createdAt: "2026-03-05T04:30:00Z", updatedAt: null, barcode: null, barcodeAliases: [], sku: null, ...item },
    product: null,
    receiveLabels: { enabled: false, counts: { pending: 0, received: 0 }, pendingBarcodes: [], receivedBarcodes: [], batches: [] },
    stockMovements: [],
  };
}

describe("history", () => {
  it("shows the facts with dashes for what is missing, and the shelf codes or why there are none", () => {
    const facts = historyFacts(history({ barcode: null, barcodeAliases: ["OLD1", "OLD2"], sku: "KLB07" }));
    expect(facts.rows.map((row) => row.label)).toEqual(["Current stock", "Variant created", "Product in catalog", "Last updated"]);
    expect(facts.rows[2]?.value).toBe("—");
    expect(facts.rows[1]?.value).toBe(historyTime("2026-03-05T04:30:00Z"));
    expect(facts.shelf).toEqual([
      { label: "Primary", value: "No primary barcode" },
      { label: "Previous aliases", value: "OLD1, OLD2" },
      { label: "SKU / part #", value: "KLB07" },
    ]);
    expect(historyFacts(history({})).shelf).toBe("No shelf barcode on this variant yet.");
    expect(["RECEIPT", "ISSUE", "RETURN", "ADJUSTMENT", "TRANSFER"].map(movementKindText)).toEqual([
      "Stock received",
      "Stock issued",
      "Return",
      "Adjustment",
      "TRANSFER",
    ]);
  });
});
