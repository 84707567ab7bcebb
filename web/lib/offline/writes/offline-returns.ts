// Returns and exchanges computed on this device: what is still returnable on a
// bill, the return record an offline return stores, and the return lists and
// receipts the local API answers. Pure functions of the stored records.

import { paiseToRupees, roundToPaise, rupeesToPaise } from "../../money/money";
import type { JsonObject } from "../store/local-db-types";
import { type CursorPage, toCursorPage } from "../store/cursor-page";
import { cartLineKey, normalizeCartLines, roundQty } from "@/lib/billing/cart";
import { cartLineTitle, itemDisplayName, variantSummary } from "@/lib/invoices/item-texts";
import { isJsonObject } from "../store/local-db-types";
import { lineNetRupees } from "@/lib/billing/line-amounts";
import { nullableText, textField, timeOf } from "../store/record-fields";
import { numberOrNull as numberField } from "@/lib/money/loose-numbers";
import { saleItems } from "@/lib/invoices/invoice-doc";
import { parsePricingJson, type SalePricing } from "../../money/sale-pricing";

export const OFFLINE_RETURN_TEXTS = {
  item: "Item",
  exchangeItem: "Exchange item",
  noValidReturnQuantities: "No valid return quantities",
  shop: "Shop",
  returnPrefix: "RET",
  exchangePrefix: "EX",
} as const;

const EXCHANGE_IN_ROLE = "EXCHANGE_IN";
const NET_PRICE_FLOOR_RUPEES = 0.004;
export const RETURN_LIST_DEFAULT_LIMIT = 25;
const LIST_LIMIT_MAX = 100;

/** Quantities carry up to three decimals; sums of them must not drift. */
export interface ReturnableLine {
  lineKey: string;
  inventoryItemId: string | null;
  productId: string | null;
  productName: string;
  displayName: string;
  variantSubtitle: string;
  size: string | null;
  color: string | null;
  variantLabel: string | null;
  sku: string | null;
  barcode: string | null;
  unit: string | null;
  originalQty: number;
  returnedQty: number;
  remainingQty: number;
  unitPriceRupees: number;
  listUnitPriceRupees: number;
  lineTotalRupees: number;
}

function returnSaleId(record: JsonObject): string {
  return textField(record.shopSaleId) || textField(record.saleId);
}

function returnLinesOf(record: JsonObject): JsonObject[] {
  return Array.isArray(record.lines) ? record.lines.filter(isJsonObject) : [];
}

interface SaleLineSlot {
  key: string;
  inventoryItemId: string;
  name: string;
}

/**
 * The sale line key a stored return line counts against. A line written with
 * its lineKey names it; lines that came without one (older records, other
 * devices) are matched by their item, then by their name, so that what they
 * returned still counts and the same goods cannot be refunded twice.
 */
function returnedLineKey(line: JsonObject, position: number, slots: readonly SaleLineSlot[]): string | null {
  const lineKey = textField(line.lineKey);
  if (lineKey && slots.some((slot) => slot.key === lineKey)) return lineKey;
  const itemId = textField(line.inventoryItemId);
  if (itemId) {
    const byItem = slots.find((slot) => slot.inventoryItemId === itemId);
    if (byItem) return byItem.key;
  }
  const name = (textField(line.productName) || textField(line.name)).trim().toLowerCase();
  const byName = name ? slots.find((slot) => slot.name === name) : undefined;
  if (byName) return byName.key;
  return lineKey || (itemId ? `inv:${itemId}` : `line:${name || position}`);
}

/** A unit price after the bill's percentage discount, for a bill stored without a pricing snapshot. */
function billDiscountedUnit(sale: JsonObject, unitRupees: number): number {
  const percent = numberField(sale.discountPercent) ?? 0;
  return percent > 0 ? roundToPaise((unitRupees * (100 - percent)) / 100) : unitRupees;
}

/** A unit amount with the bill's GST added when the tax bill's prices exclude tax. */
function withBillTax(sale: JsonObject, pricing: SalePricing | null, unitRupees: number): number {
  if (textField(sale.invoiceKind) === "RETAIL") return unitRupees;
  const rate = pricing ? pricing.taxRatePercent : (numberField(sale.taxRatePercent) ?? 0);
  const included = pricing ? pricing.taxIncluded : sale.taxIncluded === true;
  return rate > 0 && !included ? roundToPaise((unitRupees * (100 + rate)) / 100) : unitRupees;
}

/**
 * Each sale line with what has been returned of it and what still can be, at
 * what the customer paid for it: after its discounts and with its tax.
 */
export function localReturnableLines(sale: JsonObject, returns: readonly JsonObject[]): ReturnableLine[] {
  const stored = saleItems(sale);
  const indexed = stored
    .map((line, position) => ({ line: normalizeCartLines([line])[0], position }))
    .filter((entry): entry is { line: NonNullable<typeof entry.line>; position: number } => entry.line !== undefined)
    // Goods the customer handed in on this bill were never sold on it.
    .filter((entry) => entry.line.lineRole !== EXCHANGE_IN_ROLE);
  const slots: SaleLineSlot[] = indexed.map(({ line }) => ({
    key: cartLineKey(line),
    inventoryItemId: textField(line.inventoryItemId),
    name: itemDisplayName(line).toLowerCase(),
  }));

  const saleId = textField(sale.id);
  const returnedByKey = new Map<string, number>();
  for (const record of returns) {
    if (returnSaleId(record) !== saleId) continue;
    returnLinesOf(record).forEach((line, position) => {
      if (line.isExchangeIn === true) return;
      const key = returnedLineKey(line, position, slots);
      if (key === null) return;
      returnedByKey.set(key, (returnedByKey.get(key) ?? 0) + Math.max(0, numberField(line.returnQty) ?? 0));
    });
  }

  const pricing = isJsonObject(sale.pricingJson) ? parsePricingJson(sale.pricingJson) : null;
  return indexed.map(({ line, position }, slotIndex) => {
    const key = slots[slotIndex]?.key ?? cartLineKey(line);
    const qty = line.qty;
    // Lines that share a key (same item and price) take the returns in bill order.
    const returnedForKey = returnedByKey.get(key) ?? 0;
    const returnedQty = roundQty(Math.min(qty, returnedForKey));
    returnedByKey.set(key, roundQty(returnedForKey - returnedQty));
    const remainingQty = roundQty(Math.max(0, qty - returnedQty));
    const listPrice = line.priceRupees;
    let unitPriceRupees = pricing ? listPrice : billDiscountedUnit(sale, listPrice);
    if (pricing) {
      const net = lineNetRupees(line, position, pricing, stored);
      if (net > NET_PRICE_FLOOR_RUPEES) unitPriceRupees = roundToPaise(net / Math.max(1, qty));
    }
    // A line's tax line already holds its GST; otherwise the bill's rate is added when prices exclude tax.
    if (!(pricing?.taxLines && pricing.taxLines.length > 0)) unitPriceRupees = withBillTax(sale, pricing, unitPriceRupees);
    return {
      lineKey: key,
      inventoryItemId: nullableText(line.inventoryItemId),
      productId: nullableText(line.productId),
      productName: itemDisplayName(line),
      displayName: cartLineTitle(line),
      variantSubtitle: variantSummary(line),
      size: nullableText(line.size),
      color: nullableText(line.color),
      variantLabel: nullableText(line.variantLabel),
      sku: nullableText(line.sku),
      barcode: nullableText(line.barcode),
      unit: nullableText(line.unit),
      originalQty: qty,
      returnedQty,
      remainingQty,
      unitPriceRupees,
      listUnitPriceRupees: listPrice,
      lineTotalRupees: roundToPaise(unitPriceRupees * remainingQty),
    };
  });
}

export interface StockMove {
  inventoryItemId: string;
  delta: number;
  /** Names the move, so that a repeated write never applies it twice. */
  moveId: string;
}

export interface OfflineReturnPlan {
  record: JsonObject;
  /** The request for the server, with the quantities as capped here. */
  payload: JsonObject;
  stockMoves: StockMove[];
}

export interface OfflineReturnContext {
  id: string;
  /** The sold bill, when this device has it. */
  sale: JsonObject | null;
  /** The organisation's returns stored so far. */
  returns: readonly JsonObject[];
  now: Date;
}

/** round(qty × unit price), in paise. */
function linePaise(qty: number, unitPricePaise: bigint): bigint {
  return rupeesToPaise(roundToPaise(qty * paiseToRupees(unitPricePaise)));
}

function positive(bigint: bigint): bigint {
  return bigint > 0n ? bigint : 0n;
}

function findReturnable(
  input: JsonObject,
  returnable: readonly ReturnableLine[],
  remaining: Map<ReturnableLine, number>,
): ReturnableLine | undefined {
  const lineKey = textField(input.lineKey);
  const itemId = textField(input.inventoryItemId);
  const withRoomFirst = (candidates: ReturnableLine[]) =>
    candidates.find((line) => (remaining.get(line) ?? 0) > 0) ?? candidates[0];
  if (lineKey) {
    const byKey = returnable.filter((line) => line.lineKey === lineKey);
    if (byKey.length > 0) return withRoomFirst(byKey);
  }
  if (itemId) {
    const byItem = returnable.filter((line) => line.inventoryItemId === itemId);
    if (byItem.length > 0) return withRoomFirst(byItem);
  }
  return undefined;
}

/**
 * The return record, the server request and the stock moves of a return or
 * exchange. Quantities are capped at what the bill still has returnable (a
 * line not on a known bill has nothing returnable), so no return refunds
 * goods that were never sold or were already refunded.
 */
export function planOfflineReturn(input: JsonObject, { id, sale, returns, now }: OfflineReturnContext): OfflineReturnPlan {
  const returnable = sale ? localReturnableLines(sale, returns) : [];
  const remaining = new Map<ReturnableLine, number>(returnable.map((line) => [line, line.remainingQty]));
  const inputLines = Array.isArray(input.lines) ? input.lines.filter(isJsonObject) : [];
  const exchangeInputs = Array.isArray(input.exchangeItems) ? input.exchangeItems.filter(isJsonObject) : [];

  const recordLines: JsonObject[] = [];
  const payloadLines: JsonObject[] = [];
  const stockMoves: StockMove[] = [];
  let returnValue = 0n;
  inputLines.forEach((line, index) => {
    const matched = findReturnable(line, returnable, remaining);
    const asked = Math.max(0, numberField(line.returnQty) ?? 0);
    let returnQty = asked;
    if (sale) {
      const room = matched ? (remaining.get(matched) ?? 0) : 0;
      returnQty = roundQty(Math.min(asked, room));
      if (matched) remaining.set(matched, roundQty(room - returnQty));
    }
    const inventoryItemId = matched?.inventoryItemId ?? nullableText(line.inventoryItemId);
    // The counter sends lines by key only; the request names the item each
    // returned line puts back, as the outbox's stock rules and the server read it.
    payloadLines.push(inventoryItemId && returnQty > 0 ? { ...line, inventoryItemId, returnQty } : { ...line, returnQty });
    if (returnQty <= 0) return;
    // The request carries the name and refund price the dialog showed (from the
    // returnable lines it read, maybe the server's): the record says what the
    // cashier saw, also for a bill this device never stored.
    const askedPrice = numberField(line.unitPriceRupees);
    const unitPriceRupees = askedPrice !== null && askedPrice >= 0 ? askedPrice : matched?.unitPriceRupees;
    const unitPricePaise = unitPriceRupees === undefined ? 0n : rupeesToPaise(unitPriceRupees);
    const lineRefundPaise = linePaise(returnQty, unitPricePaise);
    returnValue += lineRefundPaise;
    recordLines.push({
      id: `${id}-line-${index + 1}`,
      lineKey: matched?.lineKey ?? nullableText(line.lineKey),
      inventoryItemId,
      productId: matched?.productId ?? null,
      productName: textField(line.productName).trim() || matched?.productName || OFFLINE_RETURN_TEXTS.item,
      size: matched?.size ?? null,
      color: matched?.color ?? null,
      variantLabel: matched?.variantLabel ?? null,
      sku: matched?.sku ?? null,
      barcode: matched?.barcode ?? null,
      unitLabel: matched?.unit ?? null,
      originalQty: matched?.originalQty ?? returnQty,
      returnQty,
      unitPricePaise: unitPricePaise.toString(),
      lineRefundPaise: lineRefundPaise.toString(),
      isExchangeIn: false,
    });
    if (inventoryItemId) stockMoves.push({ inventoryItemId, delta: returnQty, moveId: `return:${id}:line:${index + 1}` });
  });

  // An exchange linked to a new bill hands its replacements over as that
  // bill's sold lines, which took them off stock already: recorded, not moved again.
  const replacementsMoveStock = textField(input.linkedExchangeSaleId) === "";
  let exchangeValue = 0n;
  exchangeInputs.forEach((item, index) => {
    const qty = Math.max(0, numberField(item.qty) ?? 0);
    const unitPricePaise = rupeesToPaise(numberField(item.priceRupees) ?? 0);
    const value = linePaise(qty, unitPricePaise);
    exchangeValue += value;
    const inventoryItemId = nullableText(item.inventoryItemId);
    recordLines.push({
      id: `${id}-exchange-${index + 1}`,
      inventoryItemId,
      productName: textField(item.productName) || textField(item.name) || OFFLINE_RETURN_TEXTS.exchangeItem,
      size: nullableText(item.size),
      color: nullableText(item.color),
      variantLabel: nullableText(item.variantLabel),
      sku: nullableText(item.sku),
      barcode: nullableText(item.barcode),
      unitLabel: null,
      originalQty: 0,
      returnQty: qty,
      unitPricePaise: unitPricePaise.toString(),
      lineRefundPaise: value.toString(),
      isExchangeIn: true,
    });
    if (replacementsMoveStock && inventoryItemId && qty > 0) {
      stockMoves.push({ inventoryItemId, delta: -qty, moveId: `return:${id}:exchange:${index + 1}` });
    }
  });

  const hasReturned = recordLines.some((line) => line.isExchangeIn === false);
  const hasExchange = exchangeInputs.some((item) => (numberField(item.qty) ?? 0) > 0);
  if (!hasReturned && !hasExchange) throw new Error(OFFLINE_RETURN_TEXTS.noValidReturnQuantities);

  const type = input.type === "EXCHANGE" || exchangeInputs.length > 0 ? "EXCHANGE" : "RETURN";
  const numberPrefix = type === "EXCHANGE" ? OFFLINE_RETURN_TEXTS.exchangePrefix : OFFLINE_RETURN_TEXTS.returnPrefix;
  const returnNumber = textField(input.returnNumber).trim() || `${numberPrefix}-${id.slice(0, 8).toUpperCase()}`;
  const shopSaleId = returnSaleId(input) || null;
  // The server keeps the number this device gave the receipt, as it keeps a bill's printed number.
  const payload: JsonObject = { ...input, lines: payloadLines, clientId: id, returnNumber };
  const record: JsonObject = {
    ...input,
    id,
    clientId: id,
    type,
    shopSaleId,
    returnNumber,
    returnValuePaise: returnValue.toString(),
    exchangeValuePaise: exchangeValue.toString(),
    additionalPaidPaise: positive(exchangeValue - returnValue).toString(),
    refundAmountPaise: positive(returnValue - exchangeValue).toString(),
    lines: recordLines,
    customerName: nullableText(input.customerName) ?? nullableText(sale?.customerName),
    customerPhone: nullableText(input.customerPhone) ?? nullableText(sale?.customerPhone),
    linkedExchangeSaleId: nullableText(input.linkedExchangeSaleId),
    // The server sells an exchange's replacements and says on which bill, with its tax, once it has the return.
    exchangeSale: null,
    createdAt: now.toISOString(),
    _pendingSync: true,
  };
  return { record, payload, stockMoves };
}

// ---------------------------------------------------------------------------
// Return lists and receipts

function clampLimit(value: unknown, fallback: number): number {
  const parsed = numberField(value);
  if (parsed === null) return fallback;
  return Math.min(LIST_LIMIT_MAX, Math.max(1, Math.trunc(parsed)));
}


/** Newest createdAt first; ties by id, so that pages never overlap. */
export function newestFirst(left: JsonObject, right: JsonObject): number {
  const difference = timeOf(right.createdAt) - timeOf(left.createdAt);
  if (difference !== 0) return difference;
  return textField(left.id).localeCompare(textField(right.id));
}

/**
 * limit + 1 items from after the cursor (the id of the previous page's last
 * item), as a cursor page. An unknown cursor gives an empty page rather than
 * the first one again.
 */
export function pageAfterCursor<Item>(
  sorted: readonly Item[],
  cursor: string | null | undefined,
  limit: number,
  idOf: (item: Item) => string,
): CursorPage<Item> {
  let start = 0;
  if (cursor) {
    const index = sorted.findIndex((item) => idOf(item) === cursor);
    if (index === -1) return { items: [], nextCursor: null, hasMore: false };
    start = index + 1;
  }
  return toCursorPage(sorted.slice(start, start + limit + 1), limit, idOf);
}

function valueFields(record: JsonObject): JsonObject {
  const returnValue = textField(record.returnValuePaise) || textField(record.refundAmountPaise) || "0";
  const refund = textField(record.refundAmountPaise) || returnValue;
  return {
    returnValuePaise: returnValue,
    exchangeValuePaise: textField(record.exchangeValuePaise) || "0",
    additionalPaidPaise: textField(record.additionalPaidPaise) || "0",
    refundAmountPaise: refund,
  };
}

function returnRowBase(record: JsonObject, sale: JsonObject | undefined): JsonObject {
  const id = textField(record.id);
  return {
    id,
    returnNumber: textField(record.returnNumber) || `${OFFLINE_RETURN_TEXTS.returnPrefix}-${id.slice(0, 8)}`,
    type: record.type === "EXCHANGE" ? "EXCHANGE" : "RETURN",
    ...valueFields(record),
    refundMethod: textField(record.refundMethod) || "CASH",
    reason: record.reason ?? null,
    notes: record.notes ?? null,
    customerName: nullableText(record.customerName) ?? nullableText(sale?.customerName),
    staffName: record.staffName ?? null,
    createdAt: record.createdAt ?? null,
    createdBy: isJsonObject(record.createdBy) ? record.createdBy : { name: OFFLINE_RETURN_TEXTS.shop },
    staff: record.staff ?? null,
    linkedExchangeSaleId: nullableText(record.linkedExchangeSaleId),
    exchangeSale: isJsonObject(record.exchangeSale) ? record.exchangeSale : null,
    _pendingSync: record._pendingSync === true,
  };
}

function lineId(record: JsonObject, line: JsonObject, index: number): string {
  return textField(line.id) || `${textField(record.id)}-line-${index + 1}`;
}

export function toReturnListRow(record: JsonObject, sale: JsonObject | undefined): JsonObject {
  const saleId = returnSaleId(record);
  return {
    ...returnRowBase(record, sale),
    shopSale: {
      id: saleId || null,
      billNumber: sale?.billNumber ?? null,
      customerName: sale?.customerName ?? null,
      customerPhone: sale?.customerPhone ?? null,
    },
    lines: returnLinesOf(record).map((line, index) => ({
      id: lineId(record, line, index),
      // The bill line it came off and what it was worth: the bill page states and prints the return's tax from them.
      lineKey: nullableText(line.lineKey),
      inventoryItemId: nullableText(line.inventoryItemId),
      productName: textField(line.productName) || OFFLINE_RETURN_TEXTS.item,
      size: line.size ?? null,
      variantLabel: line.variantLabel ?? null,
      returnQty: numberField(line.returnQty) ?? 0,
      unitPricePaise: textField(line.unitPricePaise) || "0",
      lineRefundPaise: textField(line.lineRefundPaise) || "0",
      isExchangeIn: line.isExchangeIn === true,
    })),
  };
}

export interface ReturnPageQuery {
  limit?: unknown;
  cursor?: string | null;
  shopSaleId?: string | null;
}

export function listLocalReturnsPage(
  returns: readonly JsonObject[],
  salesById: ReadonlyMap<string, JsonObject>,
  { limit, cursor, shopSaleId }: ReturnPageQuery,
): CursorPage<JsonObject> {
  const kept = shopSaleId ? returns.filter((record) => returnSaleId(record) === shopSaleId) : [...returns];
  kept.sort(newestFirst);
  const page = pageAfterCursor(kept, cursor, clampLimit(limit, RETURN_LIST_DEFAULT_LIMIT), (record) => textField(record.id));
  return { ...page, items: page.items.map((record) => toReturnListRow(record, salesById.get(returnSaleId(record)))) };
}

export function normalizeLocalReturnReceipt(
  receipt: JsonObject,
  salesById: ReadonlyMap<string, JsonObject>,
  orgName: string | null | undefined,
): JsonObject {
  const saleId = returnSaleId(receipt);
  const sale = salesById.get(saleId);
  return {
    ...returnRowBase(receipt, sale),
    customerPhone: nullableText(receipt.customerPhone) ?? nullableText(sale?.customerPhone),
    lines: returnLinesOf(receipt).map((line, index) => ({
      id: lineId(receipt, line, index),
      productName: textField(line.productName) || OFFLINE_RETURN_TEXTS.item,
      size: line.size ?? null,
      variantLabel: line.variantLabel ?? null,
      sku: line.sku ?? null,
      barcode: line.barcode ?? null,
      unitLabel: line.unitLabel ?? null,
      originalQty: numberField(line.originalQty) ?? 0,
      returnQty: numberField(line.returnQty) ?? 0,
      unitPricePaise: textField(line.unitPricePaise) || "0",
      lineRefundPaise: textField(line.lineRefundPaise) || "0",
      isExchangeIn: line.isExchangeIn === true,
    })),
    shopSale: {
      id: saleId || null,
      billNumber: sale?.billNumber ?? null,
      customerName: sale?.customerName ?? null,
      totalPaise: sale?.totalPaise ?? null,
      createdAt: sale?.createdAt ?? null,
    },
    organization: { name: (orgName ?? "").trim() || OFFLINE_RETURN_TEXTS.shop },
  };
}
