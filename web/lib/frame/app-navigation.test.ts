import { describe, expect, it } from "vitest";

import {
  activeNavHref,
  attendanceNavRights,
  brandInitial,
  buildNavigationGroups,
  countBadge,
  navHrefMatches,
  sidebarBrandingOf,
  toolsGroupTitle,
  type NavigationGroups,
  type NavigationInput,
} from "./app-navigation";
import { mobileNavLayout, mobileShortLabel } from "./mobile-bottom-nav";
import { defaultStaffAccess, parseStaffAccess } from "../access/staff-access";
import { isRouteAllowed, type RouteGuardState } from "../access/route-guard";
import { warehouseGateTarget, warehouseMenu } from "./warehouse-navigation";

const WHOLESALE_MODULES = {
  staff: true,
  shop_sales: true,
  accounts: true,
  ca_pack: true,
  wholesale_inventory: true,
  wholesale_orders: true,
  wholesale_packaging: true,
  wholesale_reports: true,
  warehouse_ops: true,
};

function input(change: Partial<NavigationInput> = {}): NavigationInput {
  return {
    businessType: "WHOLESALE",
    shopSector: null,
    enabledModules: WHOLESALE_MODULES,
    role: "OWNER",
    linkedStaffId: null,
    linkedStaffAccess: defaultStaffAccess(),
    linkedStaffCanViewAttendance: false,
    isPlatformAdmin: false,
    cashierModeActive: false,
    cashierItems: [],
    attendance: attendanceNavRights("OWNER", "WHOLESALE", defaultStaffAccess()),
    retailBillsAccessible: false,
    booksFixQueueCount: 0,
    branchKey: "main",
    ...change,
  };
}

function summary(groups: NavigationGroups) {
  const entry = ({ label, href, badge }: { label: string; href: string; badge?: string }) =>
    badge ? `${label} ${href} [${badge}]` : `${label} ${href}`;
  return { core: groups.core.map(entry), modules: groups.modules.map(entry), tools: groups.tools.map(entry), showProjects: groups.showProjects };
}

describe("navigation groups", () => {
  it("gives a wholesale owner the office modules, with the floor behind the Warehouse tool", () => {
    expect(summary(buildNavigationGroups(input()))).toEqual({
      core: ["Dashboard /dashboard"],
      modules: [
        "Staff /staff",
        "Billing /shop/b/_/invoices",
        "Books /books",
        "Inventory /shop/b/_/inventory",
        "Party orders /wholesale/orders",
        "Traceability Reports /wholesale/reports",
        "Customers /shop/b/_/customers",
        "Sales reports /shop/b/_/reports",
      ],
      tools: [
        "Warehouse /warehouse?warehouse=1",
        "Staff attendance /staff/scan",
        "Notifications /notifications",
        "Shortcuts /shortcuts",
        "Settings /settings/profile",
      ],
      showProjects: false,
    });
  });

  it("keeps a wholesale cashier to the modules the role opens, with the self scan for a linked member", () => {
    const access = { ...defaultStaffAccess(), canMarkAttendance: true };
    const groups = buildNavigationGroups(
      input({ role: "CASHIER", linkedStaffId: "staff-1", linkedStaffAccess: access, attendance: { canMark: true, selfScanOnly: true } }),
    );
    expect(summary(groups).tools).toEqual([
      "My scan /staff/scan",
      "Notifications /notifications",
      "Shortcuts /shortcuts",
      "Settings /settings/profile",
    ]);
    expect(groups.modules.map((entry) => entry.key)).not.toContain("wholesale_orders");
    // Without the warehouse entry the group is no "Warehouse".
    expect(toolsGroupTitle(true, groups.tools)).toBe("Tools");
    expect(toolsGroupTitle(true, buildNavigationGroups(input()).tools)).toBe("Warehouse");
    expect(toolsGroupTitle(false, buildNavigationGroups(input()).tools)).toBe("Tools");
  });

  it.each([
    ["a billing cashier", "CASHIER", "staff-1", { canBill: true, canViewOwnAttendance: true, canMarkAttendance: true }],
    ["an order clerk", "CASHIER", "staff-2", { canPlacePartyOrders: true }],
    ["a viewer without a staff profile", "VIEWER", null, {}],
  ] as const)("lists for %s only pages the route guard opens to it", (_name, role, linkedStaffId, record) => {
    const access = parseStaffAccess(record);
    const state: RouteGuardState = {
      role,
      businessType: "WHOLESALE",
      linkedStaffAccess: access,
      linkedStaffId,
      isPlatformAdmin: false,
      cashierPreviewMode: false,
      warehouseAppMode: false,
    };
    const unfiltered = buildNavigationGroups(
      input({ role, linkedStaffId, linkedStaffAccess: access, attendance: attendanceNavRights(role, "WHOLESALE", access) }),
    );
    const groups = buildNavigationGroups(
      input({
        role,
        linkedStaffId,
        linkedStaffAccess: access,
        attendance: attendanceNavRights(role, "WHOLESALE", access),
        mayOpen: (path) => isRouteAllowed(path, state),
      }),
    );
    const listed = [...groups.core, ...groups.modules, ...groups.tools];
    for (const entry of listed) expect(isRouteAllowed(entry.href, state), entry.href).toBe(true);
    // Only the refused entries went; the rest keep their order.
    const kept = [...unfiltered.core, ...unfiltered.modules, ...unfiltered.tools].filter((entry) => isRouteAllowed(entry.href, state));
    expect(listed.map((entry) => entry.href)).toEqual(kept.map((entry) => entry.href));
    expect(listed.map((entry) => entry.href)).toContain("/settings/profile");
  });

  it("drops a billing cashier's Staff entry, which would only land elsewhere, and lists no scan page", () => {
    const access = parseStaffAccess({ canBill: true, canViewOwnAttendance: true, canMarkAttendance: true });
    const state: RouteGuardState = {
      role: "CASHIER",
      businessType: "WHOLESALE",
      linkedStaffAccess: access,
      linkedStaffId: "staff-1",
      isPlatformAdmin: false,
      cashierPreviewMode: false,
      warehouseAppMode: false,
    };
    const base = input({ role: "CASHIER", linkedStaffId: "staff-1", linkedStaffAccess: access, enabledModules: { ...WHOLESALE_MODULES, scan: true } });
    const before = summary(buildNavigationGroups(base));
    const after = summary(buildNavigationGroups({ ...base, mayOpen: (path) => isRouteAllowed(path, state) }));
    const entries = (groups: typeof after) => [...groups.modules, ...groups.tools];
    expect(entries(before)).toEqual(expect.arrayContaining(["Staff /staff"]));
    expect(entries(after)).not.toContain("Staff /staff");
    expect([...entries(before), ...entries(after)].filter((entry) => entry.includes("/scan") && !entry.includes("/staff/scan"))).toEqual([]);
    expect(entries(after)).toEqual(expect.arrayContaining(["Billing /shop/b/_/invoices", "Settings /settings/profile"]));
  });

  it("walks a shop's own modules in order, with the retail bills when unlocked and the books badge", () => {
    const groups = buildNavigationGroups(
      input({
        businessType: "SHOPKEEPER",
        enabledModules: { shop_sales: true, staff: true, accounts: true },
        retailBillsAccessible: true,
        booksFixQueueCount: 12,
      }),
    );
    expect(summary(groups).modules).toEqual([
      "Invoices /shop/b/_/invoices",
      "Retail invoices /shop/b/_/invoices/retail",
      "Offers /shop/b/_/offers",
      "Returns /shop/b/_/returns",
      "Customers /shop/b/_/customers",
      "Reports /shop/b/_/reports",
      "Staff /staff",
      "Books /books [9+]",
    ]);
  });

  it("narrows cashier mode to the counter entries under the branch key", () => {
    const groups = buildNavigationGroups(
      input({
        cashierModeActive: true,
        cashierItems: [
          { href: "/shop/invoices/new", label: "Invoice", key: "cashier_bill" },
          { href: "/settings/profile", label: "Profile", key: "cashier_profile" },
        ],
      }),
    );
    expect(summary(groups)).toEqual({
      core: [],
      modules: ["Cashier home /cashier", "Invoice /shop/b/_/invoices/new", "Profile /settings/profile"],
      tools: [],
      showProjects: false,
    });
  });

  it("adds Ops for platform administrators, and the work items under the business type's word for a contractor", () => {
    const admin = buildNavigationGroups(input({ isPlatformAdmin: true }));
    expect(admin.tools.map((entry) => entry.key)).toContain("ops");
    const contractor = buildNavigationGroups(input({ businessType: "CONTRACTOR", enabledModules: {} }));
    expect(summary(contractor).core).toEqual(["Dashboard /dashboard", "Work Orders /projects"]);
    expect(contractor.showProjects).toBe(true);
  });
});

describe("the current entry", () => {
  it.each([
    ["/dashboard", "/", true],
    ["/dashboard", "/dashboard/", true],
    ["/dashboard", "/dashboard/week", false],
    ["/cashier", "/cashier/history", false],
    ["/projects", "/work-orders/7", true],
    ["/settings/profile", "/settings/storage", true],
    ["/settings/storage", "/settings/storage/advanced", true],
    ["/settings/storage", "/settings/profile", false],
    ["/books", "/books?area=gst", true],
    ["/shop/b/_/invoices", "/shop/b/main/invoices/new", true],
    ["/shop/b/_/invoices", "/shop/b/main/inventory", false],
    ["/warehouse?warehouse=1", "/warehouse/receive", true],
    ["/wholesale/orders", "/wholesale/orders-archive", false],
  ] as const)("%s for %s: %s", (href, path, expected) => {
    expect(navHrefMatches(href, path)).toBe(expected);
  });

  it("takes the longest matching href of a group", () => {
    const hrefs = ["/shop/b/_/invoices", "/shop/b/_/invoices/retail", "/settings/profile"];
    expect(activeNavHref(hrefs, "/shop/b/_/invoices/retail/new")).toBe("/shop/b/_/invoices/retail");
    expect(activeNavHref(hrefs, "/shop/b/_/invoices/_")).toBe("/shop/b/_/invoices");
    expect(activeNavHref(hrefs, "/staff")).toBeNull();
  });
});

describe("badges and branding", () => {
  it.each([
    [0, undefined],
    [1, "1"],
    [9, "9"],
    [10, "9+"],
  ] as const)("count %s reads %s", (count, text) => {
    expect(countBadge(count)).toBe(text);
  });

  it("names the sidebar by its own name, the brand, then the organisation", () => {
    expect(sidebarBrandingOf("Test Traders", { shop: { brandName: " TT ", sidebarDisplayName: "" } })).toEqual({
      enabled: true,
      displayName: "TT",
      logoUrl: null,
    });
    expect(sidebarBrandingOf(null, { shop: { sidebarBrandingEnabled: false } })).toEqual({
      enabled: false,
      displayName: "Organization",
      logoUrl: null,
    });
    expect(brandInitial("test traders")).toBe("T");
    expect(brandInitial(" ")).toBe("O");
  });
});

describe("the bottom bar", () => {
  it("gives a wholesale owner the owner's cells and More", () => {
    const groups = buildNavigationGroups(input());
    const layout = mobileNavLayout(groups, { role: "OWNER", businessType: "WHOLESALE", cashierModeActive: false });
    expect(layout.cells.map(mobileShortLabel)).toEqual(["Home", "Staff", "Reports"]);
    expect(layout.more).toBe(true);
  });

  it("gives a shop three entries and More", () => {
    const groups = buildNavigationGroups(input({ businessType: "SHOPKEEPER", enabledModules: { shop_sales: true } }));
    const layout = mobileNavLayout(groups, { role: "OWNER", businessType: "SHOPKEEPER", cashierModeActive: false });
    expect(layout.cells.map(mobileShortLabel)).toEqual(["Home", "Sales"]);
    expect(layout).toMatchObject({ more: true, compact: true });
  });
});

describe("the warehouse menu", () => {
  const flags = { bundleSuppliersEnabled: true, bundlePackedByEnabled: false };
  it.each([
    { case: "an owner", role: "OWNER", warehouseRole: null, items: ["receive", "scan_pack", "bundles", "suppliers", "trace", "manufacturing"], returns: true, back: true },
    { case: "a label printer", role: "LABEL_PRINTER", warehouseRole: null, items: ["bundles", "suppliers"], returns: false, back: false },
    { case: "a receiver", role: "CASHIER", warehouseRole: "RECEIVER", items: ["receive"], returns: false, back: true },
    { case: "a history viewer", role: "VIEWER", warehouseRole: "HISTORY_VIEWER", items: ["trace"], returns: false, back: true },
    { case: "a print-only worker", role: "CASHIER", warehouseRole: "PRINT_ONLY", items: ["bundles", "suppliers"], returns: false, back: true },
    {
      case: "a supervisor",
      role: "CASHIER",
      warehouseRole: "WAREHOUSE_SUPERVISOR",
      items: ["receive", "scan_pack", "bundles", "suppliers", "trace", "manufacturing"],
      returns: true,
      back: true,
    },
  ])("$case", ({ role, warehouseRole, items, returns, back }) => {
    const menu = warehouseMenu({ role, warehouseRole, ...flags });
    expect(menu.items.map((item) => item.key)).toEqual(items);
    expect(menu.returnToSupplier).toBe(returns);
    expect(menu.backToApp).toBe(back);
  });
});

describe("the warehouse gate", () => {
  const receiver = { ...defaultStaffAccess(), canUseWarehouse: true, warehouseRole: "RECEIVER" as const };
  it.each([
    { case: "an owner in the office", role: "OWNER", access: defaultStaffAccess(), appMode: false, path: "/dashboard", target: null },
    { case: "an owner in warehouse app mode on the dashboard", role: "OWNER", access: defaultStaffAccess(), appMode: true, path: "/dashboard/", target: "/warehouse" },
    { case: "an owner in warehouse app mode on the floor", role: "OWNER", access: defaultStaffAccess(), appMode: true, path: "/warehouse", target: null },
    { case: "a label printer on the packing board", role: "LABEL_PRINTER", access: defaultStaffAccess(), appMode: false, path: "/warehouse", target: "/warehouse/packaging" },
    { case: "a label printer on its own page", role: "LABEL_PRINTER", access: defaultStaffAccess(), appMode: false, path: "/warehouse/packaging", target: null },
    { case: "a receiver on the packing board", role: "CASHIER", access: receiver, appMode: false, path: "/warehouse", target: "/warehouse/receive" },
    { case: "a receiver on the receive history", role: "CASHIER", access: receiver, appMode: false, path: "/warehouse/receive/history", target: null },
    { case: "a receiver in the shop", role: "CASHIER", access: receiver, appMode: false, path: "/shop/b/_/invoices", target: "/warehouse/receive" },
  ])("$case: $target", ({ role, access, appMode, path, target }) => {
    expect(warehouseGateTarget(path, { role, businessType: "WHOLESALE", linkedStaffAccess: access, warehouseAppMode: appMode })).toBe(target);
  });
});
