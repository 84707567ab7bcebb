// @vitest-environment jsdom
// Every paper of a bill states the tax its record holds. Bills are priced by
// the editor's own pricing, saved as the checkout saves them, read back as the
// bill page and a duplicate read them, and printed on each paper; each
// paper's taxable value, CGST, SGST, IGST and total are read back from what it
// prints and compared with the record.
import { describe, expect, it, vi } from "vitest";

// The workbook's writer is not needed to read its summary rows (and does not load under jsdom).
vi.mock("exceljs", () => ({ default: {} }));

import { savedSaleOf } from "@/lib/billing/checkout-answer";
import { roundToPaise } from "@/lib/money/money";
import { invoicePdfSearchText } from "@/components/invoices/receipt-print";

import { EDITOR_BILLS, editorSale, type EditorBill } from "./editor-bill-fixtures";
import { renderGstA4InvoiceHtml } from "./gst-a4-invoice";
import { invoiceDocFromSale, type InvoiceDoc } from "./invoice-doc";
import { fixtureTemplate } from "./invoice-fixtures";
import { spreadsheetSummaryRows } from "./invoice-spreadsheet";
import { buildReceiptDocument } from "./receipt-document";
import { savedBillDoc } from "./saved-bill-doc";

/** The bill saved: the paper printed at once from the answer, and the bill page's (and a duplicate's) reading of the stored bill. */
function save(bill: EditorBill) {
  const { record, totalRupees, live, body } = editorSale(bill);
  // What the server keeps and answers: the body, its number, and its total in paise.
  const answer = { ...body, id: "s1", billNumber: "TT/26-27/0007", createdAt: "2026-12-15T19:04:00.000Z", totalPaise: String(Math.round(totalRupees * 100)), gstPaise: String(Math.round(record.gstRupees * 100)) };
  const afterSave = savedBillDoc(live, savedSaleOf({ sale: answer })!, { walletUsed: false });
  const stored = invoiceDocFromSale(JSON.parse(JSON.stringify(answer)) as Record<string, unknown>, { timeZone: "Asia/Kolkata" });
  return { record, totalRupees, live, afterSave, stored };
}

interface PaperFigures {
  /** Where the paper says the bill is supplied. */
  place: string | null;
  /** The item rows' amounts, where the paper lists them at their taxable value. */
  rows?: [string, number][];
  taxable: number;
  cgst: number[];
  sgst: number[];
  igst: number[];
  total: number;
  /** The A4 tax summary's IGST column, when it has one. */
  summaryIgst?: number[] | null;
}

/** The shop is in Maharashtra (27); a buyer's GSTIN, else the state chosen on the bill, moves the supply. */
function expectedPlace(bill: EditorBill): string {
  return bill.interState ? "29" : (bill.chosenState ?? "27");
}

const STATE_WORDS: Readonly<Record<string, string>> = { "27": "State (27) — Maharashtra", "29": "State (29) — Karnataka" };

function rupees(text: string | null | undefined): number {
  const cleaned = (text ?? "").replace(/[₹,\s]/g, "").replace(/^−/, "-");
  return Number(cleaned);
}

function receiptFigures(invoice: InvoiceDoc, duplicateCopy = false): PaperFigures {
  const receipt = buildReceiptDocument({ invoice, template: fixtureTemplate({ paperSize: "80mm" }), duplicateCopy });
  const rows = receipt.returnBlock ?? receipt.totals;
  const of = (prefix: string) => rows.filter((row) => row.label.startsWith(prefix)).map((row) => rupees(row.value));
  return {
    place: receipt.metaRows.find((row) => row.label === "Place of supply")?.value ?? null,
    taxable: rupees(rows.find((row) => row.label === "Taxable value")?.value),
    cgst: of("CGST"),
    sgst: of("SGST"),
    igst: of("IGST"),
    total: rupees(rows.find((row) => row.label === "Total")?.value),
  };
}

function a4Figures(invoice: InvoiceDoc, duplicateCopy = false): PaperFigures {
  const { html } = renderGstA4InvoiceHtml({ invoice, template: fixtureTemplate({ paperSize: "A4" }), duplicateCopy });
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
  const amount = (row: Element) => rupees(row.querySelector(".c-amt")?.textContent);
  const taxRows = Array.from(doc.querySelectorAll(".tax-row"));
  const of = (word: string) => taxRows.filter((row) => row.textContent?.includes(word)).map(amount);
  const summary = doc.querySelector("table.inv-hsn");
  const heads = Array.from(summary?.querySelectorAll("th") ?? []).map((cell) => cell.textContent ?? "");
  const igstColumn = heads.indexOf("IGST Amt.");
  return {
    place: Array.from(doc.querySelectorAll(".inv-particular")).find((node) => node.querySelector(".inv-particular-label")?.textContent === "Place of Supply")?.querySelector(".inv-particular-value")?.textContent ?? null,
    summaryIgst: igstColumn < 0 ? null : Array.from(summary?.querySelectorAll(":scope > tbody > tr") ?? []).map((row) => rupees(row.children[igstColumn]?.textContent)),
    rows: Array.from(doc.querySelectorAll(".inv-items:not(.inv-exchange-items) .item-line-row")).map((row) => [row.querySelector(".c-desc")?.textContent ?? "", amount(row)]),
    taxable: rupees(doc.querySelector(".subtotal-row .c-amt")?.textContent),
    cgst: of("CGST"),
    sgst: of("SGST"),
    igst: of("IGST"),
    total: rupees(doc.querySelector(".grand-row .c-amt")?.textContent),
  };
}

const sum = (values: readonly number[]) => roundToPaise(values.reduce((acc, value) => acc + value, 0));

describe("every paper of a bill states its record's tax", () => {
  it.each(EDITOR_BILLS)("%s", (_name, bill) => {
    const { record, totalRupees, live, afterSave, stored } = save(bill);
    const papers: [string, PaperFigures][] = [];
    for (const [which, doc] of [["live", live], ["after save", afterSave], ["bill page", stored]] as const) {
      papers.push([`80 mm (${which})`, receiptFigures(doc)]);
      papers.push([`A4 (${which})`, a4Figures(doc)]);
    }
    papers.push(["80 mm duplicate", receiptFigures(stored, true)]);
    papers.push(["A4 duplicate", a4Figures(stored, true)]);
    // The saved bill does not list the membership fee among its lines; its A4 names that row itself.
    const feeName = bill.lines.find((line) => line.fee)?.name;
    const named = (rows: [string, number][] | undefined) => rows?.map(([description, amount]) => [description === feeName ? "Membership fee" : description, amount]);
    const liveRows = named(a4Figures(live).rows);
    const place = expectedPlace(bill);
    // The record names the state it was supplied in, and an inter-state bill's tax is all IGST.
    expect({ placeOfSupply: record.placeOfSupply, interState: record.igstRupees > 0, halves: record.cgstRupees + record.sgstRupees > 0 }).toEqual({
      placeOfSupply: place,
      interState: place !== "27",
      halves: place === "27",
    });
    for (const [paper, figures] of papers) {
      // Every paper says where the bill is supplied, in the same words.
      expect({ paper, place: figures.place }).toEqual({ paper, place: STATE_WORDS[place] });
      // The A4's tax summary has an IGST column exactly when the bill has IGST, adding up to it.
      if (figures.summaryIgst !== undefined) {
        expect({ paper, igst: figures.summaryIgst === null ? null : sum(figures.summaryIgst) }).toEqual({ paper, igst: record.igstRupees > 0 ? record.igstRupees : null });
      }
      // Each line reads its own tax line: the saved bill's rows are the live bill's.
      if (figures.rows) expect(named(figures.rows), paper).toEqual(liveRows);
      const seen = { paper, taxable: figures.taxable, cgst: sum(figures.cgst), sgst: sum(figures.sgst), igst: sum(figures.igst), total: figures.total };
      expect(seen).toEqual({ paper, taxable: record.taxableRupees, cgst: record.cgstRupees, sgst: record.sgstRupees, igst: record.igstRupees, total: totalRupees });
      figures.cgst.forEach((cgst, index) => {
        const half = roundToPaise(cgst - (figures.sgst[index] ?? 0));
        expect(half === 0 || half === 0.01, `${paper}: CGST ${cgst} against SGST ${figures.sgst[index]}`).toBe(true);
      });
    }
    for (const doc of [live, afterSave, stored]) {
      expect(invoicePdfSearchText(doc, "bill").lines).toContain(`Total Rs. ${totalRupees.toLocaleString("en-IN", { minimumFractionDigits: 2 })}`);
    }
    const linesRupees = sum(stored.items.map((line) => roundToPaise(Number(line.qty) * Number(line.priceRupees))));
    const taxRow = spreadsheetSummaryRows(stored, linesRupees).find((row) => row.label === "GST");
    expect(taxRow?.rupees ?? 0).toBe(bill.taxIncluded ? 0 : record.gstRupees);
  });
});

describe("a bill whose saved record was priced otherwise", () => {
  it("prints the record's taxable value and halves, not the editor's lines", () => {
    const bill = EDITOR_BILLS[0]![1];
    const { live, body, totalRupees } = editorSale(bill);
    // The answer's record: the same bill with the tax worked on other figures, and no lines of its own.
    const record = { ...(body.pricingJson as Record<string, unknown>), taxableRupees: 441.33, gstRupees: 79.44, cgstRupees: 39.72, sgstRupees: 39.72, roundOffRupees: roundToPaise(totalRupees - 441.33 - 79.44), taxLines: undefined };
    const answer = { ...body, pricingJson: record, billNumber: "TT/26-27/0008", totalPaise: String(Math.round(totalRupees * 100)) };
    const afterSave = savedBillDoc(live, savedSaleOf({ sale: answer })!, { walletUsed: false });
    for (const figures of [receiptFigures(afterSave), a4Figures(afterSave)]) {
      expect({ taxable: figures.taxable, cgst: sum(figures.cgst), sgst: sum(figures.sgst), total: figures.total }).toEqual({ taxable: 441.33, cgst: 39.72, sgst: 39.72, total: totalRupees });
    }
  });
});

