// The stock list answered from the local store, a page at a time. A search
// whose rarest word few items have (counted from the words index's keys, up
// to a bound) reads those items and their products and sorts them itself.
// Otherwise the page walks product heads (one item per product, in the
// list's order) from after the cursor and reads only the products it looks
// at: every product's heads, or, for a quick filter or a category, the heads
// of the products that pass it; a search's words are checked on each. So a
// page costs about what it shows however large the catalogue is. The figures
// beside the list come from the running catalogue tallies, so no answer
// reads the whole catalogue; a search's count of matches is exact where its
// rarest word's items were read, and estimated otherwise.

import { productKeyOf } from "@/lib/billing/product-groups";
import {
  categoryLookup,
  compareOrderKeys,
  passesBaseFilters,
  passesCategoryFilters,
  productListEntry,
  productOrderKey,
  type ProductListEntry,
  type ProductOrderKey,
  type ProductListQuery,
  type ProductListSummary,
  type QuickFilter,
  type ShopProductsPage,
} from "@/lib/inventory/product-list";

import { localShopProducts } from "./local-api-inventory";
import { searchWords } from "../indexes/item-search-words";
import { categoryWord, defaultListWords, quickWord } from "../indexes/product-heads";
import type { CatalogTally, HeadWordCount, JsonObject } from "../store/local-db-types";
import { textField } from "../store/record-fields";

/** Products one page looks at, at most, when the filters leave few of them; the page then says there is more. */
export const PRODUCT_PAGE_SCAN_LIMIT = 1000;

/** The most words one word of a search may stand for before it is no longer counted. */
export const SEARCH_RUNS_MAX = 16;

/**
 * How many pages' worth of one search word's entries are counted, at most,
 * and read when it is the rarest. A word more items share counts as "at
 * least this many": the rarest word is still found, and a search of common
 * words walks the list instead, rather than costing in proportion to the
 * products that have them.
 */
export const SEARCH_COUNT_PAGES = 4;

/** Which heads a page walks: those of products with one of `marks` (head marks, see product-heads) or every product's. */
export interface HeadWalk {
  marks?: readonly string[];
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
  /** The words products are found by starting with `prefix` and their items' entries counted up to `countMax`; null when too many or not countable. */
  headWords(prefix: string, most: number, countMax: number): Promise<HeadWordCount | null>;
  /** The items with a word products are found by starting with `prefix`, at most about `limit` of them. */
  wordItems(prefix: string, limit: number): Promise<JsonObject[]>;
  /** The item of this id (a page's cursor), null when it is gone. */
  item(id: string): Promise<JsonObject | null>;
  figures: CatalogTally;
}

// Stored items carry no shop category list; labels are the built-in ones or the key.
const LOOKUP = categoryLookup([]);

function entryOf(members: readonly JsonObject[] | undefined): ProductListEntry | null {
  const product = members ? localShopProducts(members)[0] : undefined;
  return product ? productListEntry(product, LOOKUP) : null;
}

/** A product as a page keeps it: its entry and its head, the item of its lowest id in the scope. */
interface Found {
  entry: ProductListEntry;
  head: string;
}

/** Each product's entry and head from the items of several products read together, by product key. */
async function entriesOf(reads: ProductPageReads, productKeys: readonly string[]): Promise<Map<string, Found | null>> {
  const byProduct = new Map<string, JsonObject[]>();
  for (const member of productKeys.length === 0 ? [] : await reads.members(productKeys)) {
    const key = productKeyOf(member);
    const list = byProduct.get(key);
    if (list) list.push(member);
    else byProduct.set(key, [member]);
  }
  const foundOf = (members: JsonObject[] | undefined): Found | null => {
    const entry = entryOf(members);
    const ids = (members ?? []).map((member) => textField(member.id)).sort((left, right) => (left < right ? -1 : left > right ? 1 : 0));
    return entry && ids[0] !== undefined ? { entry, head: ids[0] } : null;
  };
  return new Map(productKeys.map((key) => [key, foundOf(byProduct.get(key))]));
}

function orderOf(entry: ProductListEntry): ProductOrderKey {
  return productOrderKey(entry.product.name, entry.product.key, entry.minPrice);
}

/** Whether the product has a word starting with each of `having` (each word of a search must start one). */
function hasWords(entry: ProductListEntry, having: readonly string[]): boolean {
  if (having.length === 0) return true;
  const own = searchWords(entry.haystack).map(({ word }) => word);
  return having.every((prefix) => own.some((word) => word.startsWith(prefix)));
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

/**
 * How a page finds its products: the items of the search's rarest word
 * (`word`), or a walk of heads, with how many heads it may give (its
 * entries, or at least that many when not exact) and whether it walks one
 * category's alone. Either way each product must have a word starting with
 * each of `having`.
 */
type Plan =
  | { kind: "word"; word: string; having: string[] }
  | { kind: "walk"; walk: HeadWalk; entries: number; inCategory: boolean; having: string[] };

interface Run {
  marks: string[];
  entries: number;
  inCategory?: boolean;
}

const NUMBER = /^\d+$/;

const QUICK_FIGURES: Record<Exclude<QuickFilter, "all">, keyof Pick<CatalogTally, "withVariants" | "lowStock" | "missingBarcode">> = {
  variants: "withVariants",
  low: "lowStock",
  "no-barcode": "missingBarcode",
};

/**
 * How the page finds its products: a search word few items have (counted
 * exactly within the bound, and starting no default word) is read with its
 * items; otherwise the run of the quick filter or category with the fewest
 * entries (from the figures) is walked, else every product. Each word of a search must start a word of the
 * product; a word no item has means no match, except a number, which may be
 * part of a longer one (a price's digits) and then only narrows through the
 * other words.
 */
async function planWalk(reads: ProductPageReads, query: ProductListQuery): Promise<Plan | null> {
  const having: string[] = [];
  let rarest: { word: string; entries: number } | null = null;
  const words = [...new Set(searchWords(query.q).map(({ word }) => word))];
  // A word that starts a default word (see `defaultListWords`) may be in products no item's words name.
  const countable = (word: string) => !defaultListWords().some((other) => other.startsWith(word));
  const counted = await Promise.all(
    words.map(async (word) => ({ word, found: countable(word) ? await reads.headWords(word, SEARCH_RUNS_MAX, SEARCH_COUNT_PAGES * query.limit) : null })),
  );
  for (const { word, found } of counted) {
    if (found !== null && found.entries === 0) {
      if (NUMBER.test(word)) continue;
      return null;
    }
    if (!NUMBER.test(word)) having.push(word);
    if (found !== null && found.exact && (rarest === null || found.entries < rarest.entries)) rarest = { word, entries: found.entries };
  }
  if (rarest !== null) return { kind: "word", word: rarest.word, having };
  const { figures } = reads;
  const runs: Run[] = [];
  if (query.quick !== "all") runs.push({ marks: [quickWord(query.quick)], entries: figures[QUICK_FIGURES[query.quick]] });
  if (query.category !== null) runs.push({ marks: [categoryWord(query.category)], entries: figures.categories[query.category] ?? 0, inCategory: true });
  const narrowest = runs.reduce<Run | null>((best, run) => (best === null || run.entries < best.entries ? run : best), null);
  if (narrowest === null || narrowest.entries >= figures.products) return { kind: "walk", walk: {}, entries: figures.products, inCategory: false, having };
  return { kind: "walk", walk: { marks: narrowest.marks }, entries: narrowest.entries, inCategory: narrowest.inCategory === true, having };
}

function emptyPage(reads: ProductPageReads, query: ProductListQuery): ShopProductsPage {
  return { items: [], nextCursor: null, hasMore: false, matched: 0, summary: summaryFromFigures(reads.figures, query, []) };
}

/**
 * A page of the products of the search's rarest word: its items read, their
 * products read whole, filtered and put in the list's order, and the page
 * taken after the cursor's product. Every product the search leaves was
 * seen, so the count and the chips are exact.
 */
async function wordPage(reads: ProductPageReads, query: ProductListQuery, plan: Extract<Plan, { kind: "word" }>): Promise<ShopProductsPage> {
  const items = await reads.wordItems(plan.word, SEARCH_COUNT_PAGES * query.limit);
  const found = await entriesOf(reads, [...new Set(items.map((item) => productKeyOf(item)))]);
  let after: ProductOrderKey | null = null;
  if (query.cursor !== null) {
    // The cursor is the head of the last product shown: the page goes on after that product's place.
    const cursorItem = await reads.item(query.cursor);
    const key = cursorItem === null ? null : productKeyOf(cursorItem);
    const own = key === null ? null : (found.get(key) ?? (await entriesOf(reads, [key])).get(key) ?? null);
    if (own === null || own === undefined) return emptyPage(reads, query);
    after = orderOf(own.entry);
  }
  const base = [...found.values()]
    .filter((product): product is Found => product !== null && passesBaseFilters(product.entry, query) && hasWords(product.entry, plan.having))
    .sort((left, right) => compareOrderKeys(orderOf(left.entry), orderOf(right.entry)));
  const matches = base.filter((product) => passesCategoryFilters(product.entry, query));
  const rest = after === null ? matches : matches.filter((product) => compareOrderKeys(orderOf(product.entry), after) > 0);
  const pageItems = rest.slice(0, query.limit);
  const last = pageItems[pageItems.length - 1];
  const nextCursor = rest.length > query.limit ? (last?.head ?? null) : null;
  return {
    items: pageItems.map(({ entry }) => entry.product),
    nextCursor,
    hasMore: nextCursor !== null,
    matched: matches.length,
    summary: summaryFromFigures(reads.figures, query, base.map(({ entry }) => entry)),
  };
}

/**
 * One page of the stock list from the local store (see the module notes):
 * the rarest search word's products, or the planned walk's heads from after
 * the cursor, each product read whole and filtered, until the page and one
 * more are found or the scan limit is met.
 */
export async function localProductsPage(reads: ProductPageReads, query: ProductListQuery): Promise<ShopProductsPage> {
  const plan = await planWalk(reads, query);
  if (plan === null) return emptyPage(reads, query);
  if (plan.kind === "word") return wordPage(reads, query, plan);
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
      const entry = entries.get(productKeyOf(head))?.entry;
      if (!entry || !passesBaseFilters(entry, query) || !hasWords(entry, plan.having)) return;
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
