import { describe, expect, it } from "vitest";

import { shopAccessOf } from "./shop-access";
import { defaultStaffAccess, type StaffAccess } from "./staff-access";

function accessWith(flags: Partial<StaffAccess>): StaffAccess {
  return { ...defaultStaffAccess(), ...flags };
}

describe("shopAccessOf", () => {
  it.each([
    // role, real cashier, owner preview, full, limited
    ["OWNER", false, false, true, false],
    ["PARTNER", false, false, true, false],
    ["OWNER", false, true, false, true],
    ["CASHIER", true, false, false, true],
    ["VIEWER", false, false, false, false],
    [null, false, false, false, false],
  ] as const)("%s (cashier %s, preview %s): full %s, limited %s", (role, isRealCashier, isOwnerPreview, full, limited) => {
    const shop = shopAccessOf({ role, access: defaultStaffAccess(), isRealCashier, isOwnerPreview });
    expect(shop.hasFullShopAccess).toBe(full);
    expect(shop.isStaffLimitedView).toBe(limited);
    expect(shop.canEditInvoiceSettings).toBe(full);
    expect(shop.canPrintFullInvoice).toBe(full);
  });

  it("gives a limited member only the rights their access switches on", () => {
    const access = accessWith({ canBill: true, canViewCustomers: true, canViewInventoryReadOnly: true, canViewOwnAttendance: false });
    const shop = shopAccessOf({ role: "CASHIER", access, isRealCashier: true, isOwnerPreview: false });
    expect(shop).toMatchObject({
      canCreateInvoice: true,
      canViewCustomers: true,
      canViewCustomerDetails: true,
      canProcessReturns: false,
      canViewOwnSales: false,
      canViewOwnAttendance: false,
      isInventoryReadOnly: true,
    });
  });

  it("does not call stock read-only for a member who may manage it, nor outside the limited view", () => {
    const manager = accessWith({ canViewInventoryReadOnly: true, canManageInventory: true });
    expect(shopAccessOf({ role: "CASHIER", access: manager, isRealCashier: true, isOwnerPreview: false }).isInventoryReadOnly).toBe(false);
    const reader = accessWith({ canViewInventoryReadOnly: true });
    expect(shopAccessOf({ role: "VIEWER", access: reader, isRealCashier: false, isOwnerPreview: false }).isInventoryReadOnly).toBe(false);
  });
});
