// The rules that offline writes and the local API take from other parts of
// the application: how a stored sale becomes an invoice-list row, cart-line
// keys and titles, the catalogue's ordering, barcode equivalence, the cached
// branch configuration and books status, attendance time texts, the shop's
// branding, and the session's organisation name and time zone.
//
// Where the owning module exists this file re-exports it. The other bodies
// are the small faithful form of their rule, so that the local answers are
// right today; when the owning module arrives, a re-export under the same
// name replaces the body and the offline modules stay as they are.

import { DEFAULT_ORG_TIME_ZONE } from "../vocabulary/bill-number-template";
import { type ShopBranchConfig, fetchShopBranchConfig } from "./branch-config";
import type { InvoiceKind, JsonObject, SaleLine, SaleListItem } from "./local-db-types";
import { roundToPaise } from "../money/money";
import { activeOrganizationFacts } from "./session-handoffs";
import { type SalePricing, saleTotalPaise } from "../money/sale-pricing";

const HANDOFF_TEXTS = {
  defaultItemName: "Item",
  unmarkedTime: "—",
  defaultBranchCode: "main",
} as const;

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function textField(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

export function numberField(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

// ---------------------------------------------------------------------------
// Session

/** The active organisation's display name, from the session; null when it has none. */
export function activeOrganizationName(): string | null {
  const name = activeOrganizationFacts().name;
  return typeof name === "string" && name.trim() !== "" ? name.trim() : null;
}

function isKnownTimeZone(timeZone: string): boolean {
  try {
    new Intl.DateTimeFormat("en-US", { timeZone });
    return true;
  } catch {
    return false;
  }
}

/** The organisation's time zone, in which "today" and period bounds are read (Asia/Kolkata unless the session says otherwise). */
export function organizationTimeZone(orgId: string | null | undefined): string {
  const active = activeOrganizationFacts();
  const timeZone = active.id === orgId ? active.timeZone : null;
  return timeZone && isKnownTimeZone(timeZone) ? timeZone : DEFAULT_ORG_TIME_ZONE;
}

// ---------------------------------------------------------------------------
// Cursor pages

export interface CursorPage<Item> {
  items: Item[];
  nextCursor: string | null;
  hasMore: boolean;
}

/** The first limit items; callers pass limit + 1 so that hasMore is known. */
export function toCursorPage<Item>(items: readonly Item[], limit: number, idOf: (item: Item) => string): CursorPage<Item> {
  const hasMore = items.length > limit;
  const kept = hasMore ? items.slice(0, limit) : [...items];
  const last = kept[kept.length - 1];
  return { items: kept, nextCursor: hasMore && last !== undefined ? idOf(last) : null, hasMore };
}

// ---------------------------------------------------------------------------
// Sales as the invoice pages read them

export function normalizeInvoiceKind(value: unknown): InvoiceKind {
  return value === "RETAIL" ? "RETAIL" : "TAX";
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

function nullableText(value: unknown): string | null {
  const text = textField(value);
  return text === "" ? null : text;
}

export function toSaleListItem(sale: JsonObject): SaleListItem {
  return {
    id: textField(sale.id),
    billNumber: nullableText(sale.billNumber),
    invoiceKind: normalizeInvoiceKind(sale.invoiceKind),
    customerName: nullableText(sale.customerName),
    customerPhone: nullableText(sale.customerPhone),
    customerId: nullableText(sale.customerId),
    totalPaise: saleTotalPaise(sale as Parameters<typeof saleTotalPaise>[0]),
    paymentMethod: textField(sale.paymentMethod) || "CASH",
    createdAt: isoOrNow(sale.createdAt),
    salesBoyName: nullableText(sale.salesBoyName),
    _pendingSync: sale._pendingSync === true,
  };
}

// ---------------------------------------------------------------------------
// Cart lines

const CART_ITEM_KINDS: ReadonlySet<string> = new Set(["PRODUCT", "SERVICE", "MENU_ITEM"]);

/** Lines with a name and a quantity above 0; an item kind the cart does not know is dropped. */
export function normalizeCartLines(lines: readonly unknown[]): SaleLine[] {
  const kept: SaleLine[] = [];
  for (const line of lines) {
    if (!isJsonObject(line)) continue;
    const name = textField(line.name).trim() || textField(line.productName).trim();
    const qty = numberField(line.qty) ?? 0;
    if (!name || !(qty > 0)) continue;
    const normalized: SaleLine = { ...line, name, qty, priceRupees: numberField(line.priceRupees) ?? 0 };
    if (normalized.itemKind !== undefined && !CART_ITEM_KINDS.has(textField(normalized.itemKind))) {
      delete normalized.itemKind;
    }
    kept.push(normalized);
  }
  return kept;
}

/** "inv:<itemId>:<price>" or "name:<lower-case name>:<price>". */
export function cartLineKey(line: { inventoryItemId?: unknown; name?: unknown; priceRupees?: unknown }): string {
  const price = numberField(line.priceRupees) ?? 0;
  const itemId = textField(line.inventoryItemId);
  if (itemId) return `inv:${itemId}:${price}`;
  return `name:${textField(line.name).toLowerCase()}:${price}`;
}

export function itemDisplayName(item: { productName?: unknown; name?: unknown }): string {
  return textField(item.productName).trim() || textField(item.name).trim() || HANDOFF_TEXTS.defaultItemName;
}

function variantParts(item: JsonObject): string[] {
  const parts: string[] = [];
  const color = textField(item.color).trim();
  if (color) parts.push(color);
  const label = textField(item.variantLabel).trim();
  const size = textField(item.size).trim();
  if (label) parts.push(label);
  else if (size) parts.push(/^@?\d/.test(size) || /^(XXS|XS|S|M|L|XL|XXL|XXXL|[2-5]XL)$/i.test(size) ? `Size ${size}` : size);
  return parts;
}

export function variantSummary(item: JsonObject): string {
  return variantParts(item).join(" · ");
}

export function cartLineTitle(item: JsonObject): string {
  return [itemDisplayName(item), ...variantParts(item)].join(" — ");
}

/** The id of the cart's membership-fee line. */
export const MEMBERSHIP_LINE_ID = "__membership_upsell__";

/** What a line was charged after the bill's discounts, from the sale's pricing snapshot. */
export function lineNetRupees(line: JsonObject, position: number, pricing: SalePricing | null, lineCount: number): number {
  const gross = roundToPaise((numberField(line.qty) ?? 0) * (numberField(line.priceRupees) ?? 0));
  if (line.skipBillDiscounts === true || line.id === MEMBERSHIP_LINE_ID || !pricing) return gross;
  const taxLine = pricing.taxLines?.[position];
  if (taxLine) {
    const net = roundToPaise(taxLine.taxableRupees + taxLine.gstRupees);
    return net <= 0.004 && gross > 0.004 ? gross : net;
  }
  const catalogLines = pricing.catalogLineDiscountRupees;
  if ((catalogLines && catalogLines.length > 0) || (pricing.catalogDiscountRupees ?? 0) > 0) {
    return roundToPaise(Math.max(0, gross - (catalogLines?.[position] ?? 0)));
  }
  const lineDiscounts = pricing.lineDiscountRupees;
  const lineDiscount = lineDiscounts?.length === lineCount ? (lineDiscounts[position] ?? 0) : 0;
  if (lineDiscount > 0.004) return roundToPaise(Math.max(0, gross - lineDiscount));
  return gross;
}

// ---------------------------------------------------------------------------
// Catalogue ordering

/** Sell price in paise (missing last), then name, then size. */
export function compareCatalogItems(left: JsonObject, right: JsonObject): number {
  const leftPrice = numberField(left.sellPaise) ?? Number.POSITIVE_INFINITY;
  const rightPrice = numberField(right.sellPaise) ?? Number.POSITIVE_INFINITY;
  if (leftPrice !== rightPrice) return leftPrice < rightPrice ? -1 : 1;
  const byName = itemDisplayName(left).localeCompare(itemDisplayName(right));
  if (byName !== 0) return byName;
  return textField(left.size).localeCompare(textField(right.size));
}

/** The product group of an item: its product id, else "name:<lower-case name>". */
export function productKeyOf(item: JsonObject): string {
  const product = isJsonObject(item.product) ? item.product : {};
  const productId = textField(item.productId) || textField(product.id);
  if (productId) return productId;
  const name = textField(item.productName) || textField(product.name) || textField(item.name);
  return `name:${name.toLowerCase()}`;
}

/** Every word of the lower-cased query occurs in the lower-cased name. */
export function productNameMatches(name: string, query: string): boolean {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return false;
  const haystack = name.toLowerCase();
  return words.every((word) => haystack.includes(word));
}

/** The category key an item's sector data gives it. */
export function recordCategory(item: JsonObject): string | null {
  const sectorMeta = isJsonObject(item.sectorMeta) ? item.sectorMeta : {};
  return (
    nullableText(item.categoryKey) ??
    nullableText(item.category) ??
    nullableText(sectorMeta.categoryKey) ??
    nullableText(sectorMeta.category)
  );
}

// ---------------------------------------------------------------------------
// Barcodes

export function cleanShopBarcode(code: unknown): string {
  return textField(code).trim().replace(/\s+/g, "");
}

/** A code of 1 to 4 letters or digits followed by "890..." loses that store prefix. */
export function stripStorePrefix(code: unknown): string {
  const cleaned = cleanShopBarcode(code);
  const match = /^[A-Za-z0-9]{1,4}(890\d*)$/.exec(cleaned);
  return match?.[1] ?? cleaned;
}

export function barcodesEquivalentForLookup(left: unknown, right: unknown): boolean {
  const a = cleanShopBarcode(left);
  const b = cleanShopBarcode(right);
  if (!a || !b) return false;
  if (a.toLowerCase() === b.toLowerCase()) return true;
  return stripStorePrefix(a).toLowerCase() === stripStorePrefix(b).toLowerCase();
}

// ---------------------------------------------------------------------------
// Attendance time texts

export type AttendanceSessionStatus = "OPEN" | "COMPLETED" | "ABSENT";

export function attendanceStatus(
  record: { checkInAt?: unknown; checkOutAt?: unknown } | null | undefined,
): AttendanceSessionStatus {
  if (record?.checkInAt && !record.checkOutAt) return "OPEN";
  if (record?.checkInAt && record.checkOutAt) return "COMPLETED";
  return "ABSENT";
}

export function formatClockTime(iso: unknown, timeZone?: string): string {
  const text = textField(iso);
  const time = Date.parse(text);
  if (!text || Number.isNaN(time)) return HANDOFF_TEXTS.unmarkedTime;
  return new Intl.DateTimeFormat("en-IN", { hour: "2-digit", minute: "2-digit", hour12: true, timeZone }).format(time);
}

export function formatElapsed(from: unknown, to: Date = new Date()): string {
  const start = Date.parse(textField(from));
  if (Number.isNaN(start)) return HANDOFF_TEXTS.unmarkedTime;
  const minutes = Math.max(0, Math.floor((to.getTime() - start) / 60_000));
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  if (hours === 0) return `${rest}m`;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}

// ---------------------------------------------------------------------------
// Branding

export { shopBranding, type ShopBranding } from "@/lib/settings/shop-settings";

// ---------------------------------------------------------------------------
// Branch configuration and books status

export {
  type ShopBranch,
  type ShopBranchConfig,
  readShopBranchConfigCache,
  resolveOfflineShopBranchConfig,
} from "./branch-config";
export { resolveLocalBooksStatus } from "./books-status";

/** The branch configuration as this device knows it, without asking the server. */
export function fetchShopBranchConfigOffline(orgId: string): Promise<ShopBranchConfig> {
  return fetchShopBranchConfig(orgId, { preferNetwork: false });
}
