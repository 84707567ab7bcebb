// Per-line discount rows that receipts and previews show under each line. They
// only explain the bill: the amounts charged come from the pricing itself.
import { roundToPaise } from "@/lib/money/money";
import type { ManualDiscountMode, SalePricing } from "@/lib/money/sale-pricing";

export interface DiscountSpreadLine {
  qty: number;
  priceRupees: number;
  /** Lines such as a membership fee or a returned item take no bill discount. */
  skipBillDiscounts?: boolean;
}

export interface LineDiscountRow {
  qty: number;
  priceRupees: number;
  originalLineRupees: number;
  lineDiscountRupees: number;
  discountedLineRupees: number;
  discountedUnitRupees: number;
}

function lineAmount(line: DiscountSpreadLine): number {
  return roundToPaise(line.qty * line.priceRupees);
}

function discountRow(line: DiscountSpreadLine, discountRupees: number): LineDiscountRow {
  const originalLineRupees = lineAmount(line);
  const discountedLineRupees = roundToPaise(Math.max(0, originalLineRupees - discountRupees));
  return {
    qty: line.qty,
    priceRupees: line.priceRupees,
    originalLineRupees,
    lineDiscountRupees: discountRupees,
    discountedLineRupees,
    discountedUnitRupees: line.qty === 0 ? 0 : discountedLineRupees / line.qty,
  };
}

/**
 * A bill discount shared over the lines in proportion to their amounts; the
 * last eligible line takes what is left so that the rows add up to the discount.
 */
export function spreadBillDiscount(lines: readonly DiscountSpreadLine[], rupees: number): LineDiscountRow[] {
  const discount = roundToPaise(Math.max(0, Number.isFinite(rupees) ? rupees : 0));
  const eligible = lines.map((line) => !line.skipBillDiscounts);
  let baseSum = 0;
  lines.forEach((line, index) => {
    if (eligible[index]) baseSum += lineAmount(line);
  });
  const base = roundToPaise(baseSum);
  if (discount === 0 || base === 0) return lines.map((line) => discountRow(line, 0));

  const lastEligible = eligible.lastIndexOf(true);
  let spread = 0;
  return lines.map((line, index) => {
    if (!eligible[index]) return discountRow(line, 0);
    const amount = lineAmount(line);
    const share =
      index === lastEligible
        ? roundToPaise(Math.min(amount, discount - spread))
        : roundToPaise(Math.min(amount, (amount / base) * discount));
    spread += share;
    return discountRow(line, share);
  });
}

/** Rows from a stored per-line list, each clamped to 0..its line's amount. */
export function lineDiscountsFromStored(
  lines: readonly DiscountSpreadLine[],
  perLineRupees: readonly number[],
): LineDiscountRow[] {
  return lines.map((line, index) => {
    if (line.skipBillDiscounts) return discountRow(line, 0);
    const stored = perLineRupees[index];
    const value = typeof stored === "number" && Number.isFinite(stored) ? stored : 0;
    return discountRow(line, roundToPaise(Math.min(lineAmount(line), Math.max(0, value))));
  });
}

export interface SpreadLineDiscountsOptions {
  /** Off when the bill shows no per-line hints at all. */
  hintsEnabled: boolean;
  /** The bill's whole discount; 0 means nothing to explain. */
  billDiscountRupees: number;
  manualDiscountMode?: ManualDiscountMode | null;
  /** The store discount in rupees when it was given as a percent. */
  percentManualDiscountRupees?: number;
  storedLineDiscountRupees?: readonly number[];
  offerLineDiscountRupees?: readonly number[];
}

/** Chooses the most exact source of per-line rows the bill has, or none. */
export function spreadLineDiscounts(
  lines: readonly DiscountSpreadLine[],
  options: SpreadLineDiscountsOptions,
): LineDiscountRow[] | null {
  if (!options.hintsEnabled || !(options.billDiscountRupees > 0)) return null;
  const offers = options.offerLineDiscountRupees;
  const hasOfferLines = offers?.some((value) => value > 0) ?? false;
  if (options.manualDiscountMode === "rupees" && !hasOfferLines) return null;

  const stored = options.storedLineDiscountRupees;
  if (stored && stored.length === lines.length) return lineDiscountsFromStored(lines, stored);

  const percentRupees = options.manualDiscountMode === "percent" ? (options.percentManualDiscountRupees ?? 0) : 0;
  if (offers && offers.length === lines.length) {
    const manualRows = spreadBillDiscount(lines, percentRupees);
    const combined = offers.map((offer, index) => (offer || 0) + (manualRows[index]?.lineDiscountRupees ?? 0));
    return lineDiscountsFromStored(lines, combined);
  }
  if (percentRupees > 0) return spreadBillDiscount(lines, percentRupees);
  return null;
}

/** Whether the bill has any discount worth explaining line by line. */
export function hasLineDiscountHints(
  pricing: SalePricing | null | undefined,
  manualMode?: ManualDiscountMode | null,
  offerRupees?: number,
  catalogRupees?: number,
): boolean {
  const catalog = catalogRupees ?? pricing?.catalogDiscountRupees ?? 0;
  const offer = offerRupees ?? pricing?.offerDiscountRupees ?? 0;
  if (catalog > 0 || offer > 0) return true;
  if ((pricing?.membershipDiscountRupees ?? 0) > 0.004) return true;
  if (pricing?.lineDiscountRupees?.some((value) => value > 0.004)) return true;
  if (manualMode === "percent") return true;
  if (manualMode !== undefined && manualMode !== null) return false;
  if (!pricing || pricing.manualDiscountMode === "rupees") return false;
  return (
    pricing.manualDiscountMode === "percent" ||
    (pricing.manualDiscountPercent ?? 0) > 0 ||
    pricing.discountPercent > 0
  );
}
