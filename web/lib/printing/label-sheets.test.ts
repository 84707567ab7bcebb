// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";

import { SAMPLE_BARCODE, sampleLabel, sampleTemplateDocument } from "@/tests/support/label-template-samples";

import { fitBundleLabel, parseLabelValue } from "./label-grid-html";
import type { LabelDocument, ShopLabelData } from "./label-document";
import { BUILTIN_COMPACT_TEMPLATE_ID, BUILTIN_FULL_TEMPLATE_ID, type LabelTemplate, LEGACY_GRID_TEMPLATE_ID, builtinTemplateById } from "./label-template-model";
import { GRID_TEMPLATE_NEEDS_LINES, renderTemplateHtml } from "./label-template-html";
import { CHAR_WIDTH_RATIO } from "./label-template-text";
import {
  downloadLabelSheetHtml,
  labelBatchSheetHtml,
  labelSheetFileName,
  labelSheetHtml,
  totalLabelCopies,
  wholesaleLabelSheetHtml,
  wholesaleLabelPreviewHtml,
  wholesalePreviewPaperMm,
} from "./label-sheets";

const saved = vi.hoisted(() => ({ files: [] as Array<{ blob: Blob; name: string }> }));
vi.mock("@/lib/shell/save-file", () => ({
  saveOrShareFile: async (blob: Blob, name: string) => {
    saved.files.push({ blob, name });
    return "downloaded";
  },
}));

const HOSTILE = `<img src=x onerror=alert(1)>'"`;

function item(name: string, barcode = SAMPLE_BARCODE): ShopLabelData {
  return { name, barcode, priceLabel: "₹499", branding: { shopName: "Sharma Cloth", brandName: null, logoUrl: null } };
}

function parse(html: string): Document {
  return new DOMParser().parseFromString(html, "text/html");
}

describe("sheet helpers", () => {
  it.each([
    ["a light carton grows to the cap", 100, 50, { partNumber: "P1", leftLines: ["A"], qtyLine: "Q" }, 1.22],
    ["a full carton with many lines is held at 1.08", 100, 50, { partNumber: "P1", leftLines: ["A", "B", "C"], mrpMain: "M", mrpSub: "S", qtyLine: "Q", packMonthLine: "PM", packByLine: "PB", hsnLine: "H", companyLine: "C" }, 1.08],
    ["a long part number caps it at 0.94", 100, 50, { partNumber: "X".repeat(21), leftLines: ["A"], qtyLine: "Q" }, 0.94],
    ["a strip too small for its text stops at 0.76", 48, 14, { qtyLine: "Q" }, 0.76],
  ])("fitBundleLabel: %s", (_name, width, height, lines, scale) => {
    expect(fitBundleLabel(width, height, lines, true)).toBe(scale);
  });

  it.each([
    ["QTY : 10 PCS", { label: "QTY :", value: "10 PCS" }],
    ["PKG. MONTH :", { label: "PKG. MONTH :", value: "—" }],
    ["A : B : C", { label: "A :", value: "B : C" }],
    ["NO COLON", { label: "", value: "NO COLON" }],
    [null, { label: "", value: "—" }],
  ])("parseLabelValue(%j)", (text, expected) => {
    expect(parseLabelValue(text)).toEqual(expected);
  });

  it("counts copies 1..500 each, and names downloads from the item", () => {
    expect(totalLabelCopies([{ copies: 0 }, { copies: 600 }, { copies: 2.4 }, {}])).toBe(504);
    expect(labelSheetFileName("Blue Shirt (XL)", "small", 3)).toBe("Blue-Shirt-XL-small-3.html");
    expect(labelSheetFileName("***", "full", 0)).toBe("label-full-1.html");
    expect(labelSheetFileName("Kurta  ñ / set", "small", 2)).toBe("Kurta-ñ-set-small-2.html");
    expect(labelSheetFileName("x".repeat(60), "small", 1)).toBe(`${"x".repeat(40)}-small-1.html`);
  });

  it("downloads the sheet under that name", async () => {
    await downloadLabelSheetHtml("small", item("Blue Shirt (XL)"), 3);
    expect(saved.files.at(-1)?.name).toBe("Blue-Shirt-XL-small-3.html");
    expect(await saved.files.at(-1)!.blob.text()).toContain("<title>Blue Shirt (XL) labels x3</title>");
  });
});

describe("plain sheets", () => {
  it("five small copies make three rows, the last with an invisible slot, on 102 mm pages", () => {
    const html = labelSheetHtml("small", item("Blue Shirt"), 5);
    const page = parse(html);
    const rows = [...page.querySelectorAll(".sheet > .row")];
    expect(rows.map((row) => row.querySelectorAll(".label:not(.slot-empty)").length)).toEqual([2, 2, 1]);
    expect(rows[2]!.querySelectorAll(".slot-empty")).toHaveLength(1);
    expect(html).toContain("@page{size:102mm 26mm;margin:0}");
    expect(page.title).toBe("Blue Shirt labels x5");
    expect(page.querySelector(".print-hint")?.textContent).toBe(
      "5 labels · 2 per row on a continuous sticker roll. Choose the label printer, turn off headers and footers.",
    );
    expect(page.querySelectorAll(".label-barcode svg")).toHaveLength(5);
  });

  it("a batch names its items and copies", () => {
    const page = parse(labelBatchSheetHtml("full", [{ data: item("A"), copies: 1 }, { data: item("B"), copies: 2 }]));
    expect(page.title).toBe("Barcode labels x3");
    expect(page.querySelector(".print-hint")?.textContent).toBe("3 labels across 2 items · 2 per row on a continuous sticker roll.");
    expect(page.querySelectorAll(".row")).toHaveLength(2);
    expect(page.querySelector(".l-price")?.textContent).toBe("₹499");
  });

  it("record text stays text: no element, attribute or URL comes from it", () => {
    for (const size of ["small", "full"] as const) {
      const data = { ...item(HOSTILE, `X${HOSTILE}`), description: HOSTILE, branding: { shopName: HOSTILE, brandName: null, logoUrl: "javascript:alert(1)" } };
      const html = labelSheetHtml(size, data, 1);
      const page = parse(html);
      expect(page.querySelectorAll("img, script, [onerror]")).toHaveLength(0);
      expect(html).not.toContain("'\"");
      expect(page.body.textContent).toContain(HOSTILE);
      expect(page.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute("content")).toMatch(/^default-src 'none'; /);
    }
  });
});

describe("wholesale sheets", () => {
  it("labels on the strip stock, side right: one page each, in the right column", () => {
    const page = parse(wholesaleLabelSheetHtml("full", [sampleTemplateDocument(BUILTIN_COMPACT_TEMPLATE_ID, 3)], "strip_48x14_2up", "right"));
    const rows = [...page.querySelectorAll(".sheet > .row")];
    expect(rows.map((row) => [...row.querySelectorAll(".cell")].map((cell) => cell.getAttribute("data-column")))).toEqual([["1"], ["1"], ["1"]]);
    expect(rows[0]!.querySelector(".cell")!.getAttribute("style")).toContain("left:50mm");
    expect(page.title).toBe("\u200b");
    expect(page.querySelector(".print-hint")?.textContent).toBe(
      "3 labels · 2 per row · each 48×14 mm on a 98×14 mm roll. Paper/custom size 98×14 mm, scale 100%, margins none, turn off browser headers and footers. Narrow strip stock with a 2 mm gap between stickers.",
    );
  });

  it("a preview is one label on its paper at the given zoom, without the print advice", () => {
    const html = wholesaleLabelPreviewHtml(sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID, 3), "roll_100x25_2up", 0.75);
    const page = parse(html);
    expect(page.querySelector(".print-hint")).toBeNull();
    expect(page.querySelectorAll(".row")).toHaveLength(1);
    expect(html).toContain(".sheet{display:block;padding:0;zoom:0.75}");
    expect(wholesalePreviewPaperMm("roll_100x25_2up")).toEqual({ widthMm: 100, heightMm: 25 });
  });

  it("side both pairs labels and repeats an odd last one; a carton on the 2-up roll is zoomed by 0.5", () => {
    const documents = [sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID, 3)];
    const page = parse(wholesaleLabelSheetHtml("full", documents, "roll_100x25_2up"));
    expect([...page.querySelectorAll(".row")].map((row) => row.querySelectorAll(".cell").length)).toEqual([2, 2]);
    expect(page.querySelector(".die-fit")!.getAttribute("style")).toContain("--fit:0.5;");
    expect(page.querySelectorAll(".lt-root")).toHaveLength(4);
  });

  it("draws the split layouts without a template: the grid carton, the strip and the quantity strip", () => {
    const base = sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID);
    const split: LabelDocument = { ...base, template: "wholesale_tarnwick_split", labelTemplate: null, labelBind: null };
    const grid = parse(wholesaleLabelSheetHtml("full", [split], "die_100x50_1up"));
    expect(grid.querySelector(".tw-grid .tw-part")?.textContent).toBe("Part No: HL-2041");
    expect([...grid.querySelectorAll(".tw-cell-value")].map((cell) => cell.textContent)).toEqual(["10 PCS", "03/2026", "P7"]);
    const strip = parse(wholesaleLabelSheetHtml("full", [{ ...split, wholesaleTarnwickLayout: "strip" }], "strip_48x14_2up"));
    expect(strip.querySelector(".ws-company")?.textContent).toBe("Sharma Auto Parts");
    const qty = parse(wholesaleLabelSheetHtml("full", [{ ...split, wholesaleTarnwickLayout: "qty_barcode_full" }], "strip_48x14_2up"));
    expect(qty.querySelector(".ws-qty")?.textContent).toBe("QTY : 10 PCS");
    expect(qty.querySelector(".ws-code")?.textContent).toBe(SAMPLE_BARCODE);
  });

  it("a hostile template colour or product line adds no element, attribute or URL", () => {
    const sample = sampleLabel(BUILTIN_FULL_TEMPLATE_ID);
    const hostileTemplate = {
      ...sample.template,
      elements: sample.template.elements.map((element) =>
        element.type === "rect" ? { ...element, fill: "red;background:url(https://x)" } : element.type === "text" ? { ...element, color: "red;background:url(https://x)" } : element,
      ),
    } as LabelTemplate;
    const bind = { ...sample.bind, productLine1: HOSTILE, mrpMain: HOSTILE };
    const html = renderTemplateHtml(hostileTemplate, bind, sample.lines, sample.lineFonts);
    const root = parse(html);
    expect(html).not.toContain("url(");
    expect(root.querySelectorAll("img, script, [onerror]")).toHaveLength(0);
    expect(root.body.textContent).toContain(HOSTILE);
    const sheet = wholesaleLabelSheetHtml("full", [{ ...sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID), labelTemplate: hostileTemplate, labelBind: bind }], null);
    expect(sheet).not.toContain("url(");
    expect(parse(sheet).querySelectorAll("img, script, [onerror]")).toHaveLength(0);
  });

  it("never cuts the M.R.P line or the serial on screen: each fits its box, or wraps in it, as the printer does", () => {
    const sample = sampleLabel(BUILTIN_FULL_TEMPLATE_ID);
    const mrp = "M.R.P = ₹1250/- EACH · BOX ₹12500/-";
    const barcode = "BPS-100-010-048291";
    const root = parse(renderTemplateHtml(sample.template, { ...sample.bind, mrpMain: mrp, barcode }, sample.lines, sample.lineFonts));
    const widthOf = (id: string) => sample.template.elements.find((element) => element.id === id)?.w ?? 0;
    const drawn = (id: string) => root.querySelector<HTMLElement>(`[data-element-id="${id}"]`)?.style;
    const serial = drawn("barcodeSerial");
    expect(barcode.length * CHAR_WIDTH_RATIO * Number.parseFloat(serial?.fontSize ?? "")).toBeLessThanOrEqual(widthOf("barcodeSerial") + 0.01);
    const price = drawn("mrpMain");
    const oneLine = mrp.length * CHAR_WIDTH_RATIO * Number.parseFloat(price?.fontSize ?? "") <= widthOf("mrpMain") + 0.01;
    expect(oneLine || price?.whiteSpace === "normal").toBe(true);
  });

  it("accents the EACH part of the M.R.P line and a product line's part after its slash; the grid engine needs the lines", () => {
    const sample = sampleLabel(BUILTIN_FULL_TEMPLATE_ID);
    const root = parse(renderTemplateHtml(sample.template, { ...sample.bind, productLine2: "PIPE 1/2 INCH", productLine3: "A/-B" }, sample.lines, sample.lineFonts));
    expect([...root.querySelectorAll(".lt-accent")].map((span) => span.textContent)).toEqual(["2 INCH", "EACH · BOX ₹12490/-"]);
    const legacy = builtinTemplateById(LEGACY_GRID_TEMPLATE_ID)!;
    expect(() => renderTemplateHtml(legacy, sample.bind, null)).toThrow(GRID_TEMPLATE_NEEDS_LINES);
    expect(parse(renderTemplateHtml(legacy, sample.bind, sample.lines)).querySelector(".tw-grid")).not.toBeNull();
  });
});
