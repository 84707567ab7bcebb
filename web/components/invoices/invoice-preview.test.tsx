// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { renderToStaticMarkup } from "react-dom/server";
import { beforeAll, describe, expect, it } from "vitest";

import { fixtureTemplate, pricedTaxBill } from "@/lib/invoices/invoice-fixtures";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";

import { loadedGstA4PreviewParts, loadGstA4PreviewParts } from "./gst-a4-preview-loader";
import { InvoicePreview } from "./invoice-preview";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const taxBill = pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }] });

// Runs first, while no A4 preview has been drawn in this module graph.
describe("InvoicePreview's A4 form, fetched with the first A4 preview", () => {
  it("a receipt shop's preview never fetches it; an A4 bill draws the form once it is in", async () => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const root = createRoot(host);
    await act(async () => root.render(<InvoicePreview invoice={taxBill} template={fixtureTemplate({ paperSize: "80mm" })} />));
    expect(host.querySelector("[data-invoice-preview=receipt]")).not.toBeNull();
    expect(loadedGstA4PreviewParts()).toBeNull();

    await act(async () => root.render(<InvoicePreview invoice={taxBill} template={fixtureTemplate({ paperSize: "A4" })} />));
    await act(() => loadGstA4PreviewParts().then(() => undefined));
    const preview = host.querySelector("[data-invoice-preview=gst-a4]");
    expect(preview?.querySelector(".gst-a4-invoice-root")).not.toBeNull();
    expect(preview?.textContent).toContain("Original Copy");
    act(() => root.unmount());
    host.remove();
  });
});

describe("InvoicePreview", () => {
  beforeAll(async () => {
    await loadGstA4PreviewParts();
  });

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
