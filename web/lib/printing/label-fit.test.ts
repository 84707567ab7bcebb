// Every built-in label at every paper stock, in both printer languages, with
// the sample product and with the longest texts a bundle label carries: no
// text may run past the right edge of the die it prints on.
import { describe, expect, it } from "vitest";

import { FIXED_STICKER_CASES, sampleFixedStickerDocument, sampleTemplateDocument } from "@/tests/support/label-template-samples";

import { tsplLabelString, zplLabelString } from "./label-encoders";
import type { LabelDocument } from "./label-document";
import { mmToDots } from "./label-dots";
import { BUILTIN_LABEL_TEMPLATES, type LabelBind } from "./label-template-model";
import { fitTextToBox, wrapText } from "./label-template-printer";
import { PAPER_STOCK_LIST, type PaperStock } from "./paper-stocks";

const LONG_BIND: Partial<LabelBind> = {
  barcode: "BR2041-1000045",
  partNumber: "HL-2041-LH-XL",
  productLine1: "HEAD LAMP ASSEMBLY FRONT",
  productLine2: "SIDE MIRROR O/LEFT HAND SIDE",
  productLine3: "CHROME FINISH DELUXE",
  mrpMain: "M.R.P = Rs.180/- EACH BOX Rs.900/-",
  mrpSub: "(Including All Taxes)",
  qtyLine: "QTY : 1000 PCS",
  packMonthLine: "PKG. MONTH : 03/2026",
  packByLine: "PACKED BY : P7-ANIL",
  companyLine: "SHARMA AUTO SPARES WHOLESALE PVT LTD",
};

const BITMAP_WIDTHS: Readonly<Record<string, number>> = { "1": 8, "2": 12, "3": 16, "4": 24, "5": 32 };

function tsplCharWidth(font: string, multiplier: number): number {
  if (font === "0") return Math.max(1, Math.round(0.58 * mmToDots((25.4 * multiplier) / 72)));
  const width = BITMAP_WIDTHS[font];
  if (width === undefined) throw new Error(`unknown TSPL font ${font}`);
  return width * multiplier;
}

/** The die a field starting at x dots prints on: its left and right edge in dots. */
function dieOf(stock: PaperStock, x: number): { left: number; right: number } {
  const pitch = mmToDots(stock.dieWidthMm + stock.gapMm);
  const column = stock.columns === 2 && x >= pitch ? 1 : 0;
  return { left: column * pitch, right: column * pitch + mmToDots(stock.dieWidthMm) };
}

interface TextSpan {
  text: string;
  left: number;
  right: number;
}

function tsplSpans(stream: string): TextSpan[] {
  return [...stream.matchAll(/^TEXT (\d+),(\d+),"(\d)",0,(\d+),\d+,"(.*)"$/gm)].map((match) => {
    const [, x, , font, multiplier, text] = match as unknown as [string, string, string, string, string, string];
    return { text, left: Number(x), right: Number(x) + text.length * tsplCharWidth(font, Number(multiplier)) };
  });
}

function zplSpans(stream: string): TextSpan[] {
  return [...stream.matchAll(/\^FO(\d+),\d+\^FB(\d+),(\d+),0,[LCR]\^A0N,(\d+),\d+\^FD([^^]*)\^FS/g)].flatMap((match) => {
    const [, x, width, lines, f, text] = match as unknown as [string, string, string, string, string, string];
    const left = Number(x);
    // The field block itself must stay on the die, and the text must fit its lines.
    const needed = wrapText(text, Math.floor(Number(width) / Math.ceil(0.6 * Number(f)))).length;
    return [
      { text: `block of ${text}`, left, right: left + Number(width) },
      { text, left, right: needed <= Number(lines) ? left : Number.POSITIVE_INFINITY },
    ];
  });
}

function withBind(document: LabelDocument, bind: Partial<LabelBind>): LabelDocument {
  return { ...document, labelBind: { ...(document.labelBind as LabelBind), ...bind }, labelLineFontsMm: [] };
}

const TEXTS = ["sample", "long texts"] as const;

// The designs of the template engine, and the fixed stickers printed with it off.
const CASES = [
  ...BUILTIN_LABEL_TEMPLATES.map((template) => ({
    name: template.id,
    document: (texts: (typeof TEXTS)[number]) => (texts === "sample" ? sampleTemplateDocument(template.id) : withBind(sampleTemplateDocument(template.id), LONG_BIND)),
  })),
  ...FIXED_STICKER_CASES.map((kind) => ({ name: `fixed ${kind} sticker`, document: (texts: (typeof TEXTS)[number]) => sampleFixedStickerDocument(kind, texts) })),
].flatMap((label) => PAPER_STOCK_LIST.flatMap((stock) => TEXTS.map((texts) => [label.name, stock.id, texts, label.document, stock] as const)));

describe("labels that fit", () => {
  it.each(CASES)("%s on %s with the %s: every text inside its die", (_name, _stock, texts, build, stock) => {
    const document = build(texts);
    for (const [language, spans] of [
      ["TSPL", tsplSpans(tsplLabelString(document, { paperStockId: stock.id }))],
      ["ZPL", zplSpans(zplLabelString(document, { paperStockId: stock.id }))],
    ] as const) {
      expect(spans.length, `${language} texts`).toBeGreaterThan(0);
      for (const span of spans) {
        const die = dieOf(stock, span.left);
        expect(span.right, `${language} "${span.text}" ends at ${span.right}, the die at ${die.right}`).toBeLessThanOrEqual(die.right);
      }
    }
  });

  it("shrinks to the next size that fits, else wraps within the box, else keeps only the lines the box holds", () => {
    const sizes = [
      { heightDots: 36, charWidthDots: 24 },
      { heightDots: 24, charWidthDots: 16 },
      { heightDots: 20, charWidthDots: 12 },
      { heightDots: 12, charWidthDots: 8 },
    ];
    expect(fitTextToBox("SHORT", 200, 40, sizes)).toEqual({ font: sizes[0], lines: ["SHORT"] });
    expect(fitTextToBox("TWELVE CHARS", 200, 40, sizes)).toEqual({ font: sizes[1], lines: ["TWELVE CHARS"] });
    expect(fitTextToBox("M.R.P = Rs.180/- EACH BOX Rs.900/-", 384, 40, sizes)).toEqual({ font: sizes[2], lines: ["M.R.P = Rs.180/- EACH BOX", "Rs.900/-"] });
    expect(fitTextToBox("ONE TWO THREE FOUR FIVE SIX SEVEN", 40, 12, sizes)).toEqual({ font: sizes[3], lines: ["ONE"] });
    expect(wrapText("ABCDEFGHIJ KL", 4)).toEqual(["ABCD", "EFGH", "IJ", "KL"]);
  });
});
