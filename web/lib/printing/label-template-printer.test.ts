import { afterEach, describe, expect, it } from "vitest";

import { readTspl, readZpl } from "@/tests/support/label-readers";
import { SAMPLE_BARCODE, sampleLabel, sampleTemplateDocument } from "@/tests/support/label-template-samples";

import { tsplLabelBatchString, tsplLabelString, zplLabelBatchString, zplLabelString } from "./label-encoders";
import { setLabelDpi } from "./label-dots";
import {
  BUILTIN_COMPACT_TEMPLATE_ID,
  BUILTIN_FULL_TEMPLATE_ID,
  BUILTIN_POOL_TEMPLATE_ID,
  type LabelTemplate,
  labelTemplateSchema,
} from "./label-template-model";
import { renderTemplateTspl, renderTemplateZpl, tsplFontForMm } from "./label-template-printer";
import { TEMPLATE_UNREADABLE } from "./template-label-printing";
import { fitTemplateFontMm, previewTextFit, productLineFontsMm, resolveTemplateText, splitProductLine } from "./label-template-text";

afterEach(() => {
  setLabelDpi(203);
});

function textElement(extra: Record<string, unknown>) {
  const element = labelTemplateSchema.shape.elements.element.parse({ type: "text", id: "t", x: 0, y: 0, w: 46.5, h: 9, fontMm: 7.2, ...extra });
  if (element.type !== "text") throw new Error("not a text");
  return element;
}

describe("template text rules", () => {
  it.each([
    ["hidden when its visibleWhen field is blank, even with a literal", { bind: "packByLine", visibleWhen: "packByLine", literal: "X" }, {}, ""],
    ["a literal wins over an empty bound field", { bind: "hsnLine", literal: "MADE IN INDIA" }, {}, "MADE IN INDIA"],
    ["a bound blank field draws nothing, prefix or not", { bind: "partNumber", prefix: "Part No: " }, { partNumber: "  " }, ""],
    ["prefix + value, trimmed, upper-cased", { bind: "partNumber", prefix: "Part No: ", transform: "uppercase" }, { partNumber: "hl-2 " }, "PART NO: HL-2"],
    ["an unbound literal", { literal: "  FRAGILE " }, {}, "FRAGILE"],
  ])("%s", (_name, element, bind, expected) => {
    expect(resolveTemplateText(textElement(element), bind)).toBe(expected);
  });

  it.each([
    ["SIDE MIRROR O/LH", { first: "SIDE MIRROR", second: "O/LH" }],
    ["side mirror  o/rh extra", { first: "side mirror", second: "o/rh extra" }],
    ["O/LH", { first: "O/LH", second: null }],
    ["PIPE 1/2 INCH", { first: "PIPE 1/2 INCH", second: null }],
  ])("splitProductLine(%j)", (text, expected) => {
    expect(splitProductLine(text)).toEqual(expected);
  });

  it.each([
    [[], [8.4]],
    [["HEAD LAMP"], [7.95]],
    [["AB"], [8.4]],
    [["HEAD LAMP", "ASSEMBLY FRONT"], [7.8, 5.11]],
    [["A", "B", "C"], [7.2, 7.2, 7.2]],
    [["AN EXTREMELY LONG PRODUCT NAME THAT NEVER FITS"], [2.85]],
  ])("productLineFontsMm(%j) = %j", (lines, sizes) => {
    expect(productLineFontsMm(lines)).toEqual(sizes);
  });

  it("fits a split product line to its longer half and caps it at h / 2.15", () => {
    const element = textElement({ bind: "productLine1", h: 9 });
    expect(fitTemplateFontMm(element, "SIDE MIRROR O/LH")).toBe(4.19);
    expect(fitTemplateFontMm(element, "SIDE MIRROR O/LEFT HAND SIDE FRONT")).toBe(3.25);
    expect(fitTemplateFontMm(element, "SIDE MIRROR", { productLine1: 5 })).toBe(5);
    expect(fitTemplateFontMm(textElement({ fit: "fixed", w: 5 }), "LONG FIXED TEXT")).toBe(7.2);
    expect(fitTemplateFontMm(textElement({ fit: "shrinkToWidth", w: 5 }), "LONG SHRINKING TEXT")).toBe(1.2);
  });

  it.each([
    ["a text that fits keeps its size", 46.5, "QTY : 10 PCS", 4, { fontMm: 4, wrap: false }],
    ["a longer one shrinks to the box", 46.5, "M.R.P = ₹1250/- EACH · BOX ₹12500/-", 3.15, { fontMm: 2.04, wrap: false }],
    ["below half its size it wraps instead", 10, "M.R.P = ₹1250/- EACH · BOX ₹12500/-", 3.15, { fontMm: 1.58, wrap: true }],
  ])("on screen %s", (_name, widthMm, text, fontMm, fit) => {
    expect(previewTextFit(widthMm, text, fontMm)).toEqual(fit);
  });

  it.each([
    [2, { font: "0", multiplier: 6 }],
    [6, { font: "1", multiplier: 4 }],
    [3.5, { font: "0", multiplier: 10 }],
    [4.5, { font: "1", multiplier: 3 }],
    [7.5, { font: "2", multiplier: 3 }],
    [0.1, { font: "0", multiplier: 1 }],
  ])("TSPL font for %s mm at 203 dpi", (size, expected) => {
    expect(tsplFontForMm(size)).toMatchObject(expected);
  });
});

const BUILTINS = [
  ["full", BUILTIN_FULL_TEMPLATE_ID, "die_100x50_1up"],
  ["compact", BUILTIN_COMPACT_TEMPLATE_ID, "strip_48x14_2up"],
  ["pool", BUILTIN_POOL_TEMPLATE_ID, "strip_48x14_2up"],
] as const;

describe("template goldens", () => {
  it.each(BUILTINS)("the %s built-in alone, on its die and on the 2-up roll", async (name, id, die) => {
    const { template, bind, lineFonts } = sampleLabel(id);
    const document = sampleTemplateDocument(id);
    await expect(renderTemplateZpl(template, bind, lineFonts).join("\n") + "\n").toMatchFileSnapshot(`__goldens__/label-templates/${name}-alone.zpl`);
    await expect(renderTemplateTspl(template, bind, lineFonts).join("\r\n") + "\r\n").toMatchFileSnapshot(`__goldens__/label-templates/${name}-alone.tspl`);
    await expect(zplLabelString(document, { paperStockId: die })).toMatchFileSnapshot(`__goldens__/label-templates/${name}-die.zpl`);
    await expect(tsplLabelString(document, { paperStockId: die })).toMatchFileSnapshot(`__goldens__/label-templates/${name}-die.tspl`);
    await expect(zplLabelString(document, { paperStockId: "roll_100x25_2up" })).toMatchFileSnapshot(`__goldens__/label-templates/${name}-roll-2up.zpl`);
    await expect(tsplLabelString(document, { paperStockId: "roll_100x25_2up" })).toMatchFileSnapshot(`__goldens__/label-templates/${name}-roll-2up.tspl`);
  });

  it("on the 2-up roll the full carton shrinks by half: both columns, every field inside its die", () => {
    const document = sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID);
    const [job] = readZpl(zplLabelString(document, { paperStockId: "roll_100x25_2up" }));
    const die = 400;
    const alone = readZpl(`^XA\n${renderTemplateZpl(sampleLabel(BUILTIN_FULL_TEMPLATE_ID).template, sampleLabel(BUILTIN_FULL_TEMPLATE_ID).bind).join("\n")}\n^XZ`)[0]!;
    // Barcodes are left out of the position check: their module cannot halve exactly, so their padding differs.
    const texts = (fields: typeof alone.fields) => fields.filter((field) => !field.barcode);
    const left = texts(job!.fields).filter((field) => (field.x ?? 0) < die);
    const right = texts(job!.fields).filter((field) => (field.x ?? 0) >= die);
    expect(left.length).toBe(texts(alone.fields).length);
    expect(right.map((field) => field.data)).toEqual(left.map((field) => field.data));
    for (const [index, field] of left.entries()) {
      expect(Math.abs(field.x! - Math.round(texts(alone.fields)[index]!.x! / 2))).toBeLessThanOrEqual(1);
      expect(field.y!).toBeLessThan(200);
    }
  });
});

describe("template printer text", () => {
  const full = sampleLabel(BUILTIN_FULL_TEMPLATE_ID);

  it("a text bound to the barcode turns the barcode's own human-readable line off", () => {
    const zpl = renderTemplateZpl(full.template, full.bind, full.lineFonts);
    expect(zpl.find((line) => line.includes("^BE"))).toMatch(/\^BEN,\d+,N,N\^FD8901030865121\^FS$/);
    const tspl = readTspl(`SIZE 100 mm, 50 mm\r\n${renderTemplateTspl(full.template, full.bind, full.lineFonts).join("\r\n")}\r\nPRINT 1\r\n`)[0]!;
    expect(renderTemplateTspl(full.template, full.bind).find((line) => line.startsWith("BARCODE"))).toMatch(/^BARCODE \d+,\d+,"EAN13",\d+,0,0,/);
    expect(tspl.texts.map((text) => text.text)).toContain(SAMPLE_BARCODE);

    const bare: LabelTemplate = { ...full.template, elements: full.template.elements.filter((element) => element.id !== "barcodeSerial") };
    expect(renderTemplateZpl(bare, full.bind).find((line) => line.includes("^BE"))).toMatch(/\^BEN,\d+,Y,N/);
    expect(renderTemplateTspl(bare, full.bind).find((line) => line.startsWith("BARCODE"))).toMatch(/,1,0,\d+,\d+,"8901030865121"$/);
  });

  it("a caption under the barcode prints as a centred text below the bars; a part-number caption does not print", () => {
    const compact = sampleLabel(BUILTIN_COMPACT_TEMPLATE_ID, "BR2041-10");
    const zpl = renderTemplateZpl(compact.template, compact.bind);
    expect(zpl.filter((line) => line.includes("^BC"))).toHaveLength(1);
    expect(zpl.at(-1)).toMatch(/^\^FO\d+,\d+\^FB\d+,1,0,C\^A0N,\d+,\d+\^FDBR2041-10\^FS$/);
    const withPartCaption: LabelTemplate = {
      ...compact.template,
      elements: compact.template.elements.map((element) => (element.type === "barcode" ? { ...element, captionBind: "partNumber" } : element)),
    };
    expect(renderTemplateZpl(withPartCaption, compact.bind).some((line) => line.includes("HL-2041"))).toBe(false);
    expect(renderTemplateZpl(withPartCaption, compact.bind).find((line) => line.includes("^BC"))).toContain("^BCN,");
  });

  it("every barcode stays inside its element's box, whatever the density", () => {
    for (const dpi of [203, 300, 600]) {
      setLabelDpi(dpi);
      for (const [, id] of BUILTINS) {
        for (const code of [SAMPLE_BARCODE, "BR2041-10", "LONGCODE-00000-XYZ"]) {
          const { template, bind } = sampleLabel(id, code);
          const element = template.elements.find((candidate) => candidate.type === "barcode")!;
          const dots = (mm: number) => Math.round((mm * dpi) / 25.4);
          const zpl = readZpl(`^XA\n${renderTemplateZpl(template, bind).join("\n")}\n^XZ`)[0]!;
          const bar = zpl.fields.find((field) => field.barcode)!;
          const module = Number(/BY(\d+)/.exec(bar.commands.join())![1]);
          const width = bar.barcode === "EAN13" ? 95 * module : (11 * (code.length + 2) + 13) * module;
          expect(bar.x!).toBeGreaterThanOrEqual(dots(element.x));
          expect(bar.x! + width, `${id} ${code} at ${dpi}`).toBeLessThanOrEqual(dots(element.x + element.w) + 1);
          const tspl = readTspl(`SIZE 100 mm, 50 mm\r\n${renderTemplateTspl(template, bind).join("\r\n")}\r\nPRINT 1\r\n`)[0]!;
          expect(tspl.barcodes[0]!.x).toBe(bar.x);
        }
      }
    }
  });

  it("record text never becomes a command or leaves its field: ^ and ~ hex-escaped, quotes escaped, ₹ as Rs.", () => {
    const hostile = "^XA~JR \"HEAD\" ₹99 _x";
    const bind = { ...full.bind, productLine1: hostile, mrpMain: "M.R.P = ₹12/-\u00a0EACH", barcode: "AB^XA~JR\"C" };
    const zpl = readZpl(`^XA\n${renderTemplateZpl(full.template, bind, full.lineFonts).join("\n")}\n^XZ`)[0]!;
    const texts = zpl.fields.map((field) => field.data);
    expect(texts).toContain('^XA~JR "HEAD" Rs.99 _X');
    expect(texts).toContain("M.R.P = Rs.12/- EACH");
    for (const text of texts) expect(text).toMatch(/^[\x20-\x7e]*$/);
    expect(zpl.fields.find((field) => field.barcode === "CODE128")!.data).toBe('AB^XA~JR"C');

    const tspl = readTspl(`SIZE 100 mm, 50 mm\r\n${renderTemplateTspl(full.template, bind, full.lineFonts).join("\r\n")}\r\nPRINT 1\r\n`)[0]!;
    expect(tspl.texts.map((text) => text.text)).toContain('^XA~JR "HEAD" Rs.99 _X');
    expect(tspl.barcodes[0]!.value).toBe('AB^XA~JR"C');
  });

  it("left-aligned TSPL texts start at the ZPL field origin; centred ones move right by half the spare width", () => {
    const zpl = renderTemplateZpl(full.template, full.bind, full.lineFonts);
    const tspl = renderTemplateTspl(full.template, full.bind, full.lineFonts);
    const origin = (line: string) => /^\^FO(\d+),(\d+)/.exec(line)!.slice(1).map(Number);
    const zplPart = zpl.find((line) => line.includes("PART NO"))!;
    const tsplPart = tspl.find((line) => line.includes("PART NO"))!;
    expect(/^TEXT (\d+),(\d+)/.exec(tsplPart)!.slice(1).map(Number)).toEqual(origin(zplPart));
    const zplQty = origin(zpl.find((line) => line.includes("Including"))!);
    const tsplQty = /^TEXT (\d+),(\d+)/.exec(tspl.find((line) => line.includes("Including"))!)!.slice(1).map(Number);
    expect(tsplQty[1]).toBe(zplQty[1]);
    expect(tsplQty[0]).toBeGreaterThan(zplQty[0]!);
  });

  it("a label whose template cannot be read is refused with a clear error, never printed blank", () => {
    const broken = { ...sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID), labelTemplate: { widthMm: 100, heightMm: 50 } };
    expect(() => zplLabelString(broken, { paperStockId: "die_100x50_1up" })).toThrow(TEMPLATE_UNREADABLE);
  });

  it("a document without a bind is bound from its wholesale text", () => {
    const document = { ...sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID), labelBind: null, labelLineFontsMm: null };
    expect(zplLabelString(document, { paperStockId: "die_100x50_1up" })).toBe(
      zplLabelString(sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID), { paperStockId: "die_100x50_1up" }),
    );
  });

  it("a batch of template labels keeps one job per feed", () => {
    const documents = [sampleTemplateDocument(BUILTIN_COMPACT_TEMPLATE_ID, 3)];
    expect(readTspl(tsplLabelBatchString(documents, { paperStockId: "strip_48x14_2up" }))).toHaveLength(2);
    expect(readZpl(zplLabelBatchString(documents, { paperStockId: "strip_48x14_2up", side: "left" }))).toHaveLength(3);
  });
});
