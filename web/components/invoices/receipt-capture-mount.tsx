"use client";

// An off-screen copy of the bill preview for the thermal printer to capture,
// or the preview already on screen when it shows the same bill.
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { InvoicePreview } from "@/components/invoices/invoice-preview";
import { ReceiptPaperFrame } from "@/components/invoices/receipt-paper-frame";
import type { CashTender, InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { invoicePageLayout } from "@/lib/invoices/page-layout";
import { preloadHtmlToImage, twoAnimationFrames, waitForPreviewReady } from "@/lib/printing/element-capture";
import { markPrintStep } from "@/lib/printing/print-trace";
import { receiptPrintIdentity } from "@/lib/printing/receipt-identity";
import type { InvoiceTemplate } from "@/lib/settings/shop-settings";

const CAPTURE_MOUNT_TEXTS = {
  mountId: "thermal-receipt-capture-mount",
  notBuilt: "Could not build receipt preview for thermal capture.",
} as const;

const PREVIEW_ROOT_SELECTOR = '[data-receipt-preview-root="true"]';
const MIN_VISIBLE_PX = 24;
const MIN_OPACITY = 0.05;
const MIN_BUILT_HEIGHT_PX = 8;
const BUILD_TIME_LIMIT_MS = 4_000;

export interface ReceiptCaptureInput {
  invoice: InvoiceDoc;
  template: InvoiceTemplate;
  paperSize: unknown;
  printMarginMm?: number;
  cashTender?: CashTender | null;
  duplicateCopy?: boolean;
  allowLivePreview?: boolean;
}

export interface ReceiptCapture {
  element: HTMLElement;
  cleanup: () => void;
}

interface CaptureRoot {
  host: HTMLElement;
  root: Root;
}

// One render root for the page, reused while its element is in the document.
let captureRoot: CaptureRoot | null = null;

function isVisible(element: HTMLElement): boolean {
  const box = element.getBoundingClientRect();
  if (box.width < MIN_VISIBLE_PX || box.height < MIN_VISIBLE_PX) return false;
  const style = getComputedStyle(element);
  if (style.display === "none" || style.visibility === "hidden" || Number(style.opacity) < MIN_OPACITY) return false;
  return box.right > 0 && box.bottom > 0 && box.left < window.innerWidth && box.top < window.innerHeight;
}

/** The largest visible preview root showing the bill with this identity. */
function livePreview(identity: string): HTMLElement | null {
  let best: HTMLElement | null = null;
  let bestArea = 0;
  for (const element of document.querySelectorAll<HTMLElement>(PREVIEW_ROOT_SELECTOR)) {
    if (element.dataset.receiptPrintIdentity !== identity || !isVisible(element)) continue;
    const box = element.getBoundingClientRect();
    const area = box.width * box.height;
    if (area > bestArea) {
      best = element;
      bestArea = area;
    }
  }
  return best;
}

function captureRootFor(widthCss: string): CaptureRoot {
  if (captureRoot && captureRoot.host.isConnected) {
    Object.assign(captureRoot.host.style, { width: widthCss, maxWidth: widthCss });
    return captureRoot;
  }
  captureRoot?.root.unmount();
  let host = document.getElementById(CAPTURE_MOUNT_TEXTS.mountId);
  if (!host) {
    host = document.createElement("div");
    host.id = CAPTURE_MOUNT_TEXTS.mountId;
    host.setAttribute("aria-hidden", "true");
    document.body.appendChild(host);
  }
  Object.assign(host.style, {
    position: "fixed",
    left: "0",
    top: "0",
    width: widthCss,
    maxWidth: widthCss,
    minHeight: "120px",
    overflow: "visible",
    transform: "translateX(-200vw)",
    zIndex: "-1",
    pointerEvents: "none",
    background: "#ffffff",
  } satisfies Partial<CSSStyleDeclaration>);
  captureRoot = { host, root: createRoot(host) };
  return captureRoot;
}

async function awaitBuiltPreview(host: HTMLElement): Promise<HTMLElement> {
  const deadline = performance.now() + BUILD_TIME_LIMIT_MS;
  for (;;) {
    const element = host.querySelector<HTMLElement>(PREVIEW_ROOT_SELECTOR);
    if (element && element.getBoundingClientRect().height >= MIN_BUILT_HEIGHT_PX) return element;
    if (performance.now() >= deadline) {
      if (element) return element;
      throw new Error(CAPTURE_MOUNT_TEXTS.notBuilt);
    }
    await twoAnimationFrames();
  }
}

/**
 * A preview of the bill ready to capture: the one on screen when allowed and
 * visible, else one rendered off-screen (its `cleanup` empties it again).
 */
export async function mountReceiptPreviewForCapture({
  invoice,
  template,
  paperSize,
  printMarginMm,
  cashTender = null,
  duplicateCopy = false,
  allowLivePreview = true,
}: ReceiptCaptureInput): Promise<ReceiptCapture> {
  const identity = receiptPrintIdentity(invoice);
  // A duplicate is marked as one: a preview on screen may not show the marking yet.
  if (allowLivePreview !== false && !duplicateCopy) {
    const live = livePreview(identity);
    if (live) {
      await waitForPreviewReady(live, { fresh: false });
      return { element: live, cleanup: () => undefined };
    }
  }
  preloadHtmlToImage();
  const layout = invoicePageLayout(paperSize, printMarginMm, invoice.invoiceKind);
  const mount = captureRootFor(layout.width);
  flushSync(() => {
    mount.root.render(
      <ReceiptPaperFrame paperSize={paperSize} printMarginMm={printMarginMm} invoiceKind={invoice.invoiceKind} identity={identity}>
        <InvoicePreview invoice={invoice} template={template} cashTender={cashTender ?? null} duplicateCopy={duplicateCopy} elementId={null} />
      </ReceiptPaperFrame>,
    );
  });
  const element = await awaitBuiltPreview(mount.host);
  markPrintStep("mounted");
  await waitForPreviewReady(element);
  markPrintStep("ready");
  return {
    element,
    cleanup: () => {
      if (captureRoot === mount) mount.root.render(null);
    },
  };
}

/** Removes the off-screen capture mount and its render root. */
export function unmountReceiptCaptureRoot(): void {
  if (!captureRoot) return;
  const { host, root } = captureRoot;
  captureRoot = null;
  root.unmount();
  host.remove();
}
