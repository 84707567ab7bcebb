// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { fixtureTemplate, pricedTaxBill } from "@/lib/invoices/invoice-fixtures";

const mounts = vi.hoisted(() => ({ mount: vi.fn(), unmount: vi.fn() }));
vi.mock("@/components/invoices/receipt-capture-mount", () => ({
  mountReceiptPreviewForCapture: mounts.mount,
  unmountReceiptCaptureRoot: mounts.unmount,
}));

import { printInvoiceInBrowser } from "./receipt-print";

const request = {
  invoice: { ...pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }] }), billNumber: "T/7" },
  template: fixtureTemplate({ paperSize: "80mm" }),
  paperSize: "80mm" as const,
};

function fakePreview(name: string) {
  const holder = document.createElement("section");
  const element = document.createElement("div");
  element.dataset.bill = name;
  holder.appendChild(element);
  document.body.appendChild(holder);
  return { element, cleanup: vi.fn() };
}

afterEach(() => {
  vi.restoreAllMocks();
  mounts.mount.mockReset();
  mounts.unmount.mockReset();
  document.body.innerHTML = "";
  document.body.className = "";
});

describe("printInvoiceInBrowser", () => {
  it("gives a waiting bill its own print styles, untouched by the earlier dialog's clean-up", async () => {
    mounts.mount.mockImplementationOnce(async () => fakePreview("first")).mockImplementationOnce(async () => fakePreview("second"));
    const seen: Array<{ bill: string | undefined; printing: boolean; inBody: boolean; paper: string }> = [];
    vi.spyOn(window, "print").mockImplementation(() => {
      const printed = document.body.lastElementChild as HTMLElement;
      seen.push({
        bill: printed.dataset.bill,
        printing: document.body.classList.contains("printing-shop-invoice"),
        inBody: printed.parentElement === document.body,
        paper: document.documentElement.getAttribute("style") ?? "",
      });
      setTimeout(() => window.dispatchEvent(new Event("afterprint")), 0);
    });

    const done: string[] = [];
    await Promise.all([
      printInvoiceInBrowser(request, { onComplete: () => done.push("first") }),
      printInvoiceInBrowser(request, { onComplete: () => done.push("second") }),
    ]);

    expect(seen.map((entry) => entry.bill)).toEqual(["first", "second"]);
    for (const entry of seen) {
      expect(entry.printing).toBe(true);
      expect(entry.inBody).toBe(true);
      expect(entry.paper).not.toBe("");
    }
    expect(done).toEqual(["first", "second"]);
    expect(document.body.classList.contains("printing-shop-invoice")).toBe(false);
    expect(document.querySelectorAll("section > div")).toHaveLength(2);
  });

  it("removes the capture root and finishes when the preview cannot be built", async () => {
    mounts.mount.mockRejectedValueOnce(new Error("Could not build receipt preview for thermal capture."));
    const print = vi.spyOn(window, "print").mockImplementation(() => undefined);
    const onComplete = vi.fn();

    await expect(printInvoiceInBrowser(request, { onComplete })).rejects.toThrow("Could not build receipt preview");
    expect(mounts.unmount).toHaveBeenCalledTimes(1);
    expect(onComplete).toHaveBeenCalledTimes(1);
    expect(print).not.toHaveBeenCalled();
  });
});
