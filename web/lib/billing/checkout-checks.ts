// The checks a bill passes before it is saved, in their fixed order: the first
// one that fails is what the cashier sees, and nothing is posted. Everything
// here is a pure decision over facts the editor gathers; the card machine and
// the post itself are the checkout hook's.
import { checkCartStock, type CartLine, productCartLines, type StockInventory, splitCartLines } from "@/lib/billing/cart";
import { type BillCustomerCheck, resolvedBillCustomerName, validateBillCustomer } from "@/lib/billing/customer-rules";
import { formatAmountPlain, roundToPaise } from "@/lib/money/money";
import { indianLocalMobileDigits, validatePinCode } from "@/lib/vocabulary/validation";

export const CHECKOUT_TEXTS = {
  singleBranch: "Select a single branch to bill — checkout is disabled while viewing All branches",
  scanReplacement: "Scan replacement items for this exchange",
  addItem: "Add at least one item to the invoice",
  membershipMobile: "Enter a 10-digit mobile on the bill to add membership",
  membershipCard: "Enter the membership card number",
  udhaarOff: "Udhaar (credit ledger) is off. Turn it on in Manage Organization → Features.",
  checkingOffers: "Checking offers…",
  lookingUpCustomer: "Looking up the customer for this mobile…",
  customerLookupSlow: "The customer for this mobile has not been found yet — press Save again, or clear the mobile to bill a walk-in.",
  offerTakesAll: "This offer makes the total ₹0. Change or remove it to complete the sale",
  totalZero: "Invoice total must be greater than zero",
  cashAtLeast: (due: string) => `Enter cash received — at least ₹${due}`,
  cashShort: (received: string, due: string, short: string) =>
    `Cash received is ₹${received} but ₹${due} is due (short ₹${short}). Use Udhaar for credit sales, or collect full cash.`,
  splitMismatch: (due: string) => `Split payment must equal bill total (₹${due})`,
  phoneRequired: "Customer phone is required (10-digit mobile).",
  addressRequired: "Customer address is required.",
  courierName: "Customer name is required for courier shipment (Customer section above)",
  courierPhone: "Enter a 10-digit phone for courier shipment (Customer section above)",
  courierAddress: "Ship-to address is required",
  courierService: "Delivery service is required",
  courierSource: "Order source is required",
  saveFailed: "Failed to save invoice",
  terminalFailed: "Card machine payment failed",
  savedNumbered: (billNumber: string) => `Invoice ${billNumber} saved`,
  saved: "Invoice saved",
  returnRecorded: (returnNumber: string) => `Return ${returnNumber} recorded — the exchange invoice lists the goods taken back`,
  exchangeMissingSource: "Exchange lines are missing the original bill reference",
  exchangeLinkFailed: "Invoice saved but exchange could not be linked — finish from Returns",
} as const;

/** Cash is short when it misses the amount due by more than half a paisa. */
const CASH_SHORT_TOLERANCE = 0.005;
/** A split may differ from the amount due by two paise of rounding. */
const SPLIT_TOLERANCE = 0.02;
/** An offer "takes the whole base" when it leaves less than half a paisa. */
const OFFER_BASE_TOLERANCE = 0.005;

/** Rupees as the refusals say them: grouped, with paise ("1,234.50"). */
function rupees2(value: number): string {
  return formatAmountPlain(roundToPaise(value));
}

/** The ten digits of a phone, without a leading 91 (12 digits) or 0 (11 digits); otherwise all its digits. */
export function tenDigitPhone(text: string): string {
  const digits = text.replace(/\D/g, "");
  if (digits.length === 12 && digits.startsWith("91")) return digits.slice(2);
  if (digits.length === 11 && digits.startsWith("0")) return digits.slice(1);
  return digits;
}

/**
 * The cash tender check: received cash is rounded to the paisa first, so
 * ₹499.996 for ₹500.00 due is ₹500.00. Quick cash always passes (the cash is
 * the amount due).
 */
export function validateCashTender(dueRupees: number, receivedRupees: number, quickCash: boolean): string | null {
  if (quickCash) return null;
  const due = roundToPaise(dueRupees);
  const received = roundToPaise(Number.isFinite(receivedRupees) ? receivedRupees : 0);
  if (received <= 0) return CHECKOUT_TEXTS.cashAtLeast(rupees2(due));
  const short = roundToPaise(due - received);
  if (short > CASH_SHORT_TOLERANCE) return CHECKOUT_TEXTS.cashShort(rupees2(received), rupees2(due), rupees2(short));
  return null;
}

/** A split's cash and UPI parts must add up to the amount due, within two paise. */
export function validateSplitPayment(dueRupees: number, cashRupees: number, upiRupees: number): string | null {
  const difference = roundToPaise(Math.abs(roundToPaise(cashRupees) + roundToPaise(upiRupees) - roundToPaise(dueRupees)));
  return difference > SPLIT_TOLERANCE ? CHECKOUT_TEXTS.splitMismatch(rupees2(dueRupees)) : null;
}

/** The courier particulars' names, as the bill editor asks for them and the bill page lists them. */
export const COURIER_FIELD_LABELS = {
  address: "Ship-to address",
  pinCode: "PIN code",
  deliveryService: "Delivery service",
  orderSource: "Order source",
  courierService: "Courier service",
  expectedDelivery: "Expected delivery",
} as const;

export interface CourierFields {
  enabled: boolean;
  address: string;
  pinCode: string;
  deliveryService: string;
  orderSource: string;
  courierService?: string | null;
  /** The chosen day, "YYYY-MM-DD", or blank. */
  expectedDeliveryDate?: string | null;
}

export interface OfferFacts {
  /** The offer preview is loading, or refetching without an answer yet. */
  loading: boolean;
  settled: boolean;
  /** Offers that apply to the cart, first one first. */
  applicable: readonly { offerId: string; discountRupees: number }[];
  selectedOfferId: string | null;
  /** The chosen offer's discount takes the whole discountable base. */
  takesWholeBase: boolean;
}

export interface CheckoutFacts {
  /** A checkout, a save or a card-machine collection is running. */
  busy: boolean;
  /** The branch refusal of the editor (no single branch), or null. */
  branchRefusal: string | null;
  lines: readonly CartLine[];
  view: "counter" | "full";
  membership: { onBill: boolean; cardRequired: boolean; cardNumber: string };
  selectedCustomerId: string | null;
  method: string;
  /** What is left to pay: after points, exchanged goods and the wallet. */
  amountDueRupees: number;
  /** The bill's own total, before points and exchanged goods. */
  ownTotalRupees: number;
  creditLedgerOn: boolean;
  offer: OfferFacts;
  /** The cart's gross value, which an offer is compared with. */
  grossRupees: number;
  split: { cashRupees: number; upiRupees: number } | null;
  cashReceivedRupees: number;
  quickCash: boolean;
  inventoryOn: boolean;
  stock: StockInventory;
  searchMode: boolean;
  customer: Omit<BillCustomerCheck, "resolvedName"> & { linkedName: string | null; address: string };
  settings: { requireCustomerPhone: boolean; collectCustomerAddress: boolean; requireCustomerAddress: boolean };
  courier: CourierFields | null;
  /**
   * The lookup of the mobile on the bill: "resolving" while it runs (or waits
   * for the typing to pause), "failed" when it could not answer (the bill then
   * goes as typed).
   */
  customerLookup?: "idle" | "resolving" | "failed";
}

export type CheckoutVerdict =
  | { kind: "ignore" }
  /**
   * `waitsForOffers`: the press runs again by itself once the offers answer;
   * `waitsForCustomer`: once the mobile's customer is looked up and linked.
   */
  | { kind: "refuse"; message: string; openOfferChooser?: boolean; waitsForOffers?: boolean; waitsForCustomer?: boolean }
  /** The full view asks the cashier to choose an offer first; checkout runs again once it is settled. */
  | { kind: "choose-offer"; suggestedOfferId: string | null }
  | { kind: "proceed" };

function refuse(message: string): CheckoutVerdict {
  return { kind: "refuse", message };
}

/** The offer the chooser opens with: none when the first offer would take the whole cart, else the chosen or first one. */
export function suggestedOffer(offer: OfferFacts, grossRupees: number): string | null {
  const first = offer.applicable[0];
  if (!first) return null;
  if (first.discountRupees >= grossRupees - OFFER_BASE_TOLERANCE) return null;
  return offer.selectedOfferId ?? first.offerId;
}

function courierRefusal(courier: CourierFields, resolvedName: string | null, phone: string): string | null {
  const T = CHECKOUT_TEXTS;
  if (!resolvedName) return T.courierName;
  if (phone.replace(/\D/g, "").length !== 10) return T.courierPhone;
  if (courier.address.trim() === "") return T.courierAddress;
  const pin = validatePinCode(courier.pinCode);
  if (pin) return pin;
  if (courier.deliveryService.trim() === "") return T.courierService;
  if (courier.orderSource.trim() === "") return T.courierSource;
  return null;
}

/**
 * Checks 1 to 15 of checkout, in order. The card machine (16) and the post
 * (17) follow when this proceeds.
 */
export function checkoutVerdict(facts: CheckoutFacts): CheckoutVerdict {
  const T = CHECKOUT_TEXTS;
  // 1. One checkout at a time.
  if (facts.busy) return { kind: "ignore" };
  // 2. A single branch.
  if (facts.branchRefusal) return refuse(T.singleBranch);
  // 3. Something to sell.
  const products = productCartLines([...facts.lines]);
  if (products.length === 0) {
    return refuse(splitCartLines([...facts.lines]).exchangeInLines.length > 0 ? T.scanReplacement : T.addItem);
  }
  // 4-5. Membership needs someone to attach to, and a card when the programme asks.
  const { customer } = facts;
  if (facts.membership.onBill) {
    if (!facts.selectedCustomerId && indianLocalMobileDigits(customer.phone) === "") {
      return refuse(T.membershipMobile);
    }
    if (facts.membership.cardRequired && facts.membership.cardNumber.trim() === "") return refuse(T.membershipCard);
  }
  // 6. Credit needs the credit ledger.
  if (facts.method === "CREDIT" && facts.amountDueRupees > 0 && !facts.creditLedgerOn) return refuse(T.udhaarOff);
  // 7. The offer choice is settled.
  if (facts.offer.loading) return { kind: "refuse", message: T.checkingOffers, waitsForOffers: true };
  if (!facts.offer.settled && facts.offer.applicable.length > 0 && facts.view === "full") {
    return { kind: "choose-offer", suggestedOfferId: suggestedOffer(facts.offer, facts.grossRupees) };
  }
  // The customer the page is still resolving from the typed mobile is the
  // bill's customer: its name, GSTIN and state (so its tax) go on the paper
  // and the record. The press waits for the lookup. A lookup that failed (the
  // server out of reach) holds nothing up: the bill goes as typed.
  if (facts.customerLookup === "resolving") {
    return { kind: "refuse", message: T.lookingUpCustomer, waitsForCustomer: true };
  }
  // 8. Something to charge. Nothing due is fine when the bill's own total is
  // covered by points or exchanged goods, or the bill is free items only.
  if (facts.amountDueRupees <= 0) {
    if (facts.offer.selectedOfferId && facts.offer.takesWholeBase) {
      return { kind: "refuse", message: T.offerTakesAll, openOfferChooser: true };
    }
    const allFree = products.every((line) => line.priceRupees <= 0);
    if (facts.ownTotalRupees <= 0 && !allFree) return refuse(T.totalZero);
  }
  // 9. Cash covers the amount due.
  if (facts.method === "CASH" && !facts.split && facts.amountDueRupees > 0) {
    const tender = validateCashTender(facts.amountDueRupees, facts.cashReceivedRupees, facts.quickCash);
    if (tender) return refuse(tender);
  }
  // 10. A split adds up.
  if (facts.split) {
    const split = validateSplitPayment(facts.amountDueRupees, facts.split.cashRupees, facts.split.upiRupees);
    if (split) return refuse(split);
  }
  // 11. Stock.
  if (facts.inventoryOn) {
    const stock = checkCartStock(products, facts.stock, facts.searchMode);
    if (stock) return refuse(stock);
  }
  // 12. The customer fields.
  const resolvedName = resolvedBillCustomerName(customer.linkedName, customer.name);
  const customerRefusal = validateBillCustomer({ ...customer, resolvedName });
  if (customerRefusal) return refuse(customerRefusal);
  // 13. A phone when the shop requires one.
  if (facts.settings.requireCustomerPhone && tenDigitPhone(customer.phone).length !== 10) return refuse(T.phoneRequired);
  // 14. An address when the shop requires one.
  if (facts.settings.collectCustomerAddress && facts.settings.requireCustomerAddress && customer.address.trim() === "") {
    return refuse(T.addressRequired);
  }
  // 15. A courier shipment's fields.
  if (facts.courier?.enabled) {
    const courier = courierRefusal(facts.courier, resolvedName, customer.phone);
    if (courier) return refuse(courier);
  }
  return { kind: "proceed" };
}

/** A failure's own text after the fixed heading, e.g. "Failed to save invoice: Not enough stock". */
export function withErrorText(heading: string, error: unknown): string {
  const text = error instanceof Error ? error.message.trim() : typeof error === "string" ? error.trim() : "";
  return text === "" ? heading : `${heading}: ${text}`;
}
