// The stock list answered from the local store, a page at a time. Without a
// search the page walks the product heads (one item per product, in the
// list's order) from after the cursor and reads only the products it shows;
// a search reads the items the words index gives for it and their products.
// The figures beside the list come from the running catalogue tallies, so
// no answer reads the whole catalogue.

import { productKeyOf } from "@/lib/billing/product-groups";
import {
  categoryLookup,
  passesBaseFilters,
  passesCategoryFilters,
  productListEntry,
  productListPage,
  type ProductListEntry,
  type ProductListQuery,
  type ProductListSummary,
  type ShopProductsPage,
} from "@/lib/inventory/product-list";

import { localShopProducts } from "./local-api-inventory";
import type { CatalogTally, JsonObject } from "./local-db-types";
import { textField } from "./record-fields";

/** Products one page looks at, at most, when the filters leave few of them; the page then says there is more. */
export const PRODUCT_PAGE_SCAN_LIMIT = 1000;

/** What the answer reads, each bounded: the store's side of it. */
export interface ProductPageReads {
  /** Head items of the scope in the list's order, after the head `after`, at most `limit`. */
  heads(after: string | null, limit: number): Promise<JsonObject[]>;
  /** The scope's items of one product. */
  members(productKey: string): Promise<JsonObject[]>;
  /** The scope's items a search for `q` may match (from the words index). */
  searched(q: string): Promise<JsonObject[]>;
  figures: CatalogTally;
}

// Stored items carry no shop category list; labels are the built-in ones or the key.
const LOOKUP = categoryLookup([]);

function entryOf(members: readonly JsonObject[]): ProductListEntry | null {
  const product = localShopProducts(members)[0];
  return product ? productListEntry(product, LOOKUP) : null;
}

function counts(record: Readonly<Record<string, number>>): Array<{ key: string; count: number }> {
  return Object.entries(record)
    .map(([key, count]) => ({ key, count }))
    .sort((left, right) => (left.key < right.key ? -1 : left.key > right.key ? 1 : 0));
}

function sortedKeys(record: Readonly<Record<string, number>>): string[] {
  return Object.keys(record).filter((key) => key !== "").sort((left, right) => left.localeCompare(right));
}

/**
 * The summary from the tallies. The chips count what the other filters leave
 * when the products they leave were all read (`found`, a search's); otherwise
 * they count the whole catalogue's products by category.
 */
export function summaryFromFigures(figures: CatalogTally, query: ProductListQuery, found: readonly ProductListEntry[] | null): ProductListSummary {
  const subs = query.category === null ? {} : (figures.subCategories[query.category] ?? {});
  let categories = counts(figures.categories);
  let subCategories = counts(subs);
  if (found !== null) {
    const base = found.filter((entry) => passesBaseFilters(entry, query));
    const inCategory = (key: string) => base.filter((entry) => entry.categoryKey === key).length;
    const inSub = (key: string) => base.filter((entry) => entry.categoryKey === query.category && entry.subCategoryKey === key).length;
    categories = categories.map(({ key }) => ({ key, count: inCategory(key) }));
    subCategories = subCategories.map(({ key }) => ({ key, count: inSub(key) }));
  }
  return {
    products: figures.products,
    variants: figures.variants,
    lowStock: figures.lowStock,
    missingBarcode: figures.missingBarcode,
    brands: sortedKeys(figures.brands),
    suppliers: sortedKeys(figures.suppliers),
    categories,
    subCategories,
  };
}

/**
 * How many products the filters leave, from the tallies: exact for no filter
 * or one, and for several the count of the narrowest (the most there can be).
 */
export function matchedFromFigures(figures: CatalogTally, query: ProductListQuery): number {
  const bounds: number[] = [figures.products];
  if (query.quick === "variants") bounds.push(figures.withVariants);
  if (query.quick === "low") bounds.push(figures.lowStock);
  if (query.quick === "no-barcode") bounds.push(figures.missingBarcode);
  if (query.category !== null) bounds.push(figures.categories[query.category] ?? 0);
  if (query.category !== null && query.subCategory !== null) bounds.push(figures.subCategories[query.category]?.[query.subCategory] ?? 0);
  if (query.brand !== null) bounds.push(figures.brands[query.brand] ?? 0);
  if (query.supplier !== null) bounds.push(figures.suppliers[query.supplier] ?? 0);
  return Math.min(...bounds);
}

async function searchedPage(reads: ProductPageReads, query: ProductListQuery): Promise<ShopProductsPage> {
  const keys = [...new Set((await reads.searched(query.q)).map((item) => productKeyOf(item)))];
  const entries = (await Promise.all(keys.map(async (key) => entryOf(await reads.members(key))))).filter(
    (entry): entry is ProductListEntry => entry !== null,
  );
  const page = productListPage(entries, query);
  return { ...page, summary: summaryFromFigures(reads.figures, query, entries) };
}

/** One page of the stock list from the local store (see the module notes). */
export async function localProductsPage(reads: ProductPageReads, query: ProductListQuery): Promise<ShopProductsPage> {
  if (query.q.trim() !== "") return searchedPage(reads, query);
  const kept: Array<{ entry: ProductListEntry; head: string }> = [];
  let after = query.cursor;
  let looked = 0;
  let ended = false;
  while (kept.length <= query.limit && looked < PRODUCT_PAGE_SCAN_LIMIT) {
    const asked = Math.min(PRODUCT_PAGE_SCAN_LIMIT - looked, query.limit + 1 - kept.length);
    const heads = await reads.heads(after, asked);
    const entries = await Promise.all(heads.map(async (head) => entryOf(await reads.members(productKeyOf(head)))));
    heads.forEach((head, at) => {
      const entry = entries[at];
      looked += 1;
      after = textField(head.id);
      if (kept.length <= query.limit && entry && passesCategoryFilters(entry, query) && passesBaseFilters(entry, query)) kept.push({ entry, head: after });
    });
    if (heads.length < asked) {
      ended = true;
      break;
    }
  }
  const full = kept.length > query.limit;
  const items = kept.slice(0, query.limit);
  const last = items[items.length - 1];
  // Cut short by the scan limit: the next page goes on from the last product looked at.
  const nextCursor = full ? (last?.head ?? null) : ended ? null : after;
  // A first page whose walk reached the end saw every product the filters leave.
  const sawAll = query.cursor === null && ended && !full;
  const matched = sawAll ? items.length : matchedFromFigures(reads.figures, query);
  return {
    items: items.map(({ entry }) => entry.product),
    nextCursor,
    hasMore: nextCursor !== null,
    matched,
    summary: summaryFromFigures(reads.figures, query, null),
  };
}
