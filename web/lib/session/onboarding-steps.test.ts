import { describe, expect, it } from "vitest";

import {
  createOrganizationBody,
  firstIncompleteStep,
  initialDraft,
  offeredModules,
  onboardingRedirect,
  stepFromQuery,
  stepProblems,
  toggleSector,
  type OnboardingDraft,
} from "./onboarding-steps";

const VALID_GSTIN = "27AAPFU0939F1ZV";

function completeDraft(changes: Partial<OnboardingDraft> = {}): OnboardingDraft {
  return { ...initialDraft(), name: "Sharma Auto Parts", gstRegistered: false, ...changes };
}

describe("the first draft", () => {
  it("is a wholesale business in the automotive industry, in India's time zone, with the edition's modules on", () => {
    const draft = initialDraft();
    expect(draft).toMatchObject({ businessType: "WHOLESALE", sectors: ["AUTOMOTIVE"], timezone: "Asia/Kolkata", enableStaff: true });
    expect(offeredModules("WHOLESALE", "AUTOMOTIVE").map((def) => def.key)).not.toContain("staff");
    expect(offeredModules("WHOLESALE", "AUTOMOTIVE").map((def) => def.key)).not.toContain("ca_pack");
    expect(Object.values(draft.modules).every(Boolean)).toBe(true);
  });
});

describe("what each step checks", () => {
  it.each([
    { case: "no name", step: 1, changes: { name: " " }, problems: { name: "Please fill in organization name" } },
    { case: "a one-letter name", step: 1, changes: { name: "A" }, problems: { name: "Organization name must be at least 2 characters" } },
    { case: "no industry", step: 1, changes: { sectors: [] }, problems: { sectors: "Select your wholesale industry" } },
    {
      case: "a shop without types",
      step: 1,
      changes: { businessType: "SHOPKEEPER", sectors: [] },
      problems: { sectors: "Select at least one business type" },
    },
    { case: "OTHER without a text", step: 1, changes: { sectors: ["OTHER"] }, problems: { customBusinessType: "Tell us what your industry is" } },
    {
      case: "a shop's OTHER without a text",
      step: 1,
      changes: { businessType: "SHOPKEEPER", sectors: ["GROCERY", "OTHER"] },
      problems: { customBusinessType: "Tell us what your custom business type is" },
    },
    { case: "no GST answer", step: 2, changes: { gstRegistered: null }, problems: { gstRegistered: "Tell us whether you are GST registered" } },
    { case: "GST yes without a GSTIN", step: 2, changes: { gstRegistered: true, gstin: "" }, problems: { gstin: "Enter your 15-character GSTIN" } },
    {
      case: "a short GSTIN",
      step: 2,
      changes: { gstRegistered: true, gstin: "27AAPFU0939" },
      problems: { gstin: "GSTIN must be exactly 15 characters" },
    },
    {
      case: "a malformed GSTIN",
      step: 2,
      changes: { gstRegistered: true, gstin: "27AAPFU0939F1XV" },
      problems: { gstin: "Enter a valid GSTIN (15 characters, e.g. 27AABCU9603R1ZM (2-digit state + PAN + entity code))" },
    },
    { case: "a valid GSTIN", step: 2, changes: { gstRegistered: true, gstin: VALID_GSTIN.toLowerCase() }, problems: {} },
    { case: "GST no", step: 2, changes: { gstRegistered: false, gstin: "junk" }, problems: {} },
  ] as const)("step $step with $case", ({ step, changes, problems }) => {
    expect(stepProblems(step, completeDraft(changes as Partial<OnboardingDraft>), false)).toEqual(problems);
  });

  it("checks completion days only in the service edition", () => {
    const draft = completeDraft({ defaultCompletionDays: "0" });
    expect(stepProblems(4, draft, false)).toEqual({});
    expect(stepProblems(4, draft, true)).toEqual({ defaultCompletionDays: "Default completion days must be at least 1" });
  });

  it("finds the first step that is not complete", () => {
    expect(firstIncompleteStep(completeDraft(), false)).toBeNull();
    expect(firstIncompleteStep(completeDraft({ gstRegistered: null }), false)).toBe(2);
    expect(firstIncompleteStep(completeDraft({ name: "", gstRegistered: null }), false)).toBe(1);
  });

  it("keeps one wholesale industry but several shop types", () => {
    expect(toggleSector(initialDraft(), "GROCERY").sectors).toEqual(["GROCERY"]);
    const shop = { ...initialDraft("SHOPKEEPER"), sectors: ["GROCERY"] };
    expect(toggleSector(shop, "PHARMACY").sectors).toEqual(["GROCERY", "PHARMACY"]);
    expect(toggleSector(shop, "GROCERY").sectors).toEqual([]);
  });
});

describe("the create request", () => {
  it("describes a registered wholesale business", () => {
    const body = createOrganizationBody(
      completeDraft({ name: "  Sharma Auto Parts ", gstRegistered: true, gstin: VALID_GSTIN.toLowerCase(), brandName: " Sharma " }),
      false,
    );
    expect(body).toEqual({
      name: "Sharma Auto Parts",
      businessType: "WHOLESALE",
      shopSector: "AUTOMOTIVE",
      shopBusinessTypes: ["AUTOMOTIVE"],
      shopCustomBusinessType: null,
      timezone: "Asia/Kolkata",
      defaultCompletionDays: 30,
      settings: {
        modules: expect.objectContaining({ staff: true, accounts: true, ca_pack: true, wholesale_orders: true }),
        shop: { brandName: "Sharma", taxInvoice: { gstin: VALID_GSTIN, gstRegistrationType: "regular" } },
      },
    });
    expect(body).not.toHaveProperty("enableStaff");
  });

  it("describes an unregistered business with a custom industry, staff off and Books off", () => {
    const draft = completeDraft({ sectors: ["OTHER"], customBusinessType: " Bicycle parts ", enableStaff: false });
    draft.modules = { ...draft.modules, accounts: false };
    const body = createOrganizationBody(draft, false);
    expect(body.shopCustomBusinessType).toBe("Bicycle parts");
    expect(body.settings.shop).toEqual({ taxInvoice: { gstRegistrationType: "unregistered" } });
    expect(body.settings.modules).toMatchObject({ staff: false, accounts: false, ca_pack: false });
  });

  it("sends the staff switch for shops and the typed completion days in the service edition", () => {
    const draft = { ...completeDraft(), businessType: "SHOPKEEPER" as const, sectors: ["GROCERY"], defaultCompletionDays: "14" };
    expect(createOrganizationBody(draft, true)).toMatchObject({ enableStaff: true, defaultCompletionDays: 14 });
  });
});

describe("entering the page", () => {
  it.each([
    { hasOrganizations: true, isNew: false, warehouseAppMode: false, target: "/dashboard" },
    { hasOrganizations: true, isNew: true, warehouseAppMode: false, target: null },
    { hasOrganizations: false, isNew: false, warehouseAppMode: true, target: "/warehouse/join" },
    { hasOrganizations: false, isNew: false, warehouseAppMode: false, target: null },
  ])("organisations $hasOrganizations, new $isNew, warehouse app $warehouseAppMode -> $target", (entry) => {
    expect(onboardingRedirect(entry)).toBe(entry.target);
  });

  it.each([
    ["3", 3],
    ["5", 5],
    ["0", 1],
    ["6", 1],
    ["two", 1],
    [null, 1],
  ] as const)("reads step %s as %s", (value, step) => {
    expect(stepFromQuery(value)).toBe(step);
  });
});
