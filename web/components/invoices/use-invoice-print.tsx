"use client";
// The bill print hook: prints one bill through the print runtime with the
// organisation's template and this device's printers, and tells the user what
// happened. One print at a time per hook; the runtime's own de-duplication
// keeps a double press (or the save handler plus a reprint) to one job.
import { Loader2 } from "lucide-react";
import { useCallback, useRef, useState, type ReactNode } from "react";

import { useToast, type ToastOptions } from "@/components/providers/toast-provider";
import { normalizeInvoiceKind } from "@/lib/invoices/bill-texts";
import type { CashTender, InvoiceDoc } from "@/lib/invoices/invoice-doc";
import type { InvoiceKind } from "@/lib/offline/store/local-db-types";
import { directPrintErrorMessage } from "@/lib/printing/print-errors";
import type { PrintResult } from "@/lib/printing/print-job";
import { isThermalPaper, type PaperSize } from "@/lib/printing/print-layout";
import { resolveDirectPrinterConfig } from "@/lib/printing/printer-config";
import { useAuthStore } from "@/lib/session/auth-store";
import { resolveInvoiceTemplate } from "@/lib/settings/shop-settings";

import { loadReceiptPrint } from "./receipt-print-loader";

export const INVOICE_PRINT_TEXTS = {
  busyTitle: "Print in progress",
  busyBody: "Wait for the current bill to finish printing, then try again.",
  fallbackTitle: "Using preview print",
  skippedTitle: "Print skipped",
  skippedInFlight: "This bill is already printing.",
  skippedRecent: "This bill was just printed — wait a few seconds to print again.",
  browserTitle: "Opened browser print",
  browserBody: "Direct thermal was unavailable — use the print dialog.",
  failedTitle: "Print failed",
  printing: "Printing bill…",
} as const;

/** What the user is told about a finished print, or nothing when it simply printed. */
export function invoicePrintNotice(outcome: { result: PrintResult } | { error: unknown }, paperSize: PaperSize): ToastOptions | null {
  if ("error" in outcome) {
    return { title: INVOICE_PRINT_TEXTS.failedTitle, description: directPrintErrorMessage(outcome.error), variant: "destructive" };
  }
  const { renderer, channel } = outcome.result;
  if (renderer === "deduped_in_flight") return { title: INVOICE_PRINT_TEXTS.skippedTitle, description: INVOICE_PRINT_TEXTS.skippedInFlight };
  if (renderer === "deduped") return { title: INVOICE_PRINT_TEXTS.skippedTitle, description: INVOICE_PRINT_TEXTS.skippedRecent };
  if (channel === "browser" && isThermalPaper(paperSize)) {
    return { title: INVOICE_PRINT_TEXTS.browserTitle, description: INVOICE_PRINT_TEXTS.browserBody };
  }
  return null;
}

export interface InvoicePrintOptions {
  invoice: InvoiceDoc | null | undefined;
  invoiceKind?: InvoiceKind;
  cashTender?: CashTender | null;
  duplicateCopy?: boolean;
  onComplete?: () => void;
  paperSize?: PaperSize;
  printMarginMm?: number;
  /** The bill's client id, which tells unsaved bills apart for de-duplication. */
  clientId?: string | null;
}

export interface InvoicePrintOverrides {
  /** Called when the bill went to print with nothing else to tell the user (no skip, fallback or failure). */
  onPrinted?: () => void;
  invoice?: InvoiceDoc | null;
  cashTender?: CashTender | null;
  duplicateCopy?: boolean;
  clientId?: string | null;
}

export interface InvoicePrint {
  printInvoice: (overrides?: InvoicePrintOverrides) => Promise<void>;
  printing: boolean;
  PrintLayer: () => ReactNode;
}

export function useInvoicePrint(options: InvoicePrintOptions): InvoicePrint {
  const { toast } = useToast();
  const organizationName = useAuthStore((state) => state.activeOrganizationName);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const [printing, setPrinting] = useState(false);
  const runningRef = useRef(false);
  const optionsRef = useRef(options);
  optionsRef.current = options;

  const printInvoice = useCallback(
    async (overrides: InvoicePrintOverrides = {}) => {
      if (runningRef.current) {
        toast({ title: INVOICE_PRINT_TEXTS.busyTitle, description: INVOICE_PRINT_TEXTS.busyBody });
        return;
      }
      const current = optionsRef.current;
      const invoice = overrides.invoice !== undefined ? overrides.invoice : current.invoice;
      const kind: InvoiceKind =
        normalizeInvoiceKind(invoice?.invoiceKind) === "RETAIL" ? "RETAIL" : (current.invoiceKind ?? "TAX");
      const template = resolveInvoiceTemplate(organizationName, orgSettings, kind);
      const paperSize = current.paperSize ?? template.paperSize;
      runningRef.current = true;
      setPrinting(true);
      let notice: ToastOptions | null;
      try {
        const { printInvoiceReceipt } = await loadReceiptPrint();
        const result = await printInvoiceReceipt(
          {
            invoice,
            template,
            paperSize,
            printMarginMm: current.printMarginMm ?? template.printMarginMm,
            cashTender: overrides.cashTender !== undefined ? overrides.cashTender : (current.cashTender ?? null),
            duplicateCopy: overrides.duplicateCopy ?? current.duplicateCopy ?? false,
            printerConfig: resolveDirectPrinterConfig(orgSettings),
            orgSettings,
            clientId: overrides.clientId !== undefined ? overrides.clientId : (current.clientId ?? null),
          },
          {
            onFallback: (message) => toast({ title: INVOICE_PRINT_TEXTS.fallbackTitle, description: message }),
          },
        );
        notice = invoicePrintNotice({ result }, paperSize);
      } catch (error) {
        notice = invoicePrintNotice({ error }, paperSize);
      } finally {
        runningRef.current = false;
        setPrinting(false);
      }
      if (notice) toast(notice);
      else overrides.onPrinted?.();
      current.onComplete?.();
    },
    [organizationName, orgSettings, toast],
  );

  const PrintLayer = useCallback(
    () =>
      printing ? (
        <div
          role="status"
          className="bg-background/95 fixed right-4 bottom-4 z-50 flex items-center gap-2 rounded-md border px-3 py-2 text-sm shadow-md"
        >
          <Loader2 className="size-4 animate-spin" aria-hidden />
          {INVOICE_PRINT_TEXTS.printing}
        </div>
      ) : null,
    [printing],
  );

  return { printInvoice, printing, PrintLayer };
}
