// The local API's catalogue answers: which items a branch sees, billing search
// (by name, code or price), barcode lookup, categories, the product picker and
// an item's detail. Pure functions of the stored items; the orderings are the
// billing screen's, so that a product sits in the same place online and off.

import type { CatalogTally, JsonObject } from "../store/local-db-types";
import {
  ANALYTICS_LIST_SIZE,
  SOLD_UNIT_SCALE,
  analyticsLabelOf,
  analyticsWindowOf,
  computeInventoryAnalytics,
  firstInOrder,
  rankInventoryAnalytics,
  type AnalyticsSnapshot,
  type AnalyticsSoldLine,
  type AnalyticsStockItem,
  type InventoryAnalytics,
} from "../../inventory/inventory-analytics";
import type { ShopProduct, ShopVariant } from "../../inventory/shop-products";
import { rupeesToPaise, toPaiseBigInt } from "../../money/money";
import type { CursorPage } from "../store/cursor-page";
import type { ShopBranding } from "@/lib/settings/shop-settings";
import { barcodesEquivalentForLookup } from "@/lib/printing/barcode-values";
import { compareCatalogItems, productNameMatches, recordCategory } from "@/lib/inventory/catalog-order";
import { isJsonObject } from "../store/local-db-types";
import { itemDisplayName } from "@/lib/invoices/item-texts";
import { numberOrNull as numberField } from "@/lib/money/loose-numbers";
import { productKeyOf } from "@/lib/billing/product-groups";
import { countsForBranch, soldBillOf } from "../indexes/sold-days";
import { textField } from "../store/record-fields";
import { pageAfterCursor } from "../writes/offline-returns";
import { billingSearchTexts } from "../indexes/item-search-words";
import { toBillingItem } from "../../contract/local-routes-contract";

const INVENTORY_TEXTS = {
  defaultUnit: "pc",
  defaultItemName: "Item",
  shopkeeper: "SHOPKEEPER",
} as const;

const PRODUCT_SEARCH_MAX = 500;
/** A typed price: digits with up to two decimals, once "₹", commas and spaces are gone. */
const RUPEE_AMOUNT = /^\d+(\.\d{1,2})?$/;

function clamp(value: unknown, max: number, fallback: number): number {
  const parsed = numberField(value);
  if (parsed === null) return fallback;
  return Math.min(max, Math.max(1, Math.trunc(parsed)));
}

function idOf(item: JsonObject): string {
  return textField(item.id);
}

function productOf(item: JsonObject): JsonObject {
  return isJsonObject(item.product) ? item.product : {};
}

/** Items of the branch; every item when the branch is null (no branch could be chosen). */
export function inventoryOfBranch(items: readonly JsonObject[], branchId: string | null): JsonObject[] {
  if (branchId === null) return [...items];
  return items.filter((item) => textField(item.branchId) === branchId);
}

/** The sell price a search text names, in paise; null when the text is not a rupee amount. */
export function searchedPricePaise(query: string): bigint | null {
  const amount = query.replace(/[₹,\s]/g, "");
  if (!RUPEE_AMOUNT.test(amount)) return null;
  return rupeesToPaise(amount);
}

function matchesBillingSearch(item: JsonObject, query: string, pricePaise: bigint | null): boolean {
  if (billingSearchTexts(item).some((text) => text.includes(query))) return true;
  const sellPaise = item.sellPaise;
  if (pricePaise === null || sellPaise === null || sellPaise === undefined) return false;
  return toPaiseBigInt(sellPaise as string | number) === pricePaise;
}

export function searchLocalInventoryForBilling(
  items: readonly JsonObject[],
  q: string,
  limit: unknown,
  cursor: string | null,
): CursorPage<JsonObject> {
  const query = q.trim().toLowerCase();
  const pricePaise = searchedPricePaise(query);
  const matches = items.filter((item) => matchesBillingSearch(item, query, pricePaise)).sort(compareCatalogItems);
  return pageAfterCursor(matches, cursor, clamp(limit, 1000, 500), idOf);
}

export function listLocalInventoryForBilling(items: readonly JsonObject[]): JsonObject[] {
  return [...items].sort(compareCatalogItems);
}

export function listLocalInventoryVariantsForProduct(items: readonly JsonObject[], productId: string): JsonObject[] {
  return items.filter((item) => productKeyOf(item) === productId).sort(compareCatalogItems);
}

/** The rows one page of the paginated inventory holds: 1..500, 500 by default. */
export function paginatedInventoryLimit(limit: unknown): number {
  return clamp(limit, 500, 500);
}

export function lookupInventoryByBarcode(items: readonly JsonObject[], barcode: string): JsonObject | null {
  return (
    items.find((item) => {
      if (barcodesEquivalentForLookup(item.barcode, barcode)) return true;
      const aliases = Array.isArray(item.barcodeAliases) ? item.barcodeAliases : [];
      return aliases.some((alias) => barcodesEquivalentForLookup(alias, barcode));
    }) ?? null
  );
}

export function localInventoryDetailResponse(item: JsonObject, branding: ShopBranding): JsonObject {
  const costPaise = item.costPaise;
  return {
    item: {
      id: idOf(item),
      name: item.name ?? null,
      description: item.description ?? null,
      size: item.size ?? null,
      barcode: item.barcode ?? null,
      unit: textField(item.unit) || INVENTORY_TEXTS.defaultUnit,
      sellPaise: item.sellPaise ?? null,
      costPaise: costPaise === null || costPaise === undefined ? null : textField(costPaise),
      costCodeLetter: item.costCodeLetter ?? null,
    },
    branding,
  };
}

/**
 * The catalogue's categories with their subcategories, in key order, from the
 * branch's running catalogue figures (the stock list's chips count the same):
 * no item is read, however large the catalogue.
 */
export function catalogCategoriesOf(figures: CatalogTally): JsonObject {
  const keys = (counts: Readonly<Record<string, number>>) =>
    Object.keys(counts)
      .filter((key) => key !== "" && (counts[key] ?? 0) > 0)
      .sort();
  return {
    categories: keys(figures.categories).map((key) => ({
      key,
      label: key,
      subcategories: keys(figures.subCategories[key] ?? {}).map((sub) => ({ key: sub, label: sub })),
    })),
    businessTypes: [INVENTORY_TEXTS.shopkeeper],
  };
}

// ---------------------------------------------------------------------------
// Product picker

function pickerVariant(item: JsonObject): JsonObject {
  return toBillingItem({ ...item, name: textField(item.name) || INVENTORY_TEXTS.defaultItemName });
}

export function localPickerVariantResponse(item: JsonObject): JsonObject {
  const productId = textField(item.productId) || textField(productOf(item).id) || null;
  return { productId, variant: pickerVariant(item) };
}

interface ProductGroup {
  id: string;
  name: string;
  variantCount: number;
}

function productName(item: JsonObject): string {
  return textField(item.productName) || textField(productOf(item).name) || itemDisplayName(item);
}

export function localPickerProductsPage(
  items: readonly JsonObject[],
  q: string | null,
  limit: unknown,
  cursor: string | null,
): CursorPage<JsonObject> {
  const groups = new Map<string, ProductGroup>();
  for (const item of items) {
    const key = productKeyOf(item);
    const group = groups.get(key) ?? { id: key, name: productName(item), variantCount: 0 };
    group.variantCount += 1;
    groups.set(key, group);
  }
  let products = [...groups.values()];
  const query = (q ?? "").trim();
  if (query) products = products.filter((group) => productNameMatches(group.name, query)).slice(0, PRODUCT_SEARCH_MAX);
  products.sort((left, right) => left.name.localeCompare(right.name) || left.id.localeCompare(right.id));
  const page = pageAfterCursor(products, cursor, clamp(limit, 100, 40), (group) => group.id);
  return {
    ...page,
    items: page.items.map((group) => ({
      id: group.id,
      name: group.name,
      brand: null,
      variantCount: group.variantCount,
      hasVariants: group.variantCount > 1,
    })),
  };
}

export function localPickerVariantsForProduct(items: readonly JsonObject[], productId: string): JsonObject[] {
  const price = (item: JsonObject) => numberField(item.sellPaise) ?? Number.POSITIVE_INFINITY;
  return items
    .filter((item) => productKeyOf(item) === productId)
    .sort(
      (left, right) =>
        price(left) - price(right) ||
        textField(left.size).localeCompare(textField(right.size)) ||
        textField(left.color).localeCompare(textField(right.color)) ||
        idOf(left).localeCompare(idOf(right)),
    )
    .map(pickerVariant);
}

/** The lines of completed bills of the branch (null: every branch) that name a stocked item, with their time. */
export function soldLinesOf(sales: readonly JsonObject[], branchId: string | null): AnalyticsSoldLine[] {
  const lines: AnalyticsSoldLine[] = [];
  for (const sale of sales) {
    const bill = soldBillOf(sale);
    if (!bill || !countsForBranch(branchId, bill.branch)) continue;
    for (const [inventoryItemId, qty, amount] of bill.lines) {
      lines.push({ inventoryItemId, qty: qty / SOLD_UNIT_SCALE, amountRupees: amount / SOLD_UNIT_SCALE, soldAt: bill.at });
    }
  }
  return lines;
}

function analyticsStockItemOf(item: JsonObject): AnalyticsStockItem {
  return {
    id: idOf(item),
    label: analyticsLabelOf(item),
    quantity: numberField(item.quantity) ?? 0,
    sellPaise: item.sellPaise === null || item.sellPaise === undefined ? null : Number(toPaiseBigInt(item.sellPaise as string | number)),
    barcode: textField(item.barcode) || null,
    reorderLevel: numberField(item.reorderLevel) ?? 0,
  };
}

/**
 * Stock insights from all the branch's items and the stored bills: what sold
 * in the window (bill lines linked to an item), and the stock snapshot. Reads
 * every bill it is given: the measure the kept counts are held to.
 */
export function localInventoryAnalytics(
  items: readonly JsonObject[],
  sales: readonly JsonObject[],
  branchId: string | null,
  daysText: string | null,
  now: number = Date.now(),
): InventoryAnalytics {
  return computeInventoryAnalytics(items.map(analyticsStockItemOf), soldLinesOf(sales, branchId), analyticsWindowOf(daysText), now);
}

/** What each item sold in the window, as the ranked lists show it. */
export type SoldFigures = ReadonlyMap<string, { qtySold: number; revenueRupees: number }>;

/**
 * The items that sold in the window as the best sellers meet them: those
 * that sold a quantity (rounded as shown) above 0, in runs of equal quantity
 * and revenue, most first (the best sellers' order up to the name).
 */
export interface SoldRanking {
  best: string[][];
}

function runsOf<Row>(rows: readonly Row[], same: (left: Row, right: Row) => boolean, idOfRow: (row: Row) => string): string[][] {
  const runs: string[][] = [];
  let previous: Row | undefined;
  for (const row of rows) {
    const last = runs[runs.length - 1];
    if (last && previous !== undefined && same(previous, row)) last.push(idOfRow(row));
    else runs.push([idOfRow(row)]);
    previous = row;
  }
  return runs;
}

export function soldRanking(sold: SoldFigures): SoldRanking {
  const selling = [...sold].map(([id, figures]) => ({ id, ...figures })).filter((entry) => entry.qtySold > 0);
  return {
    best: runsOf(
      [...selling].sort((a, b) => b.qtySold - a.qtySold || b.revenueRupees - a.revenueRupees),
      (a, b) => a.qtySold === b.qtySold && a.revenueRupees === b.revenueRupees,
      (entry) => entry.id,
    ),
  };
}

interface StockedSeller {
  id: string;
  qtySold: number;
  stock: number;
}

/** The slowest sellers' order up to the name: the least sold first, then the most stock. */
const slowerFirst = (left: StockedSeller, right: StockedSeller) => left.qtySold - right.qtySold || right.stock - left.stock;

/**
 * The items that can be among the slowest sellers, found from the scope's
 * stock levels as they are walked, the most stock first (`take` each level
 * until it answers false), with no item read:
 * - the items that sold nothing in the window rank first: once a list's
 *   worth of them is found, the rest of that level ties with the last, and
 *   every later level ranks after it, so the walk ends there;
 * - when the levels end with fewer, the sold items come next in the
 *   slowest sellers' order by quantity sold and stock, as far as the list
 *   needs and every item that ties with the last of them (the name orders
 *   those, so their rows are read to rank them).
 */
export class SlowestCandidates {
  private readonly unsold: string[] = [];
  private readonly sold: StockedSeller[] = [];

  constructor(private readonly figures: SoldFigures) {}

  take(ids: readonly string[], stock: number): boolean {
    for (const id of ids) {
      const qtySold = this.figures.get(id)?.qtySold ?? 0;
      if (qtySold > 0) this.sold.push({ id, qtySold, stock });
      else this.unsold.push(id);
    }
    return this.unsold.length < ANALYTICS_LIST_SIZE;
  }

  ids(): string[] {
    const room = ANALYTICS_LIST_SIZE - this.unsold.length;
    const last = room > 0 ? firstInOrder(this.sold, room, slowerFirst).at(-1) : undefined;
    if (last === undefined) return [...this.unsold];
    return [...this.unsold, ...this.sold.filter((seller) => slowerFirst(seller, last) <= 0).map((seller) => seller.id)];
  }
}

/**
 * The same insights without reading every item or bill: the snapshot from
 * the running stock figures, what sold from the records kept per day, and
 * the sellers ranked among the candidates that can be in either list (see
 * the insights route): the best sellers' first runs, and the slowest
 * sellers' candidates (`SlowestCandidates`).
 */
export function localInventoryAnalyticsFrom(snapshot: AnalyticsSnapshot, candidates: readonly JsonObject[], sold: SoldFigures): InventoryAnalytics {
  const byId = new Map(candidates.map((item) => [idOf(item), item]));
  return { ...rankInventoryAnalytics([...byId.values()].map(analyticsStockItemOf), sold), snapshot };
}

// ---------------------------------------------------------------------------
// The stock list

const UNLIMITED_STOCK = 9999;

function paiseText(value: unknown): string | null {
  if (value === null || value === undefined || value === "") return null;
  return textField(value) || null;
}

function discountKindOf(value: unknown): "PERCENT" | "FIXED" | null {
  return value === "PERCENT" || value === "FIXED" ? value : null;
}

function stringAttributes(value: unknown): Record<string, string> {
  if (!isJsonObject(value)) return {};
  const attributes: Record<string, string> = {};
  for (const [key, entry] of Object.entries(value)) {
    if (typeof entry === "string" || (typeof entry === "number" && Number.isFinite(entry))) attributes[key] = String(entry);
  }
  return attributes;
}

function localVariant(item: JsonObject): ShopVariant {
  const quantity = numberField(item.quantity) ?? 0;
  const reorderLevel = numberField(item.reorderLevel) ?? 0;
  const unlimited = quantity >= UNLIMITED_STOCK;
  return {
    id: idOf(item),
    size: textField(item.size) || null,
    color: textField(item.color) || null,
    variantLabel: textField(item.variantLabel) || null,
    displayName: textField(item.name) || null,
    sku: textField(item.sku) || null,
    barcode: textField(item.barcode) || null,
    barcodeAliases: Array.isArray(item.barcodeAliases) ? item.barcodeAliases.map(textField).filter(Boolean) : [],
    unit: textField(item.unit) || INVENTORY_TEXTS.defaultUnit,
    sellPaise: paiseText(item.sellPaise),
    costPaise: paiseText(item.costPaise),
    costCodeLetter: textField(item.costCodeLetter) || null,
    quantity,
    reorderLevel,
    isUnlimited: unlimited,
    isLowStock: !unlimited && reorderLevel > 0 && quantity <= reorderLevel,
    discountKind: discountKindOf(item.discountKind),
    discountValue: numberField(item.discountValue),
    gstRatePercent: numberField(item.gstRatePercent),
    attributes: stringAttributes(item.attributes),
  };
}

/** The branch's stored items grouped by product, in the shape of the server's product list. */
export function localShopProducts(items: readonly JsonObject[]): ShopProduct[] {
  const groups = new Map<string, JsonObject[]>();
  for (const item of items) {
    const key = productKeyOf(item);
    groups.set(key, [...(groups.get(key) ?? []), item]);
  }
  return [...groups.entries()].map(([key, members]) => {
    const first = members[0] ?? {};
    const product = productOf(first);
    const variants = members.map(localVariant);
    const productId = textField(first.productId) || textField(product.id);
    return {
      key,
      id: productId,
      name: productName(first),
      brand: textField(first.brand ?? product.brand) || null,
      description: textField(product.description) || null,
      categoryKey: recordCategory(first),
      subCategoryKey: textField(first.subCategoryKey) || textField(first.subCategory) || null,
      supplierName: textField(first.supplierName ?? product.supplierName) || null,
      unit: textField(first.unit) || INVENTORY_TEXTS.defaultUnit,
      hasVariants: product.hasVariants === true || members.length > 1,
      variantAxis: textField(product.variantAxis ?? first.variantAxis) || null,
      isLegacy: productId === "",
      discountKind: discountKindOf(product.discountKind),
      discountValue: numberField(product.discountValue),
      gstRatePercent: numberField(product.defaultGstRatePercent ?? product.gstRatePercent),
      totalQuantity: variants.reduce((sum, variant) => sum + (variant.isUnlimited ? 0 : variant.quantity), 0),
      lowStockCount: variants.filter((variant) => variant.isLowStock).length,
      variants,
    };
  });
}

/**
 * A variant's history from the stored item alone: the device keeps no stock
 * movements or receiving labels, so those stay empty and receive labels off.
 */
export function localInventoryHistory(item: JsonObject): JsonObject {
  const product = productOf(item);
  return {
    item: {
      quantity: numberField(item.quantity) ?? 0,
      unit: textField(item.unit) || INVENTORY_TEXTS.defaultUnit,
      createdAt: textField(item.createdAt) || null,
      updatedAt: textField(item.updatedAt) || null,
      barcode: textField(item.barcode) || null,
      barcodeAliases: Array.isArray(item.barcodeAliases) ? item.barcodeAliases.map(textField).filter(Boolean) : [],
      sku: textField(item.sku) || null,
    },
    product: textField(product.createdAt) ? { createdAt: textField(product.createdAt) } : null,
    receiveLabels: { enabled: false, counts: { pending: 0, received: 0 }, pendingBarcodes: [], receivedBarcodes: [], batches: [] },
    stockMovements: [],
  };
}
