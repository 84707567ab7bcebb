// The bill as a spreadsheet: one sheet "Invoice" with the bill's particulars,
// its lines and its total. Between the lines and "Total" stand the bill's
// discount, tax and round-off from the stored pricing, so that the sheet adds
// up to the total the customer paid.
import ExcelJS from "exceljs";

import { paiseToRupees, roundToPaise } from "@/lib/money/money";
import { spreadsheetCellText } from "@/lib/vocabulary/spreadsheet-cells";
import { wallClockAsUtcDate } from "@/lib/vocabulary/zoned-dates";

import { paymentMethodText, type InvoiceDoc } from "./invoice-doc";

export const SPREADSHEET_TEXTS = {
  creator: "Vantrel",
  sheet: "Invoice",
  invoice: "Invoice",
  date: "Date",
  customer: "Customer",
  walkIn: "Walk-in",
  phone: "Phone",
  gstin: "GSTIN",
  paymentMethod: "Payment method",
  notes: "Notes",
  item: "Item",
  qty: "Qty",
  rate: "Rate (₹)",
  amount: "Amount (₹)",
  discount: "Discount",
  tax: "GST",
  roundOff: "Round off",
  adjustment: "Other charges",
  total: "Total",
  fallbackName: "invoice",
} as const;

export const MONEY_FORMAT = "₹#,##0.00";
export const HEADER_FILL = "FF263746";
export const COLUMN_WIDTHS = [36, 12, 16, 18] as const;
const DATE_FORMAT = "dd-mm-yyyy hh:mm";

/** The bill number made safe as a file name, else "invoice", with ".xlsx". */
export function spreadsheetFileName(billNumber: string | null | undefined): string {
  const safe = (billNumber ?? "").trim().replace(/[^A-Za-z0-9_.-]+/g, "_").replace(/_+/g, "_");
  return `${safe || SPREADSHEET_TEXTS.fallbackName}.xlsx`;
}

function lineNumber(value: unknown): number {
  const number = typeof value === "number" ? value : Number(value);
  return Number.isFinite(number) ? number : 0;
}

export interface SummaryRow {
  label: string;
  rupees: number;
}

/**
 * The rows between the lines and the total. Tax counts only when it was
 * charged on top of the prices; the discount is what the stored total leaves
 * of the lines, tax and round-off together (all the bill's discounts, loyalty
 * included), so the column always sums to the total.
 */
export function spreadsheetSummaryRows(invoice: InvoiceDoc, linesRupees: number): SummaryRow[] {
  const pricing = invoice.pricing ?? null;
  const totalRupees = paiseToRupees(invoice.totalPaise);
  const taxRupees = pricing && !pricing.taxIncluded ? roundToPaise(pricing.gstRupees) : 0;
  const roundOffRupees = pricing ? roundToPaise(pricing.roundOffRupees) : 0;
  const balance = roundToPaise(linesRupees + taxRupees + roundOffRupees - totalRupees);
  const rows: SummaryRow[] = [];
  if (balance > 0) rows.push({ label: SPREADSHEET_TEXTS.discount, rupees: -balance });
  if (taxRupees !== 0) rows.push({ label: SPREADSHEET_TEXTS.tax, rupees: taxRupees });
  if (roundOffRupees !== 0) rows.push({ label: SPREADSHEET_TEXTS.roundOff, rupees: roundOffRupees });
  if (balance < 0) rows.push({ label: SPREADSHEET_TEXTS.adjustment, rupees: -balance });
  return rows;
}

export function buildInvoiceWorkbook(invoice: InvoiceDoc): ExcelJS.Workbook {
  const workbook = new ExcelJS.Workbook();
  workbook.creator = SPREADSHEET_TEXTS.creator;
  const sheet = workbook.addWorksheet(SPREADSHEET_TEXTS.sheet);
  const lines = invoice.items.map((line) => ({
    name: spreadsheetCellText(String(line.name ?? "")),
    qty: lineNumber(line.qty),
    price: lineNumber(line.priceRupees),
  }));
  const priced = lines.some((line) => line.price > 0);

  // Texts typed by people (names, notes, numbers of others) are escaped the
  // one way every file of the application is, so editing such a cell in a
  // spreadsheet never turns it into a live formula.
  const text = spreadsheetCellText;
  sheet.addRow([SPREADSHEET_TEXTS.invoice, text(invoice.billNumber ?? "")]);
  // A spreadsheet cell has no time zone: it holds the organisation's wall clock.
  const dateRow = sheet.addRow([SPREADSHEET_TEXTS.date, wallClockAsUtcDate(invoice.createdAt, invoice.timeZone) ?? invoice.createdAt]);
  dateRow.getCell(2).numFmt = DATE_FORMAT;
  sheet.addRow([SPREADSHEET_TEXTS.customer, text(invoice.customerName?.trim() || SPREADSHEET_TEXTS.walkIn)]);
  if (invoice.customerPhone?.trim()) sheet.addRow([SPREADSHEET_TEXTS.phone, text(invoice.customerPhone.trim())]);
  if (invoice.customerGstin?.trim()) sheet.addRow([SPREADSHEET_TEXTS.gstin, text(invoice.customerGstin.trim())]);
  sheet.addRow([SPREADSHEET_TEXTS.paymentMethod, text(paymentMethodText(invoice.paymentMethod, invoice.pricing?.splitPayments, true))]);
  if (invoice.notes?.trim()) sheet.addRow([SPREADSHEET_TEXTS.notes, text(invoice.notes.trim())]);
  sheet.addRow([]);

  const header = sheet.addRow(
    priced
      ? [SPREADSHEET_TEXTS.item, SPREADSHEET_TEXTS.qty, SPREADSHEET_TEXTS.rate, SPREADSHEET_TEXTS.amount]
      : [SPREADSHEET_TEXTS.item, SPREADSHEET_TEXTS.qty],
  );
  header.eachCell((cell) => {
    cell.font = { bold: true, color: { argb: "FFFFFFFF" } };
    cell.fill = { type: "pattern", pattern: "solid", fgColor: { argb: HEADER_FILL } };
  });

  let linesRupees = 0;
  for (const line of lines) {
    const amount = roundToPaise(line.qty * line.price);
    linesRupees = roundToPaise(linesRupees + amount);
    const row = sheet.addRow(priced ? [line.name, line.qty, line.price, amount] : [line.name, line.qty]);
    if (priced) {
      row.getCell(3).numFmt = MONEY_FORMAT;
      row.getCell(4).numFmt = MONEY_FORMAT;
    }
  }

  if (priced) {
    for (const summary of spreadsheetSummaryRows(invoice, linesRupees)) {
      sheet.addRow([summary.label, null, null, summary.rupees]).getCell(4).numFmt = MONEY_FORMAT;
    }
    const total = sheet.addRow([SPREADSHEET_TEXTS.total, null, null, paiseToRupees(invoice.totalPaise)]);
    total.font = { bold: true };
    total.getCell(4).numFmt = MONEY_FORMAT;
  }

  COLUMN_WIDTHS.forEach((width, index) => {
    sheet.getColumn(index + 1).width = width;
  });
  sheet.getColumn(2).alignment = { horizontal: "right" };
  return workbook;
}

/** The workbook as file bytes. */
export async function invoiceSpreadsheetBlob(invoice: InvoiceDoc): Promise<Blob> {
  const buffer = await buildInvoiceWorkbook(invoice).xlsx.writeBuffer();
  return new Blob([buffer], { type: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" });
}
