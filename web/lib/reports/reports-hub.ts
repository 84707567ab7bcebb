// The reports hub: who may open it, the period it asks for, the summary
// tiles and their hints, the report cards, and the restaurant channel
// section's rules.
import { roleHasPermission } from "@/lib/access/org-permissions";
import { mayOpenReportsHub } from "@/lib/access/route-guard";
import { formatPaise, formatRupees, toPaiseBigInt } from "@/lib/money/money";

import { monthToDateRange } from "./report-dates";

export const REPORTS_TEXTS = {
  title: "Reports",
  subtitle: "Profit, customers, inventory, and audit reports — color-coded at a glance.",
  unavailableTitle: "Reports unavailable",
  unavailableBody: "Enable shop modules and ensure your role has sales or profit access.",
  periodSummary: "Period summary",
  invoiceType: "Invoice type",
  noSummary: "No summary data for this period.",
  loadingSummary: "Loading summary...",
  sales: "Sales",
  grossProfit: "Gross profit",
  netProfit: "Net profit",
  // The device answers profit as null while a line's cost is unknown to it.
  profitUnknownOffline: "Not known offline",
  inventory: "Inventory",
  udhaar: "Udhaar outstanding",
  returns: "Returns (7 days)",
  topCustomer: "Top customer (all time)",
  invoices: (count: number) => `${count} invoices`,
  average: (amount: string) => ` · avg ${amount}`,
  expenses: (amount: string) => `Expenses ${amount}`,
  lowStock: (count: number) => `${count} low stock`,
  stockValue: (amount: string) => `Stock value ${amount}`,
  topCustomerHint: (amount: string, orders: number) => `${amount} · ${orders} orders`,
  moduleOff: "Enable the module in Organization settings.",
  productPerformance: "Product performance",
  openInventory: "Open inventory",
  from: "From",
  to: "To",
} as const;

export const PERIOD_PRESETS = [
  { value: "today", label: "Today" },
  { value: "week", label: "This week" },
  { value: "month", label: "This month" },
  { value: "range", label: "Range" },
] as const;
export type PeriodPreset = (typeof PERIOD_PRESETS)[number]["value"];
export const DEFAULT_PERIOD_PRESET: PeriodPreset = "month";

export const INVOICE_KIND_OPTIONS = [
  { value: "ALL", label: "All bills" },
  { value: "TAX", label: "Tax invoices" },
  { value: "RETAIL", label: "Retail bills" },
] as const;
export type InvoiceKindFilter = (typeof INVOICE_KIND_OPTIONS)[number]["value"];

/**
 * The invoice types the summary offers. Retail bills are listed only on a
 * device unlocked for them (Developer Mode); elsewhere the summary counts the
 * tax invoices alone, so that every figure is made of bills the lists show.
 */
export function invoiceKindOptions(retailShown: boolean): ReadonlyArray<(typeof INVOICE_KIND_OPTIONS)[number]> {
  return retailShown ? INVOICE_KIND_OPTIONS : INVOICE_KIND_OPTIONS.filter((option) => option.value === "TAX");
}

/** The type the summary asks for: the chosen one where it is offered, else the first offered. */
export function effectiveInvoiceKind(chosen: InvoiceKindFilter, retailShown: boolean): InvoiceKindFilter {
  const offered = invoiceKindOptions(retailShown);
  return offered.some((option) => option.value === chosen) ? chosen : (offered[0]?.value ?? "TAX");
}

export interface DateRange {
  from: string;
  to: string;
}

/** The range a "Range" choice starts from: the first of this month to today, on the organisation's calendar. */
export function defaultReportRange(now: Date, timeZone: string): DateRange {
  return monthToDateRange(now, timeZone);
}

/** The period part of a summary query: period=<preset>, or from/to (and no period) for a range. */
export function periodQuery(preset: PeriodPreset, range: DateRange): Record<string, string> {
  return preset === "range" ? { from: range.from, to: range.to } : { period: preset };
}

export function dashboardSummaryPath(preset: PeriodPreset, range: DateRange, invoiceKind: InvoiceKindFilter): string {
  const query = new URLSearchParams({ ...periodQuery(preset, range), invoiceKind });
  return `/api/v1/shop/dashboard?${query.toString()}`;
}

// ---------------------------------------------------------------------------
// Access

export const REPORT_MODULE_KEYS = ["shop_sales", "shop_expenses", "shop_inventory", "shop_activity"] as const;

export function canOpenReports(role: string | null | undefined, moduleOn: (key: string) => boolean): boolean {
  return mayOpenReportsHub(role) && REPORT_MODULE_KEYS.some((key) => moduleOn(key));
}

// ---------------------------------------------------------------------------
// Summary

export interface ShopDashboardSummary {
  salesPaise?: string | null;
  invoiceCount?: number | null;
  profitPaise?: string | null;
  netProfitPaise?: string | null;
  expenseTotalPaise?: string | null;
  outstandingCreditPaise?: string | null;
  lowStockCount?: number | null;
  stockValueRupees?: number | null;
  recentReturnsCount?: number | null;
  paymentSplit?: Record<string, number> | null;
  topCustomer?: { name: string; totalPaise: string; orderCount: number } | null;
}

/**
 * The average sale in whole paise, exact: sales / invoices in integers,
 * rounded half up (away from zero for a negative total). Null without invoices.
 */
export function averageSalePaise(salesPaise: string | null | undefined, invoiceCount: number | null | undefined): bigint | null {
  const count = BigInt(Math.max(0, Math.trunc(invoiceCount ?? 0)));
  if (count === 0n) return null;
  const total = toPaiseBigInt(salesPaise ?? "0");
  const magnitude = total < 0n ? -total : total;
  const rounded = (2n * magnitude + count) / (2n * count);
  return total < 0n ? -rounded : rounded;
}

/** "<n> invoices[ · avg <amount>][ · <method> <value> · ...]" with the three largest payment-split entries. */
export function salesHint(summary: ShopDashboardSummary): string {
  const count = summary.invoiceCount ?? 0;
  let hint = REPORTS_TEXTS.invoices(count);
  const average = averageSalePaise(summary.salesPaise, count);
  if (average !== null) hint += REPORTS_TEXTS.average(formatPaise(average));
  const split = Object.entries(summary.paymentSplit ?? {})
    .filter(([, value]) => Number.isFinite(value))
    .sort(([methodA, a], [methodB, b]) => b - a || methodA.localeCompare(methodB))
    .slice(0, 3)
    .map(([method, value]) => `${method} ${value}`);
  if (split.length > 0) hint += ` · ${split.join(" · ")}`;
  return hint;
}

export interface SummaryTile {
  id: string;
  label: string;
  value: string;
  hint: string | null;
  negative: boolean;
}

function isNegative(paise: string | null | undefined): boolean {
  return toPaiseBigInt(paise ?? "0") < 0n;
}

function moneyTile(id: string, label: string, paise: string | null | undefined, hint: string | null = null): SummaryTile {
  const value = paise === null ? REPORTS_TEXTS.profitUnknownOffline : formatPaise(paise ?? "0");
  return { id, label, value, hint, negative: isNegative(paise) };
}

export function summaryTiles(summary: ShopDashboardSummary, canViewProfit: boolean): SummaryTile[] {
  const tiles: SummaryTile[] = [moneyTile("sales", REPORTS_TEXTS.sales, summary.salesPaise, salesHint(summary))];
  if (canViewProfit) {
    const expenses = toPaiseBigInt(summary.expenseTotalPaise ?? "0");
    tiles.push(
      moneyTile(
        "gross-profit",
        REPORTS_TEXTS.grossProfit,
        summary.profitPaise,
        expenses !== 0n ? REPORTS_TEXTS.expenses(formatPaise(expenses)) : null,
      ),
      moneyTile("net-profit", REPORTS_TEXTS.netProfit, summary.netProfitPaise),
    );
  }
  const stockValue = summary.stockValueRupees ?? 0;
  tiles.push({
    id: "inventory",
    label: REPORTS_TEXTS.inventory,
    value: REPORTS_TEXTS.lowStock(summary.lowStockCount ?? 0),
    hint: stockValue > 0 ? REPORTS_TEXTS.stockValue(formatRupees(stockValue)) : null,
    negative: false,
  });
  if (toPaiseBigInt(summary.outstandingCreditPaise ?? "0") > 0n) {
    tiles.push(moneyTile("udhaar", REPORTS_TEXTS.udhaar, summary.outstandingCreditPaise));
  }
  if ((summary.recentReturnsCount ?? 0) > 0) {
    tiles.push({ id: "returns", label: REPORTS_TEXTS.returns, value: String(summary.recentReturnsCount), hint: null, negative: false });
  }
  if (summary.topCustomer) {
    const top = summary.topCustomer;
    tiles.push({
      id: "top-customer",
      label: REPORTS_TEXTS.topCustomer,
      value: top.name,
      hint: REPORTS_TEXTS.topCustomerHint(formatPaise(top.totalPaise), top.orderCount),
      negative: false,
    });
  }
  return tiles;
}

// ---------------------------------------------------------------------------
// Report cards

export type CardColour = "cyan" | "violet" | "emerald" | "indigo" | "blue" | "rose" | "amber" | "orange";

export interface ReportCard {
  id: string;
  title: string;
  description: string;
  target: string;
  module: string;
  permission: string;
  colour: CardColour;
}

export const REPORT_CARDS: readonly ReportCard[] = [
  { id: "analytics", title: "Interactive analytics", description: "Live charts — sales trend, payments, staff, top items, period comparison, sale register, Power BI export.", target: "/reports/analytics", module: "shop_sales", permission: "shop.sales", colour: "cyan" },
  { id: "timing", title: "Sales timing analytics", description: "Peak hours, busiest days, and bill counts with hourly and daily charts.", target: "/reports/timing", module: "shop_sales", permission: "shop.sales", colour: "violet" },
  { id: "profit", title: "Profit & expenses", description: "Revenue, gross profit, expenses by category, and net profit for any date range.", target: "/expenses/report", module: "shop_expenses", permission: "shop.profit.view", colour: "emerald" },
  { id: "customers", title: "Top customers", description: "Rank customers by spend, order count, or items purchased.", target: "/customers/top", module: "shop_sales", permission: "shop.sales", colour: "indigo" },
  { id: "engagement-membership", title: "Membership", description: "Active members, expiring soon, and enrollment activity.", target: "/reports/engagement/membership", module: "shop_membership", permission: "engagement.membership.view", colour: "blue" },
  { id: "engagement-loyalty", title: "Loyalty points", description: "Points issued vs redeemed and outstanding balances.", target: "/reports/engagement/loyalty", module: "shop_loyalty", permission: "engagement.loyalty.view", colour: "rose" },
  { id: "engagement-wallet", title: "Store wallet", description: "Wallet top-ups, debits, and outstanding liability.", target: "/reports/engagement/wallet", module: "shop_wallet", permission: "engagement.wallet.view", colour: "amber" },
  { id: "engagement-gift-cards", title: "Gift cards", description: "Issued, redeemed, and outstanding gift card balance.", target: "/reports/engagement/gift-cards", module: "shop_gift_cards", permission: "engagement.giftcard.view", colour: "orange" },
  { id: "products", title: "Product performance", description: "Top and slow movers, stock snapshot, and inventory value.", target: "/inventory", module: "shop_inventory", permission: "shop.sales", colour: "violet" },
  { id: "stock", title: "Stock report", description: "Printable SKU list with quantities, low-stock flags, and expiry dates.", target: "/inventory/report", module: "shop_inventory", permission: "shop.sales", colour: "cyan" },
  { id: "activity", title: "Activity trail", description: "Owner audit log of shop actions — sales, inventory, and settings changes.", target: "/activity", module: "shop_activity", permission: "shop.sales", colour: "indigo" },
  { id: "cash-count", title: "Cash denomination", description: "Count notes and coins at opening or closing, with variance vs expected drawer cash.", target: "/cash-count", module: "shop_expenses", permission: "shop.profit.view", colour: "emerald" },
  { id: "payment-reminders", title: "Payment reminders", description: "Daily udhaar alerts and one-tap WhatsApp reminders for outstanding customers.", target: "/udhaar", module: "shop_udhaar", permission: "shop.sales", colour: "rose" },
];

/** Shop sub-paths that have a page in this build; cards leading elsewhere are not offered. */
export const BUILT_REPORT_TARGETS: ReadonlySet<string> = new Set(["/inventory"]);

export interface ShownReportCard extends ReportCard {
  enabled: boolean;
}

/**
 * The cards a role sees: a profit card only with shop.profit.view, a sales
 * card only with shop.sales, engagement cards always; then only those whose
 * page exists, each dimmed while its module is off.
 */
export function visibleReportCards(
  role: string | null | undefined,
  moduleOn: (key: string) => boolean,
  builtTargets: ReadonlySet<string> = BUILT_REPORT_TARGETS,
): ShownReportCard[] {
  return REPORT_CARDS.filter((card) => {
    if (card.permission === "shop.profit.view" || card.permission === "shop.sales") return roleHasPermission(role, card.permission);
    return true;
  })
    .filter((card) => builtTargets.has(card.target))
    .map((card) => ({ ...card, enabled: moduleOn(card.module) }));
}

// ---------------------------------------------------------------------------
// Online channels (restaurants)

export const CHANNEL_TEXTS = {
  title: "Swiggy / Zomato channels",
  subtitle: "Online order sales split and payout reconciliation",
  salesByChannel: "Sales by channel",
  channel: "Channel",
  orders: "Orders",
  gross: "Gross",
  commission: "Commission",
  net: "Net",
  noSales: "No channel sales in this period.",
  settings: "Channel settings",
  swiggyPercent: "Swiggy commission %",
  zomatoPercent: "Zomato commission %",
  packaging: "Packaging charge (₹)",
  saveSettings: "Save settings",
  recordPayout: "Record payout reconciliation",
  periodStart: "Period start",
  periodEnd: "Period end",
  grossPayout: "Gross payout (₹)",
  commissionRupees: "Commission (₹)",
  netReceived: "Net received (₹)",
  savePayout: "Save payout record",
  recentPayouts: "Recent payout records",
  period: "Period",
  netPayout: "Net payout",
  status: "Status",
  loading: "Loading channel reports...",
  percentRange: "Commission must be between 0 and 100",
  amountInvalid: "Enter amounts of 0 or more",
} as const;

export const DELIVERY_CHANNELS = ["SWIGGY", "ZOMATO", "OTHER_AGGREGATOR"] as const;
export type DeliveryChannel = (typeof DELIVERY_CHANNELS)[number];

export function channelLabel(channel: string): string {
  return channel.replace(/_/g, " ");
}

export function showsChannelSection(businessTypes: readonly string[], role: string | null | undefined): boolean {
  return businessTypes.includes("RESTAURANT") && roleHasPermission(role, "shop.profit.view");
}

/** Rupees typed into a field as whole paise, round(100 × rupees); null for blank or not a non-negative amount. */
export function rupeesFieldToPaise(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const value = Number(trimmed);
  return Number.isFinite(value) && value >= 0 ? Math.round(100 * value) : null;
}

export interface ChannelSettingsForm {
  swiggyCommissionPercent: string;
  zomatoCommissionPercent: string;
  packagingChargeRupees: string;
}

export function channelSettingsBody(
  form: ChannelSettingsForm,
): { swiggyCommissionPercent: number; zomatoCommissionPercent: number; packagingChargePaise: number } | string {
  const percent = (text: string) => {
    const value = Number(text.trim() === "" ? "22" : text);
    return Number.isFinite(value) && value >= 0 && value <= 100 ? value : null;
  };
  const swiggy = percent(form.swiggyCommissionPercent);
  const zomato = percent(form.zomatoCommissionPercent);
  if (swiggy === null || zomato === null) return CHANNEL_TEXTS.percentRange;
  const packaging = form.packagingChargeRupees.trim() === "" ? 0 : rupeesFieldToPaise(form.packagingChargeRupees);
  if (packaging === null) return CHANNEL_TEXTS.amountInvalid;
  return { swiggyCommissionPercent: swiggy, zomatoCommissionPercent: zomato, packagingChargePaise: packaging };
}

export interface PayoutForm {
  channel: DeliveryChannel;
  periodStart: string;
  periodEnd: string;
  gross: string;
  commission: string;
  net: string;
}

export function canSavePayout(form: PayoutForm): boolean {
  return form.gross.trim() !== "" && form.net.trim() !== "";
}

export function payoutBody(form: PayoutForm) {
  const grossPaise = rupeesFieldToPaise(form.gross);
  const netPayoutPaise = rupeesFieldToPaise(form.net);
  const commissionPaise = form.commission.trim() === "" ? 0 : rupeesFieldToPaise(form.commission);
  if (grossPaise === null || netPayoutPaise === null || commissionPaise === null) return CHANNEL_TEXTS.amountInvalid;
  return { channel: form.channel, periodStart: form.periodStart, periodEnd: form.periodEnd, grossPaise, commissionPaise, netPayoutPaise };
}

/** "<start> – <end>" in en-IN dates. */
export function payoutPeriodText(start: string, end: string): string {
  const show = (day: string) => {
    const date = new Date(`${day.slice(0, 10)}T00:00:00Z`);
    return Number.isNaN(date.getTime()) ? day : date.toLocaleDateString("en-IN", { timeZone: "UTC" });
  };
  return `${show(start)} – ${show(end)}`;
}
