// The body of a bill's post (`SaleCreatePayload`), in its fixed field order,
// and the pieces of the answer checkout reads back: the TCS confirmation and
// the exchange link. The retail unlock code is not a field of the body: it
// rides only in the request header the API client sets, so it never reaches
// the local store, the outbox or a snapshot.
import type { CartLine, CartItemKind } from "@/lib/billing/cart";
import { productCartLines, splitCartLines } from "@/lib/billing/cart";
import { resolvedBillCustomerName, resolvedBillCustomerPhone } from "@/lib/billing/customer-rules";
import type { BillBenefitFields, MembershipCheckout } from "@/lib/billing/engagement-rules";
import type { TerminalPayment } from "@/lib/billing/terminal-collection";
import type { CourierFields } from "@/lib/billing/checkout-checks";
import type { GstA4Meta } from "@/lib/money/gst-a4-meta";
import { formatPaise, roundToPaise } from "@/lib/money/money";
import type { ManualDiscountMode, SalePricing } from "@/lib/money/sale-pricing";
import { normalizeGstin } from "@/lib/vocabulary/validation";

export type InvoiceKind = "TAX" | "RETAIL";

export interface SaleItemPayload {
  name: string;
  qty: number;
  priceRupees: number;
  inventoryItemId?: string;
  productId?: string;
  barcode?: string;
  sku?: string;
  size?: string;
  color?: string;
  variantLabel?: string;
  unit?: string;
  itemKind?: CartItemKind;
  skipBillDiscounts?: boolean;
  catalogDiscountPercentApplied?: number;
  lineExtraDiscountRupees?: number;
}

export interface CourierShipmentPayload {
  enabled: true;
  address: string;
  pinCode: string;
  deliveryService: string;
  orderSource: string;
  courierService: string | null;
  expectedDeliveryAt: string | null;
}

export interface SaleCreatePayload {
  clientId?: string;
  idempotencyKey?: string;
  customerId: string | null;
  customerName: string | null;
  customerPhone: string | null;
  deliveryAddress?: string;
  customerGstin: string | null;
  staffId: string | null;
  salesBoyName: string | null;
  issueInvoice: true;
  invoiceKind: InvoiceKind;
  discountPercent?: number;
  discountRupees?: number;
  taxRatePercent: number;
  taxIncluded: boolean;
  paymentMethod: string;
  selectedOfferId: string | null;
  skipOffer: boolean;
  showUpiQrOnInvoice: boolean;
  checkoutStaffUpiId?: string;
  paidRupees?: number;
  terminalPayment?: TerminalPayment;
  splitPayments?: Array<{ method: "CASH" | "UPI"; amountRupees: number }>;
  loyaltyRedeemPoints?: number;
  walletPaymentRupees?: number;
  giftCardCode?: string;
  totalRupees: number;
  gstRupees: number;
  pricingJson: SalePricing;
  gstA4Meta?: GstA4Meta;
  membershipCheckout?: MembershipCheckout;
  items: SaleItemPayload[];
  /** An exchange bill's document fields (the goods that came back, the balance), kept with the bill for its page and reprints. */
  exchangeInvoiceOverlay?: Record<string, unknown>;
  courierShipment?: CourierShipmentPayload;
  billIssuedAt?: string;
  billSequence?: number;
  confirmTcs?: true;
}

export interface SalePayloadInput {
  /** Null when a saved bill is edited: an edit is PATCHed without a key. */
  clientId: string | null;
  /** A key of the caller's own; the client id otherwise. */
  idempotencyKey?: string | null;
  customer: {
    selectedCustomerId: string | null;
    linkedName: string | null;
    name: string;
    phone: string;
    gstin: string;
    address: string;
  };
  staff: { id: string; name: string } | null;
  invoiceKind: InvoiceKind;
  discountMode: ManualDiscountMode;
  discountValue: number;
  taxRatePercent: number;
  taxIncluded: boolean;
  /** The chosen method; a split pays as "UPI", a card-machine collection by its own method. */
  method: string;
  split: { cashRupees: number; upiRupees: number } | null;
  terminal: { paymentMethod: string; terminalPayment: TerminalPayment } | null;
  quickCash: boolean;
  cashReceivedRupees: number;
  /** The paid amount typed for other methods, when entered. */
  paidRupees: number | null;
  selectedOfferId: string | null;
  showUpiQrOnInvoice: boolean;
  /** The staff account the UPI id comes from, when it comes from staff. */
  checkoutStaffUpiId: string | null;
  benefits: BillBenefitFields;
  /** What is left to tender (after the wallet): quick cash pays exactly this. */
  amountDueRupees: number;
  /** The bill total: after points and exchanged goods, before the wallet. */
  billTotalRupees: number;
  gstRupees: number;
  pricingJson: SalePricing;
  gstA4Meta: GstA4Meta | null;
  lines: readonly CartLine[];
  courier: CourierFields | null;
  /** Present only for a manager when the admin policy allows it. */
  custom: { issuedAt: string | null; sequence: number | null } | null;
  confirmTcs: boolean;
}

const GOODS_FIELDS = ["inventoryItemId", "productId", "barcode", "sku", "size", "color", "variantLabel", "unit"] as const;

function saleItem(line: CartLine): SaleItemPayload {
  const item: SaleItemPayload = { name: line.name, qty: line.qty, priceRupees: line.priceRupees };
  for (const field of GOODS_FIELDS) {
    const value = line[field];
    if (typeof value === "string" && value !== "") item[field] = value;
  }
  if (line.itemKind) item.itemKind = line.itemKind;
  if (line.skipBillDiscounts) item.skipBillDiscounts = true;
  if (typeof line.catalogDiscountPercentApplied === "number" && line.catalogDiscountPercentApplied > 0) {
    item.catalogDiscountPercentApplied = line.catalogDiscountPercentApplied;
  }
  if (typeof line.lineExtraDiscountRupees === "number" && line.lineExtraDiscountRupees > 0) {
    item.lineExtraDiscountRupees = line.lineExtraDiscountRupees;
  }
  return item;
}

/** Noon of a chosen day, so no time zone moves it to another date. */
function noonOf(day: string | null | undefined): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec((day ?? "").trim());
  if (!match) return null;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]), 12, 0, 0, 0);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

function paidRupeesOf(input: SalePayloadInput): number | undefined {
  if (input.method === "CASH" && !input.split) {
    if (input.quickCash) return roundToPaise(input.amountDueRupees);
    return input.cashReceivedRupees > 0 ? roundToPaise(input.cashReceivedRupees) : undefined;
  }
  return input.paidRupees !== null && input.paidRupees > 0 ? roundToPaise(input.paidRupees) : undefined;
}

/** The body of the bill's post or patch; fields appear in this order, optional ones only when they apply. */
export function buildSalePayload(input: SalePayloadInput): SaleCreatePayload {
  const isRetail = input.invoiceKind === "RETAIL";
  const address = input.customer.address.trim();
  const gstin = normalizeGstin(input.customer.gstin);
  const payload: Partial<SaleCreatePayload> = {};
  if (input.clientId) {
    payload.clientId = input.clientId;
    payload.idempotencyKey = input.idempotencyKey || input.clientId;
  }
  payload.customerId = input.customer.selectedCustomerId;
  payload.customerName = resolvedBillCustomerName(input.customer.selectedCustomerId ? input.customer.linkedName : null, input.customer.name);
  payload.customerPhone = resolvedBillCustomerPhone(input.customer.phone);
  if (address !== "") payload.deliveryAddress = address;
  payload.customerGstin = gstin === "" ? null : gstin;
  payload.staffId = input.staff?.id || null;
  payload.salesBoyName = input.staff?.name || null;
  payload.issueInvoice = true;
  payload.invoiceKind = input.invoiceKind;
  const discount = Number.isFinite(input.discountValue) ? Math.max(0, input.discountValue) : 0;
  if (input.discountMode === "percent") payload.discountPercent = discount;
  else payload.discountRupees = discount;
  payload.taxRatePercent = isRetail ? 0 : Math.max(0, Number.isFinite(input.taxRatePercent) ? input.taxRatePercent : 0);
  payload.taxIncluded = isRetail ? false : input.taxIncluded;
  payload.paymentMethod = input.terminal ? input.terminal.paymentMethod : input.split ? "UPI" : input.method;
  payload.selectedOfferId = input.selectedOfferId;
  payload.skipOffer = input.selectedOfferId === null;
  payload.showUpiQrOnInvoice = input.showUpiQrOnInvoice;
  if (input.checkoutStaffUpiId) payload.checkoutStaffUpiId = input.checkoutStaffUpiId;
  const paid = paidRupeesOf(input);
  if (paid !== undefined) payload.paidRupees = paid;
  if (input.terminal) payload.terminalPayment = { ...input.terminal.terminalPayment };
  if (input.split) {
    payload.splitPayments = [
      { method: "CASH", amountRupees: roundToPaise(input.split.cashRupees) },
      { method: "UPI", amountRupees: roundToPaise(input.split.upiRupees) },
    ];
  }
  if ((input.benefits.loyaltyRedeemPoints ?? 0) > 0) payload.loyaltyRedeemPoints = input.benefits.loyaltyRedeemPoints;
  if ((input.benefits.walletPaymentRupees ?? 0) > 0) payload.walletPaymentRupees = input.benefits.walletPaymentRupees;
  if (input.benefits.giftCardCode && input.benefits.giftCardCode.trim() !== "") payload.giftCardCode = input.benefits.giftCardCode.trim();
  payload.totalRupees = roundToPaise(input.billTotalRupees);
  payload.gstRupees = roundToPaise(input.gstRupees);
  payload.pricingJson = structuredClone(input.pricingJson);
  if (!isRetail && input.gstA4Meta) payload.gstA4Meta = { ...input.gstA4Meta };
  if (input.benefits.membershipCheckout) payload.membershipCheckout = { ...input.benefits.membershipCheckout };
  payload.items = productCartLines([...input.lines]).map(saleItem);
  // A courier shipment belongs to a new bill only.
  if (input.clientId && input.courier?.enabled) {
    payload.courierShipment = {
      enabled: true,
      address: input.courier.address.trim(),
      pinCode: input.courier.pinCode.trim(),
      deliveryService: input.courier.deliveryService.trim(),
      orderSource: input.courier.orderSource.trim(),
      courierService: input.courier.courierService?.trim() || null,
      expectedDeliveryAt: noonOf(input.courier.expectedDeliveryDate),
    };
  }
  if (input.custom) {
    if (input.custom.issuedAt) payload.billIssuedAt = input.custom.issuedAt;
    if (input.clientId && input.custom.sequence !== null && Number.isFinite(input.custom.sequence)) {
      payload.billSequence = Math.max(1, Math.floor(input.custom.sequence));
    }
  }
  if (input.confirmTcs) payload.confirmTcs = true;
  return payload as SaleCreatePayload;
}

/** The chosen date-time for a custom bill date, never later than now. */
export function capBillIssuedAt(chosen: Date, now: Date = new Date()): string {
  return new Date(Math.min(chosen.getTime(), now.getTime())).toISOString();
}

// ---------------------------------------------------------------------------
// The answer

export interface TcsPreview {
  sectionCode: string;
  description: string;
  partyName: string;
  basePaise: string | number;
  rateBps: number;
  amountPaise: string | number;
}

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function paiseOf(value: unknown): bigint {
  if (typeof value === "number" && Number.isFinite(value)) return BigInt(Math.round(value));
  if (typeof value === "string" && /^-?\d+$/.test(value.replace(/,/g, "").trim())) return BigInt(value.replace(/,/g, "").trim());
  return 0n;
}

/** The TCS preview of an answer that asks for confirmation, or null. */
export function tcsConfirmationOf(answer: unknown): TcsPreview | null {
  const body = record(answer);
  if (!body || body.requiresTcsConfirm !== true) return null;
  const preview = record(body.preview);
  if (!preview) return null;
  return {
    sectionCode: String(preview.sectionCode ?? ""),
    description: String(preview.description ?? ""),
    partyName: String(preview.partyName ?? ""),
    basePaise: (preview.basePaise as string | number | undefined) ?? 0,
    rateBps: typeof preview.rateBps === "number" ? preview.rateBps : Number(preview.rateBps ?? 0),
    amountPaise: (preview.amountPaise as string | number | undefined) ?? 0,
  };
}

/** The confirm dialog's text for a TCS answer. */
export function tcsConfirmText(preview: TcsPreview): string {
  return [
    `TCS u/s ${preview.sectionCode} (${preview.description}) for ${preview.partyName}:`,
    "",
    `Taxable: ${formatPaise(paiseOf(preview.basePaise))} · TCS ${preview.rateBps / 100}%: ${formatPaise(paiseOf(preview.amountPaise))}`,
    "",
    "Books accrual only — invoice total is unchanged. Record TCS in books?",
  ].join("\n");
}

export interface ExchangeLinkBody {
  shopSaleId: string;
  type: "EXCHANGE";
  reason: "CUSTOMER_CHANGED_MIND";
  refundMethod: string;
  lines: Array<{ lineKey: string; returnQty: number }>;
  exchangeItems: Array<{ inventoryItemId?: string; name: string; qty: number; priceRupees: number }>;
  linkedExchangeSaleId: string;
  staffId: string | null;
  staffName: string | null;
}

/**
 * The returns post that links a bill's returned lines to the new sale; null
 * without returned lines. Throws the "missing reference" text when the
 * returned lines do not name their bill.
 */
export function exchangeLinkBody(input: {
  lines: readonly CartLine[];
  newSaleId: string;
  method: string;
  staff: { id: string; name: string } | null;
}): ExchangeLinkBody | null {
  const { saleLines, exchangeInLines } = splitCartLines([...input.lines]);
  if (exchangeInLines.length === 0) return null;
  const shopSaleId = exchangeInLines.map((line) => line.exchangeSource?.shopSaleId).find((id) => typeof id === "string" && id !== "");
  if (!shopSaleId) throw new Error("Exchange lines are missing the original bill reference");
  return {
    shopSaleId,
    type: "EXCHANGE",
    reason: "CUSTOMER_CHANGED_MIND",
    refundMethod: input.method,
    lines: exchangeInLines.map((line) => ({ lineKey: line.exchangeSource?.lineKey ?? "", returnQty: line.qty })),
    exchangeItems: productCartLines(saleLines).map((line) => ({
      ...(line.inventoryItemId ? { inventoryItemId: line.inventoryItemId } : {}),
      name: line.name,
      qty: line.qty,
      priceRupees: line.priceRupees,
    })),
    linkedExchangeSaleId: input.newSaleId,
    staffId: input.staff?.id || null,
    staffName: input.staff?.name || null,
  };
}
