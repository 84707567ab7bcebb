// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ToastProvider } from "@/components/providers/toast-provider";
import { pricedTaxBill } from "@/lib/invoices/invoice-fixtures";
import { PrintError } from "@/lib/printing/print-errors";
import type { PrintResult } from "@/lib/printing/print-job";
import { TestRoot } from "@/tests/support/test-root";

// The fake print runtime: each job waits for the test to finish it.
const runtime = vi.hoisted(() => ({ printRuntime: vi.fn() }));
vi.mock("@/lib/printing/print-runtime", async (original) => ({
  ...(await original<typeof import("@/lib/printing/print-runtime")>()),
  printRuntime: runtime.printRuntime,
}));

import { loadReceiptPrint } from "./receipt-print-loader";
import { useInvoicePrint, type InvoicePrint } from "./use-invoice-print";

// The hook fetches the print code on its first print; here it is at hand, as
// on a bill editor that fetched it after its first picture, so that each test
// drives the print itself from the press on.
await loadReceiptPrint();

const bill = pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 18 }] });
const direct: PrintResult = { ok: true, channel: "direct", copies: 1, renderer: "thermal_canvas" };

let hook: InvoicePrint;
// Each test prints its own bill: the runtime remembers recent prints by bill number.
function Probe({ billNumber }: { billNumber: string }) {
  hook = useInvoicePrint({ invoice: { ...bill, billNumber }, paperSize: "80mm" });
  return <hook.PrintLayer />;
}

let root: TestRoot | null = null;
async function mount(billNumber: string): Promise<TestRoot> {
  root = new TestRoot();
  await root.render(
    <ToastProvider>
      <Probe billNumber={billNumber} />
    </ToastProvider>,
  );
  return root;
}

afterEach(async () => {
  await root?.unmount();
  root = null;
  runtime.printRuntime.mockReset();
});

const text = () => document.body.textContent ?? "";

describe("useInvoicePrint", () => {
  it("refuses a second print while one runs, shows the print layer meanwhile, and prints once", async () => {
    let finish: (result: PrintResult) => void = () => {};
    runtime.printRuntime.mockImplementation(() => new Promise<PrintResult>((resolve) => (finish = resolve)));
    await mount("T/1");
    let first: Promise<void> = Promise.resolve();
    await act(async () => {
      first = hook.printInvoice();
    });
    expect(text()).toContain("Printing bill…");
    await act(async () => hook.printInvoice());
    expect(text()).toContain("Print in progress");
    expect(text()).toContain("Wait for the current bill to finish printing, then try again.");
    await act(async () => {
      finish(direct);
      await first;
    });
    expect(runtime.printRuntime).toHaveBeenCalledTimes(1);
    expect(text()).not.toContain("Printing bill…");
  });

  it("skips the same bill printed again within seconds", async () => {
    runtime.printRuntime.mockResolvedValue(direct);
    await mount("T/2");
    await act(async () => hook.printInvoice());
    await act(async () => hook.printInvoice());
    expect(runtime.printRuntime).toHaveBeenCalledTimes(1);
    expect(text()).toContain("Print skipped");
    expect(text()).toContain("This bill was just printed — wait a few seconds to print again.");
  });

  it.each([
    ["a browser print on thermal paper", () => Promise.resolve<PrintResult>({ ok: true, channel: "browser", copies: 1, renderer: "browser" }), ["Opened browser print", "Direct thermal was unavailable — use the print dialog."]],
    ["a failed print", () => Promise.reject(new PrintError("no_printer", "No receipt printer is set up")), ["Print failed"]],
  ] as const)("tells the user about %s", async (_name, outcome, texts) => {
    runtime.printRuntime.mockImplementation(outcome);
    await mount(`T/${texts[0]}`);
    await act(async () => hook.printInvoice());
    for (const expected of texts) expect(text()).toContain(expected);
  });
});
