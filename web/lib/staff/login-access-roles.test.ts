import { describe, expect, it } from "vitest";

import { staffRolePreset, STAFF_ACCESS_FLAGS, type StaffAccess, type StaffAccessFlag } from "@/lib/access/staff-access";
import {
  accessGroupsFor,
  applySuggestedAccess,
  isRowLocked,
  isWarehouseOnlyRole,
  setWarehouseOnly,
  toggleAccessFlag,
} from "./login-access-roles";
import type { StaffOrgKind } from "./staff-profile";

const WHOLESALE: StaffOrgKind = { businessType: "WHOLESALE", shopSector: null, modules: {} };
const SHOP: StaffOrgKind = { businessType: "SHOPKEEPER", shopSector: null, modules: { shop_wallet: true } };

function onFlags(access: StaffAccess): StaffAccessFlag[] {
  return STAFF_ACCESS_FLAGS.filter((flag) => access[flag]);
}

function accessOf(flags: StaffAccessFlag[]): StaffAccess {
  const access = { ...staffRolePreset("CUSTOM_1") };
  for (const flag of STAFF_ACCESS_FLAGS) access[flag] = flags.includes(flag);
  return access;
}

describe("toggle coupling (wholesale-like)", () => {
  it.each<[string, StaffAccessFlag[], StaffAccessFlag, StaffAccessFlag[]]>([
    ["party orders pull billing", [], "canPlacePartyOrders", ["canBill", "canPlacePartyOrders"]],
    ["the ledger pulls the list", [], "canViewPartyLedger", ["canViewParties", "canViewPartyLedger"]],
    ["managing parties pulls ledger and list", [], "canManageParties", ["canViewParties", "canViewPartyLedger", "canManageParties"]],
  ])("%s", (_name, before, flag, after) => {
    expect(onFlags(toggleAccessFlag(accessOf(before), flag, true, WHOLESALE))).toEqual(after);
  });

  it("keeps billing on while party orders are on, only in a wholesale-like organisation", () => {
    const both = accessOf(["canBill", "canPlacePartyOrders"]);
    expect(isRowLocked(both, "canBill", WHOLESALE)).toBe(true);
    expect(toggleAccessFlag(both, "canBill", false, WHOLESALE).canBill).toBe(true);
    expect(toggleAccessFlag(both, "canBill", false, SHOP).canBill).toBe(false);
    expect(toggleAccessFlag(accessOf([]), "canPlacePartyOrders", true, SHOP).canBill).toBe(false);
  });
});

describe("suggested access per designation", () => {
  const own: StaffAccessFlag[] = ["canViewOwnAttendance", "canMarkAttendance", "canUsePhotoGeoAttendance"];
  it.each<[string, StaffAccessFlag[], StaffAccessFlag[], string]>([
    ["SALES_STAFF", [], ["canBill", "canPlacePartyOrders", ...own, "canViewCustomers", "canViewCustomerReports"], "NONE"],
    ["INVENTORY_MANAGER", [], [...own, "canManageInventory"], "NONE"],
    ["ACCOUNTANT", [], [...own, "canViewBooksReports", "canViewParties", "canViewPartyLedger"].concat(["canViewWholesaleSalesReports"]) as StaffAccessFlag[], "NONE"],
    ["PACKER", [], [...own, "canUseWarehouse"], "PACKER"],
    ["MANAGER", [], ["canBill", "canPlacePartyOrders", ...own, "canManageInventory", "canViewWholesaleSalesReports", "canViewTraceabilityReports", "canViewParties", "canViewPartyLedger", "canManageParties"], "NONE"],
    ["WAITER", ["canViewCustomers", "canViewAllSales"], [...own, "canViewCustomers", "canViewCustomerReports"], "NONE"],
  ])("%s", (role, before, after, warehouseRole) => {
    const result = applySuggestedAccess(accessOf(before), role as never, WHOLESALE);
    expect(new Set(onFlags(result))).toEqual(new Set(after));
    expect(result.warehouseRole).toBe(warehouseRole);
  });

  it("drops rows the organisation does not show and keeps an existing floor role", () => {
    const result = applySuggestedAccess({ ...accessOf(["canUseWarehouse", "canRedeemLoyalty"]), warehouseRole: "RECEIVER" }, "INVENTORY_MANAGER", WHOLESALE);
    expect(result).toMatchObject({ canRedeemLoyalty: false, canUseWarehouse: true, warehouseRole: "RECEIVER" });
  });
});

describe("rows by organisation", () => {
  it("shows wholesale groups, and shop groups by module", () => {
    expect(accessGroupsFor(WHOLESALE).map((group) => group.title)).toEqual([
      "Counter & orders", "Inventory", "Customers", "Parties (dealers)", "Traceability reports", "Sales & operations reports", "Books",
    ]);
    const shop = accessGroupsFor(SHOP);
    expect(shop.map((group) => group.title)).toEqual(["Billing & checkout", "Inventory", "Attendance", "Loyalty & wallet", "Customers"]);
    expect(shop.find((group) => group.key === "loyalty")?.rows.map((row) => row.flag)).toEqual(["canUseWallet"]);
    expect(accessGroupsFor({ businessType: "ARCHITECT", shopSector: null, modules: {} }).map((group) => group.key)).toEqual(["attendance"]);
  });

  it("switches warehouse-only on with the preset and off again", () => {
    const warehouse = setWarehouseOnly(accessOf(["canBill"]), true, "RECEIVER");
    expect(isWarehouseOnlyRole(warehouse)).toBe(true);
    expect(warehouse).toMatchObject({ canBill: false, warehouseRole: "RECEIVER", canViewOwnAttendance: true });
    expect(setWarehouseOnly(warehouse, false)).toMatchObject({ canUseWarehouse: false, warehouseRole: "NONE" });
  });
});
