// The shop's back-office ledgers the device also answers offline: the
// activity log, purchases, expenses, credit payments and the sync status. A
// purchase, expense or credit payment posted here is kept where a device's
// push keeps it, so the lists read one store whichever way it came.
import { z } from "zod";

import { activityEntrySchema, toPurchaseRow, type ActivityEntry } from "../../../web/lib/contract/local-routes-contract.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type Route, type RouteContext } from "../router.js";
import { applyDirectRecord, syncRecordsOf, syncStatusOf, type DirectRecordKind } from "./sync.js";

const LEDGER_TEXTS = {
  activityNotFound: "Activity not found",
  purchaseNotFound: "Purchase not found",
  shop: "Shop",
  pos: "POS",
  supplier: "Supplier",
  expense: "Expense",
  invoice: (number: string) => `Invoice ${number}`,
  returnReceipt: (number: string) => `Return ${number}`,
  purchase: (number: string) => `Purchase ${number}`,
} as const;

const DAY_MS = 24 * 3600 * 1000;
/** Organisation roles that may write the shop's records, as for a device's push. */
const WRITER_ROLES = ["OWNER", "PARTNER", "ACCOUNTANT", "CASHIER"] as const;
/** The entries an activity detail is looked for among, as the list builds them. */
const ACTIVITY_DETAIL_WINDOW = 500;

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function nowIso(context: RouteContext): string {
  return new Date(context.state.now()).toISOString();
}

function limitOf(raw: string | null, fallback: number): number {
  const value = Number.parseInt(raw ?? "", 10);
  return Number.isFinite(value) && value >= 1 ? Math.min(value, 100) : fallback;
}

/** One cursor page: the cursor is the id of the previous page's last item. */
function pageOf<Item extends { id: string }>(rows: readonly Item[], cursor: string | null, limit: number) {
  const start = cursor ? rows.findIndex((row) => row.id === cursor) + 1 : 0;
  const rest = rows.slice(start);
  const items = rest.slice(0, limit);
  const hasMore = rest.length > limit;
  return { items, nextCursor: hasMore ? (items[items.length - 1]?.id ?? null) : null, hasMore };
}

interface TimedEntry {
  entry: ActivityEntry;
  /** When it happened, read once (a year's entries are compared by it). */
  at: number;
}

/**
 * The organisation's activity, newest first, worked out once until the next
 * write: a year of bills is walked and ordered once, not for every page.
 */
function activityEntries(context: RouteContext): TimedEntry[] {
  const organizationId = scopeOf(context).organization.id;
  return context.state.kept(`activity:${organizationId}`, () =>
    buildActivityEntries(context, organizationId)
      .map((entry) => ({ entry, at: Date.parse(entry.createdAt) || 0 }))
      .sort((left, right) => right.at - left.at || left.entry.id.localeCompare(right.entry.id)),
  );
}

function buildActivityEntries(context: RouteContext, organizationId: string): ActivityEntry[] {
  const { state } = context;
  const records = syncRecordsOf(state, organizationId);
  const names = new Map(state.data.users.map((user) => [user.id, user.name] as const));
  const userName = (id: string | null | undefined) => (id ? (names.get(id) ?? "") : "");
  const entries: ActivityEntry[] = [];
  for (const sale of state.data.sales.filter((candidate) => candidate.organizationId === organizationId)) {
    entries.push({
      id: `sale-${sale.id}`,
      userName: sale.salesBoyName || userName(sale.createdByUserId) || LEDGER_TEXTS.pos,
      userRole: LEDGER_TEXTS.shop,
      action: "shop.sale.completed",
      module: "invoices",
      description: LEDGER_TEXTS.invoice(sale.billNumber),
      entityType: "ShopSale",
      entityId: sale.id,
      createdAt: sale.createdAt,
    });
  }
  for (const receipt of state.data.returnReceipts.filter((candidate) => candidate.organizationId === organizationId)) {
    entries.push({
      id: `return-${receipt.id}`,
      userName: receipt.staffName || userName(receipt.createdByUserId) || LEDGER_TEXTS.shop,
      userRole: LEDGER_TEXTS.shop,
      action: receipt.type === "EXCHANGE" ? "shop.exchange" : "shop.return",
      module: "returns",
      description: LEDGER_TEXTS.returnReceipt(receipt.returnNumber),
      entityType: "ShopSaleReturn",
      entityId: receipt.id,
      createdAt: receipt.createdAt,
    });
  }
  for (const purchase of records.purchases) {
    entries.push({
      id: `purchase-${purchase.id}`,
      userName: text(purchase.createdByName) || LEDGER_TEXTS.shop,
      userRole: LEDGER_TEXTS.shop,
      action: "shop.purchase",
      module: "purchases",
      description: LEDGER_TEXTS.purchase(text(purchase.billNumber) || text(purchase.purchaseNumber) || purchase.id),
      entityType: "ShopPurchase",
      entityId: purchase.id,
      createdAt: text(purchase.purchaseDate) || purchase.createdAt,
    });
  }
  for (const expense of records.expenses) {
    entries.push({
      id: `expense-${expense.id}`,
      userName: text(expense.createdByName) || LEDGER_TEXTS.shop,
      userRole: LEDGER_TEXTS.shop,
      action: "shop.expense",
      module: "expenses",
      description: text(expense.description) || text(expense.category) || LEDGER_TEXTS.expense,
      entityType: "ShopExpense",
      entityId: expense.id,
      createdAt: text(expense.expenseDate) || expense.createdAt,
    });
  }
  return entries;
}

function filteredActivity(context: RouteContext): ActivityEntry[] {
  const query = context.request.query;
  const now = context.state.now();
  const module = query.get("module");
  const search = (query.get("q") ?? "").trim().toLowerCase();
  let notBefore = Number.NEGATIVE_INFINITY;
  let notAfter = Number.POSITIVE_INFINITY;
  switch (query.get("date")) {
    case "today":
      notBefore = now - (now % DAY_MS);
      break;
    case "week":
      notBefore = now - 7 * DAY_MS;
      break;
    case "month":
      notBefore = now - 30 * DAY_MS;
      break;
    case "custom": {
      const from = Date.parse(query.get("from") ?? "");
      const to = Date.parse(query.get("to") ?? "");
      if (Number.isFinite(from)) notBefore = from;
      if (Number.isFinite(to)) notAfter = to + DAY_MS;
      break;
    }
    default:
      break;
  }
  return activityEntries(context)
    .filter(({ entry, at }) => (!module || module === "all" || entry.module === module) && at >= notBefore && at <= notAfter)
    .filter(({ entry }) => !search || [entry.description, entry.userName, entry.action].some((field) => field.toLowerCase().includes(search)))
    .map(({ entry }) => entry);
}

function purchaseRows(context: RouteContext) {
  const now = nowIso(context);
  return syncRecordsOf(context.state, scopeOf(context).organization.id).purchases.map((purchase) =>
    toPurchaseRow(purchase, now, text(purchase.createdByName) || LEDGER_TEXTS.shop, LEDGER_TEXTS.supplier),
  );
}

const directRecordSchema = z.record(z.string(), z.unknown());

function directWrite(kind: DirectRecordKind): Route["handle"] {
  return (context) => {
    const body = parseBody(directRecordSchema, context.request.body);
    const createdByName = sessionOf(context).user.name;
    const outcome = applyDirectRecord(context, kind, { ...body, createdByName });
    if (outcome.status === "failed") throw new ApiFailure(400, outcome.code, outcome.error);
    const { organizationId: _organization, updatedAt: _updated, ...record } = outcome.record;
    return ok(record, outcome.status === "applied" ? 201 : 200);
  };
}

export const shopLedgerRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/activity",
    access: "organization",
    handle: (context) => {
      const entries = filteredActivity(context);
      if (context.request.query.get("actors") === "1") {
        const names = [...new Set(entries.map((entry) => entry.userName.trim() || LEDGER_TEXTS.shop))].sort((a, b) => a.localeCompare(b));
        return ok(names.map((name) => ({ id: name, name })));
      }
      const page = pageOf(entries, context.request.query.get("cursor"), limitOf(context.request.query.get("limit"), 50));
      // The answer's entries in the contract's shape (checked for the page handed out, not for the year).
      return ok({ ...page, items: page.items.map((entry) => activityEntrySchema.parse(entry)) });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/activity/:id",
    access: "organization",
    handle: (context) => {
      const entry = filteredActivity(context)
        .slice(0, ACTIVITY_DETAIL_WINDOW)
        .find((candidate) => candidate.id === context.params.id);
      if (!entry) throw new ApiFailure(404, "NOT_FOUND", LEDGER_TEXTS.activityNotFound);
      return ok({
        id: entry.id,
        description: entry.description,
        actor: { id: entry.userName, name: entry.userName, role: entry.userRole },
        createdAt: entry.createdAt,
        details: [
          { label: "Action", value: entry.action },
          { label: "Module", value: entry.module },
        ],
        corrupt: false,
        entityType: entry.entityType,
        entityId: entry.entityId,
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/purchases",
    access: "organization",
    handle: (context) => {
      const query = context.request.query;
      const search = (query.get("q") ?? "").trim().toLowerCase();
      const status = query.get("paymentStatus");
      const rows = purchaseRows(context)
        .filter((row) => !status || row.paymentStatus === status)
        .filter((row) => !search || [row.supplier.name, row.billNumber ?? "", row.purchaseNumber ?? ""].some((field) => field.toLowerCase().includes(search)))
        .sort((left, right) => (Date.parse(right.purchaseDate) || 0) - (Date.parse(left.purchaseDate) || 0) || left.id.localeCompare(right.id));
      return ok(pageOf(rows, query.get("cursor"), limitOf(query.get("limit"), 25)));
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/purchases/:id",
    access: "organization",
    handle: (context) => {
      const row = purchaseRows(context).find((candidate) => candidate.id === context.params.id);
      if (!row) throw new ApiFailure(404, "NOT_FOUND", LEDGER_TEXTS.purchaseNotFound);
      return ok(row);
    },
  },
  { method: "POST", path: "/api/v1/shop/purchases", access: "organization", roles: WRITER_ROLES, handle: directWrite("purchase.create") },
  { method: "POST", path: "/api/v1/shop/expenses", access: "organization", roles: WRITER_ROLES, handle: directWrite("expense.create") },
  { method: "POST", path: "/api/v1/shop/udhaar/payments", access: "organization", roles: WRITER_ROLES, handle: directWrite("udhaar.payment") },
  {
    method: "GET",
    path: "/api/v1/sync/status",
    access: "organization",
    handle: (context) => ok(syncStatusOf(context.state, scopeOf(context).organization.id)),
  },
];
