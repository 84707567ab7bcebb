"use client";

// The live preview beside the form: a sample bill drawn by the document code
// that prints real bills, with the template resolved from the form's fields.
import { memo, useMemo } from "react";

import { InvoicePreview } from "@/components/invoices/invoice-preview";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { computeSimpleBillTotals } from "@/lib/money/bill-totals";
import { shouldShowUpiQr } from "@/lib/money/upi";
import type { InvoiceKind } from "@/lib/offline/store/local-db-types";
import { isThermalPaper } from "@/lib/printing/print-layout";
import { previewOrgSettings, type InvoiceFormFields } from "@/lib/settings/invoice-settings-form";
import { resolveInvoiceTemplate, type InvoiceTemplate } from "@/lib/settings/shop-settings";
import { isShopSector } from "@/lib/vocabulary/shop-sectors";
import { SECTOR_SAMPLES } from "@/lib/vocabulary/sector-samples";

import { INVOICE_SETTINGS_TEXTS } from "./invoice-settings-texts";

const T = INVOICE_SETTINGS_TEXTS.preview;
const PAPERS = INVOICE_SETTINGS_TEXTS.printing.papers;

export interface PreviewBranchUpi {
  vpa: string | null;
  showQr: boolean | undefined;
}

export interface InvoiceSettingsPreviewProps {
  kind: InvoiceKind;
  orgName: string | null;
  orgSettings: unknown;
  fields: InvoiceFormFields;
  billNumber: string;
  wholesale: boolean;
  shopSector: string | null;
  upi: PreviewBranchUpi;
  upiQrLabel: string;
}

interface SampleItem {
  name: string;
  hsn: string;
  unit: string;
  qty: number;
  price: number;
}

function sampleItems(wholesale: boolean, shopSector: string | null): readonly SampleItem[] {
  if (wholesale) return T.wholesaleItems;
  if (shopSector && isShopSector(shopSector)) {
    const sample = SECTOR_SAMPLES[shopSector];
    return [
      { name: sample.productName, hsn: sample.hsnSac, unit: sample.unit, qty: 2, price: 299 },
      { name: `${sample.productName} (${sample.variantValue})`, hsn: sample.hsnSac, unit: sample.unit, qty: 1, price: 150 },
    ];
  }
  return T.fallbackItems;
}

/** The template of the form; on tax bills a blank bank block shows sample placeholders. */
export function previewTemplate(kind: InvoiceKind, orgName: string | null, orgSettings: unknown, fields: InvoiceFormFields): InvoiceTemplate {
  const template = resolveInvoiceTemplate(orgName, previewOrgSettings(orgSettings, kind, fields), kind);
  if (kind !== "TAX" || template.bankAccountNo || template.bankIfsc || template.bankName) return template;
  return { ...template, bankAccountNo: T.bankAccount, bankIfsc: T.bankIfsc, bankName: T.bankName };
}

export function sampleInvoice(
  props: Pick<InvoiceSettingsPreviewProps, "kind" | "orgName" | "billNumber" | "wholesale" | "shopSector" | "upi" | "upiQrLabel">,
  template: InvoiceTemplate,
): InvoiceDoc {
  const { kind } = props;
  const items = sampleItems(props.wholesale, props.shopSector);
  const rate = kind === "TAX" ? template.defaultTaxRatePercent : 0;
  const totals = computeSimpleBillTotals({
    items: items.map((item) => ({ qty: item.qty, priceRupees: item.price })),
    taxRatePercent: rate,
    taxIncluded: kind === "TAX" && template.defaultTaxIncluded,
    discountBasis: template.discountBasis,
    useDecimalPlaces: template.useDecimalPlaces,
  });
  // On tax bills a branch that allows the QR but has no id yet shows where it would print.
  const vpa = props.upi.vpa ?? (kind === "TAX" && props.upi.showQr === true ? T.placeholderUpi : null);
  const showQr = shouldShowUpiQr({ vpa, branchAllowsQr: props.upi.showQr });
  const doc: InvoiceDoc = {
    orgName: props.orgName?.trim() || T.sampleShop,
    billNumber: props.billNumber,
    invoiceKind: kind,
    customerName: T.customer,
    customerPhone: T.customerPhone,
    customerGstin: kind === "TAX" ? T.customerGstin : null,
    salesBoyName: T.salesStaff,
    cashierName: T.cashier,
    paymentMethod: T.payment,
    items: items.map((item) => ({ name: item.name, qty: item.qty, priceRupees: item.price, hsnSac: item.hsn, unit: item.unit })),
    totalPaise: totals.totalPaise.toString(),
    gstPaise: totals.gstPaise.toString(),
    notes: T.note,
    pricing: {
      subtotalRupees: totals.subtotalRupees,
      discountRupees: totals.discountRupees,
      discountPercent: totals.discountPercent,
      discountBasis: totals.discountBasis,
      taxableRupees: totals.taxableRupees,
      gstRupees: totals.gstRupees,
      cgstRupees: totals.cgstRupees,
      sgstRupees: totals.sgstRupees,
      igstRupees: 0,
      taxIncluded: totals.taxIncluded,
      taxRatePercent: totals.taxRatePercent,
      roundOffRupees: totals.roundOffRupees,
      manualGstRupees: null,
    },
    createdAt: new Date().toISOString(),
  };
  if (showQr && vpa) {
    doc.showUpiQr = true;
    doc.upiVpa = vpa;
    doc.upiQrLabel = props.upiQrLabel.trim() || INVOICE_SETTINGS_TEXTS.upi.qrLabelDefault;
  }
  return doc;
}

function InvoiceSettingsPreviewView(props: InvoiceSettingsPreviewProps) {
  const { kind, orgName, orgSettings, fields } = props;
  const template = useMemo(() => previewTemplate(kind, orgName, orgSettings, fields), [kind, orgName, orgSettings, fields]);
  const { billNumber, wholesale, shopSector, upi, upiQrLabel } = props;
  const invoice = useMemo(
    () => sampleInvoice({ kind, orgName, billNumber, wholesale, shopSector, upi, upiQrLabel }, template),
    [kind, orgName, billNumber, wholesale, shopSector, upi, upiQrLabel, template],
  );
  const paper = template.paperSize;
  const sheet = !isThermalPaper(paper);
  return (
    // A stacking context of its own at the page's level: the sheet inside is
    // scaled (a layer of its own in the desktop program's web view), and must
    // pass under the top bar when the page scrolls, never over it.
    <section aria-label={T.title} className="relative isolate z-0 flex min-w-0 flex-col gap-2" data-testid="invoice-settings-preview">
      <div>
        <h2 className="text-base font-semibold">{T.title}</h2>
        <p className="text-xs text-neutral-600 dark:text-neutral-400">
          {T.description(PAPERS[paper], sheet ? template.printMarginMm : null)}
        </p>
        {sheet ? <p className="text-xs text-neutral-500">{paper === "A4" ? T.a4Note : T.halfNote}</p> : null}
      </div>
      <div className={sheet ? "overflow-x-auto" : "mx-auto w-full max-w-sm"} data-preview-paper={paper}>
        <InvoicePreview invoice={invoice} template={template} orgSettings={orgSettings} a4PreviewScale={sheet ? "natural" : "fit"} />
      </div>
    </section>
  );
}

export const InvoiceSettingsPreview = memo(InvoiceSettingsPreviewView);
