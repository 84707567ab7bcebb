import { describe, expect, it } from "vitest";

import { filterOrders, NO_ORDER_FILTERS, type OrderListFilters } from "./order-list";
import type { WholesaleOrder } from "./order-model";

function order(id: string, status: string, extra: Partial<WholesaleOrder> = {}): WholesaleOrder {
  return {
    id,
    orderNumber: `ORD-${id}`,
    partyName: `Party ${id}`,
    partyPhone: null,
    status,
    isUrgent: false,
    interStateSupply: null,
    createdBy: null,
    lines: [],
    ...extra,
  } as WholesaleOrder;
}

const orders = [
  order("1", "DRAFT"),
  order("2", "OPEN", { interStateSupply: true, isUrgent: true, createdBy: { name: "Asha" } }),
  order("3", "PACKED", { partyPhone: "9876543210" }),
  order("4", "PACKING", { lines: [{ productName: "Clutch Plate Small" } as WholesaleOrder["lines"][number]] }),
  order("5", "LOADED", { interStateSupply: false }),
  order("6", "COMPLETED"),
];

describe("party orders list filters", () => {
  it.each<[string, Partial<OrderListFilters>, string[]]>([
    ["all", {}, ["1", "2", "3", "4", "5", "6"]],
    ["godown holds open and packing", { chip: "OPEN" }, ["2", "3", "4"]],
    ["packing holds PACKED and PACKING", { chip: "PACKED" }, ["3", "4"]],
    ["same state hides only inter-state slips", { state: "same" }, ["1", "3", "4", "5", "6"]],
    ["other state", { state: "other" }, ["2"]],
    ["urgent and owner", { urgentOnly: true, owner: "Asha" }, ["2"]],
    ["search by phone", { search: "98765" }, ["3"]],
    ["search by product", { search: "CLUTCH" }, ["4"]],
    ["search by number", { search: "ord-6" }, ["6"]],
  ])("%s", (_name, filters, ids) => {
    expect(filterOrders(orders, { ...NO_ORDER_FILTERS, ...filters }).map((found) => found.id)).toEqual(ids);
  });
});
