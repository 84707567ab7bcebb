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
import { paiseTextAsRupees, TRIAL_BALANCE_FILE_HEADERS } from "./trial-balance-rows";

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
      ["Group / Ledger", "Debit", "Credit"],
      ["A", "3.00", "0.00"],
      ["  B", "2.00", "0.00"],
      ["    Ledger L2", "2.00", "0.00"],
      ["  Ledger L1", "1.00", "0.00"],
      ["C", "0.00", "3.00"],
      ["  Ledger L3", "0.00", "3.00"],
    ]);
  });

  it("writes every amount column a person reads in rupees with two decimals, never as paise", () => {
    expect(
      [
        ["360600", "3606.00"],
        ["5", "0.05"],
        ["-5", "-0.05"],
        ["-0", "0.00"],
        ["0", "0.00"],
        ["00120", "1.20"],
        ["-123456", "-1234.56"],
        ["not a figure", "not a figure"],
      ].map(([paise]) => [paise, paiseTextAsRupees(paise!)]),
    ).toEqual([
      ["360600", "3606.00"],
      ["5", "0.05"],
      ["-5", "-0.05"],
      ["-0", "0.00"],
      ["0", "0.00"],
      ["00120", "1.20"],
      ["-123456", "-1234.56"],
      ["not a figure", "not a figure"],
    ]);
    const report: TrialBalanceReport = {
      rows: [{ code: "CASH", name: "Cash in hand", type: "ASSET", debitPaise: "360600", creditPaise: "0" }],
      groupTree: [{ id: "a", name: "Assets", debitPaise: "360600", creditPaise: "0", children: [], ledgers: [{ code: "CASH", name: "Cash in hand", debitPaise: "360600", creditPaise: "0", isPartyLedger: false }] }],
      balanced: false,
      totalDebitPaise: "360600",
      totalCreditPaise: "0",
    };
    expect(trialBalanceLedgerRows(report)).toEqual([["CASH", "Cash in hand", "ASSET", "3606.00", "0.00"]]);
    expect(trialBalanceGroupRows(report.groupTree)).toEqual([
      ["Assets", "3606.00", "0.00"],
      ["  Cash in hand", "3606.00", "0.00"],
    ]);
    // No header says paise any more: the figures under it are rupees.
    expect([...TRIAL_BALANCE_FILE_HEADERS.ledgers, ...TRIAL_BALANCE_FILE_HEADERS.groups, ...BOOKS_FILE_TEXTS.amountHeader].filter((text) => /paise/i.test(text))).toEqual([]);
  });

  it("shows the same order on screen once every group is open", () => {
    const shown = groupTreeRows(TREE, new Set(["a", "b", "c"])).map((row) => `${"  ".repeat(row.depth)}${row.name}`);
    expect(shown).toEqual(trialBalanceGroupRows(TREE).map((row) => row[0]));
    expect(groupTreeRows(TREE, new Set()).map((row) => row.name)).toEqual(["A", "C"]);
  });

  it("keeps a field with a comma, a quote and a line break whole, and the ledger CSV's amounts in rupees to the paisa however large", async () => {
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
    expect(parsed[1]).toEqual(["AR:Shah, \"Big\"\nTraders", "Shah, \"Big\"\nTraders", "ASSET", "123456789012345678.90", "0.00"]);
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
      ["Purchases", "PURCHASE", "40.00"],
      ["Trading account — Cr", "", ""],
      ["Sales", "SALES", "100.00"],
      ["Gross profit", "", "60.00"],
      ["P&L — Dr", "", ""],
      ["Rent", "EXPENSE", "10.00"],
      ["P&L — Cr", "", ""],
      ["Gross profit b/d", "", "60.00"],
      ["Net profit", "", "50.00"],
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
      ["Sundry creditors", "AP", "30.00"],
      ["Capital", "CAPITAL", "50.00"],
      ["Assets", "", ""],
      ["Cash in hand", "CASH", "80.00"],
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
