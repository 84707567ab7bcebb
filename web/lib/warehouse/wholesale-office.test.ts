import { describe, expect, it } from "vitest";

import { parseStaffAccess } from "@/lib/access/staff-access";

import { isWholesaleTabActive, wholesaleOfficeGateTarget, wholesaleRedirectTarget, wholesaleTabs } from "./wholesale-office";

const STAFF_ID = "f0000000-0000-4000-8000-000000000001";

function facts(role: string, record: Record<string, unknown> | null, linkedStaffId: string | null = STAFF_ID) {
  return { role, businessType: "WHOLESALE", linkedStaffId, linkedStaffAccess: record === null ? null : parseStaffAccess(record) };
}

describe("the office gate and tab bar", () => {
  it.each([
    // role, staff record, path -> replaced by (null: page shown), tabs shown
    ["OWNER", null, "/wholesale/orders", null, ["orders", "parties", "reports", "invoice", "labels"]],
    ["PARTNER", null, "/wholesale/settings", null, ["orders", "parties", "reports", "invoice", "labels"]],
    ["CASHIER", { canPlacePartyOrders: true }, "/wholesale/orders/_/activity", null, ["orders", "invoice"]],
    ["CASHIER", { canPlacePartyOrders: true }, "/wholesale/reports", "/wholesale/orders", ["orders", "invoice"]],
    ["CASHIER", { canViewPartyLedger: true }, "/wholesale/orders", "/wholesale/parties", ["parties"]],
    ["CASHIER", { canViewCustomerReports: true }, "/wholesale/reports?tab=sales", null, ["reports"]],
    ["CASHIER", { canBill: true }, "/wholesale/settings", "/shop/inventory", []],
    ["CASHIER", { warehouseRole: "PACKER" }, "/wholesale/orders", "/warehouse", ["labels"]],
    ["CASHIER", { warehouseRole: "RECEIVER" }, "/wholesale/parties", "/warehouse/receive", []],
    ["CASHIER", { warehouseRole: "WAREHOUSE_SUPERVISOR", canPlacePartyOrders: true }, "/wholesale/parties", "/wholesale/orders", ["orders", "invoice", "labels"]],
    ["VIEWER", {}, "/wholesale/orders", "/staff/me", []],
    ["LABEL_PRINTER", { warehouseRole: "PRINT_ONLY" }, "/wholesale/orders", "/warehouse/packaging", ["labels"]],
    // Without a staff link the session is not judged as staff here.
    ["CASHIER", null, "/wholesale/reports", null, []],
    // An old address moves on by itself; its new page is judged there.
    ["CASHIER", { canBill: true }, "/wholesale/inventory", null, []],
  ] as const)("%s with %j on %s: replaced by %s, tabs %j", (role, record, path, replacedBy, tabs) => {
    const session = facts(role, record, record === null && role !== "OWNER" && role !== "PARTNER" ? null : STAFF_ID);
    expect(wholesaleOfficeGateTarget(path, session)).toBe(replacedBy);
    expect(wholesaleTabs(role, session.linkedStaffAccess).map((tab) => tab.key)).toEqual(tabs);
  });

  it("never sends a page to itself", () => {
    // A staff member with nothing but the dashboard lands there, and the dashboard is always open.
    expect(wholesaleOfficeGateTarget("/wholesale/orders", facts("VIEWER", { canViewAllSales: true }))).toBe("/dashboard");
  });

  it("marks the invoice tab on its own page only, the others below theirs", () => {
    const [orders, , , invoice] = wholesaleTabs("OWNER", null);
    expect([orders && isWholesaleTabActive(orders, "/wholesale/orders/_/activity/"), invoice && isWholesaleTabActive(invoice, "/wholesale/settings/x")]).toEqual([true, false]);
  });

  it.each([
    ["/wholesale/inventory/", "/shop/inventory"],
    ["/wholesale/manufacturing", "/warehouse/manufacturing"],
    ["/wholesale/packaging?x=1", "/warehouse/packaging"],
    ["/wholesale/production", "/warehouse/packaging"],
    ["/wholesale/orders", null],
    ["/wholesale/constructor", null],
  ])("%s moves to %s", (path, target) => {
    expect(wholesaleRedirectTarget(path)).toBe(target);
  });
});
