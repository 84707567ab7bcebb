import { describe, expect, it } from "vitest";

import { dataExportFileName, deleteConfirmed, passwordChangeWarning, roleText } from "./profile-page";

describe("profile checks", () => {
  it.each([
    ["", "longenough", "longenough", "Enter your current password"],
    ["old", "short", "short", "New password must be at least 8 characters"],
    ["old", "longenough", "longenougH", "New passwords do not match"],
    ["old", "longenough", "longenough", null],
  ])("current %j new %j confirm %j", (current, next, confirm, warning) => {
    expect(passwordChangeWarning(current, next, confirm)).toBe(warning);
  });

  it("names the export with the organisation's date", () => {
    // 20:00 UTC on 1 March is already 2 March in India.
    expect(dataExportFileName("Asia/Kolkata", Date.parse("2026-03-01T20:00:00Z"))).toBe("orvane-data-export-2026-03-02.zip");
    expect(dataExportFileName("Not/AZone", Date.parse("2026-03-01T20:00:00Z"))).toBe("orvane-data-export-2026-03-02.zip");
  });

  it("confirms deletion only with the exact name, ends trimmed", () => {
    expect(deleteConfirmed("  Asha Mehta ", "Asha Mehta")).toBe(true);
    expect(deleteConfirmed("asha mehta", "Asha Mehta")).toBe(false);
    expect(deleteConfirmed("", "")).toBe(false);
    expect(roleText("LABEL_PRINTER")).toBe("LABEL PRINTER");
  });
});
