// Returns and exchanges: taking one against a bill of the branch in the
// headers, and those already made, newest first: those against one bill (the
// bill page's panel) or the branch's in cursor pages, and one by id.
import { randomUUID } from "node:crypto";

import type { StubReturnReceipt } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import { mayProcessReturns, receiptView, recordReturn, returnCreateSchema, RETURNS_TEXTS } from "./returns.js";
import { billingBranch, branchSaleById } from "./sales-store.js";
import { markItemChanged, markSaleChanged } from "./sync.js";

const TEXTS = {
  returnNotFound: "Return not found",
} as const;

const PAGE_LIMIT_MAX = 100;

function receiptsInView(context: RouteContext): StubReturnReceipt[] {
  const { organization, membership, branch } = scopeOf(context);
  return context.state.data.returnReceipts.filter(
    (receipt) =>
      receipt.organizationId === organization.id &&
      (branch === "all" || branch === null
        ? membership.branchIds === null || membership.branchIds.includes(receipt.branchId)
        : receipt.branchId === branch.id),
  );
}

function listItem(receipt: StubReturnReceipt) {
  const { organizationId: _organization, ...view } = structuredClone(receipt);
  return view;
}

export const returnsListRoutes: Route[] = [
  {
    method: "POST",
    path: "/api/v1/shop/returns",
    access: "organization",
    handle: (context) => {
      const scope = scopeOf(context);
      if (!mayProcessReturns(context, scope)) throw new ApiFailure(403, "FORBIDDEN", RETURNS_TEXTS.notAllowed);
      const branch = billingBranch(context);
      const body = parseBody(returnCreateSchema, context.request.body);
      const sale = branchSaleById(context, branch, body.shopSaleId);
      if (!sale) throw new ApiFailure(404, "NOT_FOUND", RETURNS_TEXTS.saleNotFound);
      const receipt = recordReturn(context, branch, sale, body, randomUUID(), (stored) =>
        markSaleChanged(context.state, stored.organizationId, stored.id),
      );
      // The stock moved: a device's next pull brings the new counts, as after a pushed return.
      const moved = new Set(receipt.lines.map((line) => line.inventoryItemId).filter((id): id is string => id !== null));
      for (const id of moved) markItemChanged(context.state, sale.organizationId, id);
      return ok(receiptView(receipt), 201);
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/returns",
    access: "organization",
    handle: (context) => {
      const { query } = context.request;
      const saleId = query.get("shopSaleId");
      const rows = receiptsInView(context)
        .filter((receipt) => !saleId || receipt.shopSaleId === saleId)
        .sort((left, right) => Date.parse(right.createdAt) - Date.parse(left.createdAt) || right.id.localeCompare(left.id));
      const limit = Math.min(PAGE_LIMIT_MAX, Math.max(1, Number.parseInt(query.get("limit") ?? "50", 10) || 50));
      const cursor = query.get("cursor");
      const start = cursor ? rows.findIndex((receipt) => receipt.id === cursor) + 1 : 0;
      const window = rows.slice(start, start + limit + 1);
      const items = window.slice(0, limit);
      const hasMore = window.length > limit;
      return ok({ items: items.map(listItem), hasMore, nextCursor: hasMore ? (items.at(-1)?.id ?? null) : null });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/returns/:id",
    access: "organization",
    handle: (context) => {
      const receipt = receiptsInView(context).find((candidate) => candidate.id === context.params.id);
      if (!receipt) throw new ApiFailure(404, "NOT_FOUND", TEXTS.returnNotFound);
      return ok(listItem(receipt));
    },
  },
];
