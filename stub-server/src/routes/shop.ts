// Shop routes of the organisation in the headers. Later features add theirs
// here; customers come first because their writes carry idempotency keys.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import type { StubCustomer, StubCustomerEngagement } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import { membershipStatus } from "./engagement.js";
import { paiseOf } from "../paise.js";
import { markCustomerChanged, markRecordsDeleted } from "./sync.js";

const customerCreateSchema = z.object({
  name: z.string().trim().min(2, "Customer name must be at least 2 characters"),
  phone: z.string().trim().nullable().optional(),
  gstin: z.string().trim().nullable().optional(),
});

const customerEditSchema = z.object({
  name: z.string().trim().min(1, "Name is required").max(100, "Name must be at most 100 characters"),
  phone: z
    .string()
    .trim()
    .regex(/^\d{0,10}$/, "Phone must be at most 10 digits")
    .nullable()
    .optional(),
  gstin: z
    .string()
    .trim()
    .toUpperCase()
    .regex(/^$|^[0-9A-Z]{15}$/, "GSTIN must be 15 letters and digits")
    .nullable()
    .optional(),
});

const DEFAULT_PAGE_LIMIT = 25;
const MAX_PAGE_LIMIT = 100;
/** "all=1" lists the whole registry for pickers, in bigger pages. */
const MAX_ALL_LIMIT = 2000;

/** Editing, deleting and exporting customers is the organisation manager's. */
const MANAGER_ROLES = rolesHolding("org.manage");

export const CUSTOMER_EXPORT_FILE_NAME = "shop-customers.csv";
const CUSTOMER_CSV_HEADER = ["Name", "Phone", "GSTIN", "Invoices", "Amount spent (Rs)", "Last bill", "Membership"];

const TEXTS = {
  phoneRequired: "phone must be a 10-digit mobile number",
  customerNotFound: "Customer not found",
  cannotDelete: "This customer has invoices, udhaar, membership, wallet, or loyalty balance and cannot be removed.",
} as const;

interface CustomerRow {
  customer: StubCustomer;
  billCount: number;
  spendPaise: number;
  lastSaleAt: string | null;
  membership: (NonNullable<StubCustomerEngagement["membership"]> & { status: string }) | null;
}

interface CustomerFigures {
  billCount: number;
  spendPaise: number;
  lastSaleAt: string | null;
}

/**
 * Each customer's completed bills, counted, added up and dated in one walk of
 * the bills (kept until the next write): a year of bills is read once, not
 * once per customer.
 */
function customerFiguresOf(context: RouteContext, organizationId: string): ReadonlyMap<string, CustomerFigures> {
  const { state } = context;
  return state.kept(`customer-figures:${organizationId}`, () => {
    const figures = new Map<string, CustomerFigures>();
    for (const sale of state.data.sales) {
      if (sale.organizationId !== organizationId || sale.customerId === null || sale.status !== "COMPLETED") continue;
      let entry = figures.get(sale.customerId);
      if (!entry) figures.set(sale.customerId, (entry = { billCount: 0, spendPaise: 0, lastSaleAt: null }));
      entry.billCount += 1;
      entry.spendPaise += paiseOf(sale.totalRupees);
      if (entry.lastSaleAt === null || sale.createdAt > entry.lastSaleAt) entry.lastSaleAt = sale.createdAt;
    }
    return figures;
  });
}

/** The organisation's customers with their bill totals and live membership. */
function customerRows(context: RouteContext): CustomerRow[] {
  const { organization } = scopeOf(context);
  const { data } = context.state;
  const now = context.state.now();
  const figures = customerFiguresOf(context, organization.id);
  // The first engagement record of a customer is theirs, as a lookup by id finds it.
  const memberships = new Map<string, (typeof data.customerEngagement)[number]["membership"] | null>();
  for (const entry of data.customerEngagement) if (!memberships.has(entry.customerId)) memberships.set(entry.customerId, entry.membership ?? null);
  return data.customers
    .filter((customer) => customer.organizationId === organization.id)
    .map((customer) => {
      const own = figures.get(customer.id);
      const member = memberships.get(customer.id) ?? null;
      const status = member ? membershipStatus(member.expiresAt, now) : "NONE";
      return {
        customer,
        billCount: own?.billCount ?? 0,
        spendPaise: own?.spendPaise ?? 0,
        lastSaleAt: own?.lastSaleAt ?? null,
        membership: member && status !== "EXPIRED" ? { ...member, status } : null,
      };
    });
}

function rowOf(context: RouteContext, id: string): CustomerRow {
  const row = customerRows(context).find((candidate) => candidate.customer.id === id);
  if (!row) throw new ApiFailure(404, "NOT_FOUND", TEXTS.customerNotFound);
  return row;
}

function customerRowView(row: CustomerRow) {
  const { customer, membership } = row;
  return {
    id: customer.id,
    name: customer.name,
    phone: customer.phone,
    gstin: customer.gstin,
    createdAt: customer.createdAt,
    activeMembership: membership
      ? { id: membership.id ?? null, type: membership.type, membershipNumber: membership.membershipNumber, expiresAt: membership.expiresAt }
      : null,
    _count: { sales: row.billCount },
    totalSpendPaise: String(row.spendPaise),
    lastSaleAt: row.lastSaleAt,
  };
}

function matchesMembership(row: CustomerRow, filter: string | null): boolean {
  switch (filter) {
    case "members":
      return row.membership !== null;
    case "yearly":
      return row.membership?.type === "YEARLY";
    case "lifetime":
      return row.membership?.type === "LIFETIME";
    case "none":
      return row.membership === null;
    default:
      return true;
  }
}

/** "none": no GSTIN; a two-digit code: GSTINs of that state. */
function matchesState(customer: StubCustomer, state: string | null): boolean {
  if (!state) return true;
  const code = (customer.gstin ?? "").slice(0, 2);
  return state === "none" ? code === "" : code === state;
}

function matchesSpend(row: CustomerRow, spend: string | null): boolean {
  if (spend === "with_bills") return row.billCount > 0;
  if (spend === "without_bills") return row.billCount === 0;
  return true;
}

function sortRows(rows: CustomerRow[], sort: string | null, direction: 1 | -1): void {
  const keyOf = (row: CustomerRow): number | string => {
    if (sort === "name") return row.customer.name.toLowerCase();
    if (sort === "bills") return row.billCount;
    if (sort === "amount") return row.spendPaise;
    return row.lastSaleAt ? Date.parse(row.lastSaleAt) : 0;
  };
  rows.sort((a, b) => {
    const [left, right] = [keyOf(a), keyOf(b)];
    if (left < right) return -direction;
    if (left > right) return direction;
    return a.customer.id < b.customer.id ? -1 : a.customer.id > b.customer.id ? 1 : 0;
  });
}

/**
 * One CSV field. A text cell that a spreadsheet would run as a formula
 * (starting with =, +, -, @, tab or CR) gets a leading apostrophe, so a
 * customer name can never become a formula in the shop's spreadsheet.
 */
export function csvCell(value: string | number | null): string {
  let text = value === null ? "" : String(value);
  if (typeof value === "string" && /^[=+\-@\t\r]/.test(text)) text = `'${text}`;
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

function customerCsvCells(row: CustomerRow): Array<string | number | null> {
  const { customer, membership } = row;
  return [
    customer.name,
    customer.phone,
    customer.gstin,
    row.billCount,
    (row.spendPaise / 100).toFixed(2),
    row.lastSaleAt ? row.lastSaleAt.slice(0, 10) : null,
    membership ? `${membership.type} #${membership.membershipNumber}` : null,
  ];
}

/** The 10-digit local mobile of a phone text (a 91 country code or a trunk 0 dropped), or "". */
function localMobile(text: string | null): string {
  let digits = (text ?? "").replace(/\D/g, "");
  if (digits.length === 12 && digits.startsWith("91")) digits = digits.slice(2);
  else if (digits.length === 11 && digits.startsWith("0")) digits = digits.slice(1);
  return digits.length === 10 ? digits : "";
}

/** Every word of the search is found in the name, the phone, the GSTIN or the membership number. */
function matchesSearch(customer: StubCustomer, words: readonly string[], membershipNumber = ""): boolean {
  const haystack = [customer.name, customer.phone ?? "", customer.gstin ?? "", membershipNumber].join(" ").toLowerCase();
  return words.every((word) => haystack.includes(word));
}

function pageLimit(raw: string | null, listAll = false): number {
  const limit = Number.parseInt(raw ?? "", 10);
  if (!Number.isFinite(limit) || limit < 1) return DEFAULT_PAGE_LIMIT;
  return Math.min(limit, listAll ? MAX_ALL_LIMIT : MAX_PAGE_LIMIT);
}

export const shopRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/customers",
    access: "organization",
    handle: (context) => {
      const { request } = context;
      const query = request.query;
      const words = (query.get("q") ?? "").trim().toLowerCase().split(/\s+/).filter(Boolean);
      const limit = pageLimit(query.get("limit"), query.get("all") === "1");
      const cursor = query.get("cursor");
      const rows = customerRows(context).filter(
        (row) =>
          matchesSearch(row.customer, words, row.membership?.membershipNumber ?? "") &&
          matchesMembership(row, query.get("membership")) &&
          matchesState(row.customer, query.get("state")) &&
          matchesSpend(row, query.get("spend")),
      );
      sortRows(rows, query.get("sort"), query.get("sortDir") === "asc" ? 1 : -1);
      const start = cursor ? rows.findIndex((row) => row.customer.id === cursor) + 1 : 0;
      const window = rows.slice(start, start + limit + 1);
      const items = window.slice(0, limit).map(customerRowView);
      const hasMore = window.length > limit;
      return ok({ items, nextCursor: hasMore ? (items[items.length - 1]?.id ?? null) : null, hasMore });
    },
  },
  {
    // Managers only: the whole registry as a spreadsheet file.
    method: "GET",
    path: "/api/v1/shop/customers/export",
    access: "organization",
    roles: MANAGER_ROLES,
    handle: (context) => {
      const rows = customerRows(context);
      sortRows(rows, "name", 1);
      const lines = [CUSTOMER_CSV_HEADER, ...rows.map(customerCsvCells)].map((cells) => cells.map(csvCell).join(","));
      return {
        status: 200,
        raw: `${lines.join("\r\n")}\r\n`,
        headers: {
          "Content-Type": "text/csv; charset=utf-8",
          "Content-Disposition": `attachment; filename="${CUSTOMER_EXPORT_FILE_NAME}"`,
        },
      };
    },
  },
  {
    // The organisation's customer with this mobile (91 or 0 in front ignored), or null.
    method: "GET",
    path: "/api/v1/shop/customers/lookup",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const mobile = localMobile(context.request.query.get("phone"));
      if (mobile === "") throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.phoneRequired);
      const customer = context.state.data.customers.find(
        (candidate) => candidate.organizationId === organization.id && localMobile(candidate.phone) === mobile,
      );
      if (!customer) return ok(null);
      return ok({
        id: customer.id,
        name: customer.name,
        phone: customer.phone,
        gstin: customer.gstin,
        lastBillingAddress: customer.lastBillingAddress ?? null,
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/customers",
    access: "organization",
    // Customers are created by billing: the roles that sell, and the cashier,
    // whose billing right comes from its staff profile.
    roles: [...rolesHolding("shop.sales"), "CASHIER"],
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const body = parseBody(customerCreateSchema, request.body);
      const customer = {
        id: randomUUID(),
        organizationId: organization.id,
        name: body.name,
        phone: body.phone ?? null,
        gstin: body.gstin ?? null,
        createdAt: new Date(state.now()).toISOString(),
      };
      state.data.customers.push(customer);
      return ok(customer, 201);
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/customers/:id",
    access: "organization",
    handle: (context) => ok(customerRowView(rowOf(context, context.params.id ?? ""))),
  },
  {
    method: "PATCH",
    path: "/api/v1/shop/customers/:id",
    access: "organization",
    roles: MANAGER_ROLES,
    handle: (context) => {
      const row = rowOf(context, context.params.id ?? "");
      const body = parseBody(customerEditSchema, context.request.body);
      row.customer.name = body.name;
      if (body.phone !== undefined) row.customer.phone = body.phone === null || body.phone === "" ? null : body.phone;
      if (body.gstin !== undefined) row.customer.gstin = body.gstin === null || body.gstin === "" ? null : body.gstin;
      markCustomerChanged(context.state, row.customer.organizationId, row.customer.id);
      return ok(customerRowView(row));
    },
  },
  {
    // Only a customer with nothing on record may go: bills, udhaar and
    // programme balances would otherwise lose their owner.
    method: "DELETE",
    path: "/api/v1/shop/customers/:id",
    access: "organization",
    roles: MANAGER_ROLES,
    handle: (context) => {
      const row = rowOf(context, context.params.id ?? "");
      const engagement = context.state.data.customerEngagement.find((entry) => entry.customerId === row.customer.id);
      const held =
        row.billCount > 0 ||
        (row.customer.udhaarPaise ?? 0) > 0 ||
        row.membership !== null ||
        (engagement?.walletBalancePaise ?? 0) > 0 ||
        (engagement?.loyaltyPoints ?? 0) > 0;
      // A code of its own: the page shows the server's sentence, not a generic conflict text.
      if (held) throw new ApiFailure(409, "CUSTOMER_IN_USE", TEXTS.cannotDelete);
      const data = context.state.data;
      data.customers = data.customers.filter((customer) => customer.id !== row.customer.id);
      data.customerEngagement = data.customerEngagement.filter((entry) => entry.customerId !== row.customer.id);
      markRecordsDeleted(context.state, row.customer.organizationId, "customers", [row.customer.id]);
      return ok({ deleted: true });
    },
  },
];
