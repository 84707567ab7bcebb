import { describe, expect, it } from "vitest";

import {
  isTourEligible,
  orgTourSteps,
  searchWithoutSetup,
  settingsWithTourDismissed,
  tourTargetSelector,
  tourTrigger,
} from "./org-tour";

describe("the tour's steps", () => {
  it.each([
    ["a wholesale business", "WHOLESALE", { staff: true, shop_sales: true, accounts: true }, ["dashboard", "books", "search", "org-switcher"]],
    ["a wholesale business without books", "WHOLESALE", { staff: true }, ["dashboard", "search", "org-switcher"]],
    [
      "a shop with its modules on",
      "SHOPKEEPER",
      { shop_sales: true, shop_inventory: true, shop_udhaar: true, staff: true, accounts: true },
      ["dashboard", "invoices", "inventory", "udhaar", "staff", "books", "search", "org-switcher"],
    ],
    ["a contractor", "CONTRACTOR", { shop_sales: true }, ["dashboard", "projects", "search", "org-switcher"]],
  ] as const)("%s", (_name, businessType, enabledModules, ids) => {
    expect(orgTourSteps({ businessType, enabledModules }).map((step) => step.id)).toEqual(ids);
  });

  it("words the project step for architects", () => {
    const body = (businessType: string) => orgTourSteps({ businessType, enabledModules: {} }).find((step) => step.id === "projects")?.body;
    expect(body("ARCHITECT")).toBe("Open a project to manage design stages, deliverables, and billing milestones.");
    expect(body("CONTRACTOR")).toBe("Open a project to track contract value, site progress, and expenses on each job.");
  });
});

describe("who gets the tour", () => {
  const owner = { activeOrganizationId: "org-1", businessType: "WHOLESALE", role: "OWNER", orgSettings: {}, stepCount: 4 };
  it.each([
    ["a new organisation's owner", owner, true],
    ["a partner", { ...owner, role: "PARTNER" }, false],
    ["no organisation", { ...owner, activeOrganizationId: null }, false],
    ["an unknown business", { ...owner, businessType: "" }, false],
    ["after dismissal", { ...owner, orgSettings: { onboarding: { tourDismissedAt: "2025-01-06T04:30:00.000Z" } } }, false],
    ["a blank dismissal", { ...owner, orgSettings: { onboarding: { tourDismissedAt: "" } } }, true],
    ["no steps", { ...owner, stepCount: 0 }, false],
  ] as const)("%s: %s", (_name, input, eligible) => {
    expect(isTourEligible(input)).toBe(eligible);
  });
});

describe("starting and dismissing", () => {
  it.each([
    ["/dashboard", "?setup=1", { kind: "start" }],
    ["/dashboard/", "?setup=1&x=2", { kind: "start" }],
    ["/cashier/", "?setup=1", { kind: "start" }],
    ["/wholesale/orders/", "?setup=1", { kind: "redirect", target: "/dashboard?setup=1" }],
    ["/dashboard", "?setup=0", { kind: "none" }],
    ["/dashboard", "", { kind: "none" }],
  ] as const)("%s%s -> %j", (path, search, trigger) => {
    expect(tourTrigger(path, search)).toEqual(trigger);
  });

  it("drops only the setup parameter from the query", () => {
    expect(searchWithoutSetup("?setup=1")).toBe("");
    expect(searchWithoutSetup("?a=1&setup=1&b=2")).toBe("?a=1&b=2");
  });

  it("targets data-tour names unless a selector is given", () => {
    expect(tourTargetSelector("nav-dashboard")).toBe('[data-tour="nav-dashboard"]');
    expect(tourTargetSelector(".top-bar")).toBe(".top-bar");
    expect(tourTargetSelector('[data-x="y"]')).toBe('[data-x="y"]');
  });

  it("records the dismissal beside the other settings", () => {
    const settings = { shop: { brandName: "Test Traders" }, onboarding: { step: 3 } };
    expect(settingsWithTourDismissed(settings, "2025-02-01T00:00:00.000Z")).toEqual({
      shop: { brandName: "Test Traders" },
      onboarding: { step: 3, tourDismissedAt: "2025-02-01T00:00:00.000Z" },
    });
    expect(settingsWithTourDismissed(null, "t")).toEqual({ onboarding: { tourDismissedAt: "t" } });
  });
});
