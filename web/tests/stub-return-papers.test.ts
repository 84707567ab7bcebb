// A return or exchange made against bills priced on the device, followed from
// the stub's record to its papers and the books: the credit note the bill
// page prints states the value, taxable amount and tax the books post for the
// return's credit note, and an exchange prints as an exchange receipt. Every
// paper of a return is titled as what it is and asks for no payment.
import { describe, expect, it } from "vitest";

import { EDITOR_BILLS, editorSale } from "@/lib/invoices/editor-bill-fixtures";
import { fixtureTemplate } from "@/lib/invoices/invoice-fixtures";
import { buildReceiptDocument } from "@/lib/invoices/receipt-document";
import { readReturnReceipt, returnReceiptDoc, returnTaxOf } from "@/lib/invoices/return-documents";
import { rupeesToPaise } from "@/lib/money/money";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

async function owner<Data>(method: string, path: string, body?: unknown): Promise<{ status: number; data: Data }> {
  const reply = await callAs<{ data: Data }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
  return { status: reply.status, data: reply.body.data };
}

const HEAD_CODES = { taxable: "SALES", cgst: "GST_OUT_CGST", sgst: "GST_OUT_SGST", igst: "GST_OUT_IGST" } as const;
type Heads = Record<keyof typeof HEAD_CODES, bigint>;

/** What the books took back on each head for one credit note. */
async function creditNoteHeads(returnNumber: string, billNumber: string): Promise<Heads> {
  const heads: Heads = { taxable: 0n, cgst: 0n, sgst: 0n, igst: 0n };
  for (const [head, code] of Object.entries(HEAD_CODES) as [keyof Heads, string][]) {
    const ledger = (await owner<{ lines: { narration: string; creditPaise: string; debitPaise: string }[] }>("GET", `/api/v1/books/reports?report=ledger&code=${code}`)).data;
    for (const line of ledger.lines) {
      if (line.narration === `Credit note ${returnNumber} against ${billNumber}`) heads[head] += BigInt(line.debitPaise) - BigInt(line.creditPaise);
    }
  }
  return heads;
}

/** What the books credited on each head for one bill's sale. */
async function saleHeads(billNumber: string): Promise<Heads> {
  const heads: Heads = { taxable: 0n, cgst: 0n, sgst: 0n, igst: 0n };
  for (const [head, code] of Object.entries(HEAD_CODES) as [keyof Heads, string][]) {
    const ledger = (await owner<{ lines: { narration: string; creditPaise: string; debitPaise: string }[] }>("GET", `/api/v1/books/reports?report=ledger&code=${code}`)).data;
    for (const line of ledger.lines) {
      if (line.narration === `Sale ${billNumber}`) heads[head] += BigInt(line.creditPaise) - BigInt(line.debitPaise);
    }
  }
  return heads;
}

function rupees(text: string | undefined): number {
  return Number((text ?? "").replace(/[₹,\s]/g, ""));
}

// Bills of the editor's table, each with what comes back: every piece of the first line, or part of it.
const RETURNED: [string, number][] = [
  ["three lines of one rate, each with an odd paisa", 1],
  ["prices including tax, one rate", 2],
  ["a percent bill discount spread over several rates", 1],
  ["an inter-state buyer", 1],
  ["an inter-state buyer without a GSTIN, the state chosen on the bill", 1],
  ["a registered buyer in the shop's state", 1],
];

describe("a return's credit note states the tax its books post", () => {
  it.each(RETURNED)("%s", async (name, qty) => {
    const bill = EDITOR_BILLS.find(([billName]) => billName === name)![1];
    const sale = editorSale(bill, `return-bill-${name}`);
    const items = (sale.body.items as Record<string, unknown>[]).map(({ inventoryItemId: _id, ...line }) => line);
    const posted = await owner<{ id: string; billNumber: string }>("POST", "/api/v1/shop/tax-invoices", { ...sale.body, items });
    expect(posted.status).toBe(201);
    const returnable = (await owner<{ lineKey: string }[] | { lines: { lineKey: string }[] }>("GET", `/api/v1/shop/returns/returnable/${posted.data.id}`)).data;
    const lines = Array.isArray(returnable) ? returnable : returnable.lines;
    const created = await owner<unknown>("POST", "/api/v1/shop/returns", { shopSaleId: posted.data.id, type: "RETURN", refundMethod: "CASH", lines: [{ lineKey: lines[0]!.lineKey, returnQty: qty }] });
    expect(created.status).toBe(201);
    const receipt = readReturnReceipt(created.data)!;
    const stored = (await owner<{ sale: Record<string, unknown> }>("GET", `/api/v1/shop/tax-invoices/${posted.data.id}`)).data.sale;

    const tax = returnTaxOf(stored, receipt);
    const doc = returnReceiptDoc(stored, receipt, { orgName: "Test Traders" });
    const paper = buildReceiptDocument({ invoice: doc, template: fixtureTemplate({ paperSize: "80mm" }) });
    const rows = paper.returnBlock ?? [];
    const of = (prefix: string) => rows.filter((row) => row.label.startsWith(prefix)).reduce((sum, row) => sum + rupees(row.value), 0);
    expect({ title: paper.documentTitle, qr: paper.upiQr, number: paper.billNumber, against: paper.originalBillNumber }).toEqual({
      title: "Credit Note",
      qr: null,
      number: receipt.returnNumber,
      against: posted.data.billNumber,
    });

    await owner("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" });
    await owner("POST", "/api/v1/books/returns/credit-notes/backfill");
    const books = await creditNoteHeads(receipt.returnNumber, posted.data.billNumber);
    const printed = {
      taxable: rupeesToPaise(rupees(rows.find((row) => row.label === "Taxable value")?.value)),
      cgst: rupeesToPaise(of("CGST")),
      sgst: rupeesToPaise(of("SGST")),
      igst: rupeesToPaise(of("IGST")),
    };
    const worked = { taxable: rupeesToPaise(tax.taxableRupees), cgst: rupeesToPaise(tax.cgstRupees), sgst: rupeesToPaise(tax.sgstRupees), igst: rupeesToPaise(tax.igstRupees) };
    expect(books.cgst + books.sgst + books.igst, "the books took tax back").toBeGreaterThan(0n);
    expect({ printed, worked }).toEqual({ printed: books, worked: books });
    // Between states the tax given back is IGST, and the paper names the state.
    expect(books.igst > 0n).toBe(bill.interState === true || bill.chosenState === "29");
    expect(paper.metaRows.find((row) => row.label === "Place of supply")?.value).toBe(bill.interState || bill.chosenState === "29" ? "State (29) — Karnataka" : "State (27) — Maharashtra");
  });

  // The replacements are sold on a bill of their own; the exchange invoice names it and states its tax as the books post that sale.
  it.each([
    ["within the state, the replacement at its own rate", "prices including tax, one rate", 28, false],
    ["across states, the replacement at the bill's rate", "an inter-state buyer", null, true],
    ["a buyer without a GSTIN whose state was chosen on the bill", "an inter-state buyer without a GSTIN, the state chosen on the bill", 28, true],
  ] as const)("an exchange %s: its invoice states the replacement bill's tax the books post", async (_name, billName, rate, interState) => {
    const bill = EDITOR_BILLS.find(([name]) => name === billName)![1];
    const sale = editorSale(bill, `exchange-tax-${billName}`);
    const items = (sale.body.items as Record<string, unknown>[]).map(({ inventoryItemId: _id, ...line }) => line);
    const posted = await owner<{ id: string; billNumber: string }>("POST", "/api/v1/shop/tax-invoices", { ...sale.body, items });
    expect(posted.status).toBe(201);
    const returnable = (await owner<{ lines: { lineKey: string }[] }>("GET", `/api/v1/shop/returns/returnable/${posted.data.id}`)).data;
    const created = await owner<unknown>("POST", "/api/v1/shop/returns", {
      shopSaleId: posted.data.id,
      type: "EXCHANGE",
      refundMethod: "CASH",
      lines: [{ lineKey: returnable.lines[0]!.lineKey, returnQty: 1 }],
      exchangeItems: [{ name: "Brake Pad Set", qty: 1, priceRupees: 1250, ...(rate === null ? {} : { gstRatePercent: rate }) }],
    });
    expect(created.status).toBe(201);
    const receipt = readReturnReceipt(created.data)!;
    const soldOn = receipt.exchangeSale!;
    expect(soldOn.billNumber).not.toBe(posted.data.billNumber);
    // The bill page reads the receipt back from the returns list: it names the same bill.
    const listed = (await owner<{ items: unknown[] }>("GET", `/api/v1/shop/returns?shopSaleId=${posted.data.id}`)).data.items.map(readReturnReceipt);
    expect(listed.map((item) => item?.exchangeSale?.billNumber)).toEqual([soldOn.billNumber]);
    const stored = (await owner<{ sale: Record<string, unknown> }>("GET", `/api/v1/shop/tax-invoices/${posted.data.id}`)).data.sale;
    const paper = buildReceiptDocument({ invoice: returnReceiptDoc(stored, receipt, { orgName: "Test Traders" }), template: fixtureTemplate({ paperSize: "80mm" }) });
    const rows = paper.returnBlock ?? [];
    const of = (prefix: string) => rows.filter((row) => row.label.startsWith(prefix)).reduce((sum, row) => sum + rupees(row.value), 0);
    expect({ title: paper.documentTitle, against: paper.originalBillNumber, soldOn: rows.find((row) => row.label === "Sold on bill")?.value }).toEqual({
      title: "Exchange Invoice",
      against: posted.data.billNumber,
      soldOn: soldOn.billNumber,
    });

    await owner("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" });
    const books = await saleHeads(soldOn.billNumber);
    const printed = {
      taxable: rupeesToPaise(rupees(rows.find((row) => row.label === "Taxable value")?.value)),
      cgst: rupeesToPaise(of("CGST")),
      sgst: rupeesToPaise(of("SGST")),
      igst: rupeesToPaise(of("IGST")),
    };
    expect(books.cgst + books.sgst + books.igst, "the books hold the replacement's tax").toBeGreaterThan(0n);
    expect(books.igst > 0n).toBe(interState);
    expect(printed).toEqual(books);
    expect(printed.taxable + printed.cgst + printed.sgst + printed.igst).toBe(125_000n);
  });

  it("an exchange prints as an exchange receipt: goods out, goods back, the balance, no payment code", async () => {
    const sale = editorSale(EDITOR_BILLS[0]![1], "exchange-bill");
    const items = (sale.body.items as Record<string, unknown>[]).map(({ inventoryItemId: _id, ...line }) => line);
    const posted = await owner<{ id: string; billNumber: string }>("POST", "/api/v1/shop/tax-invoices", { ...sale.body, items, showUpiQrOnInvoice: true });
    const returnable = (await owner<{ lineKey: string }[] | { lines: { lineKey: string }[] }>("GET", `/api/v1/shop/returns/returnable/${posted.data.id}`)).data;
    const lines = Array.isArray(returnable) ? returnable : returnable.lines;
    const created = await owner<unknown>("POST", "/api/v1/shop/returns", {
      shopSaleId: posted.data.id,
      type: "EXCHANGE",
      refundMethod: "UPI",
      lines: [{ lineKey: lines[0]!.lineKey, returnQty: 1 }],
      exchangeItems: [{ name: "Brake Pad Set", qty: 1, priceRupees: 1250 }],
    });
    const receipt = readReturnReceipt(created.data)!;
    const stored = (await owner<{ sale: Record<string, unknown> }>("GET", `/api/v1/shop/tax-invoices/${posted.data.id}`)).data.sale;
    const paper = buildReceiptDocument({ invoice: returnReceiptDoc(stored, receipt, { orgName: "Test Traders" }), template: fixtureTemplate({ paperSize: "80mm" }) });
    expect(paper.documentTitle).toBe("Exchange Invoice");
    expect(paper.upiQr).toBeNull();
    expect(paper.lineItems.map((item) => item.name)).toEqual(["Brake Pad Set"]);
    expect(paper.replacementItems.map((item) => item.name)).toEqual(["Filter 0"]);
    const block = Object.fromEntries((paper.returnBlock ?? []).map((row) => [row.label, row.value]));
    expect(rupees(block["Customer pays"])).toBe(Number(receipt.additionalPaidPaise) / 100);
    expect(Number(receipt.additionalPaidPaise)).toBeGreaterThan(0);
  });
});
