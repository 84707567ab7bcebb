import { afterEach, describe, expect, it, vi } from "vitest";

import { installPageHost, SHELL_USER_AGENT } from "@/tests/support/page-host";
import { readPdf } from "@/tests/support/pdf-reader";

import { getDocument, OPS } from "pdfjs-dist/legacy/build/pdf.mjs";

import { deflateRgba } from "./pdf-picture";
import { A4_SHEET, buildPdfFromCapture, pdfFileName, printHtmlInHiddenFrame, printThisPage } from "./print-browser";

/** The first picture a viewer draws on page 1: its size and RGB bytes, and the page in points. */
async function firstPicture(bytes: Uint8Array) {
  // A copy: the reader takes over the buffer it is given.
  const pdf = await getDocument({ data: bytes.slice(), isEvalSupported: false }).promise;
  try {
    const page = await pdf.getPage(1);
    const operators = await page.getOperatorList();
    const name = operators.argsArray[operators.fnArray.indexOf(OPS.paintImageXObject)]![0] as string;
    const image = await new Promise<{ width: number; height: number; data: Uint8Array }>((resolve) => page.objs.get(name, resolve));
    return { width: image.width, height: image.height, rgb: Array.from(image.data), view: page.view };
  } finally {
    await pdf.destroy();
  }
}

// A 1 x 1 white PNG: the page size comes from the capture's measures, not the picture.
const WHITE_PIXEL =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4//8/AAX+Av4N70a4AAAAAElFTkSuQmCC";

describe("the PDF of a captured bill", () => {
  it("is one page at the capture's size, titled and searchable by the bill's number, date and total", async () => {
    const blob = await buildPdfFromCapture(
      { dataUrl: WHITE_PIXEL, widthMm: 80, widthPx: 640, heightPx: 1600 },
      { title: "T-0042", lines: ["Bill T-0042", "Date 13/12/2026", "Total Rs. 1,250.00"] },
    );
    const pdf = await readPdf(new Uint8Array(await blob.arrayBuffer()));
    expect(pdf.title).toBe("T-0042");
    expect(pdf.pages).toHaveLength(1);
    expect(pdf.pages[0]!.widthMm).toBeCloseTo(80, 1);
    expect(pdf.pages[0]!.heightMm).toBeCloseTo(200, 1);
    for (const text of ["Bill T-0042", "Date 13/12/2026", "Total Rs. 1,250.00"]) expect(pdf.pages[0]!.text).toContain(text);
  });

  it.each([
    { title: "an A4 bill a little shorter than the sheet", widthMm: 210, heightPx: 1160, pages: 1 },
    { title: "an A4 receipt within its margins, two sheets long", widthMm: 190, heightPx: 2400, pages: 2 },
  ])("of $title is A4 pages of 595 x 842 points", async ({ widthMm, heightPx, pages }) => {
    const blob = await buildPdfFromCapture({ dataUrl: WHITE_PIXEL, widthMm, widthPx: 840, heightPx }, { title: "T-1", lines: ["Bill T-1"] }, A4_SHEET);
    const pdf = await readPdf(new Uint8Array(await blob.arrayBuffer()));
    expect(pdf.pages).toHaveLength(pages);
    for (const page of pdf.pages) {
      expect(page.widthMm).toBeCloseTo(210, 1);
      expect(page.heightMm).toBeCloseTo(297, 1);
    }
    expect(pdf.pages[0]!.text).toContain("Bill T-1");
  });

  it("embeds the capture's own pixels, deflated once, on one A4 page of 595 x 842 points", async () => {
    // A 5 x 3 picture whose every channel differs, so a lost, swapped or shifted byte shows.
    const width = 5;
    const height = 3;
    const rgba = new Uint8ClampedArray(width * height * 4);
    const rgb: number[] = [];
    for (let pixel = 0; pixel < width * height; pixel += 1) {
      const colour = [pixel * 17, 250 - pixel * 9, (pixel * 41) % 256];
      rgba.set([...colour, 255], pixel * 4);
      rgb.push(...colour);
    }
    const pixels = await deflateRgba(rgba, width, height);
    const blob = await buildPdfFromCapture({ pixels, widthMm: 209.96, widthPx: width, heightPx: height }, { title: "T-7", lines: ["Bill T-7"] }, A4_SHEET);
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const picture = await firstPicture(bytes);
    expect(picture).toMatchObject({ width, height, rgb });
    expect(picture.view.map((value) => Math.round(value))).toEqual([0, 0, 595, 842]);
    const text = new TextDecoder("latin1").decode(bytes);
    // Stored as it came: one filter, no predictor (the PNG road's sign of re-encoding).
    expect(text).toMatch(/\/Subtype \/Image[^]*?\/Filter \/FlateDecode/);
    expect(text).not.toContain("/Predictor");
    expect((await readPdf(bytes)).pages[0]!.text).toContain("Bill T-7");
  });

  it("embeds a capture whose every pixel is grey as one grey byte a pixel, and it reads back as the same picture", async () => {
    const width = 4;
    const height = 2;
    const rgba = new Uint8ClampedArray(width * height * 4);
    const rgb: number[] = [];
    for (let pixel = 0; pixel < width * height; pixel += 1) {
      const level = (pixel * 37) % 256;
      rgba.set([level, level, level, 255], pixel * 4);
      rgb.push(level, level, level);
    }
    const pixels = await deflateRgba(rgba, width, height);
    expect(pixels.colourSpace).toBe("DeviceGray");
    const bytes = new Uint8Array(await (await buildPdfFromCapture({ pixels, widthMm: 209.96, widthPx: width, heightPx: height }, { title: "T-8", lines: [] }, A4_SHEET)).arrayBuffer());
    expect(await firstPicture(bytes)).toMatchObject({ width, height, rgb });
    expect(new TextDecoder("latin1").decode(bytes)).toMatch(/\/Subtype \/Image[^]*?\/ColorSpace \/DeviceGray/);
  });

  it("refuses pixels that do not match the picture's size", async () => {
    await expect(deflateRgba(new Uint8ClampedArray(10), 2, 2)).rejects.toThrow("Picture of 2 x 2 has 10 bytes of pixels");
  });

  it.each([
    [undefined, "invoice.pdf"],
    ["", "invoice.pdf"],
    ["T/12 (copy)", "T_12_copy_.pdf"],
    ["***", "_.pdf"],
    ["INV-2026.04_a", "INV-2026.04_a.pdf"],
  ])("file name of %o is %s", (name, expected) => {
    expect(pdfFileName(name)).toBe(expected);
  });
});

describe("printing the page or a document", () => {
  afterEach(() => vi.unstubAllGlobals());

  // The desktop program's webview does not answer a page's print call, so
  // every print there must go through its command, with the document itself.
  function host(inDesktopProgram: boolean, answer: () => Promise<unknown> = async () => ({ printed: true })) {
    const invoke = vi.fn(async (_command: string, _args: Record<string, unknown>) => answer());
    installPageHost(
      inDesktopProgram
        ? { url: "vantrel://app.localhost/staff/payslip/_/index.html", userAgent: SHELL_USER_AGENT, shellInvoke: invoke }
        : { url: "https://shop.example/staff/payslip/" },
    );
    const print = vi.fn();
    const createElement = vi.fn();
    Object.assign(window, { print });
    vi.stubGlobal("document", { createElement });
    return { invoke, print, createElement };
  }

  it.each([
    { title: "the page, in the desktop program", shell: true, run: () => printThisPage(), sent: {} },
    {
      title: "a document, in the desktop program (no frame of the page prints it)",
      shell: true,
      run: () => printHtmlInHiddenFrame("<p>Badge</p>"),
      sent: { html: "<p>Badge</p>" },
    },
  ])("prints $title through the system print dialog command", async ({ shell, run, sent }) => {
    const { invoke, print, createElement } = host(shell);
    await run();
    expect(invoke).toHaveBeenCalledExactlyOnceWith("print_page", sent);
    expect(print).not.toHaveBeenCalled();
    expect(createElement).not.toHaveBeenCalled();
  });

  it("prints the page with the browser's own print outside the desktop program", async () => {
    const { invoke, print } = host(false);
    await printThisPage();
    expect(print).toHaveBeenCalledOnce();
    expect(invoke).not.toHaveBeenCalled();
  });

  it("fails with the desktop program's own text when it cannot print", async () => {
    host(true, () => Promise.reject("Could not load the document to print: gone"));
    await expect(printThisPage()).rejects.toThrow("Could not load the document to print: gone");
    await expect(printHtmlInHiddenFrame("<p>x</p>")).rejects.toThrow("Could not load the document to print: gone");
  });
});
