// A staff member's profile: the designations an organisation offers, the
// commission kinds each designation allows, the form's defaults and checks,
// and the save request built from it. Money is typed in rupees and stored in
// paise by the server.
import {
  normalizeStaffAccess,
  parseStaffAccess,
  selfAttendanceAccess,
  STAFF_ROLE_KEYS,
  type StaffAccess,
  type StaffRoleKey,
  type WarehouseRole,
} from "@/lib/access/staff-access";
import { isWarehouseOnlyStaff } from "@/lib/access/warehouse-access";
import { paiseToPlainRupees } from "@/lib/money/money";
import { validateEmail, validatePersonName, validatePhone } from "@/lib/vocabulary/validation";
import { todayInTimeZone } from "@/lib/vocabulary/zoned-dates";

export const STAFF_PROFILE_TEXTS = {
  addTitle: (noun: string) => `Add ${noun.toLowerCase()}`,
  editTitle: (name: string) => `Edit ${name}`,
  intro: "Contact details, role, how they are paid, and whether they earn commission on sales.",
  photo: "Photo (optional)",
  uploadPhoto: "Upload photo",
  changePhoto: "Change photo",
  removePhoto: "Remove",
  photoHint: "Shown on the staff ID badge. A square photo looks best.",
  photoFailed: "Could not process that image. Try a different photo.",
  name: "Name",
  phone: "Phone",
  email: "Email",
  joiningDate: "Joining date",
  designation: "Designation",
  roleTitle: "Role title",
  roleTitlePlaceholder: "e.g. Floor Supervisor",
  cashierCode: "Cashier code",
  cashierCodeHint: "Shown on bills for this cashier. Leave blank to auto-assign when you save.",
  packerCode: "Packer code",
  packerCodeHint: "Floor ID for warehouse packing traceability. Leave blank to auto-assign.",
  codeChars: "Use letters and numbers only",
  branch: "Branch",
  defaultBranch: "Default branch",
  branchOption: (name: string, isDefault: boolean) => (isDefault ? `${name} (default)` : name),
  loginKind: "Login access type",
  loginKindHint: "Invite ke baad yeh person kahan open karega — poora Vantrel ya sirf warehouse.",
  loginBusiness: "Vantrel",
  loginWarehouse: "Warehouse only",
  warehouseRole: "Warehouse role",
  warehouseRoleSuffix: " — party orders, shop, reports nahi khulenge.",
  templateNote: (designation: string) =>
    `Permissions ${designation} template se aayengi (Staff → Login access roles). Neeche optional warehouse override bhi de sakte ho.`,
  warehouseOverride: "Warehouse access (optional)",
  warehouseOverrideNone: "None — designation template only",
  salaryType: "Salary type",
  monthlySalary: "Monthly salary",
  dailyWage: "Daily wage",
  amount: "Amount ₹",
  paymentFrequency: "Payment frequency",
  overtime: "Overtime ₹/hour",
  commissionPercent: "Commission %",
  commissionExample: "2% on ₹50,000 of eligible sales pays ₹1,000.",
  amountPerSale: "Amount ₹ per sale",
  amountPerItem: "Amount ₹ per item",
  amountPerMonth: "Amount ₹ per month",
  salesCommissionNote:
    "Commission is calculated from the invoices this person billed, and reduced when goods are returned or exchanged. A fully returned sale earns nothing.",
  packerItemNote: "Per-item packing incentives are tracked separately from retail invoice commission (payroll export).",
  salaryOnly: "This designation is paid by salary only — no sales or packing commission on this form.",
  businessLoginNote: (designation: string) =>
    `Saving sends a login invite. Shop, attendance, and warehouse permissions come from the ${designation} template — edit under Staff → Login access roles (Warehouse only under Inventory).`,
  warehouseLoginTitle: "Warehouse-only login",
  warehouseLoginNote: "Invite accept karne ke baad seedha warehouse app khulega — Vantrel sidebar nahi milega.",
  status: "Status",
  active: "Active",
  left: "Left",
  notes: "Notes",
  save: "Save",
  saving: "Saving…",
  cancel: "Cancel",
  enterRole: "Enter a role",
  roleTooLong: "Role title must be at most 80 characters",
  percentRange: "Enter a commission percentage between 0 and 100",
  amountAboveZero: "Enter a commission amount above zero",
  saveFailed: "Could not save this profile",
  inviteLink: (url: string) => ` Invite link: ${url}`,
} as const;

const T = STAFF_PROFILE_TEXTS;

export const STAFF_LIMITS = {
  nameMax: 100,
  phoneMax: 20,
  emailMax: 160,
  roleTitleMax: 80,
  codeMax: 10,
  notesMax: 500,
  imageUrlMax: 700_000,
  customLabelMax: 40,
  photoSideMax: 320,
  photoQuality: 0.75,
} as const;

export const DESIGNATION_LABELS: Readonly<Record<StaffRoleKey, string>> = {
  OWNER: "Owner",
  MANAGER: "Manager",
  SALES_STAFF: "Sales Staff",
  CASHIER: "Cashier",
  PACKER: "Packer",
  ACCOUNTANT: "Accountant",
  INVENTORY_MANAGER: "Inventory Manager",
  DELIVERY_STAFF: "Delivery Staff",
  WAITER: "Waiter",
  CUSTOM: "Custom role",
  CUSTOM_1: "Custom role 1",
  CUSTOM_2: "Custom role 2",
};

export type CustomRoleLabels = Partial<Record<"CUSTOM_1" | "CUSTOM_2", string>>;

export function isStaffRoleKey(value: unknown): value is StaffRoleKey {
  return typeof value === "string" && (STAFF_ROLE_KEYS as readonly string[]).includes(value);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The organisation's names for its two custom designations, trimmed and cut to 40 characters. */
export function customRoleLabelsOf(value: unknown): CustomRoleLabels {
  const labels: CustomRoleLabels = {};
  if (!isRecord(value)) return labels;
  for (const key of ["CUSTOM_1", "CUSTOM_2"] as const) {
    const text = typeof value[key] === "string" ? (value[key] as string).trim().slice(0, STAFF_LIMITS.customLabelMax) : "";
    if (text !== "") labels[key] = text;
  }
  return labels;
}

export function designationLabel(role: StaffRoleKey, customLabels: CustomRoleLabels = {}): string {
  if (role === "CUSTOM_1" || role === "CUSTOM_2") return customLabels[role] ?? DESIGNATION_LABELS[role];
  return DESIGNATION_LABELS[role];
}

/** What decides the designations and login rows an organisation offers. */
export interface StaffOrgKind {
  businessType: string | null | undefined;
  shopSector: string | null | undefined;
  modules: Readonly<Record<string, boolean | undefined>>;
}

const WHOLESALE_MODULE_KEYS = ["wholesale_orders", "wholesale_reports", "wholesale_inventory", "wholesale_packaging", "warehouse_ops"];
const COUNTER_BUSINESS_TYPES = ["SHOPKEEPER", "SERVICE", "WHOLESALE"];

export function isWholesaleLike(kind: StaffOrgKind): boolean {
  return kind.businessType === "WHOLESALE" || WHOLESALE_MODULE_KEYS.some((key) => kind.modules[key] === true);
}

export function isCounterBusiness(kind: StaffOrgKind): boolean {
  return COUNTER_BUSINESS_TYPES.includes(kind.businessType ?? "");
}

/** The designations the profile form and the login access dialog offer, in display order. */
export function offeredDesignations(kind: StaffOrgKind): StaffRoleKey[] {
  const wholesaleLike = isWholesaleLike(kind);
  const counter = isCounterBusiness(kind);
  const offered = new Set<StaffRoleKey>(["MANAGER"]);
  if (counter) {
    for (const role of ["SALES_STAFF", "CASHIER", "ACCOUNTANT", "INVENTORY_MANAGER"] as const) offered.add(role);
    if (wholesaleLike) offered.add("PACKER");
  } else {
    offered.add("ACCOUNTANT");
  }
  if (kind.shopSector === "RESTAURANT" && (kind.businessType === "SHOPKEEPER" || kind.businessType === "SERVICE")) offered.add("WAITER");
  if (kind.modules.deliveries === true && counter && !wholesaleLike) offered.add("DELIVERY_STAFF");
  if (wholesaleLike) {
    offered.add("CUSTOM_1");
    offered.add("CUSTOM_2");
  } else {
    offered.add("CUSTOM");
  }
  return STAFF_ROLE_KEYS.filter((role) => offered.has(role));
}

// ---------------------------------------------------------------------------
// Commission

export const COMMISSION_TYPES = ["NONE", "PERCENT", "FIXED_PER_SALE", "FIXED_PER_ITEM", "FIXED_MONTHLY"] as const;
export type CommissionType = (typeof COMMISSION_TYPES)[number];

export const COMMISSION_KIND_TEXTS: Readonly<Record<CommissionType, { label: string; hint: string }>> = {
  NONE: { label: "No commission", hint: "Salary only" },
  PERCENT: { label: "Percentage", hint: "Share of eligible sales" },
  FIXED_PER_SALE: { label: "Fixed per sale", hint: "Flat amount per invoice" },
  FIXED_PER_ITEM: { label: "Fixed per item", hint: "Flat amount per item sold" },
  FIXED_MONTHLY: { label: "Fixed monthly", hint: "Flat amount every payroll month" },
};

const ALL_KINDS: readonly CommissionType[] = COMMISSION_TYPES;

export const COMMISSION_KINDS_BY_DESIGNATION: Readonly<Partial<Record<StaffRoleKey, readonly CommissionType[]>>> = {
  SALES_STAFF: ALL_KINDS,
  CASHIER: ALL_KINDS,
  CUSTOM: ALL_KINDS,
  WAITER: ["NONE", "PERCENT", "FIXED_PER_SALE", "FIXED_PER_ITEM"],
  MANAGER: ["NONE", "PERCENT", "FIXED_MONTHLY"],
  ACCOUNTANT: ["NONE", "FIXED_MONTHLY"],
  DELIVERY_STAFF: ["NONE", "FIXED_PER_SALE", "FIXED_MONTHLY"],
  PACKER: ["NONE", "FIXED_PER_ITEM", "FIXED_MONTHLY"],
  INVENTORY_MANAGER: ["NONE"],
  CUSTOM_1: ["NONE"],
  CUSTOM_2: ["NONE"],
};

export function commissionKindsFor(role: string | null | undefined): readonly CommissionType[] {
  return (isStaffRoleKey(role) ? COMMISSION_KINDS_BY_DESIGNATION[role] : undefined) ?? ALL_KINDS;
}

export function commissionSectionTitle(role: StaffRoleKey): string {
  if (role === "PACKER") return "Packing incentive";
  if (role === "DELIVERY_STAFF") return "Delivery incentive";
  if (role === "ACCOUNTANT" || role === "INVENTORY_MANAGER") return "Pay & incentives";
  return "Sales commission";
}

const SALES_COMMISSION_ROLES: readonly StaffRoleKey[] = ["SALES_STAFF", "CASHIER", "WAITER", "CUSTOM", "MANAGER"];

/** The note under the commission block, if any. */
export function commissionNote(role: StaffRoleKey, kind: CommissionType): string | null {
  if (kind !== "NONE" && SALES_COMMISSION_ROLES.includes(role)) return T.salesCommissionNote;
  if (kind === "FIXED_PER_ITEM" && role === "PACKER") return T.packerItemNote;
  return null;
}

export function isFixedCommission(kind: CommissionType): boolean {
  return kind === "FIXED_PER_SALE" || kind === "FIXED_PER_ITEM" || kind === "FIXED_MONTHLY";
}

// ---------------------------------------------------------------------------
// Warehouse roles

export const WAREHOUSE_ROLE_TEXTS: Readonly<Record<Exclude<WarehouseRole, "NONE">, { label: string; hint: string }>> = {
  PRINT_ONLY: { label: "Print labels only", hint: "Packaging — print batches only" },
  PACKER: { label: "Pack & print", hint: "Pack orders and print stickers" },
  RECEIVER: { label: "Receive stock", hint: "Receive bundles and history" },
  HISTORY_VIEWER: { label: "History & trace", hint: "Browse bundles and trace barcodes" },
  WAREHOUSE_OPERATOR: { label: "Full floor operator", hint: "Pack, print, receive, trace, manufacturing" },
  WAREHOUSE_SUPERVISOR: { label: "Supervisor", hint: "All warehouse screens including access settings" },
};

export const OFFERED_WAREHOUSE_ROLES = Object.keys(WAREHOUSE_ROLE_TEXTS) as Exclude<WarehouseRole, "NONE">[];

/** The access a warehouse-only login starts from: its own attendance and the floor role. */
export function warehouseOnlyAccess(role: WarehouseRole): StaffAccess {
  const warehouseRole = role === "NONE" ? "PACKER" : role;
  return normalizeStaffAccess({ ...selfAttendanceAccess(), canUseWarehouse: true, warehouseRole });
}

// ---------------------------------------------------------------------------
// The form

export type WagePeriod = "DAILY" | "MONTHLY";
export type PaymentFrequency = "DAILY" | "WEEKLY" | "FORTNIGHTLY" | "MONTHLY";
export type StaffStatus = "ACTIVE" | "LEFT";
export type LoginKind = "business" | "warehouse";

export const PAYMENT_FREQUENCY_LABELS: Readonly<Record<PaymentFrequency, string>> = {
  MONTHLY: "Monthly",
  FORTNIGHTLY: "Fortnightly",
  WEEKLY: "Weekly",
  DAILY: "Daily",
};

export interface StaffPerformance {
  eligibleSalesPaise: number;
  invoiceCount: number;
  commissionPaise: number;
}

export interface StaffMember {
  id: string;
  name: string;
  phone: string | null;
  email: string | null;
  roleKey: StaffRoleKey | null;
  roleTitle: string;
  cashierCode: string | null;
  packerCode: string | null;
  branchId: string | null;
  wagePaise: number | null;
  wagePeriod: WagePeriod;
  paymentFrequency: PaymentFrequency;
  overtimeRatePaise: number | null;
  commissionType: CommissionType;
  commissionPercent: number | null;
  commissionAmountPaise: number | null;
  joinedAt: string | null;
  status: StaffStatus;
  notes: string | null;
  imageUrl: string | null;
  attendanceBarcode: string | null;
  accessJson: unknown;
  performance?: StaffPerformance | null;
}

export interface StaffProfileForm {
  name: string;
  phone: string;
  email: string;
  joinedAt: string;
  imageUrl: string | null;
  roleKey: StaffRoleKey;
  roleTitle: string;
  cashierCode: string;
  packerCode: string;
  branchId: string | null;
  wageRupees: string;
  wagePeriod: WagePeriod;
  paymentFrequency: PaymentFrequency;
  overtimeRupees: string;
  commissionType: CommissionType;
  commissionPercent: string;
  commissionAmountRupees: string;
  loginKind: LoginKind;
  warehouseRole: WarehouseRole;
  status: StaffStatus;
  notes: string;
}

/**
 * Today's date in the organisation's zone. The date part of UTC would be
 * yesterday in India until 05:30, so a profile added early in the morning
 * would carry the wrong joining day.
 */
export function todayInZone(now: Date, timeZone?: string | null): string {
  return todayInTimeZone(timeZone, now);
}

export interface BranchChoice {
  id: string;
  name: string;
  isDefault: boolean;
}

/** The branch field shows with more than one branch, except for a wholesale business. */
export function showsBranchField(businessType: string | null | undefined, branches: readonly BranchChoice[]): boolean {
  return branches.length > 1 && businessType !== "WHOLESALE";
}

export function newStaffProfile(today: string, branchFieldShown: boolean, branches: readonly BranchChoice[]): StaffProfileForm {
  const branch = branchFieldShown ? (branches.find((entry) => entry.isDefault) ?? branches[0] ?? null) : null;
  return {
    name: "",
    phone: "",
    email: "",
    joinedAt: today,
    imageUrl: null,
    roleKey: "SALES_STAFF",
    roleTitle: DESIGNATION_LABELS.SALES_STAFF,
    cashierCode: "",
    packerCode: "",
    branchId: branch?.id ?? null,
    wageRupees: "",
    wagePeriod: "MONTHLY",
    paymentFrequency: "MONTHLY",
    overtimeRupees: "",
    commissionType: "NONE",
    commissionPercent: "",
    commissionAmountRupees: "",
    loginKind: "business",
    warehouseRole: "NONE",
    status: "ACTIVE",
    notes: "",
  };
}

function rupeesText(paise: number | null | undefined): string {
  return paise === null || paise === undefined ? "" : paiseToPlainRupees(paise);
}

/** An existing member's values in the form. */
export function staffProfileFromMember(member: StaffMember): StaffProfileForm {
  const access = parseStaffAccess(member.accessJson);
  const warehouseOnly = member.accessJson !== null && member.accessJson !== undefined && isWarehouseOnlyStaff("VIEWER", access);
  const roleKey = isStaffRoleKey(member.roleKey) ? member.roleKey : "CUSTOM";
  return {
    name: member.name,
    phone: member.phone ?? "",
    email: member.email ?? "",
    joinedAt: (member.joinedAt ?? "").slice(0, 10),
    imageUrl: member.imageUrl ?? null,
    roleKey,
    roleTitle: member.roleTitle,
    cashierCode: member.cashierCode ?? "",
    packerCode: member.packerCode ?? "",
    branchId: member.branchId ?? null,
    wageRupees: rupeesText(member.wagePaise),
    wagePeriod: member.wagePeriod === "DAILY" ? "DAILY" : "MONTHLY",
    paymentFrequency: member.paymentFrequency ?? "MONTHLY",
    overtimeRupees: rupeesText(member.overtimeRatePaise),
    commissionType: member.commissionType ?? "NONE",
    commissionPercent: member.commissionPercent === null || member.commissionPercent === undefined ? "" : String(member.commissionPercent),
    commissionAmountRupees: rupeesText(member.commissionAmountPaise),
    loginKind: warehouseOnly ? "warehouse" : "business",
    warehouseRole: access.warehouseRole,
    status: member.status === "LEFT" ? "LEFT" : "ACTIVE",
    notes: member.notes ?? "",
  };
}

/** Choosing a designation names the role after it and keeps the commission kind only where it is allowed. */
export function withDesignation(form: StaffProfileForm, role: StaffRoleKey, customLabels: CustomRoleLabels = {}): StaffProfileForm {
  const kinds = commissionKindsFor(role);
  return {
    ...form,
    roleKey: role,
    roleTitle: designationLabel(role, customLabels),
    commissionType: kinds.includes(form.commissionType) ? form.commissionType : "NONE",
  };
}

/** Switching the login kind to warehouse keeps a chosen floor role, else takes PACKER. */
export function withLoginKind(form: StaffProfileForm, kind: LoginKind): StaffProfileForm {
  if (kind === "business") return { ...form, loginKind: kind };
  return { ...form, loginKind: kind, warehouseRole: form.warehouseRole === "NONE" ? "PACKER" : form.warehouseRole };
}

/** The login kind block shows for a wholesale business once an e-mail is typed. */
export function showsLoginKind(businessType: string | null | undefined, email: string): boolean {
  return businessType === "WHOLESALE" && email.trim() !== "";
}

export function usesCashierCode(role: StaffRoleKey): boolean {
  return role === "CASHIER" || role === "SALES_STAFF";
}

export function usesPackerCode(role: StaffRoleKey): boolean {
  return role === "PACKER";
}

const CODE_PATTERN = /^[A-Za-z0-9]*$/;

/** The checks on "Save" in their order; the first failure, or null. */
export function checkStaffProfile(form: StaffProfileForm): string | null {
  const simple =
    validatePersonName(form.name) ??
    validatePhone(form.phone) ??
    (form.email.trim() !== "" ? validateEmail(form.email) : null);
  if (simple) return simple;
  const title = form.roleTitle.trim();
  if (title === "") return T.enterRole;
  if (title.length > STAFF_LIMITS.roleTitleMax) return T.roleTooLong;
  const kinds = commissionKindsFor(form.roleKey);
  if (form.commissionType === "PERCENT" && kinds.includes("PERCENT")) {
    const percent = Number(form.commissionPercent.trim());
    if (form.commissionPercent.trim() === "" || !Number.isFinite(percent) || percent <= 0 || percent > 100) return T.percentRange;
  }
  if (isFixedCommission(form.commissionType) && kinds.includes(form.commissionType)) {
    const amount = Number(form.commissionAmountRupees.trim());
    if (form.commissionAmountRupees.trim() === "" || !Number.isFinite(amount) || amount <= 0) return T.amountAboveZero;
  }
  for (const code of [usesCashierCode(form.roleKey) ? form.cashierCode : "", usesPackerCode(form.roleKey) ? form.packerCode : ""]) {
    if (!CODE_PATTERN.test(code.trim())) return T.codeChars;
  }
  return null;
}

export interface StaffSaveRequest {
  name: string;
  phone: string | null;
  email: string | null;
  roleKey: StaffRoleKey;
  roleTitle: string;
  cashierCode: string | null;
  packerCode: string | null;
  branchId: string | null;
  wageRupees: number | null;
  wagePeriod: WagePeriod;
  paymentFrequency: PaymentFrequency;
  overtimeRateRupees: number | null;
  commissionType: CommissionType;
  commissionPercent: number | null;
  commissionAmountRupees: number | null;
  joinedAt: string | null;
  notes: string | null;
  imageUrl: string | null;
  status?: StaffStatus;
  access: Partial<StaffAccess>;
}

function textOrNull(value: string | null | undefined): string | null {
  const text = (value ?? "").trim();
  return text === "" ? null : text;
}

function numberOrNull(value: string): number | null {
  const text = value.trim();
  if (text === "") return null;
  const number = Number(text);
  return Number.isFinite(number) ? number : null;
}

/** The body of POST (adding) or PATCH (editing, with the status). */
export function buildStaffSaveRequest(form: StaffProfileForm, editing: boolean): StaffSaveRequest {
  const kind = form.commissionType;
  const access: Partial<StaffAccess> =
    form.loginKind === "warehouse"
      ? warehouseOnlyAccess(form.warehouseRole)
      : { warehouseRole: form.warehouseRole, canUseWarehouse: form.warehouseRole !== "NONE" };
  const request: StaffSaveRequest = {
    name: form.name.trim(),
    phone: textOrNull(form.phone),
    email: textOrNull(form.email),
    roleKey: form.roleKey,
    roleTitle: form.roleTitle.trim(),
    cashierCode: usesCashierCode(form.roleKey) ? textOrNull(form.cashierCode) : null,
    packerCode: usesPackerCode(form.roleKey) ? textOrNull(form.packerCode) : null,
    branchId: form.branchId || null,
    wageRupees: numberOrNull(form.wageRupees),
    wagePeriod: form.wagePeriod,
    paymentFrequency: form.paymentFrequency,
    overtimeRateRupees: numberOrNull(form.overtimeRupees),
    commissionType: kind,
    commissionPercent: kind === "PERCENT" ? numberOrNull(form.commissionPercent) : null,
    commissionAmountRupees: isFixedCommission(kind) ? numberOrNull(form.commissionAmountRupees) : null,
    joinedAt: textOrNull(form.joinedAt),
    notes: textOrNull(form.notes),
    imageUrl: form.imageUrl || null,
    access,
  };
  if (editing) request.status = form.status;
  return request;
}

export interface LoginInvite {
  status: string;
  message: string;
  inviteUrl?: string | null;
}

/** The notice after a save that sent (or failed to send) a login invite. */
export function loginInviteNotice(invite: LoginInvite | null | undefined): string | null {
  if (!invite || typeof invite.message !== "string") return null;
  const link = invite.status === "failed" && invite.inviteUrl ? T.inviteLink(invite.inviteUrl) : "";
  return `${invite.message}${link}`;
}

// ---------------------------------------------------------------------------
// The photo: the centred square, scaled down to at most 320 pixels

export interface SquareCrop {
  sx: number;
  sy: number;
  side: number;
  size: number;
}

export function photoSquareCrop(width: number, height: number, maxSide: number = STAFF_LIMITS.photoSideMax): SquareCrop {
  const side = Math.min(width, height);
  return { sx: Math.floor((width - side) / 2), sy: Math.floor((height - side) / 2), side, size: Math.min(maxSide, side) };
}
