// What a signed-in member may do on the shop pages, from their role and the
// cashier-mode state. The pages hide what is not allowed; the server refuses it.
import { roleHasPermission } from "./org-permissions";
import type { StaffAccess } from "./staff-access";

export interface ShopAccessInput {
  role: string | null | undefined;
  access: StaffAccess;
  /** A member whose role puts them in cashier mode. */
  isRealCashier: boolean;
  /** An owner or partner previewing the counter. */
  isOwnerPreview: boolean;
}

export interface ShopAccess {
  hasFullShopAccess: boolean;
  /** The counter's own view: a real cashier, or an owner previewing it. */
  isStaffLimitedView: boolean;
  isInventoryReadOnly: boolean;
  canEditInvoiceSettings: boolean;
  canPrintFullInvoice: boolean;
  canViewCustomers: boolean;
  canViewCustomerDetails: boolean;
  canCreateInvoice: boolean;
  canProcessReturns: boolean;
  canViewOwnSales: boolean;
  canViewOwnAttendance: boolean;
  access: StaffAccess;
  isRealCashier: boolean;
  isOwnerPreview: boolean;
}

export function shopAccessOf({ role, access, isRealCashier, isOwnerPreview }: ShopAccessInput): ShopAccess {
  const hasFullShopAccess =
    !isOwnerPreview && (role === "OWNER" || (!isRealCashier && roleHasPermission(role, "shop.sales")));
  const isStaffLimitedView = isRealCashier || isOwnerPreview;
  const canViewCustomers = hasFullShopAccess || access.canViewCustomers;
  return {
    hasFullShopAccess,
    isStaffLimitedView,
    isInventoryReadOnly: isStaffLimitedView && access.canViewInventoryReadOnly && !access.canManageInventory,
    canEditInvoiceSettings: hasFullShopAccess,
    canPrintFullInvoice: hasFullShopAccess,
    canViewCustomers,
    canViewCustomerDetails: canViewCustomers,
    canCreateInvoice: hasFullShopAccess || access.canBill,
    canProcessReturns: hasFullShopAccess || access.canProcessReturns,
    canViewOwnSales: hasFullShopAccess || access.canViewOwnSales,
    canViewOwnAttendance: hasFullShopAccess || access.canViewOwnAttendance,
    access,
    isRealCashier,
    isOwnerPreview,
  };
}
