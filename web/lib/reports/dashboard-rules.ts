// The dashboard's rules: the set-up card, quick tiles, party-order counters
// and chips, sales tiles, receiving and the "More" links, each by module and
// permission.
import { roleHasPermission } from "@/lib/access/org-permissions";
import { formatPaise, toPaiseBigInt } from "@/lib/money/money";
import type { StaffWorkspaceFlags } from "@/lib/settings/staff-workspace";

import type { ShopDashboardSummary } from "./reports-hub";

export const DASHBOARD_TEXTS = {
  title: "Dashboard",
  subtitle: "Party orders, godown, and billing",
  finishSetup: "Finish setup",
  finishSetupBody: "Complete these steps to get your organization production-ready.",
  optional: "(optional)",
  setUp: "Set up →",
  markComplete: "Mark setup complete",
  saving: "Saving...",
  openOrders: "Open orders",
  atGodown: "At godown",
  loaded: "Loaded",
  counting: "…",
  partyOrders: "Party orders",
  viewAll: "View all",
  loadingOrders: "Loading…",
  noOrders: "No party orders yet.",
  orderProgress: (packed: number, loaded: number, required: number) => `Packed ${packed}/${required} · Loaded ${loaded}/${required}`,
  todaysSales: "Today's sales",
  todaysProfit: "Today's profit",
  profitUnknownOffline: "Not known offline",
  net: (amount: string) => `Net ${amount}`,
  lowStock: "Low stock",
  itemsToReorder: "Items to reorder",
  moneyOwed: "Money owed to you",
  outstanding: "Outstanding",
  todaysReceiving: "Today's receiving",
  printed: "Printed",
  received: "Received",
  pending: "Pending",
  loadingReceiving: "Loading receiving…",
  more: "More",
  done: "Done",
  open: "Open",
} as const;

export const DASHBOARD_SUMMARY_PATH = "/api/v1/shop/dashboard?period=today&invoiceKind=TAX";
export const SETUP_STATUS_PATH = "/api/v1/organizations/setup-status";
export const ORGANIZATION_PATH = "/api/v1/organizations";
export const PARTY_ORDERS_PATH = "/api/v1/wholesale/orders";
export const RECEIVING_SUMMARY_PATH = "/api/v1/wholesale/inventory/barcodes/summary";
export const PARTY_ORDER_PANEL_SIZE = 8;

export interface SetupItem {
  id: string;
  label: string;
  complete: boolean;
  optional: boolean;
  href: string | null;
}

export interface SetupStatus {
  items: SetupItem[];
  requiredComplete: boolean;
  onboardingCompleteAt: string | null;
}

/**
 * The card shows only once the status loaded, while set-up is not marked
 * done and some step is still open: a list of ticked steps asks nothing more.
 * Only a member who runs the organisation (`mayFinish`) is asked: its steps
 * and its "done" mark are theirs.
 */
export function showsSetupCard(status: SetupStatus | null | undefined, failed: boolean, mayFinish = true): boolean {
  if (!mayFinish || failed || !status || status.onboardingCompleteAt) return false;
  const items = Array.isArray(status.items) ? status.items : [];
  return !(items.length > 0 && items.every((item) => item.complete));
}

export interface PartyOrder {
  id: string;
  orderNumber: string;
  partyName: string;
  status: string;
  packedQtyPcs: number;
  loadedQtyPcs: number;
  requiredQtyPcs: number;
}

export function partyOrderCounters(orders: readonly PartyOrder[]): { open: number; atGodown: number; loaded: number } {
  return {
    open: orders.filter((order) => order.status !== "COMPLETED" && order.status !== "CANCELLED").length,
    atGodown: orders.filter((order) => order.status === "OPEN" || order.status === "PACKED").length,
    loaded: orders.filter((order) => order.status === "LOADED").length,
  };
}

const ORDER_CHIPS: Readonly<Record<string, string>> = {
  DRAFT: "Draft",
  OPEN: "Godown",
  PACKED: "Packing",
  LOADED: "Loaded",
  COMPLETED: "Done",
};

export function partyOrderChip(status: string): string {
  return ORDER_CHIPS[status] ?? status.replace(/_/g, " ");
}

export interface DashboardLink {
  id: string;
  label: string;
  href: string;
}

export interface DashboardAccess {
  role: string | null | undefined;
  moduleOn: (key: string) => boolean;
  /** The shop path of a sub-path under the current branch. */
  shopPath: (subPath: string) => string;
  /**
   * Whether the member may open a page (the route guard's answer): a tile or
   * link it may not open is not offered, since it would only bounce back.
   * Absent, every page counts as open.
   */
  mayOpen?: (path: string) => boolean;
}

function openable<Link extends { href: string }>(links: Link[], mayOpen: DashboardAccess["mayOpen"]): Link[] {
  return mayOpen ? links.filter((link) => mayOpen(link.href)) : links;
}

export function quickTiles({ role, moduleOn, shopPath, mayOpen }: DashboardAccess): DashboardLink[] {
  const tiles: DashboardLink[] = [];
  if (moduleOn("wholesale_orders")) tiles.push({ id: "new-order", label: "New order", href: "/wholesale/orders#new-order" });
  if (moduleOn("shop_sales") && roleHasPermission(role, "shop.sales")) tiles.push({ id: "new-bill", label: "New bill", href: shopPath("/invoices/new") });
  // Shop pages live under the branch key: an unbranched address is no page.
  if (moduleOn("wholesale_inventory") || moduleOn("shop_inventory")) tiles.push({ id: "add-stock", label: "Add stock", href: shopPath("/inventory") });
  tiles.push({ id: "warehouse", label: "Warehouse", href: "/warehouse" });
  return openable(tiles, mayOpen);
}

export function showsSalesTiles({ role, moduleOn }: DashboardAccess): boolean {
  return roleHasPermission(role, "shop.sales") || moduleOn("wholesale_inventory") || moduleOn("shop_inventory");
}

export function showsReceiving(role: string | null | undefined): boolean {
  return roleHasPermission(role, "wholesale.inventory.manage");
}

export interface SalesTile {
  id: string;
  label: string;
  value: string;
  hint: string | null;
  /** Null where the member may not open the tile's page: the figure shows without a link. */
  href: string | null;
  negative: boolean;
  alert: boolean;
}

/** The four sales tiles; "…" while loading, missing figures as 0. */
export function salesTiles(
  summary: ShopDashboardSummary | null | undefined,
  loading: boolean,
  shopPath: (subPath: string) => string,
  mayOpen: (path: string) => boolean = () => true,
): SalesTile[] {
  const money = (paise: string | null | undefined) => (loading ? DASHBOARD_TEXTS.counting : formatPaise(paise ?? "0"));
  const negative = (paise: string | null | undefined) => !loading && toPaiseBigInt(paise ?? "0") < 0n;
  const hrefOf = (subPath: string) => {
    const path = shopPath(subPath);
    return mayOpen(path) ? path : null;
  };
  const invoices = hrefOf("/invoices");
  const low = summary?.lowStockCount ?? 0;
  const net = summary?.netProfitPaise;
  return [
    { id: "sales", label: DASHBOARD_TEXTS.todaysSales, value: money(summary?.salesPaise), hint: null, href: invoices, negative: negative(summary?.salesPaise), alert: false },
    {
      id: "profit",
      label: DASHBOARD_TEXTS.todaysProfit,
      // A device answering offline may not know what the goods cost.
      value: !loading && summary?.profitPaise === null ? DASHBOARD_TEXTS.profitUnknownOffline : money(summary?.profitPaise),
      hint: !loading && net !== undefined && net !== null ? DASHBOARD_TEXTS.net(formatPaise(net)) : null,
      href: invoices,
      negative: negative(summary?.profitPaise),
      alert: false,
    },
    {
      id: "low-stock",
      label: DASHBOARD_TEXTS.lowStock,
      value: loading ? DASHBOARD_TEXTS.counting : String(low),
      hint: DASHBOARD_TEXTS.itemsToReorder,
      href: hrefOf("/inventory"),
      negative: false,
      alert: !loading && low > 0,
    },
    {
      id: "owed",
      label: DASHBOARD_TEXTS.moneyOwed,
      value: money(summary?.outstandingCreditPaise),
      hint: DASHBOARD_TEXTS.outstanding,
      href: invoices,
      negative: negative(summary?.outstandingCreditPaise),
      alert: false,
    },
  ];
}

export function moreLinks({ role, moduleOn, shopPath, mayOpen }: DashboardAccess, staffFlags: StaffWorkspaceFlags): DashboardLink[] {
  const links: DashboardLink[] = [];
  if (moduleOn("shop_sales") && roleHasPermission(role, "shop.sales")) links.push({ id: "parties", label: "Parties", href: shopPath("/customers") });
  if (moduleOn("staff") && roleHasPermission(role, "staff.view")) {
    links.push({ id: "staff", label: staffFlags.attendance || staffFlags.payroll ? "Staff" : "People", href: "/staff" });
  }
  if (moduleOn("accounts") && roleHasPermission(role, "accounts.view")) links.push({ id: "books", label: "Books", href: "/books" });
  if (moduleOn("wholesale_reports")) links.push({ id: "reports", label: "Reports", href: "/wholesale/reports" });
  links.push({ id: "trace", label: "Trace", href: "/warehouse/trace" });
  return openable(links, mayOpen);
}
