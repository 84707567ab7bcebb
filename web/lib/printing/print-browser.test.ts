import { afterEach, describe, expect, it, vi } from "vitest";

import { installPageHost, SHELL_USER_AGENT } from "@/tests/support/page-host";
import { readPdf } from "@/tests/support/pdf-reader";

import { A4_SHEET, buildPdfFromCapture, pdfFileName, printHtmlInHiddenFrame, printThisPage } from "./print-browser";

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
