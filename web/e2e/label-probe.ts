// Loaded into a blank page under test (bundled by e2e/browser.ts): builds
// label sheets and template labels with the application's own modules, mounts
// the designer preview, and hands back markup and measurements.
import { createElement } from "react";
import { createRoot } from "react-dom/client";

import { medianMilliseconds } from "@/bench/timings";
import { LabelTemplatePreview } from "@/components/printing/label-template-preview";
import { BUILTIN_FULL_TEMPLATE_ID, type LabelBind, type LabelTemplate, LABEL_BIND_LABELS } from "@/lib/printing/label-template-model";
import { LABEL_TEMPLATE_CSS, renderTemplateHtml, wrapTemplateLabelHtml } from "@/lib/printing/label-template-html";
import { fitTemplateBarcode, renderTemplateTspl, renderTemplateZpl } from "@/lib/printing/label-template-printer";
import { downloadLabelSheetHtml, labelSheetHtml, wholesaleLabelSheetHtml } from "@/lib/printing/label-sheets";
import { sampleLabel, sampleTemplateDocument } from "@/tests/support/label-template-samples";

import { type Pixels, rasterize } from "./invoice-probe";

export interface ElementBox {
  id: string;
  left: number;
  top: number;
  right: number;
  bottom: number;
  bars: { left: number; right: number; top: number; bottom: number } | null;
}

export interface TemplateDrawing {
  zpl: string[];
  tspl: string[];
  /** Element boxes in CSS pixels from the label's own corner. */
  boxes: ElementBox[];
  /** Barcode modules and paddings the printer renderers chose, by element id. */
  fits: Record<string, { paddingDots: number; widthDots: number }>;
  barcodePixels: Pixels | null;
}

function stage(): HTMLElement {
  document.body.innerHTML = "";
  document.body.style.margin = "0";
  const host = document.createElement("div");
  document.body.append(host);
  return host;
}

async function frames(count: number): Promise<void> {
  for (let frame = 0; frame < count; frame += 1) await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
}

const probe = {
  /** The median time of the wholesale sheet of `count` full carton labels on their die, as the page builds them. */
  benchWholesaleSheet(count: number, samples: number): number {
    const shared = sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID).labelTemplate;
    const documents = Array.from({ length: count }, (_, index) => ({
      ...sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID, 1, index % 2 === 0 ? "8901030865121" : `HL-2041-${index}`),
      labelTemplate: shared,
    }));
    return medianMilliseconds(() => wholesaleLabelSheetHtml("full", documents, "die_100x50_1up"), samples, 5);
  },

  labelSheet(size: "small" | "full", name: string, copies: number): string {
    return labelSheetHtml(size, { name, barcode: "8901030865121", priceLabel: "₹499", branding: { shopName: "Sharma Cloth", brandName: null, logoUrl: null } }, copies);
  },

  wholesaleSheet(templateId: string, copies: number, stockId: string, side: "left" | "right" | "both", hostile: boolean): string {
    const document = sampleTemplateDocument(templateId, copies);
    if (!hostile) return wholesaleLabelSheetHtml("full", [document], stockId, side);
    const attack = `<img src=x onerror=alert(1)>'"`;
    const template = document.labelTemplate as LabelTemplate;
    const poisoned = {
      ...template,
      elements: template.elements.map((element) =>
        element.type === "text" ? { ...element, color: "red;background:url(https://x)" } : element.type === "rect" ? { ...element, fill: "red;background:url(https://x)" } : element,
      ),
    };
    const bind = { ...(document.labelBind as LabelBind), productLine1: attack, qtyLine: attack };
    return wholesaleLabelSheetHtml("full", [{ ...document, name: attack, labelTemplate: poisoned, labelBind: bind }], stockId, side);
  },

  async downloadSheet(size: "small" | "full", name: string, copies: number): Promise<string> {
    return downloadLabelSheetHtml(size, { name, barcode: "8901030865121", priceLabel: "₹499", branding: { shopName: "Sharma Cloth", brandName: null, logoUrl: null } }, copies);
  },

  shopSheetWithHostileName(): string {
    return probe.labelSheet("small", `<img src=x onerror=alert(1)>'"`, 2);
  },

  async drawTemplate(templateId: string, barcode: string): Promise<TemplateDrawing> {
    const { template, bind, lines, lineFonts } = sampleLabel(templateId, barcode);
    const host = stage();
    host.innerHTML = `<style>${LABEL_TEMPLATE_CSS}</style>${wrapTemplateLabelHtml(renderTemplateHtml(template, bind, lines, lineFonts), template.widthMm, template.heightMm)}`;
    await frames(2);
    const root = host.querySelector<HTMLElement>(".lt-root")!.getBoundingClientRect();
    const boxes = [...host.querySelectorAll<HTMLElement>("[data-element-id]")].map((element) => {
      const box = element.getBoundingClientRect();
      const svg = element.querySelector("svg");
      const inkRects = svg ? [...svg.querySelectorAll("rect")].filter((rect) => (rect.getAttribute("class") ?? "").includes("ink") || rect.getAttribute("fill") === "#000000" || rect.style.fill === "rgb(0, 0, 0)") : [];
      let bars: ElementBox["bars"] = null;
      if (inkRects.length > 0) {
        const rects = inkRects.map((rect) => rect.getBoundingClientRect()).filter((rect) => rect.width > 0);
        bars = {
          left: Math.min(...rects.map((rect) => rect.left)) - root.left,
          right: Math.max(...rects.map((rect) => rect.right)) - root.left,
          top: Math.min(...rects.map((rect) => rect.top)) - root.top,
          bottom: Math.max(...rects.map((rect) => rect.bottom)) - root.top,
        };
      }
      return { id: element.dataset.elementId ?? "", left: box.left - root.left, top: box.top - root.top, right: box.right - root.left, bottom: box.bottom - root.top, bars };
    });
    const fits: TemplateDrawing["fits"] = {};
    for (const element of template.elements) {
      if (element.type === "barcode") {
        const fit = fitTemplateBarcode(element, bind.barcode, element);
        fits[element.id] = { paddingDots: fit.paddingDots, widthDots: fit.widthDots };
      }
    }
    const svg = host.querySelector(".lt-barcode-frame svg");
    const barcodePixels = svg ? await rasterize(svg.outerHTML, 3) : null;
    return { zpl: renderTemplateZpl(template, bind, lineFonts), tspl: renderTemplateTspl(template, bind, lineFonts), boxes, fits, barcodePixels };
  },

  async preview(templateId: string, bind: Partial<LabelBind>, designMode: boolean) {
    const { template } = sampleLabel(templateId);
    const host = stage();
    const root = createRoot(host);
    root.render(createElement(LabelTemplatePreview, { template, bind, designMode }));
    await frames(4);
    const texts = [...host.querySelectorAll<HTMLElement>("[data-element-id]")].map((element) => ({
      id: element.dataset.elementId ?? "",
      text: element.textContent ?? "",
      fontMm: element.dataset.fontMm ? Number(element.dataset.fontMm) : null,
      placeholder: element.dataset.placeholder === "true",
      fits: element.scrollWidth <= element.clientWidth + 0.5,
    }));
    root.unmount();
    return { texts, bindLabels: LABEL_BIND_LABELS };
  },
};

export type LabelProbe = typeof probe;

(window as unknown as { __labelProbe: LabelProbe }).__labelProbe = probe;
