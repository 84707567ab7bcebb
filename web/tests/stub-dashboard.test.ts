// The stub's dashboard summary at size: its period figures, stock figures and
// top customer equal a count of every stored bill and item after each kind of
// write, while an answer after a write counts the bills and items written
// since, not the year's bills or the catalogue.
import { describe, expect, it } from "vitest";

import { reportBounds } from "@/lib/reports/report-dates";

import type { StubSale } from "../../stub-server/src/fixture";
import { paiseOf } from "../../stub-server/src/paise";
import { dashboardBillsReadLast, dashboardItemsReadLast } from "../../stub-server/src/routes/dashboard";
import { markItemChanged, markSaleChanged } from "../../stub-server/src/routes/sync";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

type Scope = "all" | typeof FIXTURE_IDS.mainBranch;
type Kind = "TAX" | "RETAIL" | "ALL";
interface Summary {
  lowStockCount: number;
  stockValueRupees: number;
  invoiceCount: number;
  salesPaise: string;
  profitPaise: string;
  paymentSplit: Record<string, number>;
  topCustomer: { name: string; totalPaise: string; orderCount: number } | null;
}

async function dashboard(period: string, kind: Kind, scope: Scope): Promise<Summary> {
  const answer = await callAs<{ data: Summary }>(stub, {
    method: "GET",
    path: `/api/v1/shop/dashboard?period=${period}&invoiceKind=${kind}`,
    email: FIXTURE_EMAILS.owner,
    branchId: scope,
  });
  expect(answer.status).toBe(200);
  const { lowStockCount, stockValueRupees, invoiceCount, salesPaise, profitPaise, paymentSplit, topCustomer } = answer.body.data;
  return { lowStockCount, stockValueRupees, invoiceCount, salesPaise, profitPaise, paymentSplit, topCustomer };
}

/** The same figures as the route once counted them: every stored bill of the scope read on each request. */
function dashboardFromEveryBill(period: string, kind: Kind, scope: Scope): Summary {
  const { data } = stub.server.state;
  const bounds = reportBounds({ period }, new Date(stub.server.state.now()), "Asia/Kolkata");
  const inScope = data.sales.filter((sale) => sale.organizationId === FIXTURE_IDS.testTraders && (scope === "all" || sale.branchId === scope));
  const sales = inScope.filter((sale) => {
    const at = Date.parse(sale.createdAt);
    return sale.status === "COMPLETED" && at >= bounds.start && at <= bounds.end && (kind === "ALL" || sale.invoiceKind === kind);
  });
  const costs = new Map(data.items.map((item) => [item.id, item.costPaise]));
  const salesPaise = sales.reduce((sum, sale) => sum + paiseOf(sale.totalRupees), 0);
  const costPaise = sales.reduce((sum, sale) => sum + sale.items.reduce((lines, line) => lines + (costs.get(line.inventoryItemId ?? "") ?? 0) * line.qty, 0), 0);
  const paymentSplit: Record<string, number> = {};
  for (const sale of sales) paymentSplit[sale.paymentMethod] = (paymentSplit[sale.paymentMethod] ?? 0) + 1;
  const spend = new Map<string, { name: string; totalPaise: number; orderCount: number }>();
  for (const sale of inScope) {
    if (!sale.customerId || sale.status !== "COMPLETED") continue;
    const entry = spend.get(sale.customerId) ?? { name: sale.customerName ?? "", totalPaise: 0, orderCount: 0 };
    entry.totalPaise += paiseOf(sale.totalRupees);
    entry.orderCount += 1;
    spend.set(sale.customerId, entry);
  }
  const top = [...spend.values()].sort((left, right) => right.totalPaise - left.totalPaise)[0] ?? null;
  const items = data.items.filter((item) => item.organizationId === FIXTURE_IDS.testTraders && (scope === "all" || item.branchId === scope));
  const level = (item: (typeof items)[number]) => (item as { reorderLevel?: number }).reorderLevel ?? 0;
  return {
    lowStockCount: items.filter((item) => level(item) > 0 && item.quantity <= level(item)).length,
    stockValueRupees: Math.round(items.reduce((sum, item) => sum + (item.sellPaise / 100) * item.quantity, 0)),
    invoiceCount: sales.length,
    salesPaise: String(salesPaise),
    profitPaise: String(salesPaise - costPaise),
    paymentSplit,
    topCustomer: top ? { name: top.name, totalPaise: String(top.totalPaise), orderCount: top.orderCount } : null,
  };
}

describe("the stub's dashboard at size", () => {
  it("equals a count of every bill and item after each write, counting only those written since", async () => {
    await postTestSurface(stub, "/scale", { size: "S" });
    const { state } = stub.server;
    const sales = () => state.data.sales.filter((sale) => sale.organizationId === FIXTURE_IDS.testTraders);
    const model = sales().find((sale) => sale.customerId && sale.status === "COMPLETED" && sale.branchId === FIXTURE_IDS.mainBranch) as StubSale;
    const now = new Date(state.now()).toISOString();
    const bill = (id: string, customerId: string, customerName: string, totalRupees: number): StubSale => ({
      ...model,
      id,
      customerId,
      customerName,
      totalRupees,
      createdAt: now,
      items: [...model.items],
    });
    const compare = async (step: string) => {
      for (const scope of ["all", FIXTURE_IDS.mainBranch] as const) {
        for (const [period, kind] of [["today", "ALL"], ["month", "TAX"], ["year", "RETAIL"]] as const) {
          expect(await dashboard(period, kind, scope), `${step}: ${period} ${kind} ${scope}`).toEqual(dashboardFromEveryBill(period, kind, scope));
        }
      }
    };
    // The bills the first answer after a write counted for every branch's top customer.
    const looked = async () => {
      await dashboard("today", "ALL", "all");
      return dashboardBillsReadLast(state, FIXTURE_IDS.testTraders, "all");
    };
    await compare("seeded");
    expect(await looked()).toBe(0);
    // Two new customers spend the same, more than anyone: the one met first is on top, by their first bill's name.
    state.data.sales.push(bill("big-1", "cust-new-1", "First Name", 900_000), bill("big-2", "cust-new-2", "Second", 450_000));
    state.data.sales.push(bill("big-3", "cust-new-2", "Later Name", 450_000), bill("big-4", "cust-new-1", "Renamed", 0));
    state.noteWrite();
    expect(await looked()).toBe(4);
    await compare("two new top customers, tied");
    expect((await dashboard("today", "ALL", "all")).topCustomer).toEqual({ name: "First Name", totalPaise: "90000000", orderCount: 2 });
    // An edit raises the second's bill, another cancels one of theirs: the top moves twice.
    const raised = state.data.sales.find((sale) => sale.id === "big-3") as StubSale;
    raised.totalRupees = 460_000;
    markSaleChanged(state, FIXTURE_IDS.testTraders, raised.id);
    state.noteWrite();
    expect(await looked()).toBe(2);
    await compare("the second raised");
    expect((await dashboard("today", "ALL", "all")).topCustomer?.name).toBe("Second");
    const cancelled = state.data.sales.find((sale) => sale.id === "big-2") as StubSale;
    cancelled.status = "CANCELLED" as StubSale["status"];
    markSaleChanged(state, FIXTURE_IDS.testTraders, cancelled.id);
    state.noteWrite();
    await compare("the second's bill cancelled");
    expect((await dashboard("today", "ALL", "all")).topCustomer?.name).toBe("First Name");
    // A bill below zero (an exchange that paid money back) takes the top customer below the second.
    state.data.sales.push(bill("refund", "cust-new-1", "Refund", -500_000));
    state.noteWrite();
    await compare("a bill below zero");
    expect((await dashboard("today", "ALL", "all")).topCustomer?.name).toBe("Later Name");
    state.data.sales = state.data.sales.filter((sale) => sale.id !== "refund");
    state.noteWrite();
    // An item sold down to its reorder level, and an item added: the stock figures count those two.
    const [sold, another] = state.data.items.filter((item) => item.organizationId === FIXTURE_IDS.testTraders && item.branchId === FIXTURE_IDS.mainBranch);
    if (!sold || !another) throw new Error("the seeded shop has no items");
    Object.assign(sold, { reorderLevel: 5, quantity: 2.5 });
    markItemChanged(state, FIXTURE_IDS.testTraders, sold.id);
    state.data.items.push({ ...another, id: "new-item", quantity: 7.125, sellPaise: 19_999 });
    state.noteWrite();
    await looked();
    expect(dashboardItemsReadLast(state, FIXTURE_IDS.testTraders, "all")).toBe(2);
    await compare("an item sold down and one added");
    // A deleted bill replaces the stored bills: everything is counted again, the same.
    state.data.sales = state.data.sales.filter((sale) => sale.id !== "big-1");
    state.noteWrite();
    await compare("a bill deleted");
    // Their first bill cancelled, the customer goes by the name on the next.
    expect((await dashboard("today", "ALL", "all")).topCustomer?.name).toBe("Later Name");
  });
});
