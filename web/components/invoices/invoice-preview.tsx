"use client";

import { useMemo } from "react";

import { useGstA4PreviewParts } from "@/components/invoices/gst-a4-preview-loader";
import { ReceiptView } from "@/components/invoices/receipt-view";
import { normalizeInvoiceKind } from "@/lib/invoices/bill-texts";
import { usesGstA4Layout } from "@/lib/invoices/gst-a4-choice";
import type { GstA4PreviewScale } from "@/lib/invoices/gst-a4-page-fill";
import type { CashTender, InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { INVOICE_PREVIEW_ELEMENT_ID } from "@/lib/invoices/page-layout";
import { buildReceiptDocument } from "@/lib/invoices/receipt-document";
import { toPaiseBigInt } from "@/lib/money/money";
import { thermalLayoutFor } from "@/lib/printing/print-layout";
import { resolveInvoiceTemplate, type InvoiceTemplate } from "@/lib/settings/shop-settings";

export type InvoicePreviewChoice = "gst-a4" | "receipt";

/**
 * The GST A4 form for a tax bill on a sheet with something to pay; a receipt
 * otherwise. A return's own paper (its credit note or exchange receipt) is a
 * receipt on every paper: the A4 form is a tax invoice.
 */
export function invoicePreviewChoice(invoice: InvoiceDoc, template: InvoiceTemplate): InvoicePreviewChoice {
  const returnPaper = invoice.documentKind === "CREDIT_NOTE" || Boolean(invoice.returnReceiptId);
  return !returnPaper && usesGstA4Layout(invoice.invoiceKind, template.paperSize) && toPaiseBigInt(invoice.totalPaise) > 0n
    ? "gst-a4"
    : "receipt";
}

export interface InvoicePreviewProps {
  invoice: InvoiceDoc;
  template?: InvoiceTemplate;
  compact?: boolean;
  cashTender?: CashTender | null;
  barcodeHeight?: number;
  duplicateCopy?: boolean;
  orgSettings?: unknown;
  a4PreviewScale?: GstA4PreviewScale;
  /** The root's id; null inside a frame that is itself the preview root (ids stay unique). */
  elementId?: string | null;
}

export function InvoicePreview({
  invoice,
  template,
  cashTender = null,
  barcodeHeight = 32,
  duplicateCopy = false,
  orgSettings = null,
  a4PreviewScale = "fit",
  elementId = INVOICE_PREVIEW_ELEMENT_ID,
}: InvoicePreviewProps) {
  const kind = normalizeInvoiceKind(invoice.invoiceKind);
  const resolved = useMemo(
    () => template ?? resolveInvoiceTemplate(invoice.orgName, orgSettings, kind),
    [template, invoice.orgName, orgSettings, kind],
  );
  const choice = invoicePreviewChoice(invoice, resolved);
  // The A4 form's renderer comes with the first A4 preview (see gst-a4-preview-loader).
  const a4Parts = useGstA4PreviewParts(choice === "gst-a4");
  const a4 = useMemo(
    () =>
      choice === "gst-a4" && a4Parts
        ? a4Parts.renderGstA4InvoiceHtml({ invoice, template: resolved, duplicateCopy, paperSize: resolved.paperSize })
        : null,
    [choice, a4Parts, invoice, resolved, duplicateCopy],
  );
  const receipt = useMemo(
    () =>
      choice === "receipt"
        ? buildReceiptDocument({
            invoice,
            template: resolved,
            cashTender,
            duplicateCopy,
            layout: thermalLayoutFor(resolved.paperSize, resolved.printMarginMm),
            orgSettings,
          })
        : null,
    [choice, invoice, resolved, cashTender, duplicateCopy, orgSettings],
  );

  return (
    <div id={elementId ?? undefined} data-invoice-preview={choice}>
      {a4 && a4Parts ? <a4Parts.GstA4PreviewFrame html={a4.html} previewScale={a4PreviewScale} /> : null}
      {receipt ? <ReceiptView doc={receipt} barcodeHeight={barcodeHeight} /> : null}
    </div>
  );
}
