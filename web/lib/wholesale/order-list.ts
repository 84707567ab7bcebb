// The party orders list: its status chips, the extra filters and the search,
// and what the page's address may ask for when it opens.
import { stateNameForCode } from "@/lib/vocabulary/gst-states";

import { isPackingStatus, type WholesaleOrder } from "./order-model";

export const ORDER_CHIPS = ["ALL", "DRAFT", "OPEN", "PACKED", "LOADED", "COMPLETED"] as const;
export type OrderChip = (typeof ORDER_CHIPS)[number];

export const ORDER_CHIP_LABELS: Readonly<Record<OrderChip, string>> = {
  ALL: "All",
  DRAFT: "Drafts",
  OPEN: "Godown",
  PACKED: "Packing",
  LOADED: "Loaded",
  COMPLETED: "Done",
};

export type OrderStateFilter = "all" | "same" | "other";

export interface OrderListFilters {
  chip: OrderChip;
  owner: string | null;
  state: OrderStateFilter;
  urgentOnly: boolean;
  search: string;
}

export const NO_ORDER_FILTERS: OrderListFilters = { chip: "ALL", owner: null, state: "all", urgentOnly: false, search: "" };

/** PACKING counts as PACKED wherever a status is chosen. */
function chipHolds(chip: OrderChip, status: string): boolean {
  switch (chip) {
    case "ALL":
      return true;
    case "OPEN":
      return status === "OPEN" || isPackingStatus(status);
    case "PACKED":
      return isPackingStatus(status);
    default:
      return status === chip;
  }
}

export function filterOrders(orders: readonly WholesaleOrder[], filters: OrderListFilters): WholesaleOrder[] {
  const text = filters.search.trim().toLowerCase();
  return orders.filter((order) => {
    if (!chipHolds(filters.chip, order.status)) return false;
    if (filters.owner !== null && (order.createdBy?.name ?? "") !== filters.owner) return false;
    if (filters.state === "same" && order.interStateSupply === true) return false;
    if (filters.state === "other" && order.interStateSupply !== true) return false;
    if (filters.urgentOnly && !order.isUrgent) return false;
    if (text === "") return true;
    return (
      order.orderNumber.toLowerCase().includes(text) ||
      order.partyName.toLowerCase().includes(text) ||
      (order.partyPhone ?? "").includes(text) ||
      order.lines.some((line) => line.productName.toLowerCase().includes(text))
    );
  });
}

/** The chip an address's `filter` names; anything else is "All". */
export function chipOfQuery(value: string | null): OrderChip {
  return (ORDER_CHIPS as readonly string[]).includes(value ?? "") ? (value as OrderChip) : "ALL";
}

export function ownerNames(orders: readonly WholesaleOrder[]): string[] {
  const names = new Set<string>();
  for (const order of orders) {
    const name = order.createdBy?.name?.trim();
    if (name) names.add(name);
  }
  return [...names].sort((a, b) => a.localeCompare(b));
}

/** Distinct party names of the listed slips, for the name field's recent rows. */
export function recentPartyNames(orders: readonly WholesaleOrder[]): string[] {
  return [...new Set(orders.map((order) => order.partyName.trim()).filter((name) => name !== ""))];
}

/** "phone · state name" under a party, leaving out what is unknown. */
export function partyContactLine(order: Pick<WholesaleOrder, "partyPhone" | "shipStateCode">): string {
  return [order.partyPhone, stateNameForCode(order.shipStateCode)].filter((part): part is string => Boolean(part)).join(" · ");
}
