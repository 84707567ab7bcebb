// The pricing snapshot stored with a sale, read back into typed fields, and
// the totals that reprints, lists and documents take from it.
import type { DiscountBasis } from "@/lib/money/bill-totals";
import { type GstA4Meta, parseGstA4Meta } from "@/lib/money/gst-a4-meta";
import type { SupplyType, TaxLine } from "@/lib/money/gst";
import { type PaiseInput, roundToPaise, toPaiseBigInt } from "@/lib/money/money";

export type ManualDiscountMode = "percent" | "rupees";
export type SplitPaymentMethod = "CASH" | "UPI";

export interface AppliedOffer {
  name?: string;
  offerId?: string;
  discountRupees?: number;
}

export interface SplitPayment {
  method: SplitPaymentMethod;
  amountRupees: number;
}

/** Record of a payment collected on a card machine. */
export interface TerminalPayment {
  provider?: string;
  externalId?: string;
  merchantTxnId?: string;
  reference?: string;
}

export interface GiftCardPayment {
  amountRupees: number;
  code?: string;
}

export interface MembershipSnapshot {
  name?: string;
}

export interface SalePricing {
  subtotalRupees: number;
  subtotalBeforeDiscountRupees?: number;
  catalogDiscountRupees?: number;
  afterCatalogDiscountRupees?: number;
  storeDiscountRupees?: number;
  catalogLineDiscountRupees?: number[];
  discountRupees: number;
  discountPercent: number;
  discountBasis: DiscountBasis;
  taxableRupees: number;
  gstRupees: number;
  cgstRupees: number;
  sgstRupees: number;
  igstRupees: number;
  supplyType?: SupplyType;
  placeOfSupply?: string;
  sellerStateCode?: string;
  buyerStateCode?: string;
  sellerGstin?: string;
  buyerGstin?: string;
  documentType?: string;
  taxLines?: TaxLine[];
  taxIncluded: boolean;
  taxRatePercent: number;
  roundOffRupees: number;
  manualGstRupees: number | null;
  manualDiscountRupees?: number;
  manualDiscountPercent?: number;
  manualDiscountMode?: ManualDiscountMode;
  offerDiscountRupees?: number;
  lineDiscountRupees?: number[];
  appliedOffers?: AppliedOffer[];
  splitPayments?: SplitPayment[];
  terminalPayment?: TerminalPayment;
  showUpiQrOnInvoice?: boolean;
  upiVpa?: string;
  staffUpiId?: string;
  upiPayeeName?: string | null;
  upiQrLabel?: string | null;
  membershipDiscountRupees?: number;
  membershipDiscountLabel?: string;
  loyaltyRedeemedPoints?: number;
  loyaltyRedeemValueRupees?: number;
  walletPaymentRupees?: number;
  /**
   * Goods taken back on this bill (an exchange): their value comes off what
   * the bill is paid, so every reader of the bill states the balance paid.
   */
  exchangeReturnRupees?: number;
  giftCardPayments?: GiftCardPayment[];
  membershipSnapshot?: MembershipSnapshot;
  gstA4Meta?: GstA4Meta;
  /** Never stored: booked in memory when the lines carry a fee the snapshot missed. */
  membershipEnrollmentFeeRupees?: number;
}

type JsonObject = Record<string, unknown>;

function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A number, or a numeric text converted; undefined otherwise. */
function readNumber(value: unknown): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value === "string" && value.trim() !== "") {
    const parsed = Number(value.trim());
    return Number.isFinite(parsed) ? parsed : undefined;
  }
  return undefined;
}

function readText(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function readNumberList(value: unknown): number[] | undefined {
  return Array.isArray(value) ? value.map((entry) => readNumber(entry) ?? 0) : undefined;
}

function readTaxLine(value: unknown): TaxLine {
  const line = isObject(value) ? value : {};
  const hsnSac = (readText(line.hsnSac) ?? "").replace(/\s+/g, "").slice(0, 8);
  return {
    hsnSac: hsnSac || "00",
    qty: readNumber(line.qty) ?? 0,
    taxableRupees: readNumber(line.taxableRupees) ?? 0,
    taxRatePercent: readNumber(line.taxRatePercent) ?? 0,
    gstRupees: readNumber(line.gstRupees) ?? 0,
    cgstRupees: readNumber(line.cgstRupees) ?? 0,
    sgstRupees: readNumber(line.sgstRupees) ?? 0,
    igstRupees: readNumber(line.igstRupees) ?? 0,
  };
}

function readAppliedOffers(value: unknown): AppliedOffer[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.filter(isObject).map((offer) => {
    const applied: AppliedOffer = {};
    const name = readText(offer.name);
    if (name !== undefined) applied.name = name;
    const offerId = readText(offer.offerId);
    if (offerId !== undefined) applied.offerId = offerId;
    const discountRupees = readNumber(offer.discountRupees);
    if (discountRupees !== undefined) applied.discountRupees = discountRupees;
    return applied;
  });
}

function readSplitPayments(value: unknown): SplitPayment[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const payments: SplitPayment[] = [];
  for (const entry of value) {
    if (!isObject(entry) || (entry.method !== "CASH" && entry.method !== "UPI")) continue;
    payments.push({ method: entry.method, amountRupees: readNumber(entry.amountRupees) ?? 0 });
  }
  return payments;
}

/** The parts of a split payment kept in a bill's pricing snapshot (object or JSON text); none when it was not split. */
export function snapshotSplitPayments(objectOrText: unknown): SplitPayment[] | undefined {
  const payments = readSplitPayments(parseSnapshotText(objectOrText)?.splitPayments);
  return payments && payments.length > 0 ? payments : undefined;
}

function readTerminalPayment(value: unknown): TerminalPayment | undefined {
  if (!isObject(value)) return undefined;
  const payment: TerminalPayment = {};
  for (const field of ["provider", "externalId", "merchantTxnId", "reference"] as const) {
    const text = readText(value[field]);
    if (text !== undefined) payment[field] = text;
  }
  return payment;
}

function readGiftCardPayments(value: unknown): GiftCardPayment[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.filter(isObject).map((card) => {
    const payment: GiftCardPayment = { amountRupees: readNumber(card.amountRupees) ?? 0 };
    const code = readText(card.code);
    if (code !== undefined) payment.code = code;
    return payment;
  });
}

function parseSnapshotText(objectOrText: unknown): JsonObject | null {
  if (typeof objectOrText === "string") {
    try {
      const parsed: unknown = JSON.parse(objectOrText);
      return isObject(parsed) ? parsed : null;
    } catch {
      return null;
    }
  }
  return isObject(objectOrText) ? objectOrText : null;
}

/**
 * The stored snapshot with every default filled in, or null when it has no
 * numeric `subtotalRupees` (a text there rejects the whole snapshot, so that
 * documents fall back to the stored totals and the lines).
 */
export function parsePricingJson(objectOrText: unknown): SalePricing | null {
  const raw = parseSnapshotText(objectOrText);
  if (!raw || typeof raw.subtotalRupees !== "number" || !Number.isFinite(raw.subtotalRupees)) return null;
  const subtotalRupees = raw.subtotalRupees;
  const gstRupees = readNumber(raw.gstRupees) ?? 0;
  const defaultCgst = roundToPaise(gstRupees / 2);
  const pricing: SalePricing = {
    subtotalRupees,
    discountRupees: readNumber(raw.discountRupees) ?? 0,
    discountPercent: readNumber(raw.discountPercent) ?? 0,
    discountBasis: raw.discountBasis === "total" ? "total" : "subtotal",
    taxableRupees: readNumber(raw.taxableRupees) ?? subtotalRupees,
    gstRupees,
    cgstRupees: readNumber(raw.cgstRupees) ?? defaultCgst,
    sgstRupees: readNumber(raw.sgstRupees) ?? roundToPaise(gstRupees - defaultCgst),
    igstRupees: readNumber(raw.igstRupees) ?? 0,
    taxIncluded: raw.taxIncluded === true,
    taxRatePercent: readNumber(raw.taxRatePercent) ?? 0,
    roundOffRupees: readNumber(raw.roundOffRupees) ?? 0,
    manualGstRupees: readNumber(raw.manualGstRupees) ?? null,
  };

  const optionalNumbers = [
    "subtotalBeforeDiscountRupees",
    "catalogDiscountRupees",
    "afterCatalogDiscountRupees",
    "storeDiscountRupees",
    "manualDiscountRupees",
    "manualDiscountPercent",
    "offerDiscountRupees",
    "membershipDiscountRupees",
    "loyaltyRedeemedPoints",
    "loyaltyRedeemValueRupees",
    "walletPaymentRupees",
    "exchangeReturnRupees",
  ] as const;
  for (const field of optionalNumbers) {
    const value = readNumber(raw[field]);
    if (value !== undefined) pricing[field] = value;
  }

  const optionalTexts = [
    "placeOfSupply",
    "sellerStateCode",
    "buyerStateCode",
    "sellerGstin",
    "buyerGstin",
    "documentType",
    "membershipDiscountLabel",
  ] as const;
  for (const field of optionalTexts) {
    const value = readText(raw[field]);
    if (value !== undefined) pricing[field] = value;
  }

  if (raw.supplyType === "INTRA" || raw.supplyType === "INTER") pricing.supplyType = raw.supplyType;
  if (raw.manualDiscountMode === "percent" || raw.manualDiscountMode === "rupees") {
    pricing.manualDiscountMode = raw.manualDiscountMode;
  }
  if (typeof raw.showUpiQrOnInvoice === "boolean") pricing.showUpiQrOnInvoice = raw.showUpiQrOnInvoice;

  const catalogLineDiscountRupees = readNumberList(raw.catalogLineDiscountRupees);
  if (catalogLineDiscountRupees) pricing.catalogLineDiscountRupees = catalogLineDiscountRupees;
  const lineDiscountRupees = readNumberList(raw.lineDiscountRupees);
  if (lineDiscountRupees) pricing.lineDiscountRupees = lineDiscountRupees;
  if (Array.isArray(raw.taxLines)) pricing.taxLines = raw.taxLines.map(readTaxLine);

  const appliedOffers = readAppliedOffers(raw.appliedOffers);
  if (appliedOffers) pricing.appliedOffers = appliedOffers;
  const splitPayments = readSplitPayments(raw.splitPayments);
  if (splitPayments) pricing.splitPayments = splitPayments;
  const terminalPayment = readTerminalPayment(raw.terminalPayment);
  if (terminalPayment) pricing.terminalPayment = terminalPayment;
  const giftCardPayments = readGiftCardPayments(raw.giftCardPayments);
  if (giftCardPayments) pricing.giftCardPayments = giftCardPayments;
  if (isObject(raw.membershipSnapshot)) {
    const name = readText(raw.membershipSnapshot.name);
    pricing.membershipSnapshot = name === undefined ? {} : { name };
  }

  for (const field of ["upiVpa", "staffUpiId"] as const) {
    const value = readText(raw[field])?.trim();
    if (value) pricing[field] = value;
  }
  for (const field of ["upiPayeeName", "upiQrLabel"] as const) {
    const value = readText(raw[field]);
    if (value !== undefined) pricing[field] = value.trim() || null;
  }

  const gstA4Meta = parseGstA4Meta(raw.gstA4Meta);
  if (gstA4Meta) pricing.gstA4Meta = gstA4Meta;
  return pricing;
}

/** Priced line by line by the bill editor (catalogue discounts or tax lines). */
export function isLinePricedPricing(pricing: SalePricing): boolean {
  return (
    pricing.afterCatalogDiscountRupees !== undefined ||
    (pricing.catalogDiscountRupees ?? 0) > 0 ||
    (pricing.taxLines?.length ?? 0) > 0
  );
}

/** What the customer pays by the snapshot: its base, the round-off, less loyalty. */
export function pricingPayableRupees(pricing: SalePricing): number {
  const taxedRupees = pricing.taxableRupees + pricing.gstRupees;
  let baseRupees: number;
  if (isLinePricedPricing(pricing)) {
    // A percent store discount is already inside the lines; only a rupee
    // discount still comes off here.
    const storeRupees =
      pricing.manualDiscountMode === "rupees" ? (pricing.storeDiscountRupees ?? pricing.manualDiscountRupees ?? 0) : 0;
    baseRupees = Math.max(0, taxedRupees - storeRupees);
  } else if (pricing.discountBasis === "total") {
    baseRupees = Math.max(0, (pricing.taxIncluded ? pricing.subtotalRupees : taxedRupees) - pricing.discountRupees);
  } else {
    baseRupees = pricing.taxIncluded ? Math.max(0, pricing.subtotalRupees - pricing.discountRupees) : taxedRupees;
  }
  const loyaltyRupees = pricing.loyaltyRedeemValueRupees ?? 0;
  const returnedRupees = Math.max(0, pricing.exchangeReturnRupees ?? 0);
  return Math.max(0, roundToPaise(baseRupees + pricing.roundOffRupees - loyaltyRupees - returnedRupees));
}

/** The parts of a stored sale that its total is read from. */
export interface StoredSaleTotals {
  pricingJson?: unknown;
  totalPaise?: PaiseInput | null;
  itemsJson?: unknown;
  items?: unknown;
}

function storedLines(sale: StoredSaleTotals): unknown[] {
  if (Array.isArray(sale.itemsJson)) return sale.itemsJson;
  return Array.isArray(sale.items) ? sale.items : [];
}

/** round(100 x sum of qty x price) over the sale's lines. */
function lineSumPaise(sale: StoredSaleTotals): bigint {
  let sumRupees = 0;
  for (const line of storedLines(sale)) {
    if (!isObject(line)) continue;
    sumRupees += (readNumber(line.qty) ?? 0) * (readNumber(line.priceRupees) ?? 0);
  }
  return BigInt(Math.round(100 * sumRupees));
}

function storedTotalPaise(value: PaiseInput | null | undefined): bigint | null {
  if (value === null || value === undefined) return null;
  if (typeof value === "number" && !Number.isFinite(value)) return null;
  if (typeof value === "string") {
    const cleaned = value.replace(/,/g, "").trim();
    if (cleaned === "" || !Number.isFinite(Number(cleaned))) return null;
  }
  return toPaiseBigInt(value);
}

/**
 * A total charged with paise hidden before round-offs were stored: the sale
 * kept the whole-rupee total while its snapshot says round-off 0, so the
 * snapshot alone would give back the unrounded amount. Such a stored total is
 * what the customer paid and is kept.
 */
function isUnrecordedWholeRupeeRounding(storedPaise: bigint, payablePaise: bigint, pricing: SalePricing): boolean {
  if (pricing.roundOffRupees !== 0 || storedPaise % 100n !== 0n || payablePaise % 100n === 0n) return false;
  const roundedUp = (payablePaise + 50n) / 100n;
  return payablePaise >= 0n && storedPaise === roundedUp * 100n;
}

/** The total of a stored sale in paise, reconciled with its snapshot. */
export function saleTotalPaise(sale: StoredSaleTotals): string {
  const storedPaise = storedTotalPaise(sale.totalPaise);
  const pricing = parsePricingJson(sale.pricingJson);
  if (!pricing) return (storedPaise ?? lineSumPaise(sale)).toString();

  const payablePaise = BigInt(Math.round(100 * pricingPayableRupees(pricing)));
  if (storedPaise === null) return payablePaise.toString();
  const difference = storedPaise - payablePaise;
  if (difference >= -1n && difference <= 1n) return storedPaise.toString();
  if (difference > 100n) {
    const linesPaise = lineSumPaise(sale);
    const isUndiscountedLineSum =
      isLinePricedPricing(pricing) && linesPaise > 0n && storedPaise - linesPaise >= -1n && storedPaise - linesPaise <= 1n;
    return (isUndiscountedLineSum ? payablePaise : storedPaise).toString();
  }
  if (isUnrecordedWholeRupeeRounding(storedPaise, payablePaise, pricing)) return storedPaise.toString();
  return payablePaise.toString();
}
