import { describe, expect, it, vi } from "vitest";

import { fixtureTemplate, pricedTaxBill } from "@/lib/invoices/invoice-fixtures";
import { buildReceiptDocument } from "@/lib/invoices/receipt-document";
import { fakePrintHost, type FakePrintHost } from "@/tests/support/fake-print-host";

import { buildLabelDocument, expandLabelCopies, type LabelDocument } from "./label-document";
import { tsplLabelBatchString } from "./label-encoders";
import type { PaperSize } from "./print-layout";
import type { LabelJobServices, ReceiptJobServices, ReceiptPrintJob } from "./print-job";
import { createPrintRuntime, PRINT_RUNTIME_TEXTS } from "./print-runtime";
import { createPrintTransport } from "./print-transport";
import { thermalLayoutFor } from "./print-layout";
import { buildCardDocument } from "./staff-card";

function orgSettings(printers: { receipt?: object; label?: object }, shop: object = {}) {
  return { shop: { ...shop, printers: { receipt: printers.receipt ?? {}, label: printers.label ?? {} } } };
}

/** Label services whose "encoder" writes the names it was given, so sends can be read back. */
function recordingLabelServices(): LabelJobServices & { sheets: string[] } {
  const sheets: string[] = [];
  const encode = (documents: LabelDocument[]) => new TextEncoder().encode(documents.map((doc) => doc.name).join(","));
  return {
    sheets,
    setLabelDpi: () => undefined,
    encodeLabel: (_language, document) => encode([document]),
    encodeLabelBatch: (_language, documents) => encode(documents),
    expandLabelCopies,
    labelSheetHtml: (_size, document) => `<p>${document.name}</p>`,
    labelBatchSheetHtml: (_size, documents) => `<p>${documents.length}</p>`,
    wholesaleLabelSheetHtml: (_size, documents, stock) => `<p>${stock}:${documents.length}</p>`,
    async printHtml(html) {
      sheets.push(html);
    },
  };
}

function label(name: string, copies: number): LabelDocument {
  return buildLabelDocument({ data: { name, barcode: "8901030865121", priceLabel: "Rs.99", branding: { shopName: "Test Traders", brandName: null, logoUrl: null } }, size: "small", copies });
}

function runtimeOver(host: FakePrintHost, settings: unknown, extra: Parameters<typeof createPrintRuntime>[0] = {}) {
  return createPrintRuntime({ orgSettings: settings, transport: createPrintTransport(host), ...extra });
}

describe("label batches", () => {
  it("print 3 documents of 3 copies as 9 labels in sends of 4, 4 and 1, in order", async () => {
    const host = fakePrintHost();
    const labels = recordingLabelServices();
    const runtime = runtimeOver(host, orgSettings({ label: { printerName: "Labels", language: "TSPL" } }), {
      labelServices: labels,
    });
    const result = await runtime.print({
      kind: "label_batch",
      size: "small",
      documents: [label("A", 3), label("B", 3), label("C", 3)],
    });
    expect(result).toEqual({ ok: true, channel: "direct", copies: 9, renderer: "tspl" });
    expect(host.sentTexts()).toEqual(["A,A,A,B", "B,B,C,C", "C"]);
    expect(host.calls.filter((call) => call.command === "print_raw_spooler").map((call) => call.args.printerName)).toEqual([
      "Labels",
      "Labels",
      "Labels",
    ]);
  });

  it("with the real encoders: each send is the encoder's bytes for its group, plain labels in the pair framing", async () => {
    const host = fakePrintHost();
    const runtime = runtimeOver(host, orgSettings({ label: { printerName: "Labels", language: "TSPL" } }));
    const documents = [label("A", 3), label("B", 3), label("C", 3)];
    await runtime.print({ kind: "label_batch", size: "small", documents });
    const expanded = expandLabelCopies(documents);
    const groups = [expanded.slice(0, 4), expanded.slice(4, 8), expanded.slice(8)];
    expect(host.sentTexts()).toEqual(groups.map((group) => tsplLabelBatchString(group, { side: "both" })));
    expect(host.sentTexts().join("").match(/^PRINT 1$/gm)).toHaveLength(5);

    await runtime.print({ kind: "label", document: label("D", 1) });
    const single = host.sentTexts().at(-1)!;
    expect(single).toContain("SIZE 102 mm, 26 mm");
    expect(single).not.toContain("SIZE 100 mm, 50 mm");
  });

  it("refuses an empty batch, and goes to the browser sheet when the mode says so", async () => {
    const host = fakePrintHost();
    const labels = recordingLabelServices();
    const browser = runtimeOver(host, orgSettings({ label: { mode: "browser", printerName: "Labels" } }), {
      labelServices: labels,
    });
    await expect(browser.print({ kind: "label_batch", size: "small", documents: [] })).rejects.toMatchObject({
      code: "render_failed",
      userMessage: PRINT_RUNTIME_TEXTS.noLabels,
    });
    const result = await browser.print({
      kind: "label_batch",
      size: "full",
      documents: [label("A", 2)],
      paperStockId: "roll_100x25_2up",
    });
    expect(result).toEqual({ ok: true, channel: "browser", copies: 2, renderer: "browser_html" });
    expect(labels.sheets).toEqual(["<p>roll_100x25_2up:1</p>"]);
    expect(host.sentTexts()).toEqual([]);
  });

  it("outside the shell, a network label printer in auto mode goes direct and fails with the Print Bridge text", async () => {
    const host = fakePrintHost({ ipc: false, desktopShell: false });
    const runtime = runtimeOver(host, orgSettings({ label: { connection: "network", host: "10.0.0.7" } }), {
      labelServices: recordingLabelServices(),
    });
    await expect(runtime.print({ kind: "label", document: label("A", 1) })).rejects.toMatchObject({
      name: "PrintError",
      code: "no_transport",
      userMessage: expect.stringContaining("Print Bridge is not connected"),
    });
  });
});

describe("card jobs", () => {
  const card = buildCardDocument("Asha", "Cashier", null, null, "STF-1", "Test Traders", null, undefined, 2);
  const enabled = { fargoCardPrintEnabled: true };

  it.each([
    {
      name: "not enabled for the organisation",
      settings: orgSettings({ label: { printerName: "Labels" } }),
      host: {},
      text: PRINT_RUNTIME_TEXTS.cardDisabled,
    },
    {
      name: "desktop program with a default printer but no card printer",
      settings: orgSettings({ label: { printerName: "Labels" } }, enabled),
      host: {},
      text: PRINT_RUNTIME_TEXTS.cardNoPrinter,
    },
    {
      name: "plain browser with a label printer but no card printer",
      settings: orgSettings({ label: { printerName: "Labels" } }, enabled),
      host: { ipc: false, desktopShell: false },
      text: PRINT_RUNTIME_TEXTS.cardNoPrinter,
    },
    {
      name: "direct mode with nothing to print through",
      settings: orgSettings({ label: { mode: "direct", connection: "network", host: "10.0.0.7" } }, enabled),
      host: { ipc: false, desktopShell: false },
      text: PRINT_RUNTIME_TEXTS.cardNoTransport,
    },
  ])("refused: $name", async ({ settings, host: hostOptions, text }) => {
    const host = fakePrintHost(hostOptions);
    await expect(runtimeOver(host, settings).print({ kind: "card", document: card })).rejects.toMatchObject({
      userMessage: text,
    });
    expect(host.sentTexts()).toEqual([]);
  });

  it("goes once, holding every copy, to the card printer's network address", async () => {
    const host = fakePrintHost();
    const settings = orgSettings({ label: { connection: "network", host: "10.0.0.8", port: 9101 } }, enabled);
    const result = await runtimeOver(host, settings).print({ kind: "card", document: card });
    expect(result).toEqual({ ok: true, channel: "direct", copies: 2, renderer: "fargo" });
    const sends = host.calls.filter((call) => call.command.startsWith("print_raw"));
    expect(sends).toHaveLength(1);
    expect(sends[0]!.args).toMatchObject({ host: "10.0.0.8", port: 9101 });
    expect(host.sentTexts()[0]!.match(/~CREATE/g)).toHaveLength(2);
  });
});

describe("receipt jobs", () => {
  const invoice = pricedTaxBill({ lines: [{ name: "Shirt", qty: 1, price: 500, rate: 5 }], doc: { billNumber: "T-7" } });

  function receiptJob(paperSize: PaperSize, copies?: number): ReceiptPrintJob {
    const template = fixtureTemplate({ paperSize });
    const document = buildReceiptDocument({ invoice, template, layout: thermalLayoutFor(paperSize) });
    return { kind: "receipt", document, invoice, template, paperSize, ...(copies ? { copies } : {}) };
  }

  function fakeReceiptServices(overrides: Partial<ReceiptJobServices> = {}) {
    const log: string[] = [];
    const services: ReceiptJobServices = {
      async mountForCapture(job) {
        log.push(`mount ${job.invoice.billNumber}`);
        return { element: {} as HTMLElement, cleanup: () => undefined };
      },
      unmountCaptureRoot: () => log.push("unmount"),
      async rasterFromPreview() {
        log.push("preview raster");
        return new TextEncoder().encode("PREVIEW");
      },
      async rasterFromLayout() {
        log.push("layout raster");
        return new TextEncoder().encode("LAYOUT");
      },
      async buildJobPdf(job) {
        log.push(`pdf ${job.invoice.billNumber}`);
        return new TextEncoder().encode("%PDF-T-7");
      },
      async printInBrowser() {
        log.push("browser");
      },
      ...overrides,
    };
    return { services, log };
  }

  const counter = orgSettings({ receipt: { printerName: "Counter" } });

  it.each(["A4", "A4_HALF"] as const)("prints a %s bill in the shell as one silent PDF of the job's bill, whatever the copies", async (paper) => {
    const host = fakePrintHost();
    const { services, log } = fakeReceiptServices();
    const result = await runtimeOver(host, counter, { receiptServices: services }).print(receiptJob(paper, 3));
    expect(result).toEqual({ ok: true, channel: "direct", copies: 3, renderer: "a4_pdf_silent" });
    expect(log).toEqual(["pdf T-7"]);
    const pdfCalls = host.calls.filter((call) => call.command === "print_pdf_silent");
    expect(pdfCalls.map((call) => call.args)).toEqual([{ printerName: "Counter", pdfBase64: "JVBERi1ULTc=" }]);
  });

  it.each([
    ["A4_HALF in a plain browser", "A4_HALF" as const, { ipc: false, desktopShell: false }, counter],
    ["thermal in a plain browser", "80mm" as const, { ipc: false, desktopShell: false }, counter],
    [
      "thermal with a payment QR when not matching the preview",
      "80mm" as const,
      {},
      orgSettings({ receipt: { printerName: "Counter", matchPreview: false, browserWhenQr: true } }),
    ],
  ])("%s goes to the browser", async (_name, paper, hostOptions, settings) => {
    const host = fakePrintHost(hostOptions);
    const { services, log } = fakeReceiptServices();
    const job = receiptJob(paper);
    job.invoice = { ...invoice, upiVpa: "shop@upi", showUpiQr: true };
    const result = await runtimeOver(host, settings, { receiptServices: services }).print(job);
    expect(result).toMatchObject({ channel: "browser", renderer: "browser" });
    expect(log).toEqual(["browser"]);
  });

  it("falls back to the layout renderer when the capture fails, and always removes the capture root", async () => {
    const host = fakePrintHost();
    const onFallback = vi.fn();
    const { services, log } = fakeReceiptServices({
      rasterFromPreview: async () => Promise.reject(new Error("Preview raster is blank — capture failed.")),
    });
    const runtime = runtimeOver(host, counter, { receiptServices: services, onFallback });
    const result = await runtime.print(receiptJob("80mm", 2));
    expect(result).toEqual({ ok: true, channel: "direct", copies: 2, renderer: "thermal_canvas" });
    expect(onFallback).toHaveBeenCalledWith("Preview raster is blank — capture failed.");
    expect(host.sentTexts()).toEqual(["LAYOUT", "LAYOUT"]);
    expect(log).toEqual(["mount T-7", "layout raster", "unmount"]);

    host.answer("print_raw_spooler", { reject: "WritePrinter failed (5, wrote 0 of 7)" });
    await expect(runtime.print(receiptJob("80mm"))).rejects.toMatchObject({ code: "no_printer" });
    expect(log.at(-1)).toBe("unmount");
  });

  it("lets one bill at a time use the capture root, even for receipts to two printers and a silent PDF", async () => {
    const host = fakePrintHost();
    const tick = () => new Promise((resolve) => setTimeout(resolve, 1));
    const { services, log } = fakeReceiptServices({
      async mountForCapture(job) {
        log.push(`mount ${job.invoice.billNumber}`);
        await tick();
        return { element: {} as HTMLElement, cleanup: () => undefined };
      },
      async rasterFromPreview() {
        await tick();
        log.push("preview raster");
        return new TextEncoder().encode("PREVIEW");
      },
      async buildJobPdf(job) {
        log.push(`pdf ${job.invoice.billNumber}`);
        await tick();
        log.push("pdf done");
        return new TextEncoder().encode("%PDF");
      },
    });
    const kitchen = orgSettings({ receipt: { printerName: "Kitchen" } });
    const billOf = (paper: PaperSize, number: string) => {
      const job = receiptJob(paper);
      job.invoice = { ...job.invoice, billNumber: number };
      return job;
    };
    await Promise.all([
      runtimeOver(host, counter, { receiptServices: services }).print(billOf("80mm", "A")),
      runtimeOver(host, kitchen, { receiptServices: services }).print(billOf("80mm", "B")),
      runtimeOver(host, counter, { receiptServices: services }).print(billOf("A4", "C")),
    ]);
    // Whatever the order, each bill's use of the root ends before the next begins.
    const uses = log.join("|").split(/\|(?=mount |pdf [A-Z])/);
    expect(uses.sort()).toEqual(["mount A|preview raster|unmount", "mount B|preview raster|unmount", "pdf C|pdf done"]);
  });
});
