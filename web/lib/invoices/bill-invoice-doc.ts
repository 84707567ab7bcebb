// The bill document of a bill still in the editor: what the live preview
// shows, and what a bill printed straight after checkout is drawn from.
import {
  type BillPaymentQr,
  type BillPricing,
  type PricingSnapshotExtras,
  buildPricingSnapshot,
} from "@/lib/billing/bill-pricing";
import { type CartLine, exchangeInTotalRupees, splitCartLines } from "@/lib/billing/cart";
import type { GstA4Meta } from "@/lib/money/gst-a4-meta";
import { roundToPaise, rupeesToPaise } from "@/lib/money/money";
import type { AppliedOffer, SplitPayment } from "@/lib/money/sale-pricing";
import type { SaleLine } from "@/lib/offline/store/local-db-types";

import type { InvoiceKind } from "./bill-texts";
import type { InvoiceDoc } from "./invoice-doc";

const BILL_DOC_TEXTS = {
  draftNumber: "DRAFT",
  exchangeNetLabel: "Total",
} as const;

export interface BillDocState {
  orgName: string;
  previewNumber?: string | null;
  invoiceKind: InvoiceKind;
  lines: readonly CartLine[];
  customerName?: string | null;
  customerPhone?: string | null;
  customerGstin?: string | null;
  salesPersonName?: string | null;
  cashierName?: string | null;
  paymentMethod: string;
  manualDiscountPercent?: number;
  appliedOffers?: AppliedOffer[];
  membershipDiscountLabel?: string;
  /** A membership fee being bought that is not yet a cart line. */
  membershipFeeRupees?: number;
  loyaltyRedeemedPoints?: number;
  loyaltyRedeemValueRupees?: number;
  walletPaymentRupees?: number;
  upiVpa?: string | null;
  upiPayeeName?: string | null;
  upiQrLabel?: string | null;
  showUpiQr?: boolean;
  /** The staff account the UPI id comes from, when it comes from staff. */
  staffUpiId?: string | null;
  /** The cash and UPI parts of a split payment. */
  splitPayments?: SplitPayment[];
  originalBillNumber?: string | null;
  refundMethod?: string | null;
  gstA4Meta?: GstA4Meta;
  now?: Date;
  /** The organisation's time zone, which the bill's papers read its date in. */
  timeZone?: string | null;
}

function toSaleLine(line: CartLine): SaleLine {
  const { id: _id, ...rest } = line;
  return { ...rest } as SaleLine;
}

/** The UPI account the bill's payment QR pays, when the bill shows one. */
export function billPaymentQr(state: Pick<BillDocState, "showUpiQr" | "upiVpa" | "upiPayeeName" | "upiQrLabel" | "staffUpiId">): BillPaymentQr | null {
  const vpa = state.upiVpa?.trim() ?? "";
  if (state.showUpiQr !== true || vpa === "") return null;
  return { vpa, payeeName: state.upiPayeeName ?? null, qrLabel: state.upiQrLabel ?? null, staffUpiId: state.staffUpiId ?? null };
}

/** The preview's document for the bill being made. */
export function buildBillInvoiceDoc(state: BillDocState, pricing: BillPricing): InvoiceDoc {
  const extras: PricingSnapshotExtras = {
    invoiceKind: state.invoiceKind,
    manualDiscountPercent: state.manualDiscountPercent,
    appliedOffers: state.appliedOffers,
    membershipDiscountLabel: state.membershipDiscountLabel,
    loyaltyRedeemedPoints: state.loyaltyRedeemedPoints,
    loyaltyRedeemValueRupees: state.loyaltyRedeemValueRupees,
    walletPaymentRupees: state.walletPaymentRupees,
    gstA4Meta: state.gstA4Meta,
    splitPayments: state.splitPayments,
    paymentQr: billPaymentQr(state),
    exchangeReturnRupees: exchangeInTotalRupees(state.lines),
  };
  const snapshot = buildPricingSnapshot(pricing, extras);
  const fee = roundToPaise(Math.max(0, state.membershipFeeRupees ?? 0));
  if (fee > 0) {
    snapshot.subtotalRupees = roundToPaise(snapshot.subtotalRupees + fee);
    snapshot.afterCatalogDiscountRupees = roundToPaise((snapshot.afterCatalogDiscountRupees ?? 0) + fee);
    snapshot.taxableRupees = roundToPaise(snapshot.taxableRupees + fee);
  }
  const { saleLines, exchangeInLines } = splitCartLines(state.lines);
  const exchangeIn = exchangeInTotalRupees(state.lines);
  const loyalty = Math.max(0, state.loyaltyRedeemValueRupees ?? 0);
  const totalRupees = roundToPaise(Math.max(0, pricing.totalRupees + fee - loyalty - exchangeIn));
  const showUpi = billPaymentQr(state) !== null;
  const doc: InvoiceDoc = {
    orgName: state.orgName,
    billNumber: state.previewNumber?.trim() || BILL_DOC_TEXTS.draftNumber,
    invoiceKind: state.invoiceKind,
    customerName: state.customerName ?? null,
    customerPhone: state.customerPhone ?? null,
    customerGstin: state.customerGstin ?? null,
    salesBoyName: state.salesPersonName ?? null,
    cashierName: state.cashierName ?? null,
    paymentMethod: state.paymentMethod,
    items: saleLines.map(toSaleLine),
    totalPaise: String(rupeesToPaise(totalRupees)),
    gstPaise: String(pricing.gstPaise),
    pricing: snapshot,
    createdAt: (state.now ?? new Date()).toISOString(),
    ...(state.timeZone ? { timeZone: state.timeZone } : {}),
  };
  if (showUpi) {
    doc.showUpiQr = true;
    doc.upiVpa = state.upiVpa ?? null;
    doc.upiPayeeName = state.upiPayeeName ?? null;
    doc.upiQrLabel = state.upiQrLabel ?? null;
  }
  const overlay = exchangeOverlayOf(state, exchangeInLines, roundToPaise(pricing.totalRupees + fee));
  if (overlay) Object.assign(doc, overlay);
  return doc;
}

/**
 * What makes a bill with returned goods an exchange document: the goods that
 * came back (an exchange document's `replacementItems`), the bill they came
 * from, and the balance either way. The bill keeps it with its record, so its
 * page and a reprint read the exchange as the counter printed it.
 */
export type ExchangeOverlay = Pick<
  InvoiceDoc,
  "documentKind" | "replacementItems" | "originalBillNumber" | "exchangeSourceBillNumber" | "returnMeta"
>;

export function exchangeOverlayOf(
  state: Pick<BillDocState, "originalBillNumber" | "refundMethod">,
  exchangeInLines: readonly CartLine[],
  saleValueRupees: number,
): ExchangeOverlay | null {
  if (exchangeInLines.length === 0) return null;
  const returnValue = exchangeInTotalRupees(exchangeInLines);
  const saleValue = roundToPaise(Math.max(0, saleValueRupees));
  return {
    documentKind: "EXCHANGE_INVOICE",
    replacementItems: exchangeInLines.map(toSaleLine),
    originalBillNumber: state.originalBillNumber ?? null,
    exchangeSourceBillNumber: state.originalBillNumber ?? null,
    returnMeta: {
      returnValueRupees: returnValue,
      exchangeValueRupees: saleValue,
      refundRupees: roundToPaise(Math.max(0, returnValue - saleValue)),
      additionalPaidRupees: roundToPaise(Math.max(0, saleValue - returnValue)),
      refundMethod: state.refundMethod ?? null,
      netLabel: BILL_DOC_TEXTS.exchangeNetLabel,
    },
  };
}

/** The exchange fields of a bill document, as the bill keeps them with its record; null for a plain bill. */
export function exchangeOverlayOfDoc(doc: InvoiceDoc): ExchangeOverlay | null {
  if (doc.documentKind !== "EXCHANGE_INVOICE") return null;
  return {
    documentKind: doc.documentKind,
    replacementItems: doc.replacementItems ?? [],
    originalBillNumber: doc.originalBillNumber ?? null,
    exchangeSourceBillNumber: doc.exchangeSourceBillNumber ?? null,
    returnMeta: doc.returnMeta ?? null,
  };
}
