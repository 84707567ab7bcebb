// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";

import { bindFromLines, buildBundleLabelLines, buildTemplateBind, bundleMrpLine, packMonthLabel, poolTemplateBind, splitProductTitleLines } from "./bundle-label-lines";
import { LABEL_BIND_FIELDS, LABEL_BIND_LABELS } from "./label-template-model";
import {
  bundleModeFor,
  clampExtraMarginMm,
  defaultWholesaleLabelSettings,
  isQtyBarcodeOnly,
  labelAlignment,
  labelLayoutName,
  labelSheetSize,
  readWholesaleLabelSettings,
  WHOLESALE_LABEL_FIELD_DEFAULTS,
  WHOLESALE_LABEL_FIELD_OPTIONS,
  WHOLESALE_LABEL_SETTINGS_KEY,
  writeWholesaleLabelSettings,
} from "./wholesale-label-settings";

const NBSP = "\u00a0";
const ALL_ON = { ...WHOLESALE_LABEL_FIELD_DEFAULTS, showHsn: true };

describe("product title lines", () => {
  it.each([
    [["HEAD", "LAMP", "ASSEMBLY", "FRONT", "RED"], ["HEAD LAMP", "ASSEMBLY FRONT", "RED"]],
    [["head lamp assembly front left"], ["HEAD LAMP", "ASSEMBLY FRONT", "LEFT"]],
    [["brake", "shoe", "set", "rear", "kit", "x", "y"], ["BRAKE SHOE SET", "REAR KIT X", "Y"]],
    [["mirror glass", "black"], ["MIRROR", "GLASS", "BLACK"]],
    [["side mirror cover", "chrome"], ["SIDE", "MIRROR", "CHROME"]],
    [["wiper blade"], ["WIPER", "BLADE"]],
    [["red"], ["RED"]],
    [["a b c twister d"], ["A B", "C", "TWISTER D"]],
    [["a b c twister", "blue"], ["A B", "C", "TWISTER BLUE"]],
    [["grip twister", "gold"], ["GRIP", "TWISTER", "GOLD"]],
    [["grip twister"], ["GRIP", "TWISTER"]],
    [["twister grip"], ["TWISTER", "GRIP"]],
    [["  ", ""], []],
  ])("%j -> %j", (words, lines) => {
    expect(splitProductTitleLines(words, "multi")).toEqual(lines);
  });
});

describe("bundle label lines", () => {
  it.each([
    [1250, 1, `M.R.P = ₹12.50/-${NBSP}EACH`],
    [1200, 10, `M.R.P = ₹12/-${NBSP}EACH · BOX ₹120/-`],
    [1299, 3.9, `M.R.P = ₹12.99/-${NBSP}EACH · BOX ₹38.97/-`],
    [0, 5, "M.R.P = —/- EACH"],
    [Number.NaN, 1, "M.R.P = —/- EACH"],
    [500, "abc", `M.R.P = ₹5/-${NBSP}EACH`],
  ])("the M.R.P line of %s paise x %s", (paise, qty, line) => {
    expect(bundleMrpLine(paise, qty)).toBe(line);
  });

  it("fills every line from the fields, hiding what the toggles turn off", () => {
    const fields = { partNumber: " hl-22 ", productName: "head lamp", mrpPaise: 1250, qtyPcs: 1, packMonthMmYyyy: "03/2026", packerCode: "P7", hsnSac: "8512" };
    expect(buildBundleLabelLines(fields, ALL_ON, "multi")).toEqual({
      partNumber: "hl-22",
      leftLines: ["HEAD LAMP"],
      mrpMain: `M.R.P = ₹12.50/-${NBSP}EACH`,
      mrpSub: "(Including All Taxes)",
      qtyLine: "QTY : 1 PC",
      packMonthLine: "PKG. MONTH : 03/2026",
      packByLine: "PACKED BY : P7",
      supplierLine: null,
      hsnLine: "HSN 8512",
    });
    const none = Object.fromEntries(Object.keys(ALL_ON).map((key) => [key, false])) as typeof ALL_ON;
    expect(buildBundleLabelLines(fields, none, "multi")).toEqual({
      partNumber: "",
      leftLines: [],
      mrpMain: null,
      mrpSub: null,
      qtyLine: "",
      packMonthLine: "",
      packByLine: null,
      supplierLine: null,
      hsnLine: null,
    });
  });

  it.each([
    [{ qtyPcs: 12.7 }, "QTY : 12 PCS"],
    [{ qtyPcs: 0 }, "QTY : 1 PC"],
    [{ qtyPcs: undefined }, "QTY : 1 PC"],
  ])("quantity %j -> %s", (fields, line) => {
    expect(buildBundleLabelLines(fields, ALL_ON).qtyLine).toBe(line);
  });

  it("title lines: up to three used as they are, more split; single mode joins them", () => {
    const titled = { productTitleLines: ["disc pad", "front"] };
    expect(buildBundleLabelLines(titled, ALL_ON, "multi").leftLines).toEqual(["DISC PAD", "FRONT"]);
    expect(buildBundleLabelLines(titled, ALL_ON, "single").leftLines).toEqual(["DISC PAD FRONT"]);
    expect(buildBundleLabelLines({ productTitleLines: ["HEAD", "LAMP", "ASSEMBLY", "FRONT", "RED"] }, ALL_ON, "multi").leftLines).toEqual([
      "HEAD LAMP",
      "ASSEMBLY FRONT",
      "RED",
    ]);
  });

  it("packMonthLabel is the month in the organisation's zone", () => {
    expect(packMonthLabel(new Date("2026-03-31T20:00:00Z"))).toBe("04/2026");
    expect(packMonthLabel("not a date")).toBe("");
  });
});

describe("the template bind", () => {
  it("has all 14 fields with display names, trimmed, and the part number doubles as the caption", () => {
    expect(LABEL_BIND_FIELDS).toHaveLength(14);
    expect(Object.keys(LABEL_BIND_LABELS)).toEqual([...LABEL_BIND_FIELDS]);
    const bind = bindFromLines(" 8901030865121 ", { partNumber: "HL-22", leftLines: [" A ", "B"], mrpMain: "M", qtyLine: "QTY : 2 PCS", packByLine: null });
    expect(bind).toEqual({
      barcode: "8901030865121",
      partNumber: "HL-22",
      partNumberCaption: "HL-22",
      productLine1: "A",
      productLine2: "B",
      productLine3: "",
      mrpMain: "M",
      mrpSub: "",
      qtyLine: "QTY : 2 PCS",
      packMonthLine: "",
      packByLine: "",
      supplierLine: "",
      hsnLine: "",
      companyLine: "",
    });
    expect(poolTemplateBind({ barcode: "X1", wholesaleTarnwick: { companyLine: " Acme " } })).toMatchObject({ barcode: "X1", companyLine: "Acme", partNumber: "" });
  });

  it("builds from a document's fields under its settings, with the product-line fonts", () => {
    const result = buildTemplateBind({
      barcode: "8901030865121",
      bundleFields: { productName: "head lamp assembly front red", partNumber: "P1", mrpPaise: 100, qtyPcs: 2 },
      printSettings: { leftProductLines: "single", carton: { showPartNumber: false } as never },
    });
    expect(result.bind).toMatchObject({ partNumber: "", productLine1: "HEAD LAMP ASSEMBLY FRONT RED", qtyLine: "QTY : 2 PCS" });
    expect(result.lineFontsMm).toEqual({ productLine1: 2.85 });
  });
});

describe("per-device wholesale label settings", () => {
  afterEach(() => {
    localStorage.clear();
  });

  it("reads the newest key, then the older ones in order, normalising what it finds", () => {
    expect(readWholesaleLabelSettings()).toEqual(defaultWholesaleLabelSettings());
    localStorage.setItem("tovani:wholesale-label-field-settings-v4", JSON.stringify({ contentAlign: "right" }));
    localStorage.setItem("tovani:wholesale-label-field-settings-v6", JSON.stringify({ leftProductLines: "single", extraMarginMm: 45, carton: { showHsn: true, showQty: "yes" } }));
    expect(readWholesaleLabelSettings()).toEqual({
      ...defaultWholesaleLabelSettings(),
      leftProductLines: "single",
      extraMarginMm: 30,
      carton: { ...WHOLESALE_LABEL_FIELD_DEFAULTS, showHsn: true },
    });
    localStorage.setItem(WHOLESALE_LABEL_SETTINGS_KEY, "{not json");
    expect(readWholesaleLabelSettings()).toEqual(defaultWholesaleLabelSettings());
    writeWholesaleLabelSettings({ ...defaultWholesaleLabelSettings(), stockSize: "strip" });
    expect(readWholesaleLabelSettings().stockSize).toBe("strip");
  });

  it.each([
    [12.345, 12.3],
    [-4, 0],
    ["7.25", 7.3],
    [99, 30],
    ["x", 0],
    [null, 0],
  ])("clampExtraMarginMm(%j) = %j", (value, expected) => {
    expect(clampExtraMarginMm(value)).toBe(expected);
  });

  it("layouts, modes and alignment", () => {
    const qtyAndCode = Object.fromEntries(Object.keys(ALL_ON).map((key) => [key, key === "showQty" || key === "showBarcodeText"])) as typeof ALL_ON;
    expect(isQtyBarcodeOnly(qtyAndCode)).toBe(true);
    expect(isQtyBarcodeOnly(WHOLESALE_LABEL_FIELD_DEFAULTS)).toBe(false);
    expect(labelLayoutName(qtyAndCode, "full", "multi")).toBe("Qty + barcode strip");
    expect(labelLayoutName(WHOLESALE_LABEL_FIELD_DEFAULTS, "compact", "multi")).toBe("Qty + barcode strip");
    expect(labelLayoutName(WHOLESALE_LABEL_FIELD_DEFAULTS, "full", "single")).toBe("1 product line");
    expect(labelLayoutName(WHOLESALE_LABEL_FIELD_DEFAULTS, "full", "multi")).toBe("Part No + product lines");
    expect([bundleModeFor("strip", "split", "full"), bundleModeFor("carton", "strip", "compact"), bundleModeFor("auto", "qty_barcode_full", "full"), bundleModeFor("auto", "split", "compact")]).toEqual([
      "compact",
      "full",
      "compact",
      "compact",
    ]);
    expect(labelAlignment({ extraMarginMm: 4, contentAlign: "right" })).toEqual({ marginMm: 4, align: "right", justify: "flex-end" });
    expect(labelSheetSize(100, 50, 6)).toEqual({ dieWidthMm: 100, dieHeightMm: 50, sheetWidthMm: 106 });
    expect(WHOLESALE_LABEL_FIELD_OPTIONS.map((option) => option.label)).toEqual([
      "Part number",
      "Product / variant lines",
      "Quantity (PCS)",
      "Serial / code under barcode",
      "M.R.P",
      "Inclusive all taxes",
      "PKG.MONTH",
      "PKG.BY (pack code)",
      "HSN",
    ]);
  });
});
