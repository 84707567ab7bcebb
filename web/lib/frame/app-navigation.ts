// The application frame's navigation: which entries a session sees in the
// three groups (core, modules, tools), which entry is the current one, and the
// members' attendance and branding facts the frame reads for them. Plain
// functions of the session's facts; the frame's hooks only collect those.
import {
  Bell,
  BookOpen,
  CalendarCheck,
  Home,
  Keyboard,
  LayoutDashboard,
  type LucideIcon,
  Package,
  Percent,
  ReceiptText,
  RotateCcw,
  ScanLine,
  Settings,
  ShieldCheck,
  ShoppingCart,
  Undo2,
  User,
  UserCheck,
  Users,
  Wallet,
  Warehouse,
  BarChart3,
  FolderKanban,
  FileText,
  HardDrive,
  Truck,
} from "lucide-react";

import { businessTypeConfig, isShopBusinessType } from "@/lib/vocabulary/business-types";
import { isPathUnder, routePath } from "@/lib/shell/in-app-path";
import {
  ENGAGEMENT_MODULE_KEYS,
  getModuleDefinition,
  isModuleEnabled,
  moduleLabel,
  moduleRoute,
  visibleModules,
} from "@/lib/access/module-catalog";
import { canViewProjects, roleHasPermission } from "@/lib/access/org-permissions";
import { isActiveShopPath, isBranchShopPath, withBranchKeyInNav } from "@/lib/shell/shop-branch";
import type { StaffAccess } from "@/lib/access/staff-access";
import { canOpenWarehouse } from "@/lib/access/warehouse-access";
import { canViewCustomerList } from "@/lib/access/wholesale-staff-access";
import { attendancePermissions } from "@/lib/staff/attendance-permissions";

export interface NavItem {
  href: string;
  icon: LucideIcon;
  label: string;
  key: string;
  /** A short count shown beside the label. */
  badge?: string;
  children?: NavItem[];
}

export interface NavigationGroups {
  core: NavItem[];
  modules: NavItem[];
  tools: NavItem[];
  showProjects: boolean;
}

/** A counter-page entry as cashier mode lists it (its icon is chosen here by key). */
export interface CashierNavEntry {
  href: string;
  label: string;
  key: string;
  icon?: LucideIcon;
}

export const NAV_TEXTS = {
  dashboard: "Dashboard",
  myAttendance: "My Attendance",
  cashierHome: "Cashier home",
  invoices: "Invoices",
  retailInvoices: "Retail invoices",
  offers: "Offers",
  returns: "Returns",
  customers: "Customers",
  reports: "Reports",
  salesReports: "Sales reports",
  purchases: "Purchases",
  inventory: "Inventory",
  expenses: "Expenses",
  staff: "Staff",
  books: "Books",
  warehouse: "Warehouse",
  scan: "Scan",
  myScan: "My scan",
  staffAttendance: "Staff attendance",
  ops: "Ops",
  notifications: "Notifications",
  shortcuts: "Shortcuts",
  settings: "Settings",
  groupCore: "Core",
  groupModules: "Modules",
  groupTools: "Tools",
  groupWarehouse: "Warehouse",
  groupCashier: "Cashier",
  /** Unread counts above this show as "9+". */
  badgeOverflow: "9+",
} as const;

export const NAV_ROUTES = {
  dashboard: "/dashboard",
  projects: "/projects",
  workOrders: "/work-orders",
  cashierHome: "/cashier",
  settingsProfile: "/settings/profile",
  settings: "/settings",
  books: "/books",
  staffMe: "/staff/me",
  staffScan: "/staff/scan",
  warehouse: "/warehouse?warehouse=1",
  scan: "/shop/scan",
  ops: "/ops",
  notifications: "/notifications",
  shortcuts: "/shortcuts",
} as const;

const BADGE_LIMIT = 9;

/** The text of a count badge: nothing for none, "9+" above nine. */
export function countBadge(count: number): string | undefined {
  if (!Number.isFinite(count) || count <= 0) return undefined;
  return count > BADGE_LIMIT ? NAV_TEXTS.badgeOverflow : String(Math.floor(count));
}

// ---------------------------------------------------------------------------
// Attendance rights (the navigation needs only these two)

export interface AttendanceNavRights {
  canMark: boolean;
  /** May mark only their own attendance. */
  selfScanOnly: boolean;
}

export function attendanceNavRights(
  role: string | null | undefined,
  businessType: string | null | undefined,
  access: StaffAccess,
): AttendanceNavRights {
  const { canMark, selfScanOnly } = attendancePermissions({ role, businessType, linkedStaffAccess: access, linkedStaffId: null });
  return { canMark, selfScanOnly };
}

// ---------------------------------------------------------------------------
// The groups

export interface NavigationInput {
  businessType: string | null;
  shopSector: string | null;
  enabledModules: Readonly<Record<string, boolean>>;
  role: string | null;
  linkedStaffId: string | null;
  linkedStaffAccess: StaffAccess;
  /** The session says the linked staff member may view their own attendance. */
  linkedStaffCanViewAttendance: boolean;
  isPlatformAdmin: boolean;
  cashierModeActive: boolean;
  cashierItems: readonly CashierNavEntry[];
  attendance: AttendanceNavRights;
  /** Retail bills are unlocked on this device. */
  retailBillsAccessible: boolean;
  booksFixQueueCount: number;
  branchKey: string;
  /**
   * Whether the session may open a page (the route guard's answer for the
   * page path the entry leads to); an entry the session cannot open is not listed, since
   * it would only land somewhere else. Absent, every entry is listed.
   */
  mayOpen?: (path: string) => boolean;
}

/** Keys that are parts of another module and on whenever it is. */
const MODULE_ALIASES: Readonly<Record<string, string>> = {
  shop_returns: "shop_sales",
  shop_customers: "shop_sales",
  shop_offers: "shop_sales",
  shop_reports: "shop_sales",
  shop_retail_invoices: "shop_sales",
  scan: "shop_sales",
  staff_scan: "staff",
};

function moduleOn(enabled: Readonly<Record<string, boolean>>, key: string): boolean {
  return isModuleEnabled(enabled, MODULE_ALIASES[key] ?? key);
}

/** The order in which a shop business lists its own modules. */
const SHOP_MODULE_ORDER = [
  "shop_sales",
  "shop_purchases",
  "shop_inventory",
  "shop_expenses",
  "staff",
  "accounts",
  "shop_udhaar",
  "shop_activity",
] as const;

const CASHIER_ICONS: Readonly<Record<string, LucideIcon>> = {
  cashier_home: Home,
  cashier_bill: ReceiptText,
  cashier_scan: ScanLine,
  cashier_returns: Undo2,
  cashier_my_sales: BarChart3,
  cashier_my_bills: FileText,
  cashier_staff_scan: UserCheck,
  cashier_attendance: CalendarCheck,
  cashier_all_attendance: Users,
  cashier_inventory: Package,
  cashier_inventory_ro: Package,
  cashier_deliveries: Truck,
  cashier_storage: HardDrive,
  cashier_profile: User,
};

interface ModuleEntries {
  byKey: Map<string, NavItem>;
  list: NavItem[];
}

function moduleEntriesOf(input: NavigationInput): ModuleEntries {
  const { businessType, shopSector, enabledModules, role, linkedStaffId, linkedStaffAccess } = input;
  const sectors = shopSector ? [shopSector] : [];
  const list: NavItem[] = visibleModules({
    businessType,
    shopSector,
    enabledModules,
    role,
    linkedStaffAccess: linkedStaffId ? linkedStaffAccess : null,
  }).map((def) => ({
    href: moduleRoute(def, businessType),
    icon: def.icon,
    label: moduleLabel(def.key, businessType, sectors),
    key: def.key,
  }));
  const mayViewOwnAttendance =
    roleHasPermission(role, "attendance.view_own") || input.linkedStaffCanViewAttendance;
  if (linkedStaffId && role && mayViewOwnAttendance && moduleOn(enabledModules, "staff")) {
    list.push({ href: NAV_ROUTES.staffMe, icon: CalendarCheck, label: NAV_TEXTS.myAttendance, key: "staff_me" });
  }
  return { byKey: new Map(list.map((entry) => [entry.key, entry])), list };
}

/** The module entries that never stand on their own in the navigation of this business. */
function excludedModule(key: string, input: NavigationInput): boolean {
  if (ENGAGEMENT_MODULE_KEYS.includes(key) || key === "ca_pack") return true;
  if (input.businessType !== "WHOLESALE") return false;
  if (key === "shop_inventory" && moduleOn(input.enabledModules, "wholesale_inventory")) return true;
  return key === "wholesale_packaging" || key === "warehouse_ops";
}

function shopModules(input: NavigationInput, entries: ModuleEntries): NavItem[] {
  const { enabledModules, role } = input;
  const shown: NavItem[] = [];
  const taken = new Set<string>();
  const holds = (key: string) => roleHasPermission(role, key);
  for (const key of SHOP_MODULE_ORDER) {
    const def = getModuleDefinition(key);
    if (!def || !moduleOn(enabledModules, key)) continue;
    if (role && !holds(def.requiredPermission)) continue;
    taken.add(key);
    switch (key) {
      case "shop_sales":
        shown.push({ href: "/shop/invoices", icon: ReceiptText, label: NAV_TEXTS.invoices, key });
        if (input.retailBillsAccessible) {
          shown.push({ href: "/shop/invoices/retail", icon: FileText, label: NAV_TEXTS.retailInvoices, key: "shop_retail_invoices" });
        }
        if (holds("shop.sales")) {
          if (moduleOn(enabledModules, "shop_offers")) shown.push({ href: "/shop/offers", icon: Percent, label: NAV_TEXTS.offers, key: "shop_offers" });
          if (moduleOn(enabledModules, "shop_returns")) shown.push({ href: "/shop/returns", icon: RotateCcw, label: NAV_TEXTS.returns, key: "shop_returns" });
          if (moduleOn(enabledModules, "shop_customers")) {
            shown.push({ href: "/shop/customers", icon: Users, label: NAV_TEXTS.customers, key: "shop_customers" });
          }
        }
        if ((holds("shop.sales") || holds("shop.profit.view")) && moduleOn(enabledModules, "shop_reports")) {
          shown.push({ href: "/shop/reports", icon: BarChart3, label: NAV_TEXTS.reports, key: "shop_reports" });
        }
        break;
      case "shop_purchases":
        shown.push({ href: "/shop/purchases", icon: ShoppingCart, label: NAV_TEXTS.purchases, key });
        break;
      case "shop_inventory":
        shown.push({ href: "/shop/inventory", icon: Package, label: NAV_TEXTS.inventory, key });
        break;
      case "shop_expenses":
        shown.push({ href: "/shop/expenses", icon: Wallet, label: NAV_TEXTS.expenses, key });
        break;
      case "staff":
        shown.push({ href: "/staff", icon: Users, label: NAV_TEXTS.staff, key });
        break;
      case "accounts": {
        const badge = countBadge(input.booksFixQueueCount);
        shown.push({ href: NAV_ROUTES.books, icon: BookOpen, label: NAV_TEXTS.books, key, ...(badge ? { badge } : {}) });
        taken.add("ca_pack");
        break;
      }
      default: {
        const entry = entries.byKey.get(key);
        if (entry) shown.push(entry);
      }
    }
  }
  for (const entry of entries.list) {
    if (taken.has(entry.key) || excludedModule(entry.key, input)) continue;
    shown.push(entry);
  }
  return shown;
}

function otherModules(input: NavigationInput, entries: ModuleEntries): NavItem[] {
  const { enabledModules, role, linkedStaffId, linkedStaffAccess } = input;
  const shown = entries.list.filter((entry) => !excludedModule(entry.key, input));
  if (input.businessType !== "WHOLESALE" || !moduleOn(enabledModules, "shop_sales")) return shown;
  const has = (href: string, key: string) => shown.some((entry) => entry.key === key || routePath(entry.href) === href);
  const sells = roleHasPermission(role, "shop.sales");
  const linkedMayListCustomers = linkedStaffId !== null && canViewCustomerList(linkedStaffAccess, role);
  if ((sells || linkedMayListCustomers) && !has("/shop/customers", "shop_customers")) {
    shown.push({ href: "/shop/customers", icon: Users, label: NAV_TEXTS.customers, key: "shop_customers" });
  }
  if ((sells || roleHasPermission(role, "shop.profit.view")) && !has("/shop/reports", "shop_reports")) {
    shown.push({ href: "/shop/reports", icon: BarChart3, label: NAV_TEXTS.salesReports, key: "shop_reports" });
  }
  return shown;
}

function toolEntries(input: NavigationInput): NavItem[] {
  const { businessType, enabledModules, role, linkedStaffAccess } = input;
  const tools: NavItem[] = [];
  if (
    businessType === "WHOLESALE" &&
    canOpenWarehouse(role, linkedStaffAccess.canUseWarehouse) &&
    (moduleOn(enabledModules, "warehouse_ops") || moduleOn(enabledModules, "wholesale_packaging"))
  ) {
    tools.push({ href: NAV_ROUTES.warehouse, icon: Warehouse, label: NAV_TEXTS.warehouse, key: "warehouse_ops" });
  }
  // The shop's scan page is not part of this build: no entry leads to it.
  if (moduleOn(enabledModules, "staff_scan") && input.attendance.canMark) {
    const label = input.attendance.selfScanOnly ? NAV_TEXTS.myScan : NAV_TEXTS.staffAttendance;
    tools.push({ href: NAV_ROUTES.staffScan, icon: UserCheck, label, key: "staff_scan" });
  }
  if (input.isPlatformAdmin) tools.push({ href: NAV_ROUTES.ops, icon: ShieldCheck, label: NAV_TEXTS.ops, key: "ops" });
  tools.push(
    { href: NAV_ROUTES.notifications, icon: Bell, label: NAV_TEXTS.notifications, key: "notifications" },
    { href: NAV_ROUTES.shortcuts, icon: Keyboard, label: NAV_TEXTS.shortcuts, key: "shortcuts" },
    { href: NAV_ROUTES.settingsProfile, icon: Settings, label: NAV_TEXTS.settings, key: "settings" },
  );
  return tools;
}

/** The three navigation groups of a session. */
export function buildNavigationGroups(input: NavigationInput): NavigationGroups {
  const { businessType, role, branchKey } = input;
  const openable = (items: NavItem[]) => (input.mayOpen ? items.filter((item) => input.mayOpen?.(routePath(item.href))) : items);
  if (input.cashierModeActive) {
    const cashierModules: NavItem[] = [
      { href: NAV_ROUTES.cashierHome, icon: Home, label: NAV_TEXTS.cashierHome, key: "cashier_home" },
      ...input.cashierItems.map(({ href, label, key, icon }) => ({ href, label, key, icon: icon ?? CASHIER_ICONS[key] ?? Home })),
    ];
    return { core: [], modules: withBranchKeyInNav(cashierModules, branchKey), tools: [], showProjects: false };
  }

  const shop = isShopBusinessType(businessType);
  const wholesale = businessType === "WHOLESALE";
  const core: NavItem[] = [];
  let showProjects = false;
  if (canViewProjects(role) || shop || wholesale) {
    core.push({ href: NAV_ROUTES.dashboard, icon: LayoutDashboard, label: NAV_TEXTS.dashboard, key: "dashboard" });
  }
  if (role && !shop && !wholesale && canViewProjects(role)) {
    core.push({
      href: NAV_ROUTES.projects,
      icon: FolderKanban,
      label: businessTypeConfig(businessType).workItemPlural,
      key: "projects",
    });
    showProjects = true;
  }

  const entries = moduleEntriesOf(input);
  const modules = shop ? shopModules(input, entries) : otherModules(input, entries);
  return {
    core: openable(core),
    modules: openable(withBranchKeyInNav(modules, branchKey)),
    tools: openable(withBranchKeyInNav(toolEntries(input), branchKey)),
    showProjects,
  };
}

/**
 * The heading of the tools group: "Warehouse" in a wholesale business whose
 * group leads with the warehouse entry, else "Tools" (an order clerk without
 * the warehouse finds Notifications and Settings under "Tools").
 */
export function toolsGroupTitle(wholesale: boolean, tools: readonly Pick<NavItem, "key">[]): string {
  return wholesale && tools.some((item) => item.key === "warehouse_ops") ? NAV_TEXTS.groupWarehouse : NAV_TEXTS.groupTools;
}

/** Every entry of the groups, in order, for lookups by key. */
export function allNavItems(groups: Pick<NavigationGroups, "core" | "modules" | "tools">): NavItem[] {
  return [...groups.core, ...groups.modules, ...groups.tools];
}

// ---------------------------------------------------------------------------
// The current entry

/** Whether a navigation target stands for the page at `path`. */
export function navHrefMatches(href: string, path: string): boolean {
  const target = routePath(href);
  const current = routePath(path);
  if (target === NAV_ROUTES.projects) return isPathUnder(current, NAV_ROUTES.projects) || isPathUnder(current, NAV_ROUTES.workOrders);
  if (target === NAV_ROUTES.settingsProfile) return isPathUnder(current, NAV_ROUTES.settings);
  if (target.startsWith(`${NAV_ROUTES.settings}/`)) return isPathUnder(current, target);
  if (target === NAV_ROUTES.dashboard) return current === target || current === "/";
  if (target === NAV_ROUTES.cashierHome) return current === target;
  if (target === NAV_ROUTES.books) return current.startsWith(NAV_ROUTES.books);
  if (isPathUnder(target, "/shop") || isBranchShopPath(current)) return isActiveShopPath(current, target);
  return isPathUnder(current, target);
}

/** The href of a group's current entry: the longest one that matches, or null. */
export function activeNavHref(hrefs: readonly string[], path: string): string | null {
  let best: string | null = null;
  for (const href of hrefs) {
    if (!navHrefMatches(href, path)) continue;
    if (best === null || routePath(href).length > routePath(best).length) best = href;
  }
  return best;
}

// ---------------------------------------------------------------------------
// Sidebar branding

export interface SidebarBrandingFacts {
  enabled: boolean;
  displayName: string;
  logoUrl: string | null;
}

export const BRANDING_TEXTS = {
  fallbackName: "Organization",
  fallbackInitial: "O",
} as const;

function trimmedText(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

/**
 * The sidebar's organisation header from the organisation settings' shop
 * part: on unless switched off; the sidebar name, else the brand name, else
 * the organisation's name.
 */
export function sidebarBrandingOf(
  organizationName: string | null,
  orgSettings: Readonly<Record<string, unknown>> | null,
  fallbackName: string = BRANDING_TEXTS.fallbackName,
): SidebarBrandingFacts {
  const shopPart = orgSettings?.shop;
  const shop = typeof shopPart === "object" && shopPart !== null && !Array.isArray(shopPart) ? (shopPart as Record<string, unknown>) : {};
  const displayName =
    trimmedText(shop.sidebarDisplayName) || trimmedText(shop.brandName) || trimmedText(organizationName) || fallbackName;
  return {
    enabled: shop.sidebarBrandingEnabled !== false,
    displayName,
    logoUrl: trimmedText(shop.logoUrl) || null,
  };
}

/** The upper-case first letter of a display name, "O" for none. */
export function brandInitial(displayName: string): string {
  const first = displayName.trim().charAt(0);
  return first === "" ? BRANDING_TEXTS.fallbackInitial : first.toUpperCase();
}
