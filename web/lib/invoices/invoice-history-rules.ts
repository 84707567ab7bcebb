// The rules of the invoice history and the bill page that do not need React:
// which kind a path shows, where its requests go, which bills an owner may
// pick for permanent deletion, the typed confirmation word and the delivery
// badge. Every fixed text of the two pages lives in INVOICE_PAGE_TEXTS.
import type { InvoiceEditWindow } from "@/lib/settings/shop-checkout-settings";
import { zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";
import { COURIER_FIELD_LABELS } from "@/lib/billing/checkout-checks";
import { recordOf } from "@/lib/money/loose-numbers";

export type InvoicePageKind = "TAX" | "RETAIL";

/**
 * Whether the server can know the bill yet: one made on this device is answered
 * from the local store, marked pending, until its sync push is through. Until
 * then what only the server keeps of it (the staff history, the returns made
 * elsewhere) is not asked for: the server would answer "not found" and the
 * query would try again. The push marks the bill's answers stale and asks them
 * again, so the page asks the server once the bill is there.
 */
export function isBillOnServer(record: Readonly<Record<string, unknown>>): boolean {
  return record._pendingSync !== true;
}

/** What the bill's page asks the server of a bill besides the bill itself. */
export interface BillServerReads {
  /** The returns the server lists against the bill (the device's own are read from the local store in any case). */
  returns: boolean;
  /** The bill's staff history. */
  staffHistory: boolean;
}

/**
 * Nothing while the bill is only on this device. A bill this page showed
 * pending, whose push has just taken it to the server (the saved bill's page
 * after a Save & print), has there only the returns this device sent, which
 * the local store keeps after their push: the server is not asked for them
 * until the bill is opened again. Its staff history is the server's own (it
 * begins with the bill's creation), so it is asked once the bill is there.
 */
export function billServerReads(onServer: boolean, shownPendingOnThisPage: boolean): BillServerReads {
  return { returns: onServer && !shownPendingOnThisPage, staffHistory: onServer };
}

/** The word a user types before bills are removed for good. */
export const DELETE_CONFIRM_WORD = "confirm";

/** How long a confirmed bulk delete waits for an undo. */
export const BULK_DELETE_DELAY_MS = 60_000;

export const INVOICE_LIST_PAGE_SIZE = 25;
export const INVOICE_SEARCH_DEBOUNCE_MS = 300;
export const WHATSAPP_LOG_REFRESH_MS = 15_000;
export const RESEND_HINT_REFRESH_MS = 30_000;
export const CASHIER_SUMMARY_STALE_MS = 30_000;

const DAY_MS = 24 * 3600_000;

/**
 * The bill's courier shipment, as label and value rows in the editor's order;
 * none for a bill without one. A blank particular is left out; the expected
 * delivery reads as its calendar day.
 */
export function courierRows(record: Record<string, unknown>): Array<{ label: string; value: string }> {
  const fields = recordOf(record.courierShipment);
  if (!fields || fields.enabled === false) return [];
  const text = (value: unknown) => (typeof value === "string" ? value.trim() : "");
  const expected = text(fields.expectedDeliveryAt);
  const rows: Array<[string, string]> = [
    [COURIER_FIELD_LABELS.address, text(fields.address)],
    [COURIER_FIELD_LABELS.pinCode, text(fields.pinCode)],
    [COURIER_FIELD_LABELS.deliveryService, text(fields.deliveryService)],
    [COURIER_FIELD_LABELS.orderSource, text(fields.orderSource)],
    [COURIER_FIELD_LABELS.courierService, text(fields.courierService)],
    [COURIER_FIELD_LABELS.expectedDelivery, /^\d{4}-\d{2}-\d{2}/.test(expected) ? expected.slice(0, 10) : expected],
  ];
  return rows.filter(([, value]) => value !== "").map(([label, value]) => ({ label, value }));
}

export const INVOICE_PAGE_TEXTS = {
  courierTitle: "Courier",
  moduleOff: (label: string) => `Turn on ${label} in Manage Organization → Features.`,
  retailUnavailable: "Retail invoice history is not available.",
  backToTax: "Back to tax invoices",
  myBills: "My bills",
  myBillsSubtitle: "Bills you ran at the till",
  myBillsDescription: "Invoices you created as cashier — search by bill number. Sales credit for commission is under My sales.",
  taxTitle: "Tax invoices",
  taxSubtitle: "GST tax invoices",
  retailTitle: "Retail invoices",
  retailSubtitle: "Bill-of-supply retail bills — separate numbering from tax invoices",
  staffCardTitle: "Bills you ran at the till",
  retailCardTitle: "Recent retail invoices",
  taxCardTitle: "Recent tax invoices",
  searchStaff: "Search bill number",
  searchAll: "Search invoice or customer",
  filteredByCustomer: "Filtered by customer",
  clearFilter: "Clear filter",
  counterTitle: "Your counter",
  counterNote: "Bills you ran at this branch — up to the last 30 days only.",
  counterBills: "Bills",
  counterItems: "Items sold",
  counterTotal: "Total",
  columns: {
    bill: "Bill #",
    branch: "Branch",
    date: "Date",
    customer: "Customer",
    payment: "Payment",
    soldBy: "Sold by",
    whatsapp: "WhatsApp",
    total: "Total",
    view: "View / Print",
    viewItems: "View items",
  },
  syncPending: "Sync pending",
  staffUpdated: "Staff updated by owner",
  walkIn: "Walk-in",
  none: "—",
  today: "Today",
  loadFailed: "Failed to load invoices",
  loadingList: "Loading invoices…",
  noMatch: "No invoices match your search",
  noMatchHint: "Try a different bill number or customer name.",
  noMatchHintStaff: "Try a different bill number.",
  noTax: "No tax invoices yet",
  noTaxHint: "Tax invoices you create appear here and feed books / P&L.",
  noRetail: "No retail invoices yet",
  noRetailHint: "Retail bills you create appear here only — not in tax history or books.",
  newTax: "New tax invoice",
  newRetail: "New retail invoice",
  customers: "Customers",
  invoiceSettings: "Invoice settings",
  taxInvoices: "Tax invoices",
  selectAll: "Select all",
  selected: (count: number) => `${count} selected`,
  deletePermanently: "Delete permanently",
  clearSelection: "Clear selection",
  bulkDeleteTitle: (count: number, kind: InvoicePageKind) =>
    `Permanently delete ${kind === "RETAIL" ? "retail" : "tax"} ${count === 1 ? "invoice" : "invoices"}?`,
  bulkDeleteBody: (kind: InvoicePageKind) =>
    `Hard delete — this cannot be recovered. Stock will be restored${kind === "RETAIL" ? "" : " and books entries removed"} and these bills will be removed from history. Type confirm below to prove you mean it.`,
  bulkDeleteButton: (count: number) => `Delete ${count} bill${count === 1 ? "" : "s"}`,
  bannerLabel: (kind: InvoicePageKind) => (kind === "RETAIL" ? "retail invoice" : "tax invoice"),
  deleteFailed: "Delete failed",
  couldNotDelete: "Could not delete invoice",
  partialDelete: (deleted: number, total: number, firstError: string) => `Deleted ${deleted} of ${total} — ${firstError}`,
  cancel: "Cancel",
  loadMore: "Load more",
  // The bill page
  loadingInvoice: "Loading invoice...",
  failedInvoice: "Failed to load invoice",
  backToInvoices: "Back to invoices",
  notFound: "Invoice not found",
  invoice: "Invoice",
  pdf: "PDF",
  excel: "Excel",
  whatsapp: "WhatsApp",
  resendWhatsapp: "Resend WA",
  duplicate: "Duplicate",
  duplicateSent: "Duplicate copy sent to print",
  returnAction: "Return",
  history: "History",
  edit: "Edit",
  deleteAction: "Delete",
  lineItems: (count: number) => `Line items (${count})`,
  paidOf: (paid: string, total: string) => `Paid ${paid} of ${total}`,
  pdfDownloaded: "PDF downloaded",
  pdfFailed: "Could not download PDF",
  excelDownloaded: "Excel downloaded",
  excelFailed: "Could not download Excel",
  singleDeleteTitle: (kind: InvoicePageKind) => `Permanently delete this ${kind === "RETAIL" ? "retail bill" : "tax invoice"}?`,
  singleDeleteBody: (kind: InvoicePageKind, bill: string) =>
    `Hard delete — this cannot be recovered. Bill ${bill} will be removed permanently, stock restored${kind === "RETAIL" ? "" : ", and books entries removed"}. Type confirm to proceed.`,
  deleted: (kind: InvoicePageKind) => (kind === "RETAIL" ? "Retail invoice deleted" : "Tax invoice deleted"),
  removedPermanently: "Bill removed permanently",
  tryAgain: "Try again",
  loadingBilling: "Loading billing…",
} as const;

/** The bill page's card of the courier shipment's particulars (`courierRows`). */
export const COURIER_CARD_TITLE = INVOICE_PAGE_TEXTS.courierTitle;

/** "RETAIL" on the retail paths ("/invoices/retail", "/invoices/retail/<id>"), else "TAX". */
export function invoiceKindOfPagePath(pathname: string): InvoicePageKind {
  return /\/invoices\/retail(?:\/|$)/.test(pathname) ? "RETAIL" : "TAX";
}

export function invoiceApiBase(kind: InvoicePageKind): string {
  return kind === "RETAIL" ? "/api/v1/shop/retail-invoices" : "/api/v1/shop/tax-invoices";
}

/** A request path for one bill; the id is a path segment, never pasted raw. */
export function invoiceRecordPath(kind: InvoicePageKind, id: string, rest = ""): string {
  return `${invoiceApiBase(kind)}/${encodeURIComponent(id)}${rest}`;
}

export interface InvoiceListQuery {
  q: string;
  customerId: string | null;
  cashierToday: boolean;
  cursor: string | null;
  limit?: number;
}

export function invoiceListPath(kind: InvoicePageKind, query: InvoiceListQuery): string {
  const params = new URLSearchParams();
  const q = query.q.trim();
  if (q) params.set("q", q);
  if (query.customerId) params.set("customerId", query.customerId);
  if (query.cashierToday) params.set("cashierToday", "1");
  params.set("limit", String(query.limit ?? INVOICE_LIST_PAGE_SIZE));
  if (query.cursor) params.set("cursor", query.cursor);
  return `${invoiceApiBase(kind)}?${params.toString()}`;
}

/** Page paths of the two kinds inside a branch (relative to the branch root). */
export function invoicePagePath(kind: InvoicePageKind, id?: string): string {
  const root = kind === "RETAIL" ? "/invoices/retail" : "/invoices";
  return id === undefined ? root : `${root}/${encodeURIComponent(id)}`;
}

export function newBillPagePath(kind: InvoicePageKind): string {
  return kind === "RETAIL" ? "/invoices/retail/new" : "/invoices/new";
}

export interface BulkDeleteSelectability {
  isOrgManager: boolean;
  allowEdit: boolean;
  editWindow: InvoiceEditWindow;
  createdAt: string;
  now: number;
}

/**
 * A bill may be picked for permanent deletion by a manager, when the policy
 * allows editing and the bill was made within the edit window. A bill dated
 * ahead of the clock lies outside every counted window.
 */
export function canSelectForBulkDelete({ isOrgManager, allowEdit, editWindow, createdAt, now }: BulkDeleteSelectability): boolean {
  if (!isOrgManager || !allowEdit) return false;
  if (editWindow === "all") return true;
  const created = Date.parse(createdAt);
  if (Number.isNaN(created)) return false;
  const age = now - created;
  return age >= 0 && age <= editWindow * DAY_MS;
}

/** The typed word, trimmed and in any case, must be the confirmation word. */
export function isDeleteWordTyped(typed: string): boolean {
  return typed.trim().toLowerCase() === DELETE_CONFIRM_WORD;
}

export interface BulkDeleteAnswer {
  deleted: number;
  errors: Array<{ message: string }>;
}

export type BulkDeleteOutcome =
  | { kind: "done" }
  | { kind: "partial"; message: string }
  | { kind: "failed"; message: string };

/**
 * What a bulk delete answer means. Some bills may be gone while others were
 * refused: that is said as such, never as a bare failure after bills went.
 */
export function bulkDeleteOutcome(answer: unknown, requested: number): BulkDeleteOutcome {
  const record = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  const deleted = typeof record.deleted === "number" && Number.isFinite(record.deleted) ? record.deleted : 0;
  const errors = Array.isArray(record.errors) ? record.errors : [];
  if (errors.length === 0) return { kind: "done" };
  const first = errors[0] as { message?: unknown } | null;
  const message =
    first && typeof first.message === "string" && first.message.trim() ? first.message : INVOICE_PAGE_TEXTS.couldNotDelete;
  if (deleted > 0) return { kind: "partial", message: INVOICE_PAGE_TEXTS.partialDelete(deleted, requested, message) };
  return { kind: "failed", message };
}

export interface DeliveryBadge {
  label: string;
  destructive: boolean;
}

/** The chat delivery status as a badge; nothing without a status. */
export function whatsAppStatusBadge(status: string | null | undefined): DeliveryBadge | null {
  if (!status) return null;
  switch (status) {
    case "QUEUED":
      return { label: "WhatsApp queued", destructive: false };
    case "SUBMITTED":
    case "SENT":
      return { label: "WhatsApp sent", destructive: false };
    case "DELIVERED":
      return { label: "Delivered", destructive: false };
    case "READ":
      return { label: "Read", destructive: false };
    case "FAILED":
      return { label: "WhatsApp failed", destructive: true };
    default:
      return { label: status, destructive: false };
  }
}

/** The payment status badge: only when not paid, lower case, underscores as spaces. */
export function paymentStatusBadge(status: string | null | undefined): string | null {
  if (!status || status === "PAID") return null;
  return status.toLowerCase().replace(/_/g, " ");
}

/** "<name> · <phone>", the name alone, or "Walk-in". */
export function customerCellText(name: string | null | undefined, phone: string | null | undefined): string {
  const parts = [name?.trim(), phone?.trim()].filter((part): part is string => Boolean(part));
  if (!name?.trim()) return INVOICE_PAGE_TEXTS.walkIn;
  return parts.join(" · ");
}

/** The bill's name in dialogs: its number, else the first 8 characters of its id. */
export function billLabel(billNumber: string | null | undefined, id: string): string {
  return billNumber?.trim() || id.slice(0, 8);
}

/**
 * When a bill (or a change to it) happened, on the organisation's clock like
 * every other screen, whatever zone this device is set to; text that is no
 * time is shown as it came.
 */
export function billTimeText(iso: string | undefined, timeZone: string | null): string {
  if (iso === undefined) return "";
  return Number.isNaN(Date.parse(iso)) ? iso : zonedDateTimeText(iso, timeZone);
}
