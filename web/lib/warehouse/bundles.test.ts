import { describe, expect, it } from "vitest";

import {
  bundleBarcodeOf,
  bundleQtyLabel,
  bundleQtyPositiveMessage,
  bundleStatusLabel,
  bundleSupplierName,
  bundleTotals,
  clampBundleLabelCopies,
  formatBundleQty,
  groupBundleHistory,
  mrpFieldFromMeta,
  mrpPaisePerPcFromInput,
  parseRecentSupplierNames,
  partLabelCode,
  rememberSupplierName,
  serialPreviewCode,
  storeRecentSupplierName,
  SUPPLIER_ONE_OFF,
  supplierNameSuggestions,
  type WarehouseBundle,
} from "./bundles";

describe("bundle codes", () => {
  it.each([
    [{ genericCode: " klt-01a ", partNumber: "X" }, "KLT-01A"],
    [{ genericCode: "  ", partNumber: "br-7" }, "BR-7"],
    [{ genericCode: null, partNumber: null }, null],
  ])("part code of %o is %s", (item, code) => {
    expect(partLabelCode(item)).toBe(code);
  });

  it.each([
    ["klt-01a", 5, "part_pack", "KLT-01A-5"],
    ["klt-01a", 5, "part_number_only", "KLT-01A"],
    ["klt-01a", 4.6, "part_pack", "KLT-01A-5"],
    ["klt-01a", 0, "part_pack", null],
    ["klt-01a", "abc", "part_pack", null],
    [null, 10, "part_pack", null],
    ["a".repeat(40), 10, "part_pack", `${"A".repeat(40)}-10`],
  ] as const)("generic code of %s × %s (%s) is %s", (part, qty, identity, code) => {
    expect(bundleBarcodeOf(part, qty, identity)).toBe(code);
  });

  it.each([
    ["klt-01a", 10, 48291, "KLT-01A-010-048291"],
    ["p", 0, 0, "P-001-000001"],
    ["p", 1234, 7.6, "P-1234-000008"],
    ["p", 5, "12-34", "P-005-001234"],
    ["p", 5, "123-456-789", "P-005-123456789"],
    ["p", 5, "abcdef0123456789abcdef0123456789", "P-005-ABCDEF0123456789ABCDEF0123456789"],
    ["p", 5, "x9", "P-005-X9"],
  ] as const)("serial preview %s/%s/%s", (part, pack, serial, code) => {
    expect(serialPreviewCode(part, pack, serial)).toBe(code);
  });

  it.each([
    [0, 1],
    [-3, 1],
    ["abc", 1],
    [null, 1],
    [900, 500],
    ["12.9", 12],
    [500, 500],
  ])("labels %s clamp to %s", (value, copies) => {
    expect(clampBundleLabelCopies(value)).toBe(copies);
  });
});

describe("bundle quantities", () => {
  it.each([
    [10, null, "10 pcs"],
    [1, "piece", "1 pc"],
    [-1, "PC", "-1 pc"],
    [2.25, "pieces", "2.3 pcs"],
    [1, "sets", "1 set"],
    [4, "set", "4 sets"],
    [3, " Kg ", "3 kg"],
  ])("%s %s reads %s", (qty, unit, text) => {
    expect(formatBundleQty(qty, unit)).toBe(text);
  });

  it.each([
    ["", "Pcs per bundle", "Pcs per bundle must be greater than zero."],
    ["Sets", "Sets per bundle", "Sets per bundle must be greater than zero."],
    ["box", "Qty per bundle (box)", "Quantity per bundle must be greater than zero."],
  ])("unit %s", (unit, label, message) => {
    expect(bundleQtyLabel(unit)).toBe(label);
    expect(bundleQtyPositiveMessage(unit)).toBe(message);
  });
});

describe("statuses and totals", () => {
  it.each([
    ["INCOMPLETE", "Pending receive"],
    ["IN_CARTON", "Packed"],
    ["LOADED", "On truck"],
    ["QC_HOLD_NEW", "qc hold new"],
  ])("%s reads %s", (status, label) => {
    expect(bundleStatusLabel(status)).toBe(label);
  });

  it("counts printed, received, pending and packed pieces", () => {
    const rows = [
      { qtyPcs: 10, status: "INCOMPLETE" },
      { qtyPcs: 10, status: "AVAILABLE" },
      { qtyPcs: 5, status: "IN_CARTON" },
      { qtyPcs: 6, status: "DISPATCHED" },
      { qtyPcs: 7, status: "VOID" },
      { qtyPcs: 8, status: "DAMAGED" },
    ];
    expect(bundleTotals(rows)).toEqual({
      printedBundles: 6,
      printedPcs: 46,
      receivedBundles: 3,
      receivedPcs: 21,
      pendingBundles: 1,
      pendingPcs: 10,
      packedOrShippedPcs: 11,
    });
  });
});

function bundle(over: Partial<WarehouseBundle>): WarehouseBundle {
  return {
    id: "b",
    bundleCode: "10001",
    inventoryItemId: "item-1",
    productName: "Brake Pad",
    partNumber: "BP",
    qtyPcs: 10,
    unit: null,
    status: "INCOMPLETE",
    supplierId: null,
    supplierName: null,
    batchNo: null,
    manufacturingDate: null,
    packedByStaffId: null,
    packerCode: null,
    labelMeta: null,
    printBatchId: null,
    createdAt: "2026-12-14T05:00:10.000Z",
    ...over,
  };
}

describe("history batches", () => {
  it("groups by print batch, else by item, quantity, supplier and minute, newest first", () => {
    const batches = groupBundleHistory([
      bundle({ id: "1", bundleCode: "1", printBatchId: "pb-a", createdAt: "2026-12-14T04:00:00.000Z" }),
      bundle({ id: "2", bundleCode: "2", printBatchId: "pb-a", createdAt: "2026-12-14T04:00:01.000Z", status: "AVAILABLE" }),
      bundle({ id: "3", bundleCode: "3", createdAt: "2026-12-14T06:00:05.000Z", supplierName: "Kaveri" }),
      bundle({ id: "4", bundleCode: "4", createdAt: "2026-12-14T06:00:40.000Z", supplierName: "Kaveri" }),
      bundle({ id: "5", bundleCode: "5", createdAt: "2026-12-14T06:00:40.000Z", supplierName: "Mehta" }),
    ]);
    expect(batches.map((batch) => batch.codes)).toEqual([["3", "4"], ["5"], ["1", "2"]]);
    expect(batches[2]?.key).toBe("pb:pb-a");
    expect(batches[2]?.unit).toBe("pcs");
    expect(batches[2]?.totals).toMatchObject({ printedBundles: 2, receivedBundles: 1, pendingPcs: 10 });
  });
});

describe("batch M.R.P", () => {
  it.each([
    [{ mrpPaisePerPc: "1999", mrpInputMode: "per_piece" }, 10, "19.99", "per_piece"],
    [{ mrpPaisePerPc: "1999", mrpInputMode: "per_bundle" }, 10.8, "199.9", "per_bundle"],
    [{ mrpPaisePerPc: "1999", mrpInputMode: "per_bundle" }, 0, "19.99", "per_bundle"],
    [null, 10, "", "per_piece"],
  ] as const)("meta %o at %s starts at %s", (meta, qty, amount, mode) => {
    expect(mrpFieldFromMeta(meta, qty)).toEqual({ amount, mode });
  });

  it.each([
    ["19.99", "per_piece", 10, 1999],
    ["₹ 199.90", "per_bundle", 10, 1999],
    ["100", "per_bundle", 3, 3333],
    ["0", "per_piece", 10, null],
    ["abc", "per_piece", 10, null],
    ["1.2.3", "per_piece", 10, null],
  ] as const)("typed %s (%s, %s) sends %s", (amount, mode, qty, paise) => {
    expect(mrpPaisePerPcFromInput(amount, mode, qty)).toBe(paise);
  });

  it("round-trips a whole-bundle amount", () => {
    const { amount, mode } = mrpFieldFromMeta({ mrpPaisePerPc: "2500", mrpInputMode: "per_bundle" }, 12);
    expect(mrpPaisePerPcFromInput(amount, mode, 12)).toBe(2500);
  });
});

describe("suppliers on bundles", () => {
  const directory = [
    { id: "s1", name: " Mehta Brake Works " },
    { id: "s2", name: "Kaveri Spares" },
  ];

  it("names the directory supplier, else the typed name", () => {
    expect(bundleSupplierName("s1", "ignored", directory)).toBe("Mehta Brake Works");
    expect(bundleSupplierName(SUPPLIER_ONE_OFF, "  Road Runner ", directory)).toBe("Road Runner");
    expect(bundleSupplierName("", " x ", directory)).toBe("x");
  });

  it("keeps eight recent names, newest first, without repeats ignoring case", () => {
    let recent: string[] = [];
    for (const name of ["a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"]) recent = rememberSupplierName(recent, name);
    expect(recent).toEqual(["a9", "a8", "a7", "a6", "a5", "a4", "a3", "a2"]);
    expect(rememberSupplierName(recent, " A5 ")).toEqual(["A5", "a9", "a8", "a7", "a6", "a4", "a3", "a2"]);
    expect(supplierNameSuggestions(["Kaveri Spares"], ["kaveri spares", "Road Runner"])).toEqual(["Kaveri Spares", "Road Runner"]);
  });

  it("reads bad storage as no names and ignores a refused write", () => {
    expect(parseRecentSupplierNames("{nope")).toEqual([]);
    expect(parseRecentSupplierNames('["x", 3, ""]')).toEqual(["x"]);
    const refusing = {
      getItem: () => '["old"]',
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    };
    expect(storeRecentSupplierName("new", refusing)).toEqual(["new", "old"]);
  });
});
