// The bill editor's reads: the billing inventory of a branch, barcode
// lookups, the product picker, categories and billing staff; and the offers
// preview and invoice quote, whose answers tests script through the test
// surface (by default no offer applies and there is no quote).
import { z } from "zod";

import type { FixtureData, StubItem } from "../fixture.js";
import { ArrayKeyIndex } from "../change-index.js";
import { itemNameIndexOf, itemProductIndexOf } from "../item-text-index.js";
import { ApiFailure, ok, parseBody, type Answer } from "../http.js";
import { BILLING_FULL_CATALOG_MAX_ITEMS, toBillingItem } from "../../../web/lib/contract/local-routes-contract.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { customCategoriesOf, itemCategoriesOf } from "./shop-stock.js";
import { TEST_SURFACE_PREFIX } from "./test-surface.js";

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
  const start = cursor ? rows.findIndex((row) => row.id === cursor) + 1 : 0;
  const items = rows.slice(start, start + limit);
  const hasMore = start + limit < rows.length;
  return { items, hasMore, nextCursor: hasMore ? (items[items.length - 1]?.id ?? null) : null };
}

function pageLimit(raw: string | null, max: number, fallback: number): number {
  const limit = Number.parseInt(raw ?? "", 10);
  if (!Number.isFinite(limit)) return fallback;
  return Math.min(max, Math.max(1, limit));
}

function matchesSearch(item: BillingItem, query: string): boolean {
  return [item.name, item.barcode, item.sku, item.size, item.color, item.variantLabel, productNameOf(item), item.brand].some((text) =>
    textOf(text).toLowerCase().includes(query),
  );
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
      const items = branchItems(context);
      if (q) {
        const found = items.filter((item) => matchesSearch(item, q)).map(itemView);
        const page = pageOf(found, query.get("cursor"), pageLimit(query.get("limit"), MAX_INVENTORY_SEARCH_PAGE, DEFAULT_INVENTORY_PAGE));
        return okWithMeta(page.items, { nextCursor: page.nextCursor, hasMore: page.hasMore });
      }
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
      const sorted = pickerGroups(context, words);
      const page = pageOf(sorted, context.request.query.get("cursor"), limitOf(context.request.query.get("limit")));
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
