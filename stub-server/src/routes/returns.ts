// Returns and exchanges against a stored bill of the branch in the headers. A
// return takes goods back (stock rises) and settles money; an exchange also
// hands out replacement goods (stock falls) and may link the new bill that
// carried them. Nothing is ever taken back beyond what remains of a line, and
// only members who may process returns may create one.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import type { StubBranch, StubItem, StubReturnReceipt, StubReturnReceiptLine, StubSale } from "../fixture.js";
import { ApiFailure } from "../http.js";
import type { OrganizationScope, RouteContext } from "../router.js";
import { exchangeSaleOf, replacementSale } from "./exchange-sale.js";
import { branchSaleById, returnedQty, roundQty, saleLineRefundRupees } from "./sales-store.js";
import { paiseOf } from "../paise.js";

export const RETURNS_TEXTS = {
  notAllowed: "Not allowed to process returns",
  saleNotFound: "Sale not found",
  cannotBeReturned: "This invoice cannot be returned",
  selectItem: "Select at least one item to return",
  sameLineTwice: "The same line was submitted twice",
  notOnInvoice: "This item is not on the original invoice",
  noValidQuantities: "No valid return quantities",
  pickReplacement: "Pick at least one replacement product for an exchange",
  replacementNotInStock: "Replacement product was not found in stock",
  linkedSaleNotFound: "The exchange bill was not found",
  beyondRemaining: (name: string, remaining: number) => `Only ${remaining} of "${name}" can still be returned`,
  notEnoughStock: (name: string) => `Not enough stock for "${name}"`,
} as const;

export const RETURN_REASONS = ["CUSTOMER_CHANGED_MIND", "WRONG_PRODUCT", "DAMAGED", "DEFECTIVE", "OTHER"] as const;
export const SETTLEMENT_METHODS = ["CASH", "UPI", "CARD", "BANK", "WALLET", "CREDIT", "OTHER"] as const;

const LINE_LIMIT = 500;

export const returnCreateSchema = z.object({
  shopSaleId: z.string().trim().min(1),
  type: z.enum(["RETURN", "EXCHANGE"]),
  reason: z.enum(RETURN_REASONS).optional().default("CUSTOMER_CHANGED_MIND"),
  notes: z.string().trim().max(1000).optional(),
  refundMethod: z.enum(SETTLEMENT_METHODS).optional().default("CASH"),
  lines: z
    .array(z.object({ lineKey: z.string().min(1).max(300), returnQty: z.number().finite().min(0) }))
    .max(LINE_LIMIT)
    .optional()
    .default([]),
  exchangeItems: z
    .array(
      z.object({
        inventoryItemId: z.string().min(1).nullable().optional(),
        name: z.string().trim().min(1).max(200),
        qty: z.number().finite().positive(),
        priceRupees: z.number().finite().min(0),
        gstRatePercent: z.number().finite().min(0).max(100).nullable().optional(),
      }),
    )
    .max(LINE_LIMIT)
    .optional()
    .default([]),
  linkedExchangeSaleId: z.string().trim().min(1).nullable().optional(),
  staffId: z.string().trim().min(1).nullable().optional(),
  staffName: z.string().trim().max(200).nullable().optional(),
  returnNumber: z.string().trim().min(1).max(40).optional(),
});

/** The roles that sell may process returns; a cashier only when its staff profile allows it. */
const SELLING_ROLES: ReadonlySet<string> = new Set(rolesHolding("shop.sales"));

export function mayProcessReturns(context: RouteContext, scope: OrganizationScope): boolean {
  if (SELLING_ROLES.has(scope.membership.role)) return true;
  const staffId = scope.membership.linkedStaffId;
  if (staffId === null) return false;
  const staff = context.state.data.staff.find(
    (member) => member.id === staffId && member.organizationId === scope.organization.id && member.status === "ACTIVE",
  );
  return staff?.access?.canProcessReturns === true;
}

function nextReturnNumber(receipts: readonly StubReturnReceipt[], organizationId: string, type: StubReturnReceipt["type"]): string {
  const count = receipts.filter((receipt) => receipt.organizationId === organizationId).length + 1;
  return `${type === "EXCHANGE" ? "EX" : "RET"}-${String(count).padStart(4, "0")}`;
}

/** A receipt as the server answers it: its lists, its page and the sync pull read this one view. */
export function receiptView(receipt: StubReturnReceipt) {
  const { organizationId: _organization, ...view } = receipt;
  return structuredClone(view);
}

function stockItem(context: RouteContext, organizationId: string, id: string): StubItem | null {
  return context.state.data.items.find((item) => item.id === id && item.organizationId === organizationId) ?? null;
}

export type ReturnBody = z.infer<typeof returnCreateSchema>;

/**
 * Takes a return or exchange against a stored bill, whole or not at all: the
 * route's and a device's pushed return both come here, so the bill's returns,
 * its returnable lines and the stock read the same records. The caller marks
 * the receipt's items changed for the devices' sync, as its other stock
 * writes are marked, and is handed the bill an exchange sells its
 * replacements on (`saleStored`) to mark it so too.
 */
export function recordReturn(
  context: RouteContext,
  branch: StubBranch,
  sale: StubSale,
  body: ReturnBody,
  id: string,
  saleStored: (stored: StubSale) => void,
): StubReturnReceipt {
  if (sale.status !== "COMPLETED") throw new ApiFailure(409, "CONFLICT", RETURNS_TEXTS.cannotBeReturned);
  if (body.lines.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", RETURNS_TEXTS.selectItem);

  const seen = new Set<string>();
  const taken: Array<{ line: StubSale["items"][number]; qty: number }> = [];
  for (const requested of body.lines) {
    if (seen.has(requested.lineKey)) throw new ApiFailure(400, "VALIDATION_ERROR", RETURNS_TEXTS.sameLineTwice);
    seen.add(requested.lineKey);
    const line = sale.items.find((candidate) => candidate.lineKey === requested.lineKey);
    if (!line) throw new ApiFailure(400, "VALIDATION_ERROR", RETURNS_TEXTS.notOnInvoice);
    const qty = roundQty(requested.returnQty);
    if (qty <= 0) continue;
    const remaining = roundQty(line.qty - Math.min(line.qty, returnedQty(context, sale, line.lineKey)));
    if (qty > remaining) {
      throw new ApiFailure(409, "CONFLICT", RETURNS_TEXTS.beyondRemaining(line.name, remaining));
    }
    taken.push({ line, qty });
  }
  if (taken.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", RETURNS_TEXTS.noValidQuantities);

  const exchangeItems = body.type === "EXCHANGE" ? body.exchangeItems : [];
  if (body.type === "EXCHANGE" && exchangeItems.length === 0) {
    throw new ApiFailure(400, "VALIDATION_ERROR", RETURNS_TEXTS.pickReplacement);
  }
  const linkedSaleId = body.type === "EXCHANGE" ? (body.linkedExchangeSaleId ?? null) : null;
  const linkedSale = linkedSaleId === null ? null : branchSaleById(context, branch, linkedSaleId);
  if (linkedSaleId !== null && !linkedSale) {
    throw new ApiFailure(404, "NOT_FOUND", RETURNS_TEXTS.linkedSaleNotFound);
  }
  // An exchange linked to a new bill hands its replacements over as that
  // bill's sold lines, and the bill has taken them off stock already: the
  // receipt only records them, or each piece would leave the shelf twice.
  const outgoing = new Map<StubItem, number>();
  for (const item of linkedSaleId === null ? exchangeItems : []) {
    if (!item.inventoryItemId) continue;
    const stocked = stockItem(context, sale.organizationId, item.inventoryItemId);
    if (!stocked) throw new ApiFailure(404, "NOT_FOUND", RETURNS_TEXTS.replacementNotInStock);
    outgoing.set(stocked, (outgoing.get(stocked) ?? 0) + item.qty);
  }
  for (const [item, qty] of outgoing) {
    if (item.quantity < qty) throw new ApiFailure(409, "STOCK_CONFLICT", RETURNS_TEXTS.notEnoughStock(item.name));
  }

  // Everything is checked: from here the return happens whole.
  const { state } = context;
  const returnedLines: StubReturnReceiptLine[] = taken.map(({ line, qty }, index) => {
    const unitPricePaise = paiseOf(saleLineRefundRupees(sale, line));
    return {
      id: `${id}-line-${index + 1}`,
      lineKey: line.lineKey,
      inventoryItemId: line.inventoryItemId,
      productName: line.name,
      size: null,
      sku: line.sku,
      barcode: line.barcode,
      originalQty: line.qty,
      returnQty: qty,
      unitPricePaise,
      lineRefundPaise: Math.round(qty * unitPricePaise),
      isExchangeIn: false,
    };
  });
  const exchangeLines: StubReturnReceiptLine[] = exchangeItems.map((item, index) => {
    const unitPricePaise = paiseOf(item.priceRupees);
    return {
      id: `${id}-exchange-${index + 1}`,
      lineKey: null,
      inventoryItemId: item.inventoryItemId ?? null,
      productName: item.name,
      size: null,
      sku: null,
      barcode: null,
      originalQty: 0,
      returnQty: item.qty,
      unitPricePaise,
      lineRefundPaise: Math.round(item.qty * unitPricePaise),
      isExchangeIn: true,
    };
  });
  const returnValue = returnedLines.reduce((sum, line) => sum + line.lineRefundPaise, 0);
  const exchangeValue = exchangeLines.reduce((sum, line) => sum + line.lineRefundPaise, 0);

  for (const { line, qty } of taken) {
    state.data.saleReturns.push({ organizationId: sale.organizationId, saleId: sale.id, lineKey: line.lineKey, qty });
    const item = line.inventoryItemId ? stockItem(context, sale.organizationId, line.inventoryItemId) : null;
    if (item) {
      item.quantity = roundQty(item.quantity + qty);
    }
  }
  for (const [item, qty] of outgoing) {
    item.quantity = roundQty(item.quantity - qty);
  }

  // An exchange that names no bill of its replacements sells them on one of
  // its own: taxed, booked and linked to the exchange (stock moved above).
  const createdAt = new Date(state.now()).toISOString();
  const replacement =
    body.type === "EXCHANGE" && linkedSaleId === null
      ? replacementSale(context, branch, sale, exchangeItems, { id: randomUUID(), exchangeId: id, returnValuePaise: returnValue, paymentMethod: body.refundMethod, createdAt })
      : null;
  if (replacement) {
    state.data.sales.push(replacement);
    // Changed now, as any bill stored is: the devices' next delta hands it once.
    saleStored(replacement);
  }

  const receipt: StubReturnReceipt = {
    id,
    organizationId: sale.organizationId,
    branchId: branch.id,
    shopSaleId: sale.id,
    returnNumber: body.returnNumber ?? nextReturnNumber(state.data.returnReceipts, sale.organizationId, body.type),
    type: body.type,
    reason: body.reason,
    notes: body.notes && body.notes !== "" ? body.notes : null,
    refundMethod: body.refundMethod,
    returnValuePaise: String(returnValue),
    exchangeValuePaise: String(exchangeValue),
    additionalPaidPaise: String(Math.max(0, exchangeValue - returnValue)),
    refundAmountPaise: String(Math.max(0, returnValue - exchangeValue)),
    customerName: sale.customerName,
    customerPhone: sale.customerPhone,
    linkedExchangeSaleId: linkedSaleId ?? replacement?.id ?? null,
    exchangeSale: linkedSale ? exchangeSaleOf(linkedSale) : replacement ? exchangeSaleOf(replacement) : null,
    staffId: body.staffId ?? null,
    staffName: body.staffName && body.staffName !== "" ? body.staffName : null,
    createdByUserId: context.session?.user.id ?? null,
    createdAt,
    lines: [...returnedLines, ...exchangeLines],
  };
  state.data.returnReceipts.push(receipt);
  return receipt;
}
