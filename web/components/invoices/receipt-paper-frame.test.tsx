// @vitest-environment jsdom
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import { fixtureTemplate, pricedTaxBill } from "@/lib/invoices/invoice-fixtures";

import { InvoicePreview } from "./invoice-preview";
import { ReceiptPaperFrame } from "./receipt-paper-frame";

const bill = {
  ...pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }], doc: { upiVpa: "shop@okbank", showUpiQr: true } }),
  billNumber: "T/7",
};

function frameOf(paperSize: string, printMarginMm?: number, kind = "TAX") {
  const markup = renderToStaticMarkup(
    <ReceiptPaperFrame paperSize={paperSize} printMarginMm={printMarginMm} invoiceKind={kind} identity="TAX:T/7:59000">
      <InvoicePreview invoice={bill} template={fixtureTemplate({ paperSize: "80mm", showBarcode: true })} elementId={null} />
    </ReceiptPaperFrame>,
  );
  return new DOMParser().parseFromString(markup, "text/html");
}

describe("ReceiptPaperFrame", () => {
  it.each([
    ["58mm", undefined, "TAX", "58", "58mm", "3mm"],
    ["80mm", undefined, "TAX", "80", "80mm", "3mm"],
    ["A4", 15, "RETAIL", "180", "180mm", "0mm"],
    ["A4", 10, "TAX", "210", "210mm", "0mm"],
  ])("on %s (margin %s, %s) is %s mm wide", (paper, margin, kind, widthMm, width, inset) => {
    const page = frameOf(paper, margin, kind);
    const roots = page.querySelectorAll("#shop-invoice-preview-content");
    // The frame is the one preview root: the preview inside it carries no second id.
    expect(roots).toHaveLength(1);
    const root = roots[0] as HTMLElement;
    expect(root.getAttribute("data-receipt-preview-root")).toBe("true");
    expect(root.getAttribute("data-receipt-print-identity")).toBe("TAX:T/7:59000");
    expect(root.getAttribute("data-paper-width-mm")).toBe(widthMm);
    expect([root.style.width, root.style.maxWidth]).toEqual([width, width]);
    expect(root.style.getPropertyValue("--invoice-safe-inset")).toBe(inset);
  });

  it("marks the code blocks whose drawing the capture waits for", () => {
    const page = frameOf("80mm");
    expect(page.querySelector("[data-receipt-upi] svg")).not.toBeNull();
    // The barcode's SVG is drawn after mounting; its block is there from the start.
    expect(page.querySelector("[data-receipt-barcode]")?.textContent).toContain("T/7");
  });
});
