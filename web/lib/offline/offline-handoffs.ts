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

import { isJsonObject } from "./local-db-types";
import { activeOrganizationFacts } from "./session-handoffs";

export { isJsonObject };

export function textField(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

export { numberOrNull as numberField } from "@/lib/money/loose-numbers";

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

export { normalizeInvoiceKind } from "@/lib/invoices/bill-texts";
export { saleItems, toSaleListItem, withItemsAlias } from "@/lib/invoices/invoice-doc";

export function nullableText(value: unknown): string | null {
  const text = textField(value);
  return text === "" ? null : text;
}

/** A stored timestamp as milliseconds; 0 when it is missing or unreadable. */
export function timeOf(value: unknown): number {
  const time = Date.parse(textField(value));
  return Number.isNaN(time) ? 0 : time;
}

// ---------------------------------------------------------------------------
// Cart lines

export { cartLineKey, normalizeCartLines, roundQty } from "@/lib/billing/cart";
export { cartLineTitle, itemDisplayName, variantSummary } from "@/lib/invoices/item-texts";
export { MEMBERSHIP_LINE_ID, lineNetRupees } from "@/lib/billing/line-amounts";

// ---------------------------------------------------------------------------
// Catalogue ordering

export { compareCatalogItems, productNameMatches, recordCategory } from "@/lib/inventory/catalog-order";
export { productKeyOf } from "@/lib/billing/product-groups";

// ---------------------------------------------------------------------------
// Barcodes

export { barcodesEquivalentForLookup, cleanShopBarcode, stripStorePrefix } from "@/lib/printing/barcode-values";

// ---------------------------------------------------------------------------
// Attendance time texts

export { attendanceStatus, formatClockTime, formatElapsed, type AttendanceSessionStatus } from "@/lib/staff/attendance-time";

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

// ---------------------------------------------------------------------------
// Warehouse floor

export { translateWarehouseServerMessage } from "@/lib/warehouse/warehouse-server-messages";
