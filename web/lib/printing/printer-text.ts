// Small text and byte helpers shared by every printer language (receipts,
// labels, cards). Whatever goes to a printer as text passes through
// `toPrintableAscii`, so record text can never carry control bytes or
// characters the printer's code page would print as garbage.

const COMBINING_MARKS = /[\u0300-\u036f]/g;
const NOT_PRINTABLE_ASCII = /[^\x20-\x7e]/g;
const WHITE_SPACE_RUN = /\s+/g;
const CUT_MARK = "...";

/**
 * `text` as printable ASCII (0x20..0x7E): accents dropped, anything else a
 * space, runs of white space one space, trimmed. With `max`, a longer text is
 * cut to its first `max - 3` characters and "..." so the result is never
 * longer than `max` (a printer has no glyph for "…").
 */
export function toPrintableAscii(text: string, max?: number): string {
  const plain = String(text ?? "")
    .normalize("NFKD")
    .replace(COMBINING_MARKS, "")
    .replace(NOT_PRINTABLE_ASCII, " ")
    .replace(WHITE_SPACE_RUN, " ")
    .trim();
  if (max === undefined || !Number.isFinite(max)) return plain;
  const limit = Math.max(0, Math.floor(max));
  if (plain.length <= limit) return plain;
  if (limit <= CUT_MARK.length) return plain.slice(0, limit);
  return plain.slice(0, limit - CUT_MARK.length) + CUT_MARK;
}

/** `char` repeated `n` times, at least once. */
export function repeatChar(char: string, n: number): string {
  const count = Number.isFinite(n) ? Math.max(1, Math.floor(n)) : 1;
  return char.repeat(count);
}

/**
 * One fixed-width line with `left` at the start and `right` at the end. When
 * both do not fit, the left side gives way (the right side is usually an
 * amount) and the line is never wider than `width`.
 */
export function twoColumnLine(left: string, right: string, width: number): string {
  const columns = Number.isFinite(width) ? Math.max(0, Math.floor(width)) : 0;
  const l = toPrintableAscii(left);
  const r = toPrintableAscii(right);
  const gap = columns - l.length - r.length;
  if (gap >= 1) return l + " ".repeat(gap) + r;
  if (gap === 0) return l + r;
  const kept = l.slice(0, Math.max(1, columns - r.length - 1));
  return `${kept} ${r}`.slice(0, columns);
}

const BASE64_ALPHABET = new TextEncoder().encode("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
const BASE64_PAD = 0x3d;

/**
 * Standard padded Base64 of `bytes` — the one encoder of the app (printer
 * streams, PDFs, shop snapshots). Encoded straight into ASCII bytes: going
 * through a "binary string" for btoa costs more than the rest of a snapshot
 * save put together once it reaches megabytes.
 */
export function bytesToBase64(bytes: Uint8Array): string {
  const encoded = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  let out = 0;
  let index = 0;
  for (; index + 2 < bytes.length; index += 3) {
    const group = (bytes[index] << 16) | (bytes[index + 1] << 8) | bytes[index + 2];
    encoded[out++] = BASE64_ALPHABET[group >> 18];
    encoded[out++] = BASE64_ALPHABET[(group >> 12) & 63];
    encoded[out++] = BASE64_ALPHABET[(group >> 6) & 63];
    encoded[out++] = BASE64_ALPHABET[group & 63];
  }
  const remaining = bytes.length - index;
  if (remaining > 0) {
    const group = (bytes[index] << 16) | (remaining === 2 ? bytes[index + 1] << 8 : 0);
    encoded[out++] = BASE64_ALPHABET[group >> 18];
    encoded[out++] = BASE64_ALPHABET[(group >> 12) & 63];
    encoded[out++] = remaining === 2 ? BASE64_ALPHABET[(group >> 6) & 63] : BASE64_PAD;
    encoded[out++] = BASE64_PAD;
  }
  return new TextDecoder().decode(encoded);
}
