// What the dashboard and the reports hub read: the shop's period summary,
// the organisation's set-up checklist and its "done" mark, the organisation
// record, and the party-order and receiving summaries. Periods are the
// organisation's calendar days, never UTC dates.
import { reportBounds } from "../../../web/lib/reports/report-dates.js";
import type { StubItem, StubSale } from "../fixture.js";
import { ok } from "../http.js";
import { receiveDayOf, receiveSummaryOf } from "./shop-stock.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import { paiseOf } from "../paise.js";

interface SetupStep {
  id: string;
  label: string;
  optional: boolean;
  href: string;
  isDone: (context: RouteContext) => boolean;
}

const SETUP_STEPS: readonly SetupStep[] = [
  {
    id: "business-profile",
    label: "Add your business details",
    optional: false,
    href: "/settings/organization",
    isDone: (context) => scopeOf(context).organization.name.trim() !== "",
  },
  {
    id: "first-product",
    label: "Add your first product",
    optional: false,
    href: "/shop/inventory",
    isDone: (context) => context.state.data.items.some((item) => item.organizationId === scopeOf(context).organization.id),
  },
  {
    id: "first-bill",
    label: "Create your first bill",
    optional: false,
    href: "/shop/invoices/new",
    isDone: (context) => context.state.data.sales.some((sale) => sale.organizationId === scopeOf(context).organization.id),
  },
  {
    id: "invite-team",
    label: "Invite your team",
    optional: true,
    href: "/settings/members",
    isDone: (context) =>
      context.state.data.memberships.filter((membership) => membership.organizationId === scopeOf(context).organization.id).length > 1,
  },
];

/** Bills of the branch in the headers ("all" or none: every branch). */
function salesInScope(context: RouteContext): StubSale[] {
  const { organization, branch } = scopeOf(context);
  return context.state.data.sales.filter(
    (sale) => sale.organizationId === organization.id && (branch === null || branch === "all" || sale.branchId === branch.id),
  );
}

function itemsInScope(context: RouteContext): StubItem[] {
  const { organization, branch } = scopeOf(context);
  return context.state.data.items.filter(
    (item) => item.organizationId === organization.id && (branch === null || branch === "all" || item.branchId === branch.id),
  );
}

function reorderLevelOf(item: StubItem): number {
  const level = (item as StubItem & { reorderLevel?: number }).reorderLevel;
  return typeof level === "number" ? level : 0;
}

export const dashboardRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/dashboard",
    access: "organization",
    handle: (context) => {
      const { query } = context.request;
      const { organization } = scopeOf(context);
      const bounds = reportBounds(
        { period: query.get("period"), date: query.get("date"), from: query.get("from"), to: query.get("to") },
        new Date(context.state.now()),
        organization.timezone,
      );
      const kind = query.get("invoiceKind");
      const sales = salesInScope(context).filter((sale) => {
        const at = Date.parse(sale.createdAt);
        if (sale.status !== "COMPLETED" || !(at >= bounds.start && at <= bounds.end)) return false;
        return kind === "TAX" || kind === "RETAIL" ? sale.invoiceKind === kind : true;
      });
      const costs = new Map(context.state.data.items.map((item) => [item.id, item.costPaise]));
      const salesPaise = sales.reduce((sum, sale) => sum + paiseOf(sale.totalRupees), 0);
      const costPaise = sales.reduce(
        (sum, sale) => sum + sale.items.reduce((lines, line) => lines + (costs.get(line.inventoryItemId ?? "") ?? 0) * line.qty, 0),
        0,
      );
      const paymentSplit: Record<string, number> = {};
      for (const sale of sales) paymentSplit[sale.paymentMethod] = (paymentSplit[sale.paymentMethod] ?? 0) + 1;
      const items = itemsInScope(context);
      const spendByCustomer = new Map<string, { name: string; totalPaise: number; orderCount: number }>();
      for (const sale of salesInScope(context)) {
        if (!sale.customerId || sale.status !== "COMPLETED") continue;
        const entry = spendByCustomer.get(sale.customerId) ?? { name: sale.customerName ?? "", totalPaise: 0, orderCount: 0 };
        entry.totalPaise += paiseOf(sale.totalRupees);
        entry.orderCount += 1;
        spendByCustomer.set(sale.customerId, entry);
      }
      const top = [...spendByCustomer.values()].sort((a, b) => b.totalPaise - a.totalPaise)[0] ?? null;
      const owed = context.state.data.customers
        .filter((customer) => customer.organizationId === organization.id)
        .reduce((sum, customer) => sum + (customer.udhaarPaise ?? 0), 0);
      return ok({
        period: bounds.period,
        salesPaise: String(salesPaise),
        invoiceCount: sales.length,
        profitPaise: String(salesPaise - costPaise),
        netProfitPaise: String(salesPaise - costPaise),
        expenseTotalPaise: "0",
        outstandingCreditPaise: String(owed),
        lowStockCount: items.filter((item) => reorderLevelOf(item) > 0 && item.quantity <= reorderLevelOf(item)).length,
        stockValueRupees: Math.round(items.reduce((sum, item) => sum + (item.sellPaise / 100) * item.quantity, 0)),
        recentReturnsCount: 0,
        paymentSplit,
        topCustomer: top ? { name: top.name, totalPaise: String(top.totalPaise), orderCount: top.orderCount } : null,
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/organizations/setup-status",
    access: "organization",
    handle: (context) => {
      const items = SETUP_STEPS.map((step) => ({
        id: step.id,
        label: step.label,
        complete: step.isDone(context),
        optional: step.optional,
        href: step.href,
      }));
      return ok({
        items,
        requiredComplete: items.every((item) => item.optional || item.complete),
        onboardingCompleteAt: scopeOf(context).organization.onboardingCompleteAt ?? null,
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/inventory/barcodes/summary",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const items = receiveSummaryOf(context.state, organization.id);
      const day = reportBounds({ period: "today" }, new Date(context.state.now()), organization.timezone);
      return ok({ today: receiveDayOf(context.state, organization.id, day.start, day.end), items });
    },
  },
];
