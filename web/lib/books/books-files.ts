// The files the books hand out: CSVs written from the answers' own paise
// texts (so a file holds exactly the figures on screen, in rupees with two
// decimals), JSON, and the server's PDF / Excel exports.
import { apiFetch, apiFetchBlob } from "../api/api-client";
import { savedFileLine, saveOrShareFile } from "../shell/save-file";
import { csvRows } from "../vocabulary/spreadsheet-cells";
import type { BalanceSheetReport, GroupNode, PnlReport, TrialBalanceReport } from "./books-reports";
import { balanceSheetColumns, BOOKS_PATHS } from "./books-reports";
import {
  paiseTextAsRupees,
  TRIAL_BALANCE_AMOUNT_COLUMNS,
  TRIAL_BALANCE_FILE_HEADERS,
  trialBalanceGroupRows as groupRowsOf,
  trialBalanceLedgerRows as ledgerRowsOf,
} from "./trial-balance-rows";

export const BOOKS_FILE_TEXTS = {
  exportFailed: "Export failed",
  ledgerCsv: "trial-balance-ledgers.csv",
  groupsCsv: "trial-balance-groups.csv",
  pnlCsv: "profit-and-loss.csv",
  balanceSheetCsv: "balance-sheet.csv",
  ledgerHeader: TRIAL_BALANCE_FILE_HEADERS.ledgers,
  groupsHeader: TRIAL_BALANCE_FILE_HEADERS.groups,
  amountHeader: ["Particulars", "Code", "Amount"],
  tradingDr: "Trading account — Dr",
  tradingCr: "Trading account — Cr",
  grossProfit: "Gross profit",
  pnlDr: "P&L — Dr",
  pnlCr: "P&L — Cr",
  netProfit: "Net profit",
  equityAndLiabilities: "Equity & Liabilities",
  assets: "Assets",
} as const;

export const CSV_MIME = "text/csv;charset=utf-8";
export const JSON_MIME = "application/json";

/** The amount columns of each CSV: figures, not texts, so a negative amount stays a number. */
export const BOOKS_CSV_AMOUNT_COLUMNS = {
  ...TRIAL_BALANCE_AMOUNT_COLUMNS,
  particulars: [2],
} as const;

/**
 * Every field quoted with inner quotes doubled, fields joined by commas, rows
 * by line feeds; a text that would read as a formula is escaped, the amounts
 * in `amountColumns` are written as they are.
 */
export function csvText(header: readonly string[], rows: readonly (readonly string[])[], amountColumns: readonly number[] = []): string {
  const body = csvRows(rows, { quoteAll: true, amountColumns });
  const head = csvRows([header], { quoteAll: true });
  return rows.length === 0 ? head : `${head}\n${body}`;
}

export async function downloadCsv(
  fileName: string,
  header: readonly string[],
  rows: readonly (readonly string[])[],
  amountColumns: readonly number[] = [],
): Promise<string> {
  return savedFileLine(fileName, await saveOrShareFile(new Blob([csvText(header, rows, amountColumns)], { type: CSV_MIME }), fileName));
}

export async function downloadJson(fileName: string, value: unknown): Promise<void> {
  await saveOrShareFile(new Blob([JSON.stringify(value, null, 2)], { type: JSON_MIME }), fileName);
}

// ---------------------------------------------------------------------------
// Rows

export function trialBalanceLedgerRows(report: TrialBalanceReport): string[][] {
  return ledgerRowsOf(report.rows);
}

/** Depth first: each group (two spaces a level), its child groups, then its ledgers one level deeper. */
export function trialBalanceGroupRows(tree: readonly GroupNode[]): string[][] {
  return groupRowsOf(tree);
}

export function profitAndLossRows(report: PnlReport): string[][] {
  const texts = BOOKS_FILE_TEXTS;
  const section = (label: string) => [label, "", ""];
  const lines = (side: PnlReport["trading"]["debitSide"]) => side.map((line) => [line.label, line.code ?? "", paiseTextAsRupees(line.amountPaise)]);
  return [
    section(texts.tradingDr),
    ...lines(report.trading.debitSide),
    section(texts.tradingCr),
    ...lines(report.trading.creditSide),
    [texts.grossProfit, "", paiseTextAsRupees(report.grossProfitPaise)],
    section(texts.pnlDr),
    ...lines(report.profitLoss.debitSide),
    section(texts.pnlCr),
    ...lines(report.profitLoss.creditSide),
    [texts.netProfit, "", paiseTextAsRupees(report.netProfitPaise)],
  ];
}

export function balanceSheetRows(report: BalanceSheetReport): string[][] {
  const columns = balanceSheetColumns(report);
  const lines = (column: typeof columns.assets) => column.lines.map((line) => [line.name, line.code, paiseTextAsRupees(line.amountPaise)]);
  return [
    [BOOKS_FILE_TEXTS.equityAndLiabilities, "", ""],
    ...lines(columns.equityAndLiabilities),
    [BOOKS_FILE_TEXTS.assets, "", ""],
    ...lines(columns.assets),
  ];
}

// ---------------------------------------------------------------------------
// Server exports

export interface ExportRequest {
  exportType: string;
  format: string;
  templateId?: string;
  parameters?: Record<string, unknown>;
}

export interface ExportAnswer {
  id?: string;
  status?: string;
  errorMessage?: string | null;
  fileName?: string | null;
}

/** Asks the server to build an export; the answer names the job and says whether it failed. */
export function requestExport({ exportType, format, templateId = "STANDARD", parameters = {} }: ExportRequest): Promise<ExportAnswer> {
  return apiFetch<ExportAnswer>(BOOKS_PATHS.exports, {
    method: "POST",
    body: JSON.stringify({ exportType, format, templateId, parameters }),
  });
}

/** Fetches a built export job's file and saves it under the given name; says where it went. */
export async function saveExportFile(jobId: string, fileName: string): Promise<string> {
  return savedFileLine(fileName, await saveOrShareFile(await apiFetchBlob(`${BOOKS_PATHS.exports}?download=${encodeURIComponent(jobId)}`), fileName));
}

/**
 * Asks the server for the file, then fetches and saves it; answers where the
 * file went ("<name> saved in your Downloads folder"). A failed job fails
 * with its message.
 */
export async function runExport(request: ExportRequest): Promise<string> {
  const answer = await requestExport(request);
  if (answer?.status === "FAILED" || !answer?.id) throw new Error(answer?.errorMessage || BOOKS_FILE_TEXTS.exportFailed);
  const fileName = answer.fileName || `export.${request.format.toLowerCase()}`;
  return saveExportFile(answer.id, fileName);
}
