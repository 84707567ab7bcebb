// Shop routes of the organisation in the headers. Later features add theirs
// here; customers come first because their writes carry idempotency keys.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import { ok, parseBody } from "../http.js";
import { scopeOf, type Route } from "../router.js";

const customerCreateSchema = z.object({
  name: z.string().trim().min(2, "Customer name must be at least 2 characters"),
  phone: z.string().trim().nullable().optional(),
  gstin: z.string().trim().nullable().optional(),
});

const DEFAULT_PAGE_LIMIT = 25;
const MAX_PAGE_LIMIT = 100;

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
      const search = (request.query.get("q") ?? "").trim().toLowerCase();
      const limit = pageLimit(request.query.get("limit"));
      const cursor = request.query.get("cursor");
      const matching = state.data.customers.filter(
        (customer) =>
          customer.organizationId === organization.id &&
          (search === "" || customer.name.toLowerCase().includes(search) || (customer.phone ?? "").includes(search)),
      );
      const start = cursor ? matching.findIndex((customer) => customer.id === cursor) + 1 : 0;
      const window = matching.slice(start, start + limit + 1);
      const items = window.slice(0, limit);
      const hasMore = window.length > limit;
      return ok({ items, nextCursor: hasMore ? (items[items.length - 1]?.id ?? null) : null, hasMore });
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
