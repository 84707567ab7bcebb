// Returns and exchanges against a saved bill: what may be taken back, what
// the customer is owed or owes, and the request that records it. The server
// checks the quantities again; these checks keep the dialog honest.
import { roundToPaise } from "@/lib/money/money";

export type ReturnType = "RETURN" | "EXCHANGE";

export const RETURN_REASONS = [
  { value: "CUSTOMER_CHANGED_MIND", label: "Customer changed mind" },
  { value: "WRONG_PRODUCT", label: "Wrong product / size" },
  { value: "DAMAGED", label: "Damaged" },
  { value: "DEFECTIVE", label: "Defective" },
  { value: "OTHER", label: "Other" },
] as const;

export const SETTLEMENT_METHODS = [
  { value: "CASH", label: "Cash" },
  { value: "UPI", label: "UPI" },
  { value: "CARD", label: "Card" },
  { value: "BANK", label: "Bank transfer" },
  { value: "WALLET", label: "Wallet balance" },
  { value: "CREDIT", label: "Store credit / udhaar" },
  { value: "OTHER", label: "Other" },
] as const;

export type ReturnReason = (typeof RETURN_REASONS)[number]["value"];
export type SettlementMethod = (typeof SETTLEMENT_METHODS)[number]["value"];

export const DEFAULT_RETURN_REASON: ReturnReason = "CUSTOMER_CHANGED_MIND";
export const DEFAULT_SETTLEMENT_METHOD: SettlementMethod = "CASH";

export const RETURN_TEXTS = {
  title: (type: ReturnType, bill: string) => `${type === "EXCHANGE" ? "Exchange" : "Return"} against ${bill}`,
  description: (type: ReturnType) =>
    `The original bill stays exactly as it is. This creates a separate ${type === "EXCHANGE" ? "exchange" : "return"} receipt.`,
  steps: ["Returned items", "Type", "Settle & confirm"],
  replacementStep: "Replacement",
  sold: (qty: string) => `Sold ${qty}`,
  listed: (price: string) => `Listed/MRP ${price}`,
  refundAt: (price: string) => `Refund @ ${price}`,
  alreadyReturned: (qty: string) => `${qty} already returned`,
  returnable: (qty: string) => `${qty} returnable`,
  all: "All",
  nothingLeft: "Everything on this bill has already been returned.",
  running: (lines: number, value: string) => `Returning ${lines} line${lines === 1 ? "" : "s"} worth ${value}`,
  continue: "Continue",
  back: "Back",
  needQty: "Enter a return quantity for at least one item",
  returnOnly: "Return only",
  returnOnlyHint: "Goods come back, customer gets money or store credit.",
  exchange: "Exchange",
  exchangeHint: "Goods come back, customer takes different items instead.",
  inventoryOff: "Turn on Inventory to pick replacement products from stock.",
  needReplacement: "Add the replacement product to continue",
  returnValue: "Return value",
  replacementValue: "Replacement value",
  customerPays: "Customer pays",
  refundToCustomer: "Refund to customer",
  nothingToSettle: "Nothing to settle",
  reason: "Reason",
  paymentMethod: "Payment method",
  refundMethod: "Refund method",
  processedBy: "Processed by",
  notRecorded: "Not recorded",
  notes: "Notes",
  notesPlaceholder: "Anything the owner should know",
  create: (type: ReturnType) => (type === "EXCHANGE" ? "Create exchange receipt" : "Create return receipt"),
  chooseItem: "Choose at least one item to return",
  pickReplacement: "Pick the replacement product for the exchange",
  failed: "Could not process this transaction",
  created: (type: ReturnType) => (type === "EXCHANGE" ? "Exchange receipt created" : "Return receipt created"),
  createdNumber: (number: string) => `Receipt ${number}`,
  printReceipt: (type: ReturnType) => (type === "EXCHANGE" ? "Print exchange invoice" : "Print credit note"),
  done: "Done",
  creditNote: (number: string) => `Credit note ${number}`,
  refundTax: (parts: string) => `Taxable value ${parts}`,
  replacementSoldOn: (bill: string) => `Replacement sold on bill ${bill}`,
  panelTitle: "Returns on this bill",
  exchangeWord: "Exchange",
  returnWord: "Return",
  returned: (text: string) => `Returned: ${text}`,
  replacement: (text: string) => `Replacement: ${text}`,
  refunded: (amount: string) => `Refunded ${amount}`,
  customerPaid: (amount: string) => `Customer paid ${amount}`,
  evenExchange: "Even exchange",
  qty: "Qty",
  price: "Price",
} as const;

export interface ReturnableLine {
  lineKey: string;
  inventoryItemId?: string | null;
  productName: string;
  variantSubtitle?: string | null;
  barcode?: string | null;
  sku?: string | null;
  originalQty: number;
  returnedQty: number;
  remainingQty: number;
  unitPriceRupees: number;
  listUnitPriceRupees: number;
}

export interface ReplacementLine {
  key: string;
  inventoryItemId: string | null;
  name: string;
  qty: number;
  priceRupees: number;
}

/** The line's second row: the variant, else the barcode, else the SKU. */
export function returnableSubtitle(line: ReturnableLine): string | null {
  return line.variantSubtitle?.trim() || line.barcode?.trim() || line.sku?.trim() || null;
}

/**
 * A typed return quantity kept within 0 and what remains; decimals are
 * allowed (1.5 of 2 loose kilos), anything unreadable is 0.
 */
export function clampReturnQty(typed: string | number, remaining: number): number {
  const value = typeof typed === "number" ? typed : Number(typed.trim().replace(",", "."));
  if (!Number.isFinite(value) || value <= 0) return 0;
  return Math.min(value, Math.max(0, remaining));
}

export type ReturnQuantities = Readonly<Record<string, number>>;

export function chosenReturnLines(lines: readonly ReturnableLine[], quantities: ReturnQuantities) {
  return lines
    .map((line) => ({ line, qty: clampReturnQty(quantities[line.lineKey] ?? 0, line.remainingQty) }))
    .filter((entry) => entry.qty > 0);
}

export function returnValueRupees(lines: readonly ReturnableLine[], quantities: ReturnQuantities): number {
  return roundToPaise(chosenReturnLines(lines, quantities).reduce((sum, { line, qty }) => sum + qty * line.unitPriceRupees, 0));
}

export function replacementValueRupees(items: readonly ReplacementLine[]): number {
  return roundToPaise(items.reduce((sum, item) => sum + item.qty * item.priceRupees, 0));
}

export type Settlement = { word: string; amountRupees: number; customerPays: boolean };

/** The balance of an exchange or return: replacement minus what came back. */
export function settlementOf(returnRupees: number, replacementRupees: number): Settlement {
  const balance = roundToPaise(replacementRupees - returnRupees);
  if (balance > 0) return { word: RETURN_TEXTS.customerPays, amountRupees: balance, customerPays: true };
  if (balance < 0) return { word: RETURN_TEXTS.refundToCustomer, amountRupees: -balance, customerPays: false };
  return { word: RETURN_TEXTS.nothingToSettle, amountRupees: 0, customerPays: false };
}

/** Adds one piece of a picked product, or one more to its row. */
export function addReplacement(items: readonly ReplacementLine[], picked: Omit<ReplacementLine, "qty" | "key">): ReplacementLine[] {
  const key = picked.inventoryItemId ?? `name:${picked.name}`;
  const existing = items.find((item) => item.key === key);
  if (existing) return items.map((item) => (item === existing ? { ...item, qty: item.qty + 1 } : item));
  return [...items, { ...picked, key, qty: 1 }];
}

/** A replacement's quantity is at least 1 and its price 0 or more. */
export function editReplacement(item: ReplacementLine, change: { qty?: number; priceRupees?: number }): ReplacementLine {
  const qty = change.qty === undefined ? item.qty : Number.isFinite(change.qty) ? Math.max(1, change.qty) : item.qty;
  const price =
    change.priceRupees === undefined ? item.priceRupees : Number.isFinite(change.priceRupees) ? Math.max(0, change.priceRupees) : item.priceRupees;
  return { ...item, qty, priceRupees: price };
}

export interface ReturnDraft {
  saleId: string;
  type: ReturnType;
  reason: ReturnReason;
  method: SettlementMethod;
  notes: string;
  quantities: ReturnQuantities;
  replacements: readonly ReplacementLine[];
  staff: { id: string; name: string } | null;
}

/**
 * A returned line names its bill line by key; it also carries the name, item
 * and refund price the dialog showed, so that a return recorded on this device
 * before the server has it reads as the dialog said, even for a bill this
 * device never stored.
 */
export type ReturnRequestLine = {
  lineKey: string;
  returnQty: number;
  productName: string;
  unitPriceRupees: number;
  inventoryItemId?: string;
};

export type ReturnRequest = {
  shopSaleId: string;
  type: ReturnType;
  reason: ReturnReason;
  notes?: string;
  refundMethod: SettlementMethod;
  lines: ReturnRequestLine[];
  exchangeItems?: Array<{ inventoryItemId?: string; name: string; qty: number; priceRupees: number }>;
  staffId?: string;
  staffName?: string;
};

/** The create request, or the text that says what is missing. */
export function returnRequestOf(draft: ReturnDraft, lines: readonly ReturnableLine[]): { ok: true; body: ReturnRequest } | { ok: false; message: string } {
  const chosen = chosenReturnLines(lines, draft.quantities);
  if (chosen.length === 0) return { ok: false, message: RETURN_TEXTS.chooseItem };
  if (draft.type === "EXCHANGE" && draft.replacements.length === 0) return { ok: false, message: RETURN_TEXTS.pickReplacement };
  const body: ReturnRequest = {
    shopSaleId: draft.saleId,
    type: draft.type,
    reason: draft.reason,
    refundMethod: draft.method,
    lines: chosen.map(({ line, qty }) => ({
      lineKey: line.lineKey,
      returnQty: qty,
      productName: line.productName,
      unitPriceRupees: line.unitPriceRupees,
      ...(line.inventoryItemId ? { inventoryItemId: line.inventoryItemId } : {}),
    })),
  };
  const notes = draft.notes.trim();
  if (notes) body.notes = notes;
  if (draft.type === "EXCHANGE") {
    body.exchangeItems = draft.replacements.map((item) => ({
      ...(item.inventoryItemId ? { inventoryItemId: item.inventoryItemId } : {}),
      name: item.name,
      qty: item.qty,
      priceRupees: item.priceRupees,
    }));
  }
  if (draft.staff) {
    body.staffId = draft.staff.id;
    body.staffName = draft.staff.name;
  }
  return { ok: true, body };
}

export interface ReturnListLine {
  productName: string;
  size?: string | null;
  returnQty: number;
  isExchangeIn?: boolean;
}

function lineText(line: ReturnListLine): string {
  const size = line.size?.trim() ? ` (Size ${line.size.trim()})` : "";
  return `${line.productName}${size} × ${line.returnQty}`;
}

/** The returned and replacement texts of a return in the panel. */
export function returnLineTexts(lines: readonly ReturnListLine[]): { returned: string; replacement: string | null } {
  const back = lines.filter((line) => !line.isExchangeIn);
  const taken = lines.filter((line) => line.isExchangeIn);
  return {
    returned: RETURN_TEXTS.returned(back.length ? back.map(lineText).join(", ") : "—"),
    replacement: taken.length ? RETURN_TEXTS.replacement(taken.map(lineText).join(", ")) : null,
  };
}

/** "Refunded", "Customer paid" or "Even exchange" of a listed return. */
export function returnMoneyText(refundPaise: number, additionalPaidPaise: number, format: (paise: number) => string): string {
  if (refundPaise > 0) return RETURN_TEXTS.refunded(format(refundPaise));
  if (additionalPaidPaise > 0) return RETURN_TEXTS.customerPaid(format(additionalPaidPaise));
  return RETURN_TEXTS.evenExchange;
}
