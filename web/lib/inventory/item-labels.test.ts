// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";

import { zplLabelString, tsplLabelString } from "@/lib/printing/label-encoders";
import { shopLabelJob } from "@/lib/printing/label-print-jobs";
import { labelSheetFileName, totalLabelCopies } from "@/lib/printing/label-sheets";
import { DEVICE_BARCODE_LABEL_STORAGE_KEY, loadBarcodeLabelSettings } from "@/lib/settings/barcode-label-settings";

import {
  autoPrintDecision,
  batchLabelCheck,
  batchLabelItems,
  batchSummaryText,
  clampLabelCopies,
  emptyBatchRow,
  labelFieldsForSize,
  labelPageQuery,
  labelPageSearch,
  labelPriceText,
  labelPrintKey,
  type LabelBatchRow,
  LABEL_COPY_PRESETS,
  previewBarWidth,
  shopLabelData,
  typedCopies,
} from "./item-labels";

const BRANDING = { shopName: "Sharma Cloth", brandName: "Sharma", logoUrl: null };
const ITEM = {
  name: "Cotton Shirt",
  description: "Slim fit",
  barcode: "8901030865121",
  size: "XL",
  color: "Blue",
  variantLabel: null,
  sku: "CS-XL",
  unit: null,
  sellPaise: "45000",
  costPaise: "98000",
  costCodeLetter: "AB",
};
const costCodesOnLabels = { shop: { showCostCodeOnLabel: true } };

afterEach(() => localStorage.clear());

describe("label data", () => {
  it.each([
    ["45000", "Rate   ₹450 /-"],
    [45000, "Rate   ₹450 /-"],
    ["12345600", "Rate   ₹1,23,456 /-"],
    ["45050", "₹450.5"],
    ["199", "₹1.99"],
    ["0", null],
    ["-500", null],
    ["", null],
    [null, null],
    [undefined, null],
    ["4.5", null],
  ])("prices %j as %j", (sellPaise, expected) => {
    expect(labelPriceText(sellPaise)).toBe(expected);
  });

  it("never carries the purchase cost, even when it is above the sell price", () => {
    const data = shopLabelData(ITEM, BRANDING, { size: "full", orgSettings: null });
    expect(data.mrpLabel).toBeNull();
    expect(JSON.stringify(data)).not.toMatch(/980|98,0/);
    const document = shopLabelJob("full", data, 1).document;
    expect(document.lines.map((line) => line.text).join("|")).not.toMatch(/980/);
  });

  it.each([
    ["with the flag the cost code goes in front", costCodesOnLabels, "8901030865121", "AB8901030865121", "AB"],
    ["with the flag a code already prefixed stays", costCodesOnLabels, "AB8901030865121", "AB8901030865121", "AB"],
    ["without the flag a present prefix is removed", null, "AB8901030865121", "8901030865121", null],
    ["without the flag a plain code stays", null, "8901030865121", "8901030865121", null],
  ])("barcode: %s", (_case, orgSettings, barcode, expected, costCode) => {
    const data = shopLabelData({ ...ITEM, barcode }, BRANDING, { size: "small", orgSettings });
    expect(data.barcode).toBe(expected);
    expect(data.costCodeLetter).toBe(costCode);
  });

  it("fills the texts, the default unit and the product name when the item has no name of its own", () => {
    const data = shopLabelData({ productName: "Kurta", barcode: "123", unit: " " }, BRANDING, { size: "small", orgSettings: null });
    expect(data).toMatchObject({ name: "Kurta", unit: "pcs", description: null, priceLabel: null, productSize: null, branding: BRANDING });
  });
});

describe("field flags per size", () => {
  const shopDefault = { shop: { barcodeLabel: { small: { showSku: true, showPrice: "yes" }, full: { showShopName: true, showLogo: false, fullHeaderMode: "logo" } } } };

  it("takes the shop default, booleans only, over the size's defaults; a header mode decides logo against name", () => {
    const settings = loadBarcodeLabelSettings(shopDefault);
    expect(labelFieldsForSize("small", settings)).toMatchObject({ showSku: true, showPrice: true, showColor: false, showShopName: true });
    expect(labelFieldsForSize("full", settings)).toMatchObject({ showLogo: true, showShopName: false, showMrp: true });
  });

  it("lets a readable device copy win and brings the shop default back when it goes", () => {
    localStorage.setItem(DEVICE_BARCODE_LABEL_STORAGE_KEY, JSON.stringify({ small: { showSku: false, showColor: true } }));
    expect(labelFieldsForSize("small", loadBarcodeLabelSettings(shopDefault))).toMatchObject({ showSku: false, showColor: true });
    localStorage.setItem(DEVICE_BARCODE_LABEL_STORAGE_KEY, "{not json");
    expect(labelFieldsForSize("small", loadBarcodeLabelSettings(shopDefault)).showSku).toBe(true);
    localStorage.removeItem(DEVICE_BARCODE_LABEL_STORAGE_KEY);
    expect(labelFieldsForSize("small", loadBarcodeLabelSettings(shopDefault)).showSku).toBe(true);
  });

  it("puts the size's flags into the label data", () => {
    const settings = loadBarcodeLabelSettings(shopDefault);
    expect(shopLabelData(ITEM, BRANDING, { size: "full", settings, orgSettings: null }).fields).toEqual(settings.full);
  });
});

describe("copies", () => {
  it.each([
    [0, 1],
    [1, 1],
    [2.4, 2],
    [2.5, 3],
    [900, 500],
    [-3, 1],
    [Number.NaN, 1],
    [Number.POSITIVE_INFINITY, 1],
    ["7", 1],
  ])("clamps %j to %j", (typed, expected) => {
    expect(clampLabelCopies(typed)).toBe(expected);
  });

  it("offers the presets and keeps a blank typed count missing", () => {
    expect([...LABEL_COPY_PRESETS]).toEqual([1, 5, 10, 20, 50]);
    expect([typedCopies(""), typedCopies("0"), typedCopies("900"), typedCopies("12")]).toEqual([null, 1, 500, 12]);
  });

  it("totals each item's copies clamped", () => {
    expect(totalLabelCopies([{ copies: 3 }, { copies: 0 }, { copies: 900 }, {}])).toBe(3 + 1 + 500 + 1);
  });
});

describe("download names", () => {
  it.each([
    ["Blue Shirt (XL)", "small", 3, "Blue-Shirt-XL-small-3.html"],
    ["  ^XA~JR  ", "full", 1, "XAJR-full-1.html"],
    ["***", "small", 900, "label-small-500.html"],
    [null, "small", 1, "label-small-1.html"],
    ["A".repeat(60), "full", 2, `${"A".repeat(40)}-full-2.html`],
  ] as const)("%j at %s x%d saves as %s", (name, size, copies, expected) => {
    expect(labelSheetFileName(name, size, copies)).toBe(expected);
  });
});

describe("preview bar widths", () => {
  it.each([
    ["small", 8, 2.1],
    ["small", 9, 1.85],
    ["small", 12, 1.85],
    ["small", 13, 1.55],
    ["full", 8, 2],
    ["full", 12, 1.75],
    ["full", 13, 1.6],
  ] as const)("%s with %d characters: %d", (size, length, width) => {
    expect(previewBarWidth(size, "1".repeat(length))).toBe(width);
  });
});

function row(key: string, change: Partial<LabelBatchRow>): LabelBatchRow {
  return { ...emptyBatchRow(key), ...change };
}
const chosen = (key: string, barcode: string | null, copies: number | null = 2) =>
  row(key, { productId: `p-${key}`, productName: "Shirt", variantId: `v-${key}`, variant: { name: "Shirt", barcode, sellPaise: "50000" }, copies });

describe("the batch dialog", () => {
  it.each([
    ["only empty rows", [row("a", {})], "Add at least one item"],
    ["a variant without barcode (before the missing copies)", [chosen("a", "111", null), chosen("b", null)], "Barcode missing"],
    ["a row without copies (before the missing variant)", [chosen("a", "111", null), row("b", { productId: "p" })], "Copies required"],
    ["a product without variant", [chosen("a", "111"), row("b", { productId: "p" })], "Variant required"],
    ["nothing wrong, empty rows ignored", [chosen("a", "111"), row("b", {})], null],
  ])("checks %s", (_case, rows, title) => {
    expect(batchLabelCheck(rows)?.title ?? null).toBe(title);
  });

  it("says what each failed check needs", () => {
    expect(batchLabelCheck([chosen("a", null)])).toEqual({ title: "Barcode missing", description: "Generate barcodes in Inventory → Tools for items without a barcode." });
    expect(batchLabelCheck([chosen("a", "1", null)])?.description).toBe("Enter how many labels to print for each item (1–500).");
    expect(batchLabelCheck([chosen("a", "1"), row("b", { productId: "p" })])?.description).toBe("Choose a variant for each product before printing.");
  });

  it.each([
    [[row("a", {})], "Add rows above"],
    [[chosen("a", "1", 1)], "1 label across 1 item"],
    [[chosen("a", "1", 3), chosen("b", "2", null), row("c", {})], "3 labels across 2 items"],
  ])("sums up %#", (rows, text) => {
    expect(batchSummaryText(rows)).toBe(text);
  });

  it("builds the chosen rows' label data in order with their copies", () => {
    const settings = loadBarcodeLabelSettings(null);
    const items = batchLabelItems([chosen("a", "111", 4), row("b", {}), chosen("c", "222", 700)], { size: "full", settings, orgSettings: null, branding: BRANDING });
    expect(items.map((item) => [item.data.barcode, item.copies])).toEqual([
      ["111", 4],
      ["222", 500],
    ]);
    expect(items[0]?.data.fields).toEqual(settings.full);
  });
});

describe("the label page", () => {
  const get = (query: string) => labelPageQuery(new URLSearchParams(query));

  it.each([
    ["", { size: "small", copies: 1, print: false }],
    ["size=full&copies=3&print=1", { size: "full", copies: 3, print: true }],
    ["size=FULL&copies=0&print=true", { size: "small", copies: 1, print: false }],
    ["copies=abc", { size: "small", copies: 1, print: false }],
    ["copies=9999", { size: "small", copies: 500, print: false }],
  ])("reads %j", (query, expected) => {
    expect(get(query)).toEqual(expected);
  });

  it("links the other size with the same copies and print request", () => {
    expect(labelPageSearch({ size: "full", copies: 3, print: true })).toBe("size=full&copies=3&print=1");
    expect(get(labelPageSearch({ size: "small", copies: 12, print: false }))).toEqual({ size: "small", copies: 12, print: false });
  });

  it("keys a request by value and prints only a new one of at most 50 copies", () => {
    const data = shopLabelData(ITEM, BRANDING, { size: "small", orgSettings: null });
    const key = labelPrintKey("small", 3, data, { b: 1, a: 2 });
    expect(labelPrintKey("small", 3, structuredClone(data), { a: 2, b: 1 })).toBe(key);
    expect(labelPrintKey("small", 4, data, { a: 2, b: 1 })).not.toBe(key);
    expect(autoPrintDecision({ print: true, copies: 3, key, lastKey: null })).toBe("print");
    expect(autoPrintDecision({ print: true, copies: 3, key, lastKey: key })).toBe("none");
    expect(autoPrintDecision({ print: false, copies: 3, key, lastKey: null })).toBe("none");
    expect(autoPrintDecision({ print: true, copies: 51, key, lastKey: null })).toBe("none");
    expect(autoPrintDecision({ print: true, copies: 3, key: null, lastKey: null })).toBe("none");
  });
});

describe("product text at the printer", () => {
  it("reaches ZPL and TSPL as data, never as commands", () => {
    const data = shopLabelData({ ...ITEM, name: 'Oil ^XA^FDx~JR "1L"', description: "^PQ99" }, { ...BRANDING, shopName: "Shop~DG" }, { size: "full", orgSettings: null });
    const document = shopLabelJob("full", data, 2).document;
    const zpl = zplLabelString(document);
    // Each label is one ^XA..^XZ block; no product text opens another or a ~ command.
    expect(zpl.match(/\^XA/g)?.length).toBe(zpl.match(/\^XZ/g)?.length);
    expect(zpl).not.toContain("^XA^FDx");
    expect(zpl).not.toContain("~JR");
    expect(zpl).not.toContain("~DG");
    expect(zpl).not.toContain("^PQ99");
    expect(zpl).toContain("_5E");
    const tspl = tsplLabelString(document);
    // In TSPL only a quote could end the value early; it travels as the language's escape.
    expect(tspl).toContain('"Oil ^XA^FDx~JR \\["]1L\\["]"');
    expect(tspl.split("\r\n").filter((line) => line.startsWith("PRINT"))).toEqual(["PRINT 1"]);
  });
});
