// The first page a linked staff member's rights open. The wholesale edition
// sends wholesale staff to the office or the warehouse; any other business
// (still reported by the server for older organisations) sends its staff to
// the counter pages, because those are the only pages cashier mode lets them
// open there.
import { isWholesaleEdition } from "@/lib/vocabulary/edition";
import type { StaffAccess } from "@/lib/access/staff-access";
import { wholesaleStaffHome } from "@/lib/access/warehouse-access";

function wholesaleEditionStaffHome(access: StaffAccess): string {
  if (access.canUseWarehouse) return "/warehouse";
  if (access.canPlacePartyOrders || access.canBill) return "/wholesale/orders";
  if (access.canViewProfitabilityReports) return "/wholesale/reports";
  if (access.canViewPartyLedger || access.canViewParties) return "/wholesale/parties";
  if (access.canViewWholesaleSalesReports || access.canViewTraceabilityReports) return "/wholesale/reports";
  if (access.canViewInventoryReadOnly || access.canManageInventory) return "/shop/inventory";
  if (access.canViewCustomers) return "/shop/customers";
  if (access.canViewBooksReports) return "/accounts";
  if (access.canViewOwnAttendance) return "/staff/me";
  return wholesaleStaffHome(access, null);
}

function counterStaffHome(access: StaffAccess): string {
  if (access.canBill) return "/shop/invoices/new";
  if (access.canViewOwnSales) return "/shop/invoices";
  if (access.canProcessReturns) return "/shop/returns";
  if (access.canViewOwnAttendance) return "/staff/me";
  return "/cashier";
}

/**
 * A staff member's home. `businessType` is the organisation's when known;
 * only a wholesale business (or an unknown one) takes the wholesale form.
 */
export function staffHomeRoute(
  access: StaffAccess,
  businessType: string | null = null,
  wholesaleEdition = isWholesaleEdition(),
): string {
  const wholesaleForm = wholesaleEdition && (businessType === null || businessType === "WHOLESALE");
  return wholesaleForm ? wholesaleEditionStaffHome(access) : counterStaffHome(access);
}
