// Template labels and label sheets drawn by Chromium: the HTML agrees with
// the printer renderers, sheets print at their real size (read back from the
// PDF Chromium prints), hostile record text and template colours stay inert,
// and the designer preview shrinks long lines as far as it may.
import { BarcodeFormat } from "@zxing/library";
import { describe, expect, it } from "vitest";

import { BUILTIN_COMPACT_TEMPLATE_ID, BUILTIN_FULL_TEMPLATE_ID, BUILTIN_POOL_TEMPLATE_ID } from "@/lib/printing/label-template-model";

import { buildLabelProbe, useProbePage } from "./browser";
import { readPixels } from "./code-reading";
import type { LabelProbe } from "./label-probe";

const probe = useProbePage<LabelProbe>(buildLabelProbe, "__labelProbe");
const callProbe = probe.call;

const DPI = 203;
const pxToDots = (px: number) => (px * 25.4) / 96 / 25.4 * DPI;

interface PdfPage {
  widthMm: number;
  heightMm: number;
  texts: Array<{ text: string; xMm: number }>;
}

/** Prints HTML to PDF in Chromium at its own page size and reads the pages back. */
async function printToPdf(html: string): Promise<PdfPage[]> {
  const sheet = await probe.browser.newPage();
  try {
    await sheet.setContent(html);
    const pdf = await sheet.pdf({ preferCSSPageSize: true, printBackground: true });
    const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
    const document = await pdfjs.getDocument({ data: new Uint8Array(pdf), useSystemFonts: false, isEvalSupported: false }).promise;
    const pages: PdfPage[] = [];
    for (let number = 1; number <= document.numPages; number += 1) {
      const pdfPage = await document.getPage(number);
      const viewport = pdfPage.getViewport({ scale: 1 });
      const content = await pdfPage.getTextContent();
      const texts = content.items
        .filter((item): item is typeof item & { str: string; transform: number[] } => "str" in item && item.str.trim() !== "")
        .map((item) => ({ text: item.str, xMm: (item.transform[4]! * 25.4) / 72 }));
      pages.push({ widthMm: (viewport.width * 25.4) / 72, heightMm: (viewport.height * 25.4) / 72, texts });
    }
    await document.destroy();
    return pages;
  } finally {
    await sheet.close();
  }
}

describe("template labels: HTML and printer text agree", () => {
  it.each([
    ["full", BUILTIN_FULL_TEMPLATE_ID, "8901030865121"],
    ["compact", BUILTIN_COMPACT_TEMPLATE_ID, "BR2041-10"],
    ["pool", BUILTIN_POOL_TEMPLATE_ID, "POOL-000123"],
  ])("the %s built-in: ZPL origins within one dot of the HTML corners, bars inside their boxes, the barcode scans", async (_name, id, code) => {
    const drawing = await callProbe("drawTemplate", id, code);
    const boxes = new Map(drawing.boxes.map((box) => [box.id, box]));
    const origins = drawing.zpl.map((line) => ({ line, x: Number(/^\^FO(\d+)/.exec(line)![1]), y: Number(/^\^FO\d+,(\d+)/.exec(line)![1]) }));
    let compared = 0;
    for (const [elementId, box] of boxes) {
      const fit = drawing.fits[elementId];
      if (fit) {
        const bar = origins.find((origin) => /\^B[EC]N/.test(origin.line))!;
        expect(Math.abs(bar.x - fit.paddingDots - pxToDots(box.left)), elementId).toBeLessThanOrEqual(1);
        expect(Math.abs(bar.y - pxToDots(box.top)), elementId).toBeLessThanOrEqual(1);
        expect(bar.x + fit.widthDots, elementId).toBeLessThanOrEqual(pxToDots(box.right) + 1);
        expect(box.bars, elementId).not.toBeNull();
        expect(box.bars!.left).toBeGreaterThanOrEqual(box.left - 0.5);
        expect(box.bars!.right).toBeLessThanOrEqual(box.right + 0.5);
        expect(box.bars!.bottom).toBeLessThanOrEqual(box.bottom + 0.5);
        compared += 1;
        continue;
      }
      const text = origins.find((origin) => !/\^B[EC]N/.test(origin.line) && Math.abs(origin.x - pxToDots(box.left)) <= 1 && Math.abs(origin.y - pxToDots(box.top)) <= 1);
      if (box.id !== "columnDivider" && box.id !== "footerBand") {
        expect(text, `${elementId} at ${pxToDots(box.left)},${pxToDots(box.top)}`).toBeDefined();
        compared += 1;
      }
    }
    expect(compared).toBeGreaterThanOrEqual(2);
    expect(readPixels(drawing.barcodePixels, [BarcodeFormat.EAN_13, BarcodeFormat.CODE_128]).text).toBe(code);
    // Left-aligned TSPL texts start at their ZPL origins.
    const tsplStarts = drawing.tspl.filter((line) => line.startsWith("TEXT ")).map((line) => /^TEXT (\d+),(\d+)/.exec(line)!.slice(1).map(Number));
    for (const line of drawing.zpl.filter((candidate) => candidate.includes(",3,0,L^"))) {
      const [x, y] = /^\^FO(\d+),(\d+)/.exec(line)!.slice(1).map(Number);
      expect(tsplStarts).toContainEqual([x, y]);
    }
  });
});

describe("label sheets printed to PDF", () => {
  it("five small copies print on three pages of 102 × 26 mm with the item's name", async () => {
    const pages = await printToPdf(await callProbe("labelSheet", "small", "Blue Shirt", 5));
    expect(pages).toHaveLength(3);
    for (const pdfPage of pages) {
      expect(pdfPage.widthMm).toBeCloseTo(102, 0);
      expect(pdfPage.heightMm).toBeCloseTo(26, 0);
      expect(pdfPage.texts.map((text) => text.text).join(" ")).toContain("Blue Shirt");
    }
  });

  it("three strip labels with side right print on three pages, each in the right column", async () => {
    const pages = await printToPdf(await callProbe("wholesaleSheet", BUILTIN_COMPACT_TEMPLATE_ID, 3, "strip_48x14_2up", "right", false));
    expect(pages).toHaveLength(3);
    for (const pdfPage of pages) {
      expect(pdfPage.widthMm).toBeCloseTo(98, 0);
      expect(pdfPage.heightMm).toBeCloseTo(14, 0);
      const qty = pdfPage.texts.filter((text) => text.text.includes("QTY"));
      expect(qty).toHaveLength(1);
      expect(qty[0]!.xMm).toBeGreaterThan(50);
    }
  });

  it("the download of three small labels of Blue Shirt (XL) is named after the item and holds the sheet", async () => {
    const [download, outcome] = await Promise.all([probe.page.waitForEvent("download"), callProbe("downloadSheet", "small", "Blue Shirt (XL)", 3)]);
    expect(outcome).toBe("downloaded");
    expect(download.suggestedFilename()).toBe("Blue-Shirt-XL-small-3.html");
    const path = await download.path();
    const { readFile } = await import("node:fs/promises");
    const pages = await printToPdf(await readFile(path, "utf8"));
    expect(pages).toHaveLength(2);
    expect(pages[0]!.texts.map((text) => text.text).join(" ")).toContain("Blue Shirt (XL)");
  });

  it("a carton on its die prints one 100 × 50 mm page per label", async () => {
    const pages = await printToPdf(await callProbe("wholesaleSheet", BUILTIN_FULL_TEMPLATE_ID, 2, "die_100x50_1up", "both", false));
    expect(pages.map((pdfPage) => [Math.round(pdfPage.widthMm), Math.round(pdfPage.heightMm)])).toEqual([
      [100, 50],
      [100, 50],
    ]);
    expect(pages[0]!.texts.map((text) => text.text).join(" ")).toContain("PART NO: HL-2041");
  });
});

describe("hostile input in sheets", () => {
  it.each([
    ["a shop sheet with a hostile item name", "shopSheetWithHostileName", []],
    ["a wholesale sheet with a hostile product line and template colours", "wholesaleSheet", [BUILTIN_FULL_TEMPLATE_ID, 1, "die_100x50_1up", "both", true]],
  ] as const)("%s adds no element, attribute or request", async (_name, call, args) => {
    const html = await (callProbe as (name: string, ...rest: unknown[]) => Promise<string>)(call, ...args);
    const context = await probe.browser.newContext();
    const requests: string[] = [];
    const dialogs: string[] = [];
    await context.route("**/*", async (route) => {
      requests.push(route.request().url());
      await route.abort();
    });
    const sheet = await context.newPage();
    sheet.on("dialog", async (dialog) => {
      dialogs.push(dialog.message());
      await dialog.dismiss();
    });
    await sheet.setContent(html);
    await sheet.waitForTimeout(200);
    const found = await sheet.evaluate(() => ({
      hostile: document.querySelectorAll("img, script, [onerror], iframe, object").length,
      styled: [...document.querySelectorAll<HTMLElement>("[style]")].filter((element) => /url\(|background:\s*url/i.test(element.getAttribute("style") ?? "")).length,
      text: document.body.textContent ?? "",
    }));
    await context.close();
    expect(requests).toEqual([]);
    expect(dialogs).toEqual([]);
    expect(found.hostile).toBe(0);
    expect(found.styled).toBe(0);
    expect(found.text).toContain(`<img src=x onerror=alert(1)>'"`);
  });
});

describe("the designer preview", () => {
  it("shrinks a long product line in 0.1 mm steps until it fits, never below 2.55 mm", async () => {
    const { texts } = await callProbe(
      "preview",
      BUILTIN_FULL_TEMPLATE_ID,
      {
        barcode: "8901030865121",
        productLine1: "HEAD LAMP ASSEMBLY",
        productLine2: "AN EXTREMELY LONG PRODUCT LINE THAT CANNOT POSSIBLY FIT IN ITS BOX",
        productLine3: "RED",
      },
      false,
    );
    const line = (id: string) => texts.find((text) => text.id === id)!;
    expect(line("productLine1").fontMm).toBeLessThan(7.2);
    expect(line("productLine1").fontMm).toBeGreaterThan(2.55);
    expect(line("productLine1").fits).toBe(true);
    expect(Math.round(line("productLine1").fontMm! * 10) / 10).toBe(line("productLine1").fontMm);
    expect(line("productLine2").fontMm).toBeCloseTo(2.6, 5);
    expect(line("productLine3").fontMm).toBe(6.5);
  });

  it("design mode shows each empty text's field name", async () => {
    const { texts, bindLabels } = await callProbe("preview", BUILTIN_FULL_TEMPLATE_ID, { barcode: "8901030865121" }, true);
    const placeholders = texts.filter((text) => text.placeholder).map((text) => text.text);
    expect(placeholders).toEqual(expect.arrayContaining([bindLabels.partNumber, bindLabels.productLine1, bindLabels.mrpMain, bindLabels.qtyLine, bindLabels.packByLine]));
    const plain = await callProbe("preview", BUILTIN_FULL_TEMPLATE_ID, { barcode: "8901030865121" }, false);
    expect(plain.texts.filter((text) => text.placeholder)).toEqual([]);
  });
});
