import { describe, expect, it } from "vitest";

import {
  averageSalePaise,
  canOpenReports,
  channelSettingsBody,
  dashboardSummaryPath,
  effectiveInvoiceKind,
  invoiceKindOptions,
  payoutBody,
  salesHint,
  showsChannelSection,
  summaryTiles,
  visibleReportCards,
} from "./reports-hub";

const ALL_ON = () => true;
const RANGE = { from: "2026-03-01", to: "2026-03-15" };

describe("the summary query", () => {
  it.each([
    ["today", "period=today&invoiceKind=ALL"],
    ["week", "period=week&invoiceKind=ALL"],
    ["month", "period=month&invoiceKind=ALL"],
    ["range", "from=2026-03-01&to=2026-03-15&invoiceKind=ALL"],
  ] as const)("%s asks %s", (preset, query) => {
    expect(dashboardSummaryPath(preset, RANGE, "ALL")).toBe(`/api/v1/shop/dashboard?${query}`);
  });
});

describe("the invoice types offered", () => {
  it.each([
    ["a device unlocked for retail bills", true, ["ALL", "TAX", "RETAIL"], [["ALL", "ALL"], ["TAX", "TAX"], ["RETAIL", "RETAIL"]]],
    ["a locked device, which lists tax invoices only", false, ["TAX"], [["ALL", "TAX"], ["TAX", "TAX"], ["RETAIL", "TAX"]]],
  ] as const)("%s", (_case, retailShown, offered, asked) => {
    expect(invoiceKindOptions(retailShown).map((option) => option.value)).toEqual(offered);
    expect(asked.map(([chosen]) => [chosen, effectiveInvoiceKind(chosen, retailShown)])).toEqual(asked);
  });
});

describe("the sales hint", () => {
  it.each([
    ["no invoices: no average", { salesPaise: "0", invoiceCount: 0 }, "0 invoices"],
    ["an exact average", { salesPaise: "30000", invoiceCount: 3 }, "3 invoices · avg ₹100"],
    ["half a paisa rounds up", { salesPaise: "3", invoiceCount: 2 }, "2 invoices · avg ₹0.02"],
    ["below half rounds down", { salesPaise: "10", invoiceCount: 3 }, "3 invoices · avg ₹0.03"],
    [
      "four payment methods show the three largest, largest first",
      { salesPaise: "100000", invoiceCount: 10, paymentSplit: { CASH: 2, UPI: 5, CARD: 1, CREDIT: 3 } },
      "10 invoices · avg ₹100 · UPI 5 · CREDIT 3 · CASH 2",
    ],
  ])("%s", (_case, summary, hint) => {
    expect(salesHint(summary)).toBe(hint);
  });

  it("averages beyond float precision exactly", () => {
    expect(averageSalePaise("90071992547409930", 2)).toBe(45035996273704965n);
    expect(averageSalePaise("-3", 2)).toBe(-2n);
  });
});

describe("summary tiles", () => {
  const summary = {
    salesPaise: "100000",
    invoiceCount: 2,
    profitPaise: "-500",
    netProfitPaise: "-500",
    expenseTotalPaise: "2000",
    outstandingCreditPaise: "0",
    lowStockCount: 3,
    stockValueRupees: 125000,
    recentReturnsCount: 0,
    topCustomer: { name: "Kiran", totalPaise: "50000", orderCount: 4 },
  };

  it("shows profit only with the right, and hides empty udhaar and returns", () => {
    expect(summaryTiles(summary, false).map((tile) => tile.id)).toEqual(["sales", "inventory", "top-customer"]);
    const tiles = summaryTiles(summary, true);
    expect(tiles.map((tile) => tile.id)).toEqual(["sales", "gross-profit", "net-profit", "inventory", "top-customer"]);
    expect(tiles[1]).toMatchObject({ hint: "Expenses ₹20", negative: true });
    expect(tiles[3]).toMatchObject({ value: "3 low stock", hint: "Stock value ₹1,25,000" });
    // Through the money module's one formatter: never more than two decimals, however the server's number came out.
    expect(summaryTiles({ ...summary, stockValueRupees: 229423971.5049999 }, true)[3]?.hint).toBe("Stock value ₹22,94,23,971.5");
    expect(tiles[4]).toMatchObject({ value: "Kiran", hint: "₹500 · 4 orders" });
  });

  it("says the profit is not known offline, never ₹0, when the device cannot cost every line", () => {
    const tiles = summaryTiles({ ...summary, profitPaise: null, netProfitPaise: null }, true);
    expect(tiles.filter((tile) => tile.id.endsWith("profit")).map((tile) => tile.value)).toEqual(["Not known offline", "Not known offline"]);
  });
});

describe("access and cards", () => {
  it.each([
    ["OWNER", ALL_ON, true],
    ["PARTNER", ALL_ON, false],
    ["CASHIER", ALL_ON, false],
    ["OWNER", (key: string) => key === "shop_activity", true],
    ["OWNER", () => false, false],
  ])("%s opens reports: %#", (role, moduleOn, allowed) => {
    expect(canOpenReports(role, moduleOn)).toBe(allowed);
  });

  it("keeps the card table whole and offers only cards whose page exists, dimmed while their module is off", () => {
    const everything = new Set(["/reports/analytics", "/expenses/report", "/reports/engagement/wallet", "/inventory", "/udhaar"]);
    expect(visibleReportCards("OWNER", ALL_ON, everything).map((card) => card.id)).toEqual([
      "analytics",
      "profit",
      "engagement-wallet",
      "products",
      "payment-reminders",
    ]);
    // A viewer holds neither sales nor profit rights: only engagement cards stay.
    expect(visibleReportCards("VIEWER", ALL_ON, everything).map((card) => card.id)).toEqual(["engagement-wallet"]);
    expect(visibleReportCards("OWNER", (key) => key !== "shop_inventory")).toEqual([expect.objectContaining({ id: "products", enabled: false, colour: "violet" })]);
  });
});

describe("delivery channels", () => {
  it("shows for restaurants among the business types, to roles that see profit", () => {
    expect(showsChannelSection(["SHOPKEEPER", "RESTAURANT"], "OWNER")).toBe(true);
    expect(showsChannelSection(["SHOPKEEPER"], "OWNER")).toBe(false);
    expect(showsChannelSection(["RESTAURANT"], "CASHIER")).toBe(false);
  });

  it("sends amounts in whole paise and refuses bad ones", () => {
    expect(channelSettingsBody({ swiggyCommissionPercent: "18", zomatoCommissionPercent: "", packagingChargeRupees: "12.345" })).toEqual({
      swiggyCommissionPercent: 18,
      zomatoCommissionPercent: 22,
      packagingChargePaise: 1235,
    });
    expect(channelSettingsBody({ swiggyCommissionPercent: "120", zomatoCommissionPercent: "22", packagingChargeRupees: "0" })).toBe(
      "Commission must be between 0 and 100",
    );
    expect(
      payoutBody({ channel: "ZOMATO", periodStart: "2026-03-01", periodEnd: "2026-03-15", gross: "1000.10", commission: "", net: "780.5" }),
    ).toEqual({ channel: "ZOMATO", periodStart: "2026-03-01", periodEnd: "2026-03-15", grossPaise: 100010, commissionPaise: 0, netPayoutPaise: 78050 });
  });
});
