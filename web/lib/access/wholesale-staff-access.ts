// What a member of a wholesale business may reach in the office modules: the
// role's own permissions first, then the rights switched on in the linked
// staff profile. A member without a known role is judged as a VIEWER.
import { isOrgManager, roleHasPermission } from "@/lib/access/org-permissions";
import { type StaffAccess, warehouseRoleCan } from "@/lib/access/staff-access";

type Access = StaffAccess | null | undefined;
type Role = string | null | undefined;

function roleOrViewer(role: Role): string {
  return role ?? "VIEWER";
}

function isWholesaleManager(role: Role): boolean {
  const effective = roleOrViewer(role);
  return isOrgManager(effective) || roleHasPermission(effective, "wholesale.orders.manage");
}

function managerOr(role: Role, key: string): boolean {
  const effective = roleOrViewer(role);
  return isOrgManager(effective) || roleHasPermission(effective, key);
}

export function canPlacePartyOrders(access: Access, role: Role): boolean {
  return isWholesaleManager(role) || access?.canPlacePartyOrders === true;
}

/** Creating and editing party orders: the same rule as placing them. */
export function canOpenPartyOrders(access: Access, role: Role): boolean {
  return canPlacePartyOrders(access, role);
}

export function canBillOrPartyOrder(access: Access, role: Role): boolean {
  return isWholesaleManager(role) || access?.canBill === true || access?.canPlacePartyOrders === true;
}

export function canViewWholesaleSalesReports(access: Access, role: Role): boolean {
  return managerOr(role, "wholesale.reports.export") || access?.canViewWholesaleSalesReports === true;
}

export function canViewTraceabilityReports(access: Access, role: Role): boolean {
  return managerOr(role, "wholesale.reports.export") || access?.canViewTraceabilityReports === true;
}

export function canViewCustomerList(access: Access, role: Role): boolean {
  return managerOr(role, "shop.sales") || access?.canViewCustomers === true;
}

export function canViewWholesaleReports(access: Access, role: Role): boolean {
  if (managerOr(role, "wholesale.reports.export")) return true;
  if (!access) return false;
  return (
    access.canViewProfitabilityReports ||
    access.canViewWholesaleSalesReports ||
    access.canViewCustomers ||
    access.canViewCustomerReports ||
    access.canViewTraceabilityReports
  );
}

export function canViewWholesaleInventory(access: Access, role: Role): boolean {
  return isWholesaleManager(role) || access?.canManageInventory === true || access?.canViewInventoryReadOnly === true;
}

/** Billing loaded orders: the office, or a warehouse supervisor. */
export function canManageWholesaleOrders(access: Access, role: Role): boolean {
  return managerOr(role, "wholesale.orders.manage") || warehouseRoleCan(access?.warehouseRole, "manage");
}

export function canManageParties(access: Access, role: Role): boolean {
  return isWholesaleManager(role) || access?.canManageParties === true;
}

export function canViewParties(access: Access, role: Role): boolean {
  return canManageParties(access, role) || access?.canViewParties === true || access?.canViewPartyLedger === true;
}

function usesWarehouse(access: Access): boolean {
  return access?.canUseWarehouse === true && access.warehouseRole !== "NONE";
}

/** Whether the linked staff rights open a module that the role alone does not. */
export function canUseModuleAsStaff(moduleKey: string, access: Access, role: Role): boolean {
  switch (moduleKey) {
    case "wholesale_orders":
      return canOpenPartyOrders(access, role);
    case "wholesale_reports":
      return canViewWholesaleReports(access, role);
    case "wholesale_inventory":
    case "shop_inventory":
      return canViewWholesaleInventory(access, role);
    case "shop_sales":
      return (
        isWholesaleManager(role) ||
        roleHasPermission(roleOrViewer(role), "shop.sales") ||
        (access?.canBill === true && access.canPlacePartyOrders !== true)
      );
    case "warehouse_ops":
    case "wholesale_packaging":
      return usesWarehouse(access);
    case "accounts":
      return access?.canViewBooksReports === true;
    case "staff":
      return (
        access?.canViewAllAttendance === true ||
        access?.canMarkOthersAttendance === true ||
        access?.canViewOwnAttendance === true ||
        access?.canMarkAttendance === true
      );
    default:
      return false;
  }
}
