// Stock insights of the branch in the headers: snapshot, best and slowest
// sellers over 7, 30 or 90 days, from the stub's items and bills.
import {
  analyticsWindowOf,
  analyticsWindowStart,
  computeInventoryAnalytics,
  type AnalyticsSoldLine,
} from "../../../web/lib/inventory/inventory-analytics.js";
import type { StubItem } from "../fixture.js";
import { ok } from "../http.js";
import { scopeOf, type Route } from "../router.js";

type AnalyticsItem = StubItem & { reorderLevel?: number; displayName?: string };

export const inventoryAnalyticsRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/inventory/analytics",
    access: "organization",
    handle: (context) => {
      const { organization, branch } = scopeOf(context);
      const window = analyticsWindowOf(context.request.query.get("days"));
      const now = context.state.now();
      // The insights read every bill of the window: kept until the next write
      // (and at most a minute, as the window moves with the clock), so that
      // going back and forth to the stock page does not read a year of bills each time.
      const branchKey = branch === null ? "" : branch === "all" ? "all" : branch.id;
      const key = ["inventory-analytics", organization.id, branchKey, String(window), String(Math.floor(now / 60_000))].join("\u0000");
      return ok(
        context.state.kept(key, () => {
          const inBranch = (branchId: string) => branch === null || branch === "all" || branchId === branch.id;
          const items = (context.state.data.items as AnalyticsItem[]).filter(
            (item) => item.organizationId === organization.id && inBranch(item.branchId),
          );
          // Only the window's bills give lines: a bill's time is read once, and a year of
          // bills outside the window is passed over without a line of it copied.
          const since = analyticsWindowStart(window, now);
          const lines: AnalyticsSoldLine[] = [];
          for (const sale of context.state.data.sales) {
            if (sale.organizationId !== organization.id || sale.status !== "COMPLETED" || !inBranch(sale.branchId)) continue;
            const soldAt = Date.parse(sale.createdAt);
            if (!(soldAt >= since && soldAt <= now)) continue;
            for (const line of sale.items) {
              if (line.inventoryItemId) lines.push({ inventoryItemId: line.inventoryItemId, qty: line.qty, amountRupees: line.qty * line.priceRupees, soldAt });
            }
          }
          const stock = items.map((item) => ({
            id: item.id,
            label: item.displayName ?? item.name,
            quantity: item.quantity,
            sellPaise: item.sellPaise,
            barcode: item.barcode,
            reorderLevel: item.reorderLevel ?? 0,
          }));
          return computeInventoryAnalytics(stock, lines, window, now);
        }),
      );
    },
  },
];
