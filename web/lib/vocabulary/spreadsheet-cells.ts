// The one way every CSV and spreadsheet the application writes keeps a cell
// from being read as a formula: a text that begins with = + - @, a tab or a
// carriage return gets a leading apostrophe, whether or not it spans several
// lines; so a ledger or party named "=HYPERLINK(...)" opens as the text it
// is. Amounts are not texts: a number, or the text of an amount written in
// a column of amounts ("-1250.50"), stays as it is so it reads as a number.
const FORMULA_LEAD = /^[=+\-@\t\r]/;
const PLAIN_NUMBER = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)$/;
const NEEDS_QUOTES = /[",\r\n]/;

export type SpreadsheetValue = string | number | null | undefined;

/** "text": anything a person may have typed; "amount": a figure the application formatted. */
export type SpreadsheetCellKind = "text" | "amount";

/** Whether a spreadsheet would take the text of a text cell for a formula. */
export function readsAsFormula(text: string): boolean {
  return FORMULA_LEAD.test(text);
}

/** The cell's text as it is written: escaped with a leading apostrophe when it would read as a formula. */
export function spreadsheetCellText(value: SpreadsheetValue, kind: SpreadsheetCellKind = "text"): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
  if (kind === "amount" && PLAIN_NUMBER.test(value)) return value;
  return readsAsFormula(value) ? `'${value}` : value;
}

export interface CsvFieldOptions {
  /** Quote every field (inner quotes doubled); otherwise only where needed. */
  quoteAll?: boolean;
  kind?: SpreadsheetCellKind;
}

/**
 * One CSV field: the escaped text, quoted (inner quotes doubled) when
 * `quoteAll`, when it holds a quote, comma or line break, or when it was
 * escaped.
 */
export function csvField(value: SpreadsheetValue, options: CsvFieldOptions = {}): string {
  const text = spreadsheetCellText(value, options.kind);
  const escaped = typeof value === "string" && text !== value;
  return options.quoteAll || escaped || NEEDS_QUOTES.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** Rows of fields joined by commas, rows by `newline`, without a final line break; `amountColumns` hold amounts. */
export function csvRows(
  rows: readonly (readonly SpreadsheetValue[])[],
  options: { quoteAll?: boolean; newline?: string; amountColumns?: readonly number[] } = {},
): string {
  const { quoteAll = false, newline = "\n", amountColumns = [] } = options;
  return rows
    .map((row) => row.map((cell, column) => csvField(cell, { quoteAll, kind: amountColumns.includes(column) ? "amount" : "text" })).join(","))
    .join(newline);
}
