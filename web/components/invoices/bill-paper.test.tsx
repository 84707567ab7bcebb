// @vitest-environment jsdom
// The saved bill's page reads its bill again once the sync push has taken it
// to the server (every Save & print): the paper, laid out and fitted again for
// that read, cost the page as much as its first drawing though it showed the
// same bill. It is drawn again only when what it shows changes.
import { describe, expect, it, vi } from "vitest";

import { fixtureTemplate, pricedTaxBill } from "@/lib/invoices/invoice-fixtures";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { TestRoot } from "@/tests/support/test-root";

const laidOut = vi.hoisted(() => ({ count: 0 }));
vi.mock("@/lib/invoices/receipt-document", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/lib/invoices/receipt-document")>();
  return {
    ...actual,
    buildReceiptDocument: (...args: Parameters<typeof actual.buildReceiptDocument>) => {
      laidOut.count += 1;
      return actual.buildReceiptDocument(...args);
    },
  };
});

const { BillPaper } = await import("./bill-paper");

const template = fixtureTemplate({ paperSize: "80mm" });
const bill = (): InvoiceDoc => pricedTaxBill({ lines: [{ name: "Shirt", qty: 2, price: 500, rate: 5 }] });

describe("the saved bill's paper", () => {
  it("is laid out once for the same bill read again, and again for a change it shows", async () => {
    const root = new TestRoot();
    const draw = (doc: InvoiceDoc, duplicateCopy = false) =>
      root.renderBare(<BillPaper doc={doc} template={template} kind="TAX" duplicateCopy={duplicateCopy} orgSettings={null} />);
    await draw(bill());
    expect(laidOut.count).toBe(1);
    expect(root.container.textContent).toContain("Shirt");

    // The server's read of the same bill: another object, the same content.
    await draw(bill());
    expect(laidOut.count).toBe(1);

    const steps: Array<[string, () => Promise<void>]> = [
      ["the duplicate marking", () => draw(bill(), true)],
      ["its marking cleared", () => draw(bill(), false)],
      ["another quantity", () => draw(pricedTaxBill({ lines: [{ name: "Shirt", qty: 3, price: 500, rate: 5 }] }))],
    ];
    for (const [what, step] of steps) {
      const before = laidOut.count;
      await step();
      expect(laidOut.count, what).toBe(before + 1);
    }
    await root.unmount();
  });
});
