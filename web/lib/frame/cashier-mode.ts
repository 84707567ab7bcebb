// Cashier mode as the frame shows it: the counter's navigation, what the
// cashier gate does on each page, and the texts of the gate, the switch and
// the banner. Who is in the mode and which pages it opens are decided in
// cashier-access.
import {
  CalendarCheck,
  CloudUpload,
  FileText,
  type LucideIcon,
  Package,
  ReceiptText,
  ScanBarcode,
  ScanLine,
  TrendingUp,
  Truck,
  Undo2,
  UserRound,
  Users,
} from "lucide-react";

import { cashierRouteAllowed } from "@/lib/access/cashier-access";
import { routePath } from "@/lib/shell/in-app-path";
import type { StaffAccess } from "@/lib/access/staff-access";

export const CASHIER_TEXTS = {
  loadingWorkspace: "Loading workspace…",
  openingCashier: "Opening cashier…",
  toggleLabel: "Cashier mode",
  toggleLabelNarrow: "Counter",
  toggleEnterAria: "Enter cashier mode",
  toggleExitAria: "Exit cashier mode",
  ownerBanner: "Owner cashier mode — counter tools only.",
  cashierBanner: "Cashier mode — ",
  exitToFullShop: "Exit to full shop",
  newBill: "New bill",
  home: "Home",
  homeTitle: "Cashier home",
  homeGreeting: (name: string | null) => (name ? `Counter tools for ${name}` : "Counter tools"),
} as const;

export const CASHIER_HOME_PATH = "/cashier";
/** Where leaving the owner's preview lands. */
export const FULL_SHOP_HOME_PATH = "/dashboard";

export interface CashierNavItem {
  href: string;
  label: string;
  key: string;
  description: string;
  icon: LucideIcon;
}

/** The counter's navigation for the rights in force, in menu order (unbranched hrefs). */
export function cashierNavItems(access: StaffAccess): CashierNavItem[] {
  const items: CashierNavItem[] = [];
  const add = (condition: boolean, item: CashierNavItem) => {
    if (condition) items.push(item);
  };
  add(access.canBill, {
    href: "/shop/invoices/new",
    label: "Invoice",
    key: "cashier_bill",
    description: "Scan barcodes, customer, offers — one invoice screen",
    icon: ReceiptText,
  });
  add(access.canBill, {
    href: "/shop/scan",
    label: "Scan",
    key: "cashier_scan",
    description: "Barcode lookup and quick add",
    icon: ScanBarcode,
  });
  add(access.canProcessReturns, {
    href: "/shop/returns",
    label: "Returns",
    key: "cashier_returns",
    description: "Return or exchange with bill",
    icon: Undo2,
  });
  add(access.canViewOwnSales, {
    href: "/shop/my-sales",
    label: "My sales",
    key: "cashier_my_sales",
    description: "Sales credited to you for commission",
    icon: TrendingUp,
  });
  add(access.canViewOwnSales, {
    href: "/shop/invoices",
    label: "My bills",
    key: "cashier_my_bills",
    description: "Bills you ran at the till (cashier)",
    icon: FileText,
  });
  add(access.canMarkAttendance, {
    href: "/staff/scan",
    label: access.canMarkOthersAttendance ? "Scan Staff" : "My scan",
    key: "cashier_staff_scan",
    description: access.canMarkOthersAttendance
      ? "Barcode check-in and check-out for any staff"
      : "Self check-in and check-out only",
    icon: ScanLine,
  });
  add(access.canViewOwnAttendance, {
    href: "/staff/me",
    label: "My attendance",
    key: "cashier_attendance",
    description: "Mark and view your days",
    icon: CalendarCheck,
  });
  add(access.canViewAllAttendance, {
    href: "/staff",
    label: "Staff attendance",
    key: "cashier_all_attendance",
    description: "View team attendance",
    icon: Users,
  });
  if (access.canManageInventory) {
    items.push({
      href: "/shop/inventory",
      label: "Inventory",
      key: "cashier_inventory",
      description: "Manage stock and catalog",
      icon: Package,
    });
  } else if (access.canViewInventoryReadOnly) {
    items.push({
      href: "/shop/inventory",
      label: "Inventory",
      key: "cashier_inventory_ro",
      description: "View stock (read-only)",
      icon: Package,
    });
  }
  add(access.canViewOwnDeliveries || access.canUpdateDeliveryStatus, {
    href: "/deliveries/me",
    label: "My deliveries",
    key: "cashier_deliveries",
    description: "Assigned delivery runs",
    icon: Truck,
  });
  items.push(
    {
      href: "/settings/storage",
      label: "Storage & Sync",
      key: "cashier_storage",
      description: "Cloud backup space and pending uploads",
      icon: CloudUpload,
    },
    { href: "/settings/profile", label: "Profile", key: "cashier_profile", description: "Your account", icon: UserRound },
  );
  return items;
}

export interface CashierGateInput {
  /** The route state is complete enough to decide (the session's role and business are known). */
  ready: boolean;
  active: boolean;
  /** The current page: path with its query. */
  path: string;
  access: StaffAccess;
  /** Where a refused page goes: the organisation's last counter page, else the cashier home. */
  target: string;
}

export type CashierGateDecision =
  | { view: "loading" }
  | { view: "page"; rememberPath: string | null }
  | { view: "opening"; replaceWith: string };

/**
 * What the gate does on a page: wait for the session, pass the page (noting
 * it as the last counter page when cashier mode is on), or send a refused page
 * and the dashboard to the counter.
 */
export function cashierGateDecision({ ready, active, path, access, target }: CashierGateInput): CashierGateDecision {
  if (!ready) return { view: "loading" };
  if (!active) return { view: "page", rememberPath: null };
  const current = routePath(path);
  // The target is always a counter page; landing on it again must not loop.
  const targetIsHere = routePath(target) === current;
  if (current === FULL_SHOP_HOME_PATH) return targetIsHere ? { view: "page", rememberPath: null } : { view: "opening", replaceWith: target };
  if (cashierRouteAllowed(path, access)) return { view: "page", rememberPath: path };
  return targetIsHere ? { view: "page", rememberPath: null } : { view: "opening", replaceWith: target };
}

export type CashierBannerKind = "owner-preview" | "cashier" | null;

export function cashierBannerKind(mode: { active: boolean; isRealCashier: boolean; isOwnerPreview: boolean }): CashierBannerKind {
  if (!mode.active) return null;
  if (mode.isOwnerPreview) return "owner-preview";
  return mode.isRealCashier ? "cashier" : null;
}
