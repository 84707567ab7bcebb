// The pricing of a bill in the editor: catalogue, offer, membership and store
// discounts spread over the lines, each line's tax, the round-off, and the
// snapshot stored with the sale so that every later reading of it gives back
// the total that was charged.
import type { DiscountBasis } from "@/lib/money/bill-totals";
import { splitBillGst, splitGst, type SupplyType, type TaxLine } from "@/lib/money/gst";
import type { GstA4Meta } from "@/lib/money/gst-a4-meta";
import { applyWholeRupeeRule, roundToPaise } from "@/lib/money/money";
import { normalizeStateCode } from "@/lib/vocabulary/gst-states";
import type { AppliedOffer, ManualDiscountMode, SalePricing, SplitPayment } from "@/lib/money/sale-pricing";
import { MEMBERSHIP_LINE_ID, isExchangeInLine } from "@/lib/billing/line-amounts";
import type { CartLine } from "@/lib/billing/cart";
import type { CatalogPricingLine } from "@/lib/billing/catalog-discounts";

export type InvoiceKind = "TAX" | "RETAIL";

export interface PricingLine {
  qty: number;
  priceRupees: number;
  catalogDiscountRupees: number;
  gstRatePercent: number;
  hsnSac?: string;
  skipBillDiscounts?: boolean;
}

export interface PricedLine {
  qty: number;
  priceRupees: number;
  grossLineRupees: number;
  catalogDiscountRupees: number;
  afterCatalogLineRupees: number;
  offerLineDiscountRupees: number;
  membershipLineDiscountRupees: number;
  storeLineDiscountRupees: number;
  taxableLineRupees: number;
  gstRatePercent: number;
  gstLineRupees: number;
  payAmountRupees: number;
  hsnSac: string;
}

export interface BillPricing {
  lines: PricedLine[];
  subtotalBeforeDiscountRupees: number;
  catalogDiscountRupees: number;
  afterCatalogDiscountRupees: number;
  offerDiscountRupees: number;
  membershipDiscountRupees: number;
  storeDiscountRupees: number;
  discountRupees: number;
  taxableRupees: number;
  gstRupees: number;
  cgstRupees: number;
  sgstRupees: number;
  igstRupees: number;
  taxRatePercent: number;
  roundOffRupees: number;
  totalRupees: number;
  totalPaise: number;
  gstPaise: number;
  taxLines: TaxLine[];
  lineDiscountRupees: number[];
  manualDiscountRupees: number;
  manualDiscountMode: ManualDiscountMode;
  subtotalRupees: number;
  discountPercent: number;
  discountBasis: DiscountBasis;
  taxIncluded: boolean;
  supplyType: SupplyType;
  /** The two-digit state code of the place of supply, when known; tax bills record it. */
  placeOfSupply: string | null;
}

export interface BillPricingInput {
  lines: readonly PricingLine[];
  offerDiscountRupees?: number;
  /** The server's offer discount per line, when it gave one per line. */
  offerLineDiscountRupees?: readonly number[] | null;
  membershipDiscountRupees?: number;
  membershipLineDiscountRupees?: readonly number[] | null;
  manualDiscountMode: ManualDiscountMode;
  manualDiscountRupees?: number;
  manualDiscountPercent?: number;
  taxIncluded: boolean;
  invoiceKind: InvoiceKind;
  supplyType?: SupplyType;
  /** The state the supply is made in (`supplyOfBill`): the buyer's GSTIN state, the one chosen on the bill, else the shop's. */
  placeOfSupply?: string | null;
  useDecimalPlaces?: boolean | null;
  discountBasis?: DiscountBasis;
}

const NOISE_RUPEES = 0.004;
const HSN_MAX_LENGTH = 8;
const BLANK_HSN = "00";

function finite(value: number | null | undefined): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function cleanHsn(text: string | undefined): string {
  const compact = (text ?? "").replace(/\s+/g, "").slice(0, HSN_MAX_LENGTH);
  return compact === "" ? BLANK_HSN : compact;
}

function sumRupees(values: readonly number[]): number {
  let sum = 0;
  for (const value of values) sum += value;
  return roundToPaise(sum);
}

/**
 * Shares an amount over lines in proportion to their bases. Lines flagged to
 * skip get 0. No share is negative or above its base, and the shares add up
 * to the amount (or to the bases' sum when the amount is larger): a rounding
 * surplus of the early shares is taken back from the later ones, never pushed
 * below 0.
 */
export function allocateProportionally(
  bases: readonly number[],
  amount: number,
  skip?: readonly (boolean | undefined)[],
): number[] {
  const shares = bases.map(() => 0);
  const eligible: number[] = [];
  bases.forEach((base, index) => {
    if (skip?.[index] !== true) eligible.push(index);
  });
  const baseOf = (index: number) => Math.max(0, roundToPaise(finite(bases[index])));
  const total = roundToPaise(Math.max(0, finite(amount)));
  const baseSum = roundToPaise(eligible.reduce((sum, index) => sum + baseOf(index), 0));
  if (total === 0 || baseSum === 0) return shares;
  let given = 0;
  eligible.forEach((index, position) => {
    const base = baseOf(index);
    const left = roundToPaise(Math.max(0, total - given));
    const wanted =
      position === eligible.length - 1 ? Math.min(base, left) : Math.min(base, (base / baseSum) * total, left);
    const share = roundToPaise(Math.max(0, wanted));
    shares[index] = share;
    given = roundToPaise(given + share);
  });
  // What the last line could not take goes to earlier lines with room left.
  let rest = roundToPaise(Math.min(total, baseSum) - given);
  for (const index of eligible) {
    if (rest <= 0) break;
    const room = roundToPaise(baseOf(index) - (shares[index] ?? 0));
    if (room <= 0) continue;
    const extra = Math.min(room, rest);
    shares[index] = roundToPaise((shares[index] ?? 0) + extra);
    rest = roundToPaise(rest - extra);
  }
  return shares;
}

function perLineDiscounts(
  bases: readonly number[],
  skips: readonly boolean[],
  total: number,
  perLine: readonly number[] | null | undefined,
): number[] {
  if (perLine && perLine.length === bases.length) {
    return perLine.map((value, index) => (skips[index] ? 0 : roundToPaise(Math.max(0, finite(value)))));
  }
  return allocateProportionally(bases, total, skips);
}

/** The bill's pricing, every amount rounded to the paisa. */
export function computeBillPricing(input: BillPricingInput): BillPricing {
  const taxBill = input.invoiceKind === "TAX";
  const supplyType = input.supplyType ?? "INTRA";
  const skips = input.lines.map((line) => line.skipBillDiscounts === true);

  // 1-2. Gross, catalogue, after-catalogue per line and in total.
  const gross = input.lines.map((line) => roundToPaise(finite(line.qty) * finite(line.priceRupees)));
  const catalog = input.lines.map((line, index) =>
    skips[index] ? 0 : roundToPaise(Math.min(gross[index] ?? 0, Math.max(0, finite(line.catalogDiscountRupees)))),
  );
  const afterCatalog = gross.map((value, index) => roundToPaise(value - (catalog[index] ?? 0)));
  const subtotalBeforeDiscountRupees = sumRupees(gross);
  const catalogDiscountRupees = sumRupees(catalog);
  const afterCatalogDiscountRupees = sumRupees(afterCatalog);

  // 3. Offer.
  const offer = perLineDiscounts(afterCatalog, skips, finite(input.offerDiscountRupees), input.offerLineDiscountRupees);
  const offerDiscountRupees =
    input.offerLineDiscountRupees && input.offerLineDiscountRupees.length === input.lines.length
      ? sumRupees(offer)
      : roundToPaise(Math.max(0, finite(input.offerDiscountRupees)));

  // 4. Membership, on what the offer left.
  const afterOffer = afterCatalog.map((value, index) => roundToPaise(Math.max(0, value - (offer[index] ?? 0))));
  const membership = perLineDiscounts(
    afterOffer,
    skips,
    finite(input.membershipDiscountRupees),
    input.membershipLineDiscountRupees,
  );
  const membershipDiscountRupees =
    input.membershipLineDiscountRupees && input.membershipLineDiscountRupees.length === input.lines.length
      ? sumRupees(membership)
      : roundToPaise(Math.max(0, finite(input.membershipDiscountRupees)));

  // 5. Store discount: a percent is spread over the lines; rupees come off after tax.
  const afterMembership = afterOffer.map((value, index) => roundToPaise(Math.max(0, value - (membership[index] ?? 0))));
  const storeBase = sumRupees(afterCatalog.filter((_, index) => !skips[index]));
  const percent = Math.max(0, finite(input.manualDiscountPercent));
  const percentMode = input.manualDiscountMode === "percent";
  let storeDiscountRupees = 0;
  let store = input.lines.map(() => 0);
  if (percentMode) {
    if (percent > 0) {
      storeDiscountRupees = roundToPaise(Math.min(storeBase, (storeBase * percent) / 100));
      store = allocateProportionally(afterMembership, storeDiscountRupees, skips);
    }
  } else {
    storeDiscountRupees = roundToPaise(Math.max(0, finite(input.manualDiscountRupees)));
  }

  // 6. Each line's net amount and its tax.
  const lines: PricedLine[] = input.lines.map((line, index) => {
    const net = roundToPaise(Math.max(0, (afterMembership[index] ?? 0) - (store[index] ?? 0)));
    const rate = taxBill ? Math.max(0, finite(line.gstRatePercent)) : 0;
    let taxable = net;
    let gst = 0;
    let pay = net;
    if (rate > 0 && input.taxIncluded) {
      taxable = roundToPaise(net / (1 + rate / 100));
      gst = roundToPaise(net - taxable);
    } else if (rate > 0) {
      gst = roundToPaise((net * rate) / 100);
      pay = roundToPaise(net + gst);
    }
    return {
      qty: finite(line.qty),
      priceRupees: finite(line.priceRupees),
      grossLineRupees: gross[index] ?? 0,
      catalogDiscountRupees: catalog[index] ?? 0,
      afterCatalogLineRupees: afterCatalog[index] ?? 0,
      offerLineDiscountRupees: offer[index] ?? 0,
      membershipLineDiscountRupees: membership[index] ?? 0,
      storeLineDiscountRupees: store[index] ?? 0,
      taxableLineRupees: taxable,
      gstRatePercent: rate,
      gstLineRupees: gst,
      payAmountRupees: pay,
      hsnSac: cleanHsn(line.hsnSac),
    };
  });

  // 7. Totals.
  const taxableRupees = sumRupees(lines.map((line) => line.taxableLineRupees));
  const taxLinesOfBill: TaxLine[] = lines.map((line) => ({
    hsnSac: line.hsnSac,
    qty: line.qty,
    taxableRupees: line.taxableLineRupees,
    taxRatePercent: line.gstRatePercent,
    ...splitGst(line.gstLineRupees, supplyType),
  }));
  // The bill's halves are the rates' halves added up: what its documents print per rate.
  const split = splitBillGst(taxLinesOfBill, sumRupees(lines.map((line) => line.gstLineRupees)), supplyType);
  const payTotal = sumRupees(lines.map((line) => line.payAmountRupees));

  // 8-9. The amount before rounding is what the lines pay (a rupee store
  // discount off after tax); the snapshot's payable amount is built the same
  // way, so a stored bill reads back exactly this total.
  const beforeRounding = roundToPaise(Math.max(0, payTotal - (percentMode ? 0 : storeDiscountRupees)));
  const { roundOffRupees, totalRupees } = applyWholeRupeeRule(beforeRounding, input.useDecimalPlaces);

  // 10. Tax lines and per-line discounts.
  const taxLines = taxLinesOfBill;
  const lineDiscountRupees = lines.map((line) =>
    roundToPaise(
      line.catalogDiscountRupees +
        line.offerLineDiscountRupees +
        line.membershipLineDiscountRupees +
        (percentMode ? line.storeLineDiscountRupees : 0),
    ),
  );
  const firstRate = lines.find((line) => line.gstRatePercent > 0)?.gstRatePercent ?? 0;

  return {
    lines,
    subtotalBeforeDiscountRupees,
    catalogDiscountRupees,
    afterCatalogDiscountRupees,
    offerDiscountRupees,
    membershipDiscountRupees,
    storeDiscountRupees,
    discountRupees: roundToPaise(offerDiscountRupees + membershipDiscountRupees + storeDiscountRupees),
    taxableRupees,
    gstRupees: split.gstRupees,
    cgstRupees: split.cgstRupees,
    sgstRupees: split.sgstRupees,
    igstRupees: split.igstRupees,
    taxRatePercent: firstRate,
    roundOffRupees,
    totalRupees,
    totalPaise: Math.round(totalRupees * 100),
    gstPaise: Math.round(split.gstRupees * 100),
    taxLines,
    lineDiscountRupees,
    manualDiscountRupees: percentMode ? storeDiscountRupees : roundToPaise(Math.max(0, finite(input.manualDiscountRupees))),
    manualDiscountMode: input.manualDiscountMode,
    subtotalRupees: afterCatalogDiscountRupees,
    discountPercent: percentMode ? percent : 0,
    discountBasis: input.discountBasis ?? "subtotal",
    taxIncluded: input.taxIncluded,
    supplyType,
    placeOfSupply: normalizeStateCode(input.placeOfSupply),
  };
}

/**
 * 11. A fee the sale lines carry but the pricing did not see (a membership
 * being bought) is added to the subtotals, the taxable amount and the total.
 */
export function addMembershipFeeToTotals(
  pricing: BillPricing,
  saleLines: readonly { qty: number; priceRupees: number }[],
): BillPricing {
  const gross = sumRupees(saleLines.map((line) => finite(line.qty) * finite(line.priceRupees)));
  const fee = roundToPaise(gross - pricing.subtotalBeforeDiscountRupees);
  if (!(fee > 0.02)) return pricing;
  const totalRupees = roundToPaise(pricing.totalRupees + fee);
  return {
    ...pricing,
    subtotalBeforeDiscountRupees: roundToPaise(pricing.subtotalBeforeDiscountRupees + fee),
    afterCatalogDiscountRupees: roundToPaise(pricing.afterCatalogDiscountRupees + fee),
    subtotalRupees: roundToPaise(pricing.subtotalRupees + fee),
    taxableRupees: roundToPaise(pricing.taxableRupees + fee),
    totalRupees,
    totalPaise: Math.round(totalRupees * 100),
  };
}

/** Pricing input lines for the cart: returned items and the membership fee take no catalogue discount and no bill discounts. */
export function toPricingLines(
  lines: readonly CartLine[],
  catalogLines: readonly CatalogPricingLine[],
  billRatePercent: number,
  invoiceKind: InvoiceKind,
): PricingLine[] {
  const retail = invoiceKind === "RETAIL";
  let next = 0;
  return lines.map((line) => {
    const base = { qty: line.qty, priceRupees: line.priceRupees };
    if (isExchangeInLine(line)) return { ...base, catalogDiscountRupees: 0, gstRatePercent: 0, skipBillDiscounts: true };
    if (line.id === MEMBERSHIP_LINE_ID) {
      return { ...base, catalogDiscountRupees: 0, gstRatePercent: retail ? 0 : Math.max(0, billRatePercent), skipBillDiscounts: true };
    }
    const catalog = catalogLines[next];
    next += 1;
    return {
      ...base,
      catalogDiscountRupees: catalog?.catalogDiscountRupees ?? 0,
      gstRatePercent: retail ? 0 : (catalog?.gstRatePercent ?? Math.max(0, billRatePercent)),
      hsnSac: catalog?.hsnSac,
      skipBillDiscounts: line.skipBillDiscounts === true,
    };
  });
}

/** What bill discounts (offers, store discount) may take: the lines that take them, after catalogue discounts. */
export function billDiscountBaseRupees(lines: readonly PricingLine[]): number {
  let sum = 0;
  for (const line of lines) {
    if (line.skipBillDiscounts === true) continue;
    sum += finite(line.qty) * finite(line.priceRupees) - finite(line.catalogDiscountRupees);
  }
  return roundToPaise(sum);
}

/** Billable-line values spread over all lines: 0 for fees and returned items. */
export function alignToBillableLines(
  lines: readonly { skipBillDiscounts?: boolean; lineRole?: string }[],
  values: readonly number[] | null | undefined,
): number[] | undefined {
  if (!values || values.length === 0) return undefined;
  let next = 0;
  return lines.map((line) => {
    if (line.skipBillDiscounts === true || isExchangeInLine(line)) return 0;
    const value = values[next];
    next += 1;
    return value ?? 0;
  });
}

export function alignOptionalToBillableLines<T>(
  lines: readonly { skipBillDiscounts?: boolean; lineRole?: string }[],
  values: readonly T[],
  fill: T,
): T[] {
  if (values.length === lines.length) return [...values];
  let next = 0;
  return lines.map((line) => {
    if (line.skipBillDiscounts === true || isExchangeInLine(line)) return fill;
    const value = values[next];
    next += 1;
    return value ?? fill;
  });
}

/** Values given per product line (as the offers preview answers) spread over the sale lines: the fee line gets 0. */
export function productValuesToSaleLines(saleLines: readonly { id?: string }[], values: readonly number[]): number[] {
  let next = 0;
  return saleLines.map((line) => {
    if (line.id === MEMBERSHIP_LINE_ID) return 0;
    const value = values[next] ?? 0;
    next += 1;
    return value;
  });
}

/**
 * What each cart line pays: a returned item its negative value, a fee its
 * amount, a product line its priced amount (results cover all lines, or the
 * product lines in order).
 */
export function linePayAmounts(
  lines: readonly CartLine[],
  results?: readonly { payAmountRupees: number }[] | null,
): number[] {
  const coversAll = results?.length === lines.length;
  let productIndex = 0;
  return lines.map((line, position) => {
    const gross = roundToPaise(line.qty * line.priceRupees);
    if (isExchangeInLine(line)) return -gross;
    if (line.skipBillDiscounts === true) return gross;
    const result = coversAll ? results?.[position] : results?.[productIndex];
    if (line.id !== MEMBERSHIP_LINE_ID) productIndex += 1;
    return result ? result.payAmountRupees : gross;
  });
}

// ---------------------------------------------------------------------------
// Amount due and cash

export interface InvoiceQuote {
  billTotalRupees?: number;
  tenderDueRupees?: number;
  loyaltyRedeemValueRupees?: number;
}

export interface AmountDueInput {
  pricingTotalRupees: number;
  loyaltyRedeemValueRupees?: number;
  exchangeInTotalRupees?: number;
  walletPaymentRupees?: number;
  hasExchangeLines?: boolean;
  quote?: InvoiceQuote | null;
}

export interface AmountDue {
  billTotalRupees: number;
  tenderDueRupees: number;
}

/** The bill total after loyalty and returned items, and what is left to tender after the wallet; the server's quote wins when it agrees. */
export function computeAmountDue(input: AmountDueInput): AmountDue {
  const billTotalRupees = roundToPaise(
    Math.max(0, input.pricingTotalRupees - finite(input.loyaltyRedeemValueRupees) - finite(input.exchangeInTotalRupees)),
  );
  const tenderDueRupees = roundToPaise(Math.max(0, billTotalRupees - finite(input.walletPaymentRupees)));
  const quote = input.quote;
  if (
    !input.hasExchangeLines &&
    quote &&
    typeof quote.billTotalRupees === "number" &&
    Number.isFinite(quote.billTotalRupees) &&
    Math.abs(quote.billTotalRupees - billTotalRupees) <= 0.02
  ) {
    return {
      billTotalRupees: roundToPaise(quote.billTotalRupees),
      tenderDueRupees: roundToPaise(finite(quote.tenderDueRupees ?? tenderDueRupees)),
    };
  }
  return { billTotalRupees, tenderDueRupees };
}

/**
 * What an exchange pays back: the goods that came back are worth more than the
 * bill (after points), and the difference goes to the customer. 0 otherwise.
 */
export function exchangeRefundRupees(input: Pick<AmountDueInput, "pricingTotalRupees" | "loyaltyRedeemValueRupees" | "exchangeInTotalRupees">): number {
  const charged = Math.max(0, input.pricingTotalRupees - finite(input.loyaltyRedeemValueRupees));
  return roundToPaise(Math.max(0, finite(input.exchangeInTotalRupees) - charged));
}

export const CASH_PRESETS: readonly number[] = [500, 1000, 2000, 5000];

export interface CashTenderResult {
  dueRupees: number;
  receivedRupees: number;
  changeRupees: number;
  balanceDueRupees: number;
}

export function computeCashTender(due: number, received: number): CashTenderResult {
  const dueRupees = roundToPaise(finite(due));
  const receivedRupees = roundToPaise(finite(received));
  return {
    dueRupees,
    receivedRupees,
    changeRupees: roundToPaise(Math.max(0, receivedRupees - dueRupees)),
    balanceDueRupees: roundToPaise(Math.max(0, dueRupees - receivedRupees)),
  };
}

/** Half of the amount due for each part of a split payment. */
export function halfOfDue(due: number): number {
  return Math.round(finite(due) * 50) / 100;
}

export interface ApplicableOffer {
  offerId: string;
  name?: string;
  discountRupees: number;
}

/** The counter view settles on the first offer that leaves something to pay; none otherwise. */
export function counterOfferChoice(offers: readonly ApplicableOffer[], baseRupees: number): string | null {
  const offer = offers.find((candidate) => finite(candidate.discountRupees) < baseRupees - 0.005);
  return offer ? offer.offerId : null;
}

// ---------------------------------------------------------------------------
// The snapshot stored with the sale

export interface PricingSnapshotExtras {
  invoiceKind: InvoiceKind;
  manualDiscountPercent?: number;
  appliedOffers?: AppliedOffer[];
  membershipDiscountLabel?: string;
  loyaltyRedeemedPoints?: number;
  loyaltyRedeemValueRupees?: number;
  walletPaymentRupees?: number;
  gstA4Meta?: GstA4Meta;
  /** The cash and UPI parts of a split payment. */
  splitPayments?: SplitPayment[];
  /** The payment QR the bill prints: its copies print the same one. */
  paymentQr?: BillPaymentQr | null;
  /** The value of goods taken back on the bill (an exchange). */
  exchangeReturnRupees?: number;
}

/** The UPI account a bill's payment QR pays, as the bill was printed with it. */
export interface BillPaymentQr {
  vpa: string;
  payeeName?: string | null;
  qrLabel?: string | null;
  /** The staff account the UPI id came from, when it came from staff. */
  staffUpiId?: string | null;
}

/**
 * The pricing snapshot written with the sale. It records the manual discount
 * mode: a rupee store discount comes off after tax, and without the mode a
 * reading of the snapshot would charge it back.
 */
export function buildPricingSnapshot(pricing: BillPricing, extras: PricingSnapshotExtras): SalePricing {
  const snapshot: SalePricing = {
    subtotalBeforeDiscountRupees: pricing.subtotalBeforeDiscountRupees,
    catalogDiscountRupees: pricing.catalogDiscountRupees,
    afterCatalogDiscountRupees: pricing.afterCatalogDiscountRupees,
    subtotalRupees: pricing.subtotalRupees,
    discountRupees: pricing.discountRupees,
    discountPercent: pricing.discountPercent,
    discountBasis: pricing.discountBasis,
    taxableRupees: pricing.taxableRupees,
    gstRupees: pricing.gstRupees,
    cgstRupees: pricing.cgstRupees,
    sgstRupees: pricing.sgstRupees,
    igstRupees: pricing.igstRupees,
    taxIncluded: pricing.taxIncluded,
    taxRatePercent: pricing.taxRatePercent,
    roundOffRupees: pricing.roundOffRupees,
    storeDiscountRupees: pricing.storeDiscountRupees,
    manualGstRupees: null,
    manualDiscountMode: pricing.manualDiscountMode,
    manualDiscountRupees: pricing.manualDiscountRupees,
    taxLines: pricing.taxLines,
  };
  if (pricing.manualDiscountMode === "percent" && (extras.manualDiscountPercent ?? 0) > 0) {
    snapshot.manualDiscountPercent = extras.manualDiscountPercent;
  }
  const catalogLines = pricing.lines.map((line) => line.catalogDiscountRupees);
  if (catalogLines.some((value) => value > NOISE_RUPEES)) snapshot.catalogLineDiscountRupees = catalogLines;
  if (pricing.offerDiscountRupees > 0) {
    snapshot.offerDiscountRupees = pricing.offerDiscountRupees;
    if (extras.appliedOffers && extras.appliedOffers.length > 0) snapshot.appliedOffers = extras.appliedOffers;
  }
  if (pricing.membershipDiscountRupees > 0) {
    snapshot.membershipDiscountRupees = pricing.membershipDiscountRupees;
    if (extras.membershipDiscountLabel) snapshot.membershipDiscountLabel = extras.membershipDiscountLabel;
  }
  if ((extras.loyaltyRedeemValueRupees ?? 0) > 0) {
    snapshot.loyaltyRedeemedPoints = extras.loyaltyRedeemedPoints ?? 0;
    snapshot.loyaltyRedeemValueRupees = extras.loyaltyRedeemValueRupees;
  }
  if ((extras.walletPaymentRupees ?? 0) > 0) snapshot.walletPaymentRupees = extras.walletPaymentRupees;
  if (pricing.lineDiscountRupees.some((value) => value > NOISE_RUPEES)) {
    snapshot.lineDiscountRupees = pricing.lineDiscountRupees;
  }
  if (extras.invoiceKind === "TAX" && extras.gstA4Meta) snapshot.gstA4Meta = extras.gstA4Meta;
  const returned = roundToPaise(Math.max(0, extras.exchangeReturnRupees ?? 0));
  if (returned > 0) snapshot.exchangeReturnRupees = returned;
  const splits = (extras.splitPayments ?? []).filter((split) => split.amountRupees > 0);
  if (splits.length > 0) snapshot.splitPayments = splits.map((split) => ({ method: split.method, amountRupees: roundToPaise(split.amountRupees) }));
  const qr = extras.paymentQr;
  if (qr && qr.vpa.trim() !== "") {
    // Kept with the bill so a copy, its PDF and its page print the QR the first print had.
    snapshot.showUpiQrOnInvoice = true;
    snapshot.upiVpa = qr.vpa.trim();
    snapshot.upiPayeeName = qr.payeeName?.trim() || null;
    snapshot.upiQrLabel = qr.qrLabel?.trim() || null;
    if (qr.staffUpiId) snapshot.staffUpiId = qr.staffUpiId;
  }
  // An inter-state bill says so: its GST is IGST on every paper and in the books.
  if (extras.invoiceKind === "TAX" && pricing.supplyType === "INTER") snapshot.supplyType = "INTER";
  // Every tax bill names the state it is supplied in: its papers print it and its return is filed by it.
  if (extras.invoiceKind === "TAX" && pricing.placeOfSupply) snapshot.placeOfSupply = pricing.placeOfSupply;
  return snapshot;
}
