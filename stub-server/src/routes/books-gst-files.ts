// The return files' bytes: a one-page text PDF and a one-sheet XLSX, each listing
// label and figure lines. Small on purpose: the stub only has to hand out files that open.
import { buildWorkbook } from "../workbook.js";

/** Characters that WinAnsi encodes as their own code point (printable ASCII and Latin-1). */
const WIN_ANSI_SAME = /[\x20-\x7e\xa0-\xff]/;
/** WinAnsi characters outside Latin-1 that the return files use (dashes, quotes, bullet, ellipsis). */
const WIN_ANSI_EXTRA: Readonly<Record<string, number>> = { "\u2013": 0x96, "\u2014": 0x97, "\u2018": 0x91, "\u2019": 0x92, "\u201c": 0x93, "\u201d": 0x94, "\u2022": 0x95, "\u2026": 0x85 };

/**
 * A line as a PDF string in the font's WinAnsi encoding: the separators of a
 * title (" · ", " — ") print as themselves; only a character the standard
 * fonts have no glyph for is written as "?".
 */
function pdfText(value: string): string {
  let text = "";
  for (const char of value) {
    const code = WIN_ANSI_SAME.test(char) ? char.charCodeAt(0) : (WIN_ANSI_EXTRA[char] ?? 0x3f);
    const byte = String.fromCharCode(code);
    text += byte === "\\" || byte === "(" || byte === ")" ? `\\${byte}` : byte;
  }
  return text;
}

export function pdfOf(title: string, lines: readonly FileLine[]): Buffer {
  const shown = [title, "", ...lines.slice(0, 45).map(([label, value]) => `${label}: ${value}`)];
  const text = shown.map((line, index) => `BT /F1 10 Tf 40 ${800 - index * 16} Td (${pdfText(line)}) Tj ET`).join("\n");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${Buffer.byteLength(text, "latin1")} >>\nstream\n${text}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  ];
  let body = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((object, index) => {
    offsets.push(Buffer.byteLength(body, "latin1"));
    body += `${index + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = Buffer.byteLength(body, "latin1");
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`).join("")}`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, "latin1");
}

const WHOLE = /^-?\d+$/;
/** Fields that hold an amount in paise: "...Paise" and the tax heads of a liability, credit or settlement. */
const AMOUNT_FIELD = /Paise(\.|$)|(^|\.)(liability|itcAvailable|netPayable|eligibleItc)(\.|$)/;

export type FileLine = readonly [string, string | number];

/**
 * A figure as a spreadsheet cell: a number stays a number, and so does an
 * amount in paise (written as digits in the return's JSON); every other text
 * stays text, so the period "032026" or a GSTIN keeps its digits as they are.
 */
export function xlsxCell(label: string, value: string | number): string | number {
  if (typeof value === "number") return value;
  return AMOUNT_FIELD.test(label) && WHOLE.test(value) && value.length < 16 ? Number(value) : value;
}

/** One sheet named after the return: a "Field" / "Value" header, then a row per line. */
export function xlsxOf(sheetName: string, lines: readonly FileLine[]): Buffer {
  return buildWorkbook(sheetName.slice(0, 31), [["Field", "Value"], ...lines.map(([label, value]) => [label, xlsxCell(label, value)])]);
}
