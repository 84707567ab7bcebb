// The stock list answered from the local store, a page at a time. The page
// walks product heads (one item per product, in the list's order) from after
// the cursor and reads only the products it looks at: every product's heads,
// or, for a search or a quick filter, the heads of the products that have its
// rarest word or pass the filter (counted from the index's keys first, up to
// a bound), so a page costs about what it shows however large the catalogue
// is. The figures beside the list come from the running catalogue tallies,
// so no answer reads the whole catalogue; a search's count of matches is
// exact only where the index gives it within that bound.

import { productKeyOf } from "@/lib/billing/product-groups";
import {
  categoryLookup,
  passesBaseFilters,
  passesCategoryFilters,
  productListEntry,
  type ProductListEntry,
  type ProductListQuery,
  type ProductListSummary,
  type QuickFilter,
  type ShopProductsPage,
} from "@/lib/inventory/product-list";

import { localShopProducts } from "./local-api-inventory";
import { searchWords } from "./item-search-words";
import { categoryWord, quickWord } from "./product-heads";
import type { CatalogTally, HeadWordCount, JsonObject } from "./local-db-types";
import { textField } from "./record-fields";

/** Products one page looks at, at most, when the filters leave few of them; the page then says there is more. */
export const PRODUCT_PAGE_SCAN_LIMIT = 1000;

/** The most head words one word of a search may stand for before the search walks every product instead. */
export const SEARCH_RUNS_MAX = 16;

/**
 * How many pages' worth of one search word's entries are counted, at most.
 * A word more products share counts as "at least this many": the rarest word
 * is still found, and the count beside the list becomes an estimate, rather
 * than a common word costing in proportion to the products that have it.
 */
export const SEARCH_COUNT_PAGES = 4;

/**
 * Which heads a page walks: those of products with one of `words` (head
 * words, see product-heads) or every product's, and of them only those
 * whose product has a word starting with each of `having`.
 */
export interface HeadWalk {
  words?: readonly string[];
  having?: readonly string[];
  /** The head words each of `having` stands for, when all are known. */
  havingWords?: ReadonlyArray<readonly string[]>;
}

/** What the answer reads, each bounded: the store's side of it. */
export interface ProductPageReads {
  /**
   * Head items of the scope in the list's order, after the head `after`, at
   * most `limit` of those the walk takes; `walked` is asked of each head
   * walked past or taken, by id, and ends the walk where it holds.
   */
  heads(after: string | null, limit: number, walk: HeadWalk & { walked: (id: string) => boolean }): Promise<JsonObject[]>;
  /** The scope's items of these products, read together. */
  members(productKeys: readonly string[]): Promise<JsonObject[]>;
  /** The scope's head words starting with `prefix` and their entries counted up to `countMax`; null when too many or not countable. */
  headWords(prefix: string, most: number, countMax: number): Promise<HeadWordCount | null>;
  figures: CatalogTally;
}

// Stored items carry no shop category list; labels are the built-in ones or the key.
const LOOKUP = categoryLookup([]);

function entryOf(members: readonly JsonObject[] | undefined): ProductListEntry | null {
  const product = members ? localShopProducts(members)[0] : undefined;
  return product ? productListEntry(product, LOOKUP) : null;
}

/** Each product's entry from the items of several products read together, by product key. */
async function entriesOf(reads: ProductPageReads, productKeys: readonly string[]): Promise<Map<string, ProductListEntry | null>> {
  const byProduct = new Map<string, JsonObject[]>();
  for (const member of productKeys.length === 0 ? [] : await reads.members(productKeys)) {
    const key = productKeyOf(member);
    const list = byProduct.get(key);
    if (list) list.push(member);
    else byProduct.set(key, [member]);
  }
  return new Map(productKeys.map((key) => [key, entryOf(byProduct.get(key))]));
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
 * when the products they leave were all read (`found`, a walk's); otherwise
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

/** A walk, how many heads it may give (its entries, or at least that many when not exact) and whether it walks one category's alone. */
interface WalkPlan {
  walk: HeadWalk;
  entries: number;
  inCategory: boolean;
}

interface Run {
  words: string[];
  entries: number;
  exact: boolean;
  inCategory?: boolean;
}

/** The run with the fewest entries; between equal counts, an exact one (the other may have more). */
function narrowestRun(runs: readonly Run[]): Run | null {
  return runs.reduce<Run | null>((best, run) => (best === null || run.entries < best.entries || (run.entries === best.entries && run.exact && !best.exact) ? run : best), null);
}

const NUMBER = /^\d+$/;

const QUICK_FIGURES: Record<Exclude<QuickFilter, "all">, keyof Pick<CatalogTally, "withVariants" | "lowStock" | "missingBarcode">> = {
  variants: "withVariants",
  low: "lowStock",
  "no-barcode": "missingBarcode",
};

/**
 * The narrowest walk for the query: the run of the search word, quick filter
 * or category with the fewest entries (a filter's from the figures, a word's
 * counted from the index's keys), else every product. Each word of a search
 * must start a word of the product; a word no product has means no match,
 * except a number, which may be part of a longer one (a price's digits) and
 * then only narrows through the other words.
 */
async function planWalk(reads: ProductPageReads, query: ProductListQuery): Promise<WalkPlan | null> {
  const runs: Run[] = [];
  const having: string[] = [];
  const havingWords: Array<string[] | null> = [];
  const words = [...new Set(searchWords(query.q).map(({ word }) => word))];
  const counted = await Promise.all(words.map(async (word) => ({ word, found: await reads.headWords(word, SEARCH_RUNS_MAX, SEARCH_COUNT_PAGES * query.limit) })));
  for (const { word, found } of counted) {
    if (found !== null && found.entries === 0) {
      if (NUMBER.test(word)) continue;
      return null;
    }
    if (!NUMBER.test(word)) {
      having.push(word);
      havingWords.push(found?.words ?? null);
    }
    if (found !== null) runs.push(found);
  }
  const { figures } = reads;
  if (query.quick !== "all") runs.push({ words: [quickWord(query.quick)], entries: figures[QUICK_FIGURES[query.quick]], exact: true });
  if (query.category !== null) runs.push({ words: [categoryWord(query.category)], entries: figures.categories[query.category] ?? 0, exact: true, inCategory: true });
  const narrowest = narrowestRun(runs);
  if (narrowest === null || narrowest.entries >= figures.products) return { walk: { having }, entries: figures.products, inCategory: false };
  const known = havingWords.every((list) => list !== null) ? (havingWords as string[][]) : undefined;
  return { walk: { words: narrowest.words, having, havingWords: known }, entries: narrowest.entries, inCategory: narrowest.inCategory === true };
}

function emptyPage(reads: ProductPageReads, query: ProductListQuery): ShopProductsPage {
  return { items: [], nextCursor: null, hasMore: false, matched: 0, summary: summaryFromFigures(reads.figures, query, []) };
}

/**
 * One page of the stock list from the local store (see the module notes):
 * the planned walk's heads from after the cursor, each product read whole and
 * filtered, until the page and one more are found or the scan limit is met.
 */
export async function localProductsPage(reads: ProductPageReads, query: ProductListQuery): Promise<ShopProductsPage> {
  const plan = await planWalk(reads, query);
  if (plan === null) return emptyPage(reads, query);
  const kept: Array<{ entry: ProductListEntry; head: string }> = [];
  // Products every filter but the category ones leaves: the chips' counts when the walk saw them all.
  const base: ProductListEntry[] = [];
  let after = query.cursor;
  let looked = 0;
  let ended = false;
  while (kept.length <= query.limit && looked < PRODUCT_PAGE_SCAN_LIMIT) {
    const budget = PRODUCT_PAGE_SCAN_LIMIT - looked;
    const asked = query.limit + 1 - kept.length;
    let walked = 0;
    let lastSeen: string | null = null;
    const stop = (id: string): boolean => {
      if (walked >= budget) return true;
      walked += 1;
      lastSeen = id;
      return false;
    };
    const heads = await reads.heads(after, asked, { ...plan.walk, walked: stop });
    looked += walked;
    const entries = await entriesOf(reads, heads.map((head) => productKeyOf(head)));
    heads.forEach((head) => {
      const entry = entries.get(productKeyOf(head));
      if (!entry || !passesBaseFilters(entry, query)) return;
      base.push(entry);
      if (kept.length <= query.limit && passesCategoryFilters(entry, query)) kept.push({ entry, head: textField(head.id) });
    });
    if (lastSeen !== null) after = lastSeen;
    if (heads.length < asked && walked < budget) {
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
  const sawAll = query.cursor === null && ended;
  let matched: number;
  if (sawAll) matched = items.length;
  else if (query.q.trim() === "") matched = matchedFromFigures(reads.figures, query);
  else {
    // A search's count is estimated from the share of the walk's heads that
    // matched, out of its run's entries; a run counted only up to its bound
    // makes it an estimate from below, never fewer than the matches found.
    const estimate = looked === 0 ? plan.entries : Math.round((plan.entries * kept.length) / looked);
    matched = Math.max(kept.length, Math.min(estimate, matchedFromFigures(reads.figures, query)));
  }
  return {
    items: items.map(({ entry }) => entry.product),
    nextCursor,
    hasMore: nextCursor !== null,
    matched,
    // A walk of one category's products saw none of the others the chips count.
    summary: summaryFromFigures(reads.figures, query, sawAll && !plan.inCategory ? base : null),
  };
}
