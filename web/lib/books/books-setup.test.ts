import { describe, expect, it } from "vitest";

import { AUTOPILOT_SWITCHES, autopilotSwitchEditable, checklistCountText, exportJobRow, exportSizeText, promotionAdvice, setupChecklist } from "./books-setup";

const NOW = Date.parse("2026-12-14T00:00:00Z");

describe("the setup area's rules", () => {
  it.each([
    [512, "512 B"],
    [1536, "1.5 KB"],
    [1_048_575, "1024.0 KB"],
    [3 * 1_048_576, "3.0 MB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(exportSizeText(bytes)).toBe(text);
  });

  it.each([
    ["a kept job", "2027-12-14T00:00:00Z", "COMPLETED", "Retained until 14 Dec 2027", true],
    ["an expired job", "2026-12-13T00:00:00Z", "COMPLETED", "Retention expired", false],
    ["a failed job", "2027-12-14T00:00:00Z", "FAILED", "Retained until 14 Dec 2027", false],
  ])("%s", (_name, until, status, retention, download) => {
    const row = exportJobRow({ id: "j1", exportType: "TRIAL_BALANCE", format: "CSV", templateId: "CA_PACKAGE", status, fileName: "tb.csv", fileSizeBytes: 2048, checksumSha256: "a".repeat(64), retentionUntil: until }, NOW);
    expect(row).toMatchObject({ title: "TRIAL BALANCE · CSV · CA", statusLine: `${status} · tb.csv · 2.0 KB`, checksum: `SHA-256: ${"a".repeat(16)}…`, retention, canDownload: download });
  });

  it.each([
    ["FAIL", "SHADOW", "Resolve blockers before promoting. Re-run certification after fixes."],
    ["WARN", "CANARY", "PRODUCTION requires PASS (no warnings). Clear warnings first."],
    ["WARN", "SHADOW", null],
    ["PASS", "CANARY", null],
  ])("a %s certification at %s", (status, stage, warning) => {
    expect(promotionAdvice(stage, status)).toEqual({ canPromote: true, warning });
  });

  it("offers no promotion before a run or past production", () => {
    expect(promotionAdvice("SHADOW", null).canPromote).toBe(false);
    expect(promotionAdvice("PRODUCTION", "PASS").canPromote).toBe(false);
  });

  it("counts the checklist", () => {
    expect(checklistCountText(setupChecklist({ gstinConfigured: false, lastCertification: null, stage: "SHADOW" }))).toBe("0 of 6 steps done — finish before going live");
    expect(checklistCountText(setupChecklist({ gstinConfigured: true, lastCertification: "WARN", stage: "PRODUCTION" }))).toBe("3 of 6 steps done — finish before going live");
  });

  it("leaves only the first switch editable while the autopilot is off", () => {
    const editable = AUTOPILOT_SWITCHES.map((entry) => autopilotSwitchEditable(entry.key, true, false, false));
    expect(editable).toEqual([true, false, false, false, false, false, false]);
    expect(autopilotSwitchEditable("runNow", true, false, false)).toBe(false);
    expect(autopilotSwitchEditable("runNow", true, true, false)).toBe(true);
    expect(autopilotSwitchEditable("enabled", false, true, false)).toBe(false);
  });
});
