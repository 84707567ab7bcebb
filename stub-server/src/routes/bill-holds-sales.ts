// Bills kept at a branch: held bills (parked and brought back), stored bills
// looked up by number or receipt barcode, what a stored bill still has
// returnable, and a stored bill by id for copying or editing. Everything is
// scoped to the organisation and the single branch in the headers: a hold or
// bill of another branch is "not found".
import { randomUUID } from "node:crypto";

import { z } from "zod";

import type { StubBranch, StubHeldBill, StubSale, StubSaleLine } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import { invoiceRecordOfKind } from "./invoice-history.js";
import { checkoutOf } from "./shop-settings.js";
import {
  billingBranch,
  billNumbersOf,
  branchSaleById,
  branchSales,
  isReceiptBarcode,
  matchesReceiptBarcode,
  returnedQty,
  roundQty,
  saleLineRefundRupees,
} from "./sales-store.js";

export { billingBranch, branchSaleById, returnedQty, roundQty, saleLineRefundRupees } from "./sales-store.js";

const TEXTS = {
  heldBillNotFound: "Held bill not found",
  heldBillClosed: "This held bill was already resumed or cancelled",
  emptyHold: "Nothing on the bill to hold",
  billRequired: "Enter a bill number",
  noInvoiceForBill: "No invoice found for this bill number",
  invalidBillBarcode: "Invalid bill barcode",
  noInvoiceForBillBarcode: "No invoice found for this bill barcode",
  cannotBeReturned: "This invoice cannot be returned",
  invoiceNotFound: "Invoice not found",
} as const;

/** An expired hold stays listed (the editor reminds the cashier) for a day, then the server drops it. */
export const EXPIRED_HOLD_KEPT_MS = 24 * 3600_000;

const LINE_LIMIT = 500;

const holdSchema = z.object({
  customerName: z.string().max(200).optional().default(""),
  customerPhone: z.string().max(40).optional().default(""),
  customerGstin: z.string().max(20).optional().default(""),
  salesBoyName: z.string().max(200).optional().default(""),
  customerId: z.string().max(100).nullable().optional().default(null),
  cartJson: z.array(z.looseObject({ name: z.string(), qty: z.number().positive(), priceRupees: z.number() })).max(LINE_LIMIT),
  pricingJson: z.looseObject({}).optional().default({}),
});

const holdActionSchema = z.object({
  action: z.enum(["resume", "cancel"]),
  heldBillId: z.string().min(1),
});


function heldView(hold: StubHeldBill) {
  const { organizationId: _organization, branchId: _branch, status: _status, ...view } = hold;
  return structuredClone(view);
}

/** The branch's holds still open; those a day past expiry are dropped first. */
function openHolds(context: RouteContext, branch: StubBranch): StubHeldBill[] {
  const { state } = context;
  const now = state.now();
  state.data.heldBills = state.data.heldBills.filter(
    (hold) => hold.status !== "HELD" || Date.parse(hold.expiresAt) + EXPIRED_HOLD_KEPT_MS > now,
  );
  return state.data.heldBills.filter(
    (hold) => hold.organizationId === branch.organizationId && hold.branchId === branch.id && hold.status === "HELD",
  );
}


function saleById(context: RouteContext, id: string): StubSale {
  const sale = branchSaleById(context, billingBranch(context), id);
  if (!sale) throw new ApiFailure(404, "NOT_FOUND", TEXTS.invoiceNotFound);
  return sale;
}

function saleView(sale: StubSale) {
  const { organizationId: _organization, ...view } = sale;
  return structuredClone(view);
}

function invoiceRoutes(base: string, kind: StubSale["invoiceKind"]): Route[] {
  return [
    {
      method: "GET",
      path: `${base}/:id`,
      access: "organization",
      handle: (context) => ok({ sale: invoiceRecordOfKind(context, kind, context.params.id ?? "") }),
    },
  ];
}

export const billHoldsSalesRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/held-bills",
    access: "organization",
    handle: (context) => {
      const holds = openHolds(context, billingBranch(context)).sort((left, right) => right.holdNumber - left.holdNumber);
      return ok({ items: holds.map(heldView) });
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/held-bills",
    access: "organization",
    handle: (context) => {
      const branch = billingBranch(context);
      const body = parseBody(holdSchema, context.request.body);
      if (body.cartJson.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.emptyHold);
      const open = openHolds(context, branch);
      const now = context.state.now();
      const maxMinutes = Number(checkoutOf(scopeOf(context).organization).holdBillMaxMinutes);
      const hold: StubHeldBill = {
        id: randomUUID(),
        organizationId: branch.organizationId,
        branchId: branch.id,
        holdNumber: open.reduce((highest, entry) => Math.max(highest, entry.holdNumber), 0) + 1,
        status: "HELD",
        customerName: body.customerName,
        customerPhone: body.customerPhone,
        customerGstin: body.customerGstin,
        salesBoyName: body.salesBoyName,
        customerId: body.customerId,
        cartJson: body.cartJson,
        pricingJson: body.pricingJson,
        createdAt: new Date(now).toISOString(),
        expiresAt: new Date(now + maxMinutes * 60_000).toISOString(),
      };
      context.state.data.heldBills.push(hold);
      return ok({ heldBill: heldView(hold) }, 201);
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/shop/held-bills",
    access: "organization",
    handle: (context) => {
      const branch = billingBranch(context);
      const body = parseBody(holdActionSchema, context.request.body);
      openHolds(context, branch);
      const hold = context.state.data.heldBills.find(
        (entry) => entry.id === body.heldBillId && entry.organizationId === branch.organizationId && entry.branchId === branch.id,
      );
      if (!hold) throw new ApiFailure(404, "NOT_FOUND", TEXTS.heldBillNotFound);
      if (hold.status !== "HELD") throw new ApiFailure(409, "CONFLICT", TEXTS.heldBillClosed);
      hold.status = body.action === "resume" ? "RESUMED" : "CANCELLED";
      return ok({ heldBill: heldView(hold) });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/sales/lookup",
    access: "organization",
    handle: (context) => {
      const wanted = (context.request.query.get("bill") ?? "").trim();
      if (wanted === "") throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.billRequired);
      const sales = branchSales(context, billingBranch(context));
      let sale = sales.find((candidate) => billNumbersOf(candidate).some((number) => number.toUpperCase() === wanted.toUpperCase()));
      // Twelve digits are a printed bill's barcode, scanned or typed.
      if (!sale && /^\d{12}$/.test(wanted)) {
        if (!isReceiptBarcode(wanted)) throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.invalidBillBarcode);
        sale = sales.find((candidate) => matchesReceiptBarcode(candidate, wanted));
        if (!sale) throw new ApiFailure(404, "NOT_FOUND", TEXTS.noInvoiceForBillBarcode);
      }
      if (!sale) throw new ApiFailure(404, "NOT_FOUND", TEXTS.noInvoiceForBill);
      if (sale.status !== "COMPLETED") throw new ApiFailure(409, "CONFLICT", TEXTS.cannotBeReturned);
      return ok({ id: sale.id, billNumber: sale.billNumber, customerName: sale.customerName, staffId: sale.staffId, status: sale.status });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/returns/returnable/:saleId",
    access: "organization",
    handle: (context) => {
      const sale = saleById(context, context.params.saleId ?? "");
      const lines = sale.items.map((line) => {
        const returned = roundQty(Math.min(line.qty, returnedQty(context, sale, line.lineKey)));
        const unitPriceRupees = saleLineRefundRupees(sale, line);
        return {
          lineKey: line.lineKey,
          inventoryItemId: line.inventoryItemId,
          productName: line.name,
          barcode: line.barcode,
          sku: line.sku,
          unit: line.unit,
          originalQty: line.qty,
          returnedQty: returned,
          remainingQty: roundQty(line.qty - returned),
          unitPriceRupees,
          listUnitPriceRupees: line.priceRupees,
        };
      });
      return ok({ saleId: sale.id, billNumber: sale.billNumber, lines });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/sales/:id",
    access: "organization",
    handle: (context) => ok({ sale: saleView(saleById(context, context.params.id ?? "")) }),
  },
  ...invoiceRoutes("/api/v1/shop/tax-invoices", "TAX"),
  ...invoiceRoutes("/api/v1/shop/retail-invoices", "RETAIL"),
];
