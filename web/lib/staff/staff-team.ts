// The People tab's team list: reading the server's members, the search, the
// counts line and each row's texts. Amounts arrive in paise.
import { isStaffRoleKey, PAYMENT_FREQUENCY_LABELS, type CommissionType, type PaymentFrequency, type StaffMember } from "./staff-profile";
import { formatPaise } from "@/lib/money/money";
import { todayInTimeZone } from "@/lib/vocabulary/zoned-dates";

export const STAFF_TEAM_TEXTS = {
  team: "Team",
  counts: (active: number, left: number, commission: number) => `${active} active · ${left} left · ${commission} on commission`,
  search: "Search name, phone, role…",
  joined: (month: string) => ` · joined ${month}`,
  active: "Active",
  left: "Left",
  salary: "Salary",
  notSet: "Not set",
  perDay: "/ day",
  perMonth: "/ month",
  paid: (frequency: string) => `Paid ${frequency.toLowerCase()}`,
  contact: "Contact",
  salesThisMonth: "Sales this month",
  invoices: (count: number) => `${count} invoice${count === 1 ? "" : "s"}`,
  commissionPart: (amount: string) => ` · commission ${amount}`,
  dash: "—",
  editProfile: "Edit profile",
  markLeft: "Mark left",
  rehire: "Rehire",
  confirmLeft: (name: string) => `Mark ${name} as left? They will be removed from attendance and payroll until rehired.`,
  leftFailed: "Failed to update staff status",
  rehired: (name: string) => `${name} is active again — attendance and payroll are enabled`,
  rehireFailed: "Failed to rehire staff",
  loginAccessRoles: "Login access roles",
  add: (noun: string) => `Add ${noun.toLowerCase()}`,
  loadFailed: "Could not load team",
  loadFailedFallback: "Something went wrong loading staff. Try again.",
  tryAgain: "Try again",
  emptyTitle: "No team members yet",
  emptyBody: "Add your first team member to start marking attendance, running payroll and tracking sales commission.",
  noMatchTitle: "No one matches that search",
  noMatchBody: "Try a different name, phone or role.",
} as const;

const T = STAFF_TEAM_TEXTS;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function numberOrNull(value: unknown): number | null {
  if (typeof value === "number" && Number.isFinite(value)) return value;
  if (typeof value === "string" && value.trim() !== "" && Number.isFinite(Number(value))) return Number(value);
  return null;
}

const COMMISSION_VALUES: readonly CommissionType[] = ["NONE", "PERCENT", "FIXED_PER_SALE", "FIXED_PER_ITEM", "FIXED_MONTHLY"];
const FREQUENCIES: readonly PaymentFrequency[] = ["DAILY", "WEEKLY", "FORTNIGHTLY", "MONTHLY"];

/** One member from the server's (or the local store's) answer; null for a record without an id. */
export function readStaffMember(value: unknown): StaffMember | null {
  if (!isRecord(value) || typeof value.id !== "string" || value.id === "") return null;
  const performance = isRecord(value.performance)
    ? {
        eligibleSalesPaise: numberOrNull(value.performance.eligibleSalesPaise) ?? 0,
        invoiceCount: numberOrNull(value.performance.invoiceCount) ?? 0,
        commissionPaise: numberOrNull(value.performance.commissionPaise) ?? 0,
      }
    : null;
  return {
    id: value.id,
    name: text(value.name) ?? "",
    phone: text(value.phone),
    email: text(value.email),
    roleKey: isStaffRoleKey(value.roleKey) ? value.roleKey : null,
    roleTitle: text(value.roleTitle) ?? "",
    cashierCode: text(value.cashierCode),
    packerCode: text(value.packerCode),
    branchId: text(value.branchId),
    wagePaise: numberOrNull(value.wagePaise),
    wagePeriod: value.wagePeriod === "DAILY" ? "DAILY" : "MONTHLY",
    paymentFrequency: FREQUENCIES.find((entry) => entry === value.paymentFrequency) ?? "MONTHLY",
    overtimeRatePaise: numberOrNull(value.overtimeRatePaise),
    commissionType: COMMISSION_VALUES.find((entry) => entry === value.commissionType) ?? "NONE",
    commissionPercent: numberOrNull(value.commissionPercent),
    commissionAmountPaise: numberOrNull(value.commissionAmountPaise),
    joinedAt: text(value.joinedAt),
    status: value.status === "LEFT" ? "LEFT" : "ACTIVE",
    notes: text(value.notes),
    imageUrl: text(value.imageUrl),
    attendanceBarcode: text(value.attendanceBarcode),
    accessJson: value.accessJson ?? null,
    performance,
  };
}

export function readStaffList(value: unknown): StaffMember[] {
  return Array.isArray(value) ? value.map(readStaffMember).filter((member): member is StaffMember => member !== null) : [];
}

export function searchStaff(members: readonly StaffMember[], query: string): StaffMember[] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return [...members];
  return members.filter((member) =>
    [member.name, member.phone ?? "", member.email ?? "", member.roleTitle].join(" ").toLowerCase().includes(needle),
  );
}

export function teamCounts(members: readonly StaffMember[]): string {
  const active = members.filter((member) => member.status === "ACTIVE").length;
  const commission = members.filter((member) => member.commissionType !== "NONE").length;
  return T.counts(active, members.length - active, commission);
}

function rupeesEnIn(paise: number): string {
  return formatPaise(paise);
}

/** The commission badge, or null for a member paid by salary only. */
export function commissionBadge(member: StaffMember): string | null {
  const amount = member.commissionAmountPaise;
  switch (member.commissionType) {
    case "PERCENT":
      return member.commissionPercent !== null ? `${member.commissionPercent}% of sales` : "Percentage";
    case "FIXED_PER_SALE":
      return amount !== null ? `${rupeesEnIn(amount)} per sale` : "Fixed per sale";
    case "FIXED_PER_ITEM":
      return amount !== null ? `${rupeesEnIn(amount)} per item` : "Fixed per item";
    case "FIXED_MONTHLY":
      return amount !== null ? `${rupeesEnIn(amount)} per month` : "Fixed monthly";
    default:
      return null;
  }
}

/** "Sales Staff · joined Mar 2025": the month in the en-IN calendar. */
export function roleLine(member: StaffMember): string {
  const joined = member.joinedAt ? new Date(`${member.joinedAt.slice(0, 10)}T00:00:00Z`) : null;
  if (!joined || Number.isNaN(joined.getTime())) return member.roleTitle;
  const month = new Intl.DateTimeFormat("en-IN", { month: "short", year: "numeric", timeZone: "UTC" }).format(joined);
  return `${member.roleTitle}${T.joined(month)}`;
}

export function salaryLine(member: StaffMember): { amount: string; frequency: string } {
  const amount =
    member.wagePaise === null ? T.notSet : `${formatPaise(member.wagePaise)}${member.wagePeriod === "DAILY" ? T.perDay : T.perMonth}`;
  return { amount, frequency: T.paid(PAYMENT_FREQUENCY_LABELS[member.paymentFrequency]) };
}

export function salesLine(member: StaffMember): { amount: string; detail: string } {
  const performance = member.performance;
  if (!performance || (performance.invoiceCount === 0 && performance.eligibleSalesPaise === 0 && performance.commissionPaise === 0)) {
    return { amount: T.dash, detail: T.dash };
  }
  const commission = performance.commissionPaise > 0 ? T.commissionPart(formatPaise(performance.commissionPaise)) : "";
  return { amount: formatPaise(performance.eligibleSalesPaise), detail: `${T.invoices(performance.invoiceCount)}${commission}` };
}

/** The query of the hub's list: this month's performance. */
export function staffListPath(now: Date, timeZone: string): string {
  const today = todayInTimeZone(timeZone, now);
  return `/api/v1/staff?withPerformance=1&year=${Number(today.slice(0, 4))}&month=${Number(today.slice(5, 7))}`;
}
