import { describe, expect, it } from "vitest";

import {
  homeRouteFor,
  isInviteOrJoinPath,
  isRouteAllowed,
  isRouteStateReady,
  resolveLandingRoute,
  resolveLandingRouteFromSession,
  roleHomeRoute,
  safeCallbackPath,
  staffHomeRoute,
  type RouteGuardState,
  type RouteSessionState,
} from "./route-guard";
import { defaultStaffAccess, parseStaffAccess } from "./staff-access";

function guardState(overrides: Partial<RouteGuardState> = {}): RouteGuardState {
  return {
    role: "OWNER",
    businessType: "WHOLESALE",
    linkedStaffAccess: defaultStaffAccess(),
    linkedStaffId: null,
    isPlatformAdmin: false,
    cashierPreviewMode: false,
    warehouseAppMode: false,
    ...overrides,
  };
}

const STAFF_ID = "f0000000-0000-4000-8000-000000000001";

function linkedStaff(role: RouteGuardState["role"], record: Record<string, unknown>, businessType = "WHOLESALE") {
  return guardState({ role, businessType, linkedStaffId: STAFF_ID, linkedStaffAccess: parseStaffAccess(record) });
}

describe("safeCallbackPath", () => {
  it.each([
    ["//evil.example", "/dashboard"],
    ["/\\evil", "/dashboard"],
    ["https://a/b", "/dashboard"],
    ["/wholesale/orders?x=1", "/wholesale/orders"],
    ["/warehouse/#scan", "/warehouse/"],
    [" /staff/me ", "/staff/me"],
    ["", "/dashboard"],
    [null, "/dashboard"],
  ])("%j -> %s", (path, expected) => {
    expect(safeCallbackPath(path)).toBe(expected);
  });

  it("falls back to the given route", () => {
    expect(safeCallbackPath("//evil.example", "/warehouse")).toBe("/warehouse");
  });
});

describe("isRouteStateReady", () => {
  const ready = {
    initialized: true,
    status: "authenticated",
    sessionVerified: true,
    activeBusinessType: "WHOLESALE",
    role: "OWNER",
    linkedStaffId: null,
  };

  it.each([
    ["a wholesale owner", {}, true],
    // The verified membership carries the staff link: none there means none at all.
    ["a wholesale viewer without a staff link", { role: "VIEWER" }, true],
    ["a wholesale viewer with a staff link", { role: "VIEWER", linkedStaffId: STAFF_ID }, true],
    ["a wholesale label printer without a staff link", { role: "LABEL_PRINTER" }, true],
    ["a wholesale accountant without a staff link", { role: "ACCOUNTANT" }, true],
    ["a shop cashier without a staff link", { role: "CASHIER", activeBusinessType: "SHOPKEEPER" }, true],
    ["a shop partner without a staff link", { role: "PARTNER", activeBusinessType: "SHOPKEEPER" }, true],
    ["an unverified session", { sessionVerified: false }, false],
    ["a session still loading", { status: "loading" }, false],
    ["a session without a role", { role: null }, false],
    ["a session before bootstrap", { initialized: false }, false],
  ])("%s: %s", (_name, overrides, expected) => {
    expect(isRouteStateReady({ ...ready, ...overrides })).toBe(expected);
  });
});

describe("homeRouteFor", () => {
  it.each([
    ["the wholesale owner", "/shop/inventory", guardState()],
    ["the wholesale owner in warehouse app mode", "/warehouse", guardState({ warehouseAppMode: true })],
    ["a viewer without staff access", "/dashboard", guardState({ role: "VIEWER" })],
    ["an accountant without staff access", "/dashboard", guardState({ role: "ACCOUNTANT" })],
    ["a label printer", "/warehouse/packaging", guardState({ role: "LABEL_PRINTER", linkedStaffId: STAFF_ID })],
    ["a receiving-only staff member", "/warehouse/receive", linkedStaff("CASHIER", { warehouseRole: "RECEIVER" })],
    ["an order taker", "/wholesale/orders", linkedStaff("CASHIER", { canPlacePartyOrders: true })],
    ["a viewer who may see parties", "/wholesale/parties", linkedStaff("VIEWER", { canViewParties: true })],
    ["a staff member with only attendance", "/staff/me", linkedStaff("VIEWER", {})],
    ["a shop cashier", "/shop/invoices/new", linkedStaff("CASHIER", { canBill: true }, "SHOPKEEPER")],
    ["a shop cashier with no counter rights", "/cashier", linkedStaff("CASHIER", { canViewPartyLedger: true }, "SHOPKEEPER")],
    ["a shop owner previewing cashier mode", "/shop/invoices/new", guardState({ businessType: "SHOPKEEPER", cashierPreviewMode: true })],
    ["a shop owner", "/dashboard", guardState({ businessType: "SHOPKEEPER" })],
  ] as const)("%s lands on %s", (_name, expected, state) => {
    expect(homeRouteFor(state)).toBe(expected);
  });

  it("sends wholesale staff to the office or warehouse and other staff to the counter", () => {
    const billing = parseStaffAccess({ canBill: true });
    expect(staffHomeRoute(billing)).toBe("/wholesale/orders");
    expect(staffHomeRoute(billing, "WHOLESALE")).toBe("/wholesale/orders");
    expect(staffHomeRoute(billing, "SHOPKEEPER")).toBe("/shop/invoices/new");
    expect(staffHomeRoute(parseStaffAccess({ canUseWarehouse: true }))).toBe("/warehouse");
    expect(staffHomeRoute(parseStaffAccess({ canViewProfitabilityReports: true }))).toBe("/wholesale/reports");
  });

  it("lands wholesale roles by what they hold", () => {
    expect(roleHomeRoute({ role: "PARTNER", businessType: "WHOLESALE", staffAccess: null })).toBe("/shop/inventory");
    expect(roleHomeRoute({ role: "OWNER", businessType: "WHOLESALE", staffAccess: defaultStaffAccess() })).toBe("/warehouse");
    expect(roleHomeRoute({ role: "VIEWER", businessType: "WHOLESALE", staffAccess: defaultStaffAccess() })).toBe("/staff/me");
  });
});

describe("isInviteOrJoinPath", () => {
  it.each<[string, boolean]>([
    ["/invite/_", true],
    ["/invite/_/?nativeId=abc", true],
    ["/invite/", true],
    ["/invite", false],
    ["/invite?token=abc", false],
    ["/invitex/_", false],
    ["/project-invite/_/", true],
    ["/project-invite", false],
    ["/onboarding", true],
    ["/onboarding/?step=2", true],
    ["/warehouse/join", true],
    ["/warehouse/join/", true],
    ["/warehouse", false],
    ["/dashboard?next=/invite/_", false],
  ])("%s: %s", (path, expected) => {
    expect(isInviteOrJoinPath(path)).toBe(expected);
  });
});

describe("isRouteAllowed", () => {
  const shopCashier = linkedStaff("CASHIER", { canBill: true }, "SHOPKEEPER");
  const labelPrinter = guardState({ role: "LABEL_PRINTER", linkedStaffId: STAFF_ID });
  const attendanceOnly = linkedStaff("VIEWER", {});

  it.each([
    ["onboarding, for a label printer", "/onboarding", labelPrinter, true],
    ["an invitation, for a shop cashier", "/invite/_/?nativeId=abc", shopCashier, true],
    ["the invitation folder without a token, for a shop cashier", "/invite/", shopCashier, true],
    ["a bare /invite, for a shop cashier", "/invite", shopCashier, false],
    ["the console, for a member", "/ops", guardState(), false],
    ["below the console, for a member", "/ops/organizations", guardState(), false],
    ["the console, for a platform administrator", "/ops/organizations", guardState({ isPlatformAdmin: true }), true],
    ["project pages, for the wholesale owner", "/projects", guardState(), false],
    ["project pages, for a contractor", "/projects/_", guardState({ businessType: "CONTRACTOR" }), true],
    ["wholesale pages, for a shop owner", "/wholesale/orders", guardState({ businessType: "SHOPKEEPER" }), false],
    ["service pages, for a wholesale owner", "/service/appointments", guardState(), false],
    ["invoice settings, for a shop cashier in cashier mode", "/shop/b/_/invoices/settings", shopCashier, false],
    ["invoice settings, for a shop owner", "/shop/b/_/invoices/settings", guardState({ businessType: "SHOPKEEPER" }), true],
    ["invoice settings, for a previewing partner", "/shop/b/_/invoices/settings/", guardState({ role: "PARTNER", businessType: "SHOPKEEPER", cashierPreviewMode: true }), true],
    ["billing, for a shop cashier", "/shop/b/_/invoices/new/", shopCashier, true],
    ["the dashboard, for a shop cashier", "/dashboard", shopCashier, false],
    ["the warehouse, for a staff member without warehouse rights", "/warehouse", attendanceOnly, false],
    ["party orders, for a staff member with only attendance", "/wholesale/orders/", attendanceOnly, false],
    ["own attendance, for a staff member with only attendance", "/staff/me/", attendanceOnly, true],
    ["party orders, for an order taker", "/wholesale/orders/_/?nativeId=x", linkedStaff("CASHIER", { canPlacePartyOrders: true }), true],
    ["bundles and labels, for a label printer", "/warehouse/packaging/", labelPrinter, true],
    ["the dashboard, for a label printer", "/dashboard", labelPrinter, false],
    ["party orders, for the wholesale owner", "/wholesale/orders", guardState(), true],
    ["an outside target, judged as the dashboard", "//evil.example", shopCashier, false],
  ])("%s: %s", (_name, path, state, expected) => {
    expect(isRouteAllowed(path, state)).toBe(expected);
  });
});

describe("office pages typed by hand, for members without a staff profile", () => {
  const member = (role: RouteGuardState["role"], more: Partial<RouteGuardState> = {}) => guardState({ role, ...more });
  const viewer = member("VIEWER");
  const platformAdmin = member("VIEWER", { isPlatformAdmin: true });
  const partner = member("PARTNER");
  const accountant = member("ACCOUNTANT");
  const owner = member("OWNER");
  // path -> [owner, partner, accountant, viewer, platform administrator]
  const table: Array<[string, [boolean, boolean, boolean, boolean, boolean]]> = [
    ["/wholesale/orders", [true, true, false, false, false]],
    ["/wholesale/orders/_/activity/", [true, true, false, false, false]],
    ["/wholesale/parties", [true, true, false, false, false]],
    ["/wholesale/reports", [true, true, false, false, false]],
    ["/books", [true, true, true, false, false]],
    ["/books/ca-reports/", [true, true, true, false, false]],
    ["/settings/storage", [true, true, true, false, false]],
    ["/shop/b/_/inventory/", [true, true, false, false, false]],
    ["/shop/b/_/invoices/new/", [true, true, true, false, false]],
    ["/shop/b/_/customers", [true, true, true, false, false]],
    ["/shop/b/_/reports/", [true, false, false, false, false]],
    ["/warehouse/trace", [true, true, false, false, false]],
    ["/dashboard", [true, true, true, true, true]],
    ["/staff", [true, true, true, true, true]],
    ["/settings/organization", [true, true, true, true, true]],
  ];
  it.each(table)("%s", (path, expected) => {
    expect([owner, partner, accountant, viewer, platformAdmin].map((state) => isRouteAllowed(path, state))).toEqual(expected);
  });

  it("leaves a shop business's pages to its own rules", () => {
    expect(isRouteAllowed("/shop/b/_/reports", member("PARTNER", { businessType: "SHOPKEEPER" }))).toBe(true);
  });

  it("sends each of them home from a page it may not open", () => {
    expect(resolveLandingRoute("/wholesale/orders", viewer)).toBe("/dashboard");
    expect(resolveLandingRoute("/settings/storage", platformAdmin)).toBe("/dashboard");
    expect(resolveLandingRoute("/shop/reports", partner)).toBe("/shop/inventory");
  });
});

describe("resolveLandingRoute", () => {
  it.each([
    ["an allowed target without its query", "/wholesale/orders?x=1", guardState(), "/wholesale/orders"],
    ["an outside target", "//evil.example", guardState(), "/shop/inventory"],
    ["a scheme", "javascript:alert(1)", guardState(), "/shop/inventory"],
    ["no target", undefined, guardState({ role: "VIEWER" }), "/dashboard"],
    ["a refused target", "/wholesale/orders", linkedStaff("VIEWER", {}), "/staff/me"],
    ["an invitation", "/invite/_", linkedStaff("VIEWER", {}), "/invite/_"],
    ["a bare /invite, refused", "/invite", linkedStaff("VIEWER", {}), "/staff/me"],
  ])("%s", (_name, path, state, expected) => {
    expect(resolveLandingRoute(path, state)).toBe(expected);
  });

  it("reads a session's served staff record as untrusted", () => {
    const session: RouteSessionState = {
      initialized: true,
      status: "authenticated",
      sessionVerified: true,
      activeBusinessType: "WHOLESALE",
      role: "VIEWER",
      linkedStaffId: STAFF_ID,
      linkedStaffAccess: { canPlacePartyOrders: "true", canViewParties: true },
      isPlatformAdmin: false,
    };
    expect(resolveLandingRouteFromSession("/wholesale/orders", session)).toBe("/wholesale/parties");
  });
});

describe("every home is reachable", () => {
  const records: Array<[string, Record<string, unknown>]> = [
    ["no rights", { canViewOwnAttendance: false }],
    ["attendance", {}],
    ["billing", { canBill: true }],
    ["party orders", { canPlacePartyOrders: true }],
    ["returns", { canProcessReturns: true }],
    ["read-only inventory", { canViewInventoryReadOnly: true }],
    ["customers", { canViewCustomers: true }],
    ["books", { canViewBooksReports: true }],
    ["party ledger", { canViewPartyLedger: true }],
    ["profitability", { canViewProfitabilityReports: true }],
    ["traceability", { canViewTraceabilityReports: true }],
    ["all attendance", { canViewAllAttendance: true }],
    ["deliveries", { canViewOwnDeliveries: true }],
    ["packer", { warehouseRole: "PACKER" }],
    ["print only", { warehouseRole: "PRINT_ONLY" }],
    ["receiver", { warehouseRole: "RECEIVER" }],
    ["history viewer", { warehouseRole: "HISTORY_VIEWER" }],
    ["supervisor", { warehouseRole: "WAREHOUSE_SUPERVISOR" }],
    ["packer taking orders", { warehouseRole: "PACKER", canPlacePartyOrders: true }],
  ];
  const roles = ["OWNER", "PARTNER", "ACCOUNTANT", "VIEWER", "CASHIER", "LABEL_PRINTER"] as const;
  const modes = [
    { warehouseAppMode: false, cashierPreviewMode: false },
    { warehouseAppMode: true, cashierPreviewMode: false },
    { warehouseAppMode: false, cashierPreviewMode: true },
  ];
  const sessions = (["WHOLESALE", "SHOPKEEPER", "SERVICE"] as const).flatMap((businessType) =>
    roles.flatMap((role) => [
      ...records.flatMap(([recordName, record]) =>
        modes.map((mode) => ({
          name: `${businessType} ${role} with ${recordName} ${JSON.stringify(mode)}`,
          state: guardState({
            role,
            businessType,
            linkedStaffId: STAFF_ID,
            linkedStaffAccess: parseStaffAccess(record),
            ...mode,
          }),
        })),
      ),
      // Members without a staff profile, the platform's administrator among them.
      ...modes.flatMap((mode) =>
        [false, true].map((isPlatformAdmin) => ({
          name: `${businessType} ${role} without a staff profile${isPlatformAdmin ? ", platform administrator" : ""} ${JSON.stringify(mode)}`,
          state: guardState({ role, businessType, isPlatformAdmin, ...mode }),
        })),
      ),
    ]),
  );

  it("lands every kind of session on a page it may open", () => {
    const refused = sessions
      .map(({ name, state }) => ({ name, home: homeRouteFor(state), state }))
      .filter(({ home, state }) => !isRouteAllowed(home, state))
      .map(({ name, home }) => `${name}: ${home}`);
    expect(refused).toEqual([]);
  });
});
