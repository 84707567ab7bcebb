// The bill editor's reads: the billing inventory of a branch, barcode
// lookups, the product picker, categories and billing staff; and the offers
// preview and invoice quote, whose answers tests script through the test
// surface (by default no offer applies and there is no quote).
import { z } from "zod";

import type { FixtureData, StubItem } from "../fixture.js";
import { ArrayIdIndex, ArrayKeyIndex } from "../change-index.js";
import { ArrayTextIndex, canLookUpWord, itemNameIndexOf, itemProductIndexOf, pickerProductIdOf } from "../item-text-index.js";
import { keptFor, type KeptPerShop } from "../kept-per-shop.js";
import { KeptOrder } from "../kept-order.js";
import { scopeItemsOf, type ScopeItems } from "../kept-scope-items.js";
import { itemEditsSince } from "../record-edits.js";
import { ApiFailure, ok, parseBody, type Answer } from "../http.js";
import { BILLING_FULL_CATALOG_MAX_ITEMS, toBillingItem } from "../../../web/lib/contract/local-routes-contract.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { customCategoriesOf, itemCategoriesOf } from "./shop-stock.js";
import { TEST_SURFACE_PREFIX } from "./test-surface-prefix.js";

const TEXTS = {
  noProduct: "No product for this barcode",
  barcodeRequired: "barcode is required",
  productNotFound: "Product not found",
  itemNotFound: "Item not found",
  singleBranch: "Select a single branch from the header — billing is disabled while viewing All branches.",
} as const;

const DEFAULT_PICKER_LIMIT = 40;
const MAX_PICKER_LIMIT = 100;
const DEFAULT_INVENTORY_PAGE = 500;
const MAX_INVENTORY_SEARCH_PAGE = 1000;

interface BillingScript {
  offers: Record<string, unknown> | null;
  quote: Record<string, unknown> | null;
  offerRequests: unknown[];
  quoteRequests: unknown[];
}

const scripts = new WeakMap<FixtureData, BillingScript>();

function scriptOf(state: StubState): BillingScript {
  let script = scripts.get(state.data);
  if (!script) {
    script = { offers: null, quote: null, offerRequests: [], quoteRequests: [] };
    scripts.set(state.data, script);
  }
  return script;
}

type BillingItem = StubItem & Record<string, unknown>;

/** Whether an item is of the branch in the headers; billing needs exactly one branch. */
function inBranchScope(context: RouteContext): (item: StubItem) => boolean {
  const scope = scopeOf(context);
  if (scope.branch === "all") throw new ApiFailure(400, "INVALID_BRANCH", TEXTS.singleBranch);
  const branchId = scope.branch?.id ?? null;
  return (item) => item.organizationId === scope.organization.id && (branchId === null || item.branchId === branchId);
}

/** The items of the branch in the headers. */
function branchItems(context: RouteContext): BillingItem[] {
  return context.state.data.items.filter(inBranchScope(context)) as BillingItem[];
}

/** Whether the branch has more items than `count`, found without reading past the one over it. */
function branchHasMoreItems(context: RouteContext, count: number): boolean {
  const inScope = inBranchScope(context);
  let found = 0;
  for (const item of context.state.data.items) {
    if (inScope(item) && (found += 1) > count) return true;
  }
  return false;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function productIdOf(item: BillingItem): string {
  return textOf(item.productId) || item.id;
}

function productNameOf(item: BillingItem): string {
  return textOf(item.productName) || item.name;
}

function itemView(item: BillingItem) {
  return toBillingItem({ ...item, productId: productIdOf(item), productName: productNameOf(item) });
}

/** An answer whose envelope carries meta beside data (the counter reads those whole). */
function okWithMeta(data: unknown, meta: Record<string, unknown>): Answer {
  return { status: 200, body: { data, meta } };
}

function pageOf<Row extends { id: string }>(rows: Row[], cursor: string | null, limit: number) {
  return pageAt(rows, cursor ? rows.findIndex((row) => row.id === cursor) + 1 : 0, limit);
}

/** The page of `limit` rows from `start`; the cursor of the next is the page's last row. */
function pageAt<Row extends { id: string }>(rows: readonly Row[], start: number, limit: number) {
  const items = rows.slice(start, start + limit);
  const hasMore = start + limit < rows.length;
  return { items, hasMore, nextCursor: hasMore ? (items[items.length - 1]?.id ?? null) : null };
}

/**
 * The page `pageOf` gives of the rows that match, found by walking `rows`
 * only as far as the page and one row past it: after the row named by the
 * cursor, or from the first match when the cursor names none.
 */
function pageOfMatches<Row extends { id: string }>(rows: readonly Row[], matches: (row: Row) => boolean, cursor: string | null, limit: number) {
  const walk = (after: string | null) => {
    const items: Row[] = [];
    let started = after === null;
    for (const row of rows) {
      if (!matches(row)) continue;
      if (!started) {
        started = row.id === after;
        continue;
      }
      if (items.length === limit) return { started, items, hasMore: true };
      items.push(row);
    }
    return { started, items, hasMore: false };
  };
  let found = walk(cursor || null);
  if (!found.started) found = walk(null);
  return { items: found.items, hasMore: found.hasMore, nextCursor: found.hasMore ? (found.items[found.items.length - 1]?.id ?? null) : null };
}

function pageLimit(raw: string | null, max: number, fallback: number): number {
  const limit = Number.parseInt(raw ?? "", 10);
  if (!Number.isFinite(limit)) return fallback;
  return Math.min(max, Math.max(1, limit));
}

/** The texts an item search looks in, lower case. */
function searchedTextsOf(item: BillingItem): string[] {
  return [item.name, item.barcode, item.sku, item.size, item.color, item.variantLabel, productNameOf(item), item.brand].map((text) => textOf(text).toLowerCase());
}

function matchesSearch(item: BillingItem, query: string): boolean {
  return searchedTextsOf(item).some((text) => text.includes(query));
}

// The items of each organisation by the pieces of the texts an item search
// looks in (an index per fixture data, which a reset replaces), brought up to
// date by the organisation's log of items changed in place; and the items by
// id, through which a change in the log is found.
const itemsById = new WeakMap<FixtureData, ArrayIdIndex<StubItem>>();
const itemSearchIndexes: KeptPerShop<{ index: ArrayTextIndex<StubItem>; logAt: number }> = new WeakMap();

function searchIndexOf(state: StubState, organizationId: string): ArrayTextIndex<StubItem> {
  const data = state.data;
  const make = () =>
    new ArrayTextIndex<StubItem>(
      () => data.items,
      (item) => (item.organizationId === organizationId ? searchedTextsOf(item as BillingItem).join("\n") : ""),
    );
  const kept = keptFor(itemSearchIndexes, data, organizationId, () => ({ index: make(), logAt: 0 }));
  const edits = itemEditsSince(state, organizationId, kept.logAt);
  kept.logAt = edits.end;
  if (edits.ids === null) {
    kept.index = make();
  } else if (edits.ids.length > 0) {
    let byId = itemsById.get(data);
    if (!byId) {
      byId = new ArrayIdIndex(() => data.items);
      itemsById.set(data, byId);
    }
    for (const id of new Set(edits.ids)) {
      const item = byId.get(id);
      if (item) kept.index.noteChanged(item);
    }
  }
  return kept.index;
}

/** Lists the organisation's items for the item search ahead of the first one, as a server's index is there from the writes that made the shop. */
export function prepareItemSearch(state: StubState, organizationId: string): void {
  searchIndexOf(state, organizationId).prepare();
}

/** For tests in the same process: how many items the organisation's last item search read (its candidates). */
export function itemSearchReadLast(state: StubState, organizationId: string): number | null {
  return itemSearchIndexes.get(state.data)?.get(organizationId)?.index.lastCandidates ?? null;
}

/**
 * One page of the branch's items that an item search finds (the query in any
 * of their texts), in their stored order: walked among the items listed
 * under the query's rarest piece, or, for a query of one character, among
 * every item only as far as the page.
 */
function itemSearchPage(context: RouteContext, q: string, cursor: string | null, limit: number) {
  const inScope = inBranchScope(context);
  const { organization } = scopeOf(context);
  const items = searchIndexOf(context.state, organization.id).candidates([q]) ?? context.state.data.items;
  return pageOfMatches(items as BillingItem[], (item) => inScope(item) && matchesSearch(item, q), cursor, limit);
}

function sameCode(left: unknown, right: string): boolean {
  return typeof left === "string" && left.trim().toLowerCase() === right.trim().toLowerCase();
}

const codeKey = (code: string) => code.trim().toLowerCase();

function carriesCode(item: StubItem, code: string): boolean {
  const aliases = (item as BillingItem).barcodeAliases;
  return sameCode(item.barcode, code) || (Array.isArray(aliases) && aliases.some((alias) => sameCode(alias, code)));
}

// The items by the codes they carried when first seen (one index per fixture
// data, which a reset replaces), so that a scan does not read the catalogue.
const itemsByCode = new WeakMap<FixtureData, ArrayKeyIndex<StubItem>>();

/**
 * The first item of the branch carrying the scanned code: found by its code,
 * or, when no item indexed under it carries it still (a code edited since),
 * by reading the items, as before the index.
 */
function itemWithCode(context: RouteContext, code: string): StubItem | undefined {
  const data = context.state.data;
  let index = itemsByCode.get(data);
  if (!index) {
    index = new ArrayKeyIndex(
      () => data.items,
      (item) => [item.barcode, ...(Array.isArray((item as BillingItem).barcodeAliases) ? ((item as BillingItem).barcodeAliases as unknown[]) : [])]
        .filter((value): value is string => typeof value === "string")
        .map(codeKey),
    );
    itemsByCode.set(data, index);
  }
  const inScope = inBranchScope(context);
  const matches = (item: StubItem) => inScope(item) && carriesCode(item, code);
  return index.find(codeKey(code), matches) ?? data.items.find(matches);
}

/** For tests in the same process: how many items the last picker search read (its candidates). */
export function pickerSearchReadLast(state: StubState): number {
  return itemNameIndexOf(state.data).lastCandidates;
}

/**
 * The product picker's products whose name holds every word, grouped from
 * the branch's items in their stored order: the candidates the name index
 * gives, or every item when no word can be looked up.
 */
function pickerGroups(context: RouteContext, words: readonly string[]) {
  const inScope = inBranchScope(context);
  const items = itemNameIndexOf(context.state.data).candidates(words) ?? context.state.data.items;
  const groups = new Map<string, { id: string; name: string; brand: string | null; variantCount: number }>();
  for (const candidate of items) {
    if (!inScope(candidate)) continue;
    const item = candidate as BillingItem;
    const name = productNameOf(item);
    if (!words.every((word) => name.toLowerCase().includes(word))) continue;
    const group = groups.get(productIdOf(item));
    if (group) group.variantCount += 1;
    else groups.set(productIdOf(item), { id: productIdOf(item), name, brand: textOf(item.brand) || null, variantCount: 1 });
  }
  return [...groups.values()].sort((left, right) => left.name.localeCompare(right.name) || left.id.localeCompare(right.id));
}

interface PickerProduct {
  id: string;
  name: string;
  brand: string | null;
  variantCount: number;
}

const byNameThenId = (left: PickerProduct, right: PickerProduct) => left.name.localeCompare(right.name) || left.id.localeCompare(right.id);

/**
 * A scope's products as the picker lists them before anything is typed (by
 * name, then id; each named and branded by its first item in the stored
 * order, with its count of items), kept between requests: after a write only
 * the products of the items it appended or changed are made again and put
 * back in their places, so that the first page does not group the catalogue.
 */
class PickerProducts {
  private generation = -1;
  private position = 0;
  private readonly products = new Map<string, { items: StubItem[]; row: PickerProduct }>();
  private readonly productOfItem = new Map<string, string>();
  private readonly order = new KeptOrder<PickerProduct>(byNameThenId);
  /**
   * Products whose items do not all carry one name: a search may match only
   * some of them, and then lists the product under the first match's name,
   * elsewhere in the order than its row. Few or none in a shop.
   */
  private readonly mixed = new Set<string>();
  /** Items the last read looked at, for tests: what an answer cost. */
  looked = 0;
  /** Products the last search by one-letter words looked at, for tests. */
  searched = 0;

  /** Every product of the scope in the picker's order, and where the product a cursor names stands (-1: none). */
  read(scope: ScopeItems): { rows: readonly PickerProduct[]; positionOf: (id: string) => number } {
    const changed = scope.changedSince(this.generation, this.position);
    this.generation = scope.generation;
    this.position = changed.end;
    if (changed.ids === null || !this.apply(scope, changed.ids)) this.build(scope);
    return {
      rows: this.order.rows,
      positionOf: (id) => {
        const product = this.products.get(id);
        return product ? this.order.positionOf(product.row) : -1;
      },
    };
  }

  /**
   * The page of the products whose name holds every word that a grouping of
   * the scope's matching items would give (see `pickerGroups`), walked in the
   * kept order from the cursor's product only as far as the page and one
   * product past it; call after `read`. For words the name index cannot look
   * up (one letter each), which would otherwise read every item.
   */
  search(words: readonly string[], cursor: string | null, limit: number) {
    const rows = this.order.rows;
    const mixedGroups = [...this.mixed]
      .map((id) => groupOf(id, this.products.get(id)?.items ?? [], words))
      .filter((group): group is PickerProduct => group !== null)
      .sort(byNameThenId);
    const from = cursor === null ? null : this.products.get(cursor);
    const after = from && cursor !== null ? groupOf(cursor, from.items, words) : null;
    let position = after ? firstAfter(rows, after) : 0;
    let mixedAt = after ? mixedGroups.findIndex((group) => byNameThenId(group, after) > 0) : 0;
    if (mixedAt < 0) mixedAt = mixedGroups.length;
    const items: PickerProduct[] = [];
    let looked = 0;
    const matches = (row: PickerProduct) => words.every((word) => row.name.toLowerCase().includes(word));
    while (items.length <= limit) {
      // The next matching product of one name from the kept order.
      let next: PickerProduct | null = null;
      while (position < rows.length && next === null) {
        const row = rows[position] as PickerProduct;
        looked += 1;
        if (!this.mixed.has(row.id) && matches(row)) next = row;
        else position += 1;
      }
      const mixedNext = mixedGroups[mixedAt];
      if (mixedNext && (next === null || byNameThenId(mixedNext, next) < 0)) {
        items.push(mixedNext);
        mixedAt += 1;
      } else if (next !== null) {
        items.push(next);
        position += 1;
      } else {
        break;
      }
    }
    this.searched = looked;
    const hasMore = items.length > limit;
    const page = items.slice(0, limit);
    return { items: page, hasMore, nextCursor: hasMore ? (page[page.length - 1]?.id ?? null) : null };
  }

  private build(scope: ScopeItems): void {
    this.products.clear();
    this.productOfItem.clear();
    this.mixed.clear();
    for (const item of scope.byId.values()) this.join(item);
    const rows: PickerProduct[] = [];
    for (const [id, product] of this.products) {
      rows.push((product.row = rowOf(id, product.items)));
      if (!hasOneName(product.items)) this.mixed.add(id);
    }
    this.order.reset(rows);
    this.looked = scope.byId.size;
  }

  /** Brings the products of the changed items up to date; false when an item moved to another product in place (every product is made again). */
  private apply(scope: ScopeItems, ids: readonly string[]): boolean {
    const touched = new Set<string>();
    for (const id of new Set(ids)) {
      const item = scope.byId.get(id);
      const was = this.productOfItem.get(id);
      const now = item ? pickerProductIdOf(item) : undefined;
      if (was !== undefined && now !== undefined && was !== now) return false;
      if (was !== undefined) {
        const product = this.products.get(was);
        const at = product?.items.findIndex((member) => member.id === id) ?? -1;
        // Changed in place, it keeps its place among the product's items; gone, it leaves them.
        if (product && at >= 0) {
          if (item) product.items[at] = item;
          else product.items.splice(at, 1);
        }
        if (!item) this.productOfItem.delete(id);
        touched.add(was);
      } else if (item && now !== undefined) {
        // Appended: the last of its product's items in the stored order.
        this.join(item);
        touched.add(now);
      }
    }
    for (const id of touched) {
      const product = this.products.get(id);
      if (!product) continue;
      if (hasOneName(product.items)) this.mixed.delete(id);
      else this.mixed.add(id);
      const row = product.items.length > 0 ? rowOf(id, product.items) : null;
      if (row && sameProduct(row, product.row)) continue;
      this.order.remove(product.row);
      if (!row) {
        this.products.delete(id);
        this.mixed.delete(id);
        continue;
      }
      product.row = row;
      this.order.put(row);
    }
    this.looked = touched.size;
    return true;
  }

  private join(item: StubItem): void {
    const id = pickerProductIdOf(item);
    const product = this.products.get(id);
    if (product) product.items.push(item);
    else this.products.set(id, { items: [item], row: { id, name: "", brand: null, variantCount: 0 } });
    this.productOfItem.set(item.id, id);
  }
}

/** A product as the picker lists it, from its items in the stored order. */
function rowOf(id: string, items: readonly StubItem[]): PickerProduct {
  const first = items[0] as BillingItem;
  return { id, name: productNameOf(first), brand: textOf(first.brand) || null, variantCount: items.length };
}

/** Whether every item of a product carries the product's one name (a search then matches all of them or none). */
function hasOneName(items: readonly StubItem[]): boolean {
  const first = items[0];
  if (!first) return true;
  const name = productNameOf(first as BillingItem);
  return items.every((item) => productNameOf(item as BillingItem) === name);
}

/** A product as a search for `words` lists it: its items whose name holds every word, named by the first; null when none does. */
function groupOf(id: string, items: readonly StubItem[], words: readonly string[]): PickerProduct | null {
  const matching = items.filter((item) => {
    const name = productNameOf(item as BillingItem).toLowerCase();
    return words.every((word) => name.includes(word));
  });
  return matching.length > 0 ? rowOf(id, matching) : null;
}

/** The position of the first row that comes after `row` in the picker's order. */
function firstAfter(rows: readonly PickerProduct[], row: PickerProduct): number {
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (byNameThenId(rows[middle] as PickerProduct, row) <= 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

function sameProduct(left: PickerProduct, right: PickerProduct): boolean {
  return left.name === right.name && left.brand === right.brand && left.variantCount === right.variantCount;
}

const pickerProducts: KeptPerShop<PickerProducts> = new WeakMap();

/** The scope's products, kept in the picker's order and brought up to date: the picker's pages before anything is typed, and of one-letter words. */
function pickerProductsOf(context: RouteContext) {
  inBranchScope(context);
  const { organization, branch } = scopeOf(context);
  const branchId = branch === null || branch === "all" ? null : branch.id;
  const scope = scopeItemsOf(context.state, organization.id, branchId);
  const kept = keptFor(pickerProducts, context.state.data, `${organization.id}\u0000${branchId ?? ""}`, () => new PickerProducts());
  return { ...kept.read(scope), search: kept.search.bind(kept) };
}

/** Orders a branch's picker products ahead of the first picker, as a server's index is there from the writes that made the shop. */
export function preparePickerProducts(state: StubState, organizationId: string, branchId: string): void {
  const scope = scopeItemsOf(state, organizationId, branchId);
  keptFor(pickerProducts, state.data, `${organizationId}\u0000${branchId}`, () => new PickerProducts()).read(scope);
}

/** For tests in the same process: how many products the last one-letter search of a scope's picker looked at (null: none yet). */
export function pickerLetterSearchLookedLast(state: StubState, organizationId: string, branchId: string | null): number | null {
  return pickerProducts.get(state.data)?.get(`${organizationId}\u0000${branchId ?? ""}`)?.searched ?? null;
}

/** For tests in the same process: how many items the last read of a scope's picker products before anything is typed looked at (null: none yet). */
export function pickerProductsLookedLast(state: StubState, organizationId: string, branchId: string | null): number | null {
  return pickerProducts.get(state.data)?.get(`${organizationId}\u0000${branchId ?? ""}`)?.looked ?? null;
}

/** The branch's items of a product, in their stored order, read through the product index. */
function productItems(context: RouteContext, productId: string): BillingItem[] {
  const inScope = inBranchScope(context);
  return itemProductIndexOf(context.state.data).rowsOf(productId).filter(inScope) as BillingItem[];
}

function limitOf(raw: string | null): number {
  const limit = Number.parseInt(raw ?? "", 10);
  if (!Number.isFinite(limit) || limit < 1) return DEFAULT_PICKER_LIMIT;
  return Math.min(limit, MAX_PICKER_LIMIT);
}

const scriptSchema = z.object({
  offers: z.looseObject({}).nullable().optional(),
  quote: z.looseObject({}).nullable().optional(),
});

export const billingRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/inventory",
    access: "organization",
    handle: (context) => {
      const query = context.request.query;
      const q = (query.get("q") ?? "").trim().toLowerCase();
      const productId = query.get("productId");
      const forBilling = query.get("for") === "billing";
      // A large catalogue bills in search mode, as the device's own store answers it: no items handed over.
      if (forBilling && !q && productId === null && branchHasMoreItems(context, BILLING_FULL_CATALOG_MAX_ITEMS)) {
        return okWithMeta([], { totalCount: 0, searchMode: true });
      }
      if (!q && forBilling && productId !== null) return ok(productItems(context, productId).map(itemView));
      if (q) {
        const page = itemSearchPage(context, q, query.get("cursor"), pageLimit(query.get("limit"), MAX_INVENTORY_SEARCH_PAGE, DEFAULT_INVENTORY_PAGE));
        return okWithMeta(page.items.map(itemView), { nextCursor: page.nextCursor, hasMore: page.hasMore });
      }
      const items = branchItems(context);
      if (forBilling) return okWithMeta(items.map(itemView), { totalCount: items.length, searchMode: false });
      if (query.get("paginated") === "1") {
        const page = pageOf(items.map(itemView), query.get("cursor"), pageLimit(query.get("limit"), DEFAULT_INVENTORY_PAGE, DEFAULT_INVENTORY_PAGE));
        return okWithMeta(page.items, { nextCursor: page.nextCursor, hasMore: page.hasMore });
      }
      return ok(items.map(itemView));
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/inventory/lookup",
    access: "organization",
    handle: (context) => {
      const barcode = context.request.query.get("barcode") ?? "";
      if (barcode.trim() === "") throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.barcodeRequired);
      const item = itemWithCode(context, barcode);
      if (!item) throw new ApiFailure(404, "NOT_FOUND", TEXTS.noProduct);
      return ok(itemView(item as BillingItem));
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/picker/products",
    access: "organization",
    handle: (context) => {
      const words = (context.request.query.get("q") ?? "").toLowerCase().split(/\s+/).filter(Boolean);
      const cursor = context.request.query.get("cursor");
      const limit = limitOf(context.request.query.get("limit"));
      let page: ReturnType<typeof pageAt<PickerProduct>>;
      if (words.length === 0) {
        // Nothing typed: the first pages of the scope's products, kept in order.
        const kept = pickerProductsOf(context);
        page = pageAt(kept.rows, cursor ? kept.positionOf(cursor) + 1 : 0, limit);
      } else if (words.every((word) => !canLookUpWord(word))) {
        // No word the name index can look up: walked in the kept products' order, as far as the page.
        page = pickerProductsOf(context).search(words, cursor || null, limit);
      } else {
        page = pageOf(pickerGroups(context, words), cursor, limit);
      }
      return ok({ ...page, items: page.items.map((group) => ({ ...group, hasVariants: group.variantCount > 1 })) });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/picker/products/:id/variants",
    access: "organization",
    handle: (context) => {
      const items = productItems(context, context.params.id);
      if (items.length === 0) throw new ApiFailure(404, "NOT_FOUND", TEXTS.productNotFound);
      return ok(items.map(itemView));
    },
  },
  {
    // One picker row again by its item: its product and the variant as the picker lists it.
    method: "GET",
    path: "/api/v1/shop/picker/variants/:id",
    access: "organization",
    handle: (context) => {
      const item = branchItems(context).find((candidate) => candidate.id === context.params.id);
      if (!item) throw new ApiFailure(404, "NOT_FOUND", TEXTS.itemNotFound);
      return ok({ productId: productIdOf(item), variant: itemView(item) });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/categories",
    access: "organization",
    handle: (context) => {
      const scope = scopeOf(context);
      if (scope.branch === "all") throw new ApiFailure(400, "INVALID_BRANCH", TEXTS.singleBranch);
      const categories = itemCategoriesOf(context.state, scope.organization.id, scope.branch?.id ?? null);
      const custom = customCategoriesOf(context.state, scope.organization.id)
        .filter((category) => !categories.includes(category.key))
        .map((category) => ({ key: category.key, name: category.label, label: category.label, isCustom: true, subcategories: [] }));
      return ok({ categories: [...categories.map((name) => ({ key: name, name, label: name, subcategories: [] })), ...custom] });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/billing-staff",
    access: "organization",
    handle: (context) => {
      const scope = scopeOf(context);
      const staff = context.state.data.staff
        .filter((member) => member.organizationId === scope.organization.id && member.status === "ACTIVE")
        .map((member) => ({ id: member.id, name: member.name, roleTitle: member.role }));
      return ok(staff);
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/offers/preview",
    access: "organization",
    handle: (context) => {
      const script = scriptOf(context.state);
      script.offerRequests.push(context.request.body);
      return ok(
        script.offers ?? { applicableOffers: [], offerDiscountRupees: 0, offerDetails: [], lineDiscountRupees: [] },
      );
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/invoices/quote",
    access: "organization",
    handle: (context) => {
      const script = scriptOf(context.state);
      script.quoteRequests.push(context.request.body);
      return ok({ quote: script.quote });
    },
  },
];

export const billingTestRoutes: Route[] = [
  {
    // Sets what the offers preview and the invoice quote answer (null: the defaults).
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/billing-script`,
    access: "public",
    handle: ({ state, request }) => {
      const body = parseBody(scriptSchema, request.body);
      const script = scriptOf(state);
      if (body.offers !== undefined) script.offers = body.offers;
      if (body.quote !== undefined) script.quote = body.quote;
      return ok({ offers: script.offers, quote: script.quote });
    },
  },
  {
    method: "GET",
    path: `${TEST_SURFACE_PREFIX}/billing-script`,
    access: "public",
    handle: ({ state }) => {
      const script = scriptOf(state);
      return ok({ offerRequests: script.offerRequests, quoteRequests: script.quoteRequests });
    },
  },
];
