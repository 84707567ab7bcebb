// Who works in the warehouse workspace, which warehouse pages a warehouse role
// opens, where a warehouse user lands, and the home and reachable pages of a
// staff member of a wholesale business who is not part of the office.
import { isPathUnder, routePath } from "@/lib/shell/in-app-path";
import { isWarehouseAppMode } from "@/lib/shell/native-bridge";
import { isOwnerOrPartner, roleHasPermission } from "@/lib/access/org-permissions";
import { unbranchedShopPath } from "@/lib/shell/shop-branch";
import { type StaffAccess, type WarehouseCapability, warehouseRoleCan } from "@/lib/access/staff-access";
import {
  canBillOrPartyOrder,
  canOpenPartyOrders,
  canPlacePartyOrders,
  canViewCustomerList,
  canViewParties,
  canViewTraceabilityReports,
  canViewWholesaleInventory,
  canViewWholesaleReports,
  canViewWholesaleSalesReports,
} from "@/lib/access/wholesale-staff-access";

type Access = StaffAccess | null | undefined;
type Role = string | null | undefined;

export const WAREHOUSE_ROUTES = {
  home: "/warehouse",
  packaging: "/warehouse/packaging",
  receive: "/warehouse/receive",
  trace: "/warehouse/trace",
  join: "/warehouse/join",
} as const;

export function isWarehousePath(path: string): boolean {
  return isPathUnder(routePath(path), WAREHOUSE_ROUTES.home);
}

export function canOpenWarehouse(role: Role, canUseWarehouse = false): boolean {
  return (
    canUseWarehouse ||
    isOwnerOrPartner(role) ||
    roleHasPermission(role, "warehouse.ops") ||
    roleHasPermission(role, "wholesale.packaging.manage")
  );
}

const SUPPLIER_AND_PACKER_PATHS = ["/warehouse/suppliers", "/warehouse/packers", "/warehouse/settings/suppliers"];

/** Which warehouse pages a warehouse role opens; owners and partners open all of them. */
export function warehouseRouteAllowed(path: string, role: Role, warehouseRole: string | null | undefined): boolean {
  if (isOwnerOrPartner(role)) return true;
  if (!warehouseRole || warehouseRole === "NONE") return false;
  const can = (capability: WarehouseCapability) => warehouseRoleCan(warehouseRole, capability);
  const target = routePath(path);
  if (target === WAREHOUSE_ROUTES.home) return can("pack");
  if (target.startsWith("/warehouse/receive")) return target.includes("history") ? can("history") : can("receive");
  if (target.startsWith("/warehouse/returns")) return can("manage");
  if (target.startsWith("/warehouse/packaging")) return can("print") || can("pack");
  if (target.startsWith("/warehouse/trace")) return can("trace");
  if (target.startsWith("/warehouse/manufacturing")) return can("manufacture");
  if (SUPPLIER_AND_PACKER_PATHS.some((base) => target.startsWith(base))) return can("print") || can("manage");
  if (target.startsWith("/warehouse/settings/access")) return warehouseRole === "WAREHOUSE_SUPERVISOR";
  if (target.startsWith("/warehouse/settings/label-templates")) return can("print");
  if (target.startsWith("/warehouse/settings")) return true;
  return can("pack");
}

export function hasWarehouseAccess(access: Access): boolean {
  if (!access) return false;
  return access.canUseWarehouse || (access.warehouseRole !== undefined && access.warehouseRole !== "NONE");
}

/** Office rights that make a warehouse member more than floor staff. */
const OFFICE_FLAGS = [
  "canBill",
  "canPlacePartyOrders",
  "canProcessReturns",
  "canManageInventory",
  "canViewInventoryReadOnly",
  "canViewOwnSales",
  "canViewAllSales",
  "canViewAllAttendance",
  "canMarkOthersAttendance",
  "canEditOthersAttendance",
  "canViewParties",
  "canViewPartyLedger",
  "canManageParties",
  "canViewCustomers",
  "canViewWholesaleSalesReports",
  "canViewTraceabilityReports",
  "canViewProfitabilityReports",
  "canViewBooksReports",
] as const satisfies readonly (keyof StaffAccess)[];

export function isWarehouseOnlyStaff(role: Role, access: Access): boolean {
  if (isOwnerOrPartner(role)) return false;
  if (role === "LABEL_PRINTER") return true;
  if (!access || !hasWarehouseAccess(access) || canPlacePartyOrders(access, role)) return false;
  if (OFFICE_FLAGS.some((flag) => access[flag])) return false;
  return !roleHasPermission(role, "wholesale.orders.manage") && !roleHasPermission(role, "wholesale.inventory.manage");
}

export interface WarehouseWorkspaceInput {
  role: Role;
  businessType: string | null | undefined;
  canUseWarehouse: boolean;
  linkedStaffAccess: Access;
}

/** Whether the session works in the warehouse workspace rather than the office frame. */
export function isWarehouseWorkspaceUser(input: WarehouseWorkspaceInput, warehouseAppMode = isWarehouseAppMode()): boolean {
  const { role, businessType, canUseWarehouse, linkedStaffAccess } = input;
  if (businessType !== "WHOLESALE") return false;
  if (!role || isOwnerOrPartner(role)) return warehouseAppMode;
  if ((linkedStaffAccess && isWarehouseOnlyStaff(role, linkedStaffAccess)) || role === "LABEL_PRINTER") return true;
  const floorRights =
    canUseWarehouse || roleHasPermission(role, "warehouse.ops") || roleHasPermission(role, "wholesale.packaging.manage");
  // The app mode makes a warehouse worker only of someone the warehouse
  // admits; anyone else would be held in a workspace whose pages all refuse
  // them.
  if (floorRights && !roleHasPermission(role, "wholesale.orders.manage")) return true;
  return warehouseAppMode && canOpenWarehouse(role, canUseWarehouse);
}

export function usesWarehouseShell(
  path: string,
  session: { role: Role; businessType: string | null | undefined; linkedStaffAccess: Access },
  warehouseAppMode = isWarehouseAppMode(),
): boolean {
  if (isWarehousePath(path)) return true;
  const canUseWarehouse = session.linkedStaffAccess?.canUseWarehouse === true;
  return isWarehouseWorkspaceUser({ ...session, canUseWarehouse }, warehouseAppMode);
}

function warehouseRoleLanding(warehouseRole: string | null | undefined): string {
  switch (warehouseRole) {
    case "PRINT_ONLY":
      return WAREHOUSE_ROUTES.packaging;
    case "RECEIVER":
      return WAREHOUSE_ROUTES.receive;
    case "HISTORY_VIEWER":
      return WAREHOUSE_ROUTES.trace;
    default:
      return WAREHOUSE_ROUTES.home;
  }
}

export function warehouseLandingRoute(role: Role, access: Access): string {
  if (role === "LABEL_PRINTER") return WAREHOUSE_ROUTES.packaging;
  return warehouseRoleLanding(access?.warehouseRole);
}

const LABEL_PRINTER_PATHS = [
  "/warehouse/join",
  "/warehouse/packaging",
  "/warehouse/suppliers",
  "/warehouse/packers",
  "/warehouse/settings/suppliers",
  "/login",
  "/register",
];

/** The pages a warehouse workspace session may leave the warehouse for (sign-in pages only). */
export function warehouseSessionRouteAllowed(path: string, role: Role): boolean {
  const target = routePath(path);
  if (role === "LABEL_PRINTER") return LABEL_PRINTER_PATHS.some((base) => isPathUnder(target, base));
  return (
    isWarehousePath(target) || ["/warehouse/join", "/login", "/register"].some((base) => isPathUnder(target, base))
  );
}

// ---------------------------------------------------------------------------
// Staff sessions of a wholesale business

export function isWholesaleStaffSession(input: {
  role: Role;
  businessType: string | null | undefined;
  linkedStaffId: string | null | undefined;
}): boolean {
  const { role, businessType, linkedStaffId } = input;
  if (businessType !== "WHOLESALE" || !linkedStaffId || isOwnerOrPartner(role)) return false;
  return !["wholesale.orders.manage", "wholesale.inventory.manage", "wholesale.reports.export"].some((key) =>
    roleHasPermission(role, key),
  );
}

export function wholesaleStaffHome(access: Access, role: Role): string {
  if (access?.canUseWarehouse && access.warehouseRole !== "NONE") {
    return canPlacePartyOrders(access, role) ? "/wholesale/orders" : warehouseRoleLanding(access.warehouseRole);
  }
  if (canPlacePartyOrders(access, role)) return "/wholesale/orders";
  if (canViewParties(access, role)) return "/wholesale/parties";
  if (canViewWholesaleSalesReports(access, role) || canViewTraceabilityReports(access, role)) return "/wholesale/reports";
  if (canViewWholesaleInventory(access, role)) return "/shop/inventory";
  if (canViewCustomerList(access, role)) return "/shop/customers";
  if (access?.canViewBooksReports) return "/accounts";
  if (canBillOrPartyOrder(access, role) && !canOpenPartyOrders(access, role)) return "/shop/invoices";
  if (access?.canViewOwnAttendance || access?.canMarkAttendance) return "/staff/me";
  return "/dashboard";
}

const ALWAYS_OPEN_EXACT = ["/dashboard", "/login", "/register"];
const ALWAYS_OPEN_UNDER = ["/settings/profile", "/onboarding", "/notifications"];

export function wholesaleStaffRouteAllowed(path: string, role: Role, access: Access): boolean {
  const target = routePath(path);
  // Shop pages live under a branch key; their rules are written unbranched.
  const shopTarget = unbranchedShopPath(target);
  const underShop = (base: string) => isPathUnder(target, base) || isPathUnder(shopTarget, base);
  const has = (flag: keyof StaffAccess) => access?.[flag] === true;

  if (ALWAYS_OPEN_EXACT.includes(target) || ALWAYS_OPEN_UNDER.some((base) => isPathUnder(target, base))) return true;
  if (isPathUnder(target, "/wholesale/orders") && target.includes("/activity")) return canPlacePartyOrders(access, role);
  if (isPathUnder(target, "/staff/me") || target === "/staff/scan") {
    return has("canViewOwnAttendance") || has("canMarkAttendance") || has("canUsePhotoGeoAttendance");
  }
  if (isPathUnder(target, "/staff")) return has("canViewAllAttendance") || has("canMarkOthersAttendance");
  if (isPathUnder(target, "/wholesale/orders")) return canPlacePartyOrders(access, role);
  if (isPathUnder(target, "/wholesale/parties")) return canViewParties(access, role);
  if (isPathUnder(target, "/wholesale/reports")) return canViewWholesaleReports(access, role);
  if (isPathUnder(target, "/wholesale/settings")) return canPlacePartyOrders(access, role);
  if (underShop("/shop/inventory")) return canViewWholesaleInventory(access, role);
  if (underShop("/shop/customers")) return canViewCustomerList(access, role);
  if (underShop("/shop/invoices")) return canBillOrPartyOrder(access, role);
  if (underShop("/shop/reports")) return canViewWholesaleReports(access, role);
  if (underShop("/shop/returns")) return has("canProcessReturns");
  if (isPathUnder(target, "/shop/scan")) {
    return canViewWholesaleInventory(access, role) || canBillOrPartyOrder(access, role) || canPlacePartyOrders(access, role);
  }
  if (isPathUnder(target, "/accounts")) return has("canViewBooksReports");
  if (isWarehousePath(target)) {
    // A label printer always keeps its role's pages (its landing page among
    // them), whatever warehouse role its staff profile adds.
    if (role === "LABEL_PRINTER" && warehouseSessionRouteAllowed(target, role)) return true;
    return canOpenWarehouse(role, has("canUseWarehouse")) && warehouseRouteAllowed(target, role, access?.warehouseRole);
  }
  return false;
}
