// Payroll: a month's entries worked out from attendance, the wage and the
// commission settings of each active member; the manager's final amount and
// note; the entry states (a payment recovers the advances the entry shows and
// posts the amount paid to shop expenses); cash advances; the month's report
// as CSV or PDF; and the drift of a paid entry whose attendance changed.
// Writes and the report need `payroll.manage`, reads also `staff.view`.
import { randomUUID } from "node:crypto";

import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { paiseDecimalText, rupeesToPaise } from "../../../web/lib/money/money.js";
import {
  AdvanceRequest,
  basePayPaise,
  monthDaysUnder,
  payDaysOf,
  PayrollUpdate,
  type MonthDays,
  type PayrollStatus,
} from "../../../web/lib/staff/payroll-contract.js";
import { readUnmarkedDayPolicy } from "../../../web/lib/staff/attendance-rules.js";
import { dateKeyInTimeZone, MONTH_NAMES } from "../../../web/lib/vocabulary/zoned-dates.js";
import { ACCESS_TEXTS } from "../access.js";
import type { StubOrganization, StubStaff } from "../fixture.js";
import { ApiFailure, ok, parseBody, type Answer } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { attendanceStore, reportDownload } from "./attendance.js";
import { recordServerExpense, withdrawServerExpense } from "./sync.js";

export const PAYROLL_STUB_TEXTS = {
  badMonth: "Choose a valid year and month",
  badFormat: "format must be csv or pdf",
  notFound: "Payroll entry not found",
  staffNotFound: "Staff member not found",
  transition: (from: PayrollStatus, to: PayrollStatus) => `A ${from} entry cannot move to ${to}`,
  paidLocked: "A paid entry cannot be changed; reopen it first",
  negativeNet: "Deductions are more than the pay",
  zeroAdvance: "Enter an advance amount above 0",
  negativeFinal: "The final amount is below 0; save a final amount first",
  advancesChanged: "Advances changed since this entry was worked out; refresh the month first",
} as const;

const T = PAYROLL_STUB_TEXTS;

/** Which status may follow which: the one table every status write consults. */
const NEXT_STATUSES: Readonly<Record<PayrollStatus, readonly PayrollStatus[]>> = {
  DRAFT: ["FINALIZED", "PAID"],
  FINALIZED: ["PAID"],
  PAID: ["DRAFT"],
};

interface PayLine {
  type: "EARNING" | "DEDUCTION";
  label: string;
  amountPaise: bigint;
}

interface Commission {
  invoiceCount: number;
  eligibleSalesPaise: bigint;
  returnedValuePaise: bigint;
  returnAdjustmentPaise: bigint;
  commissionPaise: bigint;
}

interface Recovery {
  advanceId: string;
  amountPaise: bigint;
}

export interface StubPayrollEntry {
  id: string;
  organizationId: string;
  staffId: string;
  year: number;
  month: number;
  counts: MonthDays;
  /** Days nobody marked that the unmarked-day rule leaves out of the counts (EXCLUDED). */
  unmarkedDays: number;
  workingDays: number;
  basePaise: bigint;
  commission: Commission;
  lines: PayLine[];
  advanceDeductionPaise: bigint;
  calculatedPaise: bigint;
  adjustmentPaise: bigint;
  status: PayrollStatus;
  notes: string | null;
  paidAt: string | null;
  /** The shop expense the payment posted, and the advances it recovered; undone on reopen. */
  expenseId: string | null;
  recoveries: Recovery[];
}

export interface StubAdvance {
  id: string;
  organizationId: string;
  staffId: string;
  amountPaise: bigint;
  repaidPaise: bigint;
  status: "OPEN" | "REPAID";
  givenDate: string;
  paymentMethod: string;
  notes: string | null;
  createdAt: string;
}

interface PayrollStore {
  entries: StubPayrollEntry[];
  advances: StubAdvance[];
}

const stores = new WeakMap<object, PayrollStore>();

/** The payroll of one stub state (gone with a reset, which replaces the data). */
export function payrollStore(state: StubState): PayrollStore {
  let store = stores.get(state.data);
  if (!store) {
    store = { entries: [], advances: [] };
    stores.set(state.data, store);
  }
  return store;
}

// ---------------------------------------------------------------------------
// Rights and parameters

function requireRead(context: RouteContext) {
  const scope = scopeOf(context);
  const role = scope.membership.role;
  if (!roleHasPermission(role, "payroll.manage") && !roleHasPermission(role, "staff.view")) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
  return scope;
}

function requireManage(context: RouteContext) {
  const scope = scopeOf(context);
  if (!roleHasPermission(scope.membership.role, "payroll.manage")) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
  return scope;
}

function monthOf(year: unknown, month: unknown): { year: number; month: number } {
  const y = Number(year);
  const m = Number(month);
  if (!Number.isInteger(y) || y < 2000 || y > 2100 || !Number.isInteger(m) || m < 1 || m > 12) throw new ApiFailure(400, "VALIDATION_ERROR", T.badMonth);
  return { year: y, month: m };
}

function queryMonth(context: RouteContext): { year: number; month: number } {
  return monthOf(context.request.query.get("year"), context.request.query.get("month"));
}

function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

function monthPrefix(year: number, month: number): string {
  return `${year}-${String(month).padStart(2, "0")}-`;
}

// ---------------------------------------------------------------------------
// Pay arithmetic

/** The month's days as marked, then read under the organisation's unmarked-day rule. */
function countsOf(state: StubState, organization: StubOrganization, staffId: string, year: number, month: number): { counts: MonthDays; unmarkedDays: number } {
  const organizationId = organization.id;
  const prefix = monthPrefix(year, month);
  const byDay = new Map<string, string>();
  for (const record of attendanceStore(state).records) {
    if (record.organizationId !== organizationId || record.staffId !== staffId || !record.date.startsWith(prefix)) continue;
    byDay.set(record.date, record.status);
  }
  const counts = { presentDays: 0, halfDays: 0, absentDays: 0, paidLeaveDays: 0 };
  for (const status of byDay.values()) {
    if (status === "PRESENT") counts.presentDays += 1;
    else if (status === "HALF_DAY") counts.halfDays += 1;
    else if (status === "ABSENT") counts.absentDays += 1;
    else if (status === "PAID_LEAVE") counts.paidLeaveDays += 1;
  }
  return monthDaysUnder(readUnmarkedDayPolicy(organization.settings), counts, daysInMonth(year, month));
}

function sameCounts(left: StubPayrollEntry["counts"], right: StubPayrollEntry["counts"]): boolean {
  return left.presentDays === right.presentDays && left.halfDays === right.halfDays && left.absentDays === right.absentDays && left.paidLeaveDays === right.paidLeaveDays;
}

function baseOf(staff: StubStaff, counts: MonthDays, days: number, unmarkedDays: number): bigint {
  if (!staff.wagePaise || staff.wagePaise <= 0) return 0n;
  return basePayPaise(BigInt(staff.wagePaise), staff.wagePeriod, counts, days, unmarkedDays);
}

/** The member's completed sales of the month, on the organisation's calendar, and the commission they earn. */
function commissionOf(state: StubState, organization: StubOrganization, staff: StubStaff, year: number, month: number): Commission {
  const prefix = monthPrefix(year, month);
  const sales = state.data.sales.filter(
    (sale) =>
      sale.organizationId === organization.id &&
      sale.staffId === staff.id &&
      sale.status === "COMPLETED" &&
      (dateKeyInTimeZone(Date.parse(sale.createdAt), organization.timezone) ?? "").startsWith(prefix),
  );
  const eligible = sales.reduce((sum, sale) => sum + rupeesToPaise(sale.totalRupees), 0n);
  let commission = 0n;
  if (staff.commissionType === "PERCENT" && staff.commissionPercent) commission = (eligible * BigInt(Math.round(staff.commissionPercent * 100))) / 10_000n;
  else if (staff.commissionType === "FIXED_PER_SALE" && staff.commissionAmountPaise) commission = BigInt(sales.length) * BigInt(staff.commissionAmountPaise);
  else if (staff.commissionType === "FIXED_MONTHLY" && staff.commissionAmountPaise) commission = BigInt(staff.commissionAmountPaise);
  return { invoiceCount: sales.length, eligibleSalesPaise: eligible, returnedValuePaise: 0n, returnAdjustmentPaise: 0n, commissionPaise: commission };
}

function lineTotal(lines: readonly PayLine[], type: PayLine["type"]): bigint {
  return lines.filter((line) => line.type === type).reduce((sum, line) => sum + line.amountPaise, 0n);
}

function openAdvancesOf(state: StubState, organizationId: string, staffId: string): StubAdvance[] {
  return payrollStore(state)
    .advances.filter((advance) => advance.organizationId === organizationId && advance.staffId === staffId && advance.status === "OPEN")
    .sort((left, right) => left.createdAt.localeCompare(right.createdAt));
}

/** Works an entry's pay out again from its figures: the advance recovery takes what is due, up to the pay left. */
function recalculate(state: StubState, entry: StubPayrollEntry): void {
  const gross = entry.basePaise + entry.commission.commissionPaise + lineTotal(entry.lines, "EARNING") - lineTotal(entry.lines, "DEDUCTION");
  const due = openAdvancesOf(state, entry.organizationId, entry.staffId).reduce((sum, advance) => sum + advance.amountPaise - advance.repaidPaise, 0n);
  entry.advanceDeductionPaise = gross > 0n ? (due < gross ? due : gross) : 0n;
  entry.calculatedPaise = gross - entry.advanceDeductionPaise;
}

function refreshFromAttendance(state: StubState, organization: StubOrganization, staff: StubStaff, entry: StubPayrollEntry): void {
  const days = countsOf(state, organization, staff.id, entry.year, entry.month);
  entry.counts = days.counts;
  entry.unmarkedDays = days.unmarkedDays;
  entry.workingDays = daysInMonth(entry.year, entry.month);
  entry.basePaise = baseOf(staff, entry.counts, entry.workingDays, entry.unmarkedDays);
  entry.commission = commissionOf(state, organization, staff, entry.year, entry.month);
  recalculate(state, entry);
}

function newEntry(organizationId: string, staffId: string, year: number, month: number): StubPayrollEntry {
  return {
    id: randomUUID(),
    organizationId,
    staffId,
    year,
    month,
    counts: { presentDays: 0, halfDays: 0, absentDays: 0, paidLeaveDays: 0 },
    unmarkedDays: 0,
    workingDays: daysInMonth(year, month),
    basePaise: 0n,
    commission: { invoiceCount: 0, eligibleSalesPaise: 0n, returnedValuePaise: 0n, returnAdjustmentPaise: 0n, commissionPaise: 0n },
    lines: [],
    advanceDeductionPaise: 0n,
    calculatedPaise: 0n,
    adjustmentPaise: 0n,
    status: "DRAFT",
    notes: null,
    paidAt: null,
    expenseId: null,
    recoveries: [],
  };
}

/** One draft per active member; drafts are worked out again, processed and paid entries are left as they are. */
function generate(state: StubState, organization: StubOrganization, year: number, month: number): void {
  const store = payrollStore(state);
  const active = state.data.staff.filter((staff) => staff.organizationId === organization.id && staff.status === "ACTIVE");
  const activeIds = new Set(active.map((staff) => staff.id));
  // A draft of someone who has left is only a worked-out figure, never paid: it goes.
  store.entries = store.entries.filter(
    (entry) => !(entry.organizationId === organization.id && entry.year === year && entry.month === month && entry.status === "DRAFT" && !activeIds.has(entry.staffId)),
  );
  for (const staff of active) {
    let entry = store.entries.find((existing) => existing.organizationId === organization.id && existing.staffId === staff.id && existing.year === year && existing.month === month);
    if (!entry) {
      entry = newEntry(organization.id, staff.id, year, month);
      store.entries.push(entry);
    }
    if (entry.status === "DRAFT") refreshFromAttendance(state, organization, staff, entry);
  }
}

// ---------------------------------------------------------------------------
// Views

const text = (value: bigint): string => value.toString();

function driftOf(state: StubState, entry: StubPayrollEntry): bigint | null {
  if (entry.status !== "PAID") return null;
  const staff = state.data.staff.find((member) => member.id === entry.staffId);
  if (!staff) return null;
  const organization = state.data.organizations.find((candidate) => candidate.id === entry.organizationId);
  if (!organization) return null;
  const { counts, unmarkedDays } = countsOf(state, organization, entry.staffId, entry.year, entry.month);
  if (sameCounts(counts, entry.counts) && unmarkedDays === entry.unmarkedDays) return null;
  const base = baseOf(staff, counts, entry.workingDays, unmarkedDays);
  return base + entry.commission.commissionPaise + lineTotal(entry.lines, "EARNING") - lineTotal(entry.lines, "DEDUCTION") - entry.advanceDeductionPaise;
}

function entryView(state: StubState, entry: StubPayrollEntry): Record<string, unknown> {
  const staff = state.data.staff.find((member) => member.id === entry.staffId);
  const drift = driftOf(state, entry);
  return {
    id: entry.id,
    staff: {
      id: entry.staffId,
      name: staff?.name ?? "",
      roleTitle: staff?.role ?? null,
      wagePaise: staff?.wagePaise === null || staff?.wagePaise === undefined ? null : String(staff.wagePaise),
      wagePeriod: staff?.wagePeriod ?? "MONTHLY",
    },
    year: entry.year,
    month: entry.month,
    ...entry.counts,
    workingDays: entry.workingDays,
    paidDays: payDaysOf(staff?.wagePeriod ?? "MONTHLY", entry.counts, entry.unmarkedDays),
    basePaise: text(entry.basePaise),
    calculatedPaise: text(entry.calculatedPaise),
    adjustmentPaise: text(entry.adjustmentPaise),
    finalAmountPaise: text(entry.calculatedPaise + entry.adjustmentPaise),
    commissionPaise: text(entry.commission.commissionPaise),
    commission: {
      invoiceCount: entry.commission.invoiceCount,
      eligibleSalesPaise: text(entry.commission.eligibleSalesPaise),
      returnedValuePaise: text(entry.commission.returnedValuePaise),
      returnAdjustmentPaise: text(entry.commission.returnAdjustmentPaise),
    },
    breakdown: {
      basePaise: text(entry.basePaise),
      commissionPaise: text(entry.commission.commissionPaise),
      earningsPaise: text(lineTotal(entry.lines, "EARNING")),
      deductionsPaise: text(lineTotal(entry.lines, "DEDUCTION")),
    },
    lines: entry.lines.map((line) => ({ type: line.type, label: line.label, amountPaise: text(line.amountPaise) })),
    advanceDeductionPaise: text(entry.advanceDeductionPaise),
    openAdvances: openAdvancesOf(state, entry.organizationId, entry.staffId).map((advance) => ({
      id: advance.id,
      amountPaise: text(advance.amountPaise),
      notes: advance.notes,
      createdAt: advance.createdAt,
    })),
    driftCalculatedPaise: drift === null ? null : text(drift),
    status: entry.status,
    notes: entry.notes,
    paidAt: entry.paidAt,
  };
}

function advanceView(state: StubState, advance: StubAdvance): Record<string, unknown> {
  const staff = state.data.staff.find((member) => member.id === advance.staffId);
  return {
    id: advance.id,
    staff: { name: staff?.name ?? "" },
    staffId: advance.staffId,
    amountPaise: text(advance.amountPaise),
    repaidPaise: text(advance.repaidPaise),
    status: advance.status,
    givenDate: advance.givenDate,
    paymentMethod: advance.paymentMethod,
    notes: advance.notes,
    createdAt: advance.createdAt,
  };
}

function monthEntries(state: StubState, organizationId: string, year: number, month: number): StubPayrollEntry[] {
  const names = new Map(state.data.staff.map((staff) => [staff.id, staff.name]));
  return payrollStore(state)
    .entries.filter((entry) => entry.organizationId === organizationId && entry.year === year && entry.month === month)
    .sort((left, right) => (names.get(left.staffId) ?? "").localeCompare(names.get(right.staffId) ?? ""));
}

function findEntry(context: RouteContext, organizationId: string, id: string): StubPayrollEntry {
  const entry = payrollStore(context.state).entries.find((existing) => existing.id === id && existing.organizationId === organizationId);
  if (!entry) throw new ApiFailure(404, "NOT_FOUND", T.notFound);
  return entry;
}

// ---------------------------------------------------------------------------
// Writes

function pay(state: StubState, organization: StubOrganization, entry: StubPayrollEntry): void {
  // Exactly what the entry showed is recovered: advances given after the last refresh stay open.
  let left = entry.advanceDeductionPaise;
  entry.recoveries = [];
  for (const advance of openAdvancesOf(state, organization.id, entry.staffId)) {
    if (left <= 0n) break;
    const due = advance.amountPaise - advance.repaidPaise;
    const taken = due < left ? due : left;
    advance.repaidPaise += taken;
    if (advance.repaidPaise >= advance.amountPaise) advance.status = "REPAID";
    entry.recoveries.push({ advanceId: advance.id, amountPaise: taken });
    left -= taken;
  }
  const staff = state.data.staff.find((member) => member.id === entry.staffId);
  const final = entry.calculatedPaise + entry.adjustmentPaise;
  entry.expenseId = randomUUID();
  recordServerExpense(state, organization.id, entry.expenseId, {
    category: "Salary",
    description: `Salary ${staff?.name ?? ""} ${MONTH_NAMES[entry.month - 1]} ${entry.year}`.trim(),
    amountPaise: text(final),
    paymentMethod: "CASH",
    expenseDate: dateKeyInTimeZone(state.now(), organization.timezone),
    staffId: entry.staffId,
    payrollId: entry.id,
    notes: entry.notes,
  });
  entry.paidAt = new Date(state.now()).toISOString();
}

function reopen(state: StubState, organization: StubOrganization, entry: StubPayrollEntry): void {
  const advances = payrollStore(state).advances;
  for (const recovery of entry.recoveries) {
    const advance = advances.find((candidate) => candidate.id === recovery.advanceId);
    if (!advance) continue;
    advance.repaidPaise -= recovery.amountPaise;
    advance.status = advance.repaidPaise >= advance.amountPaise ? "REPAID" : "OPEN";
  }
  entry.recoveries = [];
  if (entry.expenseId) withdrawServerExpense(state, organization.id, entry.expenseId);
  entry.expenseId = null;
  entry.paidAt = null;
  const staff = state.data.staff.find((member) => member.id === entry.staffId);
  if (staff) refreshFromAttendance(state, organization, staff, entry);
}

/** Applies an update whole or not at all: a refusal part-way leaves the entry as it was. */
function update(state: StubState, organization: StubOrganization, entry: StubPayrollEntry, body: PayrollUpdate): void {
  const before = structuredClone(entry);
  try {
    applyUpdate(state, organization, entry, body);
  } catch (error) {
    Object.assign(entry, before);
    throw error;
  }
}

function applyUpdate(state: StubState, organization: StubOrganization, entry: StubPayrollEntry, body: PayrollUpdate): void {
  const edits = body.adjustmentRupees !== undefined || body.finalAmountRupees !== undefined || body.lines !== undefined;
  if (entry.status === "PAID" && (edits || body.status !== "DRAFT")) throw new ApiFailure(409, "CONFLICT", T.paidLocked);
  if (body.status !== undefined && body.status !== entry.status && !NEXT_STATUSES[entry.status].includes(body.status)) {
    throw new ApiFailure(409, "INVALID_TRANSITION", T.transition(entry.status, body.status));
  }
  if (body.status !== undefined && body.status === entry.status && entry.status !== "DRAFT") throw new ApiFailure(409, "INVALID_TRANSITION", T.transition(entry.status, body.status));
  const lines = body.lines?.map((line) => ({ type: line.type, label: line.label, amountPaise: rupeesToPaise(line.amountRupees) }));
  if (lines) {
    const gross = entry.basePaise + entry.commission.commissionPaise + lineTotal(lines, "EARNING") - lineTotal(lines, "DEDUCTION");
    if (gross < 0n) throw new ApiFailure(400, "VALIDATION_ERROR", T.negativeNet);
    entry.lines = lines;
    recalculate(state, entry);
  }
  if (body.adjustmentRupees !== undefined) entry.adjustmentPaise = rupeesToPaise(body.adjustmentRupees);
  if (body.finalAmountRupees !== undefined) entry.adjustmentPaise = rupeesToPaise(body.finalAmountRupees) - entry.calculatedPaise;
  if (body.notes !== undefined) entry.notes = body.notes.trim() === "" ? null : body.notes.trim();
  if (body.status !== undefined && body.status !== entry.status) {
    const from = entry.status;
    if (body.status !== "PAID") entry.status = body.status;
    if (body.status === "PAID") {
      // Paid as shown or not at all: a negative amount, or a recovery larger than what is still due, is refused.
      if (entry.calculatedPaise + entry.adjustmentPaise < 0n) throw new ApiFailure(409, "CONFLICT", T.negativeFinal);
      const due = openAdvancesOf(state, organization.id, entry.staffId).reduce((sum, advance) => sum + advance.amountPaise - advance.repaidPaise, 0n);
      if (due < entry.advanceDeductionPaise) throw new ApiFailure(409, "CONFLICT", T.advancesChanged);
      entry.status = body.status;
      pay(state, organization, entry);
    }
    if (from === "PAID") reopen(state, organization, entry);
  }
}

// ---------------------------------------------------------------------------
// Report

const STATUS_LABEL: Record<PayrollStatus, string> = { DRAFT: "Pending", FINALIZED: "Processed", PAID: "Paid" };

function reportAnswer(context: RouteContext): Answer {
  const { organization } = requireManage(context);
  const { year, month } = queryMonth(context);
  const format = context.request.query.get("format") ?? "csv";
  if (format !== "csv" && format !== "pdf") throw new ApiFailure(400, "VALIDATION_ERROR", T.badFormat);
  const header = ["Staff", "Role", "Present", "Half days", "Absent", "Paid leave", "Days in month", "Base (₹)", "Commission (₹)", "Earnings (₹)", "Deductions (₹)", "Advance recovery (₹)", "Calculated (₹)", "Adjustment (₹)", "Final amount (₹)", "Status", "Notes"];
  const rows = monthEntries(context.state, organization.id, year, month).map((entry) => {
    const staff = context.state.data.staff.find((member) => member.id === entry.staffId);
    return [
      staff?.name ?? "",
      staff?.role ?? "",
      entry.counts.presentDays,
      entry.counts.halfDays,
      entry.counts.absentDays,
      entry.counts.paidLeaveDays,
      entry.workingDays,
      paiseDecimalText(entry.basePaise),
      paiseDecimalText(entry.commission.commissionPaise),
      paiseDecimalText(lineTotal(entry.lines, "EARNING")),
      paiseDecimalText(lineTotal(entry.lines, "DEDUCTION")),
      paiseDecimalText(entry.advanceDeductionPaise),
      paiseDecimalText(entry.calculatedPaise),
      paiseDecimalText(entry.adjustmentPaise),
      paiseDecimalText(entry.calculatedPaise + entry.adjustmentPaise),
      STATUS_LABEL[entry.status],
      entry.notes ?? "",
    ];
  });
  return reportDownload(`payroll-${year}-${String(month).padStart(2, "0")}.${format}`, format, [header, ...rows], {
    title: `Payroll ${MONTH_NAMES[month - 1]} ${year} - ${organization.name}`,
    amountColumns: [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14],
  });
}

// ---------------------------------------------------------------------------
// Routes (registered ahead of the staff record routes, whose /staff/:id would take /staff/payroll)

export const payrollRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/staff/payroll",
    access: "organization",
    handle: (context) => {
      const { organization } = requireRead(context);
      const { year, month } = queryMonth(context);
      return ok(monthEntries(context.state, organization.id, year, month).map((entry) => entryView(context.state, entry)));
    },
  },
  {
    method: "POST",
    path: "/api/v1/staff/payroll",
    access: "organization",
    handle: (context) => {
      const { organization } = requireManage(context);
      const body = (context.request.body ?? {}) as Record<string, unknown>;
      const { year, month } = monthOf(body.year, body.month);
      generate(context.state, organization, year, month);
      return ok(monthEntries(context.state, organization.id, year, month).map((entry) => entryView(context.state, entry)));
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/staff/payroll",
    access: "organization",
    handle: (context) => {
      const { organization } = requireManage(context);
      const body = parseBody(PayrollUpdate, context.request.body);
      const entry = findEntry(context, organization.id, body.payrollId);
      update(context.state, organization, entry, body);
      return ok(entryView(context.state, entry));
    },
  },
  {
    method: "GET",
    path: "/api/v1/staff/payroll/export",
    access: "organization",
    handle: reportAnswer,
  },
  {
    method: "GET",
    path: "/api/v1/staff/payroll/:id",
    access: "organization",
    handle: (context) => {
      const { organization } = requireRead(context);
      return ok(entryView(context.state, findEntry(context, organization.id, context.params.id ?? "")));
    },
  },
  {
    method: "GET",
    path: "/api/v1/staff/advances",
    access: "organization",
    handle: (context) => {
      const { organization } = requireRead(context);
      const staffId = context.request.query.get("staffId");
      const status = context.request.query.get("status");
      const advances = payrollStore(context.state)
        .advances.filter((advance) => advance.organizationId === organization.id && (!staffId || advance.staffId === staffId) && (!status || advance.status === status))
        .sort((left, right) => right.createdAt.localeCompare(left.createdAt));
      return ok(advances.map((advance) => advanceView(context.state, advance)));
    },
  },
  {
    method: "POST",
    path: "/api/v1/staff/advances",
    access: "organization",
    handle: (context) => {
      const { organization } = requireManage(context);
      const body = parseBody(AdvanceRequest, context.request.body);
      const staff = context.state.data.staff.find((member) => member.id === body.staffId && member.organizationId === organization.id && member.status === "ACTIVE");
      if (!staff) throw new ApiFailure(404, "NOT_FOUND", T.staffNotFound);
      const amount = rupeesToPaise(body.amountRupees);
      if (amount <= 0n) throw new ApiFailure(400, "VALIDATION_ERROR", T.zeroAdvance);
      const notes = body.notes?.trim() ? body.notes.trim() : null;
      const advance: StubAdvance = {
        id: randomUUID(),
        organizationId: organization.id,
        staffId: staff.id,
        amountPaise: amount,
        repaidPaise: 0n,
        status: "OPEN",
        givenDate: body.givenDate,
        paymentMethod: body.paymentMethod,
        notes,
        createdAt: new Date(context.state.now()).toISOString(),
      };
      payrollStore(context.state).advances.push(advance);
      recordServerExpense(context.state, organization.id, `advance-${advance.id}`, {
        category: "Staff advance",
        description: `Advance ${staff.name}${notes ? ` — ${notes}` : ""}`,
        amountPaise: text(amount),
        paymentMethod: body.paymentMethod,
        expenseDate: body.givenDate,
        staffId: staff.id,
        advanceId: advance.id,
        notes,
      });
      return ok(advanceView(context.state, advance), 201);
    },
  },
];
