// The warehouse frame's menu: which floor screens a member sees, from the
// member's role, warehouse role and the organisation's packaging switches.
import {
  ArrowLeft,
  Factory,
  type LucideIcon,
  PackageCheck,
  PackageOpen,
  PackagePlus,
  ScanSearch,
  Tags,
  Truck,
  Users,
  Undo2,
} from "lucide-react";

import { isPathUnder, routePath } from "@/lib/shell/in-app-path";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { warehouseRoleCan, type StaffAccess, type WarehouseCapability } from "@/lib/access/staff-access";
import {
  canOpenWarehouse,
  isWarehousePath,
  isWarehouseWorkspaceUser,
  warehouseLandingRoute,
  warehouseRouteAllowed,
  warehouseSessionRouteAllowed,
} from "@/lib/access/warehouse-access";

export const WAREHOUSE_NAV_TEXTS = {
  receive: "Receive stock",
  scanAndPack: "Scan & pack",
  bundles: "Bundles & labels",
  suppliers: "Suppliers",
  packers: "Packers",
  trace: "Trace & lookup",
  manufacturing: "Manufacturing",
  returnToSupplier: "Return to supplier",
  backToApp: "Back to Vantrel",
  sync: "Sync",
  settings: "Settings",
  logOut: "Log out",
  openMenu: "Open menu",
  closeMenu: "Close menu",
  menuLabel: "Warehouse menu",
  fallbackName: "Your organization",
} as const;

export type WarehouseNavKey =
  | "receive"
  | "scan_pack"
  | "bundles"
  | "suppliers"
  | "packers"
  | "trace"
  | "manufacturing"
  | "return_to_supplier";

export interface WarehouseNavItem {
  key: WarehouseNavKey;
  href: string;
  label: string;
  icon: LucideIcon;
  /** Active only on its own path, not below it. */
  exact?: boolean;
}

export const WAREHOUSE_NAV_ITEMS: Readonly<Record<WarehouseNavKey, WarehouseNavItem>> = {
  receive: { key: "receive", href: "/warehouse/receive", label: WAREHOUSE_NAV_TEXTS.receive, icon: PackagePlus },
  scan_pack: { key: "scan_pack", href: "/warehouse", label: WAREHOUSE_NAV_TEXTS.scanAndPack, icon: PackageCheck, exact: true },
  bundles: { key: "bundles", href: "/warehouse/packaging", label: WAREHOUSE_NAV_TEXTS.bundles, icon: Tags },
  suppliers: { key: "suppliers", href: "/warehouse/suppliers", label: WAREHOUSE_NAV_TEXTS.suppliers, icon: Truck },
  packers: { key: "packers", href: "/warehouse/packers", label: WAREHOUSE_NAV_TEXTS.packers, icon: Users },
  trace: { key: "trace", href: "/warehouse/trace", label: WAREHOUSE_NAV_TEXTS.trace, icon: ScanSearch },
  manufacturing: { key: "manufacturing", href: "/warehouse/manufacturing", label: WAREHOUSE_NAV_TEXTS.manufacturing, icon: Factory },
  return_to_supplier: {
    key: "return_to_supplier",
    href: "/warehouse/returns/supplier",
    label: WAREHOUSE_NAV_TEXTS.returnToSupplier,
    icon: Undo2,
  },
};

export const WAREHOUSE_BACK_TO_APP = { href: "/wholesale/orders", label: WAREHOUSE_NAV_TEXTS.backToApp, icon: ArrowLeft } as const;
export const WAREHOUSE_SETTINGS_ROUTE = "/warehouse/settings";
export const WAREHOUSE_MENU_ICON: LucideIcon = PackageOpen;

export interface WarehouseMenuFacts {
  role: string | null;
  warehouseRole: string | null;
  /** The organisation's packaging switches. */
  bundleSuppliersEnabled: boolean;
  bundlePackedByEnabled: boolean;
}

export interface WarehouseMenu {
  items: WarehouseNavItem[];
  /** Shown apart, at the bottom. */
  returnToSupplier: boolean;
  backToApp: boolean;
  settings: boolean;
}

export function warehouseMenu({ role, warehouseRole, bundleSuppliersEnabled, bundlePackedByEnabled }: WarehouseMenuFacts): WarehouseMenu {
  const ownerLike = role === "OWNER" || role === "PARTNER" || roleHasPermission(role, "wholesale.orders.manage");
  const hasRole = typeof warehouseRole === "string" && warehouseRole !== "" && warehouseRole !== "NONE";
  const can = (capability: WarehouseCapability) => warehouseRoleCan(warehouseRole, capability);
  const canOps = hasRole ? can("pack") || can("receive") : roleHasPermission(role, "warehouse.ops");
  const canPrint = hasRole ? can("print") : roleHasPermission(role, "wholesale.packaging.manage");
  const labelsOnly = role === "LABEL_PRINTER" || (canPrint && !canOps && !ownerLike);

  const labelScreens = labelsOnly || ((!hasRole || canPrint || ownerLike) && (canPrint || ownerLike || canOps));
  const opsAllowed = !labelsOnly && (canOps || ownerLike);
  const roleAllows = (capability: WarehouseCapability) => !hasRole || can(capability);

  const shown: Record<WarehouseNavKey, boolean> = {
    receive: opsAllowed && roleAllows("receive"),
    scan_pack: opsAllowed && roleAllows("pack"),
    bundles: labelScreens,
    suppliers: labelScreens && bundleSuppliersEnabled,
    packers: labelScreens && bundlePackedByEnabled,
    // A history viewer traces without packing or receiving.
    trace: !labelsOnly && roleAllows("trace") && (canOps || ownerLike || (hasRole && can("trace"))),
    manufacturing: opsAllowed && roleAllows("manufacture"),
    return_to_supplier: false,
  };
  const order: WarehouseNavKey[] = ["receive", "scan_pack", "bundles", "suppliers", "packers", "trace", "manufacturing"];
  return {
    items: order.filter((key) => shown[key]).map((key) => WAREHOUSE_NAV_ITEMS[key]),
    returnToSupplier: (ownerLike || can("manage")) && !labelsOnly && (canOps || ownerLike),
    backToApp: ownerLike || hasRole,
    settings: ownerLike,
  };
}

export function isWarehouseNavItemActive(item: Pick<WarehouseNavItem, "href" | "exact">, path: string): boolean {
  const current = routePath(path);
  return item.exact ? current === item.href : isPathUnder(current, item.href);
}

// ---------------------------------------------------------------------------
// The warehouse gate

export interface WarehouseGateFacts {
  role: string | null;
  businessType: string | null;
  linkedStaffAccess: StaffAccess;
  warehouseAppMode: boolean;
}

/** Office pages a warehouse worker is taken off to the floor from. */
function isOfficeLanding(path: string): boolean {
  return path === "/dashboard" || path === "/warehouse" || isPathUnder(path, "/wholesale") || isPathUnder(path, "/settings");
}

/**
 * Where the warehouse gate sends a ready session on `path`, or null to show
 * the page: a warehouse page the member may not open goes to their landing
 * page; a warehouse worker is kept on the floor.
 */
export function warehouseGateTarget(rawPath: string, facts: WarehouseGateFacts): string | null {
  const path = routePath(rawPath);
  const { role, businessType, linkedStaffAccess: access, warehouseAppMode } = facts;
  const warehouseRole = access.warehouseRole;
  const allowedHere =
    warehouseRole !== "NONE"
      ? warehouseRouteAllowed(path, role, warehouseRole)
      : role === "LABEL_PRINTER"
        ? warehouseSessionRouteAllowed(path, role)
        : canOpenWarehouse(role, access.canUseWarehouse);
  const landing = warehouseLandingRoute(role, access);
  let target: string | null = null;
  if (isWarehousePath(path) && !allowedHere) {
    target = landing;
  } else if (
    isWarehouseWorkspaceUser({ role, businessType, canUseWarehouse: access.canUseWarehouse, linkedStaffAccess: access }, warehouseAppMode)
  ) {
    if (isOfficeLanding(path) && (role === "LABEL_PRINTER" || path !== routePath(landing))) target = landing;
    else if (!warehouseSessionRouteAllowed(path, role)) target = landing;
  }
  // Never send a page to itself: that would reload it for ever.
  return target !== null && routePath(target) !== path ? target : null;
}
