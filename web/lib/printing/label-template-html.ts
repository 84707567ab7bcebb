// Label templates as HTML for browser sheets: the same boxes, in millimetres,
// that the printer renderers place in dots. Every text is escaped and every
// colour checked, so nothing in a template or a record can run in the page or
// restyle it. The root's border is drawn over the content (not around it),
// so millimetre positions start at the label's own corner, as in the printer
// languages.
import { type TemplateBarcodeOptions, templateBarcodeSvg } from "./barcode-svg";
import type { BundleLabelLines } from "./bundle-label-lines";
import { accentHtml, mrpAccent, productLineAccent, tarnwickBarcodeSvg, tarnwickGridLabelHtml } from "./label-grid-html";
import { escapeHtml } from "./html-text";
import { isProductLineField, type LabelBind, type LabelTemplate, type LabelTextElement, safeTemplateColor } from "./label-template-model";
import { elementsInDrawOrder } from "./label-template-printer";
import { fitTemplateFontMm, type LineFontsMm, previewTextFit, resolveTemplateText, splitProductLine } from "./label-template-text";

export const GRID_TEMPLATE_NEEDS_LINES = "tarnwick_grid_v1 requires split payload";

/** Draws a template barcode; a sheet passes a memo so that repeated labels draw their code once. */
export type TemplateBarcodeDrawer = (code: string, options: TemplateBarcodeOptions) => string;

export const LABEL_TEMPLATE_CSS = `
.lt-root{position:relative;box-sizing:border-box;border-radius:2.5mm;overflow:hidden;background:#fff;color:#000;font-family:Arial,Helvetica,sans-serif;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.lt-root::after{content:"";position:absolute;inset:0;border:0.35mm solid #000;border-radius:2.5mm;pointer-events:none}
.lt-el{position:absolute;box-sizing:border-box;margin:0}
.lt-text{display:flex;align-items:center;white-space:nowrap;line-height:1.05;overflow:hidden}
.lt-text.lt-stack{flex-direction:column;justify-content:center;align-items:stretch;line-height:1.08}
.lt-stack>span{display:block;white-space:nowrap}
.lt-left{justify-content:flex-start;text-align:left}
.lt-center{justify-content:center;text-align:center}
.lt-right{justify-content:flex-end;text-align:right}
.lt-barcode-slot{display:flex;flex-direction:column;align-items:center;justify-content:flex-start;overflow:hidden}
.lt-barcode-frame{width:100%;display:flex;align-items:center;justify-content:center;overflow:hidden}
.lt-caption{font-weight:800;line-height:1;white-space:nowrap;text-align:center}
.lt-full{position:relative;box-sizing:border-box;overflow:hidden;background:#fff}
`;

function mm(value: number): string {
  return `${Math.round(value * 1000) / 1000}mm`;
}

function boxStyle(element: { x: number; y: number; w: number; h: number }): string {
  return `left:${mm(element.x)};top:${mm(element.y)};width:${mm(element.w)};height:${mm(element.h)}`;
}

function textHtml(element: LabelTextElement, text: string): string {
  if (element.bind === "mrpMain") return accentHtml(mrpAccent(text));
  if (isProductLineField(element.bind)) return accentHtml(productLineAccent(text));
  return escapeHtml(text);
}

function renderText(element: LabelTextElement, bind: Partial<LabelBind>, lineFonts: LineFontsMm): string {
  const text = resolveTemplateText(element, bind);
  if (!text) return "";
  const split = isProductLineField(element.bind) ? splitProductLine(text) : null;
  const longest = split?.second && split.second.length > split.first.length ? split.second : (split?.first ?? text);
  const fit = previewTextFit(element.w, longest, fitTemplateFontMm(element, text, lineFonts));
  const color = safeTemplateColor(element.color) ?? "#000000";
  const wrap = fit.wrap ? ";white-space:normal;flex-wrap:wrap;align-content:center" : "";
  const style = `${boxStyle(element)};font-size:${mm(fit.fontMm)};font-weight:${element.fontWeight ?? 800};color:${color}${wrap}`;
  const id = escapeHtml(element.id);
  if (split?.second) {
    return (
      `<p class="lt-el lt-text lt-stack lt-${element.align}" data-element-id="${id}" style="${style}">` +
      `<span>${textHtml(element, split.first)}</span><span>${textHtml(element, split.second)}</span></p>`
    );
  }
  return `<p class="lt-el lt-text lt-${element.align}" data-element-id="${id}" style="${style}">${textHtml(element, text)}</p>`;
}

/**
 * The template at its own size in millimetres; the older grid engine draws as
 * the grid carton label, which needs the label's lines.
 */
export function renderTemplateHtml(
  template: LabelTemplate,
  bind: Partial<LabelBind>,
  splitLines: Partial<BundleLabelLines> | null | undefined,
  lineFonts: LineFontsMm = {},
  drawBarcode: TemplateBarcodeDrawer = templateBarcodeSvg,
): string {
  if (template.engine === "tarnwick_grid_v1") {
    if (!splitLines) throw new Error(GRID_TEMPLATE_NEEDS_LINES);
    const code = bind.barcode ?? "";
    return tarnwickGridLabelHtml(code, splitLines, template.widthMm, template.heightMm, tarnwickBarcodeSvg(code));
  }
  const parts: string[] = [];
  for (const element of elementsInDrawOrder(template)) {
    const id = escapeHtml(element.id);
    if (element.type === "rect") {
      const fill = safeTemplateColor(element.fill) ?? "transparent";
      const stroke = safeTemplateColor(element.stroke);
      const border = stroke ? `;border:${mm(element.strokeWidthMm ?? 0.3)} solid ${stroke}` : "";
      parts.push(
        `<div class="lt-el lt-rect" data-element-id="${id}" style="${boxStyle(element)};background:${fill}${border};border-radius:${mm(element.radiusMm ?? 0)}"></div>`,
      );
    } else if (element.type === "barcode") {
      const captionHeight = element.captionBind ? 3.2 : 0;
      const svg = drawBarcode(bind.barcode ?? "", {
        widthMm: element.w,
        heightMm: element.captionBind ? Math.max(4, element.h - captionHeight) : element.h,
        ...element.scanSafe,
      });
      let caption = "";
      if (element.captionBind === "barcode" && bind.barcode) {
        const captionFit = previewTextFit(element.w, bind.barcode, Math.max(1.5, Math.min(0.4 * element.h, 8)));
        caption = `<div class="lt-caption" style="font-size:${mm(captionFit.fontMm)}">${escapeHtml(bind.barcode)}</div>`;
      } else if (element.captionBind === "partNumber" && bind.partNumberCaption) {
        caption = `<div class="lt-caption" style="font-size:5.4mm">${escapeHtml(bind.partNumberCaption)}</div>`;
      }
      const frameHeight = element.captionBind ? Math.max(4, element.h - captionHeight) : element.h;
      parts.push(
        `<div class="lt-el lt-barcode-slot" data-element-id="${id}" style="${boxStyle(element)}">` +
          `<div class="lt-barcode-frame" style="height:${mm(frameHeight)}">${svg}</div>${caption}</div>`,
      );
    } else {
      parts.push(renderText(element, bind, lineFonts));
    }
  }
  return `<div class="lt-root" style="width:${mm(template.widthMm)};height:${mm(template.heightMm)}">${parts.join("")}</div>`;
}

/** The full-label box a sheet cell holds. */
export function wrapTemplateLabelHtml(html: string, widthMm: number, heightMm: number): string {
  return `<div class="lt-full" style="width:${mm(widthMm)};height:${mm(heightMm)}">${html}</div>`;
}
