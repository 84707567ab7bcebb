// How a scanned or typed code is cleaned, and whether it reads as a barcode
// rather than a product name.

/** Trimmed, without a trailing carriage return, and without a Code 39 "*...*" wrapper. */
export function normalizeScanCode(text: string | null | undefined): string {
  let code = (text ?? "").trim().replace(/\r$/, "").trim();
  if (code.length > 2 && code.startsWith("*") && code.endsWith("*")) code = code.slice(1, -1).trim();
  return code;
}

const ALL_DIGITS_LONG = /^\d{8,}$/;
const LETTER_PREFIX_DIGITS = /^[A-Za-z]{1,4}\d{8,}$/;
const SHORT_DIGITS = /^\d{4,}$/;
const CODE_LIKE = /^[A-Za-z0-9][A-Za-z0-9._*-]{2,}$/;
const ONLY_LETTERS = /^[A-Za-z]+$/;
/** A word of letters only this long or longer is still taken as a code (e.g. a letter SKU). */
const LETTER_CODE_MIN_LENGTH = 12;

/** A code rather than a name: no white space, and digits or a code-like run of characters. */
export function looksLikeBarcode(text: string | null | undefined): boolean {
  const code = normalizeScanCode(text);
  if (code === "" || /\s/.test(code)) return false;
  if (ALL_DIGITS_LONG.test(code) || LETTER_PREFIX_DIGITS.test(code) || SHORT_DIGITS.test(code)) return true;
  if (!CODE_LIKE.test(code)) return false;
  return !(ONLY_LETTERS.test(code) && code.length < LETTER_CODE_MIN_LENGTH);
}
