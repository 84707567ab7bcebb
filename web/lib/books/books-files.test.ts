// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { parseCsv } from "@/tests/support/csv-parse";

import {
  balanceSheetRows,
  BOOKS_FILE_TEXTS,
  downloadCsv,
  downloadJson,
  profitAndLossRows,
  trialBalanceGroupRows,
  trialBalanceLedgerRows,
} from "./books-files";
import type { BalanceSheetReport, GroupNode, PnlReport, TrialBalanceReport } from "./books-reports";
import { groupTreeRows } from "./books-reports";

const ledger = (code: string, debitPaise: string, creditPaise = "0") => ({ code, name: `Ledger ${code}`, debitPaise, creditPaise });

const TREE: GroupNode[] = [
  {
    id: "a",
    name: "A",
    debitPaise: "300",
    creditPaise: "0",
    children: [{ id: "b", name: "B", debitPaise: "200", creditPaise: "0", children: [], ledgers: [ledger("L2", "200")] }],
    ledgers: [ledger("L1", "100")],
  },
  { id: "c", name: "C", debitPaise: "0", creditPaise: "300", children: [], ledgers: [ledger("L3", "0", "300")] },
];

/** The file handed to the download link, read back as text. */
async function capturedDownload(run: () => Promise<unknown>): Promise<{ text: string; type: string; name: string; said: unknown }> {
  let blob: Blob | null = null;
  const create = vi.fn((value: Blob) => {
    blob = value;
    return "blob:captured";
  });
  Object.assign(URL, { createObjectURL: create, revokeObjectURL: vi.fn() });
  let name = "";
  const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    name = this.download;
  });
  const said = await run();
  click.mockRestore();
  if (!blob) throw new Error("nothing was downloaded");
  const file = blob as Blob;
  return { text: await file.text(), type: file.type, name, said };
}

afterEach(() => vi.useRealTimers());

describe("books files", () => {
  it("writes the groups CSV depth first with two spaces a level", async () => {
    const rows = trialBalanceGroupRows(TREE);
    const file = await capturedDownload(() => downloadCsv(BOOKS_FILE_TEXTS.groupsCsv, BOOKS_FILE_TEXTS.groupsHeader, rows));
    expect(file.name).toBe("trial-balance-groups.csv");
    expect(file.said).toBe("trial-balance-groups.csv saved in your Downloads folder");
    expect(file.type).toBe("text/csv;charset=utf-8");
    expect(parseCsv(file.text)).toEqual([
      ["Group / Ledger", "Debit (paise)", "Credit (paise)"],
      ["A", "300", "0"],
      ["  B", "200", "0"],
      ["    Ledger L2", "200", "0"],
      ["  Ledger L1", "100", "0"],
      ["C", "0", "300"],
      ["  Ledger L3", "0", "300"],
    ]);
  });

  it("shows the same order on screen once every group is open", () => {
    const shown = groupTreeRows(TREE, new Set(["a", "b", "c"])).map((row) => `${"  ".repeat(row.depth)}${row.name}`);
    expect(shown).toEqual(trialBalanceGroupRows(TREE).map((row) => row[0]));
    expect(groupTreeRows(TREE, new Set()).map((row) => row.name)).toEqual(["A", "C"]);
  });

  it("keeps a field with a comma, a quote and a line break whole, and the ledger CSV's paise as received", async () => {
    const report: TrialBalanceReport = {
      rows: [
        { code: "AR:Shah, \"Big\"\nTraders", name: "Shah, \"Big\"\nTraders", type: "ASSET", debitPaise: "12345678901234567890", creditPaise: "0" },
        { code: "SALES", name: "Sales", type: "INCOME", debitPaise: "0", creditPaise: "12345678901234567890" },
      ],
      groupTree: [],
      balanced: true,
      totalDebitPaise: "12345678901234567890",
      totalCreditPaise: "12345678901234567890",
    };
    const file = await capturedDownload(() => downloadCsv(BOOKS_FILE_TEXTS.ledgerCsv, BOOKS_FILE_TEXTS.ledgerHeader, trialBalanceLedgerRows(report)));
    const parsed = parseCsv(file.text);
    expect(parsed[0]).toEqual(["Code", "Account", "Type", "Debit", "Credit"]);
    expect(parsed[1]).toEqual(["AR:Shah, \"Big\"\nTraders", "Shah, \"Big\"\nTraders", "ASSET", "12345678901234567890", "0"]);
    expect(parsed).toHaveLength(3);
  });

  it("writes the P&L and balance sheet sections in their order", () => {
    const pnl: PnlReport = {
      trading: { debitSide: [{ label: "Purchases", code: "PURCHASE", amountPaise: "4000" }], creditSide: [{ label: "Sales", code: "SALES", amountPaise: "10000" }] },
      profitLoss: { debitSide: [{ label: "Rent", code: "EXPENSE", amountPaise: "1000" }], creditSide: [{ label: "Gross profit b/d", code: null, amountPaise: "6000" }] },
      incomePaise: "10000",
      expensePaise: "5000",
      netProfitPaise: "5000",
      openingStockPaise: "0",
      closingStockPaise: "0",
      grossProfitPaise: "6000",
    };
    expect(profitAndLossRows(pnl)).toEqual([
      ["Trading account — Dr", "", ""],
      ["Purchases", "PURCHASE", "4000"],
      ["Trading account — Cr", "", ""],
      ["Sales", "SALES", "10000"],
      ["Gross profit", "", "6000"],
      ["P&L — Dr", "", ""],
      ["Rent", "EXPENSE", "1000"],
      ["P&L — Cr", "", ""],
      ["Gross profit b/d", "", "6000"],
      ["Net profit", "", "5000"],
    ]);
    const sheet: BalanceSheetReport = {
      scheduleIII: null,
      assets: [{ code: "CASH", name: "Cash in hand", debitPaise: "9000", creditPaise: "1000" }],
      liabilities: [{ code: "AP", name: "Sundry creditors", debitPaise: "0", creditPaise: "3000" }],
      equity: [{ code: "CAPITAL", name: "Capital", debitPaise: "0", creditPaise: "5000" }],
      assetPaise: "8000",
      liabilityPaise: "3000",
      equityPaise: "5000",
      retainedEarningsPaise: "0",
      balanced: true,
    };
    expect(balanceSheetRows(sheet)).toEqual([
      ["Equity & Liabilities", "", ""],
      ["Sundry creditors", "AP", "3000"],
      ["Capital", "CAPITAL", "5000"],
      ["Assets", "", ""],
      ["Cash in hand", "CASH", "8000"],
    ]);
  });

  it("writes JSON that parses back equal", async () => {
    const value = { period: "042025", rows: [{ name: "Shah, \"Big\"", amountPaise: "10" }], nested: { ok: true } };
    const file = await capturedDownload(() => downloadJson("books.json", value));
    expect(file.type).toBe("application/json");
    expect(file.text).toContain('\n  "period"');
    expect(JSON.parse(file.text)).toEqual(value);
  });
});
