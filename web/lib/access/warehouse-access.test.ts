import { describe, expect, it } from "vitest";

import { defaultStaffAccess, parseStaffAccess } from "./staff-access";
import {
  canOpenWarehouse,
  isWarehouseOnlyStaff,
  isWarehousePath,
  isWarehouseWorkspaceUser,
  isWholesaleStaffSession,
  usesWarehouseShell,
  warehouseLandingRoute,
  warehouseRouteAllowed,
  warehouseSessionRouteAllowed,
  wholesaleStaffHome,
  wholesaleStaffRouteAllowed,
} from "./warehouse-access";

describe("warehouse pages by warehouse role", () => {
  it.each([
    ["/warehouse", "PACKER", true],
    ["/warehouse/", "RECEIVER", false],
    ["/warehouse/receive", "RECEIVER", true],
    ["/warehouse/receive/history", "RECEIVER", true],
    ["/warehouse/receive/history", "PACKER", false],
    ["/warehouse/receive", "HISTORY_VIEWER", false],
    ["/warehouse/returns/supplier", "WAREHOUSE_OPERATOR", false],
    ["/warehouse/returns/supplier", "WAREHOUSE_SUPERVISOR", true],
    ["/warehouse/packaging?batch=1", "PRINT_ONLY", true],
    ["/warehouse/trace", "PACKER", false],
    ["/warehouse/manufacturing", "WAREHOUSE_OPERATOR", true],
    ["/warehouse/suppliers/x", "PRINT_ONLY", true],
    ["/warehouse/settings/suppliers", "RECEIVER", false],
    ["/warehouse/settings/access", "WAREHOUSE_OPERATOR", false],
    ["/warehouse/settings/access", "WAREHOUSE_SUPERVISOR", true],
    ["/warehouse/settings/label-templates", "RECEIVER", false],
    ["/warehouse/settings", "HISTORY_VIEWER", true],
    ["/warehouse/anything", "PRINT_ONLY", false],
    ["/warehouse", "NONE", false],
    ["/warehouse", null, false],
  ])("%s for %s: %s", (path, warehouseRole, expected) => {
    expect(warehouseRouteAllowed(path, "CASHIER", warehouseRole)).toBe(expected);
  });

  it("opens every warehouse page to owners and partners", () => {
    expect(warehouseRouteAllowed("/warehouse/settings/access", "PARTNER", "NONE")).toBe(true);
  });

  it("recognises warehouse paths and who may open the warehouse", () => {
    expect([isWarehousePath("/warehouse?x=1"), isWarehousePath("/warehouses"), isWarehousePath("/warehouse/join")]).toEqual([
      true,
      false,
      true,
    ]);
    expect([canOpenWarehouse("LABEL_PRINTER"), canOpenWarehouse("VIEWER"), canOpenWarehouse("VIEWER", true)]).toEqual([
      true,
      false,
      true,
    ]);
  });
});

describe("warehouse workspace sessions", () => {
  it("keeps a label printer to its own pages", () => {
    expect(warehouseSessionRouteAllowed("/warehouse/suppliers/x", "LABEL_PRINTER")).toBe(true);
    expect(warehouseSessionRouteAllowed("/warehouse", "LABEL_PRINTER")).toBe(false);
    expect(warehouseSessionRouteAllowed("/login/", "LABEL_PRINTER")).toBe(true);
    expect(warehouseSessionRouteAllowed("/warehouse/trace", "CASHIER")).toBe(true);
    expect(warehouseSessionRouteAllowed("/dashboard", "CASHIER")).toBe(false);
  });

  it("makes a workspace user of an owner only in warehouse app mode", () => {
    const owner = { role: "OWNER", businessType: "WHOLESALE", canUseWarehouse: false, linkedStaffAccess: null };
    expect(isWarehouseWorkspaceUser(owner, false)).toBe(false);
    expect(isWarehouseWorkspaceUser(owner, true)).toBe(true);
    expect(isWarehouseWorkspaceUser({ ...owner, businessType: "SHOPKEEPER" }, true)).toBe(false);
  });

  it.each([
    ["a packer", "CASHIER", { warehouseRole: "PACKER" }, false, true],
    ["a packer who bills", "CASHIER", { warehouseRole: "PACKER", canBill: true }, false, true],
    ["a viewer with attendance only", "VIEWER", {}, false, false],
    ["a viewer with attendance only, in app mode", "VIEWER", {}, true, false],
    ["a label printer", "LABEL_PRINTER", {}, false, true],
    ["an accountant", "ACCOUNTANT", {}, false, false],
  ])("%s: %s", (_name, role, record, appMode, expected) => {
    const access = parseStaffAccess(record);
    const input = { role, businessType: "WHOLESALE", canUseWarehouse: access.canUseWarehouse, linkedStaffAccess: access };
    expect(isWarehouseWorkspaceUser(input, appMode)).toBe(expected);
  });

  it("tells floor-only staff from office staff", () => {
    expect(isWarehouseOnlyStaff("CASHIER", parseStaffAccess({ warehouseRole: "PACKER" }))).toBe(true);
    expect(isWarehouseOnlyStaff("CASHIER", parseStaffAccess({ warehouseRole: "PACKER", canViewCustomers: true }))).toBe(false);
    expect(isWarehouseOnlyStaff("CASHIER", defaultStaffAccess())).toBe(false);
    expect(isWarehouseOnlyStaff("PARTNER", parseStaffAccess({ warehouseRole: "PACKER" }))).toBe(false);
  });

  it("lands by role, then by warehouse role", () => {
    expect(warehouseLandingRoute("LABEL_PRINTER", parseStaffAccess({ warehouseRole: "RECEIVER" }))).toBe("/warehouse/packaging");
    expect(warehouseLandingRoute("CASHIER", parseStaffAccess({ warehouseRole: "HISTORY_VIEWER" }))).toBe("/warehouse/trace");
    expect(warehouseLandingRoute("CASHIER", null)).toBe("/warehouse");
  });

  it("uses the warehouse frame on warehouse pages and for workspace users", () => {
    const viewer = { role: "VIEWER", businessType: "WHOLESALE", linkedStaffAccess: defaultStaffAccess() };
    expect(usesWarehouseShell("/warehouse/trace", viewer, false)).toBe(true);
    expect(usesWarehouseShell("/dashboard", viewer, false)).toBe(false);
    expect(usesWarehouseShell("/dashboard", { ...viewer, role: "LABEL_PRINTER" }, false)).toBe(true);
  });
});

describe("wholesale staff sessions", () => {
  it.each([
    ["CASHIER", "WHOLESALE", "s1", true],
    ["VIEWER", "WHOLESALE", "s1", true],
    ["CASHIER", "WHOLESALE", null, false],
    ["PARTNER", "WHOLESALE", "s1", false],
    ["CASHIER", "SHOPKEEPER", "s1", false],
  ])("%s of %s with staff %j: %s", (role, businessType, linkedStaffId, expected) => {
    expect(isWholesaleStaffSession({ role, businessType, linkedStaffId })).toBe(expected);
  });

  it.each([
    [{ warehouseRole: "PRINT_ONLY" }, "/warehouse/packaging"],
    [{ warehouseRole: "PACKER", canPlacePartyOrders: true }, "/wholesale/orders"],
    [{ canPlacePartyOrders: true }, "/wholesale/orders"],
    [{ canViewPartyLedger: true }, "/wholesale/parties"],
    [{ canViewTraceabilityReports: true }, "/wholesale/reports"],
    [{ canViewInventoryReadOnly: true }, "/shop/inventory"],
    [{ canViewCustomers: true }, "/shop/customers"],
    [{ canViewBooksReports: true }, "/accounts"],
    [{ canMarkAttendance: true }, "/staff/me"],
    [{ canViewAllSales: true }, "/dashboard"],
  ])("%j lands on %s", (record, expected) => {
    expect(wholesaleStaffHome(parseStaffAccess(record), "CASHIER")).toBe(expected);
  });

  it.each([
    ["/dashboard", {}, true],
    ["/settings/profile/", {}, true],
    ["/notifications", {}, true],
    ["/wholesale/orders/_/activity", { canBill: true }, false],
    ["/wholesale/orders/_/activity", { canPlacePartyOrders: true }, true],
    ["/staff/scan", { canUsePhotoGeoAttendance: true }, true],
    ["/staff/scan/x", { canUsePhotoGeoAttendance: true }, false],
    ["/staff", { canMarkOthersAttendance: true }, true],
    ["/wholesale/parties", { canViewParties: true }, true],
    ["/wholesale/settings", { canBill: true }, false],
    ["/shop/b/_/inventory/", { canViewInventoryReadOnly: true }, true],
    ["/shop/b/_/customers", { canViewInventoryReadOnly: true }, false],
    ["/shop/b/_/invoices", { canBill: true }, true],
    ["/shop/b/_/returns", { canProcessReturns: true }, true],
    ["/accounts", { canViewBooksReports: true }, true],
    ["/warehouse/receive", { warehouseRole: "RECEIVER" }, true],
    ["/warehouse/receive", { warehouseRole: "PACKER" }, false],
    ["/books", { canViewBooksReports: true }, false],
  ])("%s with %j: %s", (path, record, expected) => {
    expect(wholesaleStaffRouteAllowed(path, "CASHIER", parseStaffAccess(record))).toBe(expected);
  });

  it("keeps a label printer's own pages whatever its warehouse role", () => {
    const receiver = parseStaffAccess({ warehouseRole: "RECEIVER" });
    expect(wholesaleStaffRouteAllowed("/warehouse/packaging", "LABEL_PRINTER", receiver)).toBe(true);
    expect(wholesaleStaffRouteAllowed("/warehouse/receive", "LABEL_PRINTER", receiver)).toBe(true);
    expect(wholesaleStaffRouteAllowed("/warehouse/packaging", "LABEL_PRINTER", defaultStaffAccess())).toBe(true);
    expect(wholesaleStaffRouteAllowed("/warehouse", "LABEL_PRINTER", defaultStaffAccess())).toBe(false);
  });
});

describe("edge cases of the warehouse and office rules", () => {
  it.each([
    ["/warehouse/settings/label-templates", "PRINT_ONLY", true],
    ["/warehouse/settings/label-templates/_", "HISTORY_VIEWER", false],
    ["/warehouse/settings/suppliers", "PRINT_ONLY", true],
    ["/warehouse/packers", "WAREHOUSE_SUPERVISOR", true],
    ["/warehouse/packers", "RECEIVER", false],
    ["/warehouse/receive/history?day=1", "HISTORY_VIEWER", true],
    ["/warehouse/manufacturing", "PACKER", false],
    ["/warehouse/settings/access/", "WAREHOUSE_SUPERVISOR", true],
  ])("warehouse page %s for %s: %s", (path, warehouseRole, expected) => {
    expect(warehouseRouteAllowed(path, "VIEWER", warehouseRole)).toBe(expected);
  });

  it.each([
    ["/warehouse/settings/access", { warehouseRole: "WAREHOUSE_SUPERVISOR" }, true],
    ["/warehouse/settings/access", { warehouseRole: "WAREHOUSE_OPERATOR" }, false],
    ["/warehouse/settings/label-templates", { warehouseRole: "PRINT_ONLY" }, true],
    ["/shop/b/_/reports", { canViewCustomers: true }, true],
    ["/shop/reports", {}, false],
    ["/shop/scan", { canBill: true }, true],
    ["/login?callbackUrl=%2Fwarehouse", {}, true],
    ["/onboarding/x", {}, true],
    ["/wholesale/settings/", { canPlacePartyOrders: true }, true],
    ["/wholesale/inventory", { canManageInventory: true }, false],
  ])("office page %s with %j: %s", (path, record, expected) => {
    expect(wholesaleStaffRouteAllowed(path, "CASHIER", parseStaffAccess(record))).toBe(expected);
  });

  it.each([
    ["a partner, in app mode", "PARTNER", {}, true, true],
    ["a viewer who may use the warehouse", "VIEWER", { canUseWarehouse: true }, false, true],
    ["a packer who also places party orders", "CASHIER", { warehouseRole: "PACKER", canPlacePartyOrders: true }, false, true],
    // The app mode never holds someone in a workspace whose pages all refuse them.
    ["an accountant, in app mode", "ACCOUNTANT", {}, true, false],
  ])("%s: workspace user %s", (_name, role, record, appMode, expected) => {
    const access = parseStaffAccess(record);
    const input = { role, businessType: "WHOLESALE", canUseWarehouse: access.canUseWarehouse, linkedStaffAccess: access };
    expect(isWarehouseWorkspaceUser(input, appMode)).toBe(expected);
  });
});
