// Barcode texts as shops type, store, print and scan them, and the 12-digit
// barcode that lets a printed bill be scanned back.
import { recordOf, recordText } from "@/lib/money/loose-numbers";
import { normalizeCostCode } from "@/lib/money/cost-code";

export const SHOP_BARCODE_MAX_LENGTH = 64;

export type BarcodeFormat = "EAN13" | "CODE128";

export interface BarcodePrintPayload {
  format: BarcodeFormat;
  value: string;
}

type BillKind = "TAX" | "RETAIL";

const DEFAULT_SERIES_DIGIT = 1;

/** Trimmed, with every white-space character removed. */
export function cleanShopBarcode(code: unknown): string {
  return recordText(code).trim().replace(/\s+/g, "");
}

export function shopBarcodeForStorage(code: unknown): string {
  return cleanShopBarcode(code).slice(0, SHOP_BARCODE_MAX_LENGTH);
}

/** The EAN-13 check: weights 1 and 3 from the left over the first 12 digits. */
export function ean13CheckDigit(first12: string): number {
  let sum = 0;
  for (let index = 0; index < 12; index += 1) sum += Number(first12.charAt(index)) * (index % 2 === 0 ? 1 : 3);
  return (10 - (sum % 10)) % 10;
}

export function isValidEan13(value: string): boolean {
  return /^\d{13}$/.test(value) && ean13CheckDigit(value) === Number(value.charAt(12));
}

/**
 * EAN-13 only for 13 digits whose check digit is right: a printer or library
 * that recomputes a wrong check digit would print a code that no longer scans
 * back to the item, so such codes print as Code 128, digit for digit.
 */
export function shopBarcodePrintPayload(code: unknown): BarcodePrintPayload {
  const value = cleanShopBarcode(code).slice(0, SHOP_BARCODE_MAX_LENGTH);
  return { format: isValidEan13(value) ? "EAN13" : "CODE128", value };
}

/** A code of 1 to 4 letters or digits followed by "890..." loses that store prefix. */
export function stripStorePrefix(code: unknown): string {
  const cleaned = cleanShopBarcode(code);
  const match = /^[A-Za-z0-9]{1,4}(890\d*)$/.exec(cleaned);
  return match?.[1] ?? cleaned;
}

/** Adds the store's prefix to a code, or takes it (or any store prefix) off. */
export function applyStorePrefix(code: unknown, storeCode: unknown, withPrefix: boolean): string {
  const prefix = normalizeCostCode(storeCode);
  const cleaned = cleanShopBarcode(code);
  if (withPrefix) {
    if (!prefix) return recordText(code);
    return cleaned.toUpperCase().startsWith(prefix) ? cleaned : prefix + cleaned;
  }
  if (prefix && cleaned.toUpperCase().startsWith(prefix)) return cleaned.slice(prefix.length);
  return stripStorePrefix(cleaned);
}

export function barcodesEquivalentForLookup(left: unknown, right: unknown): boolean {
  const a = cleanShopBarcode(left);
  const b = cleanShopBarcode(right);
  if (!a || !b) return false;
  if (a.toLowerCase() === b.toLowerCase()) return true;
  return stripStorePrefix(a).toLowerCase() === stripStorePrefix(b).toLowerCase();
}

function seriesDigitOf(value: number): number {
  if (!Number.isFinite(value)) return DEFAULT_SERIES_DIGIT;
  return Math.min(9, Math.max(0, Math.trunc(value)));
}

/** The ten digits a bill's barcode carries of its number: the last ten of its digits, zero-padded; "" when it has none. */
export function billBarcodeNumberDigits(billNumber: unknown): string {
  const digits = recordText(billNumber).replace(/\D/g, "");
  return digits === "" ? "" : digits.slice(-10).padStart(10, "0");
}

/** "<d>0" + 10 digits for a tax bill, "0<d>" + 10 digits for a retail bill. */
export function billBarcodeValue(billNumber: unknown, invoiceKind: BillKind = "TAX", seriesDigit: number = DEFAULT_SERIES_DIGIT): string {
  const digit = seriesDigitOf(seriesDigit);
  const prefix = invoiceKind === "RETAIL" ? `0${digit}` : `${digit}0`;
  return prefix + (billBarcodeNumberDigits(billNumber) || "0".repeat(10));
}

export function isBillBarcodeValue(text: unknown): boolean {
  const digits = recordText(text).replace(/\D/g, "");
  return /^(\d0|0\d)\d{10}$/.test(digits);
}

/**
 * Whether a scanned bill barcode is this bill's: twelve digits in its kind's
 * series ("<d>0" tax, "0<d>" retail) ending in the last ten digits of its
 * number. The series digit itself is not compared: the shop may have changed
 * it since the bill was printed.
 */
export function billBarcodeNamesBill(code: unknown, billNumber: unknown, invoiceKind: BillKind = "TAX"): boolean {
  const scanned = recordText(code).trim();
  if (!/^\d{12}$/.test(scanned) || !isBillBarcodeValue(scanned)) return false;
  const kindFits = invoiceKind === "RETAIL" ? scanned[0] === "0" : scanned[1] === "0";
  const digits = billBarcodeNumberDigits(billNumber);
  return kindFits && digits !== "" && digits === scanned.slice(2);
}

/** The organisation settings' `shop` part. */
export function shopSettingsOf(orgSettings: unknown): Record<string, unknown> | null {
  return recordOf(recordOf(orgSettings)?.shop);
}

export function billBarcodeSeriesDigit(shopSettings: unknown): number {
  const shop = recordOf(shopSettings);
  const own = shop?.billBarcodeSeriesDigit;
  const nested = recordOf(shop?.invoice)?.billBarcodeSeriesDigit;
  const value = typeof own === "number" ? own : typeof nested === "number" ? nested : DEFAULT_SERIES_DIGIT;
  return seriesDigitOf(value);
}
