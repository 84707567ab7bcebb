import { describe, expect, it } from "vitest";

import { addItemLabel, catalogNoun, defaultItemKind, isNonStockItemKind, variantAxisLabel } from "./catalog-wording";
import { SECTOR_SAMPLES, sectorSamples } from "./sector-samples";
import { sizePresetsFor } from "./sector-size-presets";
import {
  isShopSector,
  normalizeOrgSectors,
  offeredShopSectors,
  SHOP_SECTOR_CONFIG,
  SHOP_SECTORS,
  sectorCapabilities,
  sectorInventoryFields,
  sectorsConsumeRecipes,
  sectorsUseSizeColorMatrix,
  sectorsUseVariantsByDefault,
  sectorWords,
  shopSectorConfig,
  variantAxisFor,
} from "./shop-sectors";

describe("shop sectors", () => {
  it("has the 15 sectors in order, with an entry each", () => {
    expect(SHOP_SECTORS).toHaveLength(15);
    expect(Object.keys(SHOP_SECTOR_CONFIG).sort()).toEqual([...SHOP_SECTORS].sort());
    expect(SHOP_SECTORS[0]).toBe("CLOTHING");
    expect(SHOP_SECTORS[14]).toBe("OTHER");
  });

  it("offers every sector but RESTAURANT and SERVICES to wholesale", () => {
    expect(offeredShopSectors).toHaveLength(13);
    expect(offeredShopSectors).not.toContain("RESTAURANT");
    expect(offeredShopSectors).not.toContain("SERVICES");
  });

  it("reads an unknown sector as GENERAL", () => {
    expect(shopSectorConfig("BAKERY")).toBe(SHOP_SECTOR_CONFIG.GENERAL);
    expect(isShopSector("BAKERY")).toBe(false);
    expect(isShopSector("JEWELLERY")).toBe(true);
  });

  it("joins inventory fields and capabilities in first-seen order", () => {
    expect(sectorInventoryFields(["GROCERY", "COSMETICS"])).toEqual(["weight", "expiryDate", "brand", "shade", "volume", "batch"]);
    expect(sectorCapabilities(["CLOTHING", "GROCERY"])).toEqual([
      "size_color_matrix",
      "udhaar",
      "weight_units",
      "expiry_tracking",
    ]);
    expect(sectorInventoryFields(["GENERAL", "OTHER"])).toEqual([]);
  });

  it.each<[string[], boolean, boolean, boolean]>([
    [["FOOTWEAR"], true, true, false],
    [["GROCERY", "RESTAURANT"], false, false, true],
    [[], false, false, false],
  ])("%j: variants by default %s, size matrix %s, recipes %s", (sectors, variants, matrix, recipes) => {
    expect(sectorsUseVariantsByDefault(sectors)).toBe(variants);
    expect(sectorsUseSizeColorMatrix(sectors)).toBe(matrix);
    expect(sectorsConsumeRecipes(sectors)).toBe(recipes);
  });

  it.each<[string[], string]>([
    [["ELECTRONICS", "GROCERY", "CLOTHING"], "size"],
    [["ELECTRONICS", "JEWELLERY"], "pack"],
    [["AUTOMOTIVE"], "model"],
    [["HARDWARE"], "variant"],
    [[], "variant"],
  ])("variantAxisFor(%j) = %s", (sectors, axis) => {
    expect(variantAxisFor(sectors)).toBe(axis);
  });

  it.each<[string[], string[]]>([
    [[], ["AUTOMOTIVE"]],
    [["", "  "], ["AUTOMOTIVE"]],
    [["CLOTHING"], ["AUTOMOTIVE"]],
    [["AUTOMOTIVE", "CLOTHING"], ["AUTOMOTIVE"]],
    [["CLOTHING", "GROCERY"], ["CLOTHING", "GROCERY"]],
    [["GROCERY", ""], ["GROCERY"]],
  ])("normalizeOrgSectors(%j) = %j", (sectors, expected) => {
    expect(normalizeOrgSectors(sectors)).toEqual(expected);
  });
});

describe("catalogue wording", () => {
  it.each<[string[], string, string]>([
    [["RESTAURANT"], "Menu", "MENU_ITEM"],
    [["SERVICES"], "Services", "SERVICE"],
    [["RESTAURANT", "SERVICES"], "Catalog", "PRODUCT"],
    [["GROCERY"], "Inventory", "PRODUCT"],
  ])("%j: %s, new items %s", (sectors, noun, kind) => {
    expect(catalogNoun(sectors)).toBe(noun);
    expect(defaultItemKind(sectors)).toBe(kind);
  });

  it.each([
    ["MENU_ITEM", "Add menu item", true],
    ["SERVICE", "Add service", true],
    ["PRODUCT", "Add product", false],
    [null, "Add product", false],
  ])("%s: %s, non-stock %s", (kind, label, nonStock) => {
    expect(addItemLabel(kind)).toBe(label);
    expect(isNonStockItemKind(kind)).toBe(nonStock);
  });

  it.each([
    [" Size ", "Size"],
    ["color", "Colour"],
    ["COLOUR", "Colour"],
    ["", "Variant"],
    [null, "Variant"],
    ["FLAVOUR", "Flavour"],
  ])("variantAxisLabel(%j) = %s", (axis, label) => {
    expect(variantAxisLabel(axis)).toBe(label);
  });
});

describe("size presets and form samples", () => {
  it.each<[string[], string[]]>([
    [["GROCERY", "FOOTWEAR"], ["Apparel S–XXL", "Apparel XS–3XL", "Waist 28–40", "Shoes 6–11", "Kids 2–12y"]],
    [["ELECTRONICS", "PHARMACY"], ["Weight packs", "Volume"]],
    [["FURNITURE"], ["Dimensions", "Length ft"]],
    [["ELECTRONICS"], ["Storage", "Screen"]],
    [["AUTOMOTIVE"], ["Common options"]],
  ])("sizePresetsFor(%j)", (sectors, labels) => {
    expect(sizePresetsFor(sectors).map((preset) => preset.label)).toEqual(labels);
  });

  it("spells out the ranges", () => {
    const apparel = sizePresetsFor(["CLOTHING"]);
    expect(apparel[2]?.values).toEqual(["28", "30", "32", "34", "36", "38", "40"]);
    expect(sizePresetsFor(["ELECTRONICS"])[1]?.values).toEqual(['5.5"', '6.1"', '6.7"']);
  });

  it("takes samples from the first known sector, else GENERAL", () => {
    expect(sectorSamples(["BAKERY", "AUTOMOTIVE", "GROCERY"])).toBe(SECTOR_SAMPLES.AUTOMOTIVE);
    expect(sectorSamples([])).toEqual({
      productName: "Retail product",
      brand: "Brand name",
      supplier: "Supplier name",
      variantValue: "Standard",
      hsnSac: "9983",
      unit: "pcs",
      sku: "SKU-001",
      searchHint: "name, barcode, SKU…",
    });
    expect(SECTOR_SAMPLES.AUTOMOTIVE).toMatchObject({
      productName: "Brake pad set (front)",
      supplier: "Auto parts distributor",
      hsnSac: "8708",
      unit: "pcs",
      searchHint: "part name, number, brand, barcode…",
    });
  });
});

describe("a sector as the business reads it", () => {
  it.each([
    ["GENERAL", "WHOLESALE", "General trade"],
    [null, "WHOLESALE", "General trade"],
    ["GENERAL", "SHOPKEEPER", "General Retail"],
    ["AUTOMOTIVE", "WHOLESALE", "Automotive & spare parts"],
  ])("%s in a %s business reads %s", (sector, businessType, label) => {
    expect(sectorWords(sector, businessType).label).toBe(label);
  });
});
