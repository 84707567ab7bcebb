// The bill screens' print entry in Chromium over a recording shell bridge:
// what reaches the shell must be the receipt the bill asked for, once, and
// an A4 bill's silent PDF must be that bill even when the screen already
// shows another one.
import { BarcodeFormat } from "@zxing/library";
import { beforeEach, describe, expect, it } from "vitest";

import { decodeRasterStream } from "@/tests/support/escpos-raster";
import { readPdf } from "@/tests/support/pdf-reader";

import { buildPrintProbe, useProbePage } from "./browser";
import { readRaster } from "./code-reading";
import type { PrintProbe } from "./print-probe";

const { call: callProbe } = useProbePage<PrintProbe>(buildPrintProbe, "__printProbe");

beforeEach(async () => {
  await callProbe("clearCalls");
});

async function printCalls(command: string) {
  return (await callProbe("calls")).filter((call) => call.command === command);
}

describe("an 80 mm receipt to the counter printer", () => {
  it.each([
    ["the captured preview", "TT/2026/000101", {}, "thermal_preview"],
    ["the fixed layout", "TT/2026/000102", { matchPreview: false }, "thermal_canvas"],
  ])("through %s is one spooler job of the receipt's stream, its bill barcode readable", async (_name, billNumber, receipt, renderer) => {
    const { result, fallbacks } = await callProbe("print", { billNumber, paperSize: "80mm", receipt });
    expect(fallbacks).toEqual([]);
    expect(result).toEqual({ ok: true, channel: "direct", copies: 1, renderer });
    const sends = await printCalls("print_raw_spooler");
    expect(sends).toHaveLength(1);
    expect(sends[0]!.args.printerName).toBe("Counter");
    const bytes = Uint8Array.from(Buffer.from(String(sends[0]!.args.dataBase64), "base64"));
    expect(Array.from(bytes.slice(0, 8))).toEqual([0x1d, 0x57, 0x30, 0x02, 0x1d, 0x4c, 0x00, 0x00]);
    expect(decodeRasterStream(bytes).width).toBe(560);
    expect(readRaster(decodeRasterStream(bytes), BarcodeFormat.CODE_128)).toBe(await callProbe("barcodeOf", billNumber));
    expect(await callProbe("captureRootLeft")).toBe(false);
  });

  it("goes over TCP when the printer has a network address", async () => {
    await callProbe("print", {
      billNumber: "TT/2026/000103",
      paperSize: "80mm",
      receipt: { connection: "network", host: "127.0.0.1", port: 9101, matchPreview: false },
    });
    const sends = await printCalls("print_raw_tcp");
    expect(sends.map((call) => ({ host: call.args.host, port: call.args.port }))).toEqual([{ host: "127.0.0.1", port: 9101 }]);
    expect(await printCalls("print_raw_spooler")).toEqual([]);
  });

  it("prints once when the same bill is asked for again within 4 s", async () => {
    const renderers = await callProbe("printThrice", { billNumber: "TT/2026/000104", paperSize: "80mm", receipt: { matchPreview: false } });
    expect(renderers).toEqual(["thermal_canvas", "deduped_in_flight", "deduped"]);
    expect(await printCalls("print_raw_spooler")).toHaveLength(1);
  });

  it("keeps two unsaved bills apart by their own ids", async () => {
    for (const clientId of ["c-1", "c-2"]) {
      await callProbe("print", { billNumber: "", clientId, paperSize: "80mm", receipt: { matchPreview: false } });
    }
    expect(await printCalls("print_raw_spooler")).toHaveLength(2);
  });
});

describe("an A4 bill in the desktop program", () => {
  it("is one silent PDF of the job's own bill, whatever the screen shows", async () => {
    await callProbe("showOnScreen", "TT/SCREEN/000009");
    const { result } = await callProbe("print", { billNumber: "TT/2026/000201", paperSize: "A4" });
    expect(result).toEqual({ ok: true, channel: "direct", copies: 1, renderer: "a4_pdf_silent" });
    const sends = await printCalls("print_pdf_silent");
    expect(sends).toHaveLength(1);
    expect(sends[0]!.args.printerName).toBe("Counter");
    const pdf = await readPdf(Uint8Array.from(Buffer.from(String(sends[0]!.args.pdfBase64), "base64")));
    expect(pdf.title).toBe("TT/2026/000201");
    expect(pdf.pages).toHaveLength(1);
    expect(pdf.pages[0]!.widthMm).toBeGreaterThan(150);
    expect(pdf.pages[0]!.text).toContain("TT/2026/000201");
    expect(pdf.pages[0]!.text).toMatch(/Total Rs\. [\d,]+\.\d\d/);
    expect(pdf.pages[0]!.text).not.toContain("TT/SCREEN/000009");
    expect(await callProbe("captureRootLeft")).toBe(false);
  });
});

describe("a bill in the browser's print dialog", () => {
  it("shows only that bill on its paper while the dialog is open, and puts the page back after", async () => {
    expect(await callProbe("printInBrowserDialog", "TT/2026/000301")).toEqual({
      duringPrint: { bodyClass: true, mountIsBodyChild: true, billShown: true, pageSize: "80mm auto" },
      after: { bodyClass: false, mountsLeft: 0, pageSize: "", completed: 1, renderer: "browser" },
    });
    expect(await callProbe("captureRootLeft")).toBe(false);
  });
});

describe("a label sheet printed from a hidden frame", () => {
  it("prints, runs none of the sheet's scripts, and leaves no frame behind", async () => {
    expect(await callProbe("printSheet")).toEqual({ outcome: "printed", dialogs: 1, scriptRan: false, framesLeft: 0 });
  });
});
