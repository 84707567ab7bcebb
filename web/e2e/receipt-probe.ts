// Loaded into a blank page under test (bundled by e2e/browser.ts): prints a
// fixed bill through both thermal renderers in the browser and hands back the
// printer bytes, the values its codes must scan to, and timings for the
// benchmark.
import { toCanvas } from "html-to-image";

import { mountReceiptPreviewForCapture } from "@/components/invoices/receipt-capture-mount";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { fixtureTemplate, longTaxBill } from "@/lib/invoices/invoice-fixtures";
import { buildReceiptDocument } from "@/lib/invoices/receipt-document";
import { preloadReceiptImages, rasterFromLayout, rasterFromPreview } from "@/lib/invoices/receipt-raster";
import { encodeEscPosRaster } from "@/lib/printing/escpos-stream";
import { INVOICE_PREVIEW_ELEMENT_ID } from "@/lib/printing/print-layout";
import { oneBitReceiptImage, RECEIPT_THRESHOLD } from "@/lib/printing/thermal-raster";

const PRINTER_CONFIG = { receipt: { autoCut: true, openCashDrawer: false } };
const template = fixtureTemplate({ paperSize: "80mm", showBarcode: true });

function fixedBill(lineCount: number): InvoiceDoc {
  return { ...longTaxBill(lineCount), billNumber: "TT/2026/000042" };
}

export interface PrintedReceipt {
  bytes: number[];
  barcodeValue: string | null;
  upiUri: string | null;
}

function documentOf(invoice: InvoiceDoc) {
  return buildReceiptDocument({ invoice, template });
}

async function printByLayout(lineCount: number, paper: "58mm" | "80mm" = "80mm"): Promise<PrintedReceipt> {
  const document = buildReceiptDocument({ invoice: fixedBill(lineCount), template: { ...template, paperSize: paper } });
  const bytes = await rasterFromLayout({ document, thermalPaper: paper, printerConfig: PRINTER_CONFIG });
  return { bytes: Array.from(bytes), barcodeValue: document.barcode?.value ?? null, upiUri: document.upiQr?.uri ?? null };
}

/** The printer bytes of the bill's preview, mounted off-screen and captured. */
async function previewBytes(invoice: InvoiceDoc): Promise<Uint8Array> {
  const capture = await mountReceiptPreviewForCapture({ invoice, template, paperSize: "80mm", allowLivePreview: false });
  try {
    return await rasterFromPreview({ element: capture.element, thermalPaper: "80mm", printerConfig: PRINTER_CONFIG });
  } finally {
    capture.cleanup();
  }
}

async function printByPreview(lineCount: number, _paper: "80mm" = "80mm"): Promise<PrintedReceipt> {
  const invoice = fixedBill(lineCount);
  const document = documentOf(invoice);
  const bytes = await previewBytes(invoice);
  return { bytes: Array.from(bytes), barcodeValue: document.barcode?.value ?? null, upiUri: document.upiQr?.uri ?? null };
}

/** The error text of capturing a plain block of one colour, or null when it printed. */
async function captureOfColour(colour: string): Promise<string | null> {
  return captureOfBlock({ height: "120mm", background: colour });
}

/**
 * The error text of capturing a white block whose only ink is a thick outline
 * (a property no bill uses, so the capture copies it only when it copies every
 * property), or null when it printed.
 */
async function captureOfOutline(): Promise<string | null> {
  // From a stylesheet: inline styles travel with the copied element whatever the capture copies.
  const sheet = document.createElement("style");
  sheet.textContent = ".probe-outlined { outline: 6mm solid #000000; outline-offset: -6mm; }";
  document.head.appendChild(sheet);
  try {
    return await captureOfBlock({ height: "120mm" }, "probe-outlined");
  } finally {
    sheet.remove();
  }
}

async function captureOfBlock(contentStyle: Partial<CSSStyleDeclaration>, contentClass = ""): Promise<string | null> {
  const element = document.createElement("div");
  element.id = INVOICE_PREVIEW_ELEMENT_ID;
  element.dataset.paperWidthMm = "80";
  Object.assign(element.style, { width: "80mm" });
  // The capture paints the root white, as paper; the ink is the content's.
  const content = document.createElement("div");
  Object.assign(content.style, contentStyle);
  content.className = contentClass;
  element.appendChild(content);
  document.body.appendChild(element);
  try {
    await rasterFromPreview({ element, thermalPaper: "80mm" });
    return null;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  } finally {
    element.remove();
  }
}

async function timings(run: () => Promise<unknown>, runs: number): Promise<number[]> {
  const result: number[] = [];
  for (let index = 0; index < runs; index += 1) {
    const start = performance.now();
    await run();
    result.push(performance.now() - start);
  }
  return result;
}

/**
 * Makes every later capture in this page copy all computed style properties,
 * as the capture library does when not given a list: it keeps the first list
 * it sees for the page, so a first capture without one sets it.
 */
async function copyEveryStyleProperty(): Promise<void> {
  const element = document.createElement("div");
  element.textContent = ".";
  document.body.appendChild(element);
  try {
    await toCanvas(element, { width: 8, height: 8 });
  } finally {
    element.remove();
  }
}

const probe = {
  printByLayout,
  printByPreview,
  captureOfColour,
  captureOfOutline,
  copyEveryStyleProperty,

  /** Milliseconds of `runs` layout prints of a `lineCount`-line bill, its codes preloaded as the billing screen does. */
  async timeLayout(lineCount: number, runs: number): Promise<number[]> {
    const document = documentOf(fixedBill(lineCount));
    await preloadReceiptImages(document, "80mm");
    return timings(() => rasterFromLayout({ document, thermalPaper: "80mm", printerConfig: PRINTER_CONFIG }), runs);
  },

  /**
   * Milliseconds of `runs` threshold + padding + encoding of a `width` x `height`
   * canvas picture with some ink; with `inPlace`, thresholded in a fresh read of
   * the canvas (not timed) as the receipt renderers do.
   */
  async timeEncode(width: number, height: number, runs: number, inPlace = false): Promise<number[]> {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext("2d")!;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, width, height);
    context.fillStyle = "#000000";
    context.font = "12px Arial, sans-serif";
    for (let y = 12; y < height; y += 16) context.fillText(`Cotton shirt ${y} \u20b9${y}.00 HSN 6109`, 8, y);
    const picture = context.getImageData(0, 0, width, height);
    const result: number[] = [];
    for (let index = 0; index < runs; index += 1) {
      const source = inPlace ? context.getImageData(0, 0, width, height) : picture;
      const start = performance.now();
      encodeEscPosRaster(oneBitReceiptImage(source, RECEIPT_THRESHOLD, { inPlace }), width, "80mm", { autoCut: true });
      result.push(performance.now() - start);
    }
    return result;
  },

  /** Milliseconds of the mount and of the capture-and-encode of one preview print, `runs` times. */
  async timePreviewParts(lineCount: number, runs: number): Promise<{ mount: number[]; raster: number[] }> {
    const invoice = fixedBill(lineCount);
    const mount: number[] = [];
    const raster: number[] = [];
    for (let index = 0; index < runs; index += 1) {
      const start = performance.now();
      const capture = await mountReceiptPreviewForCapture({ invoice, template, paperSize: "80mm", allowLivePreview: false });
      const mounted = performance.now();
      try {
        await rasterFromPreview({ element: capture.element, thermalPaper: "80mm", printerConfig: PRINTER_CONFIG });
      } finally {
        capture.cleanup();
      }
      mount.push(mounted - start);
      raster.push(performance.now() - mounted);
    }
    return { mount, raster };
  },

  /** Milliseconds of `runs` preview prints (mount off-screen, capture, encode) of a `lineCount`-line bill. */
  async timePreview(lineCount: number, runs: number): Promise<number[]> {
    const invoice = fixedBill(lineCount);
    return timings(() => previewBytes(invoice), runs);
  },
};

export type ReceiptProbe = typeof probe;

(window as unknown as { __receiptProbe: ReceiptProbe }).__receiptProbe = probe;
