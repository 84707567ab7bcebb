// QR codes and barcodes drawn as SVG for previews, receipts and HTML labels.
// Print styles recolour codes through the ink and background classes, so every
// drawn part carries one of them.
import QRCode from "qrcode";

export const INVOICE_CODE_SVG_CLASS = "invoice-code-svg";
export const INVOICE_CODE_INK_CLASS = "invoice-code-ink";
export const INVOICE_CODE_BG_CLASS = "invoice-code-bg";

const QR_SVG_STYLE = "display:block;width:100%;height:100%";
const QR_MARGIN_MODULES = 1;

/** The dark modules as horizontal runs, one stroke per run, half a module down. */
function moduleRuns(data: Uint8Array, size: number, margin: number): string {
  let path = "";
  for (let row = 0; row < size; row += 1) {
    let col = 0;
    while (col < size) {
      if (!data[row * size + col]) {
        col += 1;
        continue;
      }
      const start = col;
      while (col < size && data[row * size + col]) col += 1;
      path += `M${start + margin} ${row + margin + 0.5}h${col - start}`;
    }
  }
  return path;
}

/** A QR code (level M, 1-module margin) as SVG markup of the given width; null for blank text or a failure. */
export function qrCodeSvg(text: string | null | undefined, widthPx: number): string | null {
  const value = text ?? "";
  if (value.trim() === "") return null;
  try {
    const { modules } = QRCode.create(value, { errorCorrectionLevel: "M" });
    const size = modules.size;
    const total = size + 2 * QR_MARGIN_MODULES;
    const width = Math.max(1, Math.round(widthPx));
    return (
      `<svg xmlns="http://www.w3.org/2000/svg" class="${INVOICE_CODE_SVG_CLASS}" style="${QR_SVG_STYLE}" ` +
      `width="${width}" height="${width}" viewBox="0 0 ${total} ${total}" shape-rendering="crispEdges">` +
      `<path class="${INVOICE_CODE_BG_CLASS}" fill="#ffffff" d="M0 0h${total}v${total}H0z"/>` +
      `<path class="${INVOICE_CODE_INK_CLASS}" stroke="#000000" d="${moduleRuns(modules.data, size, QR_MARGIN_MODULES)}"/>` +
      `</svg>`
    );
  } catch {
    return null;
  }
}

const WHITE = new Set(["#fff", "#ffffff", "white"]);
const BLACK = new Set(["#000", "#000000", "black"]);

function colourOf(element: Element, attribute: "fill" | "stroke"): string {
  const fromStyle = element.getAttribute("style")?.match(new RegExp(`(?:^|;)\\s*${attribute}\\s*:\\s*([^;]+)`))?.[1];
  return (element.getAttribute(attribute) ?? fromStyle ?? "").trim().toLowerCase();
}

/** The fill a shape is drawn with: its own, else the nearest group's (the generator fills whole groups of bars). */
function effectiveFill(element: Element, svg: Element): string {
  for (let node: Element | null = element; node && node !== svg; node = node.parentElement) {
    const fill = colourOf(node, "fill");
    if (fill) return fill;
  }
  return "";
}

/** Classes the generator's output: the first white rect is the background, black bars, texts and strokes ink. */
export function markBarcodeSvgInk(svg: Element): void {
  svg.classList.add(INVOICE_CODE_SVG_CLASS);
  let backgroundMarked = false;
  for (const rect of Array.from(svg.querySelectorAll("rect"))) {
    const fill = effectiveFill(rect, svg);
    if (!backgroundMarked && WHITE.has(fill)) {
      rect.classList.add(INVOICE_CODE_BG_CLASS);
      backgroundMarked = true;
    } else if (BLACK.has(fill)) {
      rect.classList.add(INVOICE_CODE_INK_CLASS);
    }
  }
  for (const text of Array.from(svg.querySelectorAll("text"))) text.classList.add(INVOICE_CODE_INK_CLASS);
  for (const path of Array.from(svg.querySelectorAll("path"))) {
    if (BLACK.has(colourOf(path, "stroke"))) path.classList.add(INVOICE_CODE_INK_CLASS);
  }
}
