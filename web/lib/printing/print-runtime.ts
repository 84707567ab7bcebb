// The one entry through which the application prints. `printRuntime` takes a
// job, decides between raw printer bytes and the browser, renders the job and
// sends it through a transport, one job at a time per printer. Every failure
// reaches the caller as a PrintError.
//
// The receipt job needs the bill preview and the PDF of a bill, which live
// above this folder; they come in as `ReceiptJobServices`, registered by the
// bill layer when it loads (or given directly, as tests do). The label jobs
// use the label encoders and sheets (`LabelJobServices`), which tests may
// replace the same way.
import { labelJobServices } from "./label-job-services";
import { invoiceHasPaymentQr, type PaymentCodeInvoice } from "./payment-codes";
import { PrintError, toPrintError } from "./print-errors";
import type {
  CardPrintJob,
  LabelBatchPrintJob,
  LabelDocument,
  LabelEncodeOptions,
  LabelJobServices,
  LabelPrintJob,
  PrintJob,
  PrintResult,
  ReceiptJobServices,
  ReceiptPrintJob,
} from "./print-job";
import { isSheetPaper, isThermalPaper, resolveThermalPaper } from "./print-layout";
import { enqueuePrinterJob, printerQueueKey, runExclusiveCapture } from "./print-queue";
import { pagePrintTransport, type PrintTransport } from "./print-transport";
import { resolveDirectPrinterConfig } from "./printer-config";
import {
  isPrinterTargetConfigured,
  printerProfiles,
  resolveReceiptPrintChannel,
  type PrinterProfile,
} from "./printer-profiles";
import { buildFargoCardBytes, isFargoCardPrintEnabled } from "./staff-card";

export const PRINT_RUNTIME_TEXTS = {
  unknownJob: "Unknown print job kind",
  previewCaptureFailed: "Preview capture failed — using layout renderer.",
  labelNoTransport: "Direct label printing is not available. Use the Vantrel desktop app or complete Direct printers setup.",
  noLabels: "Add at least one item to print",
  cardDisabled: "Fargo card printing is not enabled for this organization. Contact support to enable it.",
  cardNoTransport: "Direct card printing is not available. Use the Vantrel desktop app.",
  cardNoPrinter:
    "Card printer not configured. Select a Fargo/card printer in Direct printers settings, or download the HTML badge.",
  noReceiptServices: "Receipt printing is not set up on this page.",
} as const;

/** Documents per label send, so one command never carries a very large payload. */
export const LABEL_SEND_GROUP = 4;

const WHOLESALE_TEMPLATES: ReadonlySet<string> = new Set(["wholesale_barcode_template", "wholesale_tarnwick_split"]);

let registeredReceiptServices: ReceiptJobServices | null = null;

export function registerReceiptJobServices(services: ReceiptJobServices): void {
  registeredReceiptServices = services;
}

export interface PrintRuntimeOptions {
  orgSettings?: unknown;
  onFallback?: (message: string) => void;
  /** The transports; the page's own by default. */
  transport?: PrintTransport;
  receiptServices?: ReceiptJobServices;
  labelServices?: LabelJobServices;
}

function isWholesaleLabel(document: LabelDocument): boolean {
  return typeof document.template === "string" && WHOLESALE_TEMPLATES.has(document.template);
}

function copiesOf(document: LabelDocument): number {
  return typeof document.copies === "number" && Number.isFinite(document.copies) ? document.copies : 1;
}

function errorMessage(error: unknown): string | null {
  if (error instanceof Error && error.message !== "") return error.message;
  return typeof error === "string" && error !== "" ? error : null;
}

export interface PrintRuntime {
  print(job: PrintJob): Promise<PrintResult>;
}

export function createPrintRuntime(options: PrintRuntimeOptions = {}): PrintRuntime {
  const transport = options.transport ?? pagePrintTransport();
  const host = transport.host;
  const orgSettings = options.orgSettings;

  function receiptServices(): ReceiptJobServices {
    const services = options.receiptServices ?? registeredReceiptServices;
    if (!services) throw new PrintError("render_failed", PRINT_RUNTIME_TEXTS.noReceiptServices);
    return services;
  }

  function labelServices(): LabelJobServices {
    return options.labelServices ?? labelJobServices;
  }

  function queued<Value>(profile: PrinterProfile, job: () => Promise<Value>): Promise<Value> {
    return enqueuePrinterJob(printerQueueKey(profile.kind, profile.printerName, profile.host), job);
  }

  async function printReceipt(job: ReceiptPrintJob): Promise<PrintResult> {
    const config = resolveDirectPrinterConfig(orgSettings);
    const transportAvailable = await transport.isAnyDirectPrintTransportAvailable();
    const channel = resolveReceiptPrintChannel(config.receipt.mode, transportAvailable);
    const copies = job.copies ?? 1;
    const qrToBrowser =
      config.receipt.matchPreview === false &&
      invoiceHasPaymentQr(job.invoice as PaymentCodeInvoice) &&
      config.receipt.browserWhenQr !== false;
    const services = receiptServices();

    // Half A4 is a sheet paper as A4 is: the same silent PDF to the counter's
    // printer, never the system's print dialog.
    if (isSheetPaper(job.paperSize) && host.isNativeShell() && host.hasShellIpc() && channel === "direct") {
      const profile = printerProfiles.resolve("receipt", orgSettings);
      const pdf = await runExclusiveCapture(() => services.buildJobPdf(job));
      await transport.printSilentPdf(profile.printerName, pdf);
      return { ok: true, channel: "direct", copies, renderer: "a4_pdf_silent" };
    }
    if (!isThermalPaper(job.paperSize) || channel === "browser" || qrToBrowser) {
      await services.printInBrowser(job);
      return { ok: true, channel: "browser", copies, renderer: "browser" };
    }

    const profile = printerProfiles.resolve("receipt", orgSettings);
    const thermalPaper = resolveThermalPaper(
      job.document.layout.paper,
      job.document.layout.paper,
      config.receipt.receiptPaperWidth,
    );
    const sendCopies = Math.max(1, job.copies ?? 1);
    return queued(profile, async () => {
      // The capture root is the page's one: the bill is rendered and the root
      // removed (in every case) before the next bill may use it; only the
      // bytes go on to the printer.
      const { bytes, renderer } = await runExclusiveCapture(async () => {
        try {
          if (config.receipt.matchPreview !== false) {
            try {
              const { element } = await services.mountForCapture(job);
              const captured = await services.rasterFromPreview({
                element,
                thermalPaper,
                printerConfig: config.receipt,
              });
              return { bytes: captured, renderer: "thermal_preview" as const };
            } catch (error) {
              options.onFallback?.(errorMessage(error) ?? PRINT_RUNTIME_TEXTS.previewCaptureFailed);
            }
          }
          const drawn = await services.rasterFromLayout({ document: job.document, thermalPaper, printerConfig: config.receipt });
          return { bytes: drawn, renderer: "thermal_canvas" as const };
        } finally {
          services.unmountCaptureRoot();
        }
      });
      await transport.sendRawCopies(profile, bytes, sendCopies, "receipt");
      return { ok: true as const, channel: "direct" as const, copies: sendCopies, renderer };
    });
  }

  async function labelChannel(): Promise<{ channel: "direct" | "browser"; transportAvailable: boolean; nativeShell: boolean }> {
    const config = resolveDirectPrinterConfig(orgSettings);
    const transportAvailable = await transport.isAnyDirectPrintTransportAvailable();
    const nativeShell = host.isNativeShell();
    const configured = printerProfiles.isLabelDirectConfigured(orgSettings);
    const mode = config.label.mode;
    const direct =
      mode !== "browser" &&
      (mode !== "direct" || transportAvailable || nativeShell) &&
      (transportAvailable || nativeShell || configured);
    return { channel: direct ? "direct" : "browser", transportAvailable, nativeShell };
  }

  function labelProfile(services: LabelJobServices): PrinterProfile & { language: "ZPL" | "TSPL" } {
    const profile = printerProfiles.resolve("label", orgSettings);
    services.setLabelDpi(profile.capabilities.dpi);
    return { ...profile, language: profile.language ?? "TSPL" };
  }

  async function printLabelDoc(job: LabelPrintJob): Promise<PrintResult> {
    const services = labelServices();
    const config = resolveDirectPrinterConfig(orgSettings);
    const { channel, transportAvailable, nativeShell } = await labelChannel();
    if (config.label.mode === "direct" && !transportAvailable && !nativeShell) {
      throw new PrintError("no_transport", PRINT_RUNTIME_TEXTS.labelNoTransport);
    }
    const document = job.document;
    const copies = copiesOf(document);
    if (channel === "browser") {
      const size = document.size;
      const html = isWholesaleLabel(document)
        ? services.wholesaleLabelSheetHtml(size, [document], undefined, "both")
        : services.labelSheetHtml(size, document);
      await services.printHtml(html);
      return { ok: true, channel: "browser", copies, renderer: "browser_html" };
    }
    const profile = labelProfile(services);
    // No paper stock named: the encoder frames a plain label as a pair on the
    // two-across roll and gives only labels that need it the 100 x 50 die.
    const bytes = services.encodeLabel(profile.language, document, { side: "both" });
    await queued(profile, () => transport.sendRawToProfile(profile, bytes, "label"));
    return { ok: true, channel: "direct", copies, renderer: profile.language === "ZPL" ? "zpl" : "tspl" };
  }

  async function printLabelBatch(job: LabelBatchPrintJob): Promise<PrintResult> {
    if (job.documents.length === 0) throw new PrintError("render_failed", PRINT_RUNTIME_TEXTS.noLabels);
    const services = labelServices();
    const { channel } = await labelChannel();
    const copies = job.documents.reduce((sum, document) => sum + copiesOf(document), 0);
    if (channel === "browser") {
      const html =
        job.documents.some(isWholesaleLabel) || job.paperStockId
          ? services.wholesaleLabelSheetHtml(job.size, job.documents, job.paperStockId, job.printSide ?? "both")
          : services.labelBatchSheetHtml(job.size, job.documents);
      await services.printHtml(html);
      return { ok: true, channel: "browser", copies, renderer: "browser_html" };
    }
    const profile = labelProfile(services);
    const encodeOptions: LabelEncodeOptions = {};
    if (job.paperStockId) encodeOptions.paperStockId = job.paperStockId;
    encodeOptions.side = job.printSide ?? "both";
    // Expanded documents are of one copy each, so the encoder never multiplies them again.
    const labels = services.expandLabelCopies(job.documents);
    await queued(profile, async () => {
      for (let start = 0; start < labels.length; start += LABEL_SEND_GROUP) {
        const group = labels.slice(start, start + LABEL_SEND_GROUP);
        await transport.sendRawToProfile(profile, services.encodeLabelBatch(profile.language, group, encodeOptions), "label");
      }
    });
    return { ok: true, channel: "direct", copies, renderer: profile.language === "ZPL" ? "zpl" : "tspl" };
  }

  async function printCard(job: CardPrintJob): Promise<PrintResult> {
    if (!isFargoCardPrintEnabled(orgSettings)) throw new PrintError("render_failed", PRINT_RUNTIME_TEXTS.cardDisabled);
    const config = resolveDirectPrinterConfig(orgSettings);
    const transportAvailable = await transport.isAnyDirectPrintTransportAvailable();
    const nativeShell = host.isNativeShell();
    const profile = printerProfiles.resolve("card", orgSettings);
    if (config.label.mode === "direct" && !transportAvailable && !nativeShell) {
      throw new PrintError("no_transport", PRINT_RUNTIME_TEXTS.cardNoTransport);
    }
    // Card text on any other printer comes out as pages of commands, so a card
    // goes only to a card printer named on this device or at a network address,
    // never to the default printer.
    if (config.label.mode === "browser" || !isPrinterTargetConfigured(profile)) {
      throw new PrintError("render_failed", PRINT_RUNTIME_TEXTS.cardNoPrinter);
    }
    const bytes = buildFargoCardBytes(job.document);
    await queued(profile, () => transport.sendRawToProfile(profile, bytes, "card"));
    return { ok: true, channel: "direct", copies: job.document.copies, renderer: "fargo" };
  }

  async function print(job: PrintJob): Promise<PrintResult> {
    try {
      switch (job.kind) {
        case "receipt":
          return await printReceipt(job);
        case "label":
          return await printLabelDoc(job);
        case "label_batch":
          return await printLabelBatch(job);
        case "card":
          return await printCard(job);
        default:
          throw new PrintError("render_failed", PRINT_RUNTIME_TEXTS.unknownJob);
      }
    } catch (error) {
      throw toPrintError(error);
    }
  }

  return { print };
}

let sharedRuntime: PrintRuntime | null = null;

/** Prints a job; without options through one runtime shared by the page. */
export function printRuntime(job: PrintJob, options?: PrintRuntimeOptions): Promise<PrintResult> {
  if (options) return createPrintRuntime(options).print(job);
  sharedRuntime ??= createPrintRuntime();
  return sharedRuntime.print(job);
}
