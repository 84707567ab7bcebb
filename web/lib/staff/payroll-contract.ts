// The payroll records and requests as both the page and the stub server read
// them, and the base-pay arithmetic they share. Import-free apart from zod (and
// one type), so the stub checks a request with exactly the page's limits and
// works base pay out the way the page explains it.
import { z } from "zod";

import type { UnmarkedDayPolicy } from "./attendance-rules.js";

export const PAYROLL_PATHS = {
  month: (year: number, month: number) => `/api/v1/staff/payroll?year=${year}&month=${month}`,
  list: "/api/v1/staff/payroll",
  one: (id: string) => `/api/v1/staff/payroll/${encodeURIComponent(id)}`,
  report: (year: number, month: number, format: "csv" | "pdf") => `/api/v1/staff/payroll/export?year=${year}&month=${month}&format=${format}`,
  advances: "/api/v1/staff/advances",
  openAdvances: "/api/v1/staff/advances?status=OPEN",
} as const;

export const PAYROLL_STATUSES = ["DRAFT", "FINALIZED", "PAID"] as const;
export type PayrollStatus = (typeof PAYROLL_STATUSES)[number];

export const ADVANCE_PAYMENT_METHODS = ["CASH", "UPI", "CARD", "BANK", "OTHER"] as const;
export type AdvancePaymentMethod = (typeof ADVANCE_PAYMENT_METHODS)[number];

export const PAYROLL_NOTE_MAX = 500;
export const PAYROLL_LINE_LABEL_MAX = 80;

/** Paise as the server sends them: a whole-number text (or a whole number). */
const paiseSchema = z.union([z.string().regex(/^-?\d+$/), z.number().int()]).transform((value) => String(value));
const optionalPaise = paiseSchema.nullish().transform((value) => value ?? null);

export const PayrollEntry = z.object({
  id: z.string().min(1),
  staff: z.object({
    id: z.string(),
    name: z.string(),
    roleTitle: z.string().nullish().transform((value) => value ?? null),
    wagePaise: optionalPaise,
    wagePeriod: z.enum(["DAILY", "MONTHLY"]).nullish().transform((value) => value ?? "MONTHLY"),
  }),
  year: z.number().int(),
  month: z.number().int().min(1).max(12),
  presentDays: z.number(),
  halfDays: z.number(),
  absentDays: z.number(),
  paidLeaveDays: z.number(),
  workingDays: z.number(),
  /** The days base pay is worked out on, under the unmarked-day rule; absent from older answers. */
  paidDays: z.number().nullish().transform((value) => value ?? null),
  basePaise: paiseSchema,
  calculatedPaise: paiseSchema,
  adjustmentPaise: paiseSchema,
  finalAmountPaise: paiseSchema,
  commissionPaise: optionalPaise,
  commission: z
    .object({ invoiceCount: z.number(), eligibleSalesPaise: paiseSchema, returnedValuePaise: paiseSchema, returnAdjustmentPaise: paiseSchema })
    .nullish()
    .transform((value) => value ?? null),
  breakdown: z
    .object({ basePaise: paiseSchema, commissionPaise: paiseSchema, earningsPaise: paiseSchema, deductionsPaise: paiseSchema })
    .nullish()
    .transform((value) => value ?? null),
  advanceDeductionPaise: optionalPaise,
  openAdvances: z
    .array(z.object({ id: z.string(), amountPaise: paiseSchema, notes: z.string().nullish().transform((value) => value ?? null), createdAt: z.string() }))
    .nullish()
    .transform((value) => value ?? []),
  driftCalculatedPaise: optionalPaise,
  status: z.enum(PAYROLL_STATUSES),
  notes: z.string().nullish().transform((value) => value ?? null),
});
export type PayrollEntry = z.output<typeof PayrollEntry>;

export const PayrollUpdate = z.object({
  payrollId: z.string().min(1),
  adjustmentRupees: z.number().finite().min(0).optional(),
  finalAmountRupees: z.number().finite().min(0).optional(),
  status: z.enum(PAYROLL_STATUSES).optional(),
  notes: z.string().max(PAYROLL_NOTE_MAX).optional(),
  lines: z
    .array(z.object({ type: z.enum(["EARNING", "DEDUCTION"]), label: z.string().min(1).max(PAYROLL_LINE_LABEL_MAX), amountRupees: z.number().finite().min(0) }))
    .optional(),
});
export type PayrollUpdate = z.input<typeof PayrollUpdate>;

export const StaffAdvance = z.object({
  id: z.string().min(1),
  staff: z.object({ name: z.string() }),
  staffId: z.string(),
  amountPaise: paiseSchema,
  repaidPaise: paiseSchema,
  status: z.string(),
  givenDate: z.string(),
  paymentMethod: z.string(),
  notes: z.string().nullish().transform((value) => value ?? null),
  createdAt: z.string(),
});
export type StaffAdvance = z.output<typeof StaffAdvance>;

const ISO_DAY = /^\d{4}-\d{2}-\d{2}$/;

export const AdvanceRequest = z.object({
  staffId: z.string().min(1),
  amountRupees: z.number().finite().positive(),
  notes: z.string().max(PAYROLL_NOTE_MAX).optional(),
  givenDate: z.string().regex(ISO_DAY),
  paymentMethod: z.enum(ADVANCE_PAYMENT_METHODS),
});
export type AdvanceRequest = z.input<typeof AdvanceRequest>;

export interface DayCounts {
  presentDays: number;
  halfDays: number;
  paidLeaveDays: number;
}

/** Paid days in half days, so half a day stays exact: present and leave count two, a half day one. */
export function paidHalfDays(counts: DayCounts): number {
  return 2 * counts.presentDays + counts.halfDays + 2 * counts.paidLeaveDays;
}

/** present + 0.5 x half + paid leave. */
export function paidDaysOf(counts: DayCounts): number {
  return paidHalfDays(counts) / 2;
}

/** A monthly wage per day in whole paise, the remainder dropped. */
export function perDayPaise(wagePaise: bigint, days: number): bigint {
  return wagePaise / BigInt(Math.max(days, 1));
}

export interface MonthDays extends DayCounts {
  absentDays: number;
}

/**
 * The month's days under the organisation's rule for days nobody marked:
 * PRESENT counts them present and ABSENT counts them absent, as named;
 * EXCLUDED leaves them out of both counts and hands them back as
 * `unmarkedDays`, which a monthly salary does not lose and a daily wage does
 * not earn.
 */
export function monthDaysUnder(policy: UnmarkedDayPolicy, marked: MonthDays, days: number): { counts: MonthDays; unmarkedDays: number } {
  const unmarked = Math.max(0, days - marked.presentDays - marked.halfDays - marked.absentDays - marked.paidLeaveDays);
  if (policy === "PRESENT") return { counts: { ...marked, presentDays: marked.presentDays + unmarked }, unmarkedDays: 0 };
  if (policy === "ABSENT") return { counts: { ...marked, absentDays: marked.absentDays + unmarked }, unmarkedDays: 0 };
  return { counts: { ...marked }, unmarkedDays: unmarked };
}

function paidHalvesFor(period: "DAILY" | "MONTHLY", counts: DayCounts, unmarkedDays: number): number {
  return paidHalfDays(counts) + (period === "MONTHLY" ? 2 * unmarkedDays : 0);
}

/** The days base pay stands on: paid days, and for a monthly salary also the unmarked days it keeps. */
export function payDaysOf(period: "DAILY" | "MONTHLY", counts: DayCounts, unmarkedDays = 0): number {
  return paidHalvesFor(period, counts, unmarkedDays) / 2;
}

/**
 * Base pay for the month in whole paise (remainder dropped): a monthly wage in
 * proportion to its pay days over the days of the month (a full month pays the
 * whole wage, not 31 rounded day rates), a daily wage per paid day.
 */
export function basePayPaise(wagePaise: bigint, period: "DAILY" | "MONTHLY", counts: DayCounts, days: number, unmarkedDays = 0): bigint {
  const halves = BigInt(paidHalvesFor(period, counts, unmarkedDays));
  if (period === "DAILY") return (wagePaise * halves) / 2n;
  return (wagePaise * halves) / (2n * BigInt(Math.max(days, 1)));
}
