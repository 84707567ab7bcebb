// @vitest-environment jsdom
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import { fixtureTemplate, pricedTaxBill } from "@/lib/invoices/invoice-fixtures";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";

import { InvoicePreview } from "./invoice-preview";

const taxBill = pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }] });

describe("InvoicePreview", () => {
  it.each<[string, InvoiceDoc, string, string]>([
    ["a tax bill on A4", taxBill, "A4", "gst-a4"],
    ["a tax bill on half A4", taxBill, "A4_HALF", "gst-a4"],
    ["a zero total", { ...taxBill, totalPaise: "0" }, "A4", "receipt"],
    ["a retail bill", { ...taxBill, invoiceKind: "RETAIL" }, "A4", "receipt"],
    ["thermal paper", taxBill, "80mm", "receipt"],
  ])("shows %s as %s", (_name, invoice, paperSize, expected) => {
    const markup = renderToStaticMarkup(
      <InvoicePreview invoice={invoice} template={fixtureTemplate({ paperSize: paperSize as "A4" })} />,
    );
    const root = new DOMParser().parseFromString(markup, "text/html").getElementById("shop-invoice-preview-content");
    expect(root?.getAttribute("data-invoice-preview")).toBe(expected);
    expect(root?.querySelector(".gst-a4-invoice-root") !== null).toBe(expected === "gst-a4");
  });

  it("draws the receipt's texts", () => {
    const markup = renderToStaticMarkup(
      <InvoicePreview invoice={{ ...taxBill, invoiceKind: "RETAIL" }} template={fixtureTemplate({ paperSize: "80mm" }, "RETAIL")} />,
    );
    expect(markup).toContain("NO. INV/2025/000123");
    expect(markup).toContain("Scan for bill reference");
    expect(markup).not.toContain("GST%");
  });
});
