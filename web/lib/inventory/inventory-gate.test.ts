import { describe, expect, it } from "vitest";

import { inventoryGate, inventoryModuleOn } from "./inventory-gate";

describe("the inventory page's gate", () => {
  it.each([
    ["a wholesaler with the module on", { businessType: "WHOLESALE", enabledModules: { wholesale_inventory: true }, orgSettings: null }, "open"],
    ["a shop whose settings switch it on", { businessType: "SHOPKEEPER", enabledModules: {}, orgSettings: { modules: { shop_inventory: true } } }, "open"],
    ["a shop with it off", { businessType: "SHOPKEEPER", enabledModules: { shop_inventory: false }, orgSettings: null }, "optional"],
    ["a contractor", { businessType: "CONTRACTOR", enabledModules: { shop_inventory: true }, orgSettings: null }, "not-available"],
  ] as const)("%s", (_case, input, kind) => {
    expect(inventoryGate({ shopSector: null, ...input }).kind).toBe(kind);
  });

  it("says why and where to go", () => {
    expect(inventoryGate({ businessType: "SHOPKEEPER", shopSector: null, enabledModules: {}, orgSettings: null })).toEqual({
      kind: "optional",
      title: "Inventory is optional",
      body: "Turn on inventory in Manage Organization → Features.",
      link: { href: "/settings/organization", label: "Manage Organization" },
    });
    const refused = inventoryGate({ businessType: "CONTRACTOR", shopSector: null, enabledModules: {}, orgSettings: null });
    expect(refused).toMatchObject({ title: "Not available for your organization", link: { href: "/dashboard", label: "Go to dashboard" } });
    expect(refused.kind !== "open" && refused.body).toMatch(/^Inventory is not part of .+ organizations\.$/);
  });
});

describe("whether the organisation keeps stock (the counter asks too)", () => {
  it.each([
    ["wholesale inventory alone", { wholesale_inventory: true }, null, true],
    ["shop inventory alone", { shop_inventory: true }, null, true],
    ["switched on only in the settings", {}, { modules: { wholesale_inventory: true } }, true],
    ["both off", { shop_inventory: false, wholesale_inventory: false }, null, false],
    ["nothing known", null, null, false],
  ] as const)("%s", (_case, enabledModules, orgSettings, on) => {
    expect(inventoryModuleOn(enabledModules, orgSettings)).toBe(on);
  });
});
