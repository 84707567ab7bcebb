// The stock list's decisions, made wherever the list is answered: the server
// (the stub compiles this module), the device's local answer and the page.
// A product's search text, its place in the order, the filters, a page after
// a cursor and the summary beside the rows. Pure and free of path aliases.
import { itemSearchHaystack, matchesSearch, type ItemTextSource } from "../invoices/item-texts.ts";
import { numberOrNull } from "../money/loose-numbers.ts";
import { builtInCategoryLabel, subcategoryLabel } from "../vocabulary/product-categories.ts";

export const PRODUCT_LIST_TEXTS = {
  uncategorized: "Uncategorized",
} as const;

export type DiscountKind = "PERCENT" | "FIXED";

export interface ShopVariant {
  id: string;
  size: string | null;
  color: string | null;
  variantLabel: string | null;
  displayName?: string | null;
  sku: string | null;
  barcode: string | null;
  barcodeAliases?: string[];
  unit: string;
  sellPaise: string | null;
  costPaise: string | null;
  costCodeLetter?: string | null;
  quantity: number;
  reorderLevel: number;
  isUnlimited?: boolean;
  isLowStock?: boolean;
  discountKind?: DiscountKind | null;
  discountValue?: number | null;
  gstRatePercent?: number | null;
  attributes?: Record<string, string>;
}

export interface ShopProduct {
  key: string;
  id: string;
  name: string;
  brand: string | null;
  description: string | null;
  categoryKey: string | null;
  subCategoryKey: string | null;
  supplierName: string | null;
  unit: string;
  hasVariants: boolean;
  variantAxis: string | null;
  isLegacy: boolean;
  discountKind: DiscountKind | null;
  discountValue: number | null;
  gstRatePercent: number | null;
  totalQuantity: number;
  lowStockCount: number;
  variants: ShopVariant[];
}

export interface ShopCategorySub {
  key: string;
  label: string;
}

export interface ShopCategory {
  key: string;
  label: string;
  isCustom?: boolean;
  subcategories?: ShopCategorySub[];
}

/** One page of the stock list (the products route's answer). */
export interface ShopProductsPage {
  items: ShopProduct[];
  nextCursor: string | null;
  hasMore: boolean;
  matched: number;
  summary: ProductListSummary;
}

/** What the stock list shows beside its rows (see `productListSummarySchema` in the contract). */
export interface ProductListSummary {
  products: number;
  variants: number;
  lowStock: number;
  missingBarcode: number;
  brands: string[];
  suppliers: string[];
  categories: Array<{ key: string; count: number }>;
  subCategories: Array<{ key: string; count: number }>;
}

/** The stock list's quick filters, as the products route takes them ("quick"). */
export const PRODUCT_QUICK_FILTERS = ["all", "variants", "low", "no-barcode"] as const;

/** The most products one page of the stock list carries, and a page when none is asked. */
export const PRODUCT_PAGE_MAX = 500;
export const PRODUCT_PAGE_DEFAULT = 50;

export type QuickFilter = (typeof PRODUCT_QUICK_FILTERS)[number];

/** What the list is asked for: the filters and the page. The order is always cheapest first. */
export interface ProductListQuery {
  q: string;
  quick: QuickFilter;
  category: string | null;
  subCategory: string | null;
  brand: string | null;
  supplier: string | null;
  limit: number;
  cursor: string | null;
}

export const NO_PRODUCT_QUERY: ProductListQuery = {
  q: "",
  quick: "all",
  category: null,
  subCategory: null,
  brand: null,
  supplier: null,
  limit: PRODUCT_PAGE_DEFAULT,
  cursor: null,
};

/** Category key of a product without one, in filters and chips. */
export const UNCATEGORIZED_KEY = "";

function optionalText(value: string | null): string | null {
  return value === null ? null : value;
}

/** The query of a products request; anything unknown or out of range takes its default. */
export function productListQueryOf(params: URLSearchParams): ProductListQuery {
  const quick = params.get("quick");
  const limit = numberOrNull(params.get("limit"));
  return {
    q: (params.get("q") ?? "").trim(),
    quick: (PRODUCT_QUICK_FILTERS as readonly string[]).includes(quick ?? "") ? (quick as QuickFilter) : "all",
    category: optionalText(params.get("category")),
    subCategory: optionalText(params.get("subCategory")),
    brand: optionalText(params.get("brand")),
    supplier: optionalText(params.get("supplier")),
    limit: limit === null ? PRODUCT_PAGE_DEFAULT : Math.min(PRODUCT_PAGE_MAX, Math.max(1, Math.trunc(limit))),
    cursor: params.get("cursor") || null,
  };
}

/** The query string of a products request: only what differs from the defaults, so equal asks read equal. */
export function productListSearch(query: ProductListQuery): string {
  const params = new URLSearchParams();
  params.set("limit", String(query.limit));
  if (query.cursor) params.set("cursor", query.cursor);
  if (query.q.trim()) params.set("q", query.q.trim());
  if (query.quick !== "all") params.set("quick", query.quick);
  if (query.category !== null) params.set("category", query.category);
  if (query.subCategory !== null) params.set("subCategory", query.subCategory);
  if (query.brand !== null) params.set("brand", query.brand);
  if (query.supplier !== null) params.set("supplier", query.supplier);
  return `?${params.toString()}`;
}

// ---------------------------------------------------------------------------
// Category labels

export interface CategoryLookup {
  category: (key: string | null | undefined) => string;
  subCategory: (categoryKey: string | null | undefined, subKey: string | null | undefined) => string;
}

function subCategoryLabelOf(categories: readonly ShopCategory[], byKey: ReadonlyMap<string, ShopCategory>, categoryKey: string | null | undefined, subKey: string): string {
  const own = categoryKey ? byKey.get(categoryKey)?.subcategories?.find((sub) => sub.key === subKey) : undefined;
  if (own && own.label !== subKey) return own.label;
  for (const category of categories) {
    const found = category.subcategories?.find((sub) => sub.key === subKey);
    if (found && found.label !== subKey) return found.label;
  }
  return subcategoryLabel(categoryKey, subKey) ?? subKey;
}

/** Labels through the shop's category list, then the built-in catalogue, then the key itself. */
export function categoryLookup(categories: readonly ShopCategory[]): CategoryLookup {
  const byKey = new Map(categories.map((category) => [category.key, category]));
  const subLabels = new Map<string, string>();
  return {
    category: (key) => {
      if (!key) return PRODUCT_LIST_TEXTS.uncategorized;
      // A list that names a category by its key ("spare-parts") gives way to the catalogue's word.
      const named = byKey.get(key)?.label;
      if (named && named !== key) return named;
      return builtInCategoryLabel(key) ?? named ?? key;
    },
    subCategory: (categoryKey, subKey) => {
      if (!subKey) return "";
      // Thousands of products share a few pairs; each is looked up once.
      const pair = `${categoryKey ?? ""}\u0000${subKey}`;
      let label = subLabels.get(pair);
      if (label === undefined) {
        label = subCategoryLabelOf(categories, byKey, categoryKey, subKey);
        subLabels.set(pair, label);
      }
      return label;
    },
  };
}

// ---------------------------------------------------------------------------
// Order

/** A price as a number; a missing or non-numeric one is null and sorts last. */
export function priceOf(sellPaise: unknown): number | null {
  if (sellPaise === null || sellPaise === undefined || sellPaise === "") return null;
  return numberOrNull(sellPaise);
}

/** Sorts by a numeric key ascending (null last), then by the tie-break, without touching the input. */
export function sortByNumericKey<T>(items: readonly T[], keyOf: (item: T) => number | null, tie: (left: T, right: T) => number): T[] {
  const keyed = items.map((item) => ({ item, key: keyOf(item) }));
  keyed.sort((left, right) => {
    if (left.key !== right.key) {
      if (left.key === null) return 1;
      if (right.key === null) return -1;
      return left.key - right.key;
    }
    return tie(left.item, right.item);
  });
  return keyed.map((entry) => entry.item);
}

/** The product's lowest variant sell price in paise; null when no variant has one. */
export function minSellPaise(product: Pick<ShopProduct, "variants">): number | null {
  let min: number | null = null;
  for (const variant of product.variants) {
    const price = priceOf(variant.sellPaise);
    if (price !== null && (min === null || price < min)) min = price;
  }
  return min;
}

export function compareText(left: string | null | undefined, right: string | null | undefined): number {
  const a = left ?? "";
  const b = right ?? "";
  return a < b ? -1 : a > b ? 1 : 0;
}

export function sortVariants(variants: readonly ShopVariant[]): ShopVariant[] {
  return sortByNumericKey(
    variants,
    (variant) => priceOf(variant.sellPaise),
    (left, right) => compareText(left.size, right.size) || compareText(left.id, right.id),
  );
}

/**
 * Where a product sits in the list's order, as one comparable tuple: price
 * (none last), then the lower-case name, then the key. The device's index of
 * products keeps the same tuple, so a page read from it lists what the whole
 * list sorted here would.
 */
export interface ProductOrderKey {
  price: number;
  name: string;
  key: string;
}

export function productOrderKey(name: string, key: string, minPrice: number | null): ProductOrderKey {
  return { price: minPrice ?? Number.POSITIVE_INFINITY, name: name.toLowerCase(), key };
}

export function compareOrderKeys(left: ProductOrderKey, right: ProductOrderKey): number {
  if (left.price !== right.price) return left.price < right.price ? -1 : 1;
  return compareText(left.name, right.name) || compareText(left.key, right.key);
}

// ---------------------------------------------------------------------------
// Entries and filters

/** A product with what the filters and the order read of it, worked out once. */
export interface ProductListEntry {
  product: ShopProduct;
  /** Its search text, made at its first read: a list that is not searched never makes it. */
  readonly haystack: string;
  categoryKey: string;
  subCategoryKey: string;
  brand: string;
  supplier: string;
  missingBarcode: boolean;
  minPrice: number | null;
}

function hasBarcode(variant: ShopVariant): boolean {
  return (variant.barcode ?? "").trim() !== "";
}

function productHaystack(product: ShopProduct, lookup: CategoryLookup): string {
  const parts = [
    product.name,
    product.brand,
    product.description,
    lookup.category(product.categoryKey),
    lookup.subCategory(product.categoryKey, product.subCategoryKey),
    product.supplierName,
  ]
    .filter((part): part is string => typeof part === "string" && part.trim() !== "")
    .map((part) => part.toLowerCase());
  for (const variant of product.variants) {
    // The haystack reads a record field by field; a variant is one without an index signature.
    parts.push(itemSearchHaystack(variant as unknown as ItemTextSource, { productName: product.name, name: variant.displayName ?? undefined }));
  }
  return parts.join(" ");
}

/** The product as the list keeps it: variants in price order, its search text and the fields the filters read. */
export function productListEntry(source: ShopProduct, lookup: CategoryLookup): ProductListEntry {
  const product = { ...source, variants: sortVariants(source.variants) };
  let haystack: string | undefined;
  return {
    product,
    get haystack() {
      haystack ??= productHaystack(product, lookup);
      return haystack;
    },
    categoryKey: product.categoryKey ?? UNCATEGORIZED_KEY,
    subCategoryKey: product.subCategoryKey ?? "",
    brand: (product.brand ?? "").trim(),
    supplier: (product.supplierName ?? "").trim(),
    missingBarcode: product.variants.some((variant) => !hasBarcode(variant)),
    minPrice: minSellPaise(product),
  };
}

export function matchesQuickFilter(entry: Pick<ProductListEntry, "product" | "missingBarcode">, quick: QuickFilter): boolean {
  switch (quick) {
    case "variants":
      return entry.product.variants.length >= 2;
    case "low":
      return entry.product.lowStockCount !== 0;
    case "no-barcode":
      return entry.missingBarcode;
    default:
      return true;
  }
}

/** Every filter but the category ones: the chips count what these leave. */
export function passesBaseFilters(entry: ProductListEntry, query: ProductListQuery): boolean {
  if (!matchesQuickFilter(entry, query.quick)) return false;
  if (query.brand !== null && entry.brand !== query.brand) return false;
  if (query.supplier !== null && entry.supplier !== query.supplier) return false;
  return query.q.trim() === "" || matchesSearch(entry.haystack, query.q);
}

export function passesCategoryFilters(entry: Pick<ProductListEntry, "categoryKey" | "subCategoryKey">, query: ProductListQuery): boolean {
  return (query.category === null || entry.categoryKey === query.category) && (query.subCategory === null || entry.subCategoryKey === query.subCategory);
}

export function hasActiveFilters(query: ProductListQuery): boolean {
  return (
    query.q.trim() !== "" ||
    query.quick !== "all" ||
    query.category !== null ||
    query.subCategory !== null ||
    query.brand !== null ||
    query.supplier !== null
  );
}

// ---------------------------------------------------------------------------
// Summary

function distinctSorted(values: Iterable<string>): string[] {
  return [...new Set(values)].filter((value) => value !== "").sort((left, right) => left.localeCompare(right));
}

function counted(counts: ReadonlyMap<string, number>): Array<{ key: string; count: number }> {
  return [...counts.entries()].map(([key, count]) => ({ key, count })).sort((left, right) => compareText(left.key, right.key));
}

/**
 * The catalogue's figures and the chips' counts over every product of the
 * list. Every category (and every subcategory of the chosen one) is named,
 * with 0 when the other filters leave none of it.
 */
export function productListSummary(entries: readonly ProductListEntry[], query: ProductListQuery): ProductListSummary {
  const categories = new Map<string, number>();
  const subCategories = new Map<string, number>();
  let variants = 0;
  let lowStock = 0;
  let missingBarcode = 0;
  for (const entry of entries) {
    variants += entry.product.variants.length;
    if (entry.product.lowStockCount > 0) lowStock += 1;
    if (entry.missingBarcode) missingBarcode += 1;
    const base = passesBaseFilters(entry, query);
    categories.set(entry.categoryKey, (categories.get(entry.categoryKey) ?? 0) + (base ? 1 : 0));
    if (query.category !== null && entry.categoryKey === query.category && entry.subCategoryKey !== "") {
      subCategories.set(entry.subCategoryKey, (subCategories.get(entry.subCategoryKey) ?? 0) + (base ? 1 : 0));
    }
  }
  return {
    products: entries.length,
    variants,
    lowStock,
    missingBarcode,
    brands: distinctSorted(entries.map((entry) => entry.brand)),
    suppliers: distinctSorted(entries.map((entry) => entry.supplier)),
    categories: counted(categories),
    subCategories: counted(subCategories),
  };
}

// ---------------------------------------------------------------------------
// A page

/** Entries in the list's order. */
export function sortEntries(entries: readonly ProductListEntry[]): ProductListEntry[] {
  const keyed = entries.map((entry) => ({ entry, order: productOrderKey(entry.product.name, entry.product.key, entry.minPrice) }));
  keyed.sort((left, right) => compareOrderKeys(left.order, right.order));
  return keyed.map((item) => item.entry);
}

/**
 * The page the query asks for out of the entries that every filter leaves,
 * in the list's order: the products after the cursor (a product key) up to
 * the limit. A cursor no longer in the list ends it: its page is gone.
 */
export function pageOfEntries(matching: readonly ProductListEntry[], query: ProductListQuery, inOrder = false): Omit<ShopProductsPage, "summary" | "matched"> {
  const sorted = inOrder ? matching : sortEntries(matching);
  let start = 0;
  if (query.cursor !== null) {
    const at = sorted.findIndex((entry) => entry.product.key === query.cursor);
    if (at < 0) return { items: [], nextCursor: null, hasMore: false };
    start = at + 1;
  }
  const kept = sorted.slice(start, start + query.limit);
  const hasMore = start + query.limit < sorted.length;
  const last = kept[kept.length - 1];
  return { items: kept.map((entry) => entry.product), nextCursor: hasMore && last ? last.product.key : null, hasMore };
}

/** The whole answer from every product of the list. */
export function productListPage(entries: readonly ProductListEntry[], query: ProductListQuery): ShopProductsPage {
  return productListPageInOrder(sortEntries(entries), query);
}

/** The whole answer from every product of the list already in the list's order (`sortEntries`): the server's way. */
export function productListPageInOrder(sorted: readonly ProductListEntry[], query: ProductListQuery): ShopProductsPage {
  const matching = sorted.filter((entry) => passesCategoryFilters(entry, query) && passesBaseFilters(entry, query));
  return { ...pageOfEntries(matching, query, true), matched: matching.length, summary: productListSummary(sorted, query) };
}
