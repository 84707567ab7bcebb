// Bills posted straight to the server: POST of a tax or retail bill and PATCH
// of a saved one. A post is one bill however often it is sent: a repeated
// Idempotency-Key replays the first answer (the dispatcher), and a client id
// already known (posted before, or pushed by a device's outbox) answers that
// bill. Stock is checked before anything moves; numbers come from the
// server's own series. A custom bill date and sequence are a manager's, and
// only when the owner's invoice policy allows them; an edit is allowed only
// within that policy too. The test surface can make the next post ask for a
// TCS confirmation.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import { invoiceAdminPolicyOf } from "../../../web/lib/settings/shop-checkout-settings.js";
import type { FixtureData, StubBranch, StubItem, StubSale } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { TEST_SURFACE_PREFIX } from "./test-surface.js";
import { scopeOf, type OrganizationScope, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { billingBranch, branchSaleById } from "./bill-holds-sales.js";
import { BILL_COLUMN_FIELDS, BILL_STORE_TEXTS, billNumberTaken, customerForBill, mayBill, nextServerBillNumber, postedSaleView, saleLinesOf } from "./sales-store.js";
import { paiseOf } from "../paise.js";
import { markItemChanged, markSaleChanged } from "./sync.js";

export const SALES_CREATE_TEXTS = {
  notAllowed: BILL_STORE_TEXTS.notAllowed,
  addItem: BILL_STORE_TEXTS.addItem,
  itemsNotFound: "One or more inventory items were not found",
  notEnoughStock: (name: string) => `Not enough stock for "${name}"`,
  customNumbering: "Only the shop owner can set a custom bill date or number",
  futureDate: "Bill date cannot be in the future",
  numberTaken: "This bill number is already used",
  saleNotFound: "Sale not found",
  editOff: "Editing saved invoices is turned off",
  editOwnerOnly: "Only the shop owner can edit invoices",
  editWindow: "This invoice is older than the edit window",
  editReturned: "This invoice has returns recorded and cannot be edited",
  editCancelled: "This invoice cannot be edited",
} as const;

const LINE_LIMIT = 500;
const DAY_MS = 86_400_000;
const MANAGER_ROLES: ReadonlySet<string> = new Set(rolesHolding("org.manage"));

const itemSchema = z.looseObject({
  name: z.string().trim().min(1).max(200),
  qty: z.number().finite().positive(),
  priceRupees: z.number().finite().min(0),
  inventoryItemId: z.string().min(1).max(100).optional(),
  barcode: z.string().max(100).optional(),
  sku: z.string().max(100).optional(),
  unit: z.string().max(40).optional(),
  itemKind: z.string().max(40).optional(),
});

const saleSchema = z.looseObject({
  clientId: z.string().trim().min(1).max(100).optional(),
  idempotencyKey: z.string().max(200).optional(),
  customerId: z.string().max(100).nullable().optional(),
  customerName: z.string().max(200).nullable().optional(),
  customerPhone: z.string().max(40).nullable().optional(),
  customerGstin: z.string().max(20).nullable().optional(),
  staffId: z.string().max(100).nullable().optional(),
  salesBoyName: z.string().max(200).nullable().optional(),
  invoiceKind: z.enum(["TAX", "RETAIL"]).optional(),
  discountPercent: z.number().finite().min(0).max(100).optional(),
  discountRupees: z.number().finite().min(0).optional(),
  taxRatePercent: z.number().finite().min(0).max(100).optional(),
  taxIncluded: z.boolean().optional(),
  paymentMethod: z.string().max(40).optional(),
  totalRupees: z.number().finite().min(0),
  gstRupees: z.number().finite().min(0).optional(),
  gstA4Meta: z.record(z.string(), z.string()).optional(),
  items: z.array(itemSchema).max(LINE_LIMIT),
  billIssuedAt: z.iso.datetime({ offset: true }).optional(),
  billSequence: z.number().int().min(1).max(99_999_999).optional(),
  confirmTcs: z.boolean().optional(),
});

type SaleBody = z.infer<typeof saleSchema>;

/** Fields of the body kept as the sale's own columns; the rest is kept as posted. */
const COLUMN_FIELDS: ReadonlySet<string> = new Set([
  ...BILL_COLUMN_FIELDS,
  "idempotencyKey",
  "confirmTcs",
  // The unlock code is a header's; a body that carries one does not get it stored.
  "retailUnlockCode",
]);

// ---------------------------------------------------------------------------
// Scripted TCS answers (test surface)

export interface TcsScript {
  sectionCode: string;
  description: string;
  partyName: string;
  basePaise: string;
  rateBps: number;
  amountPaise: string;
}

const tcsScripts = new WeakMap<FixtureData, TcsScript>();

const tcsScriptSchema = z.object({
  preview: z
    .object({
      sectionCode: z.string().min(1),
      description: z.string(),
      partyName: z.string(),
      basePaise: z.string().regex(/^\d+$/),
      rateBps: z.number().int().min(0),
      amountPaise: z.string().regex(/^\d+$/),
    })
    .nullable(),
});

// ---------------------------------------------------------------------------

function toPaiseText(rupees: number): string {
  return String(paiseOf(Math.max(0, rupees)));
}

/** Stock each item gives up; refuses unknown items and short stock before anything moves. */
function stockMoves(
  state: StubState,
  organizationId: string,
  items: readonly { inventoryItemId?: string | null; qty: number }[],
): Map<StubItem, number> {
  const moves = new Map<StubItem, number>();
  for (const line of items) {
    if (!line.inventoryItemId) continue;
    const item = state.data.items.find((candidate) => candidate.id === line.inventoryItemId && candidate.organizationId === organizationId);
    if (!item) throw new ApiFailure(404, "NOT_FOUND", SALES_CREATE_TEXTS.itemsNotFound);
    moves.set(item, (moves.get(item) ?? 0) + line.qty);
  }
  return moves;
}

function refuseShortStock(moves: Map<StubItem, number>, givenBack: Map<StubItem, number> = new Map()): void {
  for (const [item, qty] of moves) {
    if (item.quantity + (givenBack.get(item) ?? 0) < qty) {
      throw new ApiFailure(409, "STOCK_CONFLICT", SALES_CREATE_TEXTS.notEnoughStock(item.name));
    }
  }
}

function roundQty(qty: number): number {
  return Math.round((qty + Number.EPSILON) * 1000) / 1000;
}

function postedExtras(body: SaleBody): Record<string, unknown> {
  return Object.fromEntries(Object.entries(body).filter(([key]) => !COLUMN_FIELDS.has(key)));
}

/** A kitchen ticket for bills with menu items. */
function kitchenTicketOf(body: SaleBody, billNumber: string, ticketNo: number): Record<string, unknown> | null {
  const lines = body.items.filter((line) => line.itemKind === "MENU_ITEM");
  if (lines.length === 0) return null;
  return {
    ticketNo,
    billNumber,
    customerName: body.customerName ?? null,
    lines: lines.map((line) => ({ name: line.name, qty: line.qty, size: line.size ?? null, variantLabel: line.variantLabel ?? null, unit: line.unit ?? null })),
  };
}

/** The custom date and sequence of a body, checked: a manager's, within the owner's policy, never in the future. */
function customNumbering(context: RouteContext, scope: OrganizationScope, body: SaleBody): { issuedAt: string | null; sequence: number | null } {
  const issuedAt = body.billIssuedAt ?? null;
  const sequence = body.billSequence ?? null;
  if (issuedAt === null && sequence === null) return { issuedAt, sequence };
  const policy = invoiceAdminPolicyOf(scope.organization.settings);
  if (!MANAGER_ROLES.has(scope.membership.role) || !policy.allowCustomDateAndSequence) {
    throw new ApiFailure(403, "FORBIDDEN", SALES_CREATE_TEXTS.customNumbering);
  }
  if (issuedAt !== null && Date.parse(issuedAt) > context.state.now()) {
    throw new ApiFailure(400, "VALIDATION_ERROR", SALES_CREATE_TEXTS.futureDate);
  }
  return { issuedAt, sequence };
}

function organizationSales(state: StubState, organizationId: string): StubSale[] {
  return state.data.sales.filter((sale) => sale.organizationId === organizationId);
}

function createSale(context: RouteContext, kind: StubSale["invoiceKind"]) {
  const scope = scopeOf(context);
  if (!mayBill(context.state, scope)) throw new ApiFailure(403, "FORBIDDEN", SALES_CREATE_TEXTS.notAllowed);
  const branch: StubBranch = billingBranch(context);
  const body = parseBody(saleSchema, context.request.body);
  const { state } = context;
  const organizationId = scope.organization.id;

  // A client id already known is that bill, whichever way it arrived.
  const clientId = body.clientId ?? null;
  if (clientId !== null) {
    const posted = organizationSales(state, organizationId).find((sale) => sale.clientId === clientId);
    if (posted) return ok(postedSaleView(posted));
  }
  if (body.items.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", SALES_CREATE_TEXTS.addItem);
  const custom = customNumbering(context, scope, body);
  const moves = stockMoves(state, organizationId, body.items);
  refuseShortStock(moves);

  const script = tcsScripts.get(state.data);
  if (script && body.confirmTcs !== true) {
    // Nothing was written: the confirmed post with the same key must go through.
    return { ...ok({ requiresTcsConfirm: true, preview: structuredClone(script) }), remember: false };
  }

  let billNumber: string;
  if (custom.sequence !== null) {
    billNumber = `${kind === "RETAIL" ? "RTL" : "INV"}-${String(custom.sequence).padStart(4, "0")}`;
    if (billNumberTaken(state, organizationId, billNumber)) {
      throw new ApiFailure(409, "CONFLICT", SALES_CREATE_TEXTS.numberTaken);
    }
  } else {
    billNumber = nextServerBillNumber(state, organizationId, scope.organization.name);
  }
  for (const [item, qty] of moves) {
    item.quantity = roundQty(item.quantity - qty);
    markItemChanged(state, organizationId, item.id);
  }

  const now = new Date(state.now()).toISOString();
  const customer = customerForBill(state, organizationId, body, now);
  const isRetail = kind === "RETAIL";
  const ticketNo = organizationSales(state, organizationId).filter((sale) => sale.posted?.kotJson).length + 1;
  const kotJson = kitchenTicketOf(body, billNumber, ticketNo);
  const sale: StubSale = {
    id: randomUUID(),
    organizationId,
    branchId: branch.id,
    invoiceKind: kind,
    billNumber,
    status: "COMPLETED",
    customerId: customer?.id ?? body.customerId ?? null,
    customerName: body.customerName ?? customer?.name ?? null,
    customerPhone: body.customerPhone ?? customer?.phone ?? null,
    customerGstin: body.customerGstin ?? null,
    staffId: body.staffId ?? null,
    salesBoyName: body.salesBoyName ?? null,
    paymentMethod: body.paymentMethod ?? "CASH",
    discountPercent: body.discountPercent ?? 0,
    discountRupees: body.discountRupees ?? 0,
    taxRatePercent: isRetail ? 0 : (body.taxRatePercent ?? 0),
    taxIncluded: isRetail ? false : body.taxIncluded === true,
    gstA4Meta: isRetail ? null : (body.gstA4Meta ?? null),
    totalRupees: body.totalRupees,
    createdAt: custom.issuedAt ?? now,
    items: saleLinesOf(body.items),
    clientId,
    posted: {
      ...postedExtras(body),
      gstPaise: toPaiseText(body.gstRupees ?? 0),
      createdByUserId: context.session?.user.id ?? null,
      ...(custom.issuedAt ? { billIssuedAt: custom.issuedAt } : {}),
      ...(body.confirmTcs === true && script ? { tcsRecorded: true } : {}),
      ...(kotJson ? { kotJson } : {}),
    },
  };
  state.data.sales.push(sale);
  markSaleChanged(state, organizationId, sale.id);
  return ok(postedSaleView(sale), 201);
}

function editSale(context: RouteContext, kind: StubSale["invoiceKind"]) {
  const scope = scopeOf(context);
  const branch = billingBranch(context);
  const { state } = context;
  const sale = branchSaleById(context, branch, context.params.id ?? "");
  if (!sale || sale.invoiceKind !== kind) throw new ApiFailure(404, "NOT_FOUND", SALES_CREATE_TEXTS.saleNotFound);
  const policy = invoiceAdminPolicyOf(scope.organization.settings);
  if (!policy.allowEdit) throw new ApiFailure(403, "FORBIDDEN", SALES_CREATE_TEXTS.editOff);
  if (!MANAGER_ROLES.has(scope.membership.role)) throw new ApiFailure(403, "FORBIDDEN", SALES_CREATE_TEXTS.editOwnerOnly);
  if (sale.status !== "COMPLETED") throw new ApiFailure(409, "CONFLICT", SALES_CREATE_TEXTS.editCancelled);
  if (policy.editWindow !== "all" && state.now() - Date.parse(sale.createdAt) > policy.editWindow * DAY_MS) {
    throw new ApiFailure(409, "CONFLICT", SALES_CREATE_TEXTS.editWindow);
  }
  if (state.data.saleReturns.some((entry) => entry.saleId === sale.id && entry.organizationId === sale.organizationId)) {
    throw new ApiFailure(409, "CONFLICT", SALES_CREATE_TEXTS.editReturned);
  }
  const body = parseBody(saleSchema, context.request.body);
  if (body.items.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", SALES_CREATE_TEXTS.addItem);
  if (body.billSequence !== undefined) throw new ApiFailure(400, "VALIDATION_ERROR", SALES_CREATE_TEXTS.customNumbering);
  const custom = customNumbering(context, scope, body);

  // The old lines give their stock back before the new ones take theirs.
  const givenBack = stockMoves(state, sale.organizationId, sale.items);
  const moves = stockMoves(state, sale.organizationId, body.items);
  refuseShortStock(moves, givenBack);
  for (const [item, qty] of givenBack) item.quantity = roundQty(item.quantity + qty);
  for (const [item, qty] of moves) item.quantity = roundQty(item.quantity - qty);
  // A device's delta brings the edited bill and the stock it moved.
  for (const item of new Set([...givenBack.keys(), ...moves.keys()])) markItemChanged(state, sale.organizationId, item.id);
  markSaleChanged(state, sale.organizationId, sale.id);

  const isRetail = kind === "RETAIL";
  Object.assign(sale, {
    customerId: body.customerId ?? null,
    customerName: body.customerName ?? null,
    customerPhone: body.customerPhone ?? null,
    customerGstin: body.customerGstin ?? null,
    staffId: body.staffId ?? null,
    salesBoyName: body.salesBoyName ?? null,
    paymentMethod: body.paymentMethod ?? sale.paymentMethod,
    discountPercent: body.discountPercent ?? 0,
    discountRupees: body.discountRupees ?? 0,
    taxRatePercent: isRetail ? 0 : (body.taxRatePercent ?? 0),
    taxIncluded: isRetail ? false : body.taxIncluded === true,
    gstA4Meta: isRetail ? null : (body.gstA4Meta ?? sale.gstA4Meta),
    totalRupees: body.totalRupees,
    items: saleLinesOf(body.items),
    ...(custom.issuedAt ? { createdAt: custom.issuedAt } : {}),
  });
  sale.posted = {
    ...(sale.posted ?? {}),
    ...postedExtras(body),
    gstPaise: toPaiseText(body.gstRupees ?? 0),
    editedAt: new Date(state.now()).toISOString(),
    editedByUserId: context.session?.user.id ?? null,
  };
  return ok(postedSaleView(sale));
}

function invoiceWriteRoutes(base: string, kind: StubSale["invoiceKind"]): Route[] {
  return [
    { method: "POST", path: base, access: "organization", handle: (context) => createSale(context, kind) },
    { method: "PATCH", path: `${base}/:id`, access: "organization", handle: (context) => editSale(context, kind) },
  ];
}

export const salesCreateRoutes: Route[] = [
  ...invoiceWriteRoutes("/api/v1/shop/tax-invoices", "TAX"),
  ...invoiceWriteRoutes("/api/v1/shop/retail-invoices", "RETAIL"),
];

export const salesCreateTestRoutes: Route[] = [
  {
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/tcs`,
    access: "public",
    handle: ({ state, request }) => {
      const { preview } = parseBody(tcsScriptSchema, request.body);
      if (preview === null) tcsScripts.delete(state.data);
      else tcsScripts.set(state.data, preview);
      return ok({ preview });
    },
  },
];
