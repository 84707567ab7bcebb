// The stock list of the inventory page: the quick filters, the category
// chips and counters from the summary a page of the list carries (the
// filtering, order and paging themselves are `product-list`'s, made where the
// list is answered), and the texts of a row and of a narrow screen's card.
import { formatStockQty, UNLIMITED_STOCK } from "@/lib/billing/cart";
import { formatPaise } from "@/lib/money/money";
import { variantSummary } from "@/lib/invoices/item-texts";

import {
  priceOf,
  UNCATEGORIZED_KEY,
  type CategoryLookup,
  type ProductListQuery,
  type ProductListSummary,
  type QuickFilter,
  type ShopProduct,
  type ShopVariant,
} from "./product-list";

export const SHOP_PRODUCT_TEXTS = {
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

export {
  categoryLookup,
  hasActiveFilters,
  minSellPaise,
  NO_PRODUCT_QUERY,
  sortByNumericKey,
  sortVariants,
  UNCATEGORIZED_KEY,
  type CategoryLookup,
  type DiscountKind,
  type ProductListQuery,
  type ProductListSummary,
  type QuickFilter,
  type ShopCategory,
  type ShopCategorySub,
  type ShopProduct,
  type ShopProductsPage,
  type ShopVariant,
} from "./product-list";

// ---------------------------------------------------------------------------
// What beside the rows: chips, counters and the empty list

export const QUICK_FILTERS: ReadonlyArray<{ key: QuickFilter; label: string }> = [
  { key: "all", label: SHOP_PRODUCT_TEXTS.allProducts },
  { key: "variants", label: SHOP_PRODUCT_TEXTS.withSizes },
  { key: "low", label: SHOP_PRODUCT_TEXTS.lowStock },
  { key: "no-barcode", label: SHOP_PRODUCT_TEXTS.missingBarcode },
];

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

function namedChips(
  counts: ReadonlyArray<{ key: string; count: number }>,
  selected: string | null,
  labelOf: (key: string) => string,
): Chip[] {
  const all = new Map(counts.map((entry) => [entry.key, entry.count]));
  if (selected !== null && !all.has(selected)) all.set(selected, 0);
  return [...all.entries()]
    .map(([key, count]) => {
      const label = labelOf(key);
      return { key, label: SHOP_PRODUCT_TEXTS.chip(label, count), count, selected: selected === key, sortLabel: label };
    })
    .sort((left, right) => left.sortLabel.localeCompare(right.sortLabel))
    .map(({ sortLabel: _sortLabel, ...chip }) => chip);
}

/** "All (n)" and a chip per category, counting what the other filters leave. */
export function categoryChips(summary: ProductListSummary, query: ProductListQuery, lookup: CategoryLookup): Chip[] {
  const total = summary.categories.reduce((sum, entry) => sum + entry.count, 0);
  const chips = namedChips(summary.categories, query.category, (key) => lookup.category(key === UNCATEGORIZED_KEY ? null : key));
  return visibleChips([{ key: null, label: SHOP_PRODUCT_TEXTS.allChip(total), count: total, selected: query.category === null }, ...chips]);
}

export function subCategoryChips(summary: ProductListSummary, query: ProductListQuery, lookup: CategoryLookup): Chip[] {
  if (query.category === null) return [];
  const categoryKey = query.category === UNCATEGORIZED_KEY ? null : query.category;
  const chips = namedChips(summary.subCategories, query.subCategory, (key) => lookup.subCategory(categoryKey, key));
  const all: Chip = {
    key: null,
    label: SHOP_PRODUCT_TEXTS.allInCategory(lookup.category(categoryKey)),
    count: 0,
    selected: query.subCategory === null,
  };
  return visibleChips([all, ...chips]);
}

/** `matched`: the products every filter leaves. */
export function listCounters(summary: ProductListSummary, matched: number): string[] {
  const texts: string[] = [SHOP_PRODUCT_TEXTS.showing(matched, summary.products), SHOP_PRODUCT_TEXTS.variantsTotal(summary.variants)];
  if (summary.lowStock > 0) texts.push(SHOP_PRODUCT_TEXTS.lowCount(summary.lowStock));
  if (summary.missingBarcode > 0) texts.push(SHOP_PRODUCT_TEXTS.missingCount(summary.missingBarcode));
  return texts;
}

export function emptyState(summary: ProductListSummary, matched: number): { title: string; body: string } | null {
  if (summary.products === 0) return { title: SHOP_PRODUCT_TEXTS.emptyTitle, body: SHOP_PRODUCT_TEXTS.emptyBody };
  if (matched === 0) return { title: SHOP_PRODUCT_TEXTS.noMatchTitle, body: SHOP_PRODUCT_TEXTS.noMatchBody };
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
