// Loaded by the WebDriver into a page of the real program (bundled by
// tests/e2e/printing.test.mjs): prints bills, label batches and a staff card
// through the application's own print entries and the shell's real bridge,
// and hands back the bytes the encoders made, for the test to compare with
// what the printers received.
import { printInvoiceReceipt } from "@/components/invoices/receipt-print";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { fixtureTemplate, longTaxBill } from "@/lib/invoices/invoice-fixtures";
import { buildReceiptDocument } from "@/lib/invoices/receipt-document";
import { buildLabelDocument, expandLabelCopies, type LabelDocument } from "@/lib/printing/label-document";
import { encodeTsplLabelBatch, encodeZplLabelBatch } from "@/lib/printing/label-encoders";
import type { PrintResult } from "@/lib/printing/print-job";
import type { PaperSize } from "@/lib/printing/print-layout";
import { printRuntime } from "@/lib/printing/print-runtime";
import { writeDevicePrinterIds } from "@/lib/printing/printer-config";
import { bytesToBase64 } from "@/lib/printing/printer-text";
import { buildCardDocument, buildFargoCardBytes } from "@/lib/printing/staff-card";

function bill(billNumber: string): InvoiceDoc {
  return { ...longTaxBill(6), billNumber };
}

function printers(receipt: Record<string, unknown>, label: Record<string, unknown> = {}) {
  return { shop: { printers: { receipt, label } }, fargoCardPrintEnabled: true };
}

function labelDocuments(): LabelDocument[] {
  return ["Blue Shirt XL", "Red Kurta M", "Linen Trouser 32"].map((name, index) =>
    buildLabelDocument({
      data: {
        name,
        barcode: `890103086512${index + 1}`,
        priceLabel: `Rs.${499 + index * 100}`,
        branding: { shopName: "Test Traders", brandName: null, logoUrl: null },
      },
      size: "small",
      copies: 3,
    }),
  );
}

export interface ProbeOutcome {
  result: PrintResult;
  fallbacks: string[];
}

const probe = {
  barcodeOf(billNumber: string): string | null {
    const template = fixtureTemplate({ paperSize: "80mm", showBarcode: true });
    return buildReceiptDocument({ invoice: bill(billNumber), template }).barcode?.value ?? null;
  },

  async receipt(billNumber: string, paperSize: PaperSize, receipt: Record<string, unknown>): Promise<ProbeOutcome> {
    const fallbacks: string[] = [];
    const result = await printInvoiceReceipt(
      {
        invoice: bill(billNumber),
        template: fixtureTemplate({ paperSize, showBarcode: true }),
        paperSize,
        orgSettings: printers(receipt),
      },
      { onFallback: (message) => fallbacks.push(message) },
    );
    return { result, fallbacks };
  },

  /** The same bill asked for twice at once: the renderers of both answers. */
  async receiptTwice(billNumber: string, receipt: Record<string, unknown>): Promise<string[]> {
    const request = {
      invoice: bill(billNumber),
      template: fixtureTemplate({ paperSize: "80mm", showBarcode: true }),
      paperSize: "80mm" as const,
      orgSettings: printers(receipt),
    };
    const results = await Promise.all([printInvoiceReceipt(request), printInvoiceReceipt(request)]);
    return results.map((result) => result.renderer);
  },

  /** A 3 x 3 batch; the answer carries the encoder's bytes of each send of 4, 4 and 1 labels. */
  async labelBatch(label: Record<string, unknown>): Promise<{ result: PrintResult; sends: string[] }> {
    const documents = labelDocuments();
    const settings = printers({}, label);
    const result = await printRuntime({ kind: "label_batch", size: "small", documents }, { orgSettings: settings });
    const expanded = expandLabelCopies(documents);
    const encode = label.language === "ZPL" ? encodeZplLabelBatch : encodeTsplLabelBatch;
    const sends = [expanded.slice(0, 4), expanded.slice(4, 8), expanded.slice(8)].map((group) =>
      bytesToBase64(encode(group, { side: "both" })),
    );
    return { result, sends };
  },

  async card(cardPrinter: string | null): Promise<{ result: PrintResult | null; error: string | null; bytes: string }> {
    writeDevicePrinterIds(cardPrinter ? { card: cardPrinter } : {});
    const document = buildCardDocument('Asha "Boss" Rao', "Cashier", "98450 12345", null, "STF0007", "Test Traders", null, undefined, 2);
    try {
      const result = await printRuntime({ kind: "card", document }, { orgSettings: printers({}, {}) });
      return { result, error: null, bytes: bytesToBase64(buildFargoCardBytes(document)) };
    } catch (error) {
      return { result: null, error: error instanceof Error ? error.message : String(error), bytes: "" };
    } finally {
      writeDevicePrinterIds({});
    }
  },
};

export type ShellPrintProbe = typeof probe;

(window as unknown as { __shellPrintProbe: ShellPrintProbe }).__shellPrintProbe = probe;
