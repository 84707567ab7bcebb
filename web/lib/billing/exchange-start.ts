// Starting an exchange: finding the original bill (by its number, typed as a
// prefix and a sequence, or by the barcode printed on the receipt) and taking
// back, within what that bill still has returnable, the lines the customer
// brings in. They join the cart as exchange-in lines carrying their source.
import { type CartLine, GOODS_DETAIL_FIELDS, type GoodsDetails, type NewCartLine, addExchangeInLines, roundQty } from "@/lib/billing/cart";
import { trimmedText } from "@/lib/billing/loose-records";
import { numberOrNull, recordOf } from "@/lib/money/loose-numbers";
import { roundToPaise } from "@/lib/money/money";
import { isBillBarcodeValue } from "@/lib/printing/barcode-values";

export const EXCHANGE_TEXTS = {
  exchange: "Exchange",
  findOriginal: "Find the original bill for this exchange.",
  prefix: "Bill prefix",
  sequence: "Bill number",
  receiptBarcode: "Receipt barcode",
  find: "Find bill",
  close: "Close",
  enterBillNumber: "Enter a bill number",
  billNotFound: "Could not find that bill",
  itemsReturned: "Items returned",
  sold: (qty: string, price: string) => `Sold ${qty} @ ${price}`,
  alreadyReturned: (qty: string) => `${qty} already returned`,
  returnable: (qty: string) => `${qty} returnable`,
  qtyBack: "Qty back",
  all: "All",
  onThisBill: (amount: string) => `${amount} on this bill`,
  addToInvoice: "Add to invoice",
  nothingReturnable: "Nothing on this bill is left to return",
  itemFallback: "Item",
} as const;

export const SALE_LOOKUP_PATH = "/api/v1/shop/sales/lookup";
export const RETURNABLE_PATH = "/api/v1/shop/returns/returnable";
/** The sequence placeholder when the next bill number has no numeric ending. */
export const DEFAULT_SEQUENCE_PLACEHOLDER = "00018";
export const SEQUENCE_MAX_DIGITS = 8;
const BILL_BARCODE_DIGITS = 12;

const NUMBER_ENDING = /^(.*[-/])(\d+)$/;

/** The next bill number's text up to and including its last "/" or "-" followed only by digits; "" when it has none. */
export function billNumberPrefix(nextBillNumber: string | null | undefined): string {
  const match = NUMBER_ENDING.exec((nextBillNumber ?? "").trim());
  return match ? (match[1] ?? "").toUpperCase() : "";
}

/** The digits after that prefix, which the sequence field shows as its placeholder. */
export function sequencePlaceholder(nextBillNumber: string | null | undefined): string {
  const match = NUMBER_ENDING.exec((nextBillNumber ?? "").trim());
  return match?.[2] ?? DEFAULT_SEQUENCE_PLACEHOLDER;
}

/**
 * A printed bill's barcode read into one of the bill number fields: a scanner
 * types its twelve digits after whatever the field held (the prefix field
 * starts filled). No bill number ends in twelve digits (a sequence has at
 * most 8), so a trailing run of exactly twelve that is a bill barcode is one.
 */
export function scannedBillBarcode(fieldText: string): string | null {
  const run = /(?:^|\D)(\d{12})\s*$/.exec(fieldText)?.[1] ?? null;
  return run !== null && isBillBarcodeValue(run) ? run : null;
}

/**
 * What the sequence field shows of typed text: digits, with room for the
 * twelve of a bill barcode a scanner types into it one by one (the lookup
 * takes at most 8 of them, `sequenceInput`).
 */
export function sequenceFieldText(text: string): string {
  return text.replace(/\D/g, "").slice(0, BILL_BARCODE_DIGITS);
}

/** What the sequence field keeps of typed text: digits only, at most 8. */
export function sequenceInput(text: string): string {
  return text.replace(/\D/g, "").slice(0, SEQUENCE_MAX_DIGITS);
}

/**
 * The bill number to look up: prefix + sequence when the prefix ends with
 * "-" or "/", else prefix + "-" + sequence; upper case. A blank part leaves
 * the other alone, so a whole number typed in the prefix field is looked up as typed.
 */
export function exchangeBillNumber(prefixText: string, sequenceText: string): string {
  const prefix = prefixText.trim().toUpperCase();
  const sequence = sequenceInput(sequenceText);
  if (prefix === "" || sequence === "") return prefix || sequence;
  return /[-/]$/.test(prefix) ? `${prefix}${sequence}` : `${prefix}-${sequence}`;
}

export function saleLookupPath(billText: string): string {
  return `${SALE_LOOKUP_PATH}?bill=${encodeURIComponent(billText.trim())}`;
}

export function returnablePath(saleId: string): string {
  return `${RETURNABLE_PATH}/${encodeURIComponent(saleId)}`;
}

/** The sale a lookup found. */
export interface ExchangeSale {
  id: string;
  billNumber: string;
  customerName: string | null;
}

export interface ReturnableLine extends GoodsDetails {
  lineKey: string;
  productName: string;
  originalQty: number;
  returnedQty: number;
  remainingQty: number;
  unitPriceRupees: number;
  listUnitPriceRupees: number;
}

function quantity(value: unknown): number {
  const number = numberOrNull(value);
  return number !== null && number > 0 ? roundQty(number) : 0;
}

export function parseExchangeSale(answer: unknown): ExchangeSale | null {
  const record = recordOf(recordOf(answer)?.sale) ?? recordOf(answer);
  const id = trimmedText(record?.id);
  if (!record || !id) return null;
  return { id, billNumber: trimmedText(record.billNumber), customerName: trimmedText(record.customerName) || null };
}

export function parseReturnableLines(answer: unknown): ReturnableLine[] {
  const record = recordOf(answer);
  const raw = Array.isArray(answer) ? answer : Array.isArray(record?.lines) ? record.lines : Array.isArray(record?.items) ? record.items : [];
  const lines: ReturnableLine[] = [];
  for (const entry of raw) {
    const row = recordOf(entry);
    const lineKey = trimmedText(row?.lineKey);
    if (!row || !lineKey) continue;
    const originalQty = quantity(row.originalQty);
    const returnedQty = quantity(row.returnedQty);
    // The server's remaining count, never more than sold less returned.
    const remainingQty = roundQty(Math.min(quantity(row.remainingQty), Math.max(0, originalQty - returnedQty)));
    const unitPriceRupees = roundToPaise(quantity(row.unitPriceRupees));
    const line: ReturnableLine = {
      lineKey,
      productName: trimmedText(row.productName) || trimmedText(row.displayName) || trimmedText(row.name) || EXCHANGE_TEXTS.itemFallback,
      originalQty,
      returnedQty,
      remainingQty,
      unitPriceRupees,
      listUnitPriceRupees: roundToPaise(quantity(row.listUnitPriceRupees)) || unitPriceRupees,
    };
    for (const field of GOODS_DETAIL_FIELDS) {
      const value = trimmedText(row[field]);
      if (value) line[field] = value;
    }
    lines.push(line);
  }
  return lines;
}

/**
 * The lines with what this cart already takes back from them counted as
 * gone, so the same bill found twice cannot return its goods twice.
 */
export function returnableAfterCart(lines: readonly ReturnableLine[], cart: readonly CartLine[], saleId: string): ReturnableLine[] {
  return lines.map((line) => {
    const taken = cart.reduce(
      (sum, entry) =>
        entry.lineRole === "EXCHANGE_IN" && entry.exchangeSource?.shopSaleId === saleId && entry.exchangeSource.lineKey === line.lineKey ? sum + entry.qty : sum,
      0,
    );
    return taken > 0 ? { ...line, remainingQty: roundQty(Math.max(0, line.remainingQty - taken)) } : line;
  });
}

/** The "Qty back" field's value: a number from 0 up to what the line has left; anything else is 0. */
export function clampQtyBack(typed: string, line: ReturnableLine): number {
  const value = Number(typed);
  if (typed.trim() === "" || !Number.isFinite(value) || value <= 0) return 0;
  return roundQty(Math.min(value, line.remainingQty));
}

/** The value of the chosen lines at their unit prices. */
export function exchangeValueRupees(lines: readonly ReturnableLine[], chosen: ReadonlyMap<string, number>): number {
  return roundToPaise(lines.reduce((sum, line) => sum + (chosen.get(line.lineKey) ?? 0) * line.unitPriceRupees, 0));
}

/** The cart with each chosen line added as an exchange-in line carrying its source. */
export function addReturnedLines(
  cart: readonly CartLine[],
  sale: ExchangeSale,
  lines: readonly ReturnableLine[],
  chosen: ReadonlyMap<string, number>,
): CartLine[] {
  const returned: NewCartLine[] = [];
  for (const line of returnableAfterCart(lines, cart, sale.id)) {
    const qty = Math.min(chosen.get(line.lineKey) ?? 0, line.remainingQty);
    if (!(qty > 0)) continue;
    const added: NewCartLine = { name: line.productName, qty, priceRupees: line.unitPriceRupees };
    for (const field of GOODS_DETAIL_FIELDS) if (line[field]) added[field] = line[field];
    added.exchangeSource = {
      shopSaleId: sale.id,
      lineKey: line.lineKey,
      billNumber: sale.billNumber,
      ...(line.inventoryItemId ? { inventoryItemId: line.inventoryItemId } : {}),
    };
    returned.push(added);
  }
  return addExchangeInLines(cart, returned);
}

/** The bill the cart's returned goods came from, which the exchange document names. */
export function exchangeSourceBillNumber(lines: readonly CartLine[]): string | null {
  for (const line of lines) {
    const billNumber = line.lineRole === "EXCHANGE_IN" ? line.exchangeSource?.billNumber?.trim() : "";
    if (billNumber) return billNumber;
  }
  return null;
}
