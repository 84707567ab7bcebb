// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";

import { isWarehouseWorkspaceUser } from "@/lib/access/warehouse-access";

import { applyWarehouseAppModeFromQuery, setWarehouseAppMode } from "./warehouse-app-mode";

describe("warehouse app mode from the address", () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
  });

  it("makes an owner of a wholesale business a workspace user after one visit, until it is cleared", () => {
    const owner = { role: "OWNER", businessType: "WHOLESALE", canUseWarehouse: false, linkedStaffAccess: null };
    expect(isWarehouseWorkspaceUser(owner)).toBe(false);
    expect(applyWarehouseAppModeFromQuery("?x=1")).toBe(false);
    expect(applyWarehouseAppModeFromQuery("?app=warehouse")).toBe(true);
    // The next page has no query, and the mode stays.
    expect(applyWarehouseAppModeFromQuery("")).toBe(true);
    expect(isWarehouseWorkspaceUser(owner)).toBe(true);
    setWarehouseAppMode(false);
    expect(isWarehouseWorkspaceUser(owner)).toBe(false);
  });
});
