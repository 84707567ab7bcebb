"use client";

import type { CSSProperties, ReactNode } from "react";

import { INVOICE_PREVIEW_ELEMENT_ID, invoicePageLayout } from "@/lib/invoices/page-layout";

export interface ReceiptPaperFrameProps {
  paperSize: unknown;
  printMarginMm?: number;
  invoiceKind?: unknown;
  /** `receiptPrintIdentity` of the bill shown, so printing can find this preview. */
  identity: string;
  /** Marks the frame as a preview the printer may capture. */
  previewRoot?: boolean;
  /**
   * On screen in a panel narrower than the paper: the frame takes the panel's
   * width (at most the paper's) and the page inside scales to it. A capture
   * lays the frame out at the paper's width again.
   */
  fitPanel?: boolean;
  children: ReactNode;
}

/** The receipt at its paper's width: the element the thermal printer captures. */
export function ReceiptPaperFrame({ paperSize, printMarginMm, invoiceKind, identity, previewRoot = true, fitPanel = false, children }: ReceiptPaperFrameProps) {
  const layout = invoicePageLayout(paperSize, printMarginMm, invoiceKind);
  const widthMm = Number.parseFloat(layout.width);
  const style = {
    width: fitPanel ? "100%" : layout.width,
    maxWidth: layout.width,
    "--invoice-safe-inset": `${layout.safeInsetMm}mm`,
  } as CSSProperties;
  return (
    <div
      id={INVOICE_PREVIEW_ELEMENT_ID}
      data-receipt-preview-root={previewRoot ? "true" : undefined}
      data-receipt-print-identity={identity}
      data-paper-size={layout.paperSize}
      data-paper-width-mm={Number.isFinite(widthMm) && widthMm > 0 ? widthMm : 80}
      style={style}
    >
      {children}
    </div>
  );
}
