// The opening-balance import: a trial balance pasted from another accounting
// program (account, debit, credit per line) read into preview rows, and the
// journal built from the rows the user mapped to ledger codes. A line with
// commas is read as CSV, so a quoted "1,50,000" stays one field; a line with
// tabs is split at the tabs; thousands commas are removed from the amounts
// afterwards. An amount that does not read as a number marks its row, which
// is then never posted (not even as 0).
import { rupeesToPaise } from "../money/money";

import { paiseTwoDecimals, type JournalLineRequest, type JournalRequest } from "./journal-entry";

export const OPENING_IMPORT_TEXTS = {
  noRows: "No rows parsed.",
  narration: "Opening balances import",
  needTwoLines: "Map at least two account codes before posting",
  badAmounts: (account: string) => `The amounts of "${account}" are not numbers — correct them before posting`,
  notANumber: "Not a number",
} as const;

const HEADER_START = /^(account|ledger|name|particular)/i;

export interface OpeningRow {
  account: string;
  /** Paise, or null when the field is not a number. */
  debitPaise: bigint | null;
  creditPaise: bigint | null;
}

/** Fields of one CSV line: quotes group commas, "" inside quotes is one quote. */
function csvFields(line: string): string[] {
  const fields: string[] = [];
  let field = "";
  let quoted = false;
  for (let at = 0; at < line.length; at++) {
    const char = line[at];
    if (quoted) {
      if (char === '"' && line[at + 1] === '"') {
        field += '"';
        at++;
      } else if (char === '"') quoted = false;
      else field += char;
    } else if (char === '"') quoted = true;
    else if (char === ",") {
      fields.push(field);
      field = "";
    } else field += char;
  }
  fields.push(field);
  return fields;
}

function stripQuotes(field: string): string {
  const trimmed = field.trim();
  return trimmed.length >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"') ? trimmed.slice(1, -1).trim() : trimmed;
}

/** The fields of a line: split at tabs when it has any, else read as CSV. */
export function lineFields(line: string): string[] {
  const raw = line.includes("\t") ? line.split("\t") : csvFields(line);
  return raw.map(stripQuotes);
}

/** An amount field in paise: blank is 0, thousands commas are dropped; null when not a number of 0 or more. */
export function amountFieldPaise(field: string): bigint | null {
  const cleaned = field.replace(/,/g, "").trim();
  if (cleaned === "") return 0n;
  if (!/^\d+(\.\d+)?$|^\.\d+$/.test(cleaned)) return null;
  return rupeesToPaise(cleaned);
}

export function parseOpeningRows(text: string): OpeningRow[] {
  const rows: OpeningRow[] = [];
  for (const rawLine of text.split(/\r?\n/)) {
    const line = rawLine.trim();
    if (line === "" || HEADER_START.test(line.replace(/^"/, ""))) continue;
    const fields = lineFields(line);
    if (fields.length < 3) continue;
    const account = fields[0] ?? "";
    if (account === "") continue;
    rows.push({ account, debitPaise: amountFieldPaise(fields[1] ?? ""), creditPaise: amountFieldPaise(fields[2] ?? "") });
  }
  return rows;
}

/** An amount cell of the preview: 2 decimals, "—" when not above 0, a mark when not a number. */
export function previewAmount(paise: bigint | null): string {
  if (paise === null) return OPENING_IMPORT_TEXTS.notANumber;
  return paise > 0n ? paiseTwoDecimals(paise) : "—";
}

export const rowIsInvalid = (row: OpeningRow) => row.debitPaise === null || row.creditPaise === null;

const rupees = (paise: bigint) => Number(paiseTwoDecimals(paise));

/**
 * The journal of the mapped rows (codes by row index, upper-cased): one line
 * per side above 0. A mapped row whose amounts are not numbers refuses the
 * whole journal.
 */
export function openingImportJournal(rows: readonly OpeningRow[], codes: readonly string[]): JournalRequest | { error: string } {
  const lines: JournalLineRequest[] = [];
  for (const [index, row] of rows.entries()) {
    const code = (codes[index] ?? "").trim().toUpperCase();
    if (code === "") continue;
    if (row.debitPaise === null || row.creditPaise === null) return { error: OPENING_IMPORT_TEXTS.badAmounts(row.account) };
    if (row.debitPaise > 0n) lines.push({ code, debitRupees: rupees(row.debitPaise), creditRupees: 0 });
    if (row.creditPaise > 0n) lines.push({ code, debitRupees: 0, creditRupees: rupees(row.creditPaise) });
  }
  if (lines.length < 2) return { error: OPENING_IMPORT_TEXTS.needTwoLines };
  return { narration: OPENING_IMPORT_TEXTS.narration, lines };
}
