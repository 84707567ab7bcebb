// The Payroll tab's rules: what an entry card explains, what the final-amount
// input starts at, which requests the buttons send and when they may, the
// advance panel's checks, and the payslip's figures. Wages are paid from
// these, so every figure is whole paise through the money module, and a
// status change never records an amount other than the one on screen.
import { formatPaise, paiseToPlainRupees, paiseToRupees, rupeesToPaise, toPaiseBigInt } from "@/lib/money/money";
import { MONTH_NAMES, todayInTimeZone } from "@/lib/vocabulary/zoned-dates";

import {
  ADVANCE_PAYMENT_METHODS,
  type AdvancePaymentMethod,
  type AdvanceRequest,
  paidDaysOf,
  type PayrollEntry,
  type PayrollStatus,
  type PayrollUpdate,
  perDayPaise,
  type StaffAdvance,
} from "./payroll-contract";

export const PAYROLL_TEXTS = {
  year: "Year",
  month: "Month",
  downloadReport: "Download report",
  csv: "CSV",
  pdf: "PDF",
  preparing: "Preparing…",
  reportDownloaded: "Report downloaded",
  reportReady: "Report ready",
  reportShare: "Choose where to save or share the payroll report.",
  downloadFailed: "Download failed",
  recordAdvance: "Record advance",
  generate: "Generate / refresh",
  generatePayroll: "Generate payroll",
  generating: "Generating…",
  generateFailed: "Could not generate payroll",
  loading: "Loading payroll...",
  loadFailed: "Could not load payroll",
  emptyTitle: (monthName: string) => `No payroll for ${monthName} yet`,
  emptyHint: "Generate payroll to calculate salaries from attendance.",
  emptyHintReadOnly: "The owner generates payroll from attendance; salaries show here once it is generated.",
  openAdvances: "Open advances",
  noOpenAdvances: "No open advances.",
  dayCounts: (p: number, h: number, a: number, l: number) => `Present ${p} · Half ${h} · Absent ${a} · Leave ${l}`,
  baseSalary: "Base salary",
  baseDays: (paid: string, days: number) => ` (${paid} of ${days} days)`,
  salesCommission: "Sales commission",
  bonus: "Bonus / incentives",
  deductions: "Deductions",
  advanceRecovery: "Advance recovery",
  netPay: "Net pay",
  noPaySet: "Set a salary or commission on the Team tab first",
  manualAdjustment: (adjustment: string, final: string) => `Manual adjustment ${adjustment} → Final ${final}`,
  drift: (amount: string) => `Attendance changed after payment — reopen to recalc (would be ${amount})`,
  noteLabel: "Payment note (optional)",
  notePlaceholder: "Reason for adjustment or payment details",
  finalLabel: "Final amount (₹) — edit to add bonus/deduction",
  save: "Save",
  saving: "Saving…",
  saved: "Payroll saved",
  saveFailed: "Could not save payroll",
  markProcessed: "Mark processed",
  markPaid: "Mark paid",
  saveFirst: "Save your changes first",
  badFinal: "Enter a final amount of 0 or more",
  payTitle: (name: string) => `Pay ${name}?`,
  payBody: (amount: string, period: string) =>
    `${amount} will be recorded as paid for ${period}, posted to shop expenses, and any open advance will be recovered.`,
  cancel: "Cancel",
  confirmPayment: "Confirm payment",
  paidLine: (amount: string) => `Paid ${amount} · posted to shop expenses`,
  note: (text: string) => `Note: ${text}`,
  payslip: "Payslip",
  reopen: "Reopen draft",
  statusFailed: "Could not update payroll",
  advanceTitle: "Record advance & expense",
  advanceHint: "Mid-month cash to staff — posts to shop expenses, deducted at salary",
  closeAdvance: "Close advance panel",
  staffMember: "Staff member",
  selectStaff: "Select staff",
  amount: "Amount (₹)",
  amountPlaceholder: "500",
  dateGiven: "Date given",
  paymentMethod: "Payment method",
  reason: "Reason / note",
  reasonPlaceholder: "e.g. Emergency — medical bill",
  reasonHint: "Saved on the expense and shown in payroll when salary is paid.",
  needStaffAndAmount: "Select staff and enter amount",
  saveAdvance: "Save advance",
  advanceSaved: "Advance recorded",
  advanceFailed: "Could not record advance",
  advanceGiven: (amount: string, due: string) => `${amount} given · Due ${due}`,
  loadingPayslip: "Loading payslip...",
  payslipNotFound: "Payslip not found",
  back: "Back",
  print: "Print",
  period: (month: number, year: number) => `Period: ${month}/${year}`,
  present: "Present",
  halfDays: "Half days",
  absent: "Absent",
  daysInMonth: "Days in month",
} as const;

const T = PAYROLL_TEXTS;

export const PAYROLL_STATUS_LABELS: Readonly<Record<PayrollStatus, string>> = { DRAFT: "Pending", FINALIZED: "Processed", PAID: "Paid" };

export function monthName(year: number, month: number): string {
  return `${MONTH_NAMES[month - 1] ?? ""} ${year}`;
}

export interface PayrollMonth {
  year: number;
  month: number;
}

/** The month the tab opens at: today on the organisation's calendar, not the UTC date. */
export function startingMonth(timeZone: string | null | undefined, now: Date = new Date()): PayrollMonth {
  const today = todayInTimeZone(timeZone, now);
  return { year: Number(today.slice(0, 4)), month: Number(today.slice(5, 7)) };
}

export function reportFileName(choice: PayrollMonth, format: "csv" | "pdf"): string {
  return `payroll-${choice.year}-${String(choice.month).padStart(2, "0")}.${format}`;
}

// ---------------------------------------------------------------------------
// The entry card

export interface ExplanationLine {
  id: string;
  label: string;
  /** The amount column, signed as shown ("+ ₹200"); none for notes. */
  amount?: string;
}

const paise = (value: string | null | undefined): bigint => toPaiseBigInt(value ?? "0");

/** A day count as shown: 27.5, never 27.500000001. */
function dayNumber(value: number): string {
  return String(Math.round(value * 100) / 100);
}

/** A calendar day ("YYYY-MM-DD") or an instant as an Indian date, on the organisation's calendar. */
export function dateEnIn(text: string, timeZone?: string | null): string {
  const dayOnly = /^\d{4}-\d{2}-\d{2}$/.test(text);
  const instant = new Date(dayOnly ? `${text}T00:00:00Z` : text);
  if (Number.isNaN(instant.getTime())) return text;
  return instant.toLocaleDateString("en-IN", { timeZone: dayOnly ? "UTC" : timeZone || "Asia/Kolkata" });
}

function hasWage(entry: PayrollEntry): boolean {
  return entry.staff.wagePaise !== null && paise(entry.staff.wagePaise) > 0n;
}

/** The base pay the entry shows: the breakdown's, else the flat field. */
export function entryBasePaise(entry: PayrollEntry): bigint {
  return entry.breakdown ? paise(entry.breakdown.basePaise) : paise(entry.basePaise);
}

/**
 * What the wage lost to absence: the monthly wage minus the base pay. Not
 * wage minus net pay, which counts commission, bonuses, deductions and
 * advance recovery as absence.
 */
export function absenceDeductionPaise(entry: PayrollEntry): bigint {
  if (!hasWage(entry) || entry.staff.wagePeriod !== "MONTHLY") return 0n;
  const lost = paise(entry.staff.wagePaise) - entryBasePaise(entry);
  return lost > 0n ? lost : 0n;
}

/** The card's explanation, top to bottom. */
export function explanationLines(entry: PayrollEntry, timeZone?: string | null): ExplanationLine[] {
  const wage = hasWage(entry);
  if (!wage && !entry.breakdown) return [{ id: "no-pay", label: T.noPaySet }];
  const lines: ExplanationLine[] = [];
  const days = entry.workingDays;
  // The server's pay days carry its unmarked-day rule; older answers leave them to the marks.
  const paidDays = entry.paidDays ?? paidDaysOf(entry);
  lines.push({ id: "base", label: `${T.baseSalary}${wage ? T.baseDays(dayNumber(paidDays), days) : ""}`, amount: formatPaise(entryBasePaise(entry)) });
  if (wage && entry.staff.wagePeriod === "MONTHLY") {
    const wagePaise = paise(entry.staff.wagePaise);
    const absence = absenceDeductionPaise(entry);
    const parts = [`${formatPaise(wagePaise)}/month`, `${formatPaise(perDayPaise(wagePaise, days))}/day`];
    if (absence > 0n) parts.push(`${formatPaise(absence)} deducted for absence`);
    lines.push({ id: "rate", label: parts.join(" · ") });
  }
  const commission = entry.breakdown ? paise(entry.breakdown.commissionPaise) : paise(entry.commissionPaise);
  if (commission > 0n) lines.push({ id: "commission", label: T.salesCommission, amount: `+ ${formatPaise(commission)}` });
  const figures = entry.commission;
  if (figures && paise(figures.eligibleSalesPaise) > 0n) {
    const count = figures.invoiceCount;
    let text = `${count} invoice${count === 1 ? "" : "s"} · ${formatPaise(figures.eligibleSalesPaise)} eligible sales`;
    if (paise(figures.returnedValuePaise) > 0n) {
      text += ` · ${formatPaise(figures.returnedValuePaise)} returned, commission reduced by ${formatPaise(figures.returnAdjustmentPaise)}`;
    }
    lines.push({ id: "commission-figures", label: text });
  }
  const earnings = paise(entry.breakdown?.earningsPaise);
  if (earnings > 0n) lines.push({ id: "earnings", label: T.bonus, amount: `+ ${formatPaise(earnings)}` });
  const deductions = paise(entry.breakdown?.deductionsPaise);
  if (deductions > 0n) lines.push({ id: "deductions", label: T.deductions, amount: `− ${formatPaise(deductions)}` });
  const recovery = paise(entry.advanceDeductionPaise);
  if (recovery > 0n) lines.push({ id: "recovery", label: T.advanceRecovery, amount: `− ${formatPaise(recovery)}` });
  for (const advance of entry.openAdvances) {
    const note = advance.notes ? ` — ${advance.notes}` : "";
    lines.push({ id: `advance-${advance.id}`, label: `Advance ${formatPaise(advance.amountPaise)}${note} (${dateEnIn(advance.createdAt, timeZone)})` });
  }
  lines.push({ id: "net", label: T.netPay, amount: formatPaise(entry.calculatedPaise) });
  return lines;
}

/** "Manual adjustment … → Final …" and the drift warning, when they apply. */
export function adjustmentLines(entry: PayrollEntry): string[] {
  const lines: string[] = [];
  const adjustment = paise(entry.adjustmentPaise);
  if (adjustment !== 0n) lines.push(T.manualAdjustment(formatPaise(adjustment), formatPaise(entry.finalAmountPaise)));
  if (entry.driftCalculatedPaise !== null) lines.push(T.drift(formatPaise(entry.driftCalculatedPaise)));
  return lines;
}

/** The stored final amount the input starts at, in rupees: the calculated pay while there is no adjustment. */
export function finalAmountStart(entry: PayrollEntry): string {
  return paiseToPlainRupees(paise(entry.adjustmentPaise) === 0n ? entry.calculatedPaise : entry.finalAmountPaise);
}

export interface EntryDraft {
  /** The final amount as typed, in rupees; undefined while untouched. */
  finalText?: string;
  /** The note as typed; undefined while untouched. */
  note?: string;
}

/** A typed amount in rupees as paise; null when it is not an amount of 0 or more. */
export function typedRupeesToPaise(text: string): bigint | null {
  const cleaned = text.replace(/,/g, "").trim();
  if (!/^\d+(\.\d{0,2})?$|^\.\d{1,2}$/.test(cleaned)) return null;
  return rupeesToPaise(cleaned);
}

/** Whether the card holds a change not yet saved: a different amount or note than the stored ones. */
export function hasUnsavedChange(entry: PayrollEntry, draft: EntryDraft | undefined): boolean {
  if (!draft) return false;
  if (draft.note !== undefined && draft.note !== (entry.notes ?? "")) return true;
  if (draft.finalText === undefined) return false;
  const typed = typedRupeesToPaise(draft.finalText);
  return typed === null || typed !== rupeesToPaise(finalAmountStart(entry));
}

export type PayrollAction = "save" | "process" | "pay" | "reopen";

/** What the card offers a member, and what is held back while a change is unsaved. */
export function entryActions(entry: PayrollEntry, canManage: boolean, unsaved: boolean) {
  const editable = canManage && entry.status !== "PAID";
  return {
    editable,
    canProcess: editable && entry.status === "DRAFT",
    statusDisabled: unsaved,
    hint: editable && unsaved ? T.saveFirst : null,
    canReopen: canManage && entry.status === "PAID",
  };
}

/**
 * The request a button sends. "Save" sends what is typed; the status changes
 * send only the status (and the stored note on payment), so the amount paid is
 * the one stored and shown.
 */
export function payrollRequest(action: PayrollAction, entry: PayrollEntry, draft: EntryDraft = {}): PayrollUpdate | { error: string } {
  const payrollId = entry.id;
  switch (action) {
    case "save": {
      const typed = typedRupeesToPaise(draft.finalText ?? finalAmountStart(entry));
      if (typed === null) return { error: T.badFinal };
      return { payrollId, finalAmountRupees: paiseToRupees(typed), notes: draft.note ?? entry.notes ?? "" };
    }
    case "process":
      return { payrollId, status: "FINALIZED" };
    case "pay":
      return { payrollId, status: "PAID", notes: entry.notes ?? "" };
    case "reopen":
      return { payrollId, status: "DRAFT" };
  }
}

/** The payment confirmation, naming the stored final amount. */
export function payConfirmation(entry: PayrollEntry): { title: string; body: string } {
  return { title: T.payTitle(entry.staff.name), body: T.payBody(formatPaise(entry.finalAmountPaise), monthName(entry.year, entry.month)) };
}

// ---------------------------------------------------------------------------
// Advances

export function advanceDuePaise(advance: StaffAdvance): bigint {
  return paise(advance.amountPaise) - paise(advance.repaidPaise);
}

/** "<name> · <amount>[ — <notes>]" and "Due <due> · <date>" of the tab's list. */
export function openAdvanceLines(advance: StaffAdvance): [string, string] {
  const note = advance.notes ? ` — ${advance.notes}` : "";
  return [`${advance.staff.name} · ${formatPaise(advance.amountPaise)}${note}`, `Due ${formatPaise(advanceDuePaise(advance))} · ${dateEnIn(advance.givenDate)}`];
}

export interface AdvanceForm {
  staffId: string;
  amount: string;
  givenDate: string;
  paymentMethod: AdvancePaymentMethod;
  notes: string;
}

export function blankAdvanceForm(today: string): AdvanceForm {
  return { staffId: "", amount: "", givenDate: today, paymentMethod: ADVANCE_PAYMENT_METHODS[0], notes: "" };
}

/** The advance request, or the panel's refusal. */
export function advanceRequest(form: AdvanceForm): AdvanceRequest | { error: string } {
  const amount = typedRupeesToPaise(form.amount);
  if (form.staffId === "" || amount === null || amount <= 0n) return { error: T.needStaffAndAmount };
  const notes = form.notes.trim();
  return {
    staffId: form.staffId,
    amountRupees: paiseToRupees(amount),
    ...(notes === "" ? {} : { notes }),
    givenDate: form.givenDate,
    paymentMethod: form.paymentMethod,
  };
}

// ---------------------------------------------------------------------------
// Payslip

/** "₹" and the final amount in rupees as a plain number. */
export function payslipNetPay(entry: PayrollEntry): string {
  return `₹${paiseToRupees(entry.finalAmountPaise)}`;
}

/** The empty month's hint: a manager is told to generate it (the button is beside), anyone else who does. */
export function payrollEmptyHint(canManage: boolean): string {
  return canManage ? PAYROLL_TEXTS.emptyHint : PAYROLL_TEXTS.emptyHintReadOnly;
}
