// Stock insights of the branch in the headers: snapshot, best and slowest
// sellers over 7, 30 or 90 days, from the stub's items and bills.
import {
  analyticsWindowOf,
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
      const inBranch = (branchId: string) => branch === null || branch === "all" || branchId === branch.id;
      const items = (context.state.data.items as AnalyticsItem[]).filter((item) => item.organizationId === organization.id && inBranch(item.branchId));
      const lines: AnalyticsSoldLine[] = context.state.data.sales
        .filter((sale) => sale.organizationId === organization.id && sale.status === "COMPLETED" && inBranch(sale.branchId))
        .flatMap((sale) =>
          sale.items
            .filter((line) => line.inventoryItemId)
            .map((line) => ({
              inventoryItemId: line.inventoryItemId ?? "",
              qty: line.qty,
              amountRupees: line.qty * line.priceRupees,
              soldAt: Date.parse(sale.createdAt),
            })),
        );
      const stock = items.map((item) => ({
        id: item.id,
        label: item.displayName ?? item.name,
        quantity: item.quantity,
        sellPaise: item.sellPaise,
        barcode: item.barcode,
        reorderLevel: item.reorderLevel ?? 0,
      }));
      return ok(computeInventoryAnalytics(stock, lines, analyticsWindowOf(context.request.query.get("days")), context.state.now()));
    },
  },
];
