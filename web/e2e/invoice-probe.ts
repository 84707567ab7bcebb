// Loaded into a blank page under test (bundled by e2e/browser.ts): draws the
// application's QR codes, barcodes and GST A4 form in the browser, and hands
// back pixels and measurements for the test to check.
import { createElement } from "react";
import { createRoot } from "react-dom/client";

import { GstA4PreviewFrame } from "@/components/invoices/gst-a4-preview-frame";
import { ShopBarcode, type ShopBarcodeProps } from "@/components/printing/shop-barcode";
import { renderGstA4InvoiceHtml } from "@/lib/invoices/gst-a4-invoice";
import { fillGstA4Page } from "@/lib/invoices/gst-a4-page-fill";
import { fixtureTemplate, longTaxBill } from "@/lib/invoices/invoice-fixtures";
import { templateBarcodeSvg, type TemplateBarcodeOptions } from "@/lib/printing/barcode-svg";
import { qrCodeSvg } from "@/lib/printing/code-svg";

export interface Pixels {
  width: number;
  height: number;
  /** One grey value per pixel, row by row. */
  luminance: number[];
}

/** Draws SVG markup on a white canvas at `scale` times its size, without smoothing. */
export async function rasterize(markup: string, scale: number): Promise<Pixels> {
  const svg = new DOMParser().parseFromString(markup, "image/svg+xml").documentElement;
  const viewBox = (svg.getAttribute("viewBox") ?? "").split(/\s+/).map(Number);
  const baseWidth = Number.parseFloat(svg.getAttribute("width") ?? "") || viewBox[2] || 100;
  const baseHeight = Number.parseFloat(svg.getAttribute("height") ?? "") || viewBox[3] || 100;
  const naturalWidth = svg.getAttribute("width")?.endsWith("%") ? (viewBox[2] ?? 100) : baseWidth;
  const naturalHeight = svg.getAttribute("height") ? baseHeight : (viewBox[3] ?? baseHeight);
  const quiet = 20;
  const width = Math.round(naturalWidth * scale);
  const height = Math.round(naturalHeight * scale);
  svg.setAttribute("width", String(width));
  svg.setAttribute("height", String(height));
  svg.setAttribute("style", "");
  const image = new Image();
  const loaded = new Promise<void>((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error("the SVG did not load as an image"));
  });
  image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(new XMLSerializer().serializeToString(svg))}`;
  await loaded;
  const canvas = document.createElement("canvas");
  canvas.width = width + 2 * quiet;
  canvas.height = height + 2 * quiet;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("no 2D canvas");
  context.imageSmoothingEnabled = false;
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, quiet, quiet, width, height);
  const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
  const luminance: number[] = new Array(canvas.width * canvas.height);
  for (let pixel = 0; pixel < luminance.length; pixel += 1) {
    luminance[pixel] = Math.round((data[pixel * 4]! + 2 * data[pixel * 4 + 1]! + data[pixel * 4 + 2]!) / 4);
  }
  return { width: canvas.width, height: canvas.height, luminance };
}

/** Waits, a frame at a time for at most a second, until the check holds. */
async function settle(check: () => boolean): Promise<void> {
  const deadline = performance.now() + 1000;
  while (!check() && performance.now() < deadline) {
    await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
  }
}

function stage(): HTMLElement {
  document.body.innerHTML = "";
  const host = document.createElement("div");
  document.body.append(host);
  return host;
}

const probe = {
  async qr(text: string, widthPx: number, scale: number): Promise<{ markup: string | null; pixels: Pixels | null }> {
    const markup = qrCodeSvg(text, widthPx);
    return { markup, pixels: markup ? await rasterize(markup, scale) : null };
  },

  async templateBarcode(
    code: string,
    options: TemplateBarcodeOptions,
    scale: number,
  ): Promise<{ markup: string; pixels: Pixels | null }> {
    const markup = templateBarcodeSvg(code, options);
    return { markup, pixels: markup ? await rasterize(markup, scale) : null };
  },

  async shopBarcode(props: ShopBarcodeProps, scale: number): Promise<{ markup: string; pixels: Pixels | null }> {
    const host = stage();
    const root = createRoot(host);
    root.render(createElement(ShopBarcode, props));
    await settle(() => host.querySelector("svg rect") !== null);
    const svg = host.querySelector("svg");
    const markup = svg && svg.querySelector("rect") ? svg.outerHTML : "";
    const pixels = markup ? await rasterize(markup, scale) : null;
    root.unmount();
    return { markup, pixels };
  },

  /** A bill of `lineCount` lines as the GST A4 form, filled to its page. */
  fillGstA4(lineCount: number, paperSize: "A4" | "A4_HALF") {
    const host = stage();
    const { html } = renderGstA4InvoiceHtml({
      invoice: longTaxBill(lineCount),
      template: fixtureTemplate({ paperSize }),
      paperSize,
    });
    host.innerHTML = html;
    const result = fillGstA4Page(host);
    const form = host.querySelector<HTMLElement>(".invoice-outer")!;
    const root = host.querySelector<HTMLElement>(".gst-a4-invoice-root")!;
    const fillers = Array.from(host.querySelectorAll<HTMLElement>(".item-fill-cell"));
    const footerCells = Array.from(host.querySelectorAll<HTMLElement>(".inv-footer td"));
    return {
      result,
      formHeight: form.getBoundingClientRect().height,
      rootHeight: root.getBoundingClientRect().height,
      fillerHeights: [...new Set(fillers.map((cell) => cell.getBoundingClientRect().height))],
      fillerStyles: [...new Set(fillers.map((cell) => cell.style.height))],
      footerStyles: [...new Set(footerCells.map((cell) => cell.style.height))],
      formOverflow: form.style.overflow,
    };
  },

  /** The preview frame in a panel of the given width; answers the frame's transform. */
  async previewFrame(panelWidthPx: number, mode: "fit" | "natural"): Promise<string> {
    const host = stage();
    host.style.width = `${panelWidthPx}px`;
    const { html } = renderGstA4InvoiceHtml({ invoice: longTaxBill(3), template: fixtureTemplate() });
    const root = createRoot(host);
    root.render(createElement(GstA4PreviewFrame, { html, previewScale: mode }));
    await settle(() => host.querySelector(".gst-a4-invoice-root") !== null);
    // The frame refits on the next animation frame and on resize: let those run.
    for (let frame = 0; frame < 3; frame += 1) await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
    const transform = host.querySelector<HTMLElement>(".gst-a4-preview-frame")?.style.transform ?? "";
    root.unmount();
    return transform;
  },
};

export type InvoiceProbe = typeof probe;

(window as unknown as { __invoiceProbe: InvoiceProbe }).__invoiceProbe = probe;
