import { describe, expect, it } from "vitest";

import { ownerPreviewAccess } from "../access/cashier-access";
import { cashierBannerKind, cashierGateDecision, cashierNavItems } from "./cashier-mode";
import { defaultStaffAccess, parseStaffAccess, type StaffAccess } from "../access/staff-access";

function access(flags: Partial<StaffAccess>): StaffAccess {
  return { ...parseStaffAccess({}), ...flags };
}

const NONE = access({ canViewOwnAttendance: false, canMarkAttendance: false, canUsePhotoGeoAttendance: false });

describe("the counter's navigation", () => {
  it.each<[string, StaffAccess, string[]]>([
    ["nothing but the account pages", NONE, ["cashier_storage", "cashier_profile"]],
    [
      "the owner's preview",
      ownerPreviewAccess(),
      ["cashier_bill", "cashier_scan", "cashier_returns", "cashier_my_sales", "cashier_my_bills", "cashier_inventory_ro", "cashier_storage", "cashier_profile"],
    ],
    [
      "attendance and deliveries",
      access({ canMarkAttendance: true, canViewOwnAttendance: true, canViewAllAttendance: true, canUpdateDeliveryStatus: true }),
      ["cashier_staff_scan", "cashier_attendance", "cashier_all_attendance", "cashier_deliveries", "cashier_storage", "cashier_profile"],
    ],
    [
      "managing stock outranks reading it",
      access({ ...NONE, canManageInventory: true, canViewInventoryReadOnly: true }),
      ["cashier_inventory", "cashier_storage", "cashier_profile"],
    ],
  ])("%s", (_name, rights, keys) => {
    expect(cashierNavItems(rights).map((item) => item.key)).toEqual(keys);
  });

  it("names the staff scan after whose attendance it marks", () => {
    const scan = (rights: StaffAccess) => cashierNavItems(rights).find((item) => item.key === "cashier_staff_scan");
    expect(scan(access({ canMarkAttendance: true }))).toMatchObject({ label: "My scan", description: "Self check-in and check-out only" });
    expect(scan(access({ canMarkAttendance: true, canMarkOthersAttendance: true }))).toMatchObject({
      label: "Scan Staff",
      description: "Barcode check-in and check-out for any staff",
    });
  });
});

describe("the cashier gate", () => {
  const counter = ownerPreviewAccess();
  const home = "/shop/b/_/invoices/new";
  const decide = (path: string, overrides: { ready?: boolean; active?: boolean; target?: string; access?: StaffAccess } = {}) =>
    cashierGateDecision({ ready: true, active: true, path, access: counter, target: home, ...overrides });

  it.each([
    ["waits for the session", "/dashboard", { ready: false }, { view: "loading" }],
    ["passes every page while the mode is off", "/wholesale/orders", { active: false }, { view: "page", rememberPath: null }],
    ["sends the dashboard to the counter", "/dashboard", {}, { view: "opening", replaceWith: home }],
    ["cuts the query and slash of the dashboard", "/dashboard/?setup=1", {}, { view: "opening", replaceWith: home }],
    ["sends a refused page to the last counter page", "/shop/b/_/invoices/settings", { target: "/shop/b/_/returns" }, { view: "opening", replaceWith: "/shop/b/_/returns" }],
    ["remembers an allowed page with its query", "/shop/b/_/invoices/new?mode=counter", {}, { view: "page", rememberPath: "/shop/b/_/invoices/new?mode=counter" }],
    ["lets the cashier home open", "/cashier", { access: defaultStaffAccess(), target: "/staff/me" }, { view: "page", rememberPath: "/cashier" }],
  ] as const)("%s", (_name, path, overrides, decision) => {
    expect(decide(path, overrides)).toEqual(decision);
  });
});

describe("the banner", () => {
  it.each([
    [{ active: false, isRealCashier: true, isOwnerPreview: false }, null],
    [{ active: true, isRealCashier: false, isOwnerPreview: true }, "owner-preview"],
    [{ active: true, isRealCashier: true, isOwnerPreview: false }, "cashier"],
  ] as const)("%j -> %s", (mode, kind) => {
    expect(cashierBannerKind(mode)).toBe(kind);
  });
});
