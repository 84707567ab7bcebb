// Opening the editor on a saved bill: a copy of it to be saved as a new bill
// ("duplicate"), or the bill itself to be changed ("edit"). The copy takes
// the customer, sales person, payment, discount, tax and lines (under new
// ids); an edit also keeps the bill's number, GST A4 extras and date.
import { type CartLine, type NewCartLine, newCartLineId, normalizeCartLines } from "@/lib/billing/cart";
import { MEMBERSHIP_LINE_ID } from "@/lib/billing/line-amounts";
import { parseStoredRecord, trimmedText } from "@/lib/billing/loose-records";
import { type ScanItem, scannedItemLine } from "@/lib/billing/scan-to-cart";
import { type GstA4Meta, parseGstA4Meta } from "@/lib/money/gst-a4-meta";
import { numberOrNull, recordOf } from "@/lib/money/loose-numbers";
import type { ManualDiscountMode } from "@/lib/money/sale-pricing";

export const BILL_LOADING_TEXTS = {
  duplicated: "Bill duplicated",
  duplicatedDetail: "Review items and save as a new invoice",
  duplicateFailed: "Could not duplicate bill",
  editing: "Editing invoice",
  editingDetail: "Update items and save",
  editFailed: "Could not load invoice for edit",
} as const;

export const SALES_PATH = "/api/v1/shop/sales";

/** Sale and invoice ids come from the page's query: each is one encoded path segment. */
export function salePath(saleId: string): string {
  return `${SALES_PATH}/${encodeURIComponent(saleId)}`;
}

export function invoicePath(invoiceApiBase: string, saleId: string): string {
  return `${invoiceApiBase}/${encodeURIComponent(saleId)}`;
}

export interface LoadedBill {
  customerName: string;
  customerPhone: string;
  customerGstin: string;
  customerId: string | null;
  salesBoyName: string;
  staffId: string | null;
  paymentMethod: string;
  discountMode: ManualDiscountMode;
  discountValue: number;
  taxRatePercent: number | null;
  lines: CartLine[];
  /** Edits only. */
  billNumber?: string;
  gstA4Meta?: GstA4Meta;
  billIssuedAt?: string;
}

/** The sale of an answer: the record itself, or under `sale` / `invoice`. */
function saleRecord(answer: unknown): Record<string, unknown> | null {
  const record = recordOf(answer);
  return recordOf(record?.sale) ?? recordOf(record?.invoice) ?? record;
}

/** The bill a saved sale gives the editor, or null when the answer holds no sale. */
export function loadedBillOf(answer: unknown, mode: "duplicate" | "edit"): LoadedBill | null {
  const sale = saleRecord(answer);
  if (!sale || !trimmedText(sale.id)) return null;
  const pricing = recordOf(sale.pricingJson) ?? {};
  const rawLines = Array.isArray(sale.items) ? sale.items : Array.isArray(sale.lines) ? sale.lines : [];
  // A saved line's id belongs to the saved bill; the editor's lines get their own.
  // A copy sells the goods again: goods the old bill took back, and its
  // membership fee (chosen afresh for the new bill), are not copied.
  const lines = normalizeCartLines(rawLines)
    .filter((line) => mode === "edit" || (line.lineRole !== "EXCHANGE_IN" && line.id !== MEMBERSHIP_LINE_ID))
    .map((line) => ({ ...line, id: newCartLineId() })) as unknown as CartLine[];
  const percent = numberOrNull(sale.discountPercent) ?? 0;
  const rupees = numberOrNull(sale.discountRupees) ?? numberOrNull(pricing.storeDiscountRupees) ?? 0;
  const staff = recordOf(sale.staff);
  const bill: LoadedBill = {
    customerName: trimmedText(sale.customerName),
    customerPhone: trimmedText(sale.customerPhone),
    customerGstin: trimmedText(sale.customerGstin),
    customerId: trimmedText(sale.customerId) || null,
    salesBoyName: trimmedText(sale.salesBoyName) || trimmedText(staff?.name),
    staffId: trimmedText(sale.staffId) || trimmedText(staff?.id) || null,
    paymentMethod: trimmedText(sale.paymentMethod) || "CASH",
    discountMode: percent > 0 ? "percent" : "rupees",
    discountValue: Math.max(0, percent > 0 ? percent : rupees),
    taxRatePercent: numberOrNull(sale.taxRatePercent) ?? numberOrNull(pricing.taxRatePercent),
    lines,
  };
  if (mode === "edit") {
    bill.billNumber = trimmedText(sale.billNumber);
    const meta = parseGstA4Meta(sale.gstA4Meta ?? pricing.gstA4Meta);
    if (meta) bill.gstA4Meta = meta;
    const issuedAt = trimmedText(sale.billIssuedAt) || trimmedText(sale.createdAt);
    if (issuedAt) bill.billIssuedAt = issuedAt;
  }
  return bill;
}

/** The notice after loading: its title and detail. */
export function loadedNotice(mode: "duplicate" | "edit", bill: LoadedBill): { title: string; detail: string } {
  if (mode === "duplicate") return { title: BILL_LOADING_TEXTS.duplicated, detail: BILL_LOADING_TEXTS.duplicatedDetail };
  return { title: BILL_LOADING_TEXTS.editing, detail: bill.billNumber || BILL_LOADING_TEXTS.editingDetail };
}

/**
 * The line of an item handed over by another screen: a cart line (name, qty,
 * price, ids and details), or an inventory item at its selling price; null
 * when the text is not one.
 */
export function handedOverLine(stored: string | null): NewCartLine | null {
  const record = parseStoredRecord(stored);
  if (!record) return null;
  if (typeof record.priceRupees === "number" || typeof record.inventoryItemId === "string") {
    const line = normalizeCartLines([{ qty: 1, ...record }])[0];
    if (!line) return null;
    const { id: _id, ...rest } = line as NewCartLine;
    return rest;
  }
  if (typeof record.id !== "string" || record.id === "") return null;
  const qty = numberOrNull(record.qty);
  return scannedItemLine(record as unknown as ScanItem, qty !== null && qty > 0 ? qty : 1);
}
