// Shop routes of the organisation in the headers. Later features add theirs
// here; customers come first because their writes carry idempotency keys.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import type { StubCustomer } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route } from "../router.js";

const customerCreateSchema = z.object({
  name: z.string().trim().min(2, "Customer name must be at least 2 characters"),
  phone: z.string().trim().nullable().optional(),
  gstin: z.string().trim().nullable().optional(),
});

const DEFAULT_PAGE_LIMIT = 25;
const MAX_PAGE_LIMIT = 100;

const TEXTS = {
  phoneRequired: "phone must be a 10-digit mobile number",
} as const;

/** The 10-digit local mobile of a phone text (a 91 country code or a trunk 0 dropped), or "". */
function localMobile(text: string | null): string {
  let digits = (text ?? "").replace(/\D/g, "");
  if (digits.length === 12 && digits.startsWith("91")) digits = digits.slice(2);
  else if (digits.length === 11 && digits.startsWith("0")) digits = digits.slice(1);
  return digits.length === 10 ? digits : "";
}

/** Every word of the search is found in the name, the phone or the GSTIN. */
function matchesSearch(customer: StubCustomer, words: readonly string[]): boolean {
  const haystack = [customer.name, customer.phone ?? "", customer.gstin ?? ""].join(" ").toLowerCase();
  return words.every((word) => haystack.includes(word));
}

function pageLimit(raw: string | null): number {
  const limit = Number.parseInt(raw ?? "", 10);
  if (!Number.isFinite(limit) || limit < 1) return DEFAULT_PAGE_LIMIT;
  return Math.min(limit, MAX_PAGE_LIMIT);
}

export const shopRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/customers",
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const words = (request.query.get("q") ?? "").trim().toLowerCase().split(/\s+/).filter(Boolean);
      const limit = pageLimit(request.query.get("limit"));
      const cursor = request.query.get("cursor");
      const matching = state.data.customers.filter(
        (customer) => customer.organizationId === organization.id && matchesSearch(customer, words),
      );
      const start = cursor ? matching.findIndex((customer) => customer.id === cursor) + 1 : 0;
      const window = matching.slice(start, start + limit + 1);
      const items = window.slice(0, limit);
      const hasMore = window.length > limit;
      return ok({ items, nextCursor: hasMore ? (items[items.length - 1]?.id ?? null) : null, hasMore });
    },
  },
  {
    // The organisation's customer with this mobile (91 or 0 in front ignored), or null.
    method: "GET",
    path: "/api/v1/shop/customers/lookup",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const mobile = localMobile(context.request.query.get("phone"));
      if (mobile === "") throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.phoneRequired);
      const customer = context.state.data.customers.find(
        (candidate) => candidate.organizationId === organization.id && localMobile(candidate.phone) === mobile,
      );
      if (!customer) return ok(null);
      return ok({
        id: customer.id,
        name: customer.name,
        phone: customer.phone,
        gstin: customer.gstin,
        lastBillingAddress: customer.lastBillingAddress ?? null,
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/customers",
    access: "organization",
    // Customers are created by billing: the roles that sell, and the cashier,
    // whose billing right comes from its staff profile.
    roles: [...rolesHolding("shop.sales"), "CASHIER"],
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const body = parseBody(customerCreateSchema, request.body);
      const customer = {
        id: randomUUID(),
        organizationId: organization.id,
        name: body.name,
        phone: body.phone ?? null,
        gstin: body.gstin ?? null,
        createdAt: new Date(state.now()).toISOString(),
      };
      state.data.customers.push(customer);
      return ok(customer, 201);
    },
  },
];
