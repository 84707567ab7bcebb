// The stock list of the inventory page as a pure model: products with their
// variants in price order, one search text per product, the quick filters,
// category chips, brand and supplier selects, counters and the texts of a
// row. The page builds the model once per answer and filters it per keystroke,
// so everything that does not depend on the filters is computed in the build;
// a cache carried from one build to the next keeps what an unchanged product
// or variant gave last time, so a refetch or one stock change rebuilds only
// what changed.
import { formatStockQty, UNLIMITED_STOCK } from "@/lib/billing/cart";
import { numberOrNull } from "@/lib/money/loose-numbers";
import { formatPaise } from "@/lib/money/money";
import { itemSearchHaystack, matchesSearch, variantSummary, type ItemTextSource } from "@/lib/invoices/item-texts";
import { builtInCategoryLabel, subcategoryLabel } from "@/lib/vocabulary/product-categories";

export const SHOP_PRODUCT_TEXTS = {
  uncategorized: "Uncategorized",
  allProducts: "All products",
  withSizes: "With sizes",
  lowStock: "Low stock",
  missingBarcode: "Missing barcode",
  allChip: (count: number) => `All (${count})`,
  chip: (label: string, count: number) => `${label} (${count})`,
  allInCategory: (label: string) => `All in ${label}`,
  allBrands: "All brands",
  allSuppliers: "All suppliers",
  clearFilters: "Clear filters",
  showing: (shown: number, total: number) => `Showing ${shown} of ${total} products`,
  variantsTotal: (count: number) => `${count} variants total`,
  lowCount: (count: number) => `${count} low stock`,
  missingCount: (count: number) => `${count} missing barcode`,
  emptyTitle: "No products yet",
  emptyBody:
    "Add your first product above. If it comes in several sizes, add them all in one go and each size gets its own barcode.",
  noMatchTitle: "No product matches your search",
  noMatchBody: "Try a different search term or clear the filters.",
  noPrice: "—",
  priceRange: (min: string, max: string) => `${min} – ${max}`,
  rowLow: (count: number) => `${count} low`,
  imported: "Imported",
  axisCount: (count: number, axis: string) => `${count} ${axis}${count === 1 ? "" : "s"}`,
  defaultAxis: "variant",
  sizeAxis: "size",
  colourAxis: "colour",
  noBarcode: "No barcode",
  partHint: "Part # on variant — print stickers under Bundles & labels",
  unlimited: "Unlimited",
  cardStock: (stock: string) => `Stock: ${stock}`,
  cardView: "View",
  cardHide: "Hide",
  cardPartSeparator: " • ",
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

// ---------------------------------------------------------------------------
// Ordering

/** A price as a number; a missing or non-numeric one is null and sorts last. */
function priceOf(sellPaise: unknown): number | null {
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

function compareText(left: string | null | undefined, right: string | null | undefined): number {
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

export function sortProducts(products: readonly ShopProduct[]): ShopProduct[] {
  return sortByNumericKey(
    products.map((product) => ({ ...product, variants: sortVariants(product.variants) })),
    minSellPaise,
    (left, right) => left.name.localeCompare(right.name) || compareText(left.key, right.key),
  );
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
      if (!key) return SHOP_PRODUCT_TEXTS.uncategorized;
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
// The model

export type QuickFilter = "all" | "variants" | "low" | "no-barcode";

export const QUICK_FILTERS: ReadonlyArray<{ key: QuickFilter; label: string }> = [
  { key: "all", label: SHOP_PRODUCT_TEXTS.allProducts },
  { key: "variants", label: SHOP_PRODUCT_TEXTS.withSizes },
  { key: "low", label: SHOP_PRODUCT_TEXTS.lowStock },
  { key: "no-barcode", label: SHOP_PRODUCT_TEXTS.missingBarcode },
];

export interface ListEntry {
  product: ShopProduct;
  haystack: string;
  categoryKey: string;
  subCategoryKey: string;
  brand: string;
  supplier: string;
  missingBarcode: boolean;
}

export interface InventoryListModel {
  entries: ListEntry[];
  lookup: CategoryLookup;
  brands: string[];
  suppliers: string[];
  variantCount: number;
  lowCount: number;
  missingBarcodeCount: number;
}

export interface InventoryFilters {
  search: string;
  quick: QuickFilter;
  category: string | null;
  subCategory: string | null;
  brand: string | null;
  supplier: string | null;
}

export const NO_FILTERS: InventoryFilters = { search: "", quick: "all", category: null, subCategory: null, brand: null, supplier: null };

const UNCATEGORIZED_KEY = "";

function hasBarcode(variant: ShopVariant): boolean {
  return (variant.barcode ?? "").trim() !== "";
}

/**
 * What one build leaves for the next. Keyed by the answer's own objects, which
 * the query cache keeps when their content did not change and replaces when it
 * did, so nothing here can outlive the data it was made from.
 */
export interface InventoryListCache {
  categories: { source: readonly ShopCategory[]; lookup: CategoryLookup } | null;
  products: WeakMap<ShopProduct, { lookup: CategoryLookup; entry: ListEntry; minPrice: number | null }>;
}

export function createInventoryListCache(): InventoryListCache {
  return { categories: null, products: new WeakMap() };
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

function distinctSorted(values: Iterable<string>): string[] {
  return [...new Set(values)].filter((value) => value !== "").sort((left, right) => left.localeCompare(right));
}

function lookupFor(categories: readonly ShopCategory[], cache: InventoryListCache): CategoryLookup {
  if (cache.categories?.source === categories) return cache.categories.lookup;
  const lookup = categoryLookup(categories);
  cache.categories = { source: categories, lookup };
  return lookup;
}

// The same order as `localeCompare` without arguments, without building a collator per call.
const nameOrder = new Intl.Collator().compare;

export function buildInventoryList(
  products: readonly ShopProduct[],
  categories: readonly ShopCategory[],
  cache: InventoryListCache = createInventoryListCache(),
): InventoryListModel {
  const lookup = lookupFor(categories, cache);
  const keyed = products.map((source) => {
    const known = cache.products.get(source);
    if (known && known.lookup === lookup) return known;
    const product = { ...source, variants: sortVariants(source.variants) };
    const entry: ListEntry = {
      product,
      haystack: productHaystack(product, lookup),
      categoryKey: product.categoryKey ?? UNCATEGORIZED_KEY,
      subCategoryKey: product.subCategoryKey ?? "",
      brand: (product.brand ?? "").trim(),
      supplier: (product.supplierName ?? "").trim(),
      missingBarcode: product.variants.some((variant) => !hasBarcode(variant)),
    };
    const built = { lookup, entry, minPrice: minSellPaise(product) };
    cache.products.set(source, built);
    return built;
  });
  const entries = sortByNumericKey(
    keyed,
    (item) => item.minPrice,
    (left, right) => nameOrder(left.entry.product.name, right.entry.product.name) || compareText(left.entry.product.key, right.entry.product.key),
  ).map((item) => item.entry);
  return {
    entries,
    lookup,
    brands: distinctSorted(entries.map((entry) => entry.brand)),
    suppliers: distinctSorted(entries.map((entry) => entry.supplier)),
    variantCount: entries.reduce((sum, entry) => sum + entry.product.variants.length, 0),
    lowCount: entries.filter((entry) => entry.product.lowStockCount > 0).length,
    missingBarcodeCount: entries.filter((entry) => entry.missingBarcode).length,
  };
}

export function matchesQuickFilter(entry: ListEntry, quick: QuickFilter): boolean {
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
function passesBase(entry: ListEntry, filters: InventoryFilters): boolean {
  if (!matchesQuickFilter(entry, filters.quick)) return false;
  if (filters.brand !== null && entry.brand !== filters.brand) return false;
  if (filters.supplier !== null && entry.supplier !== filters.supplier) return false;
  return filters.search.trim() === "" || matchesSearch(entry.haystack, filters.search);
}

export function filterInventory(model: InventoryListModel, filters: InventoryFilters): ListEntry[] {
  return model.entries.filter(
    (entry) =>
      (filters.category === null || entry.categoryKey === filters.category) &&
      (filters.subCategory === null || entry.subCategoryKey === filters.subCategory) &&
      passesBase(entry, filters),
  );
}

export function hasActiveFilters(filters: InventoryFilters): boolean {
  return (
    filters.search.trim() !== "" ||
    filters.quick !== "all" ||
    filters.category !== null ||
    filters.subCategory !== null ||
    filters.brand !== null ||
    filters.supplier !== null
  );
}

export interface Chip {
  key: string | null;
  label: string;
  count: number;
  selected: boolean;
}

/** A chip whose count is 0 is hidden unless it is the selected one. */
export function visibleChips(chips: readonly Chip[]): Chip[] {
  return chips.filter((chip) => chip.key === null || chip.count > 0 || chip.selected);
}

export function categoryChips(model: InventoryListModel, filters: InventoryFilters): Chip[] {
  const counts = new Map<string, number>();
  let total = 0;
  for (const entry of model.entries) {
    if (!passesBase(entry, filters)) continue;
    total += 1;
    counts.set(entry.categoryKey, (counts.get(entry.categoryKey) ?? 0) + 1);
  }
  const keys = new Set([...model.entries.map((entry) => entry.categoryKey)]);
  if (filters.category !== null) keys.add(filters.category);
  const chips: Chip[] = [...keys]
    .map((key) => {
      const label = model.lookup.category(key === UNCATEGORIZED_KEY ? null : key);
      const count = counts.get(key) ?? 0;
      return { key, label: SHOP_PRODUCT_TEXTS.chip(label, count), count, selected: filters.category === key, sortLabel: label };
    })
    .sort((left, right) => left.sortLabel.localeCompare(right.sortLabel))
    .map(({ sortLabel: _sortLabel, ...chip }) => chip);
  return visibleChips([{ key: null, label: SHOP_PRODUCT_TEXTS.allChip(total), count: total, selected: filters.category === null }, ...chips]);
}

export function subCategoryChips(model: InventoryListModel, filters: InventoryFilters): Chip[] {
  if (filters.category === null) return [];
  const category = filters.category;
  const counts = new Map<string, number>();
  const keys = new Set<string>();
  for (const entry of model.entries) {
    if (entry.categoryKey !== category || entry.subCategoryKey === "") continue;
    keys.add(entry.subCategoryKey);
    if (passesBase(entry, filters)) counts.set(entry.subCategoryKey, (counts.get(entry.subCategoryKey) ?? 0) + 1);
  }
  if (filters.subCategory !== null) keys.add(filters.subCategory);
  const categoryKey = category === UNCATEGORIZED_KEY ? null : category;
  const chips: Chip[] = [...keys]
    .map((key) => {
      const label = model.lookup.subCategory(categoryKey, key);
      const count = counts.get(key) ?? 0;
      return { key, label: SHOP_PRODUCT_TEXTS.chip(label, count), count, selected: filters.subCategory === key, sortLabel: label };
    })
    .sort((left, right) => left.sortLabel.localeCompare(right.sortLabel))
    .map(({ sortLabel: _sortLabel, ...chip }) => chip);
  const all: Chip = {
    key: null,
    label: SHOP_PRODUCT_TEXTS.allInCategory(model.lookup.category(categoryKey)),
    count: 0,
    selected: filters.subCategory === null,
  };
  return visibleChips([all, ...chips]);
}

export function listCounters(model: InventoryListModel, shown: number): string[] {
  const texts: string[] = [SHOP_PRODUCT_TEXTS.showing(shown, model.entries.length), SHOP_PRODUCT_TEXTS.variantsTotal(model.variantCount)];
  if (model.lowCount > 0) texts.push(SHOP_PRODUCT_TEXTS.lowCount(model.lowCount));
  if (model.missingBarcodeCount > 0) texts.push(SHOP_PRODUCT_TEXTS.missingCount(model.missingBarcodeCount));
  return texts;
}

export function emptyState(model: InventoryListModel, shown: number): { title: string; body: string } | null {
  if (model.entries.length === 0) return { title: SHOP_PRODUCT_TEXTS.emptyTitle, body: SHOP_PRODUCT_TEXTS.emptyBody };
  if (shown === 0) return { title: SHOP_PRODUCT_TEXTS.noMatchTitle, body: SHOP_PRODUCT_TEXTS.noMatchBody };
  return null;
}

// ---------------------------------------------------------------------------
// Row texts

export function isCollapsible(product: ShopProduct): boolean {
  return product.variants.length > 1 || product.hasVariants;
}

export function priceText(product: ShopProduct): string {
  const prices = product.variants.map((variant) => priceOf(variant.sellPaise)).filter((price): price is number => price !== null);
  if (prices.length === 0) return SHOP_PRODUCT_TEXTS.noPrice;
  const min = Math.min(...prices);
  const max = Math.max(...prices);
  if (product.variants.length === 1 || min === max) return formatPaise(min);
  return SHOP_PRODUCT_TEXTS.priceRange(formatPaise(min), formatPaise(max));
}

const SEQUENCED_SKU = /^[A-Za-z]{2,6}\d{2}$/;

/** What identifies a variant at the warehouse: its part number, else its barcode, else a SKU a person chose. */
export function partIdentity(variant: Pick<ShopVariant, "attributes" | "barcode" | "sku">): string | null {
  const part = (variant.attributes?.partNumber ?? "").trim();
  if (part) return part;
  const barcode = (variant.barcode ?? "").trim();
  if (barcode) return barcode;
  const sku = (variant.sku ?? "").trim();
  if (!sku) return null;
  if (SEQUENCED_SKU.test(sku)) return sku;
  // Three or more dash-separated parts ending in two digits are made by the
  // server, not chosen by a person, so they tell nobody anything.
  const parts = sku.split("-");
  if (parts.length >= 3 && /^\d{2}$/.test(parts[parts.length - 1] ?? "")) return null;
  return sku;
}

export function variantTitle(variant: ShopVariant, product: Pick<ShopProduct, "name" | "variantAxis">): string {
  const label = (variant.variantLabel ?? "").trim();
  if (label) return label;
  const summary = variantSummary({ ...variant, variantAxis: product.variantAxis ?? undefined });
  if (summary) return summary;
  return (variant.size ?? "").trim() || product.name;
}

const COLOUR_AXES = new Set(["colour", "color"]);

function distinctCount(values: ReadonlyArray<string | null | undefined>): number {
  return new Set(values.map((value) => (value ?? "").trim().toLowerCase()).filter((value) => value !== "")).size;
}

/**
 * What the variants are counted as: the word for what they actually differ
 * in. Variants that differ only by size are sizes, whatever axis the product
 * was once given ("2 sizes", not "2 colours"); ones that differ only by
 * colour are colours; otherwise the product's own axis.
 */
export function variantKindWord(product: Pick<ShopProduct, "variantAxis" | "variants">): string {
  const axis = product.variantAxis?.trim().toLowerCase() || SHOP_PRODUCT_TEXTS.defaultAxis;
  const sizes = distinctCount(product.variants.map((variant) => variant.size));
  const colours = distinctCount(product.variants.map((variant) => variant.color));
  const labels = distinctCount(product.variants.map((variant) => variant.variantLabel));
  if (sizes > 1 && colours <= 1 && labels <= 1) return SHOP_PRODUCT_TEXTS.sizeAxis;
  if (colours > 1 && sizes <= 1 && labels <= 1) return COLOUR_AXES.has(axis) ? axis : SHOP_PRODUCT_TEXTS.colourAxis;
  return axis;
}

export function metaLine(product: ShopProduct, lookup: CategoryLookup, expanded: boolean): string[] {
  const parts: string[] = [];
  if (product.brand?.trim()) parts.push(product.brand.trim());
  const category = lookup.category(product.categoryKey);
  const sub = lookup.subCategory(product.categoryKey, product.subCategoryKey);
  parts.push(sub ? `${category} / ${sub}` : category);
  if (!expanded && isCollapsible(product)) {
    parts.push(SHOP_PRODUCT_TEXTS.axisCount(product.variants.length, variantKindWord(product)));
  }
  if (product.isLegacy) parts.push(SHOP_PRODUCT_TEXTS.imported);
  return parts;
}

// ---------------------------------------------------------------------------
// Narrow-screen cards

function unlimited(variant: Pick<ShopVariant, "quantity" | "isUnlimited">): boolean {
  return variant.isUnlimited === true || variant.quantity >= UNLIMITED_STOCK;
}

/** Under a card's name: the first variant's barcode, else its SKU, else "No barcode". */
export function cardCode(product: Pick<ShopProduct, "variants">): string {
  const first = product.variants[0];
  return (first?.barcode ?? "").trim() || (first?.sku ?? "").trim() || SHOP_PRODUCT_TEXTS.noBarcode;
}

/** "Stock: 12 pcs", or "Stock: Unlimited" when every variant is unlimited. */
export function cardStockText(product: Pick<ShopProduct, "variants" | "totalQuantity" | "unit">): string {
  const all = product.variants.length > 0 && product.variants.every(unlimited);
  return SHOP_PRODUCT_TEXTS.cardStock(all ? SHOP_PRODUCT_TEXTS.unlimited : formatStockQty(product.totalQuantity, product.unit));
}

export function cardVariantStockText(variant: ShopVariant): string {
  return SHOP_PRODUCT_TEXTS.cardStock(unlimited(variant) ? SHOP_PRODUCT_TEXTS.unlimited : formatStockQty(variant.quantity, variant.unit));
}

/** A variant on a card: "Blue • M", else its display name, else its row title. */
export function cardVariantTitle(variant: ShopVariant, product: Pick<ShopProduct, "name" | "variantAxis">): string {
  const parts = [variant.color, variant.size].map((part) => (part ?? "").trim()).filter((part) => part !== "");
  if (parts.length > 0) return parts.join(SHOP_PRODUCT_TEXTS.cardPartSeparator);
  return (variant.displayName ?? "").trim() || variantTitle(variant, product);
}
