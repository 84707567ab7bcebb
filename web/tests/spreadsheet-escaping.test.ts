// Every CSV and spreadsheet the application writes, fed a name that a
// spreadsheet would run as a formula: the cell read back from the file is the
// name with a leading apostrophe, and the amounts beside it stay numbers.
import ExcelJS from "exceljs";
import Papa from "papaparse";
import { describe, expect, it } from "vitest";

import { BOOKS_CSV_AMOUNT_COLUMNS, csvText, balanceSheetRows, profitAndLossRows, trialBalanceGroupRows, trialBalanceLedgerRows } from "@/lib/books/books-files";
import { registerCsv } from "@/lib/books/gst-returns";
import { barcodeExportCsv } from "@/lib/inventory/inventory-tools";
import { buildInvoiceWorkbook } from "@/lib/invoices/invoice-spreadsheet";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { csvField, readsAsFormula, spreadsheetCellText } from "@/lib/vocabulary/spreadsheet-cells";

const HOSTILE = [
  ["=", '=HYPERLINK("http://x.test","open")'],
  ["+", "+1+cmd|' /C calc'!A0"],
  ["-", "-2+3+cmd|' /C calc'!A0"],
  ["@", "@SUM(1+1)*cmd|' /C calc'!A0"],
  ["a tab", "\t=1+1"],
  ["a carriage return", "\r=1+1"],
  ["= with a line break", "=1+1\nsecond line"],
] as const;

function csvCells(text: string): string[][] {
  return Papa.parse<string[]>(text.replace(/^\uFEFF/, ""), { skipEmptyLines: false }).data;
}

const AMOUNT = "-125050";
const PLAIN_NUMBER = /^-?\d+(\.\d+)?$/;

/** Each export with `name` where a person's text goes; answers every cell of the file. */
const EXPORTS: [string, (name: string) => Promise<string[][]> | string[][]][] = [
  [
    "trial balance ledgers",
    (name) => csvCells(csvText(["Code", "Account", "Type", "Debit", "Credit"], trialBalanceLedgerRows({ rows: [{ code: "L1", name, type: "ASSET", debitPaise: AMOUNT, creditPaise: "0" }], groupTree: [], balanced: true, totalDebitPaise: "0", totalCreditPaise: "0" }), BOOKS_CSV_AMOUNT_COLUMNS.ledgers)),
  ],
  [
    "trial balance groups",
    (name) => csvCells(csvText(["Group", "Debit", "Credit"], trialBalanceGroupRows([{ id: "g", name, debitPaise: AMOUNT, creditPaise: "0", children: [], ledgers: [] }]), BOOKS_CSV_AMOUNT_COLUMNS.groups)),
  ],
  [
    "profit and loss",
    (name) => {
      const side = { debitSide: [{ label: name, code: "E1", amountPaise: AMOUNT }], creditSide: [] };
      return csvCells(csvText(["Particulars", "Code", "Amount"], profitAndLossRows({ trading: side, profitLoss: side, incomePaise: "0", expensePaise: "0", netProfitPaise: AMOUNT, openingStockPaise: "0", closingStockPaise: "0", grossProfitPaise: AMOUNT } as never), BOOKS_CSV_AMOUNT_COLUMNS.particulars));
    },
  ],
  [
    "balance sheet",
    (name) => csvCells(csvText(["Particulars", "Code", "Amount"], balanceSheetRows({ scheduleIII: null, assets: [{ code: "A1", name, debitPaise: "0", creditPaise: "125050" }], liabilities: [], equity: [], assetPaise: "0", liabilityPaise: "0", equityPaise: "0", retainedEarningsPaise: "0", balanced: true }), BOOKS_CSV_AMOUNT_COLUMNS.particulars)),
  ],
  [
    "GST register",
    (name) => csvCells(registerCsv({ returnType: "GSTR1", periodKey: "2026-04", rows: [{ id: "r", label: name, count: 1, taxablePaise: AMOUNT }] })),
  ],
  [
    "inventory barcode export",
    (name) => csvCells(barcodeExportCsv([{ id: "i", name, size: null, color: null, variantLabel: null, barcode: "890", sellPaise: "1000", quantity: -2, categoryKey: null, subCategoryKey: null, expiryDate: null }])),
  ],
  [
    "invoice spreadsheet",
    async (name) => {
      const invoice = { billNumber: "TT/1", createdAt: "2026-04-01T10:00:00Z", customerName: name, customerPhone: null, customerGstin: null, paymentMethod: "CASH", notes: name, items: [{ name, qty: 1, priceRupees: 10 }], totalPaise: "1000" } as unknown as InvoiceDoc;
      const workbook = new ExcelJS.Workbook();
      await workbook.xlsx.load(await buildInvoiceWorkbook(invoice).xlsx.writeBuffer());
      const cells: string[][] = [];
      workbook.worksheets[0]?.eachRow((row) => {
        const values: string[] = [];
        row.eachCell({ includeEmpty: true }, (cell) => {
          expect(cell.formula).toBeFalsy();
          values.push(cell.value instanceof Date ? cell.value.toISOString() : String(cell.value ?? ""));
        });
        cells.push(values);
      });
      return cells;
    },
  ],
];

describe("no file the application writes carries a live formula", () => {
  describe.each(EXPORTS)("%s", (_name, write) => {
    it.each(HOSTILE)("a name starting with %s comes back as text behind an apostrophe", async (_lead, name) => {
      // A workbook's XML keeps a carriage return as a line break.
      const lines = (text: string) => text.replace(/\r\n?/g, "\n");
      const cells = (await write(name)).flat().map(lines);
      expect(cells).toContain(lines(`'${name}`));
      expect(cells).not.toContain(lines(name));
      expect(cells.filter((cell) => readsAsFormula(cell) && !PLAIN_NUMBER.test(cell))).toEqual([]);
    });

    it("keeps amounts and plain names as they are", async () => {
      const cells = (await write("Cash in hand")).flat();
      expect(cells).toContain("Cash in hand");
      expect(cells.some((cell) => cell.startsWith("'"))).toBe(false);
      // A negative amount beside the name stays a number (the bill's workbook holds none).
      if (_name !== "invoice spreadsheet") expect(cells.some((cell) => /^-\d/.test(cell))).toBe(true);
    });
  });

  it.each([
    ["=1+1", "text", "'=1+1", '"\'=1+1"'],
    ["-1", "text", "'-1", '"\'-1"'],
    ["-125050", "amount", "-125050", "-125050"],
    ["+3.5", "amount", "+3.5", "+3.5"],
    ["-2+3", "amount", "'-2+3", '"\'-2+3"'],
    ["a, b", "text", "a, b", '"a, b"'],
    ["=x\ny", "text", "'=x\ny", '"\'=x\ny"'],
    [" =x", "text", " =x", " =x"],
  ] as const)("%j as a %s cell is written %j, as a CSV field %j", (value, kind, text, field) => {
    expect(spreadsheetCellText(value, kind)).toBe(text);
    expect(csvField(value, { kind })).toBe(field);
  });
});
