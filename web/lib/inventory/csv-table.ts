// CSV and TSV text of the inventory import and export. Reading and writing go
// through papaparse; this module only decides the delimiter, trims cells,
// drops blank lines and turns papaparse's complaints into row errors, so that
// an import never changes a cell or a row without saying so. The same module
// runs in the stub server, which reads the sent text again.
import Papa from "papaparse";

export const CSV_TABLE_TEXTS = {
  notUtf8: "Save the file as CSV UTF-8 and choose it again.",
  unclosedQuote: (row: number) => `Row ${row}: a quoted cell is not closed — check the quote marks in this row`,
  badQuote: (row: number) => `Row ${row}: a quoted cell has text after its closing quote`,
  tooManyCells: (row: number, cells: number, columns: number) =>
    `Row ${row}: ${cells} cells but the header has ${columns} columns — quote cells that contain the separator`,
} as const;

export type CsvDelimiter = "\t" | ";" | ",";

export type CsvTable = string[][];

/** A table read from text: its rows (header first) and every row error, each "Row <n>: …". */
export interface CsvReading {
  rows: CsvTable;
  errors: string[];
}

const BOM = "\uFEFF";
const QUOTE = 0x22;
const SPACE = 0x20;
const TAB = 0x09;
const NEWLINE = 0x0a;
const RETURN = 0x0d;

function countOf(text: string, char: string): number {
  let count = 0;
  for (const each of text) if (each === char) count += 1;
  return count;
}

/**
 * The delimiter of a file from its first line: tab when there is one and no
 * fewer tabs than commas and semicolons (spreadsheets paste tabs), semicolon
 * only when it outnumbers commas, else comma.
 */
export function csvDelimiterOf(firstLine: string): CsvDelimiter {
  const tabs = countOf(firstLine, "\t");
  const semicolons = countOf(firstLine, ";");
  const commas = countOf(firstLine, ",");
  if (tabs > 0 && tabs >= commas && tabs >= semicolons) return "\t";
  if (semicolons > 0 && semicolons > commas) return ";";
  return ",";
}

/**
 * Spaces between a separator and an opening quote (`x, "Blue"`) are dropped,
 * so the quote opens the cell as the writer meant; papaparse would otherwise
 * keep the quotes as text and split a quoted "a, b" in two. Only the quote
 * state is tracked here; the cells themselves are papaparse's to read.
 */
function dropSpaceBeforeQuotes(text: string, delimiter: CsvDelimiter): string {
  // Most files have no such cell: leave them untouched without a scan.
  if (!/(^|[,;\t\n\r])[ \t]+"/.test(text)) return text;
  const pieces: string[] = [];
  let kept = 0;
  let inQuotes = false;
  let atCellStart = true;
  let spaceStart = -1;
  for (let index = 0; index < text.length; index += 1) {
    const char = text.charCodeAt(index);
    if (inQuotes) {
      if (char === QUOTE) {
        if (text.charCodeAt(index + 1) === QUOTE) index += 1;
        else inQuotes = false;
      }
      continue;
    }
    if (atCellStart && (char === SPACE || (char === TAB && delimiter !== "\t"))) {
      if (spaceStart < 0) spaceStart = index;
      continue;
    }
    if (atCellStart && char === QUOTE) {
      if (spaceStart >= 0) {
        pieces.push(text.slice(kept, spaceStart));
        kept = index;
      }
      inQuotes = true;
    }
    spaceStart = -1;
    atCellStart = char === delimiter.charCodeAt(0) || char === NEWLINE || char === RETURN;
  }
  pieces.push(text.slice(kept));
  return pieces.join("");
}

function firstFilledLine(text: string): string {
  for (let start = 0; start < text.length; ) {
    const end = text.indexOf("\n", start);
    const line = text.slice(start, end < 0 ? text.length : end);
    if (line.trim() !== "") return line;
    if (end < 0) break;
    start = end + 1;
  }
  return "";
}

function isBlankRecord(cells: readonly string[], delimiter: CsvDelimiter): boolean {
  // A blank line, or a line of tabs only: trimming the line would leave nothing.
  return cells.every((cell) => cell.trim() === "") && (cells.length === 1 || delimiter === "\t");
}

/**
 * Reads CSV or TSV text into trimmed cells. Blank lines are dropped; a quoted
 * cell may hold separators, doubled quotes and line breaks. Row numbers in
 * errors count the header as row 1 and skip dropped blank lines, as the
 * normalised text shows them.
 */
export function readCsvTable(input: string): CsvReading {
  const text = (input.startsWith(BOM) ? input.slice(1) : input).replace(/\r\n/g, "\n");
  const firstLine = firstFilledLine(text);
  if (firstLine === "") return { rows: [], errors: [] };
  const delimiter = csvDelimiterOf(firstLine);
  const parsed = Papa.parse<string[]>(dropSpaceBeforeQuotes(text, delimiter), {
    delimiter,
    newline: "\n",
    quoteChar: '"',
    escapeChar: '"',
    skipEmptyLines: false,
  });
  const rowNumberOf = new Map<number, number>();
  const rows: CsvTable = [];
  parsed.data.forEach((cells, index) => {
    if (isBlankRecord(cells, delimiter)) return;
    rows.push(cells.map((cell) => cell.trim()));
    rowNumberOf.set(index, rows.length);
  });
  const errors: string[] = [];
  const seen = new Set<number>();
  for (const error of parsed.errors) {
    if (error.type !== "Quotes" || error.row === undefined) continue;
    const row = rowNumberOf.get(error.row) ?? rows.length;
    if (seen.has(row)) continue;
    seen.add(row);
    errors.push(error.code === "MissingQuotes" ? CSV_TABLE_TEXTS.unclosedQuote(row) : CSV_TABLE_TEXTS.badQuote(row));
  }
  const columns = rows[0]?.length ?? 0;
  rows.forEach((cells, index) => {
    if (index === 0) return;
    const filled = cells.reduce((last, cell, position) => (cell !== "" ? position + 1 : last), 0);
    if (filled > columns) errors.push(CSV_TABLE_TEXTS.tooManyCells(index + 1, filled, columns));
  });
  errors.sort((left, right) => rowOf(left) - rowOf(right));
  return { rows, errors };
}

function rowOf(error: string): number {
  return Number(/^Row (\d+)/.exec(error)?.[1] ?? 0);
}

/**
 * A chosen file's text. Bytes that are not UTF-8 (a file saved in a legacy
 * code page) are refused rather than read with replacement characters, which
 * would change names without a word.
 */
export function decodeCsvBytes(bytes: ArrayBuffer | Uint8Array): { ok: true; text: string } | { ok: false; error: string } {
  try {
    const text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return { ok: true, text: text.startsWith(BOM) ? text.slice(1) : text };
  } catch {
    return { ok: false, error: CSV_TABLE_TEXTS.notUtf8 };
  }
}
