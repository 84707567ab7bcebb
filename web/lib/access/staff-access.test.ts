import { describe, expect, it } from "vitest";

import {
  defaultStaffAccess,
  isCustomStaffRole,
  normalizeStaffAccess,
  parseStaffAccess,
  STAFF_ACCESS_FLAGS,
  staffRolePreset,
  type StaffAccess,
  warehouseRoleCan,
} from "./staff-access";
import {
  canBillOrPartyOrder,
  canManageWholesaleOrders,
  canUseModuleAsStaff,
  canViewParties,
  canViewWholesaleReports,
} from "./wholesale-staff-access";

function flagsOn(access: StaffAccess): string[] {
  return STAFF_ACCESS_FLAGS.filter((flag) => access[flag]);
}

const SELF_ATTENDANCE = ["canViewOwnAttendance", "canMarkAttendance", "canUsePhotoGeoAttendance"];

describe("parseStaffAccess", () => {
  it("gives an empty record only the person's own attendance", () => {
    const access = parseStaffAccess({});
    expect(flagsOn(access)).toEqual(SELF_ATTENDANCE);
    expect(access.warehouseRole).toBe("NONE");
    expect(access).toEqual(defaultStaffAccess());
  });

  it.each([null, undefined, "canBill", 7, [{ canBill: true }]])("reads %j as the default", (value) => {
    expect(parseStaffAccess(value)).toEqual(defaultStaffAccess());
  });

  it("makes a warehouse user of a bare canUseWarehouse, without self attendance", () => {
    const access = parseStaffAccess({ canUseWarehouse: true });
    expect(access.warehouseRole).toBe("WAREHOUSE_OPERATOR");
    expect(flagsOn(access)).toEqual(["canUseWarehouse"]);
  });

  it("counts only an exact true", () => {
    const access = parseStaffAccess({ canBill: "true", canManageInventory: 1, warehouseRole: "packer" });
    expect(flagsOn(access)).toEqual(SELF_ATTENDANCE);
    expect(access.warehouseRole).toBe("NONE");
  });

  it("derives canUseWarehouse from the role", () => {
    expect(parseStaffAccess({ canUseWarehouse: true, warehouseRole: "NONE" }).canUseWarehouse).toBe(false);
    expect(parseStaffAccess({ canUseWarehouse: false, warehouseRole: "RECEIVER" }).canUseWarehouse).toBe(true);
  });

  it.each([
    ["canPlacePartyOrders", ["canBill", "canPlacePartyOrders", "canViewInventoryReadOnly"]],
    ["canProcessReturns", ["canProcessReturns", "canViewInventoryReadOnly"]],
    ["canManageInventory", ["canManageInventory", "canViewInventoryReadOnly"]],
    ["canMarkOthersAttendance", ["canMarkAttendance", "canMarkOthersAttendance"]],
    ["canEditOthersAttendance", ["canEditAttendance", "canEditOthersAttendance"]],
    ["canViewPartyLedger", ["canViewParties", "canViewPartyLedger"]],
    ["canManageParties", ["canViewParties", "canViewPartyLedger", "canManageParties"]],
    ["canViewCustomers", ["canViewCustomers", "canViewCustomerReports"]],
  ])("%s brings the rights it includes", (flag, expected) => {
    expect(flagsOn(parseStaffAccess({ [flag]: true })).sort()).toEqual([...expected].sort());
  });
});

describe("normalizeStaffAccess", () => {
  it("stores the read-only inventory flag only as the sole inventory right", () => {
    const record = { canBill: true, canViewInventoryReadOnly: true };
    expect(normalizeStaffAccess(record).canViewInventoryReadOnly).toBe(false);
    expect(parseStaffAccess(record).canViewInventoryReadOnly).toBe(true);
    expect(normalizeStaffAccess({ canViewInventoryReadOnly: true }).canViewInventoryReadOnly).toBe(true);
  });

  it("keeps canUseWarehouse equal to having a warehouse role", () => {
    expect(normalizeStaffAccess({ canUseWarehouse: true })).toMatchObject({
      canUseWarehouse: true,
      warehouseRole: "WAREHOUSE_OPERATOR",
    });
    expect(normalizeStaffAccess({ canUseWarehouse: true, warehouseRole: "NONE" }).canUseWarehouse).toBe(false);
    expect(normalizeStaffAccess(null)).toEqual(defaultStaffAccess());
  });
});

describe("staff role presets and warehouse roles", () => {
  it.each([
    ["OWNER", []],
    ["CASHIER", ["canBill", ...SELF_ATTENDANCE, "canViewOwnSales"]],
    ["PACKER", [...SELF_ATTENDANCE, "canUseWarehouse"]],
    ["ACCOUNTANT", ["canViewOwnAttendance", "canViewAllSales"]],
    ["CUSTOM_2", SELF_ATTENDANCE],
    ["NOT_A_ROLE", [...SELF_ATTENDANCE, "canViewOwnSales"]],
    [null, [...SELF_ATTENDANCE, "canViewOwnSales"]],
  ])("%s starts with %j", (role, expected) => {
    expect(flagsOn(staffRolePreset(role)).sort()).toEqual([...expected].sort());
  });

  it("gives the packer preset its warehouse role", () => {
    expect(staffRolePreset("PACKER").warehouseRole).toBe("PACKER");
    expect([isCustomStaffRole("CUSTOM_1"), isCustomStaffRole("CUSTOM")]).toEqual([true, false]);
  });

  it.each([
    ["PRINT_ONLY", "print", true],
    ["PRINT_ONLY", "pack", false],
    ["RECEIVER", "history", true],
    ["HISTORY_VIEWER", "receive", false],
    ["WAREHOUSE_OPERATOR", "manage", false],
    ["WAREHOUSE_SUPERVISOR", "manage", true],
    ["NONE", "print", false],
    [null, "print", false],
  ] as const)("%s can %s: %s", (role, capability, expected) => {
    expect(warehouseRoleCan(role, capability)).toBe(expected);
  });
});

describe("wholesale rights of linked staff", () => {
  const none = parseStaffAccess({ canViewOwnAttendance: true });

  it("lets managers through by role and others by their flags", () => {
    expect(canBillOrPartyOrder(null, "PARTNER")).toBe(true);
    expect(canBillOrPartyOrder(none, "CASHIER")).toBe(false);
    expect(canBillOrPartyOrder(parseStaffAccess({ canBill: true }), "CASHIER")).toBe(true);
    expect(canViewParties(parseStaffAccess({ canViewPartyLedger: true }), null)).toBe(true);
    expect(canViewWholesaleReports(parseStaffAccess({ canViewCustomerReports: true }), "VIEWER")).toBe(true);
    expect(canManageWholesaleOrders(parseStaffAccess({ warehouseRole: "WAREHOUSE_SUPERVISOR" }), "CASHIER")).toBe(true);
    expect(canManageWholesaleOrders(parseStaffAccess({ warehouseRole: "WAREHOUSE_OPERATOR" }), "CASHIER")).toBe(false);
  });

  it.each([
    ["shop_sales", { canBill: true }, true],
    ["shop_sales", { canBill: true, canPlacePartyOrders: true }, false],
    ["wholesale_orders", { canPlacePartyOrders: true }, true],
    ["warehouse_ops", { warehouseRole: "PRINT_ONLY" }, true],
    ["wholesale_packaging", {}, false],
    ["accounts", { canViewBooksReports: true }, true],
    ["staff", {}, true],
    ["staff", { canBill: true }, false],
    ["deliveries", { canBill: true }, false],
  ])("%s with %j: %s", (moduleKey, record, expected) => {
    expect(canUseModuleAsStaff(moduleKey, parseStaffAccess(record), "CASHIER")).toBe(expected);
  });
});
