// What each line of a bill was charged, and the bill's total, read back from
// the pricing snapshot stored with it. Receipts, tax invoices, returns and the
// bill editor all read lines through here so that they never disagree.
import { numberOrZero } from "@/lib/money/loose-numbers";
import { pricingPayableRupees, type SalePricing } from "@/lib/money/sale-pricing";
import { roundToPaise, toPaiseBigInt } from "@/lib/money/money";

/** The id of the cart's membership-fee line. */
export const MEMBERSHIP_LINE_ID = "__membership_upsell__";

const LINE_AMOUNT_TEXTS = {
  offHint: (amount: string) => `off ${amount}`,
} as const;

/** Tolerances: a paisa of float noise, and two paise of rounding between stored totals. */
const NOISE_RUPEES = 0.004;
const TOTAL_TOLERANCE_RUPEES = 0.02;

/** The fields of a bill line that amounts are read from. */
export interface AmountLine {
  id?: unknown;
  qty?: unknown;
  priceRupees?: unknown;
  skipBillDiscounts?: unknown;
  lineRole?: unknown;
}

export function lineGrossRupees(line: AmountLine): number {
  return roundToPaise(numberOrZero(line.qty) * numberOrZero(line.priceRupees));
}

export function isExchangeInLine(line: AmountLine): boolean {
  return line.lineRole === "EXCHANGE_IN";
}

/** A line that takes the bill's discounts and tax lines: not a fee, not a returned item. */
export function isBillableLine(line: AmountLine): boolean {
  return line.skipBillDiscounts !== true && line.id !== MEMBERSHIP_LINE_ID && !isExchangeInLine(line);
}

/**
 * The entry of a per-line array that belongs to the line at `position`. Arrays
 * with an entry for every line are read by position: a longer one also holds
 * lines the saved bill does not list (a membership fee bought on it, priced
 * after the product lines). Shorter ones were stored per billable line and are
 * mapped back by counting billable lines in order.
 */
export function billableEntry<T>(values: readonly T[] | undefined, lines: readonly AmountLine[], position: number): T | undefined {
  if (!values || values.length === 0) return undefined;
  if (values.length >= lines.length) return values[position];
  const line = lines[position];
  if (!line || !isBillableLine(line)) return undefined;
  let index = 0;
  for (let at = 0; at < position; at += 1) {
    const before = lines[at];
    if (before && isBillableLine(before)) index += 1;
  }
  return values[index];
}

/** What a line was charged after the bill's discounts (and with its tax), from the pricing snapshot. */
export function lineNetRupees(
  line: AmountLine,
  position: number,
  pricing: SalePricing | null | undefined,
  lines: readonly AmountLine[],
): number {
  const gross = lineGrossRupees(line);
  if (line.skipBillDiscounts === true || line.id === MEMBERSHIP_LINE_ID || !pricing) return gross;
  const taxLine = billableEntry(pricing.taxLines, lines, position);
  if (taxLine) {
    const net = roundToPaise(taxLine.taxableRupees + taxLine.gstRupees);
    return net <= NOISE_RUPEES && gross > NOISE_RUPEES ? gross : net;
  }
  const catalogLines = pricing.catalogLineDiscountRupees;
  if ((catalogLines && catalogLines.length > 0) || (pricing.catalogDiscountRupees ?? 0) > 0) {
    return roundToPaise(Math.max(0, gross - (billableEntry(catalogLines, lines, position) ?? 0)));
  }
  const lineDiscounts = pricing.lineDiscountRupees;
  const lineDiscount = lineDiscounts?.length === lines.length ? (lineDiscounts[position] ?? 0) : 0;
  if (lineDiscount > NOISE_RUPEES) return roundToPaise(Math.max(0, gross - lineDiscount));
  return gross;
}

function linesGrossRupees(lines: readonly AmountLine[]): number {
  let sum = 0;
  for (const line of lines) sum += numberOrZero(line.qty) * numberOrZero(line.priceRupees);
  return roundToPaise(sum);
}

/** The stored total in rupees; null when none is stored or it is not a number. */
function storedTotalRupees(totalPaise: unknown): number | null {
  if (typeof totalPaise === "bigint") return Number(totalPaise) / 100;
  if (typeof totalPaise === "number") return Number.isFinite(totalPaise) ? Number(toPaiseBigInt(totalPaise)) / 100 : null;
  if (typeof totalPaise !== "string") return null;
  const cleaned = totalPaise.replace(/,/g, "").trim();
  if (cleaned === "" || !Number.isFinite(Number(cleaned))) return null;
  return Number(toPaiseBigInt(cleaned)) / 100;
}

/**
 * A stored total equal to the undiscounted line sum while the snapshot records
 * a discount: the sale kept its list total, and the snapshot is the truth.
 */
function isExplainedTotal(pricing: SalePricing, gross: number, storedRupees: number): boolean {
  const discounts = [
    pricing.catalogDiscountRupees,
    pricing.storeDiscountRupees,
    pricing.manualDiscountRupees,
    pricing.offerDiscountRupees,
    pricing.membershipDiscountRupees,
    pricing.discountRupees,
  ];
  return (
    gross > 0 &&
    discounts.some((value) => (value ?? 0) > 0) &&
    Math.abs(storedRupees - gross) <= TOTAL_TOLERANCE_RUPEES &&
    gross <= pricing.subtotalRupees + TOTAL_TOLERANCE_RUPEES &&
    !((pricing.membershipEnrollmentFeeRupees ?? 0) > 0)
  );
}

/**
 * The snapshot brought in line with the lines and the stored total: a
 * membership fee the lines carry but the snapshot missed is booked, and a
 * stored total above the snapshot's payable amount that nothing explains is
 * added to the taxable amount.
 */
export function reconcilePricing(
  pricing: SalePricing | null | undefined,
  lines: readonly AmountLine[],
  totalPaise: unknown,
): SalePricing | null {
  if (!pricing) return null;
  const reconciled: SalePricing = { ...pricing };
  // Tax lines whose GST is not the bill's are not its record (an answer's
  // snapshot laid over the editor's own lines): the bill's recorded totals and
  // halves are what every paper states, so such lines are not read.
  const taxLines = pricing.taxLines ?? [];
  if (taxLines.length > 0) {
    const linesGst = roundToPaise(taxLines.reduce((sum, line) => sum + line.gstRupees, 0));
    if (Math.abs(linesGst - pricing.gstRupees) > NOISE_RUPEES) delete reconciled.taxLines;
  }
  const gross = linesGrossRupees(lines);
  const recordedGross = pricing.subtotalBeforeDiscountRupees ?? pricing.afterCatalogDiscountRupees ?? pricing.subtotalRupees;
  if (gross - recordedGross > TOTAL_TOLERANCE_RUPEES) {
    const fee = roundToPaise(gross - recordedGross);
    reconciled.membershipEnrollmentFeeRupees = fee;
    reconciled.subtotalBeforeDiscountRupees = gross;
    if (reconciled.afterCatalogDiscountRupees !== undefined) {
      reconciled.afterCatalogDiscountRupees = roundToPaise(reconciled.afterCatalogDiscountRupees + fee);
    }
    reconciled.subtotalRupees = roundToPaise(reconciled.subtotalRupees + fee);
    reconciled.taxableRupees = roundToPaise(reconciled.taxableRupees + fee);
  }
  const stored = storedTotalRupees(totalPaise);
  if (stored !== null) {
    const payable = pricingPayableRupees(reconciled);
    if (stored - payable > TOTAL_TOLERANCE_RUPEES && !isExplainedTotal(reconciled, gross, stored)) {
      reconciled.taxableRupees = roundToPaise(reconciled.taxableRupees + (stored - payable));
    }
  }
  return reconciled;
}

export interface DocumentTotalInput {
  pricing: SalePricing | null | undefined;
  totalPaise: unknown;
  lines: readonly AmountLine[];
  linePayRupees: readonly number[];
}

/** The total a bill document prints: the snapshot's payable amount unless the stored total overrules it. */
export function documentTotalRupees({ pricing, totalPaise, lines, linePayRupees }: DocumentTotalInput): number {
  const stored = storedTotalRupees(totalPaise);
  let total: number;
  if (pricing) {
    total = pricingPayableRupees(pricing);
    if (
      stored !== null &&
      Math.abs(stored - total) > TOTAL_TOLERANCE_RUPEES &&
      !isExplainedTotal(pricing, linesGrossRupees(lines), stored)
    ) {
      total = stored;
    }
  } else {
    total = stored ?? 0;
  }
  // An exchange whose returned goods cover the bill is paid nothing: its
  // zero is the balance, not a missing total.
  if (total <= NOISE_RUPEES && !((pricing?.exchangeReturnRupees ?? 0) > 0)) {
    const paySum = roundToPaise(linePayRupees.reduce((sum, value) => sum + value, 0));
    if (paySum > NOISE_RUPEES) return paySum;
  }
  return roundToPaise(total);
}

/** "off 20" for a whole amount, "off 12.50" otherwise; nothing for a paisa or less. */
export function offHintText(rupees: number): string | null {
  if (!Number.isFinite(rupees) || rupees <= NOISE_RUPEES) return null;
  const amount = roundToPaise(rupees);
  return LINE_AMOUNT_TEXTS.offHint(Number.isInteger(amount) ? String(amount) : amount.toFixed(2));
}
