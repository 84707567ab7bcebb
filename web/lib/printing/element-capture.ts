// Pictures of page elements for printing: the receipt preview as a canvas for
// the thermal raster, or as a PNG for a PDF. The capture library is large, so
// it is loaded on first use and, where the page allows, while it is idle.
import { loadedOnce } from "./lazy-module";
import { canDeflateNatively, deflateRgba } from "./pdf-picture";
import type { CapturedPage } from "./print-browser";
import { INVOICE_PREVIEW_ELEMENT_ID, SCALED_PREVIEW_ATTRIBUTE, THERMAL_DPI } from "./print-layout";
import { markPrintStep } from "./print-trace";

type HtmlToImage = typeof import("html-to-image");
type CaptureOptions = NonNullable<Parameters<HtmlToImage["toCanvas"]>[1]>;

const CAPTURE_TEXTS = {
  preloadSkipped: "[print] html-to-image preload skipped:",
  noDrawingContext: "Could not read the captured invoice preview.",
} as const;

const PX_PER_MM = 3.78;
const MIN_WIDTH_MM = 58;
const MAX_WIDTH_MM = 210;
const CLONE_Z_INDEX = "2147483645";
const IDLE_PRELOAD_TIMEOUT_MS = 8_000;
const PRELOAD_FALLBACK_DELAY_MS = 4_000;

/**
 * The computed styles copied onto each captured element. The capture library
 * otherwise copies every property the browser knows (600 and more, most of
 * them the stylesheet's custom properties, already resolved) for every
 * element, which made capturing a long bill take seconds. These are the
 * properties a bill preview is laid out and painted with; anything else
 * keeps its default, as it does on the preview. Physical sides only: the
 * logical ones mirror them.
 */
export const CAPTURE_STYLE_PROPERTIES: readonly string[] = [
  // Boxes
  "display",
  "position",
  "top",
  "right",
  "bottom",
  "left",
  "z-index",
  "float",
  "clear",
  "box-sizing",
  "width",
  "height",
  "min-width",
  "min-height",
  "max-width",
  "max-height",
  "aspect-ratio",
  "margin-top",
  "margin-right",
  "margin-bottom",
  "margin-left",
  "padding-top",
  "padding-right",
  "padding-bottom",
  "padding-left",
  "border-top-width",
  "border-right-width",
  "border-bottom-width",
  "border-left-width",
  "border-top-style",
  "border-right-style",
  "border-bottom-style",
  "border-left-style",
  "border-top-color",
  "border-right-color",
  "border-bottom-color",
  "border-left-color",
  "border-top-left-radius",
  "border-top-right-radius",
  "border-bottom-right-radius",
  "border-bottom-left-radius",
  "overflow-x",
  "overflow-y",
  "visibility",
  "opacity",
  "transform",
  "transform-origin",
  "vertical-align",
  "background-color",
  "background-image",
  "background-size",
  "background-position",
  "background-repeat",
  "box-shadow",
  // Flex and grid
  "flex-direction",
  "flex-wrap",
  "flex-grow",
  "flex-shrink",
  "flex-basis",
  "justify-content",
  "justify-items",
  "align-items",
  "align-self",
  "align-content",
  "order",
  "row-gap",
  "column-gap",
  "grid-template-columns",
  "grid-template-rows",
  "grid-auto-flow",
  "grid-column-start",
  "grid-column-end",
  "grid-row-start",
  "grid-row-end",
  // Tables
  "table-layout",
  "border-collapse",
  "border-spacing",
  "caption-side",
  "empty-cells",
  // Text
  "color",
  "font-family",
  "font-size",
  "font-weight",
  "font-style",
  "font-stretch",
  "font-variant-caps",
  "font-variant-numeric",
  "font-feature-settings",
  "font-kerning",
  "line-height",
  "letter-spacing",
  "word-spacing",
  "text-align",
  "text-indent",
  "text-transform",
  "text-decoration-line",
  "text-decoration-style",
  "text-decoration-color",
  "text-decoration-thickness",
  "text-underline-offset",
  "text-shadow",
  "text-overflow",
  "white-space",
  "white-space-collapse",
  "text-wrap-mode",
  "word-break",
  "overflow-wrap",
  "hyphens",
  "direction",
  "unicode-bidi",
  "tab-size",
  "text-rendering",
  "-webkit-font-smoothing",
  "list-style-type",
  "list-style-position",
  "content",
  // Images and SVG codes
  "object-fit",
  "object-position",
  "image-rendering",
  "shape-rendering",
  "fill",
  "fill-opacity",
  "fill-rule",
  "stroke",
  "stroke-width",
  "stroke-opacity",
  "stroke-linecap",
  "stroke-linejoin",
];

/** The bill's barcode block: its code is drawn into an SVG once the preview has mounted. */
export const RECEIPT_BARCODE_BLOCK_SELECTOR = "[data-receipt-barcode]";
/** The longest a capture waits for a preview's barcode to be drawn; one that never draws is captured without it. */
const CODES_DRAWN_LIMIT_MS = 1_000;
/** The longest a capture waits for the preview's pictures (a shop's logo) to arrive and decode. */
const PICTURES_LIMIT_MS = 2_000;

const loadHtmlToImage = loadedOnce<HtmlToImage>(() => import("html-to-image"));
const loadStyledCopy = loadedOnce(() => import("./styled-copy"));
let preloadScheduled = false;

/** Loads the capture library once, when the browser is idle, so the first print does not wait for it. */
export function preloadHtmlToImage(): void {
  if (preloadScheduled || typeof window === "undefined") return;
  preloadScheduled = true;
  const load = () => {
    Promise.all([loadHtmlToImage(), loadStyledCopy()]).catch((error: unknown) => {
      preloadScheduled = false;
      console.warn(CAPTURE_TEXTS.preloadSkipped, error);
    });
  };
  if (typeof window.requestIdleCallback === "function") {
    window.requestIdleCallback(load, { timeout: IDLE_PRELOAD_TIMEOUT_MS });
  } else {
    window.setTimeout(load, PRELOAD_FALLBACK_DELAY_MS);
  }
}

export function nextAnimationFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

export async function twoAnimationFrames(): Promise<void> {
  await nextAnimationFrame();
  await nextAnimationFrame();
}

/**
 * Whether every barcode block of the preview shows its drawn code: a block
 * still holding the placeholder, or an SVG not drawn yet, is pending; a code
 * that could not be drawn is hidden and pending no more.
 */
export function previewCodesDrawn(element: Element): boolean {
  for (const block of element.querySelectorAll(RECEIPT_BARCODE_BLOCK_SELECTOR)) {
    const svg = block.querySelector("svg");
    if (!svg) return false;
    const hidden = svg.parentElement instanceof HTMLElement && svg.parentElement.style.display === "none";
    if (svg.childElementCount === 0 && !hidden) return false;
  }
  return true;
}

/** `work`, or nothing once `ms` have passed: a capture goes on without what did not come in time. */
function withinLimit(work: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    void work.finally(() => {
      clearTimeout(timer);
      resolve();
    });
  });
}

/** The element's pictures loaded and decoded; a picture that fails shows as the browser shows it. */
function picturesDecoded(element: Element): Promise<void> {
  const pending = [...element.querySelectorAll("img")].map((image) => image.decode().catch(() => undefined));
  return withinLimit(Promise.all(pending), PICTURES_LIMIT_MS);
}

/** A page form that fits itself to its sheet once it is on the page (the GST A4 invoice). */
const SHEET_FITTED_FORM_SELECTOR = ".gst-a4-preview-frame";

/**
 * Waits for what a capture of the preview needs and nothing more: its web
 * fonts, its pictures decoded and its barcode drawn; layout itself is done
 * when the capture measures it. A freshly mounted page form also gets two
 * frames, in which it is fitted to its sheet (its own refit and the size
 * observer's).
 */
export async function waitForPreviewReady(element: Element, { fresh = true }: { fresh?: boolean } = {}): Promise<void> {
  const until = performance.now() + CODES_DRAWN_LIMIT_MS;
  await Promise.all([document.fonts?.ready, picturesDecoded(element)]);
  while (!previewCodesDrawn(element) && performance.now() < until) await nextAnimationFrame();
  if (fresh && element.querySelector(SHEET_FITTED_FORM_SELECTOR)) await twoAnimationFrames();
}

/** The paper width the element stands for: its own attribute, else its on-screen width. */
export function elementWidthMm(element: HTMLElement): number {
  const declared = Number(element.dataset.paperWidthMm);
  if (Number.isFinite(declared) && declared > 0) return declared;
  const px = element.getBoundingClientRect().width || element.offsetWidth;
  return Math.min(MAX_WIDTH_MM, Math.max(MIN_WIDTH_MM, px / PX_PER_MM));
}

/** The number of dots `widthMm` spans at `dpi`, at least one. */
export function dotsForWidth(widthMm: number, dpi: number): number {
  return Math.max(1, Math.round((dpi / 25.4) * widthMm));
}

/**
 * A copy of the element laid out alone at the paper's width, in plain black
 * on white and without font smoothing, so the capture does not depend on
 * where (or whether) the original shows.
 */
/** Marks a bill's paper frame as the preview a receipt may be captured from. */
const PREVIEW_ROOT_ATTRIBUTE = "data-receipt-preview-root";

function printClone(element: HTMLElement, widthMm: number): HTMLElement {
  const clone = element.cloneNode(true) as HTMLElement;
  clone.id = `${INVOICE_PREVIEW_ELEMENT_ID}-raster-clone`;
  // The copy is no preview: a print looking for the bill's preview must not find
  // it (it is removed as soon as the capture ends).
  for (const marked of [clone, ...clone.querySelectorAll<HTMLElement>(`[${PREVIEW_ROOT_ATTRIBUTE}]`)]) marked.removeAttribute(PREVIEW_ROOT_ATTRIBUTE);
  // A page scaled down to fit its panel on screen prints at its own size.
  for (const scaled of clone.querySelectorAll<HTMLElement>(`[${SCALED_PREVIEW_ATTRIBUTE}]`)) {
    scaled.removeAttribute(SCALED_PREVIEW_ATTRIBUTE);
    for (const property of ["transform", "transform-origin", "margin-bottom", "margin-left", "width"]) scaled.style.removeProperty(property);
  }
  Object.assign(clone.style, {
    position: "fixed",
    left: "0",
    top: "0",
    margin: "0",
    opacity: "1",
    visibility: "visible",
    zIndex: CLONE_Z_INDEX,
    background: "#ffffff",
    color: "#000000",
    width: `${widthMm}mm`,
    maxWidth: `${widthMm}mm`,
    height: "auto",
    overflow: "visible",
    textRendering: "optimizeSpeed",
  } satisfies Partial<CSSStyleDeclaration>);
  clone.style.setProperty("-webkit-font-smoothing", "none");
  clone.style.setProperty("font-smooth", "never");
  document.body.appendChild(clone);
  return clone;
}

interface PreparedCapture {
  node: HTMLElement;
  /** The picture's size in CSS pixels, as the capture options give it. */
  width: number;
  height: number;
  widthMm: number;
  targetWidthPx: number;
  options: CaptureOptions;
  done: () => void;
}

async function prepareCapture(element: HTMLElement, dpi: number, skipClone: boolean): Promise<PreparedCapture> {
  const widthMm = elementWidthMm(element);
  const node = skipClone ? element : printClone(element, widthMm);
  const done = () => {
    if (node !== element) node.remove();
  };
  try {
    // The copy lays out as soon as it is measured; only its pictures (the
    // copies load again, from the page's memory) and fonts come later.
    await Promise.all([document.fonts?.ready, node === element ? undefined : picturesDecoded(node)]);
    markPrintStep("cloned");
    const targetWidthPx = dotsForWidth(widthMm, dpi);
    const nodeWidth = node.getBoundingClientRect().width || node.offsetWidth || targetWidthPx;
    const width = Math.max(1, Math.ceil(nodeWidth));
    const height = Math.max(1, node.scrollHeight);
    const pixelRatio = Math.max(1, targetWidthPx / nodeWidth);
    return {
      node,
      width,
      height,
      widthMm,
      targetWidthPx,
      options: {
        backgroundColor: "#ffffff",
        pixelRatio,
        width,
        height,
        cacheBust: false,
        // The library keeps the first list it is given for the page: every capture passes the same one.
        includeStyleProperties: [...CAPTURE_STYLE_PROPERTIES],
      },
      done,
    };
  } catch (error) {
    done();
    throw error;
  }
}

// The web fonts a capture embeds, by the font families it uses. Finding and
// inlining them walks every style sheet and reads the font files: work that
// gives the same text for every print of the same kind of bill, so it is done
// once per page. A failure is forgotten, so the next print tries again.
const fontCssByFamilies = new Map<string, Promise<string>>();

function usedFontFamilies(node: HTMLElement): string {
  const families = new Set<string>();
  for (const element of [node, ...node.querySelectorAll("*")]) families.add(getComputedStyle(element).fontFamily);
  return [...families].sort().join("|");
}

async function withEmbeddedFonts(library: HtmlToImage, capture: PreparedCapture): Promise<CaptureOptions> {
  const key = usedFontFamilies(capture.node);
  let css = fontCssByFamilies.get(key);
  if (!css) {
    css = library.getFontEmbedCSS(capture.node, capture.options).catch((error: unknown) => {
      fontCssByFamilies.delete(key);
      throw error;
    });
    fontCssByFamilies.set(key, css);
  }
  return { ...capture.options, fontEmbedCSS: await css };
}

async function drawCapture(capture: PreparedCapture): Promise<HTMLCanvasElement> {
  const [library, styledCopy] = await Promise.all([loadHtmlToImage(), loadStyledCopy()]);
  const options = await withEmbeddedFonts(library, capture);
  const { width, height } = capture;
  const canvas =
    (await styledCopy.drawStyledCopy(capture.node, { ...options, width, height })) ??
    (await library.toCanvas(capture.node, options));
  markPrintStep("drawn");
  return canvas;
}

/** The element drawn on a canvas at `dpi` for its paper width, on white. */
export async function captureElementToCanvas(
  element: HTMLElement,
  dpi: number = THERMAL_DPI,
  { skipClone = false }: { skipClone?: boolean } = {},
): Promise<HTMLCanvasElement> {
  const capture = await prepareCapture(element, dpi, skipClone);
  try {
    return await drawCapture(capture);
  } finally {
    capture.done();
  }
}

/**
 * The element at `dpi` for its paper width, ready for a PDF page: its pixels
 * deflated once by the browser, never encoded as a picture file the PDF
 * library would decode and compress again. A PNG only where the browser has
 * no compressor of its own.
 */
export async function captureElementForPdf(element: HTMLElement, dpi: number = THERMAL_DPI): Promise<CapturedPage> {
  const capture = await prepareCapture(element, dpi, false);
  let canvas: HTMLCanvasElement;
  try {
    canvas = await drawCapture(capture);
  } finally {
    capture.done();
  }
  const measures = { widthMm: capture.widthMm, widthPx: canvas.width, heightPx: canvas.height };
  if (!canDeflateNatively()) return { ...measures, dataUrl: canvas.toDataURL("image/png") };
  const context = canvas.getContext("2d");
  if (!context) throw new Error(CAPTURE_TEXTS.noDrawingContext);
  const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
  markPrintStep("pixels");
  // The canvas's memory goes as soon as its pixels are read.
  canvas.width = 0;
  canvas.height = 0;
  const pixels = await deflateRgba(data, measures.widthPx, measures.heightPx);
  markPrintStep("deflated");
  return { ...measures, pixels };
}

export interface ElementPng {
  dataUrl: string;
  widthMm: number;
  widthPx: number;
  heightPx: number;
}

/** The element as a PNG at `dpi` for its paper width, on white (a bill's PDF page). */
export async function captureElementToPng(element: HTMLElement, dpi: number = THERMAL_DPI): Promise<ElementPng> {
  const capture = await prepareCapture(element, dpi, false);
  try {
    const library = await loadHtmlToImage();
    const dataUrl = await library.toPng(capture.node, await withEmbeddedFonts(library, capture));
    const ratio = capture.options.pixelRatio ?? 1;
    return {
      dataUrl,
      widthMm: capture.widthMm,
      widthPx: capture.targetWidthPx,
      heightPx: Math.round((capture.options.height ?? 0) * ratio),
    };
  } finally {
    capture.done();
  }
}
