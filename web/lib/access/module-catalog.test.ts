import { describe, expect, it } from "vitest";

import { availableBusinessTypes, disableServiceModules, selectableBusinessTypes } from "../vocabulary/edition";
import {
  availableModules,
  getModuleDefinition,
  isModuleOnAnywhere,
  MODULE_CATALOG,
  moduleFlag,
  moduleLabel,
  moduleRoute,
  normalizeEnabledModules,
  normalizeModuleFlags,
  resolveEnabledModules,
  visibleModules,
} from "./module-catalog";
import { defaultStaffAccess, parseStaffAccess } from "./staff-access";

const EDITION_KEYS = [
  "staff",
  "shop_sales",
  "ca_pack",
  "accounts",
  "wholesale_inventory",
  "wholesale_orders",
  "wholesale_packaging",
  "wholesale_reports",
  "warehouse_ops",
];

function onKeys(flags: Record<string, boolean>): string[] {
  return Object.keys(flags)
    .filter((key) => flags[key])
    .sort();
}

describe("module catalogue", () => {
  it("holds 32 modules with unique keys, staff first and gift cards last", () => {
    const keys = MODULE_CATALOG.map((def) => def.key);
    expect(keys).toHaveLength(32);
    expect(new Set(keys).size).toBe(32);
    expect(keys[0]).toBe("staff");
    expect(keys[31]).toBe("shop_gift_cards");
  });

  it.each([
    [true, false, true],
    [1, false, true],
    ["1", false, true],
    ["true", false, true],
    ["yes", false, true],
    [false, true, false],
    [0, true, false],
    ["0", true, false],
    ["false", true, false],
    [null, true, false],
    ["", true, false],
    [undefined, true, true],
    [undefined, false, false],
  ])("moduleFlag(%j, fallback %s) is %s", (value, fallback, expected) => {
    expect(moduleFlag(value, fallback)).toBe(expected);
  });

  it("defaults the fallback to off", () => {
    expect(moduleFlag(undefined)).toBe(false);
  });

  it("normalises stored maps and ignores anything that is not a map", () => {
    expect(normalizeModuleFlags({ a: "1", b: "0", c: undefined }, true)).toEqual({ a: true, b: false, c: true });
    expect(normalizeModuleFlags(["1"])).toEqual({});
    expect(normalizeModuleFlags("staff")).toEqual({});
    expect(normalizeEnabledModules({ accounts: "1", ca_pack: false }, true)).toEqual({
      accounts: true,
      ca_pack: true,
      staff: true,
    });
    expect(normalizeEnabledModules(null, false)).toEqual({ staff: false });
  });
});

describe("enabled modules in the wholesale edition", () => {
  it("switches on exactly the edition's modules for a wholesale business with nothing stored", () => {
    const flags = resolveEnabledModules({ businessType: "WHOLESALE", settings: {} });
    expect(onKeys(flags)).toEqual([...EDITION_KEYS].sort());
    expect(Object.keys(flags)).toHaveLength(32);
  });

  it("keeps modules outside the edition off even when stored on, and ignores unknown keys", () => {
    const flags = resolveEnabledModules({
      businessType: "WHOLESALE",
      settings: { modules: { shop_udhaar: true, shop_inventory: "1", teleport: true } },
    });
    expect(flags.shop_udhaar).toBe(false);
    expect(flags.shop_inventory).toBe(false);
    expect(flags).not.toHaveProperty("teleport");
  });

  it.each([
    ["ca_pack stored off", { ca_pack: false }, { accounts: true, ca_pack: false }],
    ["ca_pack not stored, accounts on", {}, { accounts: true, ca_pack: true }],
    ["ca_pack not stored, accounts off", { accounts: "0" }, { accounts: false, ca_pack: false }],
    ["ca_pack stored on, accounts off", { accounts: false, ca_pack: "true" }, { accounts: false, ca_pack: true }],
  ])("%s", (_name, modules, expected) => {
    const flags = resolveEnabledModules({ businessType: "WHOLESALE", settings: { modules } });
    expect({ accounts: flags.accounts, ca_pack: flags.ca_pack }).toEqual(expected);
  });

  it("turns staff on from the legacy switch only when the map says nothing about staff", () => {
    const off = { businessType: "WHOLESALE", settings: { modules: { staff: false } }, enableStaffLegacy: true };
    expect(resolveEnabledModules(off).staff).toBe(false);
    const silent = { businessType: "SHOPKEEPER", settings: {}, enableStaffLegacy: true, wholesaleEdition: false };
    expect(resolveEnabledModules(silent).staff).toBe(true);
  });

  it("switches on a shop's sector modules unless stored, and keeps service modules off", () => {
    const flags = resolveEnabledModules({
      businessType: "SHOPKEEPER",
      shopSector: "PHARMACY",
      settings: { modules: { pharmacy: false } },
      wholesaleEdition: false,
    });
    expect(flags.grocery_batch_tracking).toBe(true);
    expect(flags.pharmacy).toBe(false);
    expect(flags.restaurant_tables).toBe(false);
    const service = resolveEnabledModules({
      businessType: "SERVICE",
      settings: { modules: { service_appointments: true } },
      wholesaleEdition: false,
    });
    expect(service.service_appointments).toBe(false);
  });

  it("offers sector-only modules only to their sectors, and all of them when the sector is unknown", () => {
    const keys = (sector: string | null) => availableModules("SHOPKEEPER", sector, false).map((def) => def.key);
    expect(keys("RESTAURANT")).toContain("restaurant_kitchen");
    expect(keys("HARDWARE")).not.toContain("restaurant_kitchen");
    expect(keys(null)).toEqual(expect.arrayContaining(["restaurant_kitchen", "pharmacy", "hardware_serials"]));
  });

  it("limits business types to wholesale", () => {
    expect(availableBusinessTypes()).toEqual(["WHOLESALE"]);
    expect(selectableBusinessTypes("SERVICE")).toEqual(["WHOLESALE"]);
    expect(availableBusinessTypes(false)).toEqual(["CONTRACTOR", "ARCHITECT", "SHOPKEEPER", "WHOLESALE"]);
    expect(selectableBusinessTypes("SERVICE", false)).toEqual(["CONTRACTOR", "ARCHITECT", "SHOPKEEPER", "SERVICE", "WHOLESALE"]);
    expect(disableServiceModules({ staff: true, service_packages: true })).toMatchObject({ staff: true, service_packages: false });
  });

  it("reads a module as on when either the session or the stored settings have it", () => {
    expect(isModuleOnAnywhere({ staff: false }, { modules: { staff: "1" } }, "staff")).toBe(true);
    expect(isModuleOnAnywhere(null, "not settings", "staff")).toBe(false);
  });
});

describe("module labels and routes", () => {
  it.each([
    ["shop_sales", "WHOLESALE", undefined, "Billing"],
    ["shop_sales", "SHOPKEEPER", undefined, "Invoices"],
    ["shop_sales", "ARCHITECT", undefined, "Counter Sales"],
    ["wholesale_orders", "WHOLESALE", undefined, "Party orders"],
    ["wholesale_orders", "CONTRACTOR", undefined, "Party orders"],
    ["wholesale_packaging", "SHOPKEEPER", undefined, "Packaging"],
    ["contractor_boq", "CONTRACTOR", undefined, "BOQ & Measurements"],
    ["contractor_boq", "SERVICE", undefined, "BOQ"],
    ["service_appointments", "SERVICE", undefined, "Bookings"],
    ["shop_inventory", "SERVICE", undefined, "Services"],
    ["shop_inventory", "SHOPKEEPER", ["RESTAURANT"], "Menu"],
    ["shop_inventory", "SHOPKEEPER", [], "Inventory"],
    ["teleport", "WHOLESALE", undefined, "teleport"],
  ])("%s for %s (%j) reads %s", (key, type, sectors, label) => {
    expect(moduleLabel(key, type, sectors)).toBe(label);
  });

  it("keeps the inventory page for a service business while service modules are off", () => {
    const inventory = getModuleDefinition("shop_inventory");
    expect(inventory).toBeDefined();
    if (!inventory) return;
    expect(moduleRoute(inventory, "SERVICE")).toBe("/shop/inventory");
    expect(moduleRoute(inventory, "WHOLESALE")).toBe("/shop/inventory");
  });
});

describe("visible modules", () => {
  const enabledModules = resolveEnabledModules({ businessType: "WHOLESALE", settings: {} });
  const visible = (role: string | null, access = defaultStaffAccess()) =>
    visibleModules({ businessType: "WHOLESALE", enabledModules, role, linkedStaffAccess: access }).map((def) => def.key);

  it("shows the owner every enabled module but the CA pack", () => {
    expect(visible("OWNER")).toEqual([
      "staff",
      "shop_sales",
      "accounts",
      "wholesale_inventory",
      "wholesale_orders",
      "wholesale_packaging",
      "wholesale_reports",
      "warehouse_ops",
    ]);
  });

  it("opens modules to linked staff through their rights", () => {
    expect(visible("VIEWER")).toEqual(["staff"]);
    const orderTaker = parseStaffAccess({ canPlacePartyOrders: true, canViewBooksReports: true });
    expect(visible("CASHIER", orderTaker)).toEqual(["accounts", "wholesale_inventory", "wholesale_orders"]);
    const packer = parseStaffAccess({ warehouseRole: "PACKER" });
    expect(visible("CASHIER", packer)).toEqual(["staff", "wholesale_packaging", "warehouse_ops"]);
  });

  it("hides switched-off modules whatever the role", () => {
    const flags = { ...enabledModules, warehouse_ops: false };
    const keys = visibleModules({ businessType: "WHOLESALE", enabledModules: flags, role: "OWNER" }).map((def) => def.key);
    expect(keys).not.toContain("warehouse_ops");
  });
});
