// Loaded into a blank page under test (bundled by e2e/browser.ts): a stand-in
// for the shell's page bridge that records every command, and the bill
// screens' print entry driven with fixed bills, so a test can read back
// exactly what would have reached the shell.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { InvoicePreview } from "@/components/invoices/invoice-preview";
import { printInvoiceReceipt } from "@/components/invoices/receipt-print";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { fixtureTemplate, longTaxBill } from "@/lib/invoices/invoice-fixtures";
import { buildReceiptDocument } from "@/lib/invoices/receipt-document";
import type { PrintResult } from "@/lib/printing/print-job";
import { printHtmlInHiddenFrame } from "@/lib/printing/print-browser";
import type { PaperSize } from "@/lib/printing/print-layout";

export interface ShellCall {
  command: string;
  args: Record<string, unknown>;
  at: number;
}

const calls: ShellCall[] = [];

const shellBridge = {
  core: {
    invoke(command: string, args: Record<string, unknown>) {
      calls.push({ command, args, at: performance.now() });
      if (command === "list_printers") return Promise.resolve([{ name: "Counter", is_default: true }]);
      return Promise.resolve(null);
    },
  },
};
(window as unknown as Record<string, unknown>).__VANTREL__ = shellBridge;

/** Runs `run` as a page of a plain browser: the desktop program prints through its own command instead. */
async function inPlainBrowser<T>(run: () => Promise<T>): Promise<T> {
  const page = window as unknown as Record<string, unknown>;
  delete page.__VANTREL__;
  try {
    return await run();
  } finally {
    page.__VANTREL__ = shellBridge;
  }
}

function bill(billNumber: string, lineCount = 6): InvoiceDoc {
  return { ...longTaxBill(lineCount), billNumber };
}

export interface ReceiptRequest {
  billNumber: string;
  paperSize: PaperSize;
  receipt?: Record<string, unknown>;
  clientId?: string;
  lineCount?: number;
}

function request({ billNumber, paperSize, receipt = {}, clientId, lineCount }: ReceiptRequest) {
  const template = fixtureTemplate({ paperSize, showBarcode: true });
  return {
    invoice: bill(billNumber, lineCount),
    template,
    paperSize,
    orgSettings: { shop: { printers: { receipt: { printerName: "Counter", ...receipt }, label: {} } } },
    ...(clientId ? { clientId } : {}),
  };
}

let screenRoot: Root | null = null;

interface BrowserDialogPrint {
  duringPrint: { bodyClass: boolean; mountIsBodyChild: boolean; billShown: boolean; pageSize: string };
  after: { bodyClass: boolean; mountsLeft: number; pageSize: string; completed: number; renderer: string };
}

const probe = {
  calls: () => calls.map(({ command, args }) => ({ command, args })),
  clearCalls: () => {
    calls.length = 0;
  },

  /** The bill barcode's value of a bill, as its receipt prints it. */
  barcodeOf(billNumber: string): string | null {
    const { invoice, template } = request({ billNumber, paperSize: "80mm" });
    return buildReceiptDocument({ invoice, template }).barcode?.value ?? null;
  },

  async print(input: ReceiptRequest): Promise<{ result: PrintResult; fallbacks: string[] }> {
    const fallbacks: string[] = [];
    const result = await printInvoiceReceipt(request(input), { onFallback: (message) => fallbacks.push(message) });
    return { result, fallbacks };
  },

  /** Two prints of the same bill at once, and a third straight after. */
  async printThrice(input: ReceiptRequest): Promise<string[]> {
    const first = printInvoiceReceipt(request(input));
    const second = printInvoiceReceipt(request(input));
    const results = await Promise.all([first, second]);
    results.push(await printInvoiceReceipt(request(input)));
    return results.map((result) => result.renderer);
  },

  /** Puts a bill's preview on screen, as the bill editor shows it. */
  showOnScreen(billNumber: string): void {
    let host = document.getElementById("screen-preview");
    if (!host) {
      host = document.createElement("div");
      host.id = "screen-preview";
      host.style.width = "210mm";
      document.body.appendChild(host);
      screenRoot = createRoot(host);
    }
    const { invoice, template } = request({ billNumber, paperSize: "A4" });
    flushSync(() => screenRoot?.render(createElement(InvoicePreview, { invoice, template })));
  },

  /** Prints a sheet whose page tries to run a script; what ran, and whether the frame went away. */
  printSheet(): Promise<{ outcome: string; dialogs: number; scriptRan: boolean; framesLeft: number }> {
    return inPlainBrowser(() => probe.printSheetInFrame());
  },

  async printSheetInFrame(): Promise<{ outcome: string; dialogs: number; scriptRan: boolean; framesLeft: number }> {
    const flag = window as unknown as { __sheetScriptRan?: boolean };
    const html = '<!doctype html><html><body><p>Sheet</p><img src="x" onerror="parent.__sheetScriptRan = true"><script>parent.__sheetScriptRan = true;</script></body></html>';
    // Headless Chromium opens no dialog and so never says it closed: the
    // stand-in closes it as soon as the frame asks for it.
    let dialogs = 0;
    const watcher = new MutationObserver(() => {
      for (const frame of document.querySelectorAll("iframe")) {
        frame.addEventListener("load", () => {
          const frameWindow = frame.contentWindow;
          frameWindow?.addEventListener("beforeprint", () => {
            dialogs += 1;
            setTimeout(() => frameWindow.dispatchEvent(new Event("afterprint")), 50);
          });
        });
      }
    });
    watcher.observe(document.body, { childList: true });
    const outcome = await printHtmlInHiddenFrame(html, 5_000).then(
      () => "printed",
      (error: unknown) => (error instanceof Error ? error.message : String(error)),
    );
    watcher.disconnect();
    await new Promise((resolve) => setTimeout(resolve, 700));
    return { outcome, dialogs, scriptRan: flag.__sheetScriptRan === true, framesLeft: document.querySelectorAll("iframe").length };
  },

  /**
   * A bill through the browser's print dialog: what the page looked like while
   * the dialog was open, and after it closed.
   */
  printInBrowserDialog(billNumber: string): Promise<BrowserDialogPrint> {
    return inPlainBrowser(() => probe.printBillInBrowserDialog(billNumber));
  },

  async printBillInBrowserDialog(billNumber: string): Promise<BrowserDialogPrint> {
    let duringPrint = { bodyClass: false, mountIsBodyChild: false, billShown: false, pageSize: "" };
    const onBeforePrint = () => {
      const mount = document.querySelector<HTMLElement>(".shop-invoice-print-mount");
      duringPrint = {
        bodyClass: document.body.classList.contains("printing-shop-invoice"),
        mountIsBodyChild: mount?.parentElement === document.body,
        billShown: (mount?.textContent ?? "").includes(billNumber),
        pageSize: document.documentElement.style.getPropertyValue("--invoice-page-size"),
      };
      // Headless Chromium opens no dialog, so nothing would say it closed.
      setTimeout(() => window.dispatchEvent(new Event("afterprint")), 50);
    };
    window.addEventListener("beforeprint", onBeforePrint);
    let completed = 0;
    try {
      const result = await printInvoiceReceipt(
        { ...request({ billNumber, paperSize: "80mm" }), preferBrowser: true },
        { onComplete: () => (completed += 1) },
      );
      return {
        duringPrint,
        after: {
          bodyClass: document.body.classList.contains("printing-shop-invoice"),
          mountsLeft: document.querySelectorAll(".shop-invoice-print-mount").length,
          pageSize: document.documentElement.style.getPropertyValue("--invoice-page-size"),
          completed,
          renderer: result.renderer,
        },
      };
    } finally {
      window.removeEventListener("beforeprint", onBeforePrint);
    }
  },

  captureRootLeft: () => document.getElementById("thermal-receipt-capture-mount") !== null,

  /** Milliseconds from `printInvoiceReceipt` to the shell's print call, layout renderer, each run a new bill. */
  async timeToShellCall(runs: number): Promise<number[]> {
    const timings: number[] = [];
    for (let run = 0; run < runs; run += 1) {
      const start = performance.now();
      await printInvoiceReceipt(request({ billNumber: `TT/BENCH/${run}`, paperSize: "80mm", receipt: { matchPreview: false } }));
      const sent = calls.filter((call) => call.command === "print_raw_spooler").at(-1);
      timings.push((sent?.at ?? Number.NaN) - start);
    }
    return timings;
  },
};

export type PrintProbe = typeof probe;

(window as unknown as { __printProbe: PrintProbe }).__printProbe = probe;
