// The bill document record that every receipt, A4 invoice and preview is drawn
// from, and how a stored sale becomes one.
import { numberOrZero, recordText } from "@/lib/money/loose-numbers";
import { reconcilePricing } from "@/lib/billing/line-amounts";
import { parseGstA4Meta, type GstA4Meta } from "@/lib/money/gst-a4-meta";
import type { JsonObject, SaleLine, SaleListItem } from "@/lib/offline/store/local-db-types";
import { formatInvoiceMoney, type PaiseInput } from "@/lib/money/money";
import { parsePricingJson, saleTotalPaise, snapshotSplitPayments, type SalePricing, type SplitPayment } from "@/lib/money/sale-pricing";
import { shouldShowUpiQr } from "@/lib/money/upi";

import { type InvoiceKind, normalizeInvoiceKind } from "./bill-texts";

export type DocumentKind = "TAX_INVOICE" | "CREDIT_NOTE" | "EXCHANGE_INVOICE";

export interface ReturnMeta {
  returnValueRupees?: number;
  exchangeValueRupees?: number;
  refundRupees?: number;
  additionalPaidRupees?: number;
  refundMethod?: string | null;
  netLabel?: string | null;
  reason?: string | null;
}

export interface EInvoiceRef {
  irn?: string | null;
  ackNo?: string | null;
  signedQr?: string | null;
  /** The registration portal adapter that issued it; a sandbox IRN prints as not valid. */
  provider?: string | null;
}

/** Providers whose IRNs are for testing only: a bill prints them marked, never as a legal e-invoice. */
const TEST_IRP_PROVIDERS: ReadonlySet<string> = new Set(["SANDBOX", "GSP_STUB"]);

export function isTestEinvoice(ref: EInvoiceRef | null | undefined): boolean {
  return TEST_IRP_PROVIDERS.has(ref?.provider?.trim().toUpperCase() ?? "");
}

/** The IRN as a bill shows it: a sandbox one carries "(sandbox)" before it. */
export function irnDisplay(ref: EInvoiceRef | null | undefined): string {
  const irn = ref?.irn?.trim() ?? "";
  return irn !== "" && isTestEinvoice(ref) ? `(sandbox) ${irn}` : irn;
}

export interface InvoiceDoc {
  orgName: string;
  billNumber?: string | null;
  invoiceKind?: InvoiceKind;
  documentKind?: DocumentKind;
  customerName?: string | null;
  customerPhone?: string | null;
  customerGstin?: string | null;
  customerIsMember?: boolean;
  membershipLabel?: string | null;
  salesBoyName?: string | null;
  cashierName?: string | null;
  paymentMethod?: string | null;
  items: SaleLine[];
  replacementItems?: SaleLine[];
  exchangeSourceBillNumber?: string | null;
  originalBillNumber?: string | null;
  /** An exchange receipt's replacement goods were sold on this bill; its `pricing` is that bill's tax. */
  exchangeSaleBillNumber?: string | null;
  returnMeta?: ReturnMeta | null;
  totalPaise: PaiseInput;
  gstPaise?: PaiseInput | null;
  notes?: string | null;
  pricing?: SalePricing | null;
  createdAt: string;
  /** The organisation's time zone, in which every date of the bill's papers and files is read (Asia/Kolkata when absent). */
  timeZone?: string | null;
  upiVpa?: string | null;
  upiPayeeName?: string | null;
  showUpiQr?: boolean;
  upiQrLabel?: string | null;
  einvoice?: EInvoiceRef | null;
  gstA4Meta?: GstA4Meta;
  /** The return receipt this document prints: a credit note or exchange receipt made against a saved bill. */
  returnReceiptId?: string | null;
}

/** Cash counted at a cash checkout, each amount rounded to the paisa and never negative. */
export interface CashTender {
  receivedRupees: number;
  changeRupees: number;
  balanceDueRupees: number;
}

const INVOICE_DOC_TEXTS = {
  fallbackOrgName: "Shop",
  defaultPaymentMethod: "CASH",
  splitPart: (method: string, amount: string) => `${method} ${amount}`,
  splitJoin: " + ",
} as const;

/**
 * How a bill was paid, as its pages, files and lists say it: a split reads as
 * its parts ("CASH + UPI", with their amounts where there is room: "CASH
 * ₹2,000.00 + UPI ₹1,306.00"), though the sale records "UPI" as its method;
 * anything else is the method with underscores as spaces.
 */
export function paymentMethodText(method: string | null | undefined, splits: readonly SplitPayment[] | undefined, withAmounts: boolean): string {
  const spaced = (text: string) => text.replace(/_/g, " ");
  if (splits && splits.length > 0) {
    return splits
      .map((split) => (withAmounts ? INVOICE_DOC_TEXTS.splitPart(spaced(split.method), formatInvoiceMoney(split.amountRupees)) : spaced(split.method)))
      .join(INVOICE_DOC_TEXTS.splitJoin);
  }
  return spaced(method?.trim() || INVOICE_DOC_TEXTS.defaultPaymentMethod);
}

/** Fields of the exchange overlay that never replace the sale's own. */
const SALE_OWNED_FIELDS: ReadonlySet<string> = new Set([
  "items",
  "totalPaise",
  "pricing",
  "orgName",
  "billNumber",
  "createdAt",
  "cashierName",
  "paymentMethod",
  "customerName",
  "customerPhone",
]);

function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function nullableText(value: unknown): string | null {
  const text = recordText(value);
  return text === "" ? null : text;
}

function trimmedText(value: unknown): string | null {
  return recordText(value).trim() || null;
}

/** The sale's lines: itemsJson, else items, else none. */
export function saleItems(sale: JsonObject): SaleLine[] {
  if (Array.isArray(sale.itemsJson)) return sale.itemsJson as SaleLine[];
  if (Array.isArray(sale.items)) return sale.items as SaleLine[];
  return [];
}

/** The sale with both line fields holding the same array. */
export function withItemsAlias<Sale extends JsonObject>(sale: Sale): Sale & { items: SaleLine[]; itemsJson: SaleLine[] } {
  const lines = saleItems(sale);
  return { ...sale, items: lines, itemsJson: lines };
}

function isoOrNow(value: unknown): string {
  if (typeof value === "string" && !Number.isNaN(Date.parse(value))) return new Date(value).toISOString();
  if (value instanceof Date && !Number.isNaN(value.getTime())) return value.toISOString();
  return new Date().toISOString();
}

export function toSaleListItem(sale: JsonObject): SaleListItem {
  return {
    id: recordText(sale.id),
    billNumber: nullableText(sale.billNumber),
    invoiceKind: normalizeInvoiceKind(sale.invoiceKind),
    customerName: nullableText(sale.customerName),
    customerPhone: nullableText(sale.customerPhone),
    customerId: nullableText(sale.customerId),
    totalPaise: saleTotalPaise(sale as Parameters<typeof saleTotalPaise>[0]),
    paymentMethod: recordText(sale.paymentMethod) || INVOICE_DOC_TEXTS.defaultPaymentMethod,
    createdAt: isoOrNow(sale.createdAt),
    salesBoyName: nullableText(sale.salesBoyName),
    _pendingSync: sale._pendingSync === true,
    ...splitOf(sale),
  };
}

function splitOf(sale: JsonObject): Pick<SaleListItem, "splitPayments"> {
  const splitPayments = snapshotSplitPayments(sale.pricingJson);
  return splitPayments ? { splitPayments } : {};
}

/** A stored line as the bill editor takes it back for a new bill. */
export interface RebillCartItem {
  name: string;
  qty: number;
  priceRupees: number;
  size?: string;
  color?: string;
  variantLabel?: string;
  sku?: string;
  barcode?: string;
  skipBillDiscounts?: boolean;
  itemKind?: string;
}

export function saleItemsToCartItems(items: readonly SaleLine[]): RebillCartItem[] {
  return items.map((line) => {
    const item: RebillCartItem = {
      name: recordText(line.name),
      qty: numberOrZero(line.qty),
      priceRupees: numberOrZero(line.priceRupees),
    };
    for (const field of ["size", "color", "variantLabel", "sku", "barcode", "itemKind"] as const) {
      const value = trimmedText(line[field]);
      if (value) item[field] = value;
    }
    if (line.skipBillDiscounts === true) item.skipBillDiscounts = true;
    return item;
  });
}

function nameOf(value: unknown): string | null {
  return isObject(value) ? trimmedText(value.name) : null;
}

function einvoiceOf(sale: JsonObject): EInvoiceRef | null {
  const nested = isObject(sale.einvoice) ? sale.einvoice : {};
  const irn = trimmedText(sale.irn) ?? trimmedText(nested.irn);
  const signedQr = trimmedText(sale.signedQr) ?? trimmedText(nested.signedQr);
  if (!irn && !signedQr) return null;
  const provider = trimmedText(nested.provider);
  return { irn, ackNo: trimmedText(sale.ackNo) ?? trimmedText(nested.ackNo), signedQr, ...(provider ? { provider } : {}) };
}

function gstPaiseOf(sale: JsonObject, pricing: SalePricing | null): PaiseInput | null {
  const stored = sale.gstPaise;
  if (typeof stored === "string" || typeof stored === "number" || typeof stored === "bigint") return stored;
  return pricing ? String(Math.round(100 * pricing.gstRupees)) : null;
}

const DOCUMENT_KINDS: ReadonlySet<unknown> = new Set(["TAX_INVOICE", "CREDIT_NOTE", "EXCHANGE_INVOICE"]);
const OVERLAY_LIST_FIELDS: ReadonlySet<string> = new Set(["replacementItems"]);
const OVERLAY_OBJECT_FIELDS: ReadonlySet<string> = new Set(["returnMeta", "einvoice", "gstA4Meta"]);
const OVERLAY_FLAG_FIELDS: ReadonlySet<string> = new Set(["customerIsMember", "showUpiQr"]);

/** An overlay field of the wrong shape (a stored record gone bad) is left out rather than breaking the document. */
function overlayValueFits(field: string, value: unknown): boolean {
  if (value === undefined) return false;
  if (field === "documentKind") return DOCUMENT_KINDS.has(value);
  if (field === "invoiceKind") return value === "TAX" || value === "RETAIL";
  if (OVERLAY_LIST_FIELDS.has(field)) return Array.isArray(value) && value.every(isObject);
  if (OVERLAY_OBJECT_FIELDS.has(field)) return value === null || isObject(value);
  if (OVERLAY_FLAG_FIELDS.has(field)) return typeof value === "boolean";
  return value === null || typeof value === "string" || typeof value === "number";
}

export interface InvoiceDocContext {
  orgName?: string | null;
  cashierName?: string | null;
  timeZone?: string | null;
}

function storedPaiseText(value: unknown): string | null {
  if (typeof value === "number" && Number.isFinite(value)) return String(Math.round(value));
  if (typeof value === "string" && /^-?\d+$/.test(value.trim())) return value.trim();
  return null;
}

/** The bill document of a stored sale, as the invoice pages print and preview it. */
export function invoiceDocFromSale(sale: JsonObject, context: InvoiceDocContext = {}): InvoiceDoc {
  const items = saleItems(sale);
  // An exchange bill's total is what was left to pay after the goods that came
  // back; its pricing prices only the goods that went out, so the stored total stands.
  const exchangeTotal = isObject(sale.exchangeInvoiceOverlay) ? storedPaiseText(sale.totalPaise) : null;
  const totalPaise = exchangeTotal ?? saleTotalPaise(sale as Parameters<typeof saleTotalPaise>[0]);
  const pricing = reconcilePricing(parsePricingJson(sale.pricingJson), items, totalPaise);

  const vpa = trimmedText(sale.upiVpa) ?? pricing?.upiVpa ?? null;
  const showUpiQr = shouldShowUpiQr({ vpa, savedShowFlag: pricing?.showUpiQrOnInvoice });
  const invoiceKind = normalizeInvoiceKind(sale.invoiceKind);
  const doc: InvoiceDoc = {
    orgName:
      nameOf(sale.organization) ?? trimmedText(sale.orgName) ?? (context.orgName?.trim() || INVOICE_DOC_TEXTS.fallbackOrgName),
    billNumber: nullableText(sale.billNumber),
    invoiceKind,
    documentKind: "TAX_INVOICE",
    customerName: nullableText(sale.customerName),
    customerPhone: nullableText(sale.customerPhone),
    customerGstin: nullableText(sale.customerGstin),
    customerIsMember: pricing?.membershipSnapshot !== undefined,
    membershipLabel: pricing?.membershipSnapshot?.name ?? null,
    salesBoyName: nullableText(sale.salesBoyName),
    cashierName: nameOf(sale.createdBy) ?? trimmedText(sale.createdByName) ?? context.cashierName ?? null,
    paymentMethod: recordText(sale.paymentMethod) || INVOICE_DOC_TEXTS.defaultPaymentMethod,
    items,
    totalPaise,
    gstPaise: gstPaiseOf(sale, pricing),
    notes: nullableText(sale.notes),
    pricing,
    createdAt: isoOrNow(sale.createdAt),
    ...(context.timeZone ? { timeZone: context.timeZone } : {}),
    upiVpa: showUpiQr ? vpa : null,
    upiPayeeName: showUpiQr ? (trimmedText(sale.upiPayeeName) ?? pricing?.upiPayeeName ?? null) : null,
    upiQrLabel: showUpiQr ? (trimmedText(sale.upiQrLabel) ?? pricing?.upiQrLabel ?? null) : null,
    showUpiQr,
    einvoice: einvoiceOf(sale),
  };
  // The particulars stored with the sale (a bill made from a party order
  // carries the slip's state of supply there), else those inside its pricing.
  const gstA4Meta = parseGstA4Meta(sale.gstA4Meta) ?? pricing?.gstA4Meta;
  if (gstA4Meta) doc.gstA4Meta = gstA4Meta;

  const overlay = sale.exchangeInvoiceOverlay;
  if (isObject(overlay)) {
    const target = doc as unknown as JsonObject;
    for (const [field, value] of Object.entries(overlay)) {
      if (!SALE_OWNED_FIELDS.has(field) && overlayValueFits(field, value)) target[field] = value;
    }
  }
  return doc;
}
