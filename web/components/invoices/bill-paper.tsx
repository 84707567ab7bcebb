"use client";
// The saved bill's paper on its page, fitted to its panel.
import { memo } from "react";

import { InvoicePreview } from "@/components/invoices/invoice-preview";
import { ReceiptPaperFrame } from "@/components/invoices/receipt-paper-frame";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import type { InvoicePageKind } from "@/lib/invoices/invoice-history-rules";
import { receiptPrintIdentity } from "@/lib/printing/receipt-identity";
import type { InvoiceTemplate } from "@/lib/settings/shop-settings";

export interface BillPaperProps {
  doc: InvoiceDoc;
  template: InvoiceTemplate;
  kind: InvoicePageKind;
  duplicateCopy: boolean;
  orgSettings: unknown;
}

/**
 * True when two bill papers draw the same: the same bill by content, settings
 * and marking. The bill's page reads its bill again when the server took it
 * (the sync push after every Save & print), and that read brings the page's
 * server flags but, for the paper, the bill it already shows.
 */
export function sameBillPaper(before: BillPaperProps, after: BillPaperProps): boolean {
  return (
    before.template === after.template &&
    before.kind === after.kind &&
    before.duplicateCopy === after.duplicateCopy &&
    before.orgSettings === after.orgSettings &&
    (before.doc === after.doc || JSON.stringify(before.doc) === JSON.stringify(after.doc))
  );
}

/** The bill as it prints, fitted to its panel; laid out again only when it would draw otherwise. */
export const BillPaper = memo(function BillPaper({ doc, template, kind, duplicateCopy, orgSettings }: BillPaperProps) {
  return (
    <ReceiptPaperFrame
      fitPanel
      paperSize={template.paperSize}
      printMarginMm={template.printMarginMm}
      invoiceKind={kind}
      identity={receiptPrintIdentity({ billNumber: doc.billNumber ?? null, totalPaise: String(doc.totalPaise), invoiceKind: kind })}
    >
      <InvoicePreview invoice={doc} template={template} duplicateCopy={duplicateCopy} orgSettings={orgSettings} elementId={null} />
    </ReceiptPaperFrame>
  );
}, sameBillPaper);
