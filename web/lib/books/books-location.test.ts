import { describe, expect, it } from "vitest";

import { booksHref, booksLocationHref, monthBoundsIst, periodLabel, resolveBooksLocation, returnPeriodYears, toGstPeriod, toPeriodKey } from "./books-location";

describe("books locations", () => {
  it.each([
    [{ tab: "pnl" }, { area: "accounts", section: "financials" }],
    [{ tab: "pnl", area: "gst", section: "hsn" }, { area: "accounts", section: "financials" }],
    [{ area: "ledgers" }, { area: "accounts", section: "parties" }],
    [{ area: "reconciliation" }, { area: "accounts", section: "purchase-reconciliation" }],
    [{ area: "accounts", section: "gstr2b" }, { area: "accounts", section: "input-reconciliation" }],
    [{ area: "accounts", section: "posting-queue" }, { area: "accounts", section: "posting-queue" }],
    [{ area: "gst", section: "no-such-section" }, { area: "gst", section: "registers" }],
    [{ area: "settings", section: "periods" }, { area: "setup", section: "periods" }],
    [{ area: "no-such-area" }, { area: "overview", section: "trial-balance" }],
    [{ tab: "opening" }, { area: "overview", section: "trial-balance" }],
    [{ area: "constructor" }, { area: "overview", section: "trial-balance" }],
  ])("%j opens %j", (query, expected) => {
    expect(resolveBooksLocation(query)).toEqual(expected);
  });

  it("builds links through the aliases with the period in MMYYYY", () => {
    expect(booksHref({ area: "settings", section: "periods", period: "2025-04" })).toBe("/books?area=setup&section=periods&period=042025");
    expect(booksHref({ area: "nowhere", period: "2024-13" })).toBe("/books?area=overview");
    expect(booksHref({ area: "accounts", section: "trial-balance", basePath: "/x" })).toBe("/x?area=accounts&section=trial-balance");
  });

  it("links a resolved place with its section, except in the overview, which has none", () => {
    expect(booksLocationHref({ area: "overview", section: "trial-balance" }, "042025")).toBe("/books?area=overview&period=042025");
    expect(booksLocationHref({ area: "gst", section: "hsn" }, null)).toBe("/books?area=gst&section=hsn");
  });
});

describe("return periods", () => {
  it.each([
    ["2025-04", "042025", "2025-04"],
    [" 042025 ", "042025", "2025-04"],
    ["002025", null, null],
    ["2024-13", null, null],
    ["132024", null, null],
    ["", null, null],
  ])("%j is GST period %j and period key %j", (text, gst, key) => {
    expect(toGstPeriod(text)).toBe(gst);
    expect(toPeriodKey(text)).toBe(key);
  });

  it("names the month, and leaves other text alone", () => {
    expect(periodLabel("042025")).toBe("April 2025");
    expect(periodLabel("2025-12")).toBe("December 2025");
    expect(periodLabel("all")).toBe("all");
  });

  it("bounds a month at midnight India time, December into the next year", () => {
    expect(monthBoundsIst("042025")).toEqual({ from: "2025-03-31T18:30:00.000Z", to: "2025-04-30T18:30:00.000Z" });
    expect(monthBoundsIst("122025")).toEqual({ from: "2025-11-30T18:30:00.000Z", to: "2025-12-31T18:30:00.000Z" });
    expect(monthBoundsIst("2025")).toBeNull();
  });

  it("offers the years from the current one down to 2017", () => {
    const years = returnPeriodYears(2026);
    expect(years).toHaveLength(10);
    expect(years[0]).toBe(2026);
    expect(years.at(-1)).toBe(2017);
  });
});
