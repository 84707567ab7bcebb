// The bottom bar of narrow screens: which navigation entries get a cell for a
// member's profile, their short labels, the "More" cell, the projects action
// button and what the "More" sheet lists. Plain functions of the navigation
// groups and the session's facts.
import { isShopBusinessType } from "@/lib/vocabulary/business-types";
import type { NavItem, NavigationGroups } from "@/lib/frame/app-navigation";

export const MOBILE_NAV_TEXTS = {
  more: "More",
  allFeatures: "All features",
  allFeaturesHint: "Everything in your workspace — tap to open",
  compactMoreHint: "Customers, stock alerts, and account",
  modules: "Modules",
  toolsAndSettings: "Tools & settings",
  newBill: "New bill",
  scan: "Scan",
  expense: "Expense",
  orders: "Orders",
  navLabel: "Main",
} as const;

const SHORT_LABELS: Readonly<Record<string, string>> = {
  dashboard: "Home",
  cashier_home: "Home",
  cashier_bill: "Invoice",
  cashier_scan: "Scan",
  cashier_returns: "Return",
  cashier_my_bills: "Bills",
  cashier_attendance: "Me",
  cashier_profile: "Profile",
  shop_sales: "Sales",
  shop_offers: "Offers",
  shop_inventory: "Products",
  shop_purchases: "Buy",
  shop_expenses: "Costs",
  shop_udhaar: "Credit",
  shop_activity: "Trail",
  shop_reports: "Reports",
  accounts: "Books",
  scan: "Scan",
  staff: "Staff",
  staff_me: "Me",
  staff_scan: "Scan",
  notifications: "Alerts",
  settings: "Settings",
};

/** Entries the three-entry layout's sheet leaves out (they are a tap away elsewhere). */
const COMPACT_SHEET_HIDDEN: ReadonlySet<string> = new Set([
  "accounts",
  "shop_reports",
  "shop_purchases",
  "shop_offers",
  "shop_retail_invoices",
  "customer_engagement",
  "shortcuts",
  "ops",
  "shop_activity",
]);

const COMPACT_KEYS = ["dashboard", "shop_inventory", "shop_sales"] as const;
const MAX_CELLS = 5;
const MAX_CELLS_WITH_PROJECTS = 4;

export function mobileShortLabel(item: Pick<NavItem, "key" | "label">): string {
  return SHORT_LABELS[item.key] ?? item.label;
}

export interface MobileNavFacts {
  role: string | null;
  businessType: string | null;
  cashierModeActive: boolean;
}

/** The keys a member's bar asks for, in order. */
export function mobileProfileKeys({ role, businessType, cashierModeActive }: MobileNavFacts): readonly string[] {
  if (role === "STAFF") return ["staff_scan", "staff_me", "notifications", "settings"];
  if (cashierModeActive || role === "CASHIER") return ["cashier_home", "cashier_bill", "cashier_scan", "cashier_my_bills"];
  if (businessType === "CONTRACTOR" || businessType === "ARCHITECT") return ["projects", "expenses", "scan", "notifications"];
  if (role === "OWNER" || role === "PARTNER" || role === "ADMIN") return ["dashboard", "staff", "shop_reports", "shop_inventory"];
  return ["dashboard", "shop_sales", "shop_inventory", "scan"];
}

export interface MobileNavLayout {
  /** Entries with a cell of their own. */
  cells: NavItem[];
  /** A last cell opens the sheet of everything. */
  more: boolean;
  /** The shop's three-entry bar with its shorter sheet. */
  compact: boolean;
}

function pick(items: readonly NavItem[], keys: readonly string[]): NavItem[] {
  const byKey = new Map(items.map((item) => [item.key, item]));
  return keys.map((key) => byKey.get(key)).filter((item): item is NavItem => item !== undefined);
}

export function mobileNavLayout(groups: NavigationGroups, facts: MobileNavFacts): MobileNavLayout {
  const items = [...groups.core, ...groups.modules, ...groups.tools];
  const shopBar = isShopBusinessType(facts.businessType) && facts.businessType !== "SERVICE";
  if (shopBar && !facts.cashierModeActive && !groups.showProjects) {
    return { cells: pick(items, COMPACT_KEYS), more: true, compact: true };
  }
  const wanted = pick(items, mobileProfileKeys(facts));
  const chosen = wanted.length > 0 ? wanted : items.slice(0, 4);
  const maxCells = groups.showProjects ? MAX_CELLS_WITH_PROJECTS : MAX_CELLS;
  if (items.length <= chosen.length && chosen.length <= maxCells) return { cells: chosen, more: false, compact: false };
  return { cells: chosen.slice(0, maxCells - 1), more: true, compact: false };
}

/** What the sheet lists: the modules, then tools and settings (the compact sheet without the back-office entries). */
export function mobileSheetGroups(groups: NavigationGroups, compact: boolean): { modules: NavItem[]; tools: NavItem[] } {
  const keep = (item: NavItem) => !compact || !COMPACT_SHEET_HIDDEN.has(item.key);
  return { modules: [...groups.core, ...groups.modules].filter(keep), tools: groups.tools.filter(keep) };
}

export interface ProjectAction {
  href: string;
  label: string;
}

/** The round button in the middle of a projects bar. */
export function projectActionFor(path: string, businessType: string | null, newWorkItemLabel: string): ProjectAction {
  const projectMatch = /^\/projects\/([^/?#]+)/.exec(path);
  const projectId = projectMatch?.[1];
  if (projectId) return { href: `/expenses/new?projectId=${encodeURIComponent(decodeSafe(projectId))}`, label: MOBILE_NAV_TEXTS.expense };
  if (businessType === "WHOLESALE") return { href: "/wholesale/orders", label: MOBILE_NAV_TEXTS.orders };
  return { href: "/work-orders/new", label: newWorkItemLabel };
}

function decodeSafe(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}
