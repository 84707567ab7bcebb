// Barcodes drawn into SVG with the barcode generator: the on-screen bill and
// item barcodes, and the module-fitted barcode of label templates.
import JsBarcode from "jsbarcode";

import { type BarcodeFormat, shopBarcodePrintPayload } from "./barcode-values";
import { markBarcodeSvgInk } from "./code-svg";

const SVG_NS = "http://www.w3.org/2000/svg";

/** The bill barcode wrapper, kept within 50 or 48 mm so that it fits an 80 or 58 mm roll. */
export const INVOICE_BARCODE_CLASS_50 = "invoice-barcode-50mm";
export const INVOICE_BARCODE_CLASS_48 = "invoice-barcode-48mm";

export interface BarcodeRenderOptions {
  height: number;
  width: number;
  fontSize: number;
  lineColor: string;
  background: string;
  displayValue: boolean;
}

export function barcodeRenderOptions(heightPx: number, barWidth: number, showText: boolean): BarcodeRenderOptions {
  return {
    height: Math.min(52, Math.max(36, Math.round(1.15 * heightPx))),
    width: barWidth >= 2 ? 1.85 : Math.max(1.5, barWidth),
    fontSize: 10,
    lineColor: "#000000",
    background: "#ffffff",
    displayValue: showText,
  };
}

/** Crisp bars at their natural width, never wider than the paper allows. */
export function barcodeSvgStyle(maxWidthMm = 50): string {
  return `display:block;width:auto;max-width:${maxWidthMm}mm;shape-rendering:crispEdges;image-rendering:pixelated`;
}

export interface DrawBarcodeOptions {
  format: BarcodeFormat;
  width: number;
  height: number;
  margin: number;
  displayValue: boolean;
  fontSize?: number;
}

/**
 * Draws the value into the SVG; a value the generator refuses in the chosen
 * format is drawn as Code 128. False when nothing could be drawn.
 */
export function drawBarcode(svg: SVGSVGElement, value: string, options: DrawBarcodeOptions): boolean {
  const attempt = (format: BarcodeFormat): boolean => {
    let valid = true;
    try {
      while (svg.firstChild) svg.removeChild(svg.firstChild);
      JsBarcode(svg, value, {
        format,
        width: options.width,
        height: options.height,
        margin: options.margin,
        displayValue: options.displayValue,
        fontSize: options.fontSize ?? 10,
        lineColor: "#000000",
        background: "#ffffff",
        valid: (ok: boolean) => {
          valid = ok;
        },
      });
    } catch {
      return false;
    }
    return valid;
  };
  if (!value) return false;
  if (attempt(options.format)) return true;
  return options.format !== "CODE128" && attempt("CODE128");
}

export interface TemplateBarcodeOptions {
  widthMm: number;
  heightMm: number;
  minModuleWidth?: number;
  maxModuleWidth?: number;
  quietZoneMm?: number;
  barHeightRatio?: number;
  widthFillRatio?: number;
}

const MEASURE_MODULE = 1.55;
const PX_PER_MM = 96 / 25.4;
const FITTED_STYLE = "display:block;width:100%;height:auto;max-width:100%;max-height:100%;margin:0 auto;overflow:hidden";

function attributeNumber(svg: Element, name: string): number {
  const value = Number.parseFloat(svg.getAttribute(name) ?? "");
  return Number.isFinite(value) ? value : 0;
}

/** Scales with its box: a view box from its own size, centred, full width, natural height. */
export function fitSvgToBox(svg: SVGSVGElement, width: number, height: number): void {
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  svg.setAttribute("preserveAspectRatio", "xMidYMid meet");
  svg.setAttribute("width", "100%");
  svg.removeAttribute("height");
  svg.setAttribute("style", FITTED_STYLE);
}

/** A label template's barcode: modules sized to fill the label's width within the printable limits. */
export function templateBarcodeSvg(code: unknown, options: TemplateBarcodeOptions): string {
  if (typeof document === "undefined") return "";
  const { format, value } = shopBarcodePrintPayload(code);
  if (!value) return "";
  const barHeight = Math.max(
    22,
    Math.round(options.heightMm * PX_PER_MM * Math.min(1, (options.barHeightRatio ?? 0.82) + 0.06)),
  );
  const minModule = options.minModuleWidth ?? 1.35;
  const maxModule = options.maxModuleWidth ?? 2.85;
  const margin = Math.round((options.quietZoneMm ?? 0.4) * PX_PER_MM);
  const svg = document.createElementNS(SVG_NS, "svg");

  let module = minModule;
  if (drawBarcode(svg, value, { format, width: MEASURE_MODULE, height: barHeight, margin: 0, displayValue: false })) {
    const measured = attributeNumber(svg, "width");
    if (measured > 0) {
      const target = options.widthMm * (options.widthFillRatio ?? 0.96) * PX_PER_MM;
      const fitted = Math.round((target / measured) * MEASURE_MODULE * 1000) / 1000;
      module = Math.min(maxModule, Math.max(minModule, fitted));
    }
  }
  if (!drawBarcode(svg, value, { format, width: module, height: barHeight, margin, displayValue: false })) return "";
  if (!svg.querySelector("rect, g")) return "";
  const width = attributeNumber(svg, "width") || Math.max(80, Math.round(module * Math.max(12, value.length) * 11));
  const height = attributeNumber(svg, "height") || barHeight;
  markBarcodeSvgInk(svg);
  fitSvgToBox(svg, width, height);
  return svg.outerHTML;
}
