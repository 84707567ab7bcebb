import { describe, expect, it } from "vitest";

import {
  ENGAGEMENT_PERMISSION_KEYS,
  isOrgManager,
  ORG_ROLE_PERMISSIONS,
  PERMISSION_KEYS,
  roleHasPermission,
  rolesHolding,
  canViewProjects,
} from "./org-permissions";

describe("role permissions", () => {
  it("holds 84 distinct keys", () => {
    expect(PERMISSION_KEYS).toHaveLength(84);
    expect(new Set(PERMISSION_KEYS).size).toBe(84);
  });

  it.each([
    ["OWNER", 82],
    ["PARTNER", 48],
    ["ACCOUNTANT", 41],
    ["VIEWER", 8],
    ["CASHIER", 11],
    ["LABEL_PRINTER", 1],
  ] as const)("%s holds %i keys", (role, count) => {
    expect(ORG_ROLE_PERMISSIONS[role]).toHaveLength(count);
    expect(new Set(ORG_ROLE_PERMISSIONS[role]).size).toBe(count);
  });

  it("gives owners and partners every engagement key", () => {
    expect(ENGAGEMENT_PERMISSION_KEYS).toHaveLength(21);
    for (const key of ENGAGEMENT_PERMISSION_KEYS) {
      expect(roleHasPermission("OWNER", key)).toBe(true);
      expect(roleHasPermission("PARTNER", key)).toBe(true);
    }
  });

  it.each([
    ["OWNER", "org.manage", true],
    ["OWNER", "project.view_assigned", false],
    ["OWNER", "delivery.view_own", false],
    ["PARTNER", "project.view_assigned", true],
    ["ACCOUNTANT", "payroll.manage", true],
    ["ACCOUNTANT", "wholesale.orders.manage", false],
    ["VIEWER", "staff.view", true],
    ["CASHIER", "shop.sales", false],
    ["CASHIER", "engagement.wallet.use", true],
    ["LABEL_PRINTER", "wholesale.packaging.manage", true],
    ["LABEL_PRINTER", "warehouse.ops", false],
    ["OWNER", "attendance.view_own", false],
    ["SUPERUSER", "org.manage", false],
    [null, "org.manage", false],
    [undefined, "staff.view", false],
  ])("%s holds %s: %s", (role, key, held) => {
    expect(roleHasPermission(role, key)).toBe(held);
  });

  it("names the roles holding a key, for server-side checks", () => {
    expect(rolesHolding("shop.sales")).toEqual(["OWNER", "PARTNER", "ACCOUNTANT"]);
    expect(rolesHolding("wholesale.packaging.manage")).toEqual(["OWNER", "PARTNER", "LABEL_PRINTER"]);
    expect(rolesHolding("attendance.view_own")).toEqual([]);
  });

  it("derives the manager and project checks", () => {
    expect([isOrgManager("OWNER"), isOrgManager("PARTNER"), isOrgManager(null)]).toEqual([true, false, false]);
    expect([canViewProjects("VIEWER"), canViewProjects("ACCOUNTANT"), canViewProjects("CASHIER")]).toEqual([
      true,
      true,
      false,
    ]);
  });
});
