// The bill editor's reads: the billing inventory of a branch, barcode
// lookups, the product picker, categories and billing staff; and the offers
// preview and invoice quote, whose answers tests script through the test
// surface (by default no offer applies and there is no quote).
import { z } from "zod";

import type { FixtureData, StubItem } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { customCategoriesOf } from "./shop-stock.js";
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

/** The items of the branch in the headers; billing needs exactly one branch. */
function branchItems(context: RouteContext): BillingItem[] {
  const scope = scopeOf(context);
  if (scope.branch === "all") throw new ApiFailure(400, "INVALID_BRANCH", TEXTS.singleBranch);
  const branchId = scope.branch?.id ?? null;
  return context.state.data.items.filter(
    (item) => item.organizationId === scope.organization.id && (branchId === null || item.branchId === branchId),
  ) as BillingItem[];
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
  return { ...item, productId: productIdOf(item), productName: productNameOf(item), sellPaise: String(item.sellPaise) };
}

function sameCode(left: unknown, right: string): boolean {
  return typeof left === "string" && left.trim().toLowerCase() === right.trim().toLowerCase();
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
      const productId = context.request.query.get("productId");
      const items = branchItems(context)
        .filter((item) => productId === null || productIdOf(item) === productId)
        .map(itemView);
      return ok({ items, meta: { searchMode: false, totalCount: items.length } });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/inventory/lookup",
    access: "organization",
    handle: (context) => {
      const barcode = context.request.query.get("barcode") ?? "";
      if (barcode.trim() === "") throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.barcodeRequired);
      const item = branchItems(context).find(
        (candidate) =>
          sameCode(candidate.barcode, barcode) ||
          (Array.isArray(candidate.barcodeAliases) && candidate.barcodeAliases.some((alias) => sameCode(alias, barcode))),
      );
      if (!item) throw new ApiFailure(404, "NOT_FOUND", TEXTS.noProduct);
      return ok({ item: itemView(item) });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/picker/products",
    access: "organization",
    handle: (context) => {
      const words = (context.request.query.get("q") ?? "").toLowerCase().split(/\s+/).filter(Boolean);
      const groups = new Map<string, { id: string; name: string; variantCount: number }>();
      for (const item of branchItems(context)) {
        const name = productNameOf(item);
        if (!words.every((word) => name.toLowerCase().includes(word))) continue;
        const group = groups.get(productIdOf(item));
        if (group) group.variantCount += 1;
        else groups.set(productIdOf(item), { id: productIdOf(item), name, variantCount: 1 });
      }
      const sorted = [...groups.values()].sort((left, right) => left.name.localeCompare(right.name) || left.id.localeCompare(right.id));
      const cursor = context.request.query.get("cursor");
      const start = cursor ? sorted.findIndex((group) => group.id === cursor) + 1 : 0;
      const limit = limitOf(context.request.query.get("limit"));
      const items = sorted.slice(start, start + limit);
      const hasMore = start + limit < sorted.length;
      return ok({ items, hasMore, nextCursor: hasMore ? (items[items.length - 1]?.id ?? null) : null });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/picker/products/:id/variants",
    access: "organization",
    handle: (context) => {
      const items = branchItems(context).filter((item) => productIdOf(item) === context.params.id);
      if (items.length === 0) throw new ApiFailure(404, "NOT_FOUND", TEXTS.productNotFound);
      return ok({ items: items.map(itemView) });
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
      const categories = [...new Set(branchItems(context).map((item) => textOf(item.categoryKey) || textOf(item.category)).filter(Boolean))];
      const custom = customCategoriesOf(context.state, scopeOf(context).organization.id)
        .filter((category) => !categories.includes(category.key))
        .map((category) => ({ key: category.key, name: category.label, label: category.label, isCustom: true, subcategories: [] }));
      return ok({ categories: [...categories.map((name) => ({ key: name, name })), ...custom] });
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
        .map((member) => ({ id: member.id, name: member.name, role: member.role, branchId: member.branchId }));
      return ok({ items: staff });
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
