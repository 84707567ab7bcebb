// The fixed grid carton label (100 x 50 mm at full scale) as HTML, and the
// small helpers shared by every label page: label/value cells and
// the type scale that fits a carton's text to its label.
import { drawBarcode, fitSvgToBox } from "./barcode-svg";
import { shopBarcodePrintPayload } from "./barcode-values";
import type { BundleLabelLines } from "./bundle-label-lines";
import { markBarcodeSvgInk } from "./code-svg";
import { escapeHtml } from "./html-text";
import { productLineFontsMm, splitProductLine } from "./label-template-text";

const SVG_NS = "http://www.w3.org/2000/svg";
const PX_PER_MM = 96 / 25.4;
export const LABEL_ACCENT_COLOR = "#e60000";

export interface LabelValue {
  label: string;
  value: string;
}

/** "QTY : 5 PCS" -> "QTY :" and "5 PCS"; the value is "—" when empty. */
export function parseLabelValue(text: string | null | undefined): LabelValue {
  const source = String(text ?? "").trim();
  const colon = source.indexOf(":");
  if (colon < 0) return { label: "", value: source || "—" };
  const value = source.slice(colon + 1).trim();
  return { label: source.slice(0, colon + 1).trim(), value: value || "—" };
}

function round3(value: number): number {
  return Math.round(value * 1000) / 1000;
}

/** The type scale of the grid label: the taller of its two columns fitted to the label's height. */
export function fitBundleLabel(widthMm: number, heightMm: number, lines: Partial<BundleLabelLines>, showBarcodeText: boolean): number {
  const available = heightMm - 3.8;
  const left = lines.leftLines ?? [];
  const part = lines.partNumber ? 1.02 * 3.05 + 0.18 : 0;
  const product = left.length > 0 ? left.length * (0.98 * 4.65 + 0.08) - 0.08 : 0;
  const leftColumn = part + product;
  let right = 7.2 + 0.25;
  if (lines.companyLine) right += 1.05 * 2.95 + 0.2 + (showBarcodeText ? 2.2 : 0);
  else if (showBarcodeText) right += 2.1;
  if (lines.mrpMain) right += 1.12 * 3.15 + 0.06;
  if (lines.mrpSub) right += 1.02 * 2.35 + 0.1;
  if (lines.qtyLine) right += 1.08 * 3.05 + 0.04;
  for (const meta of [lines.packMonthLine, lines.packByLine, lines.hsnLine]) if (meta) right += 1.08 * 2.95 + 0.02;
  const need = Math.max(leftColumn, right);

  let scale = 1;
  if (need > 0 && available > 0) {
    if (need > 1.02 * available) scale = Math.max(0.76, (0.98 * available) / need);
    else if (need < 0.72 * available) scale = Math.min(1.22, (0.9 * available) / need);
    else if (need < 0.86 * available) scale = Math.min(1.12, (0.88 * available) / need);
  }
  if ((lines.partNumber ?? "").length > 20 || left.some((line) => line.length > 24)) scale = Math.min(scale, 0.94);
  const rightLines = [lines.mrpMain, lines.mrpSub, lines.qtyLine, lines.packMonthLine, lines.packByLine, lines.hsnLine].filter(Boolean).length;
  if (left.length + (lines.partNumber ? 1 : 0) >= 4 && rightLines >= 4) scale = Math.min(scale, 1.08);
  if (widthMm < 94 || heightMm < 47) scale = Math.min(scale, widthMm / 100, heightMm / 50);
  return round3(Math.min(1.22, Math.max(0.76, scale)));
}

function svgWidth(svg: SVGSVGElement): number {
  const value = Number.parseFloat(svg.getAttribute("width") ?? "");
  return Number.isFinite(value) ? value : 0;
}

/** The carton barcode: modules sized so the code fills about 43 mm. "" when nothing could be drawn. */
export function tarnwickBarcodeSvg(code: unknown): string {
  if (typeof document === "undefined") return "";
  const { format, value } = shopBarcodePrintPayload(code);
  if (!value) return "";
  const svg = document.createElementNS(SVG_NS, "svg");
  if (!drawBarcode(svg, value, { format, width: 1.55, height: 19, margin: 0, displayValue: false })) return "";
  const measured = svgWidth(svg);
  const module = measured > 0 ? Math.min(2.35, Math.max(1.05, round3((1.55 * 43 * PX_PER_MM) / measured))) : 1.55;
  if (!drawBarcode(svg, value, { format, width: module, height: 19, margin: 2, displayValue: false })) return "";
  if (!svg.querySelector("rect, g")) return "";
  const width = svgWidth(svg);
  const height = Number.parseFloat(svg.getAttribute("height") ?? "") || 19;
  markBarcodeSvgInk(svg);
  fitSvgToBox(svg, width, height);
  return svg.outerHTML;
}

/** The part of a product line after its first "/", drawn in the accent colour. */
export function productLineAccent(line: string): { plain: string; accent: string } {
  const slash = line.indexOf("/");
  if (slash < 0 || slash === line.length - 1 || line.charAt(slash + 1) === "-") return { plain: line, accent: "" };
  return { plain: line.slice(0, slash + 1), accent: line.slice(slash + 1) };
}

/** The M.R.P line's "EACH" part (after "/-" and spaces), drawn in the accent colour. */
export function mrpAccent(line: string): { plain: string; accent: string } {
  const match = /^(.*?\/-[\s\u00a0]*)(EACH.*)$/s.exec(line);
  if (!match) return { plain: line, accent: "" };
  return { plain: match[1] as string, accent: match[2] as string };
}

export function accentHtml(parts: { plain: string; accent: string }): string {
  if (!parts.accent) return escapeHtml(parts.plain);
  return `${escapeHtml(parts.plain)}<span class="lt-accent" style="color:${LABEL_ACCENT_COLOR}">${escapeHtml(parts.accent)}</span>`;
}

function footerCell(text: string | null | undefined): string {
  if (!text || !text.trim()) return `<div class="tw-cell tw-cell-empty"></div>`;
  const { label, value } = parseLabelValue(text);
  return `<div class="tw-cell"><span class="tw-cell-label">${escapeHtml(label)}</span><span class="tw-cell-value">${escapeHtml(value)}</span></div>`;
}

export const TARNWICK_GRID_CSS = `
.tw-grid{position:relative;box-sizing:border-box;display:flex;flex-direction:column;background:#fff;color:#000;font-family:Arial,Helvetica,sans-serif;overflow:hidden;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.tw-top{display:flex;height:calc(36mm * var(--tw-k,1));border-bottom:0.3mm solid #000}
.tw-left{flex:1 1 50%;padding:calc(1.2mm * var(--tw-k,1)) calc(1.5mm * var(--tw-k,1));border-right:0.3mm solid #000;overflow:hidden}
.tw-right{flex:1 1 50%;padding:calc(1mm * var(--tw-k,1)) calc(1mm * var(--tw-k,1));display:flex;flex-direction:column;align-items:center;overflow:hidden;text-align:center}
.tw-part{font-weight:800;font-size:calc(4.6mm * var(--tw-scale,1));white-space:nowrap;overflow:hidden}
.tw-line{font-weight:800;line-height:1.05;white-space:nowrap;overflow:hidden}
.tw-line-second{display:block}
.tw-barcode{width:43mm;max-width:100%;height:10.2mm;display:flex;align-items:center;justify-content:center}
.tw-caption{font-weight:800;font-size:calc(5.4mm * var(--tw-k,1))}
.tw-mrp{font-weight:800;font-size:calc(3.15mm * var(--tw-scale,1))}
.tw-tax{font-weight:500;font-size:calc(2.35mm * var(--tw-scale,1))}
.tw-footer{flex:1;display:grid;grid-template-columns:1fr 1fr 1fr}
.tw-cell{display:flex;flex-direction:column;align-items:center;justify-content:center;border-right:0.3mm solid #000;font-size:calc(3.05mm * var(--tw-scale,1))}
.tw-cell:last-child{border-right:0}
.tw-cell-label{font-weight:600}
.tw-cell-value{font-weight:800}
`;

/** The grid carton label; every text escaped, the barcode SVG as drawn by `tarnwickBarcodeSvg`. */
export function tarnwickGridLabelHtml(
  barcode: string,
  lines: Partial<BundleLabelLines>,
  widthMm = 100,
  heightMm = 50,
  barcodeSvg = "",
): string {
  const k = Math.min(widthMm / 100, heightMm / 50);
  const scale = fitBundleLabel(widthMm, heightMm, lines, true);
  const left = (lines.leftLines ?? []).filter((line) => line.trim() !== "").slice(0, 3);
  const fonts = productLineFontsMm(left);
  const productHtml = left
    .map((line, index) => {
      const size = Math.round((fonts[index] ?? 4.65) * k * 100) / 100;
      const split = splitProductLine(line);
      const second = split.second ? `<span class="tw-line-second">${accentHtml({ plain: "", accent: split.second })}</span>` : "";
      return `<div class="tw-line" style="font-size:${size}mm">${escapeHtml(split.first)}${second}</div>`;
    })
    .join("");
  const part = lines.partNumber ? `<div class="tw-part">Part No: ${escapeHtml(lines.partNumber)}</div>` : "";
  const caption = lines.partNumber ? `<div class="tw-caption">${escapeHtml(lines.partNumber)}</div>` : "";
  const mrp = lines.mrpMain ? `<div class="tw-mrp">${accentHtml(mrpAccent(lines.mrpMain))}</div>` : "";
  const tax = lines.mrpSub ? `<div class="tw-tax">${escapeHtml(lines.mrpSub)}</div>` : "";
  return (
    `<div class="tw-grid" data-code="${escapeHtml(barcode)}" style="width:${widthMm}mm;height:${heightMm}mm;--tw-k:${round3(k)};--tw-scale:${scale}">` +
    `<div class="tw-top"><div class="tw-left">${part}${productHtml}</div>` +
    `<div class="tw-right"><div class="tw-barcode">${barcodeSvg}</div>${caption}${mrp}${tax}</div></div>` +
    `<div class="tw-footer">${footerCell(lines.qtyLine)}${footerCell(lines.packMonthLine)}${footerCell(lines.packByLine)}</div>` +
    `</div>`
  );
}
