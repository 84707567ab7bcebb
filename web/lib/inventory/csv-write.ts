// Writing a table back as CSV text: the import's normalised text, and the
// files handed to the user, whose texts are escaped the application's one way.
import Papa from "papaparse";

import { readCsvTable } from "@/lib/inventory/csv-table";
import { readsAsFormula, spreadsheetCellText } from "@/lib/vocabulary/spreadsheet-cells";

/**
 * Comma-separated text of a table: cells holding a quote, comma, CR or LF are
 * quoted with inner quotes doubled, lines joined by "\n" with a final "\n";
 * an empty table is empty text. A file handed to the user sets
 * `escapeFormulae`: a text that would read as a formula is escaped the
 * application's one way, and quoted.
 */
export function writeCsvTable(rows: readonly (readonly (string | number | null | undefined)[])[], options: { escapeFormulae?: boolean } = {}): string {
  if (rows.length === 0) return "";
  const escape = options.escapeFormulae ?? false;
  const cells = rows.map((row) =>
    row.map((cell) => (cell === null || cell === undefined ? "" : escape && typeof cell === "string" ? spreadsheetCellText(cell) : cell)),
  );
  const escapedCell = (text: unknown) => escape && typeof text === "string" && text.startsWith("'") && readsAsFormula(text.slice(1));
  return `${Papa.unparse(cells, { delimiter: ",", newline: "\n", quoteChar: '"', escapeChar: '"', quotes: escapedCell })}\n`;
}

/** The normalised form of pasted or chosen text, and the row errors that stop an import. */
export function normalizeCsvText(input: string): { text: string; errors: string[] } {
  const reading = readCsvTable(input);
  return { text: writeCsvTable(reading.rows), errors: reading.errors };
}
