// The bill editor's fixed texts and small decisions: which view opens, when
// billing is refused for the branch, the manual item row, and the keys under
// which the device remembers the editor's choices.
import { type CartLine, addCartLine, remainingStock, stockLimitMessage, type StockInventory } from "@/lib/billing/cart";
import { isExchangeInLine } from "@/lib/billing/line-amounts";
import { type ScanItem, scanItemName, scannedItemLine } from "@/lib/billing/scan-to-cart";

export type BillingView = "counter" | "full";

export const BILL_EDITOR_STORAGE_KEYS = {
  billingView: "tovani:invoice-billing-view",
  quickCash: "tovani:counter:quick-cash",
  draftPrefix: "shop-invoice-draft:",
  scanAddItem: "tovani:scan-add-item",
} as const;

/** How long "Invoice … saved" stays over the next bill: a toast's time. */
export const SAVED_NOTICE_MS = 4000;

export const BILL_EDITOR_TEXTS = {
  newBill: "New bill",
  editInvoice: "Edit invoice",
  loadingBilling: "Loading billing…",
  allBranchesRefusal: "Select a single branch from the header — billing is disabled while viewing All branches.",
  noBranchRefusal: "Select a branch from the header before adding items or checkout.",
  enterValidPrice: "Enter a valid price",
  enterValidQuantity: "Enter a valid quantity",
  itemNameRequired: "Item name is required (or turn on blank item names in invoice settings)",
  noVariants: "No variants found for this product",
  noProductsNamed: (query: string) => `No products found for “${query}”`,
  offersFailed: "Could not load offers — the bill will still be checked when you save.",
  offersFailedWithDiscount: "Could not load offers — discount may still apply when you save.",
  largeCatalog: "Large catalog — first scan per barcode may take a moment; repeat scans are instant.",
  cancelBill: "Cancel bill",
  keepBill: "Keep bill",
  cancelConfirm: "Cancel this bill? All items and details will be cleared.",
  billCancelled: "Bill cancelled",
  enterMobileFirst: "Enter mobile number first",
  enterCustomerName: "Enter customer name",
  taxRateFallback: "Tax rate % (fallback)",
  scanPlaceholder: "Scan barcode or type product name",
  scanLabel: "Scan barcode",
  counterView: "Counter",
  fullView: "Full",
  quickCash: "Quick cash",
  cashReceived: "Cash received",
  change: "Change",
  balanceDue: "Balance due",
  amountDue: "Amount due",
  refund: "Refund",
  returnedLine: "Returned",
  subtotal: "Subtotal",
  discount: "Discount",
  gst: "GST",
  roundOff: "Round off",
  total: "Total",
  addItem: "Add item",
  pickFromInventory: "Pick from inventory",
  clearPickedItem: "Clear picked item",
  itemName: "Item name",
  price: "Price",
  quantity: "Qty",
  customerName: "Customer name",
  customerPhone: "Mobile number",
  discountRupees: "Discount ₹",
  discountPercent: "Discount %",
  taxIncluded: "Prices include tax",
  paymentMethod: "Payment method",
  increase: (name: string) => `Increase ${name}`,
  decrease: (name: string) => `Decrease ${name}`,
  cartEmpty: "Scan or search to add items",
  searchProducts: "Search products by name",
  loadMoreProducts: "Load more products",
  preview: "Bill preview",
  close: "Close",
  salesPerson: "Sales person",
  splitPayment: "Split cash + UPI",
  splitCash: "Cash part",
  splitUpi: "UPI part",
  variantCount: (count: number) => ` (${count} variants)`,
  /** `collected` is the payment in words, e.g. "₹1,250 by UPI · ref 4471". */
  terminalResetConfirm: (collected: string) =>
    `A payment of ${collected} was taken on the card machine for this bill. Clearing the bill does not refund it: reverse it on the machine first. Press OK only once it is reversed; Cancel keeps the bill.`,
  terminalHoldRefused: (collected: string) =>
    `This bill cannot be held: a payment of ${collected} was already taken on the card machine. Save the bill to finish it, or reverse the payment on the machine and confirm that here first.`,
  terminalHoldBusy: "This bill cannot be held while the card machine is collecting its payment.",
} as const;

/** The `mode` query value, else the stored view, else the organisation's default, else "full". */
export function chooseBillingView(
  modeQuery: string | null | undefined,
  storedView: string | null | undefined,
  organizationDefault: BillingView | null | undefined,
): BillingView {
  for (const candidate of [modeQuery, storedView, organizationDefault]) {
    if (candidate === "counter" || candidate === "full") return candidate;
  }
  return "full";
}

export interface BranchFacts {
  branchId: string | null | undefined;
  allBranchesId: string;
  /** "All branches" may bill only on the local sync hub of an organisation with a local branch set-up. */
  allBranchesAllowed: boolean;
}

/** The message refusing items and checkout, or null when billing may go on. */
export function billingBranchRefusal({ branchId, allBranchesId, allBranchesAllowed }: BranchFacts): string | null {
  if (!branchId) return BILL_EDITOR_TEXTS.noBranchRefusal;
  if (branchId === allBranchesId && !allBranchesAllowed) return BILL_EDITOR_TEXTS.allBranchesRefusal;
  return null;
}

export interface ManualItemInput {
  name: string;
  priceText: string;
  qtyText: string;
  allowBlankNames: boolean;
  inventoryItemPicked: boolean;
}

export type ManualItemResult = { ok: true; name: string; priceRupees: number; qty: number } | { ok: false; error: string };

/** 1 + the largest whole positive number among the names of lines without an inventory item. */
export function nextBlankItemName(lines: readonly CartLine[]): string {
  let largest = 0;
  for (const line of lines) {
    if (line.inventoryItemId || isExchangeInLine(line)) continue;
    const text = line.name.trim();
    if (/^\d+$/.test(text)) largest = Math.max(largest, Number(text));
  }
  return String(largest + 1);
}

export function validateManualItem(input: ManualItemInput, lines: readonly CartLine[]): ManualItemResult {
  const price = input.priceText.trim() === "" ? Number.NaN : Number(input.priceText);
  if (!Number.isFinite(price) || price < 0) return { ok: false, error: BILL_EDITOR_TEXTS.enterValidPrice };
  const qty = input.qtyText.trim() === "" ? Number.NaN : Number(input.qtyText);
  if (!Number.isFinite(qty) || !(qty > 0)) return { ok: false, error: BILL_EDITOR_TEXTS.enterValidQuantity };
  let name = input.name.trim();
  if (name === "") {
    if (!input.allowBlankNames || input.inventoryItemPicked) return { ok: false, error: BILL_EDITOR_TEXTS.itemNameRequired };
    name = nextBlankItemName(lines);
  }
  return { ok: true, name, priceRupees: price, qty };
}

export interface ManualRowInput {
  name: string;
  priceText: string;
  qtyText: string;
  allowBlankNames: boolean;
  /** The inventory item picked in the row, if any; it supplies the line's name and details. */
  picked: ScanItem | null;
  staff?: { staffId?: string; staffName?: string };
}

export type ManualRowResult = { ok: true; lines: CartLine[] } | { ok: false; error: string };

/**
 * The cart after the "add item" row: the row checked, a picked item's line
 * carrying its ids and details at the row's price and quantity, refused when
 * the cart already takes more of the item than its stock leaves.
 */
export function addManualRow(input: ManualRowInput, lines: readonly CartLine[], stock: StockInventory): ManualRowResult {
  const { picked } = input;
  const name = picked ? scanItemName(picked) : input.name;
  const checked = validateManualItem(
    { name, priceText: input.priceText, qtyText: input.qtyText, allowBlankNames: input.allowBlankNames, inventoryItemPicked: picked !== null },
    lines,
  );
  if (!checked.ok) return checked;
  if (!picked) return { ok: true, lines: addCartLine(lines, { name: checked.name, qty: checked.qty, priceRupees: checked.priceRupees }) };
  const line = { ...scannedItemLine(picked, checked.qty, input.staff), priceRupees: checked.priceRupees };
  const left = remainingStock(picked.id, lines, stock);
  if (typeof left === "number" && line.qty > left) return { ok: false, error: stockLimitMessage(line.name, left, line.unit) };
  return { ok: true, lines: addCartLine(lines, line) };
}

/** Whether the "Cancel bill" question is worth asking: something has been entered. */
export function billHasEntries(lines: readonly CartLine[], customerName: string, customerPhone: string): boolean {
  return lines.length > 0 || customerName.trim() !== "" || customerPhone.trim() !== "";
}
