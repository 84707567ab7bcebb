import { describe, expect, it } from "vitest";

import { zonedTimeRange } from "@/lib/vocabulary/zoned-dates";

import {
  describeLabelHistoryFilter,
  filterLabelHistory,
  groupLabelHistoryByDay,
  isBundleCorrectable,
  labelHistoryDateRange,
  matchesLabelHistoryQuery,
  type LabelHistoryFilter,
  type LabelHistoryRow,
} from "./label-history";

// 14 Dec 2026, 01:30 UTC = 07:00 in Kolkata. The UTC date is the same here,
// so the rows below also straddle Kolkata's midnight (18:30 UTC) to tell the
// zones apart.
const NOW = new Date("2026-12-14T01:30:00.000Z");
const ZONE = "Asia/Kolkata";

function row(code: string, printedAt: string | null, receivedAt: string | null = null, over: Partial<LabelHistoryRow> = {}): LabelHistoryRow {
  return { itemName: "Brake Pad (Front)", sku: "BP-1", bundleCode: code, printedAt, receivedAt, inventoryItemId: "item-1", ...over };
}

const ROWS = [
  row("today-early", "2026-12-13T19:00:00.000Z"), // 14 Dec 00:30 IST, 13 Dec in UTC
  row("yesterday-late", "2026-12-13T18:00:00.000Z"), // 13 Dec 23:30 IST
  row("four-days", "2026-12-10T06:00:00.000Z"),
  row("five-days", "2026-12-09T06:00:00.000Z"),
  row("last-month-received-today", "2026-11-20T06:00:00.000Z", "2026-12-14T01:00:00.000Z"),
  row("never", null),
];

function codes(filter: Partial<LabelHistoryFilter>): string[] {
  return filterLabelHistory(ROWS, { preset: "all", basis: "either", timeZone: ZONE, now: NOW, ...filter }).map((entry) => entry.bundleCode);
}

describe("date ranges", () => {
  it.each([
    ["today", null, null, null, { from: "2026-12-14", to: "2026-12-14" }],
    ["5d", null, null, null, { from: "2026-12-10", to: "2026-12-14" }],
    ["month", null, null, null, { from: "2026-12-01", to: "2026-12-14" }],
    ["day", "2026-12-03", null, null, { from: "2026-12-03", to: "2026-12-03" }],
    ["day", "2026-02-30", null, null, null],
    ["range", null, "2026-12-09", "2026-12-01", { from: "2026-12-01", to: "2026-12-09" }],
    ["range", null, "2026-12-09", "", null],
    ["all", null, null, null, null],
    ["week", null, null, null, null],
  ])("%s %s %s %s", (preset, day, from, to, range) => {
    expect(labelHistoryDateRange(preset, day, from, to, "2026-12-14")).toEqual(range);
  });

  it("ends a time window at the last millisecond of its minute, on the zone's clock", () => {
    expect(zonedTimeRange("2026-12-14", "09:00", "18:30", ZONE)).toEqual({
      start: Date.parse("2026-12-14T03:30:00.000Z"),
      end: Date.parse("2026-12-14T13:00:59.999Z"),
    });
    expect(zonedTimeRange("2026-12-14", "", "", ZONE)?.end).toBe(Date.parse("2026-12-14T18:29:59.999Z"));
  });
});

describe("the product query", () => {
  it.each([
    ["", true],
    ["brake", true],
    ["BP-1", true],
    ["brake pad (front) (bp", true],
    ["pad front", true],
    ["pad brake", true],
    ["pad clutch", false],
    ["p b", false],
    ["today-early", true],
  ])("%s matches: %s", (query, matches) => {
    expect(matchesLabelHistoryQuery(query, row("today-early", null))).toBe(matches);
  });
});

describe("filtering history", () => {
  it("reads today on Kolkata's calendar and counts a bundle received today under either date", () => {
    expect(codes({ preset: "today" })).toEqual(["today-early", "last-month-received-today"]);
    expect(codes({ preset: "today", basis: "printed" })).toEqual(["today-early"]);
    expect(codes({ preset: "5d", basis: "printed" })).toEqual(["today-early", "yesterday-late", "four-days"]);
  });

  it("keeps every dated row for all, and none for an incomplete range", () => {
    expect(codes({})).toHaveLength(5);
    expect(codes({ preset: "range", from: "2026-12-01", to: "" })).toEqual([]);
    expect(codes({ preset: "day", day: "bad" })).toEqual([]);
  });

  it("applies a time window to the day of each row in a range", () => {
    expect(codes({ preset: "range", from: "2026-12-01", to: "2026-12-14", basis: "printed", fromTime: "00:00", toTime: "06:00" })).toEqual(["today-early"]);
    expect(codes({ preset: "today", basis: "either", fromTime: "06:00" })).toEqual(["last-month-received-today"]);
  });

  it("filters by product and query", () => {
    const rows = [...ROWS, row("spark", "2026-12-14T00:00:00.000Z", null, { itemName: "Spark Plug", sku: "SP-4", inventoryItemId: "item-2" })];
    expect(filterLabelHistory(rows, { preset: "all", basis: "printed", productId: "item-2", timeZone: ZONE, now: NOW }).map((entry) => entry.bundleCode)).toEqual(["spark"]);
    expect(filterLabelHistory(rows, { preset: "today", basis: "printed", query: "plug spark", timeZone: ZONE, now: NOW }).map((entry) => entry.bundleCode)).toEqual(["spark"]);
  });

  it("describes the filters", () => {
    expect(describeLabelHistoryFilter({ preset: "range", basis: "either", from: "2026-12-01", to: "2026-12-09", query: "pad", fromTime: "09:00" })).toBe(
      "Print or received date · 2026-12-01 → 2026-12-09 · Product “pad” · 09:00–23:59",
    );
  });
});

describe("day groups", () => {
  it("groups by the Kolkata date of the basis, newest first, skipping undated rows", () => {
    const days = groupLabelHistoryByDay(ROWS, "either", ZONE);
    expect(days.map((day) => [day.date, day.rows.map((entry) => entry.bundleCode)])).toEqual([
      ["2026-12-14", ["today-early"]],
      ["2026-12-13", ["yesterday-late"]],
      ["2026-12-10", ["four-days"]],
      ["2026-12-09", ["five-days"]],
      ["2026-11-20", ["last-month-received-today"]],
    ]);
    expect(groupLabelHistoryByDay(ROWS, "received", ZONE).map((day) => day.date)).toEqual(["2026-12-14"]);
  });
});

describe("the correction window", () => {
  const now = Date.parse("2026-12-14T12:00:00.000Z");
  it.each([
    ["printed 23 hours ago", "2026-12-13T13:00:00.000Z", true, true],
    ["printed exactly 24 hours ago", "2026-12-13T12:00:00.000Z", true, true],
    ["printed 25 hours ago", "2026-12-13T11:00:00.000Z", true, false],
    ["an unreadable time", "yesterday", true, false],
    ["without the right to correct", "2026-12-14T11:00:00.000Z", false, false],
  ])("%s", (_name, printedAt, mayCorrect, correctable) => {
    expect(isBundleCorrectable(printedAt, mayCorrect, now)).toBe(correctable);
  });
});
