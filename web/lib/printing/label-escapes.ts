// Record text and barcode values inside printer-language fields. In ZPL a
// "^" or "~" anywhere starts a command, so such characters travel as ^FH hex
// escapes; in TSPL a double quote would close the quoted value, so it travels
// as the language's \["] escape. Either way the field always ends where the
// encoder ends it.

const ZPL_HEX_INDICATOR = "_";
const ZPL_NEEDS_HEX = /[\^~]|[^\x20-\x7e]/;
const ZPL_HEXED = /[\^~_]|[^\x20-\x7e]/gu;

function hexBytes(char: string): string {
  let out = "";
  for (const byte of new TextEncoder().encode(char)) {
    out += ZPL_HEX_INDICATOR + byte.toString(16).toUpperCase().padStart(2, "0");
  }
  return out;
}

/**
 * The field data of a ZPL field: "^FD<data>" when the text is safe as it is,
 * else "^FH^FD<data>" with "^", "~", "_" and anything outside printable ASCII
 * written as "_XX" hex bytes.
 */
export function zplFieldData(text: string): string {
  if (!ZPL_NEEDS_HEX.test(text)) return `^FD${text}`;
  return `^FH^FD${text.replace(ZPL_HEXED, hexBytes)}`;
}

/**
 * Code 128 data for ^BC: ">" starts a subset invocation there, so a literal
 * one is written as its invocation ">0"; the rest as any field.
 */
export function zplCode128Data(value: string): string {
  const data = zplFieldData(value);
  const prefix = data.startsWith("^FH") ? "^FH^FD" : "^FD";
  return prefix + data.slice(prefix.length).replace(/>/g, ">0");
}

const TSPL_QUOTE = /"/g;

/** A TSPL quoted value: the text between double quotes, inner quotes as \["]. */
export function tsplQuoted(text: string): string {
  return `"${text.replace(TSPL_QUOTE, '\\["]')}"`;
}

const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;

export const LABEL_ESCAPE_TEXTS = {
  unprintableBarcode: (value: string) =>
    `The barcode "${value}" has characters a label printer cannot print: use letters, digits and symbols only.`,
} as const;

/**
 * A TSPL barcode value, quoted. TSPL has no escape for bytes outside
 * printable ASCII, and changing the value would print another code, so such a
 * value is refused with a clear error instead of being sent raw.
 */
export function tsplBarcodeValue(value: string): string {
  if (!PRINTABLE_ASCII.test(value)) throw new Error(LABEL_ESCAPE_TEXTS.unprintableBarcode(value));
  return tsplQuoted(value);
}
