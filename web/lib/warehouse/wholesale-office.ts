// The wholesale office section (/wholesale): which page a staff session is
// sent to from a page its rights do not open, which tabs its bar shows, and
// the old office addresses that now live elsewhere.
import { isPathUnder, routePath } from "@/lib/shell/in-app-path";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { warehouseRoleCan, type StaffAccess } from "@/lib/access/staff-access";
import { isWholesaleStaffSession, wholesaleStaffHome, wholesaleStaffRouteAllowed } from "@/lib/access/warehouse-access";
import { canPlacePartyOrders, canViewParties, canViewWholesaleReports } from "@/lib/access/wholesale-staff-access";

type Role = string | null | undefined;

export interface WholesaleOfficeFacts {
  role: Role;
  businessType: string | null | undefined;
  linkedStaffId: string | null | undefined;
  linkedStaffAccess: StaffAccess | null | undefined;
}

/** Old office addresses and where each lives now; the address is replaced, not added to. */
export const WHOLESALE_REDIRECTS = {
  "/wholesale/inventory": "/shop/inventory",
  "/wholesale/manufacturing": "/warehouse/manufacturing",
  "/wholesale/packaging": "/warehouse/packaging",
  "/wholesale/production": "/warehouse/packaging",
} as const satisfies Readonly<Record<string, string>>;

/** Where an old office address now lives; null for every other path. */
export function wholesaleRedirectTarget(path: string): string | null {
  const target = routePath(path);
  const redirects: Readonly<Record<string, string>> = WHOLESALE_REDIRECTS;
  return Object.hasOwn(redirects, target) ? (redirects[target] ?? null) : null;
}

/**
 * Where the office gate sends the session on `path`, or null to show the page:
 * a wholesale staff session goes home from a page its rights do not open.
 * Old addresses pass: they move on at once and their new page is judged there.
 */
export function wholesaleOfficeGateTarget(path: string, facts: WholesaleOfficeFacts): string | null {
  const target = routePath(path);
  if (wholesaleRedirectTarget(target) !== null) return null;
  const { role, businessType, linkedStaffId, linkedStaffAccess: access } = facts;
  if (!isWholesaleStaffSession({ role, businessType, linkedStaffId })) return null;
  if (wholesaleStaffRouteAllowed(target, role, access)) return null;
  const home = wholesaleStaffHome(access, role);
  // Never send a page to itself: that would reload it for ever.
  return routePath(home) === target ? null : home;
}

export const WHOLESALE_TAB_TEXTS = {
  partyOrders: "Party orders",
  parties: "Parties",
  reports: "Wholesale reports",
  invoice: "Invoice",
  packagingLabels: "Packaging labels",
  tabsLabel: "Wholesale sections",
} as const;

export interface WholesaleTab {
  key: "orders" | "parties" | "reports" | "invoice" | "labels";
  label: string;
  href: string;
  /** Active on its own path only, not below it. */
  exact: boolean;
}

type TabRule = (role: Role, access: StaffAccess | null | undefined) => boolean;

const canPrintOrManageLabels: TabRule = (role, access) =>
  role === "OWNER" ||
  role === "PARTNER" ||
  roleHasPermission(role, "wholesale.packaging.manage") ||
  roleHasPermission(role, "wholesale.inventory.manage") ||
  (access?.canUseWarehouse === true &&
    (warehouseRoleCan(access.warehouseRole, "print") || warehouseRoleCan(access.warehouseRole, "manage")));

const TABS: readonly (WholesaleTab & { shown: TabRule })[] = [
  {
    key: "orders",
    label: WHOLESALE_TAB_TEXTS.partyOrders,
    href: "/wholesale/orders",
    exact: false,
    shown: (role, access) => canPlacePartyOrders(access, role),
  },
  {
    key: "parties",
    label: WHOLESALE_TAB_TEXTS.parties,
    href: "/wholesale/parties",
    exact: false,
    shown: (role, access) => canViewParties(access, role),
  },
  {
    key: "reports",
    label: WHOLESALE_TAB_TEXTS.reports,
    href: "/wholesale/reports",
    exact: false,
    shown: (role, access) => canViewWholesaleReports(access, role),
  },
  {
    key: "invoice",
    label: WHOLESALE_TAB_TEXTS.invoice,
    href: "/wholesale/settings",
    exact: true,
    shown: (role, access) => canPlacePartyOrders(access, role),
  },
  {
    key: "labels",
    label: WHOLESALE_TAB_TEXTS.packagingLabels,
    href: "/warehouse/settings/label-templates",
    exact: false,
    shown: canPrintOrManageLabels,
  },
];

/** The tabs of the office bar the session may see, in their order; none hides the bar. */
export function wholesaleTabs(role: Role, access: StaffAccess | null | undefined): WholesaleTab[] {
  return TABS.filter((tab) => tab.shown(role, access)).map(({ shown: _shown, ...tab }) => tab);
}

export function isWholesaleTabActive(tab: Pick<WholesaleTab, "href" | "exact">, path: string): boolean {
  const current = routePath(path);
  return tab.exact ? current === tab.href : isPathUnder(current, tab.href);
}
