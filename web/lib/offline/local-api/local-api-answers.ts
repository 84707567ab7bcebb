// Answers of the local API built from the organisation's stored records:
// invoice lists, the dashboard, purchases, staff, the attendance board and the
// activity log. Pure functions of the records, the branch and the clock; the
// local API reads the store and hands them what they need.

import type { JsonObject, SaleListItem, StockTotals } from "../store/local-db-types";
import { toPaiseBigInt } from "../../money/money";
import type { CursorPage } from "../store/cursor-page";
import { attendanceStatus, formatClockTime, formatElapsed } from "@/lib/staff/attendance-time";
import { isJsonObject } from "../store/local-db-types";
import { numberOrNull as numberField } from "@/lib/money/loose-numbers";
import { textField } from "../store/record-fields";
import { toSaleListItem } from "@/lib/invoices/invoice-doc";
import { billBarcodeNamesBill, isBillBarcodeValue } from "@/lib/printing/barcode-values";
import { newestFirst, pageAfterCursor } from "../writes/offline-returns";
import { calendarDateIn } from "../writes/offline-writes";
import { ALL_BRANCHES_ID } from "../../contract/server-contract";
import { toPurchaseRow as purchaseRowOf } from "../../contract/local-routes-contract";
import { monthDayKeys, shiftDayKey, zonedInstantMs } from "../../vocabulary/zoned-dates";

export const LOCAL_ANSWER_TEXTS = {
  today: "Today",
  thisWeek: "This week",
  thisMonth: "This month",
  rangeSeparator: " – ",
  pendingSyncNote: " (pending sync)",
  invoice: (number: string) => `Invoice ${number}`,
  returnReceipt: (number: string) => `Return ${number}`,
  purchase: (number: string) => `Purchase ${number}`,
  expense: "Expense",
  pos: "POS",
  shop: "Shop",
  you: "You",
  supplier: "Supplier",
  staff: "Staff",
  actionLabel: "Action",
  moduleLabel: "Module",
} as const;

const DAY_MS = 86_400_000;

function clampLimit(value: unknown, max: number, fallback: number): number {
  const parsed = numberField(value);
  if (parsed === null) return fallback;
  return Math.min(max, Math.max(1, Math.trunc(parsed)));
}

function timeOf(value: unknown): number | null {
  const time = Date.parse(textField(value));
  return Number.isNaN(time) ? null : time;
}

// ---------------------------------------------------------------------------
// Calendar days in the organisation's time zone


/** Local wall-clock time minus UTC, in ms, at the instant. */
/** The instant at which the calendar day "YYYY-MM-DD" starts in the zone. */
export function zonedDayStart(day: string, timeZone: string): number {
  return zonedInstantMs(day, 0, timeZone);
}

const ISO_DAY = /^\d{4}-\d{2}-\d{2}$/;

function dayLabel(day: string, withYear: boolean): string {
  const [year, month, date] = day.split("-").map(Number);
  return new Intl.DateTimeFormat("en-IN", {
    day: "numeric",
    month: "short",
    ...(withYear ? { year: "numeric" } : {}),
    timeZone: "UTC",
  }).format(Date.UTC(year ?? 1970, (month ?? 1) - 1, date ?? 1));
}

export interface DashboardBounds {
  start: number;
  end: number;
  label: string;
}

export interface DashboardRange {
  from?: string | null;
  to?: string | null;
}

/** The period's first and last instant (inclusive) and its label, by the organisation's calendar. */
export function resolveShopDashboardBounds(
  period: string,
  date: string | null | undefined,
  { from, to }: DashboardRange,
  now: Date,
  timeZone: string,
): DashboardBounds {
  const today = calendarDateIn(now, timeZone);
  const endOf = (day: string) => zonedDayStart(shiftDayKey(day, 1), timeZone) - 1;
  if (period === "range" && from && to && ISO_DAY.test(from) && ISO_DAY.test(to)) {
    return {
      start: zonedDayStart(from, timeZone),
      end: endOf(to),
      label: `${dayLabel(from, false)}${LOCAL_ANSWER_TEXTS.rangeSeparator}${dayLabel(to, true)}`,
    };
  }
  if (period === "date" && date && ISO_DAY.test(date)) {
    return { start: zonedDayStart(date, timeZone), end: endOf(date), label: dayLabel(date, true) };
  }
  if (period === "week") {
    const weekday = new Date(`${today}T00:00:00Z`).getUTCDay();
    const monday = shiftDayKey(today, -((weekday + 6) % 7));
    return { start: zonedDayStart(monday, timeZone), end: endOf(today), label: LOCAL_ANSWER_TEXTS.thisWeek };
  }
  if (period === "month") {
    return { start: zonedDayStart(`${today.slice(0, 8)}01`, timeZone), end: endOf(today), label: LOCAL_ANSWER_TEXTS.thisMonth };
  }
  return { start: zonedDayStart(today, timeZone), end: endOf(today), label: LOCAL_ANSWER_TEXTS.today };
}

// ---------------------------------------------------------------------------
// Sales

/** Rows without a branch belong to every branch; "all" or no branch filters nothing. */
export function inSaleBranch(record: JsonObject, branchId: string | null): boolean {
  if (!branchId || branchId === ALL_BRANCHES_ID) return true;
  const rowBranch = textField(record.branchId);
  return rowBranch === "" || rowBranch === branchId;
}

export interface InvoiceFilter {
  kind: "TAX" | "RETAIL" | null;
  branchId: string | null;
  customerId: string | null;
  q: string;
}

function invoiceKindOf(sale: JsonObject): "TAX" | "RETAIL" {
  return sale.invoiceKind === "RETAIL" ? "RETAIL" : "TAX";
}

/** Whether a list of the filter shows the sale (kind, branch, customer, and the search text in its list row). */
export function invoiceFilterAccepts(filter: InvoiceFilter): (sale: JsonObject) => boolean {
  const query = filter.q.trim().toLowerCase();
  return (sale) => {
    if (!isJsonObject(sale)) return false;
    if (filter.kind && invoiceKindOf(sale) !== filter.kind) return false;
    if (!inSaleBranch(sale, filter.branchId)) return false;
    if (filter.customerId && textField(sale.customerId) !== filter.customerId) return false;
    if (!query) return true;
    const row = toSaleListItem(sale);
    // A printed bill's barcode scanned into the search finds that bill.
    if (billBarcodeNamesBill(query, row.billNumber, invoiceKindOf(sale))) return true;
    const haystack = [row.billNumber, row.customerName, row.customerPhone].map((value) => (value ?? "").toLowerCase());
    return haystack.some((value) => value.includes(query));
  };
}

/** The sales a list shows, as list rows, newest first. */
export function filterInvoiceRows(sales: readonly JsonObject[], filter: InvoiceFilter): SaleListItem[] {
  const accepts = invoiceFilterAccepts(filter);
  return sales
    .filter(accepts)
    .map(toSaleListItem)
    .sort((left, right) => newestFirst(left as unknown as JsonObject, right as unknown as JsonObject));
}

export const SALE_LOOKUP_TEXTS = {
  noInvoiceForBill: "No invoice found for this bill number",
  invalidBillBarcode: "Invalid bill barcode",
  noInvoiceForBillBarcode: "No invoice found for this bill barcode",
} as const;

/** Twelve digits and nothing else: what a scanner reads off a printed bill's barcode. */
function isBarcodeScan(text: string): boolean {
  return /^\d{12}$/.test(text);
}

/** How the lookup reads the device's bills: through their indexes, never a walk of every bill. */
export interface SaleLookupReads {
  byNumber(billNumber: string): Promise<JsonObject | undefined>;
  /** The sales whose number ends in the digits the scanned barcode carries (any kind). */
  byBarcode(code: string): Promise<JsonObject[]>;
}

/**
 * The bill a return or exchange starts from: by its number (any case), else,
 * for a scanned bill barcode, by the barcode its receipt printed. Throws the
 * server's texts for a miss.
 */
export async function saleForLookup(reads: SaleLookupReads, text: string): Promise<JsonObject> {
  const wanted = text.trim();
  const byNumber = wanted ? await reads.byNumber(wanted) : undefined;
  if (byNumber) return byNumber;
  if (!isBarcodeScan(wanted)) throw new Error(SALE_LOOKUP_TEXTS.noInvoiceForBill);
  if (!isBillBarcodeValue(wanted)) throw new Error(SALE_LOOKUP_TEXTS.invalidBillBarcode);
  // The barcode holds only the number's last ten digits: of the bills that
  // share them (other series, other years), the newest of the scanned kind.
  const [byBarcode] = (await reads.byBarcode(wanted))
    .filter((sale) => billBarcodeNamesBill(wanted, sale.billNumber, invoiceKindOf(sale)))
    .sort(newestFirst);
  if (!byBarcode) throw new Error(SALE_LOOKUP_TEXTS.noInvoiceForBillBarcode);
  return byBarcode;
}

export function invoiceListPage(
  sales: readonly JsonObject[],
  filter: InvoiceFilter,
  limit: unknown,
  cursor: string | null,
): CursorPage<SaleListItem> {
  return pageAfterCursor(filterInvoiceRows(sales, filter), cursor, invoiceListLimit(limit), (row) => row.id);
}

/** The rows one invoice list page holds: 1..100, 25 by default. */
export function invoiceListLimit(limit: unknown): number {
  return clampLimit(limit, 100, 25);
}

export interface ListPage {
  items: JsonObject[];
  nextCursor: string | null;
  hasMore: boolean;
}

/**
 * A server invoice page with the device's pending sales on top. The cursor
 * handed on is the last kept row that came from the server whenever one was
 * kept: the server cannot continue after a bill it has not seen yet.
 */
export function mergePendingIntoPage(page: ListPage, pending: readonly SaleListItem[], limitValue: unknown): ListPage {
  const onPage = new Set(page.items.map((item) => textField(item.id)));
  const additions = pending.filter((row) => !onPage.has(row.id));
  if (additions.length === 0) return page;
  const limit = clampLimit(limitValue, 100, 25);
  const merged = [...(additions as unknown as JsonObject[]), ...page.items].sort(newestFirst);
  const hasMore = merged.length > limit || page.hasMore;
  const kept = merged.slice(0, limit);
  let nextCursor: string | null = null;
  if (hasMore) {
    const lastServerRow = [...kept].reverse().find((item) => onPage.has(textField(item.id)));
    nextCursor = textField((lastServerRow ?? kept[kept.length - 1])?.id) || null;
  }
  return { items: kept, nextCursor, hasMore };
}

// ---------------------------------------------------------------------------
// Dashboard

export interface DashboardInput {
  sales: readonly JsonObject[];
  /** The stock figures of the branch's items. */
  stock: StockTotals;
  /** The cost of each item of the branch that a bill's line names without a cost of its own (see `itemIdsWithoutLineCost`). */
  itemCosts: ReadonlyMap<string, bigint>;
  branchId: string | null;
  period: string;
  kind: "TAX" | "RETAIL" | null;
  bounds: DashboardBounds;
}

/** A stored paise figure, or null where none is stored (missing or blank). */
function storedPaise(value: unknown): bigint | null {
  return value === null || value === undefined || String(value).trim() === "" ? null : toPaiseBigInt(value as string | number);
}

/** The stored cost of each item that has one, by id. */
export function itemCostsOf(inventory: readonly JsonObject[]): Map<string, bigint> {
  const costs = new Map<string, bigint>();
  for (const item of inventory) {
    const id = textField(item.id);
    const cost = storedPaise(item.costPaise);
    if (id !== "" && cost !== null) costs.set(id, cost);
  }
  return costs;
}

/** The items whose cost a bill's profit needs: those its lines name without a cost, on a bill without a stored one. */
export function itemIdsWithoutLineCost(sales: readonly JsonObject[]): string[] {
  const ids = new Set<string>();
  for (const sale of sales) {
    if (storedPaise(sale.totalCostPaise) !== null) continue;
    const lines = Array.isArray(sale.itemsJson) ? sale.itemsJson : Array.isArray(sale.items) ? sale.items : [];
    for (const line of lines) {
      if (typeof line !== "object" || line === null) continue;
      const record = line as JsonObject;
      const id = textField(record.inventoryItemId);
      if (id !== "" && numberField(record.costPaisePerUnit) === null) ids.add(id);
    }
  }
  return [...ids];
}

/** What a bill's goods cost: its stored cost, else each line's, else its item's; null when a line's cost is not known. */
function saleCostPaise(sale: JsonObject, costById: ReadonlyMap<string, bigint>): bigint | null {
  const stored = storedPaise(sale.totalCostPaise);
  if (stored !== null) return stored;
  const lines = Array.isArray(sale.itemsJson) ? sale.itemsJson : Array.isArray(sale.items) ? sale.items : [];
  let total = 0n;
  for (const line of lines) {
    if (typeof line !== "object" || line === null) return null;
    const record = line as JsonObject;
    const qty = numberField(record.qty) ?? 0;
    const own = numberField(record.costPaisePerUnit);
    const unit = own !== null ? BigInt(Math.round(own)) : costById.get(textField(record.inventoryItemId));
    if (unit === undefined) return null;
    total += BigInt(Math.round(Number(unit) * qty));
  }
  return total;
}

export function buildLocalDashboard({ sales, stock, itemCosts, branchId, period, kind, bounds }: DashboardInput): JsonObject {
  const counted = sales.filter((sale) => {
    const time = timeOf(sale.createdAt ?? sale.soldAt);
    if (time === null || time < bounds.start || time > bounds.end) return false;
    if (kind && invoiceKindOf(sale) !== kind) return false;
    if (!inSaleBranch(sale, branchId)) return false;
    const status = textField(sale.status) || "COMPLETED";
    return status !== "DRAFT" && status !== "VOID";
  });
  let salesPaise = 0n;
  let costPaise: bigint | null = 0n;
  const costById = itemCosts;
  const paymentSplit: Record<string, number> = {};
  for (const sale of counted) {
    salesPaise += toPaiseBigInt((sale.totalPaise ?? sale.total) as string | number | undefined);
    const cost = saleCostPaise(sale, costById);
    costPaise = costPaise === null || cost === null ? null : costPaise + cost;
    const method = textField(sale.paymentMethod) || "OTHER";
    paymentSplit[method] = (paymentSplit[method] ?? 0) + 1;
  }
  // Profit is what the goods cost this device knows of; a bill with a line of
  // unknown cost leaves the day's profit unknown here, never equal to sales.
  const profit = costPaise === null ? null : (salesPaise - costPaise).toString();
  return {
    period,
    label: bounds.label,
    salesPaise: salesPaise.toString(),
    invoiceCount: counted.length,
    paymentSplit,
    recentInvoices: [...counted].sort(newestFirst).slice(0, 10).map(toSaleListItem),
    profitPaise: profit,
    netProfitPaise: profit,
    lowStockCount: stock.lowStockCount,
    stockValueRupees: stock.stockValueRupees,
    salesByStaff: [],
    outstandingCreditPaise: "0",
    recentReturnsCount: 0,
    expenseTotalPaise: "0",
    totalCustomers: 0,
  };
}

// ---------------------------------------------------------------------------
// Purchases

export function toPurchaseRow(purchase: JsonObject, now: Date): JsonObject {
  return purchaseRowOf(purchase, now.toISOString(), LOCAL_ANSWER_TEXTS.you, LOCAL_ANSWER_TEXTS.supplier);
}

export interface PurchaseQuery {
  q?: string | null;
  paymentStatus?: string | null;
  limit?: unknown;
  cursor?: string | null;
}

export function purchasePage(purchases: readonly JsonObject[], query: PurchaseQuery, now: Date): CursorPage<JsonObject> {
  const search = (query.q ?? "").trim().toLowerCase();
  const rows = purchases
    .map((purchase) => toPurchaseRow(purchase, now))
    .filter((row) => {
      if (query.paymentStatus && row.paymentStatus !== query.paymentStatus) return false;
      if (!search) return true;
      const supplierName = textField((row.supplier as JsonObject).name).toLowerCase();
      return [supplierName, textField(row.billNumber).toLowerCase(), textField(row.purchaseNumber).toLowerCase()].some((text) =>
        text.includes(search),
      );
    })
    .sort((left, right) => {
      const difference = (timeOf(right.purchaseDate) ?? 0) - (timeOf(left.purchaseDate) ?? 0);
      return difference !== 0 ? difference : textField(left.id).localeCompare(textField(right.id));
    });
  return pageAfterCursor(rows, query.cursor, clampLimit(query.limit, 100, 25), (row) => textField(row.id));
}

// ---------------------------------------------------------------------------
// Staff and attendance

export function toStaffMember(staff: JsonObject): JsonObject {
  return {
    id: textField(staff.id),
    userId: staff.userId ?? null,
    name: textField(staff.name) || LOCAL_ANSWER_TEXTS.staff,
    phone: staff.phone ?? null,
    email: staff.email ?? null,
    roleKey: staff.roleKey ?? null,
    roleTitle: textField(staff.roleTitle) || textField(staff.role) || LOCAL_ANSWER_TEXTS.staff,
    cashierCode: staff.cashierCode ?? null,
    packerCode: staff.packerCode ?? null,
    branchId: staff.branchId ?? null,
    wagePaise: staff.wagePaise ?? null,
    wagePeriod: staff.wagePeriod ?? null,
    paymentFrequency: staff.paymentFrequency ?? null,
    overtimeRatePaise: staff.overtimeRatePaise ?? null,
    commissionType: textField(staff.commissionType) || "NONE",
    commissionPercent: staff.commissionPercent ?? null,
    commissionAmountPaise: staff.commissionAmountPaise ?? null,
    attendanceBarcode: staff.attendanceBarcode ?? null,
    status: staff.status === "LEFT" ? "LEFT" : "ACTIVE",
    joinedAt: staff.joinedAt ?? null,
    notes: staff.notes ?? null,
    imageUrl: staff.imageUrl ?? null,
    accessJson: staff.accessJson ?? staff.access ?? null,
  };
}

export function listLocalStaffMembers(staff: readonly JsonObject[], status: string | null, q: string | null): JsonObject[] {
  const search = (q ?? "").trim().toLowerCase();
  return staff
    .map(toStaffMember)
    .filter((member) => (status === "ACTIVE" || status === "LEFT" ? member.status === status : true))
    .filter(
      (member) =>
        !search ||
        textField(member.name).toLowerCase().includes(search) ||
        textField(member.phone).toLowerCase().includes(search),
    )
    .sort((left, right) => textField(left.name).localeCompare(textField(right.name)));
}

export function listLocalBillingStaffOptions(staff: readonly JsonObject[]): JsonObject[] {
  return listLocalStaffMembers(staff, "ACTIVE", null).map((member) => ({
    id: member.id,
    name: member.name,
    roleTitle: member.roleTitle,
  }));
}

function recordOfDay(attendance: readonly JsonObject[], staffId: string, day: string): JsonObject | null {
  const records = attendance.filter((row) => textField(row.staffId) === staffId && textField(row.date).slice(0, 10) === day);
  // A day with several sessions shows its latest.
  records.sort((left, right) => textField(right.checkInAt).localeCompare(textField(left.checkInAt)));
  return records[0] ?? null;
}

export function attendanceBoard(
  staff: readonly JsonObject[],
  attendance: readonly JsonObject[],
  day: string,
  now: Date,
  timeZone: string,
): JsonObject[] {
  // The members of the day list, each as that list gives it: the app marks the day from this same answer.
  return listLocalStaffMembers(staff, "ACTIVE", null)
    .map((member) => {
      const record = recordOfDay(attendance, textField(member.id), day);
      const checkOut = timeOf(record?.checkOutAt);
      return {
        staff: member,
        attendance: record,
        sessionStatus: attendanceStatus(record),
        checkInLabel: formatClockTime(record?.checkInAt, timeZone),
        checkOutLabel: formatClockTime(record?.checkOutAt, timeZone),
        durationLabel: formatElapsed(record?.checkInAt, checkOut === null ? now : new Date(checkOut)),
        date: day,
      };
    });
}

/**
 * The month grid in the server's shape, from this device's own records: every
 * day key of the month and, per active member, each day with its record (the
 * latest session when there are several, as the day list shows) or null.
 */
export function attendanceMonth(staff: readonly JsonObject[], attendance: readonly JsonObject[], year: number, month: number): JsonObject {
  const dayKeys = monthDayKeys(year, month);
  const prefix = dayKeys[0]?.slice(0, 8) ?? "";
  // One pass over the records instead of one search per member and day.
  const latest = new Map<string, JsonObject>();
  for (const record of attendance) {
    const day = textField(record.date).slice(0, 10);
    if (!day.startsWith(prefix)) continue;
    const key = `${textField(record.staffId)}|${day}`;
    const kept = latest.get(key);
    if (!kept || textField(record.checkInAt).localeCompare(textField(kept.checkInAt)) > 0) latest.set(key, record);
  }
  const rows = listLocalStaffMembers(staff, "ACTIVE", null).map((member) => ({
    staff: member,
    days: dayKeys.map((date) => ({ date, attendance: latest.get(`${textField(member.id)}|${date}`) ?? null })),
  }));
  return { dayKeys, rows };
}

/** The day list in the server's shape: one row per active member with their record of the day (or null). */
export function attendanceOfDay(staff: readonly JsonObject[], attendance: readonly JsonObject[], day: string): JsonObject[] {
  return listLocalStaffMembers(staff, "ACTIVE", null).map((member) => ({
    staff: member,
    attendance: recordOfDay(attendance, textField(member.id), day),
  }));
}

// ---------------------------------------------------------------------------
// Activity log

export interface ActivityEntry {
  id: string;
  userName: string;
  userRole: string;
  action: string;
  module: string;
  description: string;
  entityType: string;
  entityId: string;
  createdAt: string;
}

export interface ActivityRecords {
  sales: readonly JsonObject[];
  returns: readonly JsonObject[];
  purchases: readonly JsonObject[];
  expenses: readonly JsonObject[];
}

function pendingNote(record: JsonObject): string {
  return record._pendingSync === true ? LOCAL_ANSWER_TEXTS.pendingSyncNote : "";
}

export function buildActivityEntries({ sales, returns, purchases, expenses }: ActivityRecords): ActivityEntry[] {
  const entries: ActivityEntry[] = [];
  const shop = LOCAL_ANSWER_TEXTS.shop;
  for (const sale of sales) {
    const id = textField(sale.id);
    entries.push({
      id: `local-sale-${id}`,
      userName: textField(sale.salesBoyName) || textField(sale.createdByName) || LOCAL_ANSWER_TEXTS.pos,
      userRole: shop,
      action: "shop.sale.completed",
      module: "invoices",
      description: `${LOCAL_ANSWER_TEXTS.invoice(textField(sale.billNumber) || id)}${pendingNote(sale)}`,
      entityType: "ShopSale",
      entityId: id,
      createdAt: textField(sale.createdAt),
    });
  }
  for (const record of returns) {
    const id = textField(record.id);
    entries.push({
      id: `local-return-${id}`,
      userName: textField(record.staffName) || shop,
      userRole: shop,
      action: record.type === "EXCHANGE" ? "shop.exchange" : "shop.return",
      module: "returns",
      description: `${LOCAL_ANSWER_TEXTS.returnReceipt(textField(record.returnNumber) || id)}${pendingNote(record)}`,
      entityType: "ShopSaleReturn",
      entityId: id,
      createdAt: textField(record.createdAt),
    });
  }
  for (const purchase of purchases) {
    const id = textField(purchase.id);
    entries.push({
      id: `local-purchase-${id}`,
      userName: shop,
      userRole: shop,
      action: "shop.purchase",
      module: "purchases",
      description: LOCAL_ANSWER_TEXTS.purchase(textField(purchase.billNumber) || textField(purchase.purchaseNumber) || id),
      entityType: "ShopPurchase",
      entityId: id,
      createdAt: textField(purchase.purchaseDate) || textField(purchase.createdAt),
    });
  }
  for (const expense of expenses) {
    const id = textField(expense.id);
    entries.push({
      id: `local-expense-${id}`,
      userName: shop,
      userRole: shop,
      action: "shop.expense",
      module: "expenses",
      description: textField(expense.description) || textField(expense.category) || LOCAL_ANSWER_TEXTS.expense,
      entityType: "ShopExpense",
      entityId: id,
      createdAt: textField(expense.expenseDate) || textField(expense.createdAt),
    });
  }
  return entries;
}

export interface ActivityQuery {
  module?: string | null;
  date?: string | null;
  from?: string | null;
  to?: string | null;
  q?: string | null;
}

export function filterActivity(
  entries: readonly ActivityEntry[],
  query: ActivityQuery,
  now: Date,
  timeZone: string,
): ActivityEntry[] {
  const search = (query.q ?? "").trim().toLowerCase();
  const module = query.module && query.module !== "all" ? query.module : null;
  let notBefore = Number.NEGATIVE_INFINITY;
  let notAfter = Number.POSITIVE_INFINITY;
  switch (query.date) {
    case "today":
      notBefore = zonedDayStart(calendarDateIn(now, timeZone), timeZone);
      break;
    case "week":
      notBefore = now.getTime() - 7 * DAY_MS;
      break;
    case "month":
      notBefore = now.getTime() - 30 * DAY_MS;
      break;
    case "custom": {
      const from = timeOf(query.from);
      const to = timeOf(query.to);
      if (from !== null) notBefore = from;
      if (to !== null) notAfter = to + DAY_MS;
      break;
    }
    default:
      break;
  }
  return entries
    .filter((entry) => {
      if (module && entry.module !== module) return false;
      const time = timeOf(entry.createdAt) ?? 0;
      if (time < notBefore || time > notAfter) return false;
      if (!search) return true;
      return [entry.description, entry.userName, entry.action].some((text) => text.toLowerCase().includes(search));
    })
    .sort((left, right) => {
      const difference = (timeOf(right.createdAt) ?? 0) - (timeOf(left.createdAt) ?? 0);
      return difference !== 0 ? difference : left.id.localeCompare(right.id);
    });
}

export function activityPage(
  entries: readonly ActivityEntry[],
  limit: unknown,
  cursor: string | null,
): CursorPage<ActivityEntry> {
  return pageAfterCursor(entries, cursor, clampLimit(limit, 100, 50), (entry) => entry.id);
}

export function activityActors(entries: readonly ActivityEntry[]): Array<{ id: string; name: string }> {
  const names = [...new Set(entries.map((entry) => entry.userName.trim() || LOCAL_ANSWER_TEXTS.shop))];
  return names.sort((left, right) => left.localeCompare(right)).map((name) => ({ id: name, name }));
}

export function activityDetail(entry: ActivityEntry): JsonObject {
  return {
    id: entry.id,
    description: entry.description,
    actor: { id: entry.userName, name: entry.userName, role: entry.userRole },
    createdAt: entry.createdAt,
    details: [
      { label: LOCAL_ANSWER_TEXTS.actionLabel, value: entry.action },
      { label: LOCAL_ANSWER_TEXTS.moduleLabel, value: entry.module },
    ],
    corrupt: false,
    entityType: entry.entityType,
    entityId: entry.entityId,
  };
}
