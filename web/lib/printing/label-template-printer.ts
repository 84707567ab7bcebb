// Label templates as printer text: the ZPL fields and the TSPL commands of
// one template label, at a placement (scale and offsets in millimetres) on
// the die it prints on. The stock framing adds the job around them.
import { shopBarcodePrintPayload } from "./barcode-values";
import { labelBarcodeWidthDots, labelSafeText } from "./label-document";
import { mmToDots } from "./label-dots";
import { tsplBarcodeValue, tsplQuoted, zplCode128Data, zplFieldData } from "./label-escapes";
import type { LabelBarcodeElement, LabelBind, LabelTemplate, LabelTemplateElement, LabelTextElement } from "./label-template-model";
import { fitTemplateFontMm, type LineFontsMm, resolveTemplateText } from "./label-template-text";

export interface TemplatePlacement {
  scale?: number;
  xOffsetMm?: number;
  yOffsetMm?: number;
}

const ZPL_TEXT_MAX = 120;
const TSPL_TEXT_MAX = 48;
const DEFAULT_FILL = 0.98;
const DEFAULT_BAR_HEIGHT_RATIO = 0.88;

/** Elements by ascending zIndex; equal ones keep their order. */
export function elementsInDrawOrder(template: LabelTemplate): LabelTemplateElement[] {
  return template.elements
    .map((element, index) => ({ element, index }))
    .sort((a, b) => (a.element.zIndex ?? 0) - (b.element.zIndex ?? 0) || a.index - b.index)
    .map(({ element }) => element);
}

interface Frame {
  x: number;
  y: number;
  w: number;
  h: number;
  scale: number;
}

function frameOf(element: LabelTemplateElement, placement: TemplatePlacement | undefined): Frame {
  const scale = placement?.scale && placement.scale > 0 ? placement.scale : 1;
  return {
    x: element.x * scale + (placement?.xOffsetMm ?? 0),
    y: element.y * scale + (placement?.yOffsetMm ?? 0),
    w: element.w * scale,
    h: element.h * scale,
    scale,
  };
}

export interface BarcodeFit {
  format: "EAN13" | "CODE128";
  value: string;
  module: number;
  widthDots: number;
  paddingDots: number;
  barHeightDots: number;
  boxWidthMm: number;
  boxHeightMm: number;
  barHeightRatio: number;
}

/** The largest module (1..10 dots) whose barcode fills no more than the element's share of its width. */
export function fitTemplateBarcode(element: LabelBarcodeElement, code: string, frame: { w: number; h: number }): BarcodeFit {
  const { format, value } = shopBarcodePrintPayload(code);
  const boxWidthMm = Math.max(4, frame.w);
  const boxHeightMm = Math.max(3, frame.h);
  const fill = Math.max(0.94, element.scanSafe?.widthFillRatio ?? DEFAULT_FILL);
  const boxDots = mmToDots(boxWidthMm);
  const target = Math.max(16, Math.round(boxDots * Math.min(1, Math.max(0.4, fill))));
  let module = 1;
  for (let candidate = 10; candidate >= 1; candidate -= 1) {
    if (labelBarcodeWidthDots(value, candidate) <= target) {
      module = candidate;
      break;
    }
  }
  const widthDots = labelBarcodeWidthDots(value, module);
  const barHeightRatio = element.scanSafe?.barHeightRatio ?? DEFAULT_BAR_HEIGHT_RATIO;
  return {
    format,
    value,
    module,
    widthDots,
    paddingDots: Math.max(0, Math.floor((boxDots - widthDots) / 2)),
    barHeightDots: Math.max(mmToDots(2.5), Math.round(mmToDots(boxHeightMm) * barHeightRatio)),
    boxWidthMm,
    boxHeightMm,
    barHeightRatio,
  };
}

function hasBarcodeText(template: LabelTemplate): boolean {
  return template.elements.some((element) => element.type === "text" && element.bind === "barcode");
}

const ALIGN_CODE = { left: "L", center: "C", right: "R" } as const;

// Printer text as the encoders write it: printable ASCII with the rupee
// spelt out; a "^" or "~" travels hex-escaped, so it can never start a command.
/** ZPL's scalable font: a height of f dots is written ^A0N,f,0.92f; a character is taken as 0.6 f wide. */
export interface ZplFont extends FontMetrics {
  f: number;
}

export function zplFont(f: number): ZplFont {
  return { f, heightDots: f, charWidthDots: Math.ceil(0.6 * f) };
}

/** The asked size, then every smaller one two dots apart. */
export function zplFontSizes(fontMm: number): ZplFont[] {
  const asked = Math.max(8, mmToDots(Math.max(0.8, fontMm)));
  const sizes: ZplFont[] = [];
  for (let f = asked; f >= 8; f -= 2) sizes.push(zplFont(f));
  return sizes;
}

function zplTextField(xDots: number, yDots: number, widthMm: number, heightMm: number, fontMm: number, align: keyof typeof ALIGN_CODE, text: string): string[] {
  const printed = labelSafeText(text, ZPL_TEXT_MAX);
  const widthDots = Math.max(8, mmToDots(widthMm));
  const fit = fitTextToBox(printed, widthDots, mmToDots(heightMm), zplFontSizes(fontMm));
  const { f } = fit.font;
  return fit.lines.map(
    (line, index) => `^FO${xDots},${yDots + index * f}^FB${widthDots},1,0,${ALIGN_CODE[align]}^A0N,${f},${Math.round(0.92 * f)}${zplFieldData(line)}^FS`,
  );
}

/** One candidate type size of a printer: its height and the width of a character, in dots. */
export interface FontMetrics {
  heightDots: number;
  charWidthDots: number;
}

export interface TextFit<Font extends FontMetrics> {
  font: Font;
  lines: string[];
}

/** Greedy word wrap at most `maxChars` a line; a word longer than a line is cut into pieces. */
export function wrapText(text: string, maxChars: number): string[] {
  const limit = Math.max(1, maxChars);
  const lines: string[] = [];
  let current = "";
  for (const word of text.split(/\s+/).filter(Boolean)) {
    let rest = word;
    while (rest.length > limit) {
      if (current) {
        lines.push(current);
        current = "";
      }
      lines.push(rest.slice(0, limit));
      rest = rest.slice(limit);
    }
    if (!current) current = rest;
    else if (current.length + 1 + rest.length <= limit) current = `${current} ${rest}`;
    else {
      lines.push(current);
      current = rest;
    }
  }
  if (current) lines.push(current);
  return lines;
}

/**
 * Fits a text into its box so that no line runs past the box's width: the
 * asked size when the text fits on one line, else the next smaller size that
 * fits (down to half the asked height), else word-wrapped at the largest size
 * whose lines fit the box's height, else wrapped at the smallest size with
 * the lines the box cannot hold left out.
 */
export function fitTextToBox<Font extends FontMetrics>(text: string, widthDots: number, heightDots: number, sizes: readonly Font[]): TextFit<Font> {
  const [asked] = sizes;
  if (!asked) throw new Error("no font sizes");
  const floor = Math.min(asked.heightDots, Math.max(11, asked.heightDots / 2));
  const usable = sizes.filter((font) => font.heightDots >= floor);
  for (const font of usable) {
    if (text.length * font.charWidthDots <= widthDots) return { font, lines: [text] };
  }
  for (const font of sizes) {
    const maxChars = Math.floor(widthDots / font.charWidthDots);
    if (maxChars < 1) continue;
    const lines = wrapText(text, maxChars);
    if (lines.length * font.heightDots <= Math.max(heightDots, font.heightDots)) return { font, lines };
  }
  const smallest = sizes[sizes.length - 1] as Font;
  const lines = wrapText(text, Math.floor(widthDots / smallest.charWidthDots));
  return { font: smallest, lines: lines.slice(0, Math.max(1, Math.floor(heightDots / smallest.heightDots))) };
}

/** How one printer language writes a template's barcode, the number under it, and its text. */
interface TemplateDialect {
  barcode(fit: BarcodeFit, xDots: number, yDots: number, humanReadable: boolean): string;
  /** Where the number printed under the bars starts, in dots. */
  captionYDots(fit: BarcodeFit, frame: Frame, yDots: number): number;
  text(xDots: number, yDots: number, widthMm: number, heightMm: number, fontMm: number, align: LabelTextElement["align"], text: string): string[];
}

/**
 * The template's elements in draw order as printer commands: a barcode whose
 * value does not fit, or a text that resolves to nothing, prints nothing; the
 * printer writes a barcode's number itself unless the template prints it.
 */
function renderTemplate(
  dialect: TemplateDialect,
  template: LabelTemplate,
  bind: Partial<LabelBind>,
  lineFonts: LineFontsMm,
  placement: TemplatePlacement | undefined,
): string[] {
  const lines: string[] = [];
  const boundCode = hasBarcodeText(template);
  for (const element of elementsInDrawOrder(template)) {
    const frame = frameOf(element, placement);
    if (element.type === "barcode") {
      const fit = fitTemplateBarcode(element, bind.barcode ?? "", frame);
      if (!fit.value) continue;
      const y = mmToDots(frame.y);
      lines.push(dialect.barcode(fit, mmToDots(frame.x) + fit.paddingDots, y, !(boundCode || element.captionBind)));
      if (!boundCode && element.captionBind === "barcode") {
        const captionY = dialect.captionYDots(fit, frame, y);
        const captionMm = Math.max(2, 0.35 * fit.boxHeightMm);
        lines.push(...dialect.text(mmToDots(frame.x), captionY, fit.boxWidthMm, captionMm, captionMm, "center", fit.value));
      }
    } else if (element.type === "text") {
      const text = resolveTemplateText(element, bind);
      if (!text) continue;
      const font = fitTemplateFontMm(element, text, lineFonts) * frame.scale;
      lines.push(...dialect.text(mmToDots(frame.x), mmToDots(frame.y), frame.w, frame.h, font, element.align, text));
    }
  }
  return lines;
}

const ZPL_DIALECT: TemplateDialect = {
  barcode(fit, x, y, humanReadable) {
    const hri = humanReadable ? "Y" : "N";
    const symbol = fit.format === "EAN13" ? `^BEN,${fit.barHeightDots},${hri},N` : `^BCN,${fit.barHeightDots},${hri},N,N`;
    const data = fit.format === "EAN13" ? `^FD${fit.value}` : zplCode128Data(fit.value);
    return `^FO${x},${y}^BY${fit.module}${symbol}${data}^FS`;
  },
  captionYDots: (fit, frame) => mmToDots(frame.y + fit.boxHeightMm * fit.barHeightRatio + 0.6),
  text: zplTextField,
};

export function renderTemplateZpl(template: LabelTemplate, bind: Partial<LabelBind>, lineFonts: LineFontsMm = {}, placement?: TemplatePlacement): string[] {
  return renderTemplate(ZPL_DIALECT, template, bind, lineFonts, placement);
}

export interface TsplFont {
  font: string;
  multiplier: number;
  charWidthDots: number;
  heightDots: number;
}

const BITMAP_FONTS = [
  { font: "1", width: 8, height: 12 },
  { font: "2", width: 12, height: 20 },
  { font: "3", width: 16, height: 24 },
  { font: "4", width: 24, height: 32 },
  { font: "5", width: 32, height: 48 },
] as const;

const SHAPE_RATIO = 0.62;

/** The scalable font for small type (up to 254/72 mm), else the bitmap font and multiplier nearest in height. */
export function tsplFontForMm(sizeMm: number): TsplFont {
  const dots = mmToDots(Math.max(0.8, sizeMm));
  if (dots <= mmToDots(254 / 72)) {
    const multiplier = Math.min(10, Math.max(1, Math.round((72 * sizeMm) / 25.4)));
    return { font: "0", multiplier, charWidthDots: Math.max(1, Math.round(0.58 * mmToDots((25.4 * multiplier) / 72))), heightDots: dots };
  }
  let best: { font: string; multiplier: number; width: number; height: number; miss: number; shape: number } | null = null;
  for (const candidate of BITMAP_FONTS) {
    for (let multiplier = 1; multiplier <= 10; multiplier += 1) {
      const miss = Math.abs(candidate.height * multiplier - dots);
      const shape = Math.abs(candidate.width / candidate.height - SHAPE_RATIO);
      if (!best || miss < best.miss || (miss === best.miss && shape < best.shape)) {
        best = { font: candidate.font, multiplier, width: candidate.width, height: candidate.height, miss, shape };
      }
    }
  }
  const chosen = best as NonNullable<typeof best>;
  return { font: chosen.font, multiplier: chosen.multiplier, charWidthDots: chosen.width * chosen.multiplier, heightDots: chosen.height * chosen.multiplier };
}

/** The asked font, then every smaller one the printer has (scalable and bitmap), largest first. */
export function tsplFontSizes(fontMm: number): TsplFont[] {
  const asked = tsplFontForMm(fontMm);
  const smaller: TsplFont[] = [];
  for (let multiplier = 1; multiplier <= 10; multiplier += 1) {
    const heightDots = mmToDots((25.4 * multiplier) / 72);
    smaller.push({ font: "0", multiplier, charWidthDots: Math.max(1, Math.round(0.58 * heightDots)), heightDots });
    for (const bitmap of BITMAP_FONTS) {
      smaller.push({ font: bitmap.font, multiplier, charWidthDots: bitmap.width * multiplier, heightDots: bitmap.height * multiplier });
    }
  }
  const below = smaller
    .filter((font) => font.heightDots < asked.heightDots || (font.heightDots === asked.heightDots && font.charWidthDots < asked.charWidthDots))
    .sort((a, b) => b.heightDots - a.heightDots || a.charWidthDots - b.charWidthDots);
  return [asked, ...below];
}

function tsplTextLine(xDots: number, yDots: number, widthMm: number, heightMm: number, fontMm: number, align: LabelTextElement["align"], text: string): string[] {
  const printed = labelSafeText(text, TSPL_TEXT_MAX);
  const widthDots = mmToDots(widthMm);
  const { font, lines } = fitTextToBox(printed, widthDots, mmToDots(heightMm), tsplFontSizes(fontMm));
  return lines.map((line, index) => {
    const spare = Math.max(0, widthDots - line.length * font.charWidthDots);
    const x = xDots + (align === "center" ? Math.floor(spare / 2) : align === "right" ? spare : 0);
    return `TEXT ${x},${yDots + index * font.heightDots},"${font.font}",0,${font.multiplier},${font.multiplier},${tsplQuoted(line)}`;
  });
}

const TSPL_DIALECT: TemplateDialect = {
  barcode(fit, x, y, humanReadable) {
    const narrow = fit.module;
    const wide = Math.max(narrow + 1, Math.round(2 * narrow));
    const type = fit.format === "EAN13" ? "EAN13" : "128";
    return `BARCODE ${x},${y},"${type}",${fit.barHeightDots},${humanReadable ? 1 : 0},0,${narrow},${wide},${tsplBarcodeValue(fit.value)}`;
  },
  captionYDots: (fit, _frame, y) => y + fit.barHeightDots + mmToDots(0.6),
  text: tsplTextLine,
};

export function renderTemplateTspl(template: LabelTemplate, bind: Partial<LabelBind>, lineFonts: LineFontsMm = {}, placement?: TemplatePlacement): string[] {
  return renderTemplate(TSPL_DIALECT, template, bind, lineFonts, placement);
}
