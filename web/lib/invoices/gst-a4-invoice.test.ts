// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";

import { pricingPayableRupees } from "@/lib/money/sale-pricing";
import { wholesaleInvoiceColumnsForEditor } from "@/lib/settings/shop-settings";

import { renderGstA4InvoiceHtml, usesGstA4Layout } from "./gst-a4-invoice";
import { fixtureTemplate, pricedTaxBill, type FixtureBill } from "./invoice-fixtures";
import { buildReceiptDocument } from "./receipt-document";
import type { InvoiceDoc } from "./invoice-doc";

const qrTexts = vi.hoisted(() => [] as string[]);
vi.mock("@/lib/printing/code-svg", async (importOriginal) => {
  const original = await importOriginal<typeof import("@/lib/printing/code-svg")>();
  return {
    ...original,
    qrCodeSvg: (text: string, width: number) => {
      qrTexts.push(text);
      return original.qrCodeSvg(text, width);
    },
  };
});

function parse(html: string): Document {
  return new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
}

function amountOf(cell: Element | null | undefined): number {
  return Number((cell?.textContent ?? "").replace(/,/g, ""));
}

function render(invoice: InvoiceDoc, template = fixtureTemplate()) {
  const result = renderGstA4InvoiceHtml({ invoice, template });
  return { ...result, doc: parse(result.html) };
}

function texts(doc: Document, selector: string): string[] {
  return Array.from(doc.querySelectorAll(selector)).map((element) => (element.textContent ?? "").trim());
}

describe("usesGstA4Layout", () => {
  it.each([
    ["TAX", "A4", true],
    ["TAX", "A4_HALF", true],
    ["TAX", "80mm", false],
    ["RETAIL", "A4", false],
  ])("%s on %s is %s", (kind, paper, expected) => {
    expect(usesGstA4Layout(kind, paper)).toBe(expected);
  });
});

describe("the GST A4 form adds up to what was charged", () => {
  const shirt = { name: "Shirt", qty: 2, price: 500, rate: 18 };
  const saree = { name: "Saree", qty: 1, price: 1000, rate: 5, hsn: "5007" };
  const cases: [string, FixtureBill][] = [
    ["tax-exclusive, one rate", { lines: [shirt] }],
    ["tax-inclusive, one rate", { lines: [shirt], taxIncluded: true }],
    ["percent discount inside the lines", { lines: [shirt, saree], percentDiscount: 10 }],
    ["rupee discount after tax", { lines: [shirt, saree], rupeeDiscount: 75 }],
    ["offer discount", { lines: [shirt, saree], offerRupees: 150 }],
    ["membership discount", { lines: [shirt, saree], membershipRupees: 80, taxIncluded: true }],
    ["redeemed points", { lines: [shirt], loyaltyRupees: 40 }],
    ["mixed rates with a round-off", { lines: [{ ...shirt, price: 333.33 }, { ...saree, price: 777.77 }] }],
    ["inter-state", { lines: [shirt, saree], interState: true }],
  ];

  it.each(cases)("%s", (_name, bill) => {
    const invoice = pricedTaxBill(bill);
    const { doc, grandTotalRupees } = render(invoice);
    const charged = pricingPayableRupees(invoice.pricing!);
    expect(grandTotalRupees).toBeCloseTo(charged, 2);

    const items = Array.from(doc.querySelectorAll(".inv-items:not(.inv-exchange-items) .item-line-row"));
    let running = 0;
    for (const row of items) {
      const amount = amountOf(row.querySelector(".c-amt"));
      const qty = Number(row.querySelector(".c-qty")?.textContent);
      expect(amountOf(row.querySelector(".c-price")) * qty).toBeCloseTo(amount, 1);
      running += amount;
    }
    for (const row of Array.from(doc.querySelectorAll(".calc-row:not(.subtotal-row):not(.grand-row)"))) {
      running += amountOf(row.querySelector(".c-amt"));
    }
    expect(running).toBeCloseTo(grandTotalRupees, 2);
    expect(amountOf(doc.querySelector(".grand-row .c-amt"))).toBeCloseTo(charged, 2);
    // Each printed figure is the stored one, not one worked back from the total.
    const stored = invoice.pricing!;
    expect(Number(invoice.totalPaise) / 100).toBeCloseTo(amountOf(doc.querySelector(".grand-row .c-amt")), 2);
    const roundRow = doc.querySelector(".round-row .c-amt");
    if (Math.abs(stored.roundOffRupees) > 0.0005) expect(amountOf(roundRow)).toBeCloseTo(stored.roundOffRupees, 2);
    else expect(roundRow).toBeNull();
    const taxes = Array.from(doc.querySelectorAll(".calc-row")).filter((row) => /GST/.test(row.textContent ?? ""));
    const printedTax = taxes.reduce((sum, row) => sum + amountOf(row.querySelector(".c-amt")), 0);
    expect(printedTax).toBeCloseTo(stored.gstRupees, 2);
    // Taxes inside the lines are never shown again on the item rows: the rows add up to the taxable value.
    expect(amountOf(doc.querySelector(".subtotal-row .c-amt"))).toBeCloseTo(invoice.pricing!.taxableRupees, 2);
  });

  it("prints the stored round-off, so a row that disagrees with the stored totals shows instead of being absorbed", () => {
    const honest = pricedTaxBill({ lines: [{ ...shirt, price: 333.33 }] });
    // The same bill with a tax figure that no longer matches its stored total.
    const faulty: InvoiceDoc = { ...honest, pricing: { ...honest.pricing!, gstRupees: honest.pricing!.gstRupees + 5, cgstRupees: honest.pricing!.cgstRupees + 2.5, sgstRupees: honest.pricing!.sgstRupees + 2.5, taxLines: honest.pricing!.taxLines!.map((line) => ({ ...line, gstRupees: line.gstRupees + 5, cgstRupees: (line.cgstRupees ?? 0) + 2.5, sgstRupees: (line.sgstRupees ?? 0) + 2.5 })) } };
    for (const invoice of [honest, faulty]) {
      const { doc } = render(invoice);
      expect(amountOf(doc.querySelector(".round-row .c-amt"))).toBeCloseTo(invoice.pricing!.roundOffRupees, 2);
    }
    const sumOfRows = (invoice: InvoiceDoc) => {
      const { doc } = render(invoice);
      let total = amountOf(doc.querySelector(".subtotal-row .c-amt"));
      for (const row of Array.from(doc.querySelectorAll(".calc-row:not(.subtotal-row):not(.grand-row)"))) total += amountOf(row.querySelector(".c-amt"));
      return { total, grand: amountOf(doc.querySelector(".grand-row .c-amt")) };
    };
    const good = sumOfRows(honest);
    expect(good.total).toBeCloseTo(good.grand, 2);
    const bad = sumOfRows(faulty);
    expect(Math.abs(bad.total - bad.grand)).toBeGreaterThan(1);
  });

  it("shows a rupee discount and redeemed points as their own Less rows", () => {
    const { doc } = render(pricedTaxBill({ lines: [shirt], rupeeDiscount: 50, loyaltyRupees: 20 }));
    const labels = texts(doc, ".less-row .calc-label");
    expect(labels).toEqual(["Less", "Less : Loyalty"]);
  });

  it("prints one CGST and SGST pair per rate, with that rate, and rates keep their decimals", () => {
    const bill = pricedTaxBill({
      lines: [
        { name: "Gold ring", qty: 1, price: 10000, rate: 3, hsn: "7113" },
        { name: "Polish", qty: 1, price: 100, rate: 18, hsn: "3405" },
        { name: "Diamond", qty: 1, price: 1000, rate: 0.25, hsn: "7102" },
      ],
    });
    const { doc } = render(bill);
    const rows = Array.from(doc.querySelectorAll(".tax-row")).map((row) =>
      Array.from(row.querySelectorAll("td")).map((cell) => cell.textContent?.trim()),
    );
    expect(rows.map((cells) => [cells[0], cells[2], cells[3]])).toEqual([
      ["Add : CGST", "0.125 %", "1.25"],
      ["Add : SGST", "0.125 %", "1.25"],
      ["Add : CGST", "1.50 %", "150.00"],
      ["Add : SGST", "1.50 %", "150.00"],
      ["Add : CGST", "9.00 %", "9.00"],
      ["Add : SGST", "9.00 %", "9.00"],
    ]);
    const hsnRates = Array.from(doc.querySelectorAll(".inv-hsn tbody tr")).map((row) => [
      row.children[0]?.textContent,
      row.children[1]?.textContent,
    ]);
    expect(hsnRates).toEqual([
      ["7113", "3%"],
      ["3405", "18%"],
      ["7102", "0.25%"],
    ]);
  });
});

describe("a bill's date on every paper", () => {
  // 00:34 on the 16th in India is still the 15th in UTC and in New York.
  it.each([
    { zone: undefined, day: "16/12/2026", receipt: "16/12/2026, 12:34 am" },
    { zone: "Asia/Kolkata", day: "16/12/2026", receipt: "16/12/2026, 12:34 am" },
    { zone: "America/New_York", day: "15/12/2026", receipt: "15/12/2026, 02:04 pm" },
  ])("reads the organisation's day in $zone, whatever the computer's zone", ({ zone, day, receipt }) => {
    const bill = pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }], doc: { createdAt: "2026-12-15T19:04:00.000Z", ...(zone ? { timeZone: zone } : {}) } });
    expect(texts(render(bill).doc, ".inv-particular")).toContain(`Dated : ${day}`);
    const receiptDoc = buildReceiptDocument({ invoice: bill, template: fixtureTemplate({ paperSize: "80mm" }) });
    expect(receiptDoc.metaRows.find((row) => row.label === "Date")?.value).toBe(receipt);
  });
});

describe("CGST and SGST of one rate", () => {
  // Three lines of 18 % on 100.25: each line's GST is 18.05, its odd paisa on CGST (9.03 / 9.02).
  const bill = pricedTaxBill({ lines: ["Bolt", "Nut", "Washer"].map((name) => ({ name, qty: 1, price: 100.25, rate: 18, hsn: "7318" })) });
  const record = [bill.pricing!.cgstRupees, bill.pricing!.sgstRupees];

  it("print the bill's recorded halves, a paisa apart at most, on the A4 and on the receipt", () => {
    expect(Math.abs(record[0]! - record[1]!)).toBeLessThanOrEqual(0.01);
    const { doc } = render(bill);
    const a4 = Array.from(doc.querySelectorAll(".tax-row")).map((row) => amountOf(row.querySelectorAll("td")[3]));
    expect(a4).toEqual(record);
    const hsn = Array.from(doc.querySelectorAll(".inv-hsn tbody td")).map((cell) => cell.textContent);
    expect(hsn.slice(3, 5).map((text) => Number(text))).toEqual([27.08, 27.07]);
    const receipt = buildReceiptDocument({ invoice: bill, template: fixtureTemplate({ paperSize: "80mm" }) });
    const halves = receipt.totals.filter((row) => /^[CS]GST/.test(row.label)).map((row) => Number(row.value.replace(/[^\d.]/g, "")));
    expect(halves).toEqual(record);
  });
});

describe("renderGstA4InvoiceHtml", () => {
  it("prints an inter-state bill with one IGST row, dashes in the summary's CGST and SGST cells and its IGST column", () => {
    const { doc } = render(
      pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }], interState: true }),
    );
    const cells = Array.from(doc.querySelectorAll(".tax-row td")).map((cell) => cell.textContent?.trim());
    expect(cells).toEqual(["Add : IGST", "@", "18.00 %", "90.00"]);
    const summary = Array.from(doc.querySelectorAll(".inv-hsn tbody td")).map((cell) => cell.textContent);
    expect(summary).toEqual(["6109", "18%", "500.00", "—", "—", "90.00", "90.00"]);
    expect(Array.from(doc.querySelectorAll(".inv-hsn th")).map((cell) => cell.textContent)).toContain("IGST Amt.");
  });

  it("prints six columns for the five core wholesale columns, the grand label spanning four", () => {
    const columns = wholesaleInvoiceColumnsForEditor({}).map((column) => ({
      ...column,
      enabled: ["description", "qty", "unit", "rate", "amount"].includes(column.source),
    }));
    const { doc } = render(
      pricedTaxBill({ lines: [{ name: "Bolt", qty: 10, price: 12, rate: 18 }] }),
      fixtureTemplate({ wholesaleItemColumns: columns }),
    );
    expect(doc.querySelectorAll(".inv-items-wholesale thead th")).toHaveLength(6);
    expect(doc.querySelector(".inv-items-wholesale .grand-row .grand-label")?.getAttribute("colspan")).toBe("4");
    expect(doc.querySelector(".grand-label")?.textContent).toBe("Grand Total (10 Nos)");
    for (const row of Array.from(doc.querySelectorAll(".inv-items-wholesale tr"))) {
      const width = Array.from(row.children).reduce((sum, cell) => sum + Number(cell.getAttribute("colspan") ?? 1), 0);
      expect(width).toBe(6);
    }
  });

  it("heads the form with the shop's phone from the invoice settings", () => {
    const { doc } = render(pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }] }));
    expect(texts(doc, ".inv-head > div")).toContain("Phone : 9800000001");
    const without = render(pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }] }), fixtureTemplate({ phone: null }));
    expect(without.doc.querySelector(".inv-phone")).toBeNull();
  });

  const pcs = (unit: string) => ({ extra: { unit } });
  it.each([
    { title: "one unit: the pieces and the unit", lines: [{ name: "Bolt", qty: 3, price: 10, rate: 18, ...pcs("pcs") }, { name: "Nut", qty: 2, price: 5, rate: 18, ...pcs("pcs") }], qty: "5", unit: "pcs", label: "Grand Total (5 pcs)" },
    { title: "pieces and sets: the count of lines, no unit added across", lines: [{ name: "Bolt", qty: 3, price: 10, rate: 18, ...pcs("pcs") }, { name: "Brake set", qty: 2, price: 500, rate: 18, ...pcs("set") }], qty: "2", unit: "lines", label: "Grand Total (2 lines)" },
  ])("totals the quantity of $title", ({ lines, qty, unit, label }) => {
    const fixed = render(pricedTaxBill({ lines })).doc;
    expect(texts(fixed, ".grand-row .c-qty")).toEqual([qty]);
    expect(texts(fixed, ".grand-row .c-unit")).toEqual([unit]);
    const columns = wholesaleInvoiceColumnsForEditor({});
    const wholesale = render(pricedTaxBill({ lines }), fixtureTemplate({ wholesaleItemColumns: columns })).doc;
    expect(wholesale.querySelector(".grand-label")?.textContent).toBe(label);
  });

  it("shows the bank and QR row only with something in it; the payment QR names the VPA", () => {
    const plain = render(pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }] }));
    expect(plain.doc.querySelector(".inv-bank")).toBeNull();

    const einvoiceOnly = render(
      pricedTaxBill({
        lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }],
        doc: { einvoice: { irn: "IRN-123", signedQr: "signed.qr.text" } },
      }),
    );
    expect(texts(einvoiceOnly.doc, ".inv-qr-caption")).toEqual(["GST e-Invoice QR"]);
    expect(texts(einvoiceOnly.doc, ".inv-qr-under")).toEqual(["IRN-123"]);

    const sandbox = render(
      pricedTaxBill({
        lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }],
        doc: { einvoice: { irn: "IRN-123", signedQr: "signed.qr.text", provider: "SANDBOX" } },
      }),
    );
    expect(texts(sandbox.doc, ".inv-qr-caption")).toEqual(["Sandbox e-Invoice QR — NOT VALID for GST"]);
    expect(texts(sandbox.doc, ".inv-qr-under")).toEqual(["(sandbox) IRN-123"]);

    const withUpi = render(
      pricedTaxBill({
        lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }],
        doc: { upiVpa: "shop@okbank", showUpiQr: true },
      }),
      fixtureTemplate({ bankAccountNo: "0012345", bankIfsc: "HDFC0000001", bankName: "HDFC" }),
    );
    expect(withUpi.doc.querySelector(".inv-bank-details")?.textContent).toContain("IFSC CODE : HDFC0000001");
    // A QR without bank particulars prints no empty bank labels.
    const qrOnly = render(pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }], doc: { upiVpa: "shop@okbank", showUpiQr: true } }));
    expect(qrOnly.doc.querySelector(".inv-bank-details")?.textContent).toBe("");
    expect(texts(qrOnly.doc, ".inv-qr-caption")).toEqual(["Pay via this"]);
    expect(texts(withUpi.doc, ".inv-qr-caption")).toEqual(["Pay via this"]);
    expect(texts(withUpi.doc, ".inv-qr-under")).toEqual(["shop@okbank"]);
    expect(withUpi.doc.querySelector(".inv-qr-code svg.invoice-code-svg")).not.toBeNull();
  });

  it.each([
    ["Goods once sold\nNo exchange\nPay in 7 days", ["Goods once sold", "1. No exchange", "2. Pay in 7 days E. & O.E."]],
    ["", ["Subject to local jurisdiction. E. & O.E."]],
    ["  ", ["Subject to local jurisdiction. E. & O.E."]],
  ])("numbers the terms %j", (terms, expected) => {
    const { doc } = render(
      pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }] }),
      fixtureTemplate({ termsText: terms }),
    );
    expect(texts(doc, ".inv-term")).toEqual(expected);
  });

  it("prints DRAFT without a bill number and the place of supply from the customer's GSTIN", () => {
    const { doc } = render(
      pricedTaxBill({
        lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }],
        doc: { billNumber: null, customerGstin: "29AAAAA0000A1Z5" },
      }),
    );
    const particulars = texts(doc, ".inv-particular");
    expect(particulars).toContain("Invoice No. : DRAFT");
    expect(particulars).toContain("Place of Supply : State (29) — Karnataka");
    expect(particulars).toContain("Dated : 14/06/2025");
  });

  it.each(["<img src=x onerror=alert(1)>", "' onmouseover='alert(1)", '"><script>alert(1)</script>'])(
    "keeps the record text %j as text",
    (hostile) => {
      const { html, doc } = render(
        pricedTaxBill({
          lines: [{ name: hostile, qty: 1, price: 500, rate: 18, hsn: hostile, extra: { unit: hostile } }],
          doc: { customerName: hostile, billNumber: hostile, gstA4Meta: { transport: hostile }, upiVpa: "shop@okbank" },
        }),
        fixtureTemplate({ displayName: hostile, address: hostile, termsText: hostile, email: hostile, gstin: hostile }),
      );
      expect(doc.querySelector("img, script, [onerror], [onmouseover]")).toBeNull();
      expect(html).not.toContain("'");
      expect(doc.querySelector(".item-line-row .c-desc")?.textContent).toBe(hostile);
      expect(doc.querySelector(".inv-shop")?.textContent).toBe(hostile);
    },
  );

  it("prints returned goods in their own table, and the grand total is what the customer paid", () => {
    const invoice = pricedTaxBill({
      lines: [
        { name: "New shirt", qty: 1, price: 1000, rate: 0 },
        { name: "Old shirt", qty: 1, price: 400, rate: 0, extra: { lineRole: "EXCHANGE_IN", skipBillDiscounts: true } },
      ],
      doc: { documentKind: "EXCHANGE_INVOICE", originalBillNumber: "INV/2025/000100" },
    });
    const exchange: InvoiceDoc = { ...invoice, pricing: null, totalPaise: "60000", gstPaise: "0" };
    const { doc, grandTotalRupees } = render(exchange);
    expect(texts(doc, ".inv-exchange-items .item-line-row .c-sn")).toEqual(["Exchange"]);
    expect(grandTotalRupees).toBe(600);
    expect(texts(doc, ".less-row .calc-label")).toEqual(["Less : Returned goods"]);
    expect(texts(doc, ".inv-particular")).toContain("Exchange bill no. : INV/2025/000100");
  });

  it("asks the payment QR for what is still due", () => {
    const invoice = pricedTaxBill({
      lines: [{ name: "Shirt", qty: 1, price: 1000, rate: 0 }],
      extraPricing: { walletPaymentRupees: 300 },
      doc: { upiVpa: "shop@okbank", showUpiQr: true },
    });
    qrTexts.length = 0;
    render(invoice);
    expect(qrTexts).toEqual(["upi://pay?pa=shop%40okbank&pn=Test%20Traders&am=700.00&cu=INR&tn=INV%2F2025%2F000123"]);
    const { doc } = render({ ...invoice, documentKind: "CREDIT_NOTE" });
    expect(doc.querySelector(".inv-qr")).toBeNull();
  });
});
