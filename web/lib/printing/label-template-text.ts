// The text rules every template renderer shares: which text elements show,
// their text, and the font size they are fitted to.
import { isProductLineField, type LabelBind, type LabelBindField, type LabelTextElement } from "./label-template-model";

export const DEFAULT_TEXT_WIDTH_MM = 46.5;
export const CHAR_WIDTH_RATIO = 0.65;
const MIN_FITTED_FONT_MM = 1.2;
const DEFAULT_PRODUCT_LINE_HEIGHT_MM = 8;

/** Font sizes of the product lines, keyed by their bind field. */
export type LineFontsMm = Partial<Record<LabelBindField, number>>;

function round2(value: number): number {
  return Math.round(value * 100) / 100;
}

function productLineCap(lines: number): number {
  const byCount = lines <= 1 ? 8.4 : lines === 2 ? 7.8 : 7.2;
  return Math.min(byCount, Math.max(5.5, (29.6 - 0.18 * (lines - 1)) / lines));
}

/**
 * One size per left line: each as large as fits the default text width,
 * never above the cap for that many lines nor below 2.85 mm.
 */
export function productLineFontsMm(lines: readonly string[]): number[] {
  const count = Math.min(3, Math.max(1, lines.length));
  const cap = productLineCap(count);
  if (lines.length === 0) return [round2(cap)];
  return lines.map((line) => {
    const characters = Math.max(1, line.length);
    return round2(Math.max(2.85, Math.min(cap, DEFAULT_TEXT_WIDTH_MM / (characters * CHAR_WIDTH_RATIO))));
  });
}

/** The product-line sizes as the renderers take them. */
export function lineFontsByField(sizes: readonly number[]): LineFontsMm {
  const fonts: LineFontsMm = {};
  sizes.slice(0, 3).forEach((size, index) => {
    fonts[`productLine${index + 1}` as LabelBindField] = size;
  });
  return fonts;
}

function blank(value: string | undefined): boolean {
  return !value || value.trim() === "";
}

/** "" when the element is not drawn. */
export function resolveTemplateText(element: LabelTextElement, bind: Partial<LabelBind>): string {
  if (element.visibleWhen && blank(bind[element.visibleWhen])) return "";
  const value = element.literal ?? (element.bind ? (bind[element.bind] ?? "") : "");
  if (element.bind && blank(value) && element.literal === undefined) return "";
  const text = (element.prefix ? element.prefix + value : value).trim();
  return element.transform === "uppercase" ? text.toUpperCase() : text;
}

export interface SplitLine {
  first: string;
  second: string | null;
}

/** "SIDE MIRROR O/LH" reads as SIDE MIRROR over O/LH. */
export function splitProductLine(text: string): SplitLine {
  const trimmed = text.trim();
  const match = /^(.*\S)\s+([oO]\/.*)$/.exec(trimmed);
  if (!match) return { first: trimmed, second: null };
  return { first: match[1] as string, second: match[2] as string };
}

export function fitTemplateFontMm(element: LabelTextElement, text: string, lineFonts: LineFontsMm = {}): number {
  if (!text) return element.fontMm;
  let size = element.fontMm;
  const lineFont = element.bind ? lineFonts[element.bind] : undefined;
  if (typeof lineFont === "number" && lineFont > 0) size = Math.min(size, lineFont);
  const productLine = isProductLineField(element.bind);
  if (element.fit !== "shrinkToWidth" && !productLine) return size;
  const split = productLine ? splitProductLine(text) : { first: text, second: null };
  const measured = split.second !== null && split.second.length > split.first.length ? split.second : split.first;
  const width = element.w > 0 ? element.w : DEFAULT_TEXT_WIDTH_MM;
  size = round2(Math.max(MIN_FITTED_FONT_MM, Math.min(size, width / (Math.max(1, measured.length) * CHAR_WIDTH_RATIO))));
  if (productLine && split.second !== null) {
    size = Math.min(size, Math.max(MIN_FITTED_FONT_MM, (element.h > 0 ? element.h : DEFAULT_PRODUCT_LINE_HEIGHT_MM) / 2.15));
  }
  return round2(size);
}

/**
 * How a text is drawn on screen so that it shows what the printer prints:
 * the printer never lets a line run past its box (a smaller size down to half
 * the asked one, else the words wrapped), so neither does the preview.
 */
export function previewTextFit(widthMm: number, text: string, fontMm: number): { fontMm: number; wrap: boolean } {
  const width = widthMm > 0 ? widthMm : DEFAULT_TEXT_WIDTH_MM;
  const fitting = width / (Math.max(1, text.length) * CHAR_WIDTH_RATIO);
  if (fitting >= fontMm) return { fontMm, wrap: false };
  if (fitting >= fontMm / 2) return { fontMm: round2(Math.max(MIN_FITTED_FONT_MM, fitting)), wrap: false };
  return { fontMm: round2(Math.max(MIN_FITTED_FONT_MM, fontMm / 2)), wrap: true };
}
