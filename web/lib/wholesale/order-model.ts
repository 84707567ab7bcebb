// A wholesale order ("slip", "party order") as the server answers it, its
// statuses, and the rules that decide which action the office may take on it.
// Every rule is a pure function of one order, so the list, the dialog and the
// detail page can never disagree about what a button may do.
import { shopBranchPath } from "@/lib/shell/shop-branch";
import { ORDER_STATUS_WORDS } from "@/lib/vocabulary/order-status-words";

export const WHOLESALE_ORDER_STATUSES = [
  "DRAFT",
  "OPEN",
  "PACKED",
  "PACKING",
  "LOADED",
  "COMPLETED",
  "CANCELLED",
  "ON_HOLD",
] as const;
export type WholesaleOrderStatus = (typeof WHOLESALE_ORDER_STATUSES)[number];

export type OrderStatusTone = "amber" | "blue" | "violet" | "green" | "muted";

export const ORDER_STATUS_LABELS: Readonly<Record<WholesaleOrderStatus, string>> = ORDER_STATUS_WORDS;

const ORDER_STATUS_TONES: Readonly<Record<WholesaleOrderStatus, OrderStatusTone>> = {
  DRAFT: "amber",
  OPEN: "blue",
  PACKED: "blue",
  PACKING: "blue",
  LOADED: "violet",
  COMPLETED: "green",
  CANCELLED: "muted",
  ON_HOLD: "muted",
};

export interface WholesaleOrderLine {
  id: string;
  wholesaleOrderId: string;
  inventoryItemId: string | null;
  productName: string;
  requiredQtyPcs: number;
  packedQtyPcs: number;
  loadedQtyPcs: number;
}

export interface WholesaleOrderShopSale {
  id: string;
  billNumber: string;
  branch: { code: string } | null;
}

export interface WholesaleOrder {
  id: string;
  orderNumber: string;
  partyName: string;
  partyId: string | null;
  partyPhone: string | null;
  partySiteAddress: string | null;
  shipStateCode: string | null;
  interStateSupply: boolean | null;
  isUrgent: boolean;
  /** Kept as text: a status this client does not know is still shown. */
  status: string;
  requiredQtyPcs: number;
  packedQtyPcs: number;
  loadedQtyPcs: number;
  shopSaleId: string | null;
  shopSale: WholesaleOrderShopSale | null;
  createdBy: { name: string } | null;
  createdAt: string;
  updatedAt: string;
  notes: string | null;
  truckNumber: string | null;
  stockShortageAtCreate: string | null;
  lines: WholesaleOrderLine[];
  /** Rises with every change on the server; absent from servers (or local copies) that do not count. */
  version?: number;
}

export interface WholesaleOrderRequestLine {
  inventoryItemId: string;
  productName: string;
  requiredQtyPcs: number;
}

export interface WholesaleCatalogProfile {
  productId: string | null;
  productName: string;
  categoryKey: string | null;
  subCategoryKey: string | null;
  brand: string | null;
  supplierName: string | null;
  variantLabel: string | null;
  partNumber: string | null;
  genericCode: string | null;
  defaultBundleQty: number | null;
  inventoryItem: { id: string; name: string; quantity: number; unit: string; sellPaise: number };
}

export type BillQtyMode = "loaded" | "packed";

export interface WholesaleOrderBillResult {
  partial: boolean;
  remainderOrderNumber: string | null;
  invoicePath: string | null;
}

function isKnownStatus(status: string): status is WholesaleOrderStatus {
  return (WHOLESALE_ORDER_STATUSES as readonly string[]).includes(status);
}

/** The badge of a status: a status outside the table shows as its own text, muted. */
export function orderStatusBadge(status: string): { label: string; tone: OrderStatusTone } {
  if (!isKnownStatus(status)) return { label: status, tone: "muted" };
  return { label: ORDER_STATUS_LABELS[status], tone: ORDER_STATUS_TONES[status] };
}

/** PACKED and PACKING are one state to every screen. */
export function isPackingStatus(status: string): boolean {
  return status === "PACKED" || status === "PACKING";
}

const DRAFT_NUMBER = /^(DR-\d{4})-[A-Z0-9]{4}$/i;

/** "DR-0042-AB7C" as "DR-0042"; any other number trimmed, unchanged. */
export function shortDraftNumber(orderNumber: string): string {
  const trimmed = orderNumber.trim();
  const match = DRAFT_NUMBER.exec(trimmed);
  return match?.[1] ? match[1].toUpperCase() : trimmed;
}

// ---------------------------------------------------------------------------
// Order rules

type RuleOrder = Pick<WholesaleOrder, "status" | "shopSaleId" | "shopSale" | "packedQtyPcs" | "loadedQtyPcs">;

/** A bill in either form the server may send: the id alone, or the bill record alone. */
export function orderHasBill(order: Pick<WholesaleOrder, "shopSaleId" | "shopSale">): boolean {
  return Boolean(order.shopSaleId) || Boolean(order.shopSale?.id);
}

export function canEditOrder(order: RuleOrder): boolean {
  return !orderHasBill(order) && order.status !== "CANCELLED";
}

/** Only `shopSaleId` counts here: a delete must never leave a bill pointing at nothing. */
export function canDeleteOrder(order: RuleOrder): boolean {
  return !order.shopSaleId && !(order.packedQtyPcs > 0) && !(order.loadedQtyPcs > 0) && order.status !== "COMPLETED";
}

export function canBillOrder(order: RuleOrder): boolean {
  if (orderHasBill(order) || order.status === "DRAFT" || order.status === "CANCELLED") return false;
  return order.loadedQtyPcs > 0 || order.packedQtyPcs > 0 || order.status === "COMPLETED";
}

/**
 * Whether a bill request could succeed: the server bills packed or loaded
 * pieces, so a completed slip with nothing on it passes `canBillOrder` but
 * has nothing to bill; the screens say so instead of sending a sure refusal.
 */
export function hasBillableQuantity(order: Pick<WholesaleOrder, "packedQtyPcs" | "loadedQtyPcs">): boolean {
  return order.loadedQtyPcs > 0 || order.packedQtyPcs > 0;
}

/** The detail page's single "Create bill": loaded when anything is loaded, else packed. */
export function detailBillQtyMode(order: Pick<WholesaleOrder, "loadedQtyPcs">): BillQtyMode {
  return order.loadedQtyPcs > 0 ? "loaded" : "packed";
}

export function orderInvoiceLink(order: Pick<WholesaleOrder, "shopSaleId" | "shopSale">): string | null {
  const billId = order.shopSale?.id || order.shopSaleId;
  const branchCode = order.shopSale?.branch?.code?.trim() ?? "";
  if (!billId || branchCode === "") return null;
  return shopBranchPath(branchCode, `/invoices/${encodeURIComponent(billId)}`);
}

const WAREHOUSE_LINK_STATUSES: ReadonlySet<string> = new Set(["DRAFT", "OPEN", "PACKED", "PACKING", "LOADED"]);

export function orderWarehouseLink(order: Pick<WholesaleOrder, "id" | "status">): string | null {
  return WAREHOUSE_LINK_STATUSES.has(order.status) ? `/warehouse?order=${encodeURIComponent(order.id)}` : null;
}

// ---------------------------------------------------------------------------
// Quantities

/** Progress bar value in percent: rounded, capped at 100, 0 without a required quantity. */
export function progressPercent(value: number, required: number): number {
  if (!(required > 0)) return 0;
  return Math.min(100, Math.round((value / required) * 100));
}

export function progressCaption(value: number, required: number): string {
  return `${value}/${required}`;
}

/** The office's "Remaining" of a line: required minus packed, never below 0. */
export function officeRemaining(line: Pick<WholesaleOrderLine, "requiredQtyPcs" | "packedQtyPcs">): number {
  return Math.max(0, line.requiredQtyPcs - line.packedQtyPcs);
}

/** The floor's view of a line: reached is the larger of packed and loaded. */
export function floorLineProgress(line: Pick<WholesaleOrderLine, "requiredQtyPcs" | "packedQtyPcs" | "loadedQtyPcs">): {
  reached: number;
  extra: number;
  short: number;
} {
  const reached = Math.max(line.packedQtyPcs, line.loadedQtyPcs);
  const extra = Math.max(0, reached - line.requiredQtyPcs);
  const short = line.requiredQtyPcs > 0 ? Math.max(0, line.requiredQtyPcs - reached) : 0;
  return { reached, extra, short };
}

// ---------------------------------------------------------------------------
// Catalogue

export interface CatalogProduct {
  key: string;
  productName: string;
  categoryKey: string | null;
  subCategoryKey: string | null;
  brand: string | null;
  supplierName: string | null;
  variants: WholesaleCatalogProfile[];
}

export function catalogProductKey(profile: Pick<WholesaleCatalogProfile, "productId" | "inventoryItem">): string {
  return profile.productId ? profile.productId : `standalone:${profile.inventoryItem.id}`;
}

/** Profiles as products: each carries its first profile's facts; variants and products sorted by name. */
export function groupCatalogProfiles(profiles: readonly WholesaleCatalogProfile[]): CatalogProduct[] {
  const byKey = new Map<string, CatalogProduct>();
  for (const profile of profiles) {
    const key = catalogProductKey(profile);
    const product = byKey.get(key);
    if (product) {
      product.variants.push(profile);
      continue;
    }
    byKey.set(key, {
      key,
      productName: profile.productName,
      categoryKey: profile.categoryKey,
      subCategoryKey: profile.subCategoryKey,
      brand: profile.brand,
      supplierName: profile.supplierName,
      variants: [profile],
    });
  }
  const products = [...byKey.values()];
  for (const product of products) {
    product.variants.sort((a, b) => (a.variantLabel ?? "").localeCompare(b.variantLabel ?? ""));
  }
  return products.sort((a, b) => a.productName.localeCompare(b.productName));
}

// ---------------------------------------------------------------------------
// Stock shortage

export interface StockShortage {
  name: string;
  short: number;
  stock: number;
}

/** Lines whose ordered pieces exceed the item's stock; lines of items not in the profiles are not judged. */
export function stockShortages(
  lines: readonly { itemId: string; qty: string | number }[],
  profiles: readonly WholesaleCatalogProfile[],
): StockShortage[] {
  const items = new Map(profiles.map((profile) => [profile.inventoryItem.id, profile.inventoryItem]));
  const shortages: StockShortage[] = [];
  for (const line of lines) {
    const item = items.get(line.itemId);
    if (!item) continue;
    const ordered = Math.max(1, Math.floor(Number(line.qty)) || 1);
    if (ordered > item.quantity) shortages.push({ name: item.name, short: ordered - item.quantity, stock: item.quantity });
  }
  return shortages;
}

function shortageEntry(shortage: StockShortage): string {
  return `${shortage.name}: ${shortage.short} pcs short (${shortage.stock} in stock)`;
}

/** The text sent as `stockShortageAtCreate`: one line per short item, null when nothing is short. */
export function stockShortageText(shortages: readonly StockShortage[]): string | null {
  return shortages.length === 0 ? null : shortages.map(shortageEntry).join("\n");
}

export function stockShortageToastText(shortages: readonly StockShortage[]): string {
  return shortages.map(shortageEntry).join(" · ");
}

/** What the shortage warning compares, so the same set is not announced twice. */
export function stockShortageSignature(shortages: readonly StockShortage[]): string {
  return shortages.map((shortage) => `${shortage.name}:${shortage.short}:${shortage.stock}`).join("|");
}
