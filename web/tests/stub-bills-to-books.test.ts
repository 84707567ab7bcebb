// A table of bills followed from what the counter pushed to what the stub's
// books and GSTR-1 file hold: a bill within the state to a registered buyer,
// one across states to a registered buyer, one across states to a buyer
// without a GSTIN whose state was chosen on the bill, a walk-in bill within
// the state, a return and an exchange. Every figure in the books and the
// return file is the bill's printed one: its total with the round-off, its
// tax by rate, its place of supply.
import { describe, expect, it } from "vitest";

import { gstinOf } from "../../stub-server/src/scale-seed";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

const OIL_ID = "d0000000-0000-4000-8000-000000000002";
const BRAKE_ID = FIXTURE_IDS.brakePadItem;
const SHOP_STATE = "27";
const B2B_WITHIN = gstinOf("27AABCS1429B1Z");
const B2B_ACROSS = gstinOf("29AAGCR4375J1Z");

interface Line {
  name: string;
  qty: number;
  price: number;
  rate: number;
  hsn: string;
  itemId?: string;
}

interface BillCase {
  name: string;
  id: string;
  lines: Line[];
  gstin: string | null;
  /** The state chosen on the bill for a buyer without a GSTIN. */
  chosenState: string | null;
  paymentMethod: string;
  /** The total printed on the paper, after the round-off. */
  printedTotal: number;
}

const BILLS: BillCase[] = [
  {
    name: "within the state, registered buyer",
    id: "b0000000-0000-4000-8000-0000000000a1",
    lines: [
      { name: "Brake Pad Set", qty: 2, price: 1250, rate: 28, hsn: "87083000" },
      { name: "Engine Oil 1L", qty: 3, price: 450.45, rate: 18, hsn: "27101980" },
    ],
    gstin: B2B_WITHIN,
    chosenState: null,
    paymentMethod: "CREDIT",
    printedTotal: 4794,
  },
  {
    name: "across states, registered buyer",
    id: "b0000000-0000-4000-8000-0000000000a2",
    lines: [
      { name: "Brake Pad Set", qty: 1, price: 1250, rate: 28, hsn: "87083000" },
      { name: "Spark Plug", qty: 1, price: 99.99, rate: 18, hsn: "85111000" },
    ],
    gstin: B2B_ACROSS,
    chosenState: null,
    paymentMethod: "UPI",
    printedTotal: 1717,
  },
  {
    name: "across states, no GSTIN, state chosen on the bill",
    id: "b0000000-0000-4000-8000-0000000000a3",
    lines: [{ name: "Engine Oil 1L", qty: 2, price: 450.25, rate: 18, hsn: "27101980" }],
    gstin: null,
    chosenState: "33",
    paymentMethod: "CASH",
    printedTotal: 1062,
  },
  {
    name: "walk-in within the state",
    id: "b0000000-0000-4000-8000-0000000000a4",
    lines: [
      { name: "Engine Oil 1L", qty: 2, price: 450, rate: 18, hsn: "27101980", itemId: OIL_ID },
      { name: "Clutch Cable", qty: 1, price: 899.5, rate: 12, hsn: "87089300" },
    ],
    gstin: null,
    chosenState: null,
    paymentMethod: "CASH",
    printedTotal: 2069,
  },
];

const paise = (rupees: number) => Math.round(rupees * 100);
const rupees = (amount: number) => amount / 100;

/** The bill's pricing as the counter stores it: prices before tax, tax per line split by the supply, the total brought down to a whole rupee. */
function pricingOf(bill: BillCase) {
  const place = bill.gstin ? bill.gstin.slice(0, 2) : (bill.chosenState ?? SHOP_STATE);
  const inter = place !== SHOP_STATE;
  const taxLines = bill.lines.map((line) => {
    const taxable = paise(line.qty * line.price);
    const gst = Math.floor((taxable * line.rate) / 100 + 0.5);
    const cgst = inter ? 0 : Math.floor((gst + 1) / 2);
    return { hsnSac: line.hsn, qty: line.qty, taxRatePercent: line.rate, taxable, gst, cgst, sgst: inter ? 0 : gst - cgst, igst: inter ? gst : 0 };
  });
  const sum = (pick: (line: (typeof taxLines)[number]) => number) => taxLines.reduce((total, line) => total + pick(line), 0);
  const beforeRound = sum((line) => line.taxable + line.gst);
  const total = Math.floor(beforeRound / 100) * 100;
  expect(rupees(total)).toBe(bill.printedTotal);
  return {
    place,
    inter,
    taxLines,
    heads: { taxable: sum((line) => line.taxable), cgst: sum((line) => line.cgst), sgst: sum((line) => line.sgst), igst: sum((line) => line.igst) },
    total,
    pricingJson: {
      subtotalRupees: rupees(sum((line) => line.taxable)),
      afterCatalogDiscountRupees: rupees(sum((line) => line.taxable)),
      taxableRupees: rupees(sum((line) => line.taxable)),
      gstRupees: rupees(sum((line) => line.gst)),
      cgstRupees: rupees(sum((line) => line.cgst)),
      sgstRupees: rupees(sum((line) => line.sgst)),
      igstRupees: rupees(sum((line) => line.igst)),
      taxIncluded: false,
      taxRatePercent: bill.lines[0]!.rate,
      roundOffRupees: rupees(total - beforeRound),
      supplyType: inter ? "INTER" : "INTRA",
      placeOfSupply: place,
      sellerStateCode: SHOP_STATE,
      ...(bill.gstin ? { buyerGstin: bill.gstin } : {}),
      taxLines: taxLines.map((line) => ({
        hsnSac: line.hsnSac,
        qty: line.qty,
        taxableRupees: rupees(line.taxable),
        taxRatePercent: line.taxRatePercent,
        gstRupees: rupees(line.gst),
        cgstRupees: rupees(line.cgst),
        sgstRupees: rupees(line.sgst),
        igstRupees: rupees(line.igst),
      })),
    },
  };
}

async function push(bill: BillCase): Promise<void> {
  const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
  const response = await fetch(`${stub.origin}/api/v1/sync/push`, {
    method: "POST",
    headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": FIXTURE_IDS.testTraders, "X-Branch-Id": FIXTURE_IDS.mainBranch },
    body: JSON.stringify({
      items: [
        {
          id: bill.id,
          kind: "sale.create",
          payload: {
            clientId: bill.id,
            localBillNumber: `T-${bill.id.slice(-2)}`,
            invoiceKind: "TAX",
            paymentMethod: bill.paymentMethod,
            customerName: bill.gstin ? `Buyer ${bill.id.slice(-2)}` : null,
            customerGstin: bill.gstin,
            taxRatePercent: bill.lines[0]!.rate,
            totalRupees: bill.printedTotal,
            items: bill.lines.map((line) => ({ name: line.name, qty: line.qty, priceRupees: line.price, ...(line.itemId ? { inventoryItemId: line.itemId } : {}) })),
            pricingJson: pricingOf(bill).pricingJson,
          },
        },
      ],
    }),
  });
  const answer = (await response.json()) as { data: { results: { status: string }[] } };
  expect(answer.data.results.map((result) => result.status)).toEqual(["applied"]);
}

function call<Data>(method: string, path: string, body?: unknown) {
  return callAs<{ data: Data; error?: { message: string } }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
}

type Balances = Map<string, number>;

/** Each account's balance, debit less credit, in paise. */
async function balances(): Promise<Balances> {
  const report = (await call<{ rows: { code: string; debitPaise: string; creditPaise: string }[] }>("GET", "/api/v1/books/reports?report=trial-balance")).body.data;
  return new Map(report.rows.map((row) => [row.code, Number(row.debitPaise) - Number(row.creditPaise)]));
}

interface ItemDetail {
  rt: number;
  txval: number;
  iamt: number;
  camt: number;
  samt: number;
}
interface Gstr1 {
  b2b?: { ctin: string; inv: { inum: string; val: number; pos: string; itms: { itm_det: ItemDetail }[] }[] }[];
  b2cl?: unknown[];
  b2cs?: (ItemDetail & { sply_ty: string; pos: string })[];
  cdnr?: { ctin: string; nt: { nt_num: string; val: number; pos: string; itms: { itm_det: ItemDetail }[] }[] }[];
  hsn?: { data: { hsn_sc: string; rt: number; qty: number; txval: number; iamt: number; camt: number; samt: number; val: number }[] };
}

describe("bills followed into the stub's books and GSTR-1 file", () => {
  it("books and files every kind of bill, a return and an exchange at the figures the bills printed", async () => {
    // The brake pads' catalogue rate and code: the exchange's replacement is sold at them.
    const brake = stub.server.state.data.items.find((item) => item.id === BRAKE_ID)!;
    Object.assign(stub.server.state.data.products.find((product) => product.id === brake.productId)!, { defaultGstRatePercent: 28, hsnSac: "87083000" });

    for (const bill of BILLS) await push(bill);
    const sales = stub.server.state.data.sales;
    const numberOf = (bill: BillCase) => sales.find((sale) => sale.id === bill.id)!.billNumber;

    // A return of one brake pad set off the first bill, and the exchange off the walk-in bill:
    // one litre of oil (₹531 with its GST) back, a brake pad set (₹1,250 at 28 %) out, ₹719 paid.
    const returned = await call<{ id: string; returnNumber: string }>("POST", "/api/v1/shop/returns", {
      shopSaleId: BILLS[0]!.id,
      type: "RETURN",
      refundMethod: "CREDIT",
      lines: [{ lineKey: "name:brake pad set:1250", returnQty: 1 }],
    });
    expect(returned.status).toBe(201);
    const exchange = await call<{ id: string; returnNumber: string; linkedExchangeSaleId: string | null; returnValuePaise: string; additionalPaidPaise: string }>("POST", "/api/v1/shop/returns", {
      shopSaleId: BILLS[3]!.id,
      type: "EXCHANGE",
      refundMethod: "CASH",
      lines: [{ lineKey: `inv:${OIL_ID}:450`, returnQty: 1 }],
      exchangeItems: [{ inventoryItemId: BRAKE_ID, name: "Brake Pad Set", qty: 1, priceRupees: 1250 }],
    });
    expect(exchange.status).toBe(201);
    expect([exchange.body.data.returnValuePaise, exchange.body.data.additionalPaidPaise]).toEqual(["53100", "71900"]);
    const replacement = sales.find((sale) => sale.id === exchange.body.data.linkedExchangeSaleId);
    expect(replacement).toMatchObject({ invoiceKind: "TAX", totalRupees: 719, paymentMethod: "CASH", items: [{ name: "Brake Pad Set", qty: 1, priceRupees: 1250 }] });
    // The exchange invoice states its tax: ₹1,250 including 28 %.
    expect(replacement!.posted?.pricingJson).toMatchObject({ taxableRupees: 976.56, cgstRupees: 136.72, sgstRupees: 136.72, igstRupees: 0, exchangeReturnRupees: 531 });

    const before = await balances();
    const imported = await call<{ salesPosted: number; errors: string[] }>("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" });
    expect(imported.body.data).toMatchObject({ salesPosted: BILLS.length + 1, errors: [] });
    const notes = await call<{ created: number; errors: string[] }>("POST", "/api/v1/books/returns/credit-notes/backfill");
    expect(notes.body.data).toMatchObject({ created: 2, errors: [] });
    const after = await balances();
    const moved = (code: string) => (after.get(code) ?? 0) - (before.get(code) ?? 0);

    // The books: each bill's heads as printed, less what the return and the exchange gave back, plus the replacement's sale.
    const priced = BILLS.map(pricingOf);
    const sum = (pick: (bill: ReturnType<typeof pricingOf>) => number) => priced.reduce((total, bill) => total + pick(bill), 0);
    const returnHeads = { taxable: 125_000, cgst: 17_500, sgst: 17_500 };
    const exchangeHeads = { taxable: 45_000, cgst: 4_050, sgst: 4_050 };
    const replacementHeads = { taxable: 97_656, cgst: 13_672, sgst: 13_672 };
    expect({
      SALES: -moved("SALES"),
      GST_OUT_CGST: -moved("GST_OUT_CGST"),
      GST_OUT_SGST: -moved("GST_OUT_SGST"),
      GST_OUT_IGST: -moved("GST_OUT_IGST"),
      ROUND_OFF: moved("ROUND_OFF"),
      AR: moved("AR"),
      BANK: moved("BANK"),
      CASH: moved("CASH"),
    }).toEqual({
      SALES: sum((bill) => bill.heads.taxable) - returnHeads.taxable - exchangeHeads.taxable + replacementHeads.taxable,
      GST_OUT_CGST: sum((bill) => bill.heads.cgst) - returnHeads.cgst - exchangeHeads.cgst + replacementHeads.cgst,
      GST_OUT_SGST: sum((bill) => bill.heads.sgst) - returnHeads.sgst - exchangeHeads.sgst + replacementHeads.sgst,
      GST_OUT_IGST: sum((bill) => bill.heads.igst),
      ROUND_OFF: sum((bill) => bill.heads.taxable + bill.heads.cgst + bill.heads.sgst + bill.heads.igst - bill.total),
      // Udhaar: the first bill, less the returned set's ₹1,600 credited back.
      AR: priced[0]!.total - 160_000,
      BANK: priced[1]!.total,
      // Cash: the two cash bills and the ₹719 the exchange brought in.
      CASH: priced[2]!.total + priced[3]!.total + 71_900,
    });
    // The cash ledger shows the exchange as the replacement's ₹1,250 in and the returned oil's ₹531 out.
    const cash = (await call<{ lines: { narration: string; debitPaise: string; creditPaise: string }[] }>("GET", "/api/v1/books/reports?report=ledger&code=CASH")).body.data.lines;
    expect(cash.filter((line) => line.narration.includes(replacement!.billNumber) || line.narration.includes(exchange.body.data.returnNumber)).map((line) => [line.debitPaise, line.creditPaise])).toEqual(
      expect.arrayContaining([
        ["125000", "0"],
        ["0", "53100"],
      ]),
    );

    // A page asks the newest lines only; their running balances are the whole ledger's.
    const full = (await call<{ lines: { id: string; balancePaise: string }[] }>("GET", "/api/v1/books/reports?report=ledger&code=CASH")).body.data.lines;
    const newest = (await call<{ lines: { id: string; balancePaise: string }[] }>("GET", "/api/v1/books/reports?report=ledger&code=CASH&limit=2")).body.data.lines;
    expect(newest).toEqual(full.slice(-2));

    // The GSTR-1 file of the month.
    const status = (await call<{ currentPeriod: string }>("GET", "/api/v1/books/status")).body.data;
    const file = (await call<{ payload: Gstr1 }>("POST", "/api/v1/books/gst-returns", { period: status.currentPeriod, returnType: "GSTR1", format: "JSON", acknowledgeComplianceWarnings: true })).body.data.payload;
    const byRate = (bill: ReturnType<typeof pricingOf>) =>
      [...new Set(bill.taxLines.map((line) => line.taxRatePercent))].sort((a, b) => a - b).map((rate) => {
        const lines = bill.taxLines.filter((line) => line.taxRatePercent === rate);
        const total = (pick: (line: (typeof lines)[number]) => number) => rupees(lines.reduce((sum, line) => sum + pick(line), 0));
        return { rt: rate, txval: total((line) => line.taxable), iamt: total((line) => line.igst), camt: total((line) => line.cgst), samt: total((line) => line.sgst) };
      });
    // B2B: each invoice with the value it printed (round-off included), its place and its tax by rate.
    for (const [index, gstin] of [
      [0, B2B_WITHIN],
      [1, B2B_ACROSS],
    ] as const) {
      const invoice = file.b2b?.find((party) => party.ctin === gstin)?.inv.find((inv) => inv.inum === numberOf(BILLS[index]!));
      expect(invoice).toMatchObject({ val: BILLS[index]!.printedTotal, pos: priced[index]!.place });
      expect(invoice!.itms.map((item) => item.itm_det)).toEqual(byRate(priced[index]!).map((row) => ({ ...row, csamt: 0 })));
    }
    expect(file.b2cl).toBeUndefined();
    // B2CS: by place of supply and rate; the exchange's returned litre comes off its row, the replacement adds a 28 % row.
    const b2cs = (file.b2cs ?? []).map(({ sply_ty, pos, rt, txval, iamt, camt, samt }) => ({ sply_ty, pos, rt, txval, iamt, camt, samt }));
    expect(b2cs).toEqual([
      { sply_ty: "INTRA", pos: "27", rt: 12, txval: 899.5, iamt: 0, camt: 53.97, samt: 53.97 },
      { sply_ty: "INTRA", pos: "27", rt: 18, txval: 900 - 450, iamt: 0, camt: 81 - 40.5, samt: 81 - 40.5 },
      { sply_ty: "INTRA", pos: "27", rt: 28, txval: 976.56, iamt: 0, camt: 136.72, samt: 136.72 },
      { sply_ty: "INTER", pos: "33", rt: 18, txval: 900.5, iamt: 162.09, camt: 0, samt: 0 },
    ]);
    // CDNR: the return to the registered buyer, note by note.
    const note = file.cdnr?.find((party) => party.ctin === B2B_WITHIN)?.nt[0];
    expect(note).toMatchObject({ nt_num: returned.body.data.returnNumber, val: 1600, pos: "27" });
    expect(note!.itms.map((item) => item.itm_det)).toEqual([{ rt: 28, txval: 1250, iamt: 0, camt: 175, samt: 175, csamt: 0 }]);
    // HSN summary: the brake pads' code holds the bills' sets less the one returned, plus the replacement.
    const pads = file.hsn?.data.find((row) => row.hsn_sc === "87083000" && row.rt === 28);
    expect(pads).toMatchObject({ qty: 2 + 1 - 1 + 1, txval: 2500 + 1250 - 1250 + 976.56, camt: 350 - 175 + 136.72, samt: 350 - 175 + 136.72, iamt: 350 });
    // The register's B2B and B2C rows hold the invoices' printed values (round-off included; the exchange invoice its full ₹1,250).
    const key = `${status.currentPeriod.slice(2)}-${status.currentPeriod.slice(0, 2)}`;
    const register = (await call<{ rows: { id: string; invoiceValuePaise: string }[] }>("GET", `/api/v1/gst/registers?periodKey=${key}&register=gstr1-summary`)).body.data.rows;
    expect(["b2b", "b2c"].map((id) => register.find((row) => row.id === id)?.invoiceValuePaise)).toEqual([String(priced[0]!.total + priced[1]!.total), String(priced[2]!.total + priced[3]!.total + 125_000)]);
    // The GSTR-3B preview reads in rupees with two decimals.
    type Preview = { sections: { columns: { label: string }[]; rows: { cells: { label: string; value: string } }[] }[] };
    const preview = (await call<Preview>("GET", `/api/v1/gst/previews?period=${status.currentPeriod}&returnType=GSTR3B`)).body.data.sections[0]!;
    expect(preview.columns.map((column) => column.label)).toEqual(["Particulars", "Amount (₹)"]);
    expect(preview.rows.find((row) => row.cells.label === "Taxable value")?.cells.value).toBe((-moved("SALES") / 100).toFixed(2));

    // Every section's taxable value together is the books' sales.
    const txval = [...(file.b2b ?? []).flatMap((party) => party.inv.flatMap((inv) => inv.itms.map((item) => item.itm_det.txval))), ...(file.b2cs ?? []).map((row) => row.txval)];
    const notesTxval = (file.cdnr ?? []).flatMap((party) => party.nt.flatMap((nt) => nt.itms.map((item) => item.itm_det.txval)));
    expect(Math.round(txval.reduce((a, b) => a + b, 0) * 100) - Math.round(notesTxval.reduce((a, b) => a + b, 0) * 100)).toBe(-moved("SALES"));
  });
});
