import { describe, expect, it } from "vitest";

import { readPdf } from "@/tests/support/pdf-reader";

import { buildPdfFromCapture, pdfFileName } from "./print-browser";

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
    [undefined, "invoice.pdf"],
    ["", "invoice.pdf"],
    ["T/12 (copy)", "T_12_copy_.pdf"],
    ["***", "_.pdf"],
    ["INV-2026.04_a", "INV-2026.04_a.pdf"],
  ])("file name of %o is %s", (name, expected) => {
    expect(pdfFileName(name)).toBe(expected);
  });
});
