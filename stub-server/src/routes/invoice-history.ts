// The invoice history and the bill page: both kinds' lists (a cashier sees
// only the bills they ran), one bill with what the caller may do with it,
// permanent deletes (managers, within the owner's edit window; stock comes
// back), the chat delivery log with its resend cooldown, the cashier's counter
// figures and today's sales, and the sales staff correction (owner or partner,
// within a day of billing).
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import type { FixtureData, OrgRole, StubBranch, StubSale } from "../fixture.js";
import { canLookUpWord } from "../item-text-index.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type OrganizationScope, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { whatsappOf } from "./shop-settings.js";
import { TEST_SURFACE_PREFIX } from "./test-surface.js";
import { paiseOf } from "../paise.js";
import { startOfDayInZone } from "../day-clock.js";
import { ledgerOf } from "./books-ledger.js";
import { saleEinvoiceOf } from "./books-tax.js";
import { billNumbersOf, matchesReceiptBarcode, saleSplitPayments } from "./sales-store.js";
import { billSearchOf, storedSale } from "./bill-search.js";
import { markItemChanged, markRecordsDeleted } from "./sync.js";
import { salesNewestFirst, timeOf } from "./inventory-analytics.js";

export const INVOICE_HISTORY_TEXTS = {
  invoiceNotFound: "Invoice not found",
  notFoundOne: (id: string) => `Invoice ${id.slice(0, 8)} not found`,
  deleteNotAllowed: "Only the owner can permanently delete invoices",
  editTurnedOff: "Editing saved invoices is turned off in invoice settings",
  outsideWindow: (bill: string, days: number) => `Bill ${bill} is older than ${days} days and can no longer be changed`,
  onlyOwnerEdits: "Only the owner can edit saved invoices",
  whatsappOff: "WhatsApp is not enabled for this shop",
  alreadySent: "Invoice already sent on WhatsApp — use resend",
  cooldown: (minutes: number) => `Resend available in ${minutes} minutes`,
  staffNotAllowed: "Only the owner or a partner can change the sales staff",
  staffWindowOver: "Sales staff can only be changed within 24 hours of billing",
  staffNotFound: "Staff member not found",
  periodLabels: { today: "Today", "7d": "Last 7 days", "15d": "Last 15 days", "30d": "Last 30 days" },
} as const;

const DAY_MS = 24 * 3600_000;
const PAGE_LIMIT_MAX = 100;
const BULK_DELETE_MAX = 200;
/** Minutes between chat sends of one bill: after the first, the second and every later send. */
const RESEND_COOLDOWN_MINUTES = [5, 10, 15] as const;

const MANAGER_ROLES: ReadonlySet<OrgRole> = new Set(rolesHolding("org.manage"));
const STAFF_CORRECTION_ROLES: ReadonlySet<OrgRole> = new Set(["OWNER", "PARTNER"]);

type Kind = StubSale["invoiceKind"];

interface DeliveryLog {
  status: string;
  errorMessage: string | null;
  sentCount: number;
  lastSentAt: number;
}

interface StaffHistoryEntry {
  id: string;
  action: string;
  staffName: string | null;
  createdAt: string;
  changedByName: string | null;
  reason: string | null;
}

interface HistoryStore {
  delivery: Map<string, DeliveryLog>;
  staffHistory: Map<string, StaffHistoryEntry[]>;
}

const stores = new WeakMap<FixtureData, HistoryStore>();

function storeOf(state: StubState): HistoryStore {
  let store = stores.get(state.data);
  if (!store) {
    store = { delivery: new Map(), staffHistory: new Map() };
    stores.set(state.data, store);
  }
  return store;
}

// ---------------------------------------------------------------------------
// Scope and policy

function branchesInView(context: RouteContext): StubBranch[] {
  const { organization, membership, branch } = scopeOf(context);
  if (branch !== "all" && branch !== null) return [branch];
  return context.state.data.branches.filter(
    (candidate) =>
      candidate.organizationId === organization.id && (membership.branchIds === null || membership.branchIds.includes(candidate.id)),
  );
}

function isCashier(scope: OrganizationScope): boolean {
  return scope.membership.role === "CASHIER";
}

/** The bills the caller may see: the branches in view, and for a cashier only the bills they ran. */
/** Whether the member sees a bill: the organisation's, of a branch in view, of the kind asked, a cashier's own. */
function visibility(context: RouteContext, kind: Kind | null): (sale: StubSale) => boolean {
  const scope = scopeOf(context);
  const branchIds = new Set(branchesInView(context).map((branch) => branch.id));
  const userId = sessionOf(context).user.id;
  return (sale) =>
    sale.organizationId === scope.organization.id &&
    branchIds.has(sale.branchId) &&
    (kind === null || sale.invoiceKind === kind) &&
    (!isCashier(scope) || sale.createdByUserId === userId);
}

function visibleSales(context: RouteContext, kind: Kind | null): StubSale[] {
  return context.state.data.sales.filter(visibility(context, kind));
}

function findSale(context: RouteContext, kind: Kind | null, id: string): StubSale {
  const sale = storedSale(context.state, id);
  if (!sale || !visibility(context, kind)(sale)) throw new ApiFailure(404, "NOT_FOUND", INVOICE_HISTORY_TEXTS.invoiceNotFound);
  return sale;
}

interface AdminPolicy {
  allowEdit: boolean;
  editWindow: 30 | 45 | "all";
}

function adminPolicyOf(scope: OrganizationScope): AdminPolicy {
  const shop = scope.organization.settings.shop;
  const stored = typeof shop === "object" && shop !== null ? (shop as Record<string, unknown>).invoiceAdminPolicy : null;
  const policy = typeof stored === "object" && stored !== null ? (stored as Record<string, unknown>) : {};
  const window = policy.editWindow;
  return {
    allowEdit: policy.allowEdit === true,
    editWindow: window === 45 ? 45 : window === "all" || window === "ALL" ? "all" : 30,
  };
}

function withinWindow(sale: StubSale, policy: AdminPolicy, now: number): boolean {
  if (policy.editWindow === "all") return true;
  const age = now - Date.parse(sale.createdAt);
  return age >= 0 && age <= policy.editWindow * DAY_MS;
}

/** Why the caller may not change this bill, or null when they may. */
function changeRefusal(scope: OrganizationScope, sale: StubSale, now: number, roles: ReadonlySet<OrgRole>, roleText: string): string | null {
  if (!roles.has(scope.membership.role)) return roleText;
  const policy = adminPolicyOf(scope);
  if (!policy.allowEdit) return INVOICE_HISTORY_TEXTS.editTurnedOff;
  if (!withinWindow(sale, policy, now)) {
    return INVOICE_HISTORY_TEXTS.outsideWindow(sale.billNumber, policy.editWindow === "all" ? 0 : policy.editWindow);
  }
  return null;
}

function mayReassignStaff(scope: OrganizationScope, sale: StubSale, now: number): boolean {
  const age = now - Date.parse(sale.createdAt);
  return STAFF_CORRECTION_ROLES.has(scope.membership.role) && age >= 0 && age <= DAY_MS;
}

// ---------------------------------------------------------------------------
// Views

function totalPaiseOf(sale: StubSale): string {
  return String(paiseOf(sale.totalRupees));
}

function listRow(context: RouteContext, sale: StubSale) {
  const branch = context.state.data.branches.find((candidate) => candidate.id === sale.branchId);
  const delivery = storeOf(context.state).delivery.get(sale.id);
  return {
    id: sale.id,
    billNumber: sale.billNumber,
    invoiceKind: sale.invoiceKind,
    customerName: sale.customerName,
    customerPhone: sale.customerPhone,
    customerId: sale.customerId,
    totalPaise: totalPaiseOf(sale),
    paymentMethod: sale.paymentMethod,
    createdAt: sale.createdAt,
    salesBoyName: sale.salesBoyName,
    branchName: branch?.name ?? null,
    branchCode: branch?.code ?? null,
    whatsappStatus: delivery?.status ?? null,
    whatsappErrorMessage: delivery?.errorMessage ?? null,
    staffCorrection: sale.staffCorrection ?? null,
    _pendingSync: false,
    ...splitOf(sale),
  };
}

/** A split bill's parts beside its "UPI" method, so its row can say it was split. */
function splitOf(sale: StubSale) {
  const splitPayments = saleSplitPayments(sale);
  return splitPayments ? { splitPayments } : {};
}

function exchangeOverlayOf(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? structuredClone(value as Record<string, unknown>) : null;
}

/** The stored bill with what the caller may do with it, as the bill page reads it. */
export function invoiceRecordView(context: RouteContext, sale: StubSale) {
  const scope = scopeOf(context);
  const now = context.state.now();
  // What the bill was posted or pushed with (its pricing, courier, exchange
  // document), its own columns over that: the shape the device's copy has.
  const { organizationId: _organization, createdByUserId: _creator, posted, ...columns } = structuredClone(sale);
  const postedFields: Record<string, unknown> = { ...(posted ?? {}) };
  delete postedFields.createdByUserId;
  const stored = { ...postedFields, ...columns };
  const editRefusal = changeRefusal(scope, sale, now, new Set<OrgRole>(["OWNER"]), INVOICE_HISTORY_TEXTS.onlyOwnerEdits);
  const deleteRefusal = changeRefusal(scope, sale, now, MANAGER_ROLES, INVOICE_HISTORY_TEXTS.deleteNotAllowed);
  const paymentStatus = sale.paymentStatus ?? "PAID";
  return {
    ...stored,
    totalPaise: totalPaiseOf(sale),
    paymentStatus,
    paidAmountPaise: sale.paidAmountPaise ?? (paymentStatus === "PAID" ? totalPaiseOf(sale) : "0"),
    staffCorrection: sale.staffCorrection ?? null,
    canEditInvoice: editRefusal === null,
    editBlockedReason: editRefusal,
    canDeletePermanently: deleteRefusal === null,
    canReassignStaff: mayReassignStaff(scope, sale, now),
    einvoice: saleEinvoiceOf(ledgerOf(context.state.data, sale.organizationId), sale.id),
    // An exchange bill keeps the document fields it was printed with (the goods
    // that came back and the balance); a plain bill has none.
    exchangeInvoiceOverlay: exchangeOverlayOf(posted?.exchangeInvoiceOverlay),
  };
}

// ---------------------------------------------------------------------------
// Lists

function matchesSearch(sale: StubSale, q: string, staffView: boolean): boolean {
  const wanted = q.trim().toLowerCase();
  if (wanted === "") return true;
  // A bill is found by every number it was printed with, not only the one it has now.
  const numbers = billNumbersOf(sale);
  const texts = staffView ? numbers : [...numbers, sale.customerName ?? "", sale.customerPhone ?? ""];
  // A printed bill's barcode scanned into the search finds that bill.
  return matchesReceiptBarcode(sale, wanted) || texts.some((text) => text.toLowerCase().includes(wanted));
}

/**
 * Bills a list of a search, a customer or a cashier walks in the list's order
 * at most before it reads the index: one that many bills match fills its
 * page within them, and one that does not has few bills to put in order.
 */
const SEARCH_WALK_MOST = 250;

/**
 * The organisation's bills in the list's order: newest first, equal times by
 * id from the greatest, from the bills at `fromAt` and before. Walked from the
 * bills by time, so a page reads the bills up to its last row, not the year.
 */
function* historyOrder(state: StubState, organizationId: string, fromAt: number): Generator<StubSale> {
  let group: StubSale[] = [];
  let groupAt = Number.NaN;
  for (const { at, sale } of salesNewestFirst(state, organizationId, fromAt)) {
    if (at !== groupAt) {
      yield* group.sort(byIdFromGreatest);
      group = [];
      groupAt = at;
    }
    group.push(sale);
  }
  yield* group.sort(byIdFromGreatest);
}

function byIdFromGreatest(left: StubSale, right: StubSale): number {
  return right.id.localeCompare(left.id);
}

/** The list's order: newest first, equal times by id from the greatest. */
function inHistoryOrder(left: StubSale, right: StubSale): number {
  const leftAt = timeOf(left);
  const rightAt = timeOf(right);
  if (leftAt !== rightAt) return leftAt < rightAt ? 1 : -1;
  return byIdFromGreatest(left, right);
}

// For tests in the same process: how many bills the last list page looked at.
const listedLast = new WeakMap<FixtureData, number>();

/** For tests in the same process: how many bills the last bill list page looked at (null: none asked yet). */
export function historyBillsReadLast(state: StubState): number | null {
  return listedLast.get(state.data) ?? null;
}

function listPage(context: RouteContext, kind: Kind) {
  const { query } = context.request;
  const scope = scopeOf(context);
  const userId = sessionOf(context).user.id;
  const limit = Math.min(PAGE_LIMIT_MAX, Math.max(1, Number.parseInt(query.get("limit") ?? "25", 10) || 25));
  const customerId = query.get("customerId");
  const cashierToday = query.get("cashierToday") === "1";
  const dayStart = startOfDayInZone(context.state.now(), scope.organization.timezone);
  const visible = visibility(context, kind);
  const q = query.get("q") ?? "";
  const listed = (sale: StubSale) =>
    visible(sale) &&
    matchesSearch(sale, q, isCashier(scope)) &&
    (!customerId || sale.customerId === customerId) &&
    (!cashierToday || (sale.createdByUserId === userId && Date.parse(sale.createdAt) >= dayStart));
  // A cursor that is not a listed bill starts the list from its first row.
  const cursor = query.get("cursor");
  const after = cursor ? storedSale(context.state, cursor) : undefined;
  const fromCursor = after !== undefined && listed(after);
  // What the list asks that an index finds: the search, the customer, a cashier's own bills.
  const asked = { wanted: q.trim().toLowerCase(), customerId: customerId || null, madeBy: isCashier(scope) ? userId : null };
  const indexed = canLookUpWord(asked.wanted) || asked.customerId !== null || asked.madeBy !== null;
  // Such a list walks only so far in the list's order: one that has not
  // filled its page by then has few bills, read from the index. Today's
  // bills end the walk at the day's start.
  const walkMost = indexed && !cashierToday ? SEARCH_WALK_MOST : Number.POSITIVE_INFINITY;
  let window: StubSale[] = [];
  let looked = 0;
  let walked = true;
  let passed = !fromCursor;
  for (const sale of historyOrder(context.state, scope.organization.id, fromCursor ? timeOf(after) : Number.POSITIVE_INFINITY)) {
    if (looked === walkMost) {
      walked = false;
      break;
    }
    if (cashierToday && timeOf(sale) < dayStart) break;
    looked += 1;
    if (!passed) {
      passed = sale === after;
      continue;
    }
    if (!listed(sale)) continue;
    window.push(sale);
    if (window.length > limit) break;
  }
  if (!walked) {
    const found = billSearchOf(context.state).candidates(scope.organization.id, asked) ?? [];
    looked += found.length;
    window = found
      .filter((sale) => listed(sale) && (!fromCursor || inHistoryOrder(after, sale) < 0))
      .sort(inHistoryOrder)
      .slice(0, limit + 1);
  }
  listedLast.set(context.state.data, looked);
  const items = window.slice(0, limit);
  const hasMore = window.length > limit;
  return { items: items.map((sale) => listRow(context, sale)), hasMore, nextCursor: hasMore ? (items.at(-1)?.id ?? null) : null };
}

// ---------------------------------------------------------------------------
// Deleting for good

const bulkDeleteSchema = z.object({
  ids: z.array(z.string().trim().min(1).max(100)).min(1).max(BULK_DELETE_MAX),
  revertEngagement: z.boolean().optional(),
  retailUnlockCode: z.string().max(100).optional(),
});

function deleteSale(state: StubState, sale: StubSale): void {
  // Goods still out with the customer come back to stock; what was already
  // returned came back when it was returned.
  for (const line of sale.items) {
    const item = line.inventoryItemId
      ? state.data.items.find((candidate) => candidate.id === line.inventoryItemId && candidate.organizationId === sale.organizationId)
      : undefined;
    const stillOut = roundQty(line.qty - Math.min(line.qty, returnedQtyOf(state, sale, line.lineKey)));
    if (item && stillOut > 0) {
      item.quantity = roundQty(item.quantity + stillOut);
      markItemChanged(state, item.organizationId, item.id);
    }
  }
  state.data.sales = state.data.sales.filter((candidate) => candidate !== sale);
  markRecordsDeleted(state, sale.organizationId, "sales", [sale.id]);
  state.data.saleReturns = state.data.saleReturns.filter((entry) => entry.saleId !== sale.id);
  const receipts = state.data.returnReceipts.filter((receipt) => receipt.shopSaleId === sale.id);
  state.data.returnReceipts = state.data.returnReceipts.filter((receipt) => receipt.shopSaleId !== sale.id);
  markRecordsDeleted(state, sale.organizationId, "returns", receipts.map((receipt) => receipt.id));
  const store = storeOf(state);
  store.delivery.delete(sale.id);
  store.staffHistory.delete(sale.id);
}

function returnedQtyOf(state: StubState, sale: StubSale, lineKey: string): number {
  return state.data.saleReturns
    .filter((entry) => entry.organizationId === sale.organizationId && entry.saleId === sale.id && entry.lineKey === lineKey)
    .reduce((sum, entry) => sum + entry.qty, 0);
}

function roundQty(qty: number): number {
  return Math.round((qty + Number.EPSILON) * 1000) / 1000;
}

function bulkDelete(context: RouteContext, kind: Kind) {
  const scope = scopeOf(context);
  if (!MANAGER_ROLES.has(scope.membership.role)) throw new ApiFailure(403, "FORBIDDEN", INVOICE_HISTORY_TEXTS.deleteNotAllowed);
  const { ids } = parseBody(bulkDeleteSchema, context.request.body);
  const now = context.state.now();
  const errors: Array<{ id: string; message: string }> = [];
  let deleted = 0;
  for (const id of new Set(ids)) {
    const found = storedSale(context.state, id);
    const sale = found && visibility(context, kind)(found) ? found : undefined;
    if (!sale) {
      errors.push({ id, message: INVOICE_HISTORY_TEXTS.notFoundOne(id) });
      continue;
    }
    const refusal = changeRefusal(scope, sale, now, MANAGER_ROLES, INVOICE_HISTORY_TEXTS.deleteNotAllowed);
    if (refusal) {
      errors.push({ id, message: refusal });
      continue;
    }
    deleteSale(context.state, sale);
    deleted += 1;
  }
  return { deleted, errors };
}

// ---------------------------------------------------------------------------
// Chat delivery

function resendState(log: DeliveryLog | undefined, now: number) {
  if (!log) return { allowed: true, reason: null, nextResendAt: null, sentCount: 0 };
  const minutes = RESEND_COOLDOWN_MINUTES[Math.min(log.sentCount, RESEND_COOLDOWN_MINUTES.length) - 1] ?? 5;
  const next = log.lastSentAt + minutes * 60_000;
  if (log.status === "FAILED" || now >= next) return { allowed: true, reason: null, nextResendAt: null, sentCount: log.sentCount };
  return {
    allowed: false,
    reason: INVOICE_HISTORY_TEXTS.cooldown(Math.ceil((next - now) / 60_000)),
    nextResendAt: new Date(next).toISOString(),
    sentCount: log.sentCount,
  };
}

function deliveryAnswer(context: RouteContext, sale: StubSale) {
  const log = storeOf(context.state).delivery.get(sale.id);
  return {
    log: log ? { status: log.status, errorMessage: log.errorMessage } : null,
    resend: resendState(log, context.state.now()),
  };
}

const chatSendSchema = z.object({ retry: z.boolean().optional() });

function chatSend(context: RouteContext, kind: Kind) {
  const scope = scopeOf(context);
  const sale = findSale(context, kind, context.params.id ?? "");
  const { retry } = parseBody(chatSendSchema, context.request.body ?? {});
  const config = whatsappOf(context.state, scope.organization.id);
  if (!config.configured || !config.enabled) throw new ApiFailure(400, "VALIDATION_ERROR", INVOICE_HISTORY_TEXTS.whatsappOff);
  const store = storeOf(context.state);
  const log = store.delivery.get(sale.id);
  const now = context.state.now();
  if (log && retry !== true) throw new ApiFailure(409, "CONFLICT", INVOICE_HISTORY_TEXTS.alreadySent);
  const resend = resendState(log, now);
  if (!resend.allowed) throw new ApiFailure(429, "RATE_LIMITED", resend.reason ?? INVOICE_HISTORY_TEXTS.cooldown(5));
  store.delivery.set(sale.id, { status: "QUEUED", errorMessage: null, sentCount: (log?.sentCount ?? 0) + 1, lastSentAt: now });
  return deliveryAnswer(context, sale);
}

// ---------------------------------------------------------------------------
// Counter figures

const PERIOD_DAYS: Record<string, number> = { today: 0, "7d": 7, "15d": 15, "30d": 30 };

function cashierSummary(context: RouteContext) {
  const scope = scopeOf(context);
  const requested = context.request.query.get("period") ?? "7d";
  const period = requested in PERIOD_DAYS ? requested : "7d";
  const now = context.state.now();
  const dayStart = startOfDayInZone(now, scope.organization.timezone);
  const from = period === "today" ? dayStart : now - (PERIOD_DAYS[period] ?? 7) * DAY_MS;
  const userId = sessionOf(context).user.id;
  const mine = visibleSales(context, null).filter(
    (sale) => sale.createdByUserId === userId && sale.status === "COMPLETED" && Date.parse(sale.createdAt) >= from,
  );
  return {
    periodLabel: INVOICE_HISTORY_TEXTS.periodLabels[period as keyof typeof INVOICE_HISTORY_TEXTS.periodLabels],
    billCount: mine.length,
    itemQty: roundQty(mine.reduce((sum, sale) => sum + sale.items.reduce((lines, line) => lines + line.qty, 0), 0)),
    totalPaise: String(mine.reduce((sum, sale) => sum + paiseOf(sale.totalRupees), 0)),
  };
}

// ---------------------------------------------------------------------------
// Sales staff

const staffPatchSchema = z.object({
  staffId: z.string().trim().min(1).max(100).nullable(),
  reason: z.string().trim().max(500).nullable().optional(),
});

function staffAnswer(context: RouteContext, sale: StubSale) {
  const history = storeOf(context.state).staffHistory.get(sale.id) ?? [
    { id: `${sale.id}-created`, action: "shop.sale.created", staffName: sale.salesBoyName, createdAt: sale.createdAt, changedByName: null, reason: null },
  ];
  return { salesBoyName: sale.salesBoyName, staffId: sale.staffId, history: structuredClone(history) };
}

function reassignStaff(context: RouteContext) {
  const scope = scopeOf(context);
  const sale = findSale(context, null, context.params.id ?? "");
  if (!STAFF_CORRECTION_ROLES.has(scope.membership.role)) throw new ApiFailure(403, "FORBIDDEN", INVOICE_HISTORY_TEXTS.staffNotAllowed);
  if (!mayReassignStaff(scope, sale, context.state.now())) throw new ApiFailure(409, "CONFLICT", INVOICE_HISTORY_TEXTS.staffWindowOver);
  const body = parseBody(staffPatchSchema, context.request.body);
  const staff =
    body.staffId === null
      ? null
      : context.state.data.staff.find(
          (member) => member.id === body.staffId && member.organizationId === scope.organization.id && member.status === "ACTIVE",
        );
  if (staff === undefined) throw new ApiFailure(404, "NOT_FOUND", INVOICE_HISTORY_TEXTS.staffNotFound);
  const store = storeOf(context.state);
  const history = staffAnswer(context, sale).history;
  const at = new Date(context.state.now()).toISOString();
  history.push({
    id: randomUUID(),
    action: "shop.sale.staff_reassigned",
    staffName: staff?.name ?? null,
    createdAt: at,
    changedByName: sessionOf(context).user.name,
    reason: body.reason && body.reason !== "" ? body.reason : null,
  });
  store.staffHistory.set(sale.id, history);
  sale.staffId = staff?.id ?? null;
  sale.salesBoyName = staff?.name ?? null;
  sale.staffCorrection = { correctedAt: at };
  return staffAnswer(context, sale);
}

// ---------------------------------------------------------------------------
// Routes

function kindRoutes(base: string, kind: Kind): Route[] {
  return [
    { method: "GET", path: base, access: "organization", handle: (context) => ok(listPage(context, kind)) },
    { method: "POST", path: `${base}/bulk-delete`, access: "organization", handle: (context) => ok(bulkDelete(context, kind)) },
    {
      method: "GET",
      path: `${base}/:id/whatsapp`,
      access: "organization",
      handle: (context) => ok(deliveryAnswer(context, findSale(context, kind, context.params.id ?? ""))),
    },
    { method: "POST", path: `${base}/:id/whatsapp`, access: "organization", handle: (context) => ok(chatSend(context, kind)) },
  ];
}

/** The bill record of a kind, for the GET of one bill. */
export function invoiceRecordOfKind(context: RouteContext, kind: Kind, id: string) {
  return invoiceRecordView(context, findSale(context, kind, id));
}

export const invoiceHistoryRoutes: Route[] = [
  ...kindRoutes("/api/v1/shop/tax-invoices", "TAX"),
  ...kindRoutes("/api/v1/shop/retail-invoices", "RETAIL"),
  { method: "GET", path: "/api/v1/shop/dashboard/cashier-summary", access: "organization", handle: (context) => ok(cashierSummary(context)) },
  {
    method: "GET",
    path: "/api/v1/shop/sales/:id/staff",
    access: "organization",
    handle: (context) => ok(staffAnswer(context, findSale(context, null, context.params.id ?? ""))),
  },
  { method: "PATCH", path: "/api/v1/shop/sales/:id/staff", access: "organization", handle: (context) => ok(reassignStaff(context)) },
];

/** Chat delivery statuses a test may set, as the messaging provider would report them. */
export function setDeliveryStatus(state: StubState, saleId: string, status: string, errorMessage: string | null): void {
  const store = storeOf(state);
  const log = store.delivery.get(saleId) ?? { status, errorMessage, sentCount: 1, lastSentAt: state.now() };
  store.delivery.set(saleId, { ...log, status, errorMessage });
}

const deliveryStatusSchema = z.object({
  saleId: z.string().min(1),
  status: z.string().min(1).max(40),
  errorMessage: z.string().max(500).nullable().optional(),
});

export const invoiceHistoryTestRoutes: Route[] = [
  {
    // Plays the messaging provider's report for one bill.
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/whatsapp-delivery`,
    access: "public",
    handle: ({ state, request }) => {
      const body = parseBody(deliveryStatusSchema, request.body);
      setDeliveryStatus(state, body.saleId, body.status, body.errorMessage ?? null);
      return ok({ saleId: body.saleId, status: body.status });
    },
  },
];
