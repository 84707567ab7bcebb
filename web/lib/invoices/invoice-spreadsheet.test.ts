// The bill's spreadsheet read back the way a spreadsheet program reads it.
import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";

import type { InvoiceDoc } from "./invoice-doc";
import { buildInvoiceWorkbook, spreadsheetFileName } from "./invoice-spreadsheet";
import type { SalePricing } from "@/lib/money/sale-pricing";

async function readBack(invoice: InvoiceDoc): Promise<ExcelJS.Workbook> {
  const bytes = await buildInvoiceWorkbook(invoice).xlsx.writeBuffer();
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(bytes as ArrayBuffer);
  return workbook;
}

function rowsOf(sheet: ExcelJS.Worksheet): unknown[][] {
  const rows: unknown[][] = [];
  sheet.eachRow({ includeEmpty: true }, (row) => rows.push((row.values as unknown[]).slice(1)));
  return rows;
}

const pricing = {
  subtotalRupees: 1000,
  discountRupees: 100,
  discountPercent: 10,
  discountBasis: "subtotal",
  taxableRupees: 900,
  gstRupees: 162,
  cgstRupees: 81,
  sgstRupees: 81,
  igstRupees: 0,
  taxIncluded: false,
  taxRatePercent: 18,
  roundOffRupees: -0.2,
  manualGstRupees: null,
} as unknown as SalePricing;

const bill: InvoiceDoc = {
  orgName: "Test Traders",
  billNumber: "INV/2025-26/0041",
  invoiceKind: "TAX",
  customerName: "Sharma Motors",
  customerPhone: "9876543210",
  customerGstin: "27AAPFU0939F1ZV",
  paymentMethod: "UPI",
  notes: "Deliver by noon",
  items: [
    { name: "Brake Pad Set", qty: 0.5, priceRupees: 1000 },
    { name: "Engine Oil 1L", qty: 2, priceRupees: 250 },
  ],
  totalPaise: "106180",
  pricing,
  createdAt: "2025-01-10T06:15:00.000Z",
};

describe("the bill's date cell", () => {
  // 00:34 on the 16th in India is still the 15th in UTC; a cell has no zone, so it holds the wall clock.
  it.each([
    [undefined, "2026-12-16T00:34:00.000Z"],
    ["Asia/Kolkata", "2026-12-16T00:34:00.000Z"],
    ["America/New_York", "2026-12-15T14:04:00.000Z"],
  ])("in %s reads %s", async (timeZone, cell) => {
    const rows = rowsOf((await readBack({ ...bill, createdAt: "2026-12-15T19:04:00.000Z", ...(timeZone ? { timeZone } : {}) })).getWorksheet("Invoice")!);
    expect((rows[1]![1] as Date).toISOString()).toBe(cell);
  });
});

describe("the bill's spreadsheet", () => {
  it("has the particulars, the styled header, formats, widths, and rows that add up to the total", async () => {
    const workbook = await readBack(bill);
    expect(workbook.creator).toBe("Vantrel");
    const sheet = workbook.getWorksheet("Invoice")!;
    const rows = rowsOf(sheet);
    expect(rows.slice(0, 6).map((row) => row[0])).toEqual(["Invoice", "Date", "Customer", "Phone", "GSTIN", "Payment method"]);
    expect(rows[0]![1]).toBe("INV/2025-26/0041");
    expect(rows[1]![1]).toBeInstanceOf(Date);
    // The cell holds the shop's wall clock (11:45 in India), not the UTC instant.
    expect((rows[1]![1] as Date).toISOString()).toBe("2025-01-10T11:45:00.000Z");
    expect(rows[6]).toEqual(["Notes", "Deliver by noon"]);
    expect(rows[7]).toEqual([]);
    const headerRow = sheet.getRow(9);
    expect(rows[8]).toEqual(["Item", "Qty", "Rate (₹)", "Amount (₹)"]);
    expect(headerRow.getCell(1).font).toMatchObject({ bold: true, color: { argb: "FFFFFFFF" } });
    expect(headerRow.getCell(4).fill).toMatchObject({ type: "pattern", pattern: "solid", fgColor: { argb: "FF263746" } });
    expect(rows.slice(9)).toEqual([
      ["Brake Pad Set", 0.5, 1000, 500],
      ["Engine Oil 1L", 2, 250, 500],
      ["Discount", undefined, undefined, -100],
      ["GST", undefined, undefined, 162],
      ["Round off", undefined, undefined, -0.2],
      ["Total", undefined, undefined, 1061.8],
    ]);
    const amounts = rows.slice(9, -1).map((row) => row[3] as number);
    expect(Math.round(amounts.reduce((sum, value) => sum + value, 0) * 100)).toBe(106180);
    expect(sheet.getRow(10).getCell(3).numFmt).toBe("₹#,##0.00");
    expect(sheet.getRow(sheet.rowCount).getCell(4).numFmt).toBe("₹#,##0.00");
    expect(sheet.getRow(sheet.rowCount).font).toMatchObject({ bold: true });
    expect([1, 2, 3, 4].map((column) => sheet.getColumn(column).width)).toEqual([36, 12, 16, 18]);
    expect(sheet.getColumn(2).alignment).toMatchObject({ horizontal: "right" });
  });

  it("names a split payment by its parts, not by the UPI the sale records", async () => {
    const splitBill: InvoiceDoc = { ...bill, pricing: { ...pricing, splitPayments: [{ method: "CASH", amountRupees: 500 }, { method: "UPI", amountRupees: 561.8 }] } };
    const rows = rowsOf((await readBack(splitBill)).getWorksheet("Invoice")!);
    expect(rows[5]).toEqual(["Payment method", "CASH ₹500.00 + UPI ₹561.80"]);
  });

  it("has only Item and Qty and no total when nothing is priced", async () => {
    const workbook = await readBack({ ...bill, customerName: null, customerPhone: null, customerGstin: null, notes: null, pricing: null, totalPaise: "0", items: [{ name: "Sample", qty: 1, priceRupees: 0 }] });
    const rows = rowsOf(workbook.getWorksheet("Invoice")!);
    expect(rows[2]).toEqual(["Customer", "Walk-in"]);
    expect(rows.slice(-2)).toEqual([["Item", "Qty"], ["Sample", 1]]);
  });

  it.each([
    ["INV/2025-26/0041", "INV_2025-26_0041.xlsx"],
    ["A  B//C", "A_B_C.xlsx"],
    ["  ", "invoice.xlsx"],
    ["", "invoice.xlsx"],
    [null, "invoice.xlsx"],
  ])("names the file of %j %j", (number, name) => {
    expect(spreadsheetFileName(number)).toBe(name);
  });
});
