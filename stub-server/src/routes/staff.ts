// Staff profiles, the login access each designation gets, and the attendance
// barcodes on ID badges. Reading needs `staff.view`; every write needs
// `staff.manage` (a hidden button is not a gate), except that the scan page
// may issue missing barcodes with `attendance.mark_others`. Barcodes are
// random, unguessable and unique in the organisation.
import { randomBytes, randomUUID } from "node:crypto";

import { z } from "zod";

import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { STAFF_ROLE_KEYS, WAREHOUSE_ROLES } from "../../../web/lib/access/staff-access.js";
import { STAFF_BARCODE_PREFIX } from "../../../web/lib/staff/staff-scan.js";
import { EMAIL_PATTERN } from "../../../web/lib/vocabulary/input-limits.js";
import { ACCESS_TEXTS } from "../access.js";
import { blankStaffProfile, type StubOrganization, type StubStaff } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { optionalPaiseOf } from "../paise.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { staffMemberView } from "./staff-view.js";
import { markStaffChanged } from "./sync.js";

export const STAFF_TEXTS = {
  notFound: "Staff member not found",
  codeChars: "Use letters and numbers only",
  percentRequired: "Enter a commission percentage",
  amountRequired: "Enter a commission amount",
  dateFormat: "Date must be YYYY-MM-DD",
  emailInvalid: "Enter a valid email address",
  branchNotFound: "Branch not found",
  inviteSent: (email: string) => `Login invite sent to ${email}.`,
} as const;

const BARCODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
const BARCODE_LENGTH = 12;

const code = z
  .string()
  .trim()
  .max(10)
  .regex(/^[A-Za-z0-9]*$/, STAFF_TEXTS.codeChars)
  .nullish();
const flagShape = Object.fromEntries(
  [
    "canBill", "canPlacePartyOrders", "canProcessReturns", "canViewOwnAttendance", "canMarkAttendance", "canUsePhotoGeoAttendance",
    "canViewOwnSales", "canManageInventory", "canViewAllAttendance", "canViewAllSales", "canViewOwnDeliveries", "canUpdateDeliveryStatus",
    "canMarkOthersAttendance", "canEditAttendance", "canEditOthersAttendance", "canViewInventoryReadOnly", "canRedeemLoyalty", "canUseWallet",
    "canRedeemGiftCard", "canViewProfitabilityReports", "canViewCustomers", "canViewCustomerReports", "canViewWholesaleSalesReports",
    "canViewTraceabilityReports", "canViewBooksReports", "canViewParties", "canViewPartyLedger", "canManageParties", "canUseWarehouse",
  ].map((flag) => [flag, z.boolean().optional()]),
);
const accessSchema = z.object({ ...flagShape, warehouseRole: z.enum(WAREHOUSE_ROLES).optional() });

const saveShape = {
  name: z.string().trim().min(2).max(100),
  phone: z.string().trim().max(20).nullish(),
  email: z
    .string()
    .trim()
    .max(160)
    .refine((value) => value === "" || EMAIL_PATTERN.test(value), STAFF_TEXTS.emailInvalid)
    .nullish(),
  roleKey: z.enum(STAFF_ROLE_KEYS),
  roleTitle: z.string().trim().min(1).max(80),
  cashierCode: code,
  packerCode: code,
  branchId: z.string().nullish(),
  wageRupees: z.number().min(0).nullish(),
  wagePeriod: z.enum(["DAILY", "MONTHLY"]),
  paymentFrequency: z.enum(["DAILY", "WEEKLY", "FORTNIGHTLY", "MONTHLY"]),
  overtimeRateRupees: z.number().min(0).nullish(),
  commissionType: z.enum(["NONE", "PERCENT", "FIXED_PER_SALE", "FIXED_PER_ITEM", "FIXED_MONTHLY"]),
  commissionPercent: z.number().min(0).max(100).nullish(),
  commissionAmountRupees: z.number().min(0).nullish(),
  joinedAt: z.string().regex(/^\d{4}-\d{2}-\d{2}$/, STAFF_TEXTS.dateFormat).nullish(),
  notes: z.string().max(500).nullish(),
  imageUrl: z.string().max(700_000).nullish(),
  access: accessSchema.optional(),
};
const createSchema = z.object(saveShape);
const updateSchema = z.union([
  z.object({ ...saveShape, status: z.enum(["ACTIVE", "LEFT"]).optional() }),
  z.object({ status: z.enum(["ACTIVE", "LEFT"]) }).strict(),
]);
const rolesSchema = z.object({
  roles: z.partialRecord(z.enum(STAFF_ROLE_KEYS), accessSchema),
  customRoleLabels: z.object({ CUSTOM_1: z.string().trim().max(40).optional(), CUSTOM_2: z.string().trim().max(40).optional() }).optional(),
});
const bulkSchema = z.object({ regenerate: z.boolean().optional() });

type SaveBody = z.infer<typeof createSchema>;

function requireRight(context: RouteContext, key: string) {
  const scope = scopeOf(context);
  if (!roleHasPermission(scope.membership.role, key)) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
  return scope;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

interface Performance {
  eligibleSalesPaise: number;
  invoiceCount: number;
  commissionPaise: number;
}

/** A member's completed bills of one calendar month (in the organisation's zone) and the commission they earn. */
function performanceOf(state: StubState, organization: StubOrganization, staff: StubStaff, year: number, month: number): Performance {
  const monthOf = new Intl.DateTimeFormat("en-CA", { timeZone: organization.timezone, year: "numeric", month: "2-digit" });
  const wanted = `${year}-${String(month).padStart(2, "0")}`;
  const sales = state.data.sales.filter(
    (sale) =>
      sale.organizationId === organization.id &&
      sale.staffId === staff.id &&
      sale.status === "COMPLETED" &&
      monthOf.format(new Date(sale.createdAt)).slice(0, 7) === wanted,
  );
  const eligibleSalesPaise = sales.reduce((total, sale) => total + (optionalPaiseOf(sale.totalRupees) ?? 0), 0);
  const items = sales.reduce((total, sale) => total + sale.items.reduce((count, line) => count + (Number(line.qty) || 0), 0), 0);
  const amount = staff.commissionAmountPaise ?? 0;
  let commissionPaise = 0;
  if (staff.commissionType === "PERCENT") commissionPaise = Math.round((eligibleSalesPaise * (staff.commissionPercent ?? 0)) / 100);
  else if (staff.commissionType === "FIXED_PER_SALE") commissionPaise = amount * sales.length;
  else if (staff.commissionType === "FIXED_PER_ITEM") commissionPaise = amount * items;
  else if (staff.commissionType === "FIXED_MONTHLY") commissionPaise = amount;
  return { eligibleSalesPaise, invoiceCount: sales.length, commissionPaise };
}

function findStaff(context: RouteContext, organizationId: string): StubStaff {
  const staff = context.state.data.staff.find((entry) => entry.id === context.params.id && entry.organizationId === organizationId);
  if (!staff) throw new ApiFailure(404, "NOT_FOUND", STAFF_TEXTS.notFound);
  return staff;
}

function checkCommission(body: SaveBody): void {
  if (body.commissionType === "PERCENT" && (body.commissionPercent === null || body.commissionPercent === undefined)) {
    throw new ApiFailure(400, "VALIDATION_ERROR", STAFF_TEXTS.percentRequired);
  }
  const fixed = body.commissionType === "FIXED_PER_SALE" || body.commissionType === "FIXED_PER_ITEM" || body.commissionType === "FIXED_MONTHLY";
  if (fixed && (body.commissionAmountRupees === null || body.commissionAmountRupees === undefined)) {
    throw new ApiFailure(400, "VALIDATION_ERROR", STAFF_TEXTS.amountRequired);
  }
}

function nextCode(state: StubState, organizationId: string, field: "cashierCode" | "packerCode", prefix: string): string {
  const used = new Set(state.data.staff.filter((entry) => entry.organizationId === organizationId).map((entry) => entry[field]));
  for (let index = 1; ; index += 1) {
    const candidate = `${prefix}${index}`;
    if (!used.has(candidate)) return candidate;
  }
}

/** Lays a save body onto a record; codes left blank are assigned for the designations that carry them. */
function applySave(state: StubState, organization: StubOrganization, staff: StubStaff, body: SaveBody): void {
  if (body.branchId && !state.data.branches.some((branch) => branch.id === body.branchId && branch.organizationId === organization.id)) {
    throw new ApiFailure(400, "VALIDATION_ERROR", STAFF_TEXTS.branchNotFound);
  }
  checkCommission(body);
  staff.name = body.name;
  staff.phone = body.phone || null;
  staff.email = body.email ? body.email.toLowerCase() : null;
  staff.roleKey = body.roleKey;
  staff.role = body.roleTitle;
  const cashierLike = body.roleKey === "CASHIER" || body.roleKey === "SALES_STAFF";
  staff.cashierCode = cashierLike ? (body.cashierCode || staff.cashierCode || nextCode(state, organization.id, "cashierCode", "C")).toUpperCase() : null;
  staff.packerCode = body.roleKey === "PACKER" ? (body.packerCode || staff.packerCode || nextCode(state, organization.id, "packerCode", "P")).toUpperCase() : null;
  staff.branchId = body.branchId || null;
  staff.wagePaise = optionalPaiseOf(body.wageRupees);
  staff.wagePeriod = body.wagePeriod;
  staff.paymentFrequency = body.paymentFrequency;
  staff.overtimeRatePaise = optionalPaiseOf(body.overtimeRateRupees);
  staff.commissionType = body.commissionType;
  staff.commissionPercent = body.commissionType === "PERCENT" ? (body.commissionPercent ?? null) : null;
  const fixed = body.commissionType !== "NONE" && body.commissionType !== "PERCENT";
  staff.commissionAmountPaise = fixed ? optionalPaiseOf(body.commissionAmountRupees) : null;
  staff.joinedAt = body.joinedAt ?? staff.joinedAt ?? null;
  staff.notes = body.notes || null;
  staff.imageUrl = body.imageUrl || null;
  if (body.access) staff.access = { ...(staff.access ?? {}), ...body.access };
}

function loginInviteOf(staff: StubStaff, hadEmail: string | null): Record<string, unknown> | undefined {
  if (!staff.email || staff.email === hadEmail) return undefined;
  return { status: "sent", message: STAFF_TEXTS.inviteSent(staff.email), inviteUrl: null };
}

function newBarcode(used: ReadonlySet<string>): string {
  for (;;) {
    const bytes = randomBytes(BARCODE_LENGTH);
    const body = Array.from(bytes, (byte) => BARCODE_ALPHABET[byte % BARCODE_ALPHABET.length]).join("");
    const candidate = `${STAFF_BARCODE_PREFIX}${body}`;
    if (!used.has(candidate)) return candidate;
  }
}

/** The shop part of the organisation's settings, where the role access and custom labels live. */
function shopSettings(organization: StubOrganization): Record<string, unknown> {
  if (!isRecord(organization.settings.shop)) organization.settings.shop = {};
  return organization.settings.shop as Record<string, unknown>;
}

function loginAccessOf(organization: StubOrganization): { roles: Record<string, unknown>; customRoleLabels: Record<string, string> } {
  const settings = shopSettings(organization);
  return {
    roles: isRecord(settings.staffLoginAccessByRole) ? structuredClone(settings.staffLoginAccessByRole) : {},
    customRoleLabels: isRecord(settings.staffCustomRoleLabels) ? (structuredClone(settings.staffCustomRoleLabels) as Record<string, string>) : {},
  };
}

export const staffRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/staff/login-access-roles",
    access: "organization",
    handle: (context) => ok(loginAccessOf(requireRight(context, "staff.view").organization)),
  },
  {
    method: "PATCH",
    path: "/api/v1/staff/login-access-roles",
    access: "organization",
    handle: (context) => {
      const { organization } = requireRight(context, "staff.manage");
      const body = parseBody(rolesSchema, context.request.body);
      const shop = shopSettings(organization);
      shop.staffLoginAccessByRole = structuredClone(body.roles);
      const labels: Record<string, string> = {};
      for (const [key, label] of Object.entries(body.customRoleLabels ?? {})) if (label) labels[key] = label;
      shop.staffCustomRoleLabels = labels;
      return ok(loginAccessOf(organization));
    },
  },
  {
    method: "POST",
    path: "/api/v1/staff/attendance-barcode/bulk",
    access: "organization",
    handle: (context) => {
      const body = parseBody(bulkSchema, context.request.body ?? {});
      const scope = scopeOf(context);
      const role = scope.membership.role;
      const allowed = body.regenerate
        ? roleHasPermission(role, "staff.manage")
        : roleHasPermission(role, "staff.manage") || roleHasPermission(role, "attendance.mark_others");
      if (!allowed) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
      const members = context.state.data.staff.filter((entry) => entry.organizationId === scope.organization.id);
      const targets = members.filter((entry) => entry.status === "ACTIVE" && (body.regenerate || !entry.attendanceBarcode));
      const used = new Set(members.map((entry) => entry.attendanceBarcode).filter((value): value is string => Boolean(value)));
      for (const member of targets) {
        const barcode = newBarcode(used);
        used.add(barcode);
        member.attendanceBarcode = barcode;
        markStaffChanged(context.state, scope.organization.id, member.id);
      }
      return ok({ count: targets.length });
    },
  },
  {
    method: "GET",
    path: "/api/v1/staff",
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const { organization } = requireRight(context, "staff.view");
      const status = request.query.get("status");
      const withPerformance = request.query.get("withPerformance") === "1";
      const year = Number(request.query.get("year"));
      const month = Number(request.query.get("month"));
      const members = state.data.staff.filter((entry) => entry.organizationId === organization.id && (status === null || entry.status === status));
      return ok(
        members.map((entry) => {
          const view = staffMemberView(entry);
          if (withPerformance && Number.isInteger(year) && Number.isInteger(month) && month >= 1 && month <= 12) {
            view.performance = performanceOf(state, organization, entry, year, month);
          }
          return view;
        }),
      );
    },
  },
  {
    method: "POST",
    path: "/api/v1/staff",
    access: "organization",
    handle: (context) => {
      const { organization } = requireRight(context, "staff.manage");
      const body = parseBody(createSchema, context.request.body);
      const staff: StubStaff = {
        id: randomUUID(),
        organizationId: organization.id,
        name: body.name,
        role: body.roleTitle,
        phone: null,
        status: "ACTIVE",
        branchId: null,
        access: null,
        ...blankStaffProfile(),
      };
      applySave(context.state, organization, staff, body);
      staff.joinedAt ??= new Intl.DateTimeFormat("en-CA", { timeZone: organization.timezone }).format(new Date(context.state.now()));
      context.state.data.staff.push(staff);
      markStaffChanged(context.state, organization.id, staff.id);
      const loginInvite = loginInviteOf(staff, null);
      return ok({ ...staffMemberView(staff), ...(loginInvite ? { loginInvite } : {}) }, 201);
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/staff/:id",
    access: "organization",
    handle: (context) => {
      const { organization } = requireRight(context, "staff.manage");
      const staff = findStaff(context, organization.id);
      const body = parseBody(updateSchema, context.request.body);
      const hadEmail = staff.email ?? null;
      if ("name" in body) applySave(context.state, organization, staff, body);
      if (body.status) staff.status = body.status;
      markStaffChanged(context.state, organization.id, staff.id);
      const loginInvite = loginInviteOf(staff, hadEmail);
      return ok({ ...staffMemberView(staff), ...(loginInvite ? { loginInvite } : {}) });
    },
  },
];
