// The stock list's products as the local store keeps them. Items are the
// store's rows; the list shows products (an item's variants grouped by
// `productKeyOf`). So that a page of products is read by index, one item of
// each product, its head, carries the product's place in the list's order
// for each scope the list is asked in (its branch, and "*" for every
// branch), and a mark for each quick filter the product passes and for its
// category in that order; a search finds its products through the items'
// words (see `itemListWords`), one entry per word of an item. The
// catalogue's figures beside the list (products, variants, low stock,
// missing barcodes, categories, brands and suppliers) are kept as running
// tallies, moved by each write by what it changes in its products. Both are
// worked out from a product's own items alone.

import { productKeyOf } from "@/lib/billing/product-groups";
import { categoryLookup, matchesQuickFilter, productListEntry, PRODUCT_QUICK_FILTERS, type ProductListEntry, type QuickFilter } from "@/lib/inventory/product-list";

import { localShopProducts } from "../local-api/local-api-inventory";
import { searchWords } from "./item-search-words";
import { orgIndexKey } from "./org-index-key";
import { isJsonObject, type CatalogTally, type JsonObject, type LocalRow } from "../store/local-db-types";
import { textField } from "../store/record-fields";

/** The scope of every branch's items, beside each branch's own. */
export const ALL_BRANCHES_SCOPE = "*";

/** A key of the heads index: [organisation (`orgIndexKey`), scope, lowest price (none: Infinity), lower-case name, product key]. */
export type HeadKey = [org: number, scope: string, price: number, name: string, productKey: string];

/**
 * A key of the head marks index: [organisation, scope, mark, then the head key's
 * order]. Each head carries a mark for each quick filter its product passes
 * in the scope and one for its category, so that one filter's products are
 * read in the list's order.
 */
export type HeadMarkKey = [org: number, scope: string, mark: string, price: number, name: string, productKey: string];

/** What a head item carries for the indexes: its heads and its head marks. */
export interface HeadIndexKeys {
  ixHead: HeadKey[];
  ixHeadMarks: HeadMarkKey[];
}

// Mark a quick filter's word and a category's; no searched word (letters and digits) starts with either.
const QUICK_MARK = "\u0001";
const CATEGORY_MARK = "\u0002";

/** The head mark of the products a quick filter leaves. */
export function quickWord(quick: Exclude<QuickFilter, "all">): string {
  return `${QUICK_MARK}${quick}`;
}

/** The head mark of a category's products (the key, "" for those without one). */
export function categoryWord(categoryKey: string): string {
  return `${CATEGORY_MARK}${categoryKey}`;
}

/** An organisation's figures by scope. */
export type CatalogTallies = Record<string, CatalogTally>;

// Stored items carry no shop category list; labels are the built-in ones or the key.
const LOOKUP = categoryLookup([]);

export function productKeyOfRow(row: LocalRow): string {
  return productKeyOf(isJsonObject(row.data) ? row.data : {});
}

function branchOf(row: LocalRow): string {
  return textField(isJsonObject(row.data) ? row.data.branchId : "");
}

/** The scopes an item is seen in: its branch and every branch. */
function scopesOf(row: LocalRow): string[] {
  return [branchOf(row), ALL_BRANCHES_SCOPE];
}

/** The product the items of one product key make in each scope they are seen in. */
export function productsByScope(members: readonly LocalRow[]): Map<string, { entry: ProductListEntry; head: LocalRow }> {
  const byScope = new Map<string, LocalRow[]>();
  for (const member of members) {
    for (const scope of scopesOf(member)) {
      const list = byScope.get(scope);
      if (list) list.push(member);
      else byScope.set(scope, [member]);
    }
  }
  const found = new Map<string, { entry: ProductListEntry; head: LocalRow }>();
  for (const [scope, rows] of byScope) {
    const sorted = [...rows].sort((left, right) => (left.id < right.id ? -1 : left.id > right.id ? 1 : 0));
    const product = localShopProducts(sorted.map((row) => row.data as JsonObject))[0];
    const head = sorted[0];
    if (product && head) found.set(scope, { entry: productListEntry(product, LOOKUP), head });
  }
  return found;
}

/** The index keys each head item of one product carries, by item id (items that head nothing are left out). */
export function headKeysOf(orgId: string, productKey: string, members: readonly LocalRow[]): Map<string, HeadIndexKeys> {
  const keys = new Map<string, HeadIndexKeys>();
  const org = orgIndexKey(orgId);
  for (const [scope, { entry, head }] of productsByScope(members)) {
    const order = [entry.minPrice ?? Number.POSITIVE_INFINITY, entry.product.name.toLowerCase(), productKey] as const;
    const marks = new Set<string>();
    for (const quick of PRODUCT_QUICK_FILTERS) if (quick !== "all" && matchesQuickFilter(entry, quick)) marks.add(quickWord(quick));
    marks.add(categoryWord(entry.categoryKey));
    const own = keys.get(head.id) ?? { ixHead: [], ixHeadMarks: [] };
    own.ixHead.push([org, scope, ...order]);
    for (const mark of marks) own.ixHeadMarks.push([org, scope, mark, ...order]);
    keys.set(head.id, own);
  }
  return keys;
}

/**
 * The words the stock list's search finds the item's product by, as far as
 * the item alone gives them: the words of the search text of a product of
 * this item alone. A product's search text is made of its items' fields, so
 * every word of it is a word of one of its items.
 */
export function itemListWords(item: JsonObject): string[] {
  const product = localShopProducts([item])[0];
  if (!product) return [];
  return [...new Set(searchWords(productListEntry(product, LOOKUP).haystack).map(({ word }) => word))];
}

let defaultWords: readonly string[] | null = null;

/**
 * The words a product has without any item saying them (the default unit,
 * the uncategorised category's label, the default name): most products have
 * them, so no item's words carry them, and a search word that starts one is
 * not counted but checked on each product walked.
 */
export function defaultListWords(): readonly string[] {
  defaultWords ??= itemListWords({});
  return defaultWords;
}

function emptyTally(): CatalogTally {
  return { products: 0, variants: 0, withVariants: 0, lowStock: 0, missingBarcode: 0, categories: {}, subCategories: {}, brands: {}, suppliers: {} };
}

function bump(counts: Record<string, number>, key: string, by: number): void {
  const next = (counts[key] ?? 0) + by;
  if (next === 0) delete counts[key];
  else counts[key] = next;
}

/** Moves the tallies from one product's items `before` to its items `after` (either may be empty). */
export function applyProductChange(tallies: CatalogTallies, before: readonly LocalRow[], after: readonly LocalRow[]): void {
  const shift = (members: readonly LocalRow[], sign: 1 | -1) => {
    for (const [scope, { entry }] of productsByScope(members)) {
      const tally = tallies[scope] ?? emptyTally();
      tally.products += sign;
      tally.variants += sign * entry.product.variants.length;
      if (entry.product.variants.length >= 2) tally.withVariants += sign;
      if (entry.product.lowStockCount > 0) tally.lowStock += sign;
      if (entry.missingBarcode) tally.missingBarcode += sign;
      bump(tally.categories, entry.categoryKey, sign);
      if (entry.subCategoryKey !== "") {
        const subs = tally.subCategories[entry.categoryKey] ?? {};
        bump(subs, entry.subCategoryKey, sign);
        if (Object.keys(subs).length === 0) delete tally.subCategories[entry.categoryKey];
        else tally.subCategories[entry.categoryKey] = subs;
      }
      if (entry.brand !== "") bump(tally.brands, entry.brand, sign);
      if (entry.supplier !== "") bump(tally.suppliers, entry.supplier, sign);
      tallies[scope] = tally;
    }
  };
  shift(before, -1);
  shift(after, 1);
}

/** One scope's figures; a scope without items has none. */
export function catalogTallyOf(tallies: CatalogTallies, scope: string): CatalogTally {
  return tallies[scope] ?? emptyTally();
}

/** The tallies added up from every item at once: what the running ones must always equal. */
export function catalogTalliesOf(rows: readonly LocalRow[]): CatalogTallies {
  const tallies: CatalogTallies = {};
  const byProduct = new Map<string, LocalRow[]>();
  for (const row of rows) {
    const key = `${row.orgId}\u0000${productKeyOfRow(row)}`;
    byProduct.set(key, [...(byProduct.get(key) ?? []), row]);
  }
  for (const members of byProduct.values()) applyProductChange(tallies, [], members);
  return tallies;
}
