import { describe, expect, it } from "vitest";

import {
  buildCatalogCreateRequest,
  CATALOG_FORM_TEXTS,
  emptyCatalogForm,
  newCatalogRow,
  validateCatalogForm,
  withDefaultPack,
  withoutRow,
  type CatalogFormValues,
  type CatalogRow,
} from "./catalog-form";

function catalog(rows: Partial<CatalogRow>[], overrides: Partial<CatalogFormValues> = {}): CatalogFormValues {
  return { ...emptyCatalogForm(), name: "HLV SPLENDOR O/M", basePart: "KLT-89", rows: rows.map((row, index) => newCatalogRow({ rowId: `r${index}`, ...row })), ...overrides };
}

describe("catalogue checks", () => {
  it.each<[string, CatalogFormValues, string | null]>([
    ["blank name", catalog([{ mrp: "10" }], { name: " " }), CATALOG_FORM_TEXTS.nameRequired],
    ["no counted row", catalog([{ pack: "" }, { pack: "" }]), CATALOG_FORM_TEXTS.noRow],
    ["untouched rows on the default pack", catalog([{ pack: "10" }, { pack: "10" }]), CATALOG_FORM_TEXTS.noRow],
    ["one filled row and one untouched", catalog([{ name: "Black", mrp: "10" }, {}]), null],
    ["a row with only another pack", catalog([{ name: "Black", mrp: "10" }, { pack: "20" }]), 'MRP per piece is required for "variant"'],
    ["a row without MRP", catalog([{ name: "Black", mrp: "10" }, { name: "Red", mrp: "" }]), 'MRP per piece is required for "Red"'],
    ["an unnamed row with MRP 0", catalog([{ mrp: "0" }]), 'MRP per piece is required for "variant"'],
    ["the same part and pack twice", catalog([{ suffix: "A", mrp: "10" }, { suffix: "a", mrp: "12" }]), "Duplicate part + box packing: KLT-89-A · 10 pcs"],
    ["the same part with another pack", catalog([{ suffix: "A", mrp: "10" }, { suffix: "A", pack: "20", mrp: "12" }]), null],
    ["rows without any part", catalog([{ name: "Black", mrp: "10" }, { name: "Red", mrp: "10" }], { basePart: "" }), null],
  ])("%s", (_name, values, message) => {
    expect(validateCatalogForm(values)).toBe(message);
  });
});

describe("the catalogue request", () => {
  it("gives a repeated part its barcode only once and sends opening stock only when tracked", () => {
    const values = catalog(
      [
        { name: "Black", suffix: "A", mrp: "450", openingQty: "7" },
        { name: "Black box", suffix: "A", pack: "20", mrp: "440", openingQty: "" },
        { name: "", suffix: "", pack: "", mrp: "300" },
        { name: "", suffix: "", pack: "", mrp: "" },
      ],
      { defaultPack: "12", brand: " Hero ", hsn: "8714" },
    );
    const untracked = buildCatalogCreateRequest(values);
    expect(untracked).toMatchObject({
      name: "HLV SPLENDOR O/M",
      itemKind: "PRODUCT",
      unit: "pcs",
      hasVariants: true,
      variantAxis: "colour",
      brand: "Hero",
      hsnSac: "8714",
      defaultSellRupees: null,
      defaultReorderLevel: 0,
      autoBarcode: true,
      autoSku: true,
      attributes: { partNumber: "KLT-89", defaultPackPcs: "12" },
    });
    expect(untracked.variants.map((row) => [row.variantLabel, row.barcode, row.sku, row.quantity, row.sellRupees, row.attributes])).toEqual([
      ["Black", "KLT-89-A", "KLT-89-A", 0, 450, { packPcs: "10", partNumber: "KLT-89-A", partNumberSuffix: "A" }],
      ["Black box", null, "KLT-89-A", 0, 440, { packPcs: "20", partNumber: "KLT-89-A", partNumberSuffix: "A" }],
      [null, "KLT-89", "KLT-89", 0, 300, { packPcs: "12", partNumber: "KLT-89" }],
    ]);
    expect(buildCatalogCreateRequest({ ...values, trackStock: true }).variants.map((row) => row.quantity)).toEqual([7, 0, 0]);
  });

  it("sends no part attributes without a base part", () => {
    const request = buildCatalogCreateRequest(catalog([{ name: "Red", mrp: "10" }], { basePart: "" }));
    expect(request.attributes).toEqual({});
    expect(request.variants[0]).toMatchObject({ barcode: null, sku: null, attributes: { packPcs: "10" } });
  });
});

describe("catalogue rows", () => {
  it("Box <n> moves the default and the rows still on it", () => {
    const values = catalog([{ pack: "10" }, { pack: "" }, { pack: "24" }]);
    expect(withDefaultPack(values, 12).rows.map((row) => row.pack)).toEqual(["12", "12", "24"]);
    expect(withDefaultPack(values, 12).defaultPack).toBe("12");
  });

  it("keeps the last row", () => {
    const values = catalog([{}]);
    expect(withoutRow(values, "r0").rows).toHaveLength(1);
    expect(withoutRow(catalog([{}, {}]), "r0").rows.map((row) => row.rowId)).toEqual(["r1"]);
  });
});
