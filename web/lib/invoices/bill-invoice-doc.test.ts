import { describe, expect, it } from "vitest";

import { computeBillPricing, toPricingLines } from "@/lib/billing/bill-pricing";
import { type CartLine, addCartLine, addExchangeInLines } from "@/lib/billing/cart";
import { catalogPricingLines } from "@/lib/billing/catalog-discounts";

import { buildPricingSnapshot } from "@/lib/billing/bill-pricing";
import { splitPaymentsOf } from "@/lib/billing/checkout-pay";
import { buildInvoiceUpiUri } from "@/lib/printing/payment-codes";
import { saleTotalPaise } from "@/lib/money/sale-pricing";

import { billPaymentQr, buildBillInvoiceDoc } from "./bill-invoice-doc";
import { type InvoiceDoc, invoiceDocFromSale } from "./invoice-doc";
import { fixtureTemplate } from "./invoice-fixtures";
import { renderGstA4InvoiceHtml } from "./gst-a4-invoice";
import { buildReceiptDocument } from "./receipt-document";

function priced(lines: CartLine[], manualDiscountRupees = 0) {
  const sale = lines.filter((line) => line.lineRole !== "EXCHANGE_IN");
  const pricingLines = toPricingLines(sale, catalogPricingLines(sale, new Map(), 18), 18, "TAX");
  return computeBillPricing({ lines: pricingLines, manualDiscountMode: "rupees", manualDiscountRupees, taxIncluded: false, invoiceKind: "TAX" });
}

const state = { orgName: "Demo Shop", invoiceKind: "TAX" as const, paymentMethod: "CASH", now: new Date("2026-03-01T10:00:00Z") };

describe("buildBillInvoiceDoc", () => {
  it("previews a draft whose printed total is the total charged", () => {
    const lines = addCartLine([], { name: "Shirt", qty: 1, priceRupees: 500, inventoryItemId: "inv-1" });
    const pricing = priced(lines, 50);
    const doc = buildBillInvoiceDoc({ ...state, lines }, pricing);
    expect(doc.billNumber).toBe("DRAFT");
    expect(doc.totalPaise).toBe("54000");
    expect(doc.upiVpa).toBeUndefined();
    const receipt = buildReceiptDocument({ invoice: doc, template: fixtureTemplate({ paperSize: "80mm" }) });
    const totalRow = receipt.totals[receipt.totals.length - 1];
    expect(totalRow?.value).toBe(receipt.fmt(540));
  });

  it("shows an exchange with the goods that came back, the returned value and a fee not yet in the cart", () => {
    let lines = addCartLine([], { name: "Shirt", qty: 1, priceRupees: 1000, inventoryItemId: "inv-1" });
    lines = addExchangeInLines(lines, [{ name: "Old shirt", qty: 1, priceRupees: 300, inventoryItemId: "inv-2" }]);
    const pricing = priced(lines);
    const doc = buildBillInvoiceDoc(
      { ...state, lines, previewNumber: "INV-7", membershipFeeRupees: 99, originalBillNumber: "INV-3", showUpiQr: true, upiVpa: "shop@upi" },
      pricing,
    );
    expect(doc.billNumber).toBe("INV-7");
    expect(doc.documentKind).toBe("EXCHANGE_INVOICE");
    expect(doc.items.map((item) => item.name)).toEqual(["Shirt"]);
    expect(doc.replacementItems?.map((item) => [item.name, item.qty, item.priceRupees])).toEqual([["Old shirt", 1, 300]]);
    expect(doc.returnMeta).toMatchObject({ returnValueRupees: 300, exchangeValueRupees: 1279, refundRupees: 0, netLabel: "Total" });
    expect(doc.totalPaise).toBe(String((1180 + 99 - 300) * 100));
    expect(doc.pricing?.taxableRupees).toBe(1099);
    expect(doc.upiVpa).toBe("shop@upi");
  });

  // Engine oil (₹450) comes back from an earlier bill, a brake pad set (₹1,250)
  // goes out: the customer pays ₹800; the other way round, ₹800 goes back.
  it.each([
    { name: "the customer pays the difference", back: ["Engine Oil 1L", 450], out: ["Brake Pad Set", 1250], total: 800, refund: 0, rows: ["Return value", "Items total", "Total"] },
    { name: "the customer gets money back", back: ["Brake Pad Set", 1250], out: ["Engine Oil 1L", 450], total: 0, refund: 800, rows: ["Return value", "Items total", "Refund / credit", "Total"] },
  ] as const)("prints what came back, what went out and the balance when $name", ({ back, out, total, refund, rows }) => {
    let lines = addCartLine([], { name: out[0], qty: 1, priceRupees: out[1], inventoryItemId: "inv-out" });
    lines = addExchangeInLines(lines, [{ name: back[0], qty: 1, priceRupees: back[1], inventoryItemId: "inv-back" }]);
    const pricing = computeBillPricing({
      lines: toPricingLines(lines.filter((line) => line.lineRole !== "EXCHANGE_IN"), [], 0, "TAX"),
      manualDiscountMode: "rupees",
      manualDiscountRupees: 0,
      taxIncluded: true,
      invoiceKind: "TAX",
    });
    const doc = buildBillInvoiceDoc({ ...state, lines, previewNumber: "TT/26-27/0014", originalBillNumber: "TT/26-27/0013" }, pricing);
    expect(doc.totalPaise).toBe(String(total * 100));
    expect(doc.returnMeta).toMatchObject({ returnValueRupees: back[1], exchangeValueRupees: out[1], refundRupees: refund });

    const template = fixtureTemplate({ paperSize: "80mm" });
    const receipt = buildReceiptDocument({ invoice: doc, template });
    expect(receipt.lineItems.map((item) => item.name)).toEqual([out[0]]);
    expect(receipt.replacementItems.map((item) => item.name)).toEqual([back[0]]);
    const block = Object.fromEntries((receipt.returnBlock ?? []).map((row) => [row.label, row.value]));
    expect(rows.map((label) => block[label])).toEqual(
      [receipt.fmt(back[1]), receipt.fmt(out[1]), ...(refund > 0 ? [receipt.fmt(refund)] : []), receipt.fmt(total)],
    );

    const a4 = renderGstA4InvoiceHtml({ invoice: doc, template: fixtureTemplate({ paperSize: "A4" }) });
    const returnedTable = /<table class="inv-items inv-exchange-items">(.*?)<\/table>/s.exec(a4.html)?.[1] ?? "";
    expect(returnedTable).toContain(back[0]);
    expect(returnedTable).not.toContain(out[0]);
    expect(a4.html).toMatch(new RegExp(`Less : Returned goods.*?${back[1].toLocaleString("en-IN")}\\.00`, "s"));
    if (refund > 0) expect(a4.html).toMatch(/Refund \/ credit.*?800\.00/s);
    expect(a4.grandTotalRupees).toBe(total);
  });

  // Cash 999.45 and UPI 250.55 of a ₹1,250 bill, paid to the branch's UPI id
  // or to a staff member's: the first print, and every copy read back from the
  // record the post stores, ask the QR for the UPI part and name both parts.
  it.each([
    { name: "the branch's UPI id", upi: { upiVpa: "testtraders@okaxis", upiPayeeName: null, upiQrLabel: null, staffUpiId: null } },
    { name: "a staff member's UPI id", upi: { upiVpa: "ravi@okicici", upiPayeeName: "Ravi", upiQrLabel: "Pay Ravi", staffUpiId: "acct-ravi" } },
  ])("a split bill paid to $name asks its QR for the UPI part on every copy", ({ upi }) => {
    const lines = addCartLine([], { name: "Brake Pad Set", qty: 1, priceRupees: 1250, inventoryItemId: "inv-1" });
    const pricing = computeBillPricing({
      lines: toPricingLines(lines, [], 0, "TAX"),
      manualDiscountMode: "rupees",
      manualDiscountRupees: 0,
      taxIncluded: true,
      invoiceKind: "TAX",
    });
    const split = splitPaymentsOf({ cash: "999.45", upi: "250.55" }, "CASH");
    const live = buildBillInvoiceDoc({ ...state, lines, previewNumber: "TT/26-27/0007", showUpiQr: true, splitPayments: split, ...upi }, pricing);
    // What the post stores: the snapshot of the same bill, no UPI column of its own.
    const stored = {
      id: "sale-1",
      billNumber: "TT/26-27/0007",
      invoiceKind: "TAX",
      paymentMethod: "UPI",
      createdAt: "2026-03-01T10:00:00Z",
      items: [{ name: "Brake Pad Set", qty: 1, priceRupees: 1250 }],
      totalPaise: "125000",
      pricingJson: JSON.parse(
        JSON.stringify(buildPricingSnapshot(pricing, { invoiceKind: "TAX", splitPayments: split, paymentQr: billPaymentQr({ showUpiQr: true, ...upi }) })),
      ),
    };
    const copy = invoiceDocFromSale(stored, { orgName: "Demo Shop" });
    const payee = encodeURIComponent(upi.upiPayeeName ?? "Demo Shop");
    const wanted = `upi://pay?pa=${encodeURIComponent(upi.upiVpa)}&pn=${payee}&am=250.55&cu=INR&tn=TT%2F26-27%2F0007`;
    const firstPrint: InvoiceDoc = { ...live, paymentMethod: "UPI" };
    for (const [which, doc] of [["first print", firstPrint], ["copy", copy]] as const) {
      const receipt = buildReceiptDocument({ invoice: doc, template: fixtureTemplate({ paperSize: "80mm", showPaymentMethod: true }) });
      expect(receipt.upiQr?.uri, which).toBe(wanted);
      expect(receipt.upiQr?.label, which).toBe(upi.upiQrLabel ?? "Pay via this");
      expect(receipt.metaRows.find((row) => row.label === "Payment")?.value, which).toBe("CASH ₹999.45 + UPI ₹250.55");
      const a4 = renderGstA4InvoiceHtml({ invoice: doc, template: fixtureTemplate({ paperSize: "A4" }) });
      expect(buildInvoiceUpiUri(doc, a4.grandTotalRupees), which).toBe(wanted);
      expect(a4.html, which).toContain(upi.upiVpa);
    }
    expect(copy.pricing?.staffUpiId ?? null).toBe(upi.staffUpiId);
  });

  // Engine oil (₹450) back, brake pads (₹1,250) out: the bill's record states ₹800 paid, read by
  // its list row, its A4 (grand total and words) and its copy; the other way round nothing is paid.
  it.each([
    { back: 450, out: 1250, paid: 800, words: "Rupees Eight Hundred Only" },
    { back: 1250, out: 450, paid: 0, words: null },
  ])("an exchange of $back back and $out out records $paid paid", ({ back, out, paid, words }) => {
    let lines = addCartLine([], { name: "Out", qty: 1, priceRupees: out, inventoryItemId: "inv-out" });
    lines = addExchangeInLines(lines, [{ name: "Back", qty: 1, priceRupees: back, inventoryItemId: "inv-back" }]);
    const pricing = computeBillPricing({
      lines: toPricingLines(lines.filter((line) => line.lineRole !== "EXCHANGE_IN"), [], 0, "TAX"),
      manualDiscountMode: "rupees",
      manualDiscountRupees: 0,
      taxIncluded: true,
      invoiceKind: "TAX",
    });
    const live = buildBillInvoiceDoc({ ...state, lines, previewNumber: "TT/26-27/0014", originalBillNumber: "TT/26-27/0013" }, pricing);
    // As a device keeps it: the snapshot and the total posted, and the exchange's document fields.
    const sale = {
      id: "sale-x",
      billNumber: "TT/26-27/0014",
      invoiceKind: "TAX",
      createdAt: "2026-03-01T10:00:00Z",
      items: [{ name: "Out", qty: 1, priceRupees: out }],
      totalPaise: live.totalPaise,
      pricingJson: JSON.parse(JSON.stringify(live.pricing)),
    };
    expect(saleTotalPaise(sale)).toBe(String(paid * 100));
    const copy = invoiceDocFromSale({ ...sale, exchangeInvoiceOverlay: { documentKind: live.documentKind, replacementItems: live.replacementItems, returnMeta: live.returnMeta } });
    expect(copy.totalPaise).toBe(String(paid * 100));
    if (words) {
      const a4 = renderGstA4InvoiceHtml({ invoice: copy, template: fixtureTemplate({ paperSize: "A4" }) });
      expect(a4.grandTotalRupees).toBe(paid);
      expect(a4.html).toContain(words);
      expect(a4.html).toContain("Less : Returned goods");
    } else {
      const receipt = buildReceiptDocument({ invoice: copy, template: fixtureTemplate({ paperSize: "80mm" }) });
      expect(Object.fromEntries((receipt.returnBlock ?? []).map((row) => [row.label, row.value]))["Refund / credit"]).toBe(receipt.fmt(back - out));
    }
  });
});
