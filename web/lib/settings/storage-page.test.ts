import { describe, expect, it } from "vitest";

import type { OutboxItem } from "@/lib/offline/store/local-db-types";
import { formatStorageBytes } from "@/lib/offline/sync/sync-store";

import { categoryName, formatMeasuredTime, lastSyncLine, percentOf, quotaBarState, recoveryGroups, storageUsageOf } from "./storage-page";

const NOW = Date.parse("2026-03-01T10:00:00Z");

function item(id: string, kind: OutboxItem["kind"], status: OutboxItem["status"], lastError: string | null, attempts = 1): OutboxItem {
  return { id, orgId: "o", kind, payload: {}, status, createdAt: "2026-03-01T09:59:00Z", lastError, attempts };
}

describe("quota bar", () => {
  it.each([
    ["a quota of 0", percentOf(500, 0), { fill: 0, amber: false, message: null }],
    ["below the threshold", 50, { fill: 50, amber: false, message: null }],
    ["at the threshold", 90, { fill: 90, amber: true, message: "near" }],
    ["at the limit", 100, { fill: 100, amber: true, message: "full" }],
    ["over the limit", 140, { fill: 100, amber: true, message: "full" }],
  ])("%s", (_name, percent, state) => {
    expect(quotaBarState(percent)).toEqual(state);
  });
});

describe("usage figures", () => {
  it("reads integer texts and formats sizes", () => {
    const usage = storageUsageOf({ usedBytes: "1536", quotaBytes: 10240, fileBytes: "x", measurementPending: true });
    expect([usage.usedBytes, usage.quotaBytes, usage.fileBytes, usage.measurementPending]).toEqual([1536, 10240, null, true]);
    expect([0, 1536, 10240, 1073741824].map(formatStorageBytes)).toEqual(["0 B", "1.5 KB", "10 KB", "1.0 GB"]);
    expect([categoryName("backup"), categoryName("attendance-photos"), categoryName("bill-pdfs")]).toEqual(["Cloud backups", "Attendance photos", "bill pdfs"]);
  });
});

describe("sync and measurement times", () => {
  // 20:30 UTC is the next morning in Kolkata: the shop's clock, whatever the computer's zone.
  it.each([
    ["the latest of the page's run, the kept pull and the kept run", ["2026-03-01T10:00:00Z", "2026-02-28T09:00:00Z", "2026-03-01T20:30:00Z"], "Last sync: 2 Mar 2026, 02:00 AM"],
    ["only a run kept from an earlier page", [null, undefined, "2026-03-01T20:30:00Z"], "Last sync: 2 Mar 2026, 02:00 AM"],
    ["nothing, or nothing readable", [null, "not a time", undefined], "Last sync: Never"],
  ] as const)("%s", (_case, times, line) => {
    expect(lastSyncLine(times, "Asia/Kolkata")).toBe(line);
  });

  it("shows a measured time on the shop's clock", () => {
    expect([formatMeasuredTime("2026-03-01T20:30:00Z", "Asia/Kolkata"), formatMeasuredTime(null, "Asia/Kolkata")]).toEqual(["2 Mar 2026, 02:00 AM", "—"]);
  });
});

describe("recovery groups", () => {
  it("groups failed and waiting entries by class in the fixed order, leaving done and dismissed out", () => {
    const groups = recoveryGroups(
      [
        item("1", "stock.adjust", "ERROR", "Unknown failure"),
        item("2", "sale.create", "DEAD", "Not enough stock for item"),
        item("3", "attendance.check_in", "ERROR", "x"),
        item("4", "sale.create", "PENDING", null, 0),
        item("5", "sale.create", "DONE", null),
        item("6", "sale.create", "DISMISSED", "bill number taken"),
        item("7", "sale.create", "ERROR", "Bill number already used"),
        item("8", "expense.create", "SYNCING", null),
      ],
      NOW,
    );
    expect(groups.map((group) => [group.label, group.items.map((entry) => entry.id)])).toEqual([
      ["Stock conflicts", ["2"]],
      ["Bill numbers", ["7"]],
      ["Attendance", ["3"]],
      ["Other", ["1", "4"]],
    ]);
  });
});
