import { describe, expect, it } from "vitest";

import {
  addPackPreset,
  addSizePreset,
  buildProductCreateRequest,
  emptyProductForm,
  isCountedRow,
  newVariantRow,
  packMrpText,
  partPreview,
  PRODUCT_FORM_TEXTS,
  rowNetShown,
  rowPieces,
  totalPieces,
  validateProductForm,
  variantCount,
  withPrefixBarcodes,
  withRowNet,
  withRowPercent,
  withRowSell,
  type ProductFormContext,
  type ProductFormValues,
  type VariantRow,
} from "./product-form";

const partContext: ProductFormContext = { partScheme: true, showColor: false, showExpiry: false, nextPart: "KLB07" };
const retailContext: ProductFormContext = { partScheme: false, showColor: true, showExpiry: false, nextPart: null };

function form(overrides: Partial<ProductFormValues>, partScheme: boolean): ProductFormValues {
  const base = emptyProductForm({ itemKind: "PRODUCT", unit: "pcs", variantsByDefault: true, variantAxis: "size", partScheme });
  return { ...base, name: "Visor", ...overrides };
}

function rows(...overrides: Partial<VariantRow>[]): VariantRow[] {
  return overrides.map((row, index) => newVariantRow({ rowId: `r${index}`, ...row }));
}

describe("the automatic part preview", () => {
  it("numbers rows without a suffix from the next number; a suffixed row shows its own part", () => {
    const values = form({ partPrefix: "KLB", rows: rows({}, { partNumberSuffix: "AW" }, {}, {}) }, true);
    expect(partPreview(values, partContext).map((row) => row.part)).toEqual(["KLB07", "KLB-AW", "KLB08", "KLB09"]);
  });

  it("stops at 99, and save is refused with how many numbers are left", () => {
    const values = form({ partPrefix: "KLB", rows: rows({}, {}, {}) }, true);
    const context = { ...partContext, nextPart: "KLB98" };
    expect(partPreview(values, context).map((row) => row.part)).toEqual(["KLB98", "KLB99", null]);
    expect(validateProductForm(values, context)).toBe(PRODUCT_FORM_TEXTS.sequenceFull("KLB", 2, 3));
  });

  it.each([
    ["a manual code", "KLT-89", null, ["KLT-89", "KLT-89-A"]],
    ["no next number yet", "KLB", null, [null, "KLB-A"]],
    ["a next number of another stem", "KLB", "KLX07", [null, "KLB-A"]],
  ])("with %s shows no numbers", (_name, prefix, nextPart, parts) => {
    const values = form({ partPrefix: prefix, rows: rows({}, { partNumberSuffix: "A" }) }, true);
    expect(partPreview(values, { ...partContext, nextPart }).map((row) => row.part)).toEqual(parts);
  });

  it("keeps barcodes equal to the parts under a prefix", () => {
    const values = withPrefixBarcodes(form({ partPrefix: "KLT-89", rows: rows({ partNumberSuffix: "A", barcode: "typed" }, {}) }, true));
    expect(values.rows.map((row) => row.barcode)).toEqual(["KLT-89-A", "KLT-89"]);
  });
});

describe("pieces and packagings", () => {
  const values = form({ packPcs: "12" }, true);
  it.each<[Partial<VariantRow>, number]>([
    [{ quantity: "7" }, 7],
    [{ stockReceiveMode: "cartons", cartonCount: "3", packPcs: "10" }, 30],
    [{ stockReceiveMode: "cartons", cartonCount: "3", packPcs: "" }, 36],
    [{ quantity: "" }, 0],
  ])("a row %j holds %d pieces", (row, pieces) => {
    expect(rowPieces(newVariantRow(row), values)).toBe(pieces);
  });

  it("totals counted rows, and without variants packagings × pack", () => {
    expect(totalPieces(form({ rows: rows({ quantity: "5" }, { quantity: "6", packPcs: "20" }) }, true), partContext)).toBe(11);
    expect(totalPieces(form({ hasVariants: false, stockMode: "cartons", packagingCount: "4", packPcs: "" }, true), partContext)).toBe(40);
  });

  it("shows the pack MRP in rupees", () => {
    expect(packMrpText(12.5, 10)).toBe("Pack MRP ₹125");
    expect(packMrpText(null, 10)).toBeNull();
  });
});

describe("discount and net of a row", () => {
  const values = form({ defaultSellRupees: "" }, false);
  it("follows a typed net with the percent and clears the net for a typed percent", () => {
    const priced = newVariantRow({ sellRupees: "200" });
    const withNet = withRowNet(priced, "150", values);
    expect([withNet.discountValue, withNet.netRupees]).toEqual(["25", "150"]);
    expect(withRowPercent(withNet, "10")).toMatchObject({ discountValue: "10", netRupees: "" });
    expect(withRowPercent(withNet, "250")).toMatchObject({ discountValue: "100" });
    expect(withRowPercent(withNet, "12.")).toMatchObject({ discountValue: "12." });
    expect(withRowPercent(withNet, "12.345")).toMatchObject({ discountValue: "12.35" });
    expect(withRowPercent(withNet, "abc")).toMatchObject({ discountValue: "25" });
  });

  it("keeps a net without a sell price as typed; a new sell price re-derives the percent or drops the net", () => {
    const unpriced = withRowNet(newVariantRow({ discountValue: "5" }), "80", values);
    expect([unpriced.discountValue, unpriced.netRupees]).toEqual(["5", "80"]);
    expect(withRowSell(unpriced, "100")).toMatchObject({ discountValue: "20", netRupees: "80" });
    expect(withRowSell(newVariantRow({ sellRupees: "100", discountValue: "20" }), "200")).toMatchObject({ discountValue: "20", netRupees: "" });
    expect(withRowNet(unpriced, " ", values).netRupees).toBe("");
  });

  it("shows the net a percent leaves", () => {
    expect(rowNetShown(newVariantRow({ sellRupees: "99.99", discountValue: "10" }), values)).toBe("89.99");
    expect(rowNetShown(newVariantRow({ discountValue: "10" }), form({ defaultSellRupees: "50" }, false))).toBe("45");
  });
});

describe("rows that count", () => {
  it.each<[Partial<VariantRow>, boolean, boolean]>([
    [{}, true, true],
    [{}, false, false],
    [{ packPcs: "" }, true, false],
    [{ size: "M" }, false, true],
    [{ costRupees: "10" }, false, true],
    [{ quantity: "5", barcode: "X" }, false, false],
  ])("%j under the part scheme %s counts: %s", (row, partScheme, counted) => {
    expect(isCountedRow(newVariantRow(row), partScheme)).toBe(counted);
  });

  it("one filled and one empty row outside the part scheme make one variant", () => {
    expect(variantCount(form({ rows: rows({ size: "M" }, {}) }, false), retailContext)).toBe(1);
  });
});

describe("checks before saving, in order", () => {
  it.each<[string, Partial<ProductFormValues>, ProductFormContext, string | null]>([
    ["blank name", { name: "  ", rows: rows({ size: "M" }, { size: "M" }) }, retailContext, PRODUCT_FORM_TEXTS.nameRequired],
    ["no counted row", { variantAxis: "size", rows: rows({}, {}) }, retailContext, "Add at least one size, colour, sell price, or purchase cost — or turn off multiple variants"],
    ["no counted row, part scheme", { variantAxis: "Variant", rows: rows({ packPcs: "" }) }, { ...partContext, showColor: false }, "Add at least one variant, sell price, or purchase cost — or turn off multiple variants"],
    ["same size and colour twice", { rows: rows({ size: "M", color: "Red" }, { size: "m", color: "red" }, {}) }, retailContext, '"Red M" is listed twice at the same price'],
    ["two blank-sized rows with the same price", { rows: rows({ sellRupees: "5" }, { sellRupees: "5" }) }, retailContext, '"variant" is listed twice at the same price'],
    ["blank rows never listed twice", { rows: rows({ size: "M" }, {}, {}) }, retailContext, null],
    ["a barcode twice", { rows: rows({ size: "M", barcode: "B1" }, { size: "L", barcode: "B1" }) }, retailContext, PRODUCT_FORM_TEXTS.barcodeTwice("B1")],
    ["a part and pack twice", { partPrefix: "KLT-89", rows: rows({ partNumberSuffix: "A", sellRupees: "5" }, { partNumberSuffix: "A", sellRupees: "6" }) }, partContext, PRODUCT_FORM_TEXTS.barcodeTwice("KLT-89-A")],
    ["the same part with another pack", { partPrefix: "KLT-89", rows: rows({ partNumberSuffix: "A", packPcs: "10" }, { partNumberSuffix: "A", packPcs: "20" }) }, partContext, PRODUCT_FORM_TEXTS.barcodeTwice("KLT-89-A")],
    ["automatic rows are not duplicates", { partPrefix: "KLB", rows: rows({}, {}, {}) }, partContext, null],
    ["without variants only the name", { hasVariants: false, rows: rows({}) }, retailContext, null],
  ])("%s", (_name, overrides, context, message) => {
    const values = withPrefixBarcodes(form(overrides, context.partScheme));
    expect(validateProductForm(values, context)).toBe(message);
  });

  it("refuses a part and pack listed twice when the barcodes differ", () => {
    const values = form({ partPrefix: "KLT-89", rows: rows({ partNumberSuffix: "A", sellRupees: "5" }, { partNumberSuffix: "A", sellRupees: "6" }) }, true);
    expect(validateProductForm(values, partContext)).toBe(PRODUCT_FORM_TEXTS.partTwice("KLT-89-A", 10));
  });
});

describe("the request", () => {
  it("sends a part-scheme product with joined parts, pieces and automatic numbering", () => {
    const values = withPrefixBarcodes(
      form(
        {
          name: " Visor ",
          partPrefix: "klb",
          defaultSellRupees: "120",
          rows: rows({}, { partNumberSuffix: "aw", size: "Smoke", stockReceiveMode: "cartons", cartonCount: "2", packPcs: "12", discountValue: "5" }),
        },
        true,
      ),
    );
    const request = buildProductCreateRequest(values, partContext);
    expect(request).toMatchObject({
      name: "Visor",
      unit: "pcs",
      hasVariants: true,
      variantAxis: "Variant",
      autoSku: false,
      autoBarcode: true,
      defaultSellRupees: 120,
      defaultReorderLevel: 5,
      attributes: { partNumber: "KLB", defaultPackPcs: "10", totalPieces: "24" },
    });
    expect(request.variants).toEqual([
      expect.objectContaining({ size: null, color: null, variantLabel: "10 pcs pack", barcode: "KLB", sku: "KLB", quantity: 0, sellRupees: 120, attributes: { packPcs: "10", partNumber: "KLB" }, discountKind: null }),
      expect.objectContaining({ variantLabel: "Smoke", barcode: "KLB-AW", quantity: 24, attributes: { packPcs: "12", partNumber: "KLB-AW", partNumberSuffix: "AW" }, discountKind: "PERCENT", discountValue: 5 }),
    ]);
  });

  it.each([
    ["SERVICE", "Haircut"],
    ["MENU_ITEM", "Masala dosa"],
  ] as const)("sends a %s with unlimited stock and no reorder level", (itemKind, name) => {
    const values = form({ name, itemKind, variantAxis: "variant", reorderLevel: "5", rows: rows({ size: "Regular", quantity: "3", sellRupees: "80" }) }, false);
    const request = buildProductCreateRequest(values, retailContext);
    expect(request).toMatchObject({ itemKind, autoSku: true, attributes: {} });
    expect(request.variants).toEqual([expect.objectContaining({ size: null, variantLabel: "Regular", quantity: 9999, reorderLevel: 0, sellRupees: 80 })]);
  });

  it("sends size rows of a retail product, only the counted ones, with expiry and recipe", () => {
    const values = form(
      {
        hsnSac: "",
        expiryDate: "2026-03-31",
        recipe: [{ inventoryItemId: "i1", qtyPerServe: "2", name: "Rice" }, { inventoryItemId: "", qtyPerServe: "1", name: "" }],
        rows: rows({ size: "M", color: "Red", quantity: "4", costCodeLetter: "ab" }, {}),
      },
      false,
    );
    const request = buildProductCreateRequest(values, { ...retailContext, showExpiry: true });
    expect(request.hsnSac).toBeNull();
    expect(request.attributes).toEqual({ recipeJson: '[{"inventoryItemId":"i1","qtyPerServe":2,"name":"Rice"}]' });
    expect(request.variants).toEqual([
      expect.objectContaining({ size: "M", variantLabel: null, color: "Red", barcode: null, sku: null, quantity: 4, costCodeLetter: "AB", expiryDate: "2026-03-31", attributes: {} }),
    ]);
  });

  it("sends one variant without variants: the prefix as barcode and the stock in pieces", () => {
    const values = form({ hasVariants: false, partPrefix: "KLT-89", stockMode: "cartons", packagingCount: "3", packPcs: "6", defaultSellRupees: "10" }, true);
    const request = buildProductCreateRequest(values, partContext);
    expect(request.variantAxis).toBeNull();
    expect(request.variants).toEqual([expect.objectContaining({ barcode: "KLT-89", quantity: 18, sellRupees: 10, reorderLevel: 5 })]);
  });
});

describe("quick add", () => {
  it("adds a pack once", () => {
    const values = form({ rows: rows({ packPcs: "10" }) }, true);
    expect(addPackPreset(values, 10)).toHaveLength(1);
    expect(addPackPreset(values, 12).map((row) => row.packPcs)).toEqual(["10", "12"]);
  });

  it("adds the missing sizes and drops rows without one", () => {
    const values = form({ rows: rows({ size: "m" }, {}) }, false);
    expect(addSizePreset(values, ["S", "M", "L"]).map((row) => row.size)).toEqual(["m", "S", "L"]);
  });
});
