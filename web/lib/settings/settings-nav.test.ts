import { describe, expect, it } from "vitest";

import { isSettingsEntryActive, visibleSettingsNav, type SettingsNavFacts } from "./settings-nav";

const base: SettingsNavFacts = { role: "OWNER", businessType: "WHOLESALE", enabledModules: {}, staffEnabled: false };

function labels(facts: Partial<SettingsNavFacts>): string[] {
  return visibleSettingsNav({ ...base, ...facts }, "main").map((entry) => entry.label);
}

describe("settings sections", () => {
  it.each([
    ["a cashier sees only the personal pages", { role: "CASHIER" }, ["Profile", "Shortcuts"]],
    ["a wholesale owner without staff", {}, ["Profile", "Shortcuts", "Business profile", "Team members", "Branches & sharing", "Storage & sync"]],
    [
      "a wholesale owner with staff",
      { staffEnabled: true },
      ["Profile", "Shortcuts", "Business profile", "Team members", "Attendance rules", "Branches & sharing", "Storage & sync"],
    ],
    ["a contractor owner, whose business has no branches", { businessType: "CONTRACTOR" }, ["Profile", "Shortcuts", "Business profile", "Team members", "Storage & sync"]],
    [
      "a shop owner with sales",
      { businessType: "SHOPKEEPER", enabledModules: { shop_sales: true } },
      ["Profile", "Shortcuts", "Invoices & printing", "Business profile", "Team members", "Branches & sharing", "Storage & sync"],
    ],
    [
      "a shop owner without sales",
      { businessType: "SHOPKEEPER" },
      ["Profile", "Shortcuts", "Business profile", "Team members", "Branches & sharing", "Storage & sync"],
    ],
    ["a shop partner with sales", { role: "PARTNER", businessType: "SHOPKEEPER", enabledModules: { shop_sales: true } }, ["Profile", "Shortcuts", "Invoices & printing"]],
    ["a shop viewer with sales", { role: "VIEWER", businessType: "SHOPKEEPER", enabledModules: { shop_sales: true } }, ["Profile", "Shortcuts"]],
  ])("%s", (_name, facts, expected) => {
    expect(labels(facts as Partial<SettingsNavFacts>)).toEqual(expected);
  });

  it("puts the invoice settings under the branch key", () => {
    const entry = visibleSettingsNav({ ...base, businessType: "SHOPKEEPER", enabledModules: { shop_sales: true } }, "godown").find(
      (candidate) => candidate.label === "Invoices & printing",
    );
    expect(entry?.href).toMatch(/^\/shop\/b\/.+\/invoices\/settings$/);
  });

  it("marks an entry active on its path and below only", () => {
    expect(isSettingsEntryActive("/settings/members", "/settings/members")).toBe(true);
    expect(isSettingsEntryActive("/settings/members/x", "/settings/members")).toBe(true);
    expect(isSettingsEntryActive("/settings/membership", "/settings/members")).toBe(false);
  });
});
