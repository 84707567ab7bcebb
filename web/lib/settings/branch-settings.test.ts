import { describe, expect, it } from "vitest";

import { changeScope, choosePreset, presetSummary, sharingFormOf } from "./branch-settings";

describe("branch sharing presets and scopes", () => {
  it("restores a preset's scopes after a custom mix", () => {
    const custom = changeScope(sharingFormOf({ preset: "independent", customers: "ISOLATED", inventory: "ISOLATED", udhaar: "ISOLATED" }), "inventory", "SHARED");
    expect(custom).toEqual({ preset: "custom", customers: "ISOLATED", inventory: "SHARED", udhaar: "ISOLATED" });
    expect(choosePreset(custom, "one_shop")).toEqual({ preset: "one_shop", customers: "SHARED", inventory: "ISOLATED", udhaar: "SHARED" });
    expect(choosePreset(custom, "custom")).toEqual(custom);
  });

  it.each([
    ["independent", "Independent stores"],
    ["hq_warehouse", "HQ + branches"],
    ["custom", "Custom mix"],
  ] as const)("summarises %s", (preset, text) => {
    expect(presetSummary(preset)).toBe(text);
  });

  it("reads an unknown stored preset as a custom mix", () => {
    expect(sharingFormOf({ preset: "legacy", customers: "SHARED", inventory: "SHARED", udhaar: "SHARED" }).preset).toBe("custom");
  });
});
