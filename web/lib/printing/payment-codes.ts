// The UPI payment link a bill's QR code carries, and whether a bill prints any
// payment or e-invoice code at all.
import { roundToPaise, toPaiseBigInt, type PaiseInput } from "@/lib/money/money";
import type { SalePricing } from "@/lib/money/sale-pricing";
import { buildUpiPayUri, isValidUpiVpa } from "@/lib/money/upi";

/** The parts of a bill document that its payment code is made from. */
export interface PaymentCodeInvoice {
  orgName: string;
  billNumber?: string | null;
  documentKind?: string | null;
  totalPaise: PaiseInput;
  pricing?: SalePricing | null;
  upiVpa?: string | null;
  upiPayeeName?: string | null;
  showUpiQr?: boolean | null;
  einvoice?: { signedQr?: string | null } | null;
}

/** Return and exchange documents settle money already paid: they never ask for more. */
function isReturnDocument(kind: string | null | undefined): boolean {
  return kind === "CREDIT_NOTE" || kind === "EXCHANGE_INVOICE";
}

/**
 * What the payment code asks for: the UPI part of a split payment, else the
 * total less what the wallet and gift cards already paid. Money already taken
 * is never asked for twice.
 */
export function upiAmountDueRupees(pricing: SalePricing | null | undefined, totalRupees: number): number {
  const upiPart = roundToPaise(
    (pricing?.splitPayments ?? []).reduce((sum, split) => sum + (split.method === "UPI" ? split.amountRupees : 0), 0),
  );
  if (upiPart > 0) return upiPart;
  const wallet = pricing?.walletPaymentRupees ?? 0;
  const giftCards = roundToPaise(
    (pricing?.giftCardPayments ?? []).reduce((sum, card) => sum + (card.amountRupees > 0 ? card.amountRupees : 0), 0),
  );
  return roundToPaise(Math.max(0, totalRupees - wallet - giftCards));
}

/**
 * The bill's upi://pay link, or null when it has none. `totalRupees` is the
 * total the document prints, when it has worked one out; else the stored total.
 */
export function buildInvoiceUpiUri(invoice: PaymentCodeInvoice, totalRupees?: number): string | null {
  if (isReturnDocument(invoice.documentKind ?? "TAX_INVOICE")) return null;
  const vpa = (invoice.upiVpa ?? "").trim();
  if (!vpa || invoice.showUpiQr === false || !isValidUpiVpa(vpa)) return null;
  const total = totalRupees ?? Number(toPaiseBigInt(invoice.totalPaise)) / 100;
  return buildUpiPayUri({
    vpa,
    payeeName: invoice.upiPayeeName?.trim() || invoice.orgName,
    amountRupees: upiAmountDueRupees(invoice.pricing, total),
    note: invoice.billNumber ?? null,
  });
}

export function invoiceHasPaymentQr(invoice: PaymentCodeInvoice): boolean {
  return buildInvoiceUpiUri(invoice) !== null || (invoice.einvoice?.signedQr ?? "").trim() !== "";
}
