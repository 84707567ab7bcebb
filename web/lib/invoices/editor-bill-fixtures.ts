// Bills priced, saved and sent the way the bill editor and its checkout do
// them, for the tests that follow a bill from the editor to its papers, its
// record and the books.
import { computeBillPricing, toPricingLines } from "@/lib/billing/bill-pricing";
import { addCartLine, productCartLines, splitCartLines, type CartLine } from "@/lib/billing/cart";
import { MEMBERSHIP_LINE_ID } from "@/lib/billing/line-amounts";
import { buildSalePayload, type SaleCreatePayload } from "@/lib/billing/sale-payload";
import { supplyOfBill } from "@/lib/money/gst";
import { EMPTY_GST_A4_META, gstA4MetaForSave } from "@/lib/money/gst-a4-meta";
import { roundToPaise } from "@/lib/money/money";
import type { SalePricing } from "@/lib/money/sale-pricing";

import { buildBillInvoiceDoc, exchangeOverlayOfDoc, type BillDocState } from "./bill-invoice-doc";
import type { InvoiceDoc } from "./invoice-doc";

export interface EditorLine {
  name: string;
  qty: number;
  price: number;
  rate: number;
  hsn?: string;
  exchangeIn?: boolean;
  /** The membership fee being bought on the bill. */
  fee?: boolean;
  /** A line that takes no bill discount. */
  noDiscount?: boolean;
}

export interface EditorBill {
  lines: EditorLine[];
  taxIncluded?: boolean;
  percent?: number;
  rupees?: number;
  offer?: number;
  /** A buyer registered in another state (Karnataka): the bill is inter-state by the GSTIN. */
  interState?: boolean;
  /** A buyer registered in the shop's own state (Maharashtra). */
  localGstin?: boolean;
  /** The place of supply chosen on the bill, for a buyer without a GSTIN. */
  chosenState?: string;
  loyalty?: number;
}

/** The shop of the fixtures: registered in Maharashtra (27). */
export const EDITOR_SHOP_GSTIN = "27ABCDE1234F1Z5";
const OTHER_STATE_GSTIN = "29AAACR5055K1Z3";
const SAME_STATE_GSTIN = "27AAACR5055K1Z7";

function buyerGstinOf(bill: EditorBill): string | null {
  return bill.interState ? OTHER_STATE_GSTIN : bill.localGstin ? SAME_STATE_GSTIN : null;
}

/** Realistic bills: prices with and without tax, bill discounts, several rates, odd paise, goods back, a fee bought, a buyer in another state. */
export const EDITOR_BILLS: [string, EditorBill][] = [
  ["three lines of one rate, each with an odd paisa", { lines: [147.72, 147.72, 147.81].map((price, n) => ({ name: `Filter ${n}`, qty: 1, price, rate: 18 })) }],
  ["prices including tax, one rate", { taxIncluded: true, lines: [{ name: "Oil", qty: 3, price: 174.35, rate: 18 }, { name: "Wiper", qty: 1, price: 0.99, rate: 18 }] }],
  ["a percent bill discount spread over several rates", { percent: 7.5, lines: [{ name: "Tyre", qty: 1, price: 2499, rate: 28 }, { name: "Tube", qty: 2, price: 333.33, rate: 18 }, { name: "Valve", qty: 5, price: 12.5, rate: 12 }, { name: "Rice", qty: 1.25, price: 61.9, rate: 5 }] }],
  ["a rupee discount after tax, inclusive, several rates", { taxIncluded: true, rupees: 43.21, lines: [{ name: "Belt", qty: 2, price: 411.11, rate: 18 }, { name: "Sugar", qty: 0.75, price: 48.8, rate: 5 }] }],
  ["an offer spread over the lines", { offer: 99.99, lines: [{ name: "Pad", qty: 1, price: 1250, rate: 18 }, { name: "Shoe", qty: 1, price: 443.25, rate: 18 }] }],
  ["an exchange: goods back and goods out", { lines: [{ name: "Engine Oil 1L", qty: 1, price: 450, rate: 0, exchangeIn: true }, { name: "Brake Pad Set", qty: 1, price: 1250, rate: 18 }, { name: "Bulb", qty: 3, price: 33.33, rate: 18 }] }],
  ["a membership bought on the bill, points redeemed", { loyalty: 40, percent: 5, taxIncluded: true, lines: [{ name: "Shirt", qty: 2, price: 221.63, rate: 18 }, { name: "Gold membership", qty: 1, price: 499, rate: 18, fee: true }, { name: "Socks", qty: 3, price: 99.99, rate: 12, noDiscount: true }] }],
  ["a line that takes no bill discount, with goods back", { percent: 10, lines: [{ name: "Battery", qty: 1, price: 3999, rate: 28, noDiscount: true }, { name: "Horn", qty: 2, price: 147.72, rate: 18 }, { name: "Old horn", qty: 1, price: 150, rate: 0, exchangeIn: true }] }],
  ["an inter-state buyer", { interState: true, percent: 3, lines: [{ name: "Tyre", qty: 1, price: 2499, rate: 28 }, { name: "Tube", qty: 3, price: 147.75, rate: 18 }] }],
  ["a registered buyer in the shop's state", { localGstin: true, lines: [{ name: "Pad", qty: 2, price: 1250, rate: 18 }] }],
  ["an inter-state buyer without a GSTIN, the state chosen on the bill", { chosenState: "29", lines: [{ name: "Oil", qty: 1, price: 450, rate: 18 }, { name: "Pad", qty: 1, price: 1250, rate: 28 }] }],
  ["a state chosen on the bill that is the shop's own", { chosenState: "27", taxIncluded: true, lines: [{ name: "Oil", qty: 2, price: 531, rate: 18 }] }],
];

/** The cart as the editor builds it, line by line (a fee added before a product moves after the products). */
function cartOf(bill: EditorBill): CartLine[] {
  return bill.lines.reduce<CartLine[]>(
    (cart, line, index) =>
      addCartLine(cart, {
        id: line.fee ? MEMBERSHIP_LINE_ID : `l${index}`,
        name: line.name,
        qty: line.qty,
        priceRupees: line.price,
        ...(line.fee ? { itemKind: "SERVICE" as const } : { inventoryItemId: `item-${index}`, hsnSac: line.hsn ?? "8708" }),
        ...(line.fee || line.noDiscount ? { skipBillDiscounts: true } : {}),
        ...(line.exchangeIn ? { lineRole: "EXCHANGE_IN" as const, exchangeSource: { shopSaleId: "s0", lineKey: `inv:item-${index}:${line.price}`, billNumber: "INV-0041" } } : {}),
      }),
    [],
  );
}

export interface EditorSale {
  /** The pricing the bill is saved with: its record. */
  record: SalePricing;
  totalRupees: number;
  /** The editor's document, which the paper printed at once is drawn from. */
  live: InvoiceDoc;
  /** The body the checkout posts (and a device's outbox pushes). */
  body: Record<string, unknown>;
}

/** Prices a bill as the bill editor does and builds the body its checkout sends. */
export function editorSale(bill: EditorBill, clientId = "c-1"): EditorSale {
  const cart = cartOf(bill);
  const { saleLines } = splitCartLines(cart);
  const byName = new Map(bill.lines.map((line) => [line.name, line]));
  const catalogLines = productCartLines(saleLines).map((line) => {
    const billed = byName.get(line.name);
    return { catalogDiscountRupees: 0, gstRatePercent: billed?.rate ?? 0, hsnSac: billed?.hsn ?? "8708", rule: null };
  });
  const buyerGstin = buyerGstinOf(bill);
  const gstA4Meta = gstA4MetaForSave({ ...EMPTY_GST_A4_META, placeOfSupplyStateCode: bill.chosenState ?? "" }, buyerGstin) ?? null;
  const supply = supplyOfBill({ sellerGstin: EDITOR_SHOP_GSTIN, buyerGstin, chosenStateCode: gstA4Meta?.placeOfSupplyStateCode });
  const pricing = computeBillPricing({
    lines: toPricingLines(saleLines, catalogLines, 18, "TAX"),
    offerDiscountRupees: bill.offer ?? 0,
    manualDiscountMode: bill.percent ? "percent" : "rupees",
    manualDiscountPercent: bill.percent ?? 0,
    manualDiscountRupees: bill.rupees ?? 0,
    taxIncluded: bill.taxIncluded === true,
    invoiceKind: "TAX",
    supplyType: supply.supplyType,
    placeOfSupply: supply.placeOfSupply,
    useDecimalPlaces: false,
  });
  const state: BillDocState = {
    orgName: "Test Traders",
    invoiceKind: "TAX",
    lines: cart,
    customerName: "Asha Rao",
    customerGstin: buyerGstin,
    paymentMethod: "CASH",
    ...(gstA4Meta ? { gstA4Meta } : {}),
    manualDiscountPercent: bill.percent,
    loyaltyRedeemValueRupees: bill.loyalty,
    loyaltyRedeemedPoints: bill.loyalty ? bill.loyalty * 10 : undefined,
    originalBillNumber: bill.lines.some((line) => line.exchangeIn) ? "INV-0041" : null,
    now: new Date("2026-12-15T19:04:00.000Z"),
    timeZone: "Asia/Kolkata",
  };
  const live = buildBillInvoiceDoc(state, pricing);
  const exchangeIn = roundToPaise(bill.lines.filter((line) => line.exchangeIn).reduce((sum, line) => sum + line.qty * line.price, 0));
  const totalRupees = roundToPaise(Math.max(0, pricing.totalRupees - (bill.loyalty ?? 0) - exchangeIn));
  const payload: SaleCreatePayload = buildSalePayload({
    clientId,
    customer: { selectedCustomerId: null, linkedName: null, name: "Asha Rao", phone: "", gstin: buyerGstin ?? "", address: "" },
    staff: null,
    invoiceKind: "TAX",
    discountMode: bill.percent ? "percent" : "rupees",
    discountValue: bill.percent ?? bill.rupees ?? 0,
    taxRatePercent: 18,
    taxIncluded: bill.taxIncluded === true,
    method: "CASH",
    split: null,
    terminal: null,
    quickCash: true,
    cashReceivedRupees: 0,
    paidRupees: null,
    selectedOfferId: null,
    showUpiQrOnInvoice: false,
    checkoutStaffUpiId: null,
    benefits: {},
    amountDueRupees: totalRupees,
    billTotalRupees: totalRupees,
    gstRupees: pricing.gstRupees,
    pricingJson: live.pricing!,
    gstA4Meta,
    lines: cart,
    courier: null,
    custom: null,
    confirmTcs: false,
  });
  const exchange = exchangeOverlayOfDoc(live);
  const body: Record<string, unknown> = { ...payload, ...(exchange ? { exchangeInvoiceOverlay: { ...exchange } } : {}) };
  return { record: payload.pricingJson, totalRupees, live, body };
}
