// Rupees and paise. Records carry whole paise (decimal text on the wire,
// bigint in memory); pricing works in rupees as doubles that are brought back
// to the paisa after every step that can leave more than two decimals.

export type PaiseInput = bigint | number | string;

/** The locale whose grouping (1,23,456.50) every amount is shown in. */
export const MONEY_LOCALE = "en-IN";
const CURRENCY = "INR";

const currencyFormats = new Map<string, Intl.NumberFormat>();

function currencyFormat(locale: string, minDigits: number, maxDigits: number): Intl.NumberFormat {
  const cacheKey = `${locale}|${minDigits}|${maxDigits}`;
  let format = currencyFormats.get(cacheKey);
  if (!format) {
    format = new Intl.NumberFormat(locale, {
      style: "currency",
      currency: CURRENCY,
      minimumFractionDigits: minDigits,
      maximumFractionDigits: maxDigits,
    });
    currencyFormats.set(cacheKey, format);
  }
  return format;
}

const plainFormats = new Map<number, Intl.NumberFormat>();

function plainFormat(digits: number): Intl.NumberFormat {
  let format = plainFormats.get(digits);
  if (!format) {
    format = new Intl.NumberFormat(MONEY_LOCALE, { minimumFractionDigits: digits, maximumFractionDigits: digits });
    plainFormats.set(digits, format);
  }
  return format;
}

/** A finite number, with -0 turned into 0 so that nothing prints as "-₹0". */
function finiteOrZero(value: number): number {
  return Number.isFinite(value) ? value + 0 : 0;
}

/**
 * floor(100x + 0.5) / 100 in double precision: halves go upwards (0.025 ->
 * 0.03, -0.025 -> -0.02), and a value such as 1.005, whose double lies just
 * below the half, goes down.
 */
export function roundToPaise(x: number): number {
  return finiteOrZero(Math.floor(100 * x + 0.5) / 100);
}

/** Text with thousands commas, or a number, as a double; NaN when not a number. */
function parseDecimal(value: number | string): number {
  if (typeof value === "number") return value;
  const cleaned = value.replace(/,/g, "").trim();
  return cleaned === "" ? Number.NaN : Number(cleaned);
}

/** round(100 x rupees), halves upwards; anything that is not a number gives 0. */
export function rupeesToPaise(rupees: number | string | null | undefined): bigint {
  if (rupees === null || rupees === undefined) return 0n;
  const value = parseDecimal(rupees);
  if (!Number.isFinite(value)) return 0n;
  return BigInt(Math.floor(100 * value + 0.5));
}

const WHOLE_NUMBER_TEXT = /^[-+]?\d+$/;

/**
 * Paise as a bigint: a whole-number text (commas allowed) is read exactly, at
 * any size; a number or a fractional text is rounded to the nearest paisa.
 * Anything that is not a number gives 0.
 */
export function toPaiseBigInt(paise: PaiseInput | null | undefined): bigint {
  if (paise === null || paise === undefined) return 0n;
  if (typeof paise === "bigint") return paise;
  if (typeof paise === "string") {
    const cleaned = paise.replace(/,/g, "").trim();
    if (WHOLE_NUMBER_TEXT.test(cleaned)) return BigInt(cleaned);
  }
  const value = parseDecimal(paise);
  return Number.isFinite(value) ? BigInt(Math.round(value)) : 0n;
}

/** Paise as rupees (paise / 100). */
export function paiseToRupees(paise: PaiseInput | null | undefined): number {
  return finiteOrZero(Number(toPaiseBigInt(paise)) / 100);
}

/** The exact decimal text of a paise amount in rupees ("-123456.50"). */
export function paiseDecimalText(paise: bigint): `${number}` {
  const negative = paise < 0n;
  const magnitude = negative ? -paise : paise;
  const whole = magnitude / 100n;
  const fraction = (magnitude % 100n).toString().padStart(2, "0");
  return `${negative ? "-" : ""}${whole}.${fraction}` as `${number}`;
}

/** Paise as a plain rupee number text, exact and without trailing zeros: 12345 gives "123.45", 100 gives "1". */
export function paiseToPlainRupees(paise: PaiseInput | null | undefined): string {
  return paiseDecimalText(toPaiseBigInt(paise)).replace(/\.?0+$/, "");
}

/** Basis points from a typed percent: round(100 x percent); nothing for what is not a number. */
export function percentToBps(percent: number | string | null | undefined): number | null {
  if (percent === null || percent === undefined) return null;
  const value = parseDecimal(percent);
  return Number.isFinite(value) ? Math.round(100 * value) : null;
}

/** "₹1,23,456.5": 0 to 2 fraction digits, Indian grouping, exact for any size. */
export function formatPaise(paise: PaiseInput | null | undefined, locale: string = MONEY_LOCALE): string {
  const exact = toPaiseBigInt(paise);
  return currencyFormat(locale, 0, 2).format(exact === 0n ? 0 : paiseDecimalText(exact));
}

export function formatRupees(rupees: number | string | null | undefined, locale: string = MONEY_LOCALE): string {
  return formatPaise(rupeesToPaise(rupees), locale);
}

/** The part of the invoice template that decides how money is shown. */
export interface MoneyDisplayTemplate {
  useDecimalPlaces?: boolean | null;
}

/**
 * Money on receipts and bill previews: exactly 2 fraction digits, or none when
 * the template hides paise (the platform rounds those half away from zero).
 */
export function formatInvoiceMoney(rupees: number, template?: MoneyDisplayTemplate | null): string {
  const digits = template?.useDecimalPlaces === false ? 0 : 2;
  return currencyFormat(MONEY_LOCALE, digits, digits).format(finiteOrZero(rupees));
}

/** Grouped number without a currency sign (1,23,456.50), for the A4 tax invoice. */
export function formatAmountPlain(value: number, digits = 2): string {
  return plainFormat(digits).format(finiteOrZero(value));
}

/** A quantity as a whole number when within 0.0005 of one, else up to 3 decimals. */
export function formatQty(qty: number): string {
  const value = finiteOrZero(qty);
  const nearest = Math.round(value);
  if (Math.abs(value - nearest) < 0.0005) return String(nearest + 0);
  return value.toFixed(3).replace(/0+$/, "").replace(/\.$/, "");
}

/** The negative (or zero) round-off that brings an amount down to a whole rupee. */
export function roundOffDown(amount: number): number {
  // The tiny nudge keeps 105.00 computed as 104.99999999 from losing a rupee.
  return roundToPaise(Math.floor(amount + 0.000000001) - amount);
}

export interface WholeRupeeTotal {
  roundOffRupees: number;
  totalRupees: number;
}

/**
 * Brings the amount before rounding to the total that is charged. With paise
 * shown the amount goes down to a whole rupee; with paise hidden it goes to
 * the nearest rupee, halves upwards. Either way the round-off is exactly
 * total - amount, so that every later reading of the stored pricing
 * (amount + round-off) gives back the total that was charged.
 */
export function applyWholeRupeeRule(
  amountBeforeRounding: number,
  useDecimalPlaces: boolean | null | undefined,
): WholeRupeeTotal {
  const amount = roundToPaise(amountBeforeRounding);
  if (useDecimalPlaces === false) {
    const totalRupees = Math.max(0, Math.floor(amount + 0.5));
    return { roundOffRupees: roundToPaise(totalRupees - amount), totalRupees };
  }
  const roundOffRupees = roundOffDown(amount);
  return { roundOffRupees, totalRupees: roundToPaise(Math.max(0, amount + roundOffRupees)) };
}

/** A percent above 0 takes that share of the base; else the rupees, clamped to 0..base. */
export function billDiscountAmount(percent: number, rupees: number, base: number): number {
  if (percent > 0) return roundToPaise(Math.min(base, (base * percent) / 100));
  const amount = Number.isFinite(rupees) ? rupees : 0;
  return roundToPaise(Math.min(base, Math.max(0, amount)));
}

/** A sort key as a number; a missing, empty or non-numeric key sorts last. */
function numericSortKey(key: unknown): number {
  if (typeof key === "bigint") return Number(key);
  if (typeof key === "number") return Number.isFinite(key) ? key : Number.POSITIVE_INFINITY;
  if (typeof key === "string" && key.trim() !== "") {
    const value = Number(key);
    return Number.isFinite(value) ? value : Number.POSITIVE_INFINITY;
  }
  return Number.POSITIVE_INFINITY;
}

/** A new array in ascending order of the numeric key; ties go to the tie-break. */
export function sortByNumericKey<T>(
  items: readonly T[],
  keyOf: (item: T) => unknown,
  tieBreak?: (a: T, b: T) => number,
): T[] {
  const keyed = items.map((item) => ({ item, key: numericSortKey(keyOf(item)) }));
  keyed.sort((a, b) => {
    if (a.key !== b.key) return a.key < b.key ? -1 : 1;
    return tieBreak ? tieBreak(a.item, b.item) : 0;
  });
  return keyed.map((entry) => entry.item);
}

/** The smallest sell price in paise; Infinity for no variant with a price. */
export function minSellPaise(variants: readonly { sellPaise?: unknown }[]): number {
  let smallest = Number.POSITIVE_INFINITY;
  for (const variant of variants) smallest = Math.min(smallest, numericSortKey(variant.sellPaise));
  return smallest;
}
