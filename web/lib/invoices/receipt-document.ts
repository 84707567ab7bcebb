// Everything a receipt shows, worked out and formatted once: the on-screen
// preview, the thermal raster and direct printing all draw this record.
import { numberOrZero } from "@/lib/money/loose-numbers";
import {
  billableEntry,
  documentTotalRupees,
  lineGrossRupees,
  lineNetRupees,
  offHintText,
  reconcilePricing,
} from "@/lib/billing/line-amounts";
import { hasLineDiscountHints, spreadLineDiscounts, type DiscountSpreadLine } from "@/lib/money/discount-spread";
import { hasMultipleTaxRates, recordedHalves, summarizeTaxByRate, taxComponentLabel, type TaxComponent } from "@/lib/money/gst";
import { formatInvoiceMoney, formatQty, roundToPaise, toPaiseBigInt } from "@/lib/money/money";
import { billBarcodeSeriesDigit, billBarcodeValue, shopSettingsOf } from "@/lib/printing/barcode-values";
import { buildInvoiceUpiUri } from "@/lib/printing/payment-codes";
import { thermalLayoutFor, type PrintLayout } from "@/lib/printing/print-layout";
import type { SalePricing } from "@/lib/money/sale-pricing";
import { zonedDayClockText } from "@/lib/vocabulary/zoned-dates";
import type { InvoiceTemplate } from "@/lib/settings/shop-settings";
import type { SaleLine } from "@/lib/offline/store/local-db-types";

import {
  invoiceKindTitle,
  invoiceTermsText,
  lineDiscountHint,
  membershipDiscountLine,
  normalizeInvoiceKind,
} from "./bill-texts";
import { irnDisplay, paymentMethodText, type CashTender, type DocumentKind, type InvoiceDoc } from "./invoice-doc";
import { variantSubtitle } from "./item-texts";
import { placeOfSupplyCode, placeOfSupplyText } from "./place-of-supply";

/** The meta row whose value a member's badge replaces in the receipt view. */
export const RECEIPT_CUSTOMER_LABEL = "Customer";

/** The payment QR's caption when the bill names none. */
export const DEFAULT_UPI_QR_LABEL = "Pay via this";

const RECEIPT_TEXTS = {
  creditNoteTitle: "Credit Note",
  creditNoteNumber: "Return",
  exchangeTitle: "Exchange Invoice",
  exchangeNumber: "Exchange",
  retailNumber: "NO.",
  billNumber: "Bill #",
  date: "Date",
  customer: RECEIPT_CUSTOMER_LABEL,
  walkIn: "Walk-in",
  memberPrefix: "MEMBER",
  phone: "Phone",
  customerGstin: "Customer GSTIN",
  placeOfSupply: "Place of supply",
  sellerStateCode: "Seller state code",
  reverseCharge: "Reverse charge",
  reverseChargeNo: "No",
  irn: "IRN",
  ackNo: "Ack No.",
  sales: "Sales",
  payment: "Payment",
  cashier: "Cashier",
  totalQty: "Total qty",
  returnValue: "Return value",
  itemsTotal: "Items total",
  soldOnBill: "Sold on bill",
  refund: "Refund / credit",
  additionalPaid: "Additional paid",
  netAmount: "Net amount",
  settlement: "Settlement",
  reason: "Reason",
  grossTotal: "Gross total",
  discountAmount: "Discount Amt.",
  subtotal: "Subtotal",
  lessOffer: "Less Offer",
  offer: "Offer",
  storeDiscount: "Store discount",
  extraDiscount: "Extra discount",
  discount: "Discount",
  taxableValue: "Taxable value",
  gst: "GST",
  gstIncluded: "GST incl.",
  roundOff: "Round off",
  loyalty: "Loyalty",
  total: "Total",
  wallet: "Wallet",
  giftCard: "Gift card",
  amountDue: "Amount due",
  balanceDue: "Balance due",
  change: "Change",
  minus: (money: string) => `− ${money}`,
  named: (label: string, name: string) => `${label} (${name})`,
  points: (points: number) => `${points} pts`,
  percent: (percent: number) => `${percent}%`,
  contactJoin: " · ",
  memberJoin: " · ",
} as const;

const NOISE = 0.004;

export interface ReceiptLineItem {
  name: string;
  subtitle: string;
  hsnSac: string | null;
  discountHint: string | null;
  qty: string;
  rate: string;
  amount: string;
  gstRatePercent?: string;
}

export type ReceiptRowTone = "discount" | "muted";

export interface ReceiptTotalRow {
  label: string;
  value: string;
  bold?: boolean;
  tone?: ReceiptRowTone;
}

export interface ReceiptMetaRow {
  label: string;
  value: string;
}

export interface ReceiptDocument {
  layout: PrintLayout;
  documentKind: DocumentKind;
  documentTitle: string;
  documentNumberLabel: string;
  displayName: string;
  headerTitle: string;
  duplicateCopy: boolean;
  showLogo: boolean;
  logoUrl: string | null;
  gstin: string | null;
  address: string | null;
  contactLine: string | null;
  headerBillNumber: string | null;
  billNumber: string | null;
  originalBillNumber: string | null;
  metaRows: ReceiptMetaRow[];
  customerIsMember: boolean;
  membershipLabel: string | null;
  lineItems: ReceiptLineItem[];
  replacementItems: ReceiptLineItem[];
  showPricingColumns: boolean;
  replacementTotalQty: string;
  totalQty: string;
  itemQtyLabel: string | null;
  totals: ReceiptTotalRow[];
  returnBlock: ReceiptTotalRow[] | null;
  termsText: string;
  upiQr: { uri: string; label: string; sizePx: number } | null;
  irnQr: { value: string; irn: string | null } | null;
  barcode: { value: string; displayNumber: string; heightPx: number } | null;
  footerText: string;
  cashTender: { received: string; change: string; changeLabel: string } | null;
  isReturnDoc: boolean;
  fmt: (rupees: number) => string;
}

export interface BuildReceiptInput {
  invoice: InvoiceDoc;
  template: InvoiceTemplate;
  cashTender?: CashTender | null;
  duplicateCopy?: boolean;
  layout?: PrintLayout;
  printMarginMm?: number;
  orgSettings?: unknown;
}

/** The bill's date and time on the organisation's clock, whatever zone the computer is set to. */
function formatDateTime(iso: string, timeZone: string | null | undefined): string {
  return zonedDayClockText(iso, timeZone) || iso;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : typeof value === "number" ? String(value) : "";
}

/** A rate as it was set: "18", "1.5", "0.25". */
export function rateText(rate: number): string {
  return String(roundToPaise(rate));
}

function spaced(text: string): string {
  return text.replace(/_/g, " ");
}

/** The payment as the bill records it: split parts, else the method. */
export function paymentText(invoice: InvoiceDoc, pricing: SalePricing | null): string {
  return paymentMethodText(invoice.paymentMethod, pricing?.splitPayments, true);
}

interface Amounts {
  gross: number;
  afterCatalog: number;
  catalogDiscount: number;
  billDiscount: number;
  storeDiscount: number;
  offerDiscount: number;
  membershipDiscount: number;
  gst: number;
  igst: number;
  cgst: number;
  sgst: number;
  interState: boolean;
  taxable: number;
  roundOff: number;
  wallet: number;
  giftCards: number;
  total: number;
  amountDue: number;
}

function amountsOf(invoice: InvoiceDoc, pricing: SalePricing | null, items: readonly SaleLine[]): Amounts {
  let lineSum = 0;
  for (const line of items) lineSum += numberOrZero(line.qty) * numberOrZero(line.priceRupees);
  lineSum = roundToPaise(lineSum);
  const gst = pricing?.gstRupees ?? (invoice.gstPaise != null ? Number(toPaiseBigInt(invoice.gstPaise)) / 100 : 0);
  const igst = pricing?.igstRupees ?? 0;
  const interState = pricing?.supplyType === "INTER" || igst > 0;
  const cgst = interState ? 0 : (pricing?.cgstRupees ?? roundToPaise(gst / 2));
  const sgst = interState ? 0 : (pricing?.sgstRupees ?? roundToPaise(gst - cgst));
  const afterCatalog = pricing?.afterCatalogDiscountRupees ?? pricing?.subtotalRupees ?? lineSum;
  const billDiscount = pricing?.discountRupees ?? 0;
  const wallet = pricing?.walletPaymentRupees ?? 0;
  const giftCards = roundToPaise(
    (pricing?.giftCardPayments ?? []).reduce((sum, card) => sum + (card.amountRupees > 0 ? card.amountRupees : 0), 0),
  );
  const linePayRupees = items.map((line, position) => lineNetRupees(line, position, pricing, items));
  const total = documentTotalRupees({ pricing, totalPaise: invoice.totalPaise, lines: items, linePayRupees });
  return {
    gross: pricing?.subtotalBeforeDiscountRupees ?? lineSum,
    afterCatalog,
    catalogDiscount: pricing?.catalogDiscountRupees ?? 0,
    billDiscount,
    storeDiscount: pricing?.storeDiscountRupees ?? pricing?.manualDiscountRupees ?? 0,
    offerDiscount: pricing?.offerDiscountRupees ?? 0,
    membershipDiscount: pricing?.membershipDiscountRupees ?? 0,
    gst,
    igst,
    cgst,
    sgst,
    interState,
    taxable: pricing?.taxableRupees ?? roundToPaise(afterCatalog - billDiscount),
    roundOff: pricing?.roundOffRupees ?? 0,
    wallet,
    giftCards,
    total,
    amountDue: roundToPaise(Math.max(0, total - wallet - giftCards)),
  };
}

function metaRowsOf(
  invoice: InvoiceDoc,
  template: InvoiceTemplate,
  pricing: SalePricing | null,
): ReceiptMetaRow[] {
  const rows: ReceiptMetaRow[] = [{ label: RECEIPT_TEXTS.date, value: formatDateTime(invoice.createdAt, invoice.timeZone) }];
  const name = invoice.customerName?.trim() || RECEIPT_TEXTS.walkIn;
  const membership = invoice.membershipLabel?.trim();
  const customer = invoice.customerIsMember
    ? [RECEIPT_TEXTS.memberPrefix, ...(membership ? [membership] : []), name].join(RECEIPT_TEXTS.memberJoin)
    : name;
  rows.push({ label: RECEIPT_TEXTS.customer, value: customer });
  const phone = invoice.customerPhone?.trim();
  if (template.showCustomerPhone && phone) rows.push({ label: RECEIPT_TEXTS.phone, value: phone });
  const gstin = invoice.customerGstin?.trim();
  if (template.showCustomerGstin && gstin) rows.push({ label: RECEIPT_TEXTS.customerGstin, value: gstin });
  if (normalizeInvoiceKind(invoice.invoiceKind) === "TAX" || (invoice.documentKind ?? "TAX_INVOICE") === "TAX_INVOICE") {
    // A tax bill names the state it is supplied in, in the A4's words: an
    // IGST bill says why it is one, a credit note where its tax came from.
    const place = normalizeInvoiceKind(invoice.invoiceKind) === "TAX" ? placeOfSupplyCode(invoice, template) : null;
    if (place) rows.push({ label: RECEIPT_TEXTS.placeOfSupply, value: placeOfSupplyText(place) });
    if (gstin) {
      const sellerState = template.gstin?.trim().slice(0, 2);
      if (sellerState) rows.push({ label: RECEIPT_TEXTS.sellerStateCode, value: sellerState });
      rows.push({ label: RECEIPT_TEXTS.reverseCharge, value: RECEIPT_TEXTS.reverseChargeNo });
    }
  }
  const irn = irnDisplay(invoice.einvoice);
  if (irn) rows.push({ label: RECEIPT_TEXTS.irn, value: irn });
  const ackNo = invoice.einvoice?.ackNo?.trim();
  if (ackNo) rows.push({ label: RECEIPT_TEXTS.ackNo, value: ackNo });
  const sales = invoice.salesBoyName?.trim();
  if (template.showSalesStaff && sales) rows.push({ label: RECEIPT_TEXTS.sales, value: sales });
  if (template.showPaymentMethod) rows.push({ label: RECEIPT_TEXTS.payment, value: paymentText(invoice, pricing) });
  const cashier = invoice.cashierName?.trim();
  if (template.showCashier && cashier) rows.push({ label: RECEIPT_TEXTS.cashier, value: cashier });
  return rows;
}

function spreadLines(items: readonly SaleLine[]): DiscountSpreadLine[] {
  return items.map((line) => ({
    qty: numberOrZero(line.qty),
    priceRupees: numberOrZero(line.priceRupees),
    skipBillDiscounts: line.skipBillDiscounts === true,
  }));
}

function lineRowsOf(
  items: readonly SaleLine[],
  pricing: SalePricing | null,
  amounts: Amounts,
  invoice: InvoiceDoc,
  template: InvoiceTemplate,
  fmt: (rupees: number) => string,
): ReceiptLineItem[] {
  const isCreditNote = invoice.documentKind === "CREDIT_NOTE";
  const isTax = normalizeInvoiceKind(invoice.invoiceKind) === "TAX";
  const hasTaxLines = isTax && (pricing?.taxLines?.length ?? 0) > 0;
  const hintsEnabled = !isCreditNote;
  const membershipExists = amounts.membershipDiscount > NOISE;
  const membershipLabel = pricing?.membershipDiscountLabel?.trim() || null;
  const perLine = pricing?.lineDiscountRupees;
  const offerLines =
    amounts.offerDiscount > 0 && perLine && perLine.length === items.length ? perLine : undefined;
  const percentStore = pricing?.manualDiscountMode === "percent" ? amounts.storeDiscount : 0;
  const billDiscountForHints =
    roundToPaise(amounts.offerDiscount + amounts.membershipDiscount + amounts.storeDiscount) || amounts.billDiscount;
  const rows =
    hintsEnabled && amounts.catalogDiscount <= 0
      ? spreadLineDiscounts(spreadLines(items), {
          hintsEnabled: hasLineDiscountHints(pricing),
          billDiscountRupees: billDiscountForHints,
          manualDiscountMode: pricing?.manualDiscountMode ?? null,
          percentManualDiscountRupees: percentStore,
          ...(perLine ? { storedLineDiscountRupees: perLine } : {}),
          ...(offerLines ? { offerLineDiscountRupees: offerLines } : {}),
        })
      : null;

  return items.map((line, position) => {
    const qty = numberOrZero(line.qty);
    const price = numberOrZero(line.priceRupees);
    const gross = lineGrossRupees(line);
    const net = lineNetRupees(line, position, pricing, items);
    const catalogLine = billableEntry(pricing?.catalogLineDiscountRupees, items, position) ?? 0;
    const item: ReceiptLineItem = {
      name: textOf(line.productName) || textOf(line.name),
      subtitle: variantSubtitle(line, template.showLineSize !== false),
      hsnSac: textOf(line.hsnSac) || null,
      discountHint: null,
      qty: formatQty(qty),
      rate: "",
      amount: "",
    };
    if (hasTaxLines) {
      const taxLine = billableEntry(pricing?.taxLines, items, position);
      if (taxLine) item.gstRatePercent = rateText(taxLine.taxRatePercent);
    }
    if (amounts.catalogDiscount > 0 || catalogLine > 0) {
      item.rate = fmt(price);
      item.amount = fmt(net);
      item.discountHint = hintsEnabled ? offHintText(catalogLine) : null;
      return item;
    }
    const row = rows?.[position];
    const rowDiscount = row?.lineDiscountRupees ?? 0;
    if (Math.abs(net - qty * price) > NOISE) {
      item.amount = fmt(net);
      item.rate = fmt(price);
    } else if (row && rowDiscount > NOISE) {
      item.amount = fmt(row.discountedLineRupees);
      item.rate = fmt(price);
    } else {
      item.amount = fmt(gross);
      item.rate = fmt(qty === 0 ? price : net / qty);
    }
    if (!hintsEnabled) return item;
    if (row && rowDiscount > NOISE) {
      item.discountHint = membershipExists && membershipLabel ? membershipLabel : lineDiscountHint(rowDiscount, qty, template);
    } else if (Math.abs(net - qty * price) > NOISE && membershipExists) {
      item.discountHint = membershipDiscountLine({
        membershipDiscountLabel: membershipLabel,
        membershipName: invoice.membershipLabel ?? null,
      });
    }
    return item;
  });
}

function replacementRowsOf(items: readonly SaleLine[], template: InvoiceTemplate, fmt: (rupees: number) => string): ReceiptLineItem[] {
  return items.map((line) => {
    const qty = numberOrZero(line.qty);
    const price = numberOrZero(line.priceRupees);
    const list = typeof line.listPriceRupees === "number" ? line.listPriceRupees : price;
    return {
      name: textOf(line.productName) || textOf(line.name),
      subtitle: variantSubtitle(line, template.showLineSize !== false),
      hsnSac: textOf(line.hsnSac) || null,
      discountHint: offHintText((list - price) * Math.max(0, qty)),
      qty: formatQty(qty),
      rate: fmt(list),
      amount: fmt(roundToPaise(price * qty)),
    };
  });
}

function sumQty(items: readonly SaleLine[]): string {
  let sum = 0;
  for (const line of items) sum += numberOrZero(line.qty);
  return formatQty(sum);
}

function minus(fmt: (rupees: number) => string, rupees: number): string {
  return RECEIPT_TEXTS.minus(fmt(Math.abs(rupees)));
}

function discountRows(
  amounts: Amounts,
  pricing: SalePricing | null,
  invoice: InvoiceDoc,
  fmt: (rupees: number) => string,
): ReceiptTotalRow[] {
  const rows: ReceiptTotalRow[] = [];
  const row = (label: string, rupees: number): void => {
    rows.push({ label, value: minus(fmt, rupees), tone: "discount" });
  };
  const offerName = pricing?.appliedOffers?.find((offer) => offer.name?.trim())?.name?.trim();
  const membershipRow = (): void => {
    if (amounts.membershipDiscount > NOISE) {
      row(
        membershipDiscountLine({
          membershipDiscountLabel: pricing?.membershipDiscountLabel ?? null,
          membershipName: invoice.membershipLabel ?? null,
        }),
        amounts.membershipDiscount,
      );
    }
  };
  if (amounts.catalogDiscount > 0) {
    if (amounts.offerDiscount > NOISE) {
      row(offerName ? RECEIPT_TEXTS.named(RECEIPT_TEXTS.lessOffer, offerName) : RECEIPT_TEXTS.lessOffer, amounts.offerDiscount);
    }
    membershipRow();
    if (amounts.storeDiscount > NOISE) row(RECEIPT_TEXTS.storeDiscount, amounts.storeDiscount);
    return rows;
  }
  membershipRow();
  if (amounts.offerDiscount > NOISE) {
    row(offerName ? RECEIPT_TEXTS.named(RECEIPT_TEXTS.offer, offerName) : RECEIPT_TEXTS.offer, amounts.offerDiscount);
  }
  const percent = pricing?.manualDiscountPercent ?? pricing?.discountPercent ?? 0;
  if (amounts.storeDiscount > 0) {
    const label =
      percent > 0 ? RECEIPT_TEXTS.named(RECEIPT_TEXTS.extraDiscount, RECEIPT_TEXTS.percent(percent)) : RECEIPT_TEXTS.extraDiscount;
    row(label, amounts.storeDiscount);
  } else if (amounts.billDiscount > NOISE && amounts.offerDiscount <= NOISE && amounts.membershipDiscount <= NOISE) {
    row(RECEIPT_TEXTS.discount, amounts.billDiscount);
  }
  return rows;
}

function taxRows(
  amounts: Amounts,
  pricing: SalePricing | null,
  fmt: (rupees: number) => string,
): ReceiptTotalRow[] {
  const rows: ReceiptTotalRow[] = [{ label: RECEIPT_TEXTS.taxableValue, value: fmt(amounts.taxable) }];
  const included = pricing?.taxIncluded === true;
  const push = (component: TaxComponent, rate: number, rupees: number, showRate: boolean): void => {
    if (rupees > NOISE) rows.push({ label: taxComponentLabel(component, rate, included, showRate), value: fmt(rupees) });
  };
  const taxLines = pricing?.taxLines ?? [];
  if (taxLines.length > 0) {
    const showRate = !hasMultipleTaxRates(taxLines);
    const summaries = summarizeTaxByRate(taxLines);
    for (const summary of summaries) {
      if (amounts.interState) {
        push("IGST", summary.ratePercent, summary.igstRupees > 0 ? summary.igstRupees : summary.gstRupees, showRate);
      } else {
        // One rate prints the halves the bill recorded, so the paper and the record agree.
        const halves = summaries.length === 1 ? recordedHalves(summary, pricing) : summary;
        push("CGST", summary.ratePercent, halves.cgstRupees, showRate);
        push("SGST", summary.ratePercent, halves.sgstRupees, showRate);
      }
    }
    return rows;
  }
  const rate = pricing?.taxRatePercent ?? 0;
  if (rate > 0) {
    if (amounts.interState) push("IGST", rate, amounts.igst > 0 ? amounts.igst : amounts.gst, true);
    else {
      push("CGST", rate, amounts.cgst, true);
      push("SGST", rate, amounts.sgst, true);
    }
    return rows;
  }
  rows.push({ label: included ? RECEIPT_TEXTS.gstIncluded : RECEIPT_TEXTS.gst, value: fmt(amounts.gst) });
  return rows;
}

function totalsOf(
  amounts: Amounts,
  pricing: SalePricing | null,
  invoice: InvoiceDoc,
  template: InvoiceTemplate,
  fmt: (rupees: number) => string,
): ReceiptTotalRow[] {
  const rows: ReceiptTotalRow[] = [];
  if (template.showSubtotal) {
    if (amounts.catalogDiscount > 0) {
      rows.push({ label: RECEIPT_TEXTS.grossTotal, value: fmt(amounts.gross) });
      rows.push({ label: RECEIPT_TEXTS.discountAmount, value: minus(fmt, amounts.catalogDiscount), tone: "discount" });
      rows.push({ label: RECEIPT_TEXTS.subtotal, value: fmt(amounts.afterCatalog) });
    } else {
      rows.push({ label: RECEIPT_TEXTS.subtotal, value: fmt(amounts.gross) });
    }
  }
  const discounts = discountRows(amounts, pricing, invoice, fmt);
  const basis = pricing?.discountBasis ?? template.discountBasis;
  if (basis !== "total") rows.push(...discounts);
  if (normalizeInvoiceKind(invoice.invoiceKind) === "TAX" && amounts.gst > 0) rows.push(...taxRows(amounts, pricing, fmt));
  if (basis === "total") rows.push(...discounts);
  if (template.useDecimalPlaces !== false && amounts.roundOff < -NOISE) {
    rows.push({ label: RECEIPT_TEXTS.roundOff, value: minus(fmt, amounts.roundOff), tone: "muted" });
  }
  const loyalty = pricing?.loyaltyRedeemValueRupees ?? 0;
  if (loyalty > NOISE) {
    const points = pricing?.loyaltyRedeemedPoints ?? 0;
    const label = points > 0 ? RECEIPT_TEXTS.named(RECEIPT_TEXTS.loyalty, RECEIPT_TEXTS.points(points)) : RECEIPT_TEXTS.loyalty;
    rows.push({ label, value: minus(fmt, loyalty), tone: "discount" });
  }
  rows.push({ label: RECEIPT_TEXTS.total, value: fmt(amounts.total), bold: true });
  const hasWallet = amounts.wallet > NOISE;
  const hasGiftCards = amounts.giftCards > NOISE;
  if (hasWallet) rows.push({ label: RECEIPT_TEXTS.wallet, value: minus(fmt, amounts.wallet), tone: "discount" });
  if (hasGiftCards) rows.push({ label: RECEIPT_TEXTS.giftCard, value: minus(fmt, amounts.giftCards), tone: "discount" });
  if (hasWallet || hasGiftCards) rows.push({ label: RECEIPT_TEXTS.amountDue, value: fmt(amounts.amountDue), bold: true });
  return rows;
}

function returnBlockOf(
  invoice: InvoiceDoc,
  pricing: SalePricing | null,
  amounts: Amounts,
  totalQty: string,
  fmt: (rupees: number) => string,
): ReceiptTotalRow[] {
  const meta = invoice.returnMeta ?? {};
  const isExchange = invoice.documentKind === "EXCHANGE_INVOICE";
  const rows: ReceiptTotalRow[] = [
    { label: RECEIPT_TEXTS.totalQty, value: totalQty },
    { label: RECEIPT_TEXTS.returnValue, value: fmt(meta.returnValueRupees ?? 0) },
  ];
  if (typeof meta.exchangeValueRupees === "number") {
    rows.push({ label: RECEIPT_TEXTS.itemsTotal, value: fmt(meta.exchangeValueRupees) });
  }
  // The goods that went out on an exchange bill are taxed: its paper states that tax as its record holds it,
  // and an exchange receipt names the bill they were sold on, whose tax it states.
  // A credit note states the tax it gives back, as its books post it.
  const soldOn = isExchange ? invoice.exchangeSaleBillNumber?.trim() : "";
  if (soldOn) rows.push({ label: RECEIPT_TEXTS.soldOnBill, value: soldOn });
  if (normalizeInvoiceKind(invoice.invoiceKind) === "TAX" && amounts.gst > 0) rows.push(...taxRows(amounts, pricing, fmt));
  if ((meta.refundRupees ?? 0) > 0) {
    rows.push({ label: RECEIPT_TEXTS.refund, value: fmt(meta.refundRupees ?? 0), tone: "discount" });
  }
  const additional = meta.additionalPaidRupees ?? 0;
  if (additional > 0 && !isExchange && Math.abs(additional - amounts.total) > 0.02) {
    rows.push({ label: RECEIPT_TEXTS.additionalPaid, value: fmt(additional) });
  }
  rows.push({
    label: meta.netLabel?.trim() || RECEIPT_TEXTS.netAmount,
    value: fmt(Number(toPaiseBigInt(invoice.totalPaise)) / 100),
    bold: true,
  });
  rows.push({ label: RECEIPT_TEXTS.settlement, value: paymentText(invoice, pricing) });
  const reason = meta.reason?.trim();
  if (reason) rows.push({ label: RECEIPT_TEXTS.reason, value: spaced(reason).toLowerCase() });
  return rows;
}

function cashTenderOf(
  invoice: InvoiceDoc,
  tender: CashTender | null | undefined,
  fmt: (rupees: number) => string,
): ReceiptDocument["cashTender"] {
  if (!tender || (invoice.paymentMethod?.trim() || "CASH") !== "CASH") return null;
  if (tender.balanceDueRupees <= 0.005 && tender.changeRupees <= 0.005) return null;
  const owing = tender.balanceDueRupees > 0.005;
  return {
    received: fmt(tender.receivedRupees),
    change: fmt(owing ? tender.balanceDueRupees : tender.changeRupees),
    changeLabel: owing ? RECEIPT_TEXTS.balanceDue : RECEIPT_TEXTS.change,
  };
}

function titleOf(invoice: InvoiceDoc, template: InvoiceTemplate): { title: string; numberLabel: string } {
  if (invoice.documentKind === "CREDIT_NOTE") {
    return { title: RECEIPT_TEXTS.creditNoteTitle, numberLabel: RECEIPT_TEXTS.creditNoteNumber };
  }
  if (invoice.documentKind === "EXCHANGE_INVOICE") {
    return { title: RECEIPT_TEXTS.exchangeTitle, numberLabel: RECEIPT_TEXTS.exchangeNumber };
  }
  if (normalizeInvoiceKind(invoice.invoiceKind) === "RETAIL") {
    return { title: invoiceKindTitle("RETAIL"), numberLabel: RECEIPT_TEXTS.retailNumber };
  }
  return { title: template.headerTitle, numberLabel: RECEIPT_TEXTS.billNumber };
}

export function buildReceiptDocument({
  invoice,
  template,
  cashTender,
  duplicateCopy = false,
  layout,
  printMarginMm,
  orgSettings,
}: BuildReceiptInput): ReceiptDocument {
  const items = invoice.items;
  const replacements = invoice.replacementItems ?? [];
  // An exchange's stored total is what was settled after the goods that came
  // back (paid or refunded), not its goods' total: nothing to square the pricing with.
  const settledOnly = invoice.documentKind === "EXCHANGE_INVOICE" && invoice.returnMeta != null;
  const pricing = reconcilePricing(invoice.pricing, items, settledOnly ? null : invoice.totalPaise);
  const fmt = (rupees: number): string => formatInvoiceMoney(rupees, template);
  const printLayout = layout ?? thermalLayoutFor(template.paperSize, printMarginMm ?? template.printMarginMm);
  const amounts = amountsOf(invoice, pricing, items);
  const kind = normalizeInvoiceKind(invoice.invoiceKind);
  const documentKind: DocumentKind = invoice.documentKind ?? "TAX_INVOICE";
  const isReturnDoc = documentKind === "CREDIT_NOTE" || documentKind === "EXCHANGE_INVOICE";
  const { title, numberLabel } = titleOf(invoice, template);

  const showPricingColumns = [...items, ...replacements].some((line) => numberOrZero(line.priceRupees) !== 0);
  const totalQty = sumQty(items);
  const contact = [template.phone?.trim(), template.email?.trim()].filter((part): part is string => !!part);
  const billNumber = invoice.billNumber?.trim() || null;

  const upiUri = isReturnDoc || invoice.showUpiQr === false ? null : buildInvoiceUpiUri(invoice, amounts.total);
  const signedQr = invoice.einvoice?.signedQr?.trim();

  return {
    layout: printLayout,
    documentKind,
    documentTitle: title,
    documentNumberLabel: numberLabel,
    displayName: template.displayName,
    headerTitle: template.headerTitle,
    duplicateCopy,
    showLogo: template.showLogo && !!template.logoUrl,
    logoUrl: template.logoUrl,
    gstin: kind === "RETAIL" ? null : template.gstin,
    address: template.address,
    contactLine: contact.length > 0 ? contact.join(RECEIPT_TEXTS.contactJoin) : null,
    headerBillNumber: billNumber,
    billNumber,
    originalBillNumber: invoice.originalBillNumber?.trim() || invoice.exchangeSourceBillNumber?.trim() || null,
    metaRows: metaRowsOf(invoice, template, pricing),
    customerIsMember: invoice.customerIsMember === true,
    membershipLabel: invoice.membershipLabel ?? null,
    lineItems: lineRowsOf(items, pricing, amounts, invoice, template, fmt),
    replacementItems: replacementRowsOf(replacements, template, fmt),
    showPricingColumns,
    replacementTotalQty: sumQty(replacements),
    totalQty,
    itemQtyLabel: isReturnDoc ? null : totalQty,
    totals: showPricingColumns && !(isReturnDoc && invoice.returnMeta) ? totalsOf(amounts, pricing, invoice, template, fmt) : [],
    returnBlock:
      showPricingColumns && isReturnDoc && invoice.returnMeta ? returnBlockOf(invoice, pricing, amounts, totalQty, fmt) : null,
    termsText: invoiceTermsText(template.termsText),
    upiQr: upiUri
      ? {
          uri: upiUri,
          label: invoice.upiQrLabel?.trim() || DEFAULT_UPI_QR_LABEL,
          sizePx: printLayout.compact ? 72 : 96,
        }
      : null,
    irnQr: signedQr ? { value: signedQr, irn: irnDisplay(invoice.einvoice) || null } : null,
    barcode:
      template.showBarcode && billNumber
        ? {
            value: billBarcodeValue(billNumber, kind, billBarcodeSeriesDigit(shopSettingsOf(orgSettings))),
            displayNumber: billNumber,
            heightPx: printLayout.barcodeHeightPx,
          }
        : null,
    footerText: template.footerText,
    cashTender: cashTenderOf(invoice, cashTender, fmt),
    isReturnDoc,
    fmt,
  };
}
