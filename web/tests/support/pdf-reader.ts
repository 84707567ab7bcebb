// Reads back a PDF the way a viewer would: its pages' sizes, its title and
// the text a search finds (visible or not).
import { createRequire } from "node:module";
import path from "node:path";

import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";

const STANDARD_FONTS = `${path.join(path.dirname(createRequire(import.meta.url).resolve("pdfjs-dist/package.json")), "standard_fonts")}/`;

export interface ReadPdf {
  title: string | null;
  /** Page sizes in millimetres. */
  pages: Array<{ widthMm: number; heightMm: number; text: string; rightEdgeMm: number }>;
}

const MM_PER_POINT = 25.4 / 72;

export async function readPdf(bytes: Uint8Array): Promise<ReadPdf> {
  const pdf = await getDocument({ data: new Uint8Array(bytes), isEvalSupported: false, useSystemFonts: false, standardFontDataUrl: STANDARD_FONTS }).promise;
  try {
    const { info } = (await pdf.getMetadata()) as { info: { Title?: string } };
    const pages: ReadPdf["pages"] = [];
    for (let number = 1; number <= pdf.numPages; number += 1) {
      const page = await pdf.getPage(number);
      const [x0, y0, x1, y1] = page.view as [number, number, number, number];
      const content = await page.getTextContent();
      const text = content.items.map((item) => ("str" in item ? item.str : "")).join(" ");
      // Where the furthest text ends: past the page's width, a reader sees it cut.
      const rightEdge = Math.max(0, ...content.items.map((item) => ("str" in item ? (item.transform[4] as number) + item.width - x0 : 0)));
      pages.push({ widthMm: (x1 - x0) * MM_PER_POINT, heightMm: (y1 - y0) * MM_PER_POINT, text, rightEdgeMm: rightEdge * MM_PER_POINT });
    }
    return { title: info.Title ?? null, pages };
  } finally {
    await pdf.destroy();
  }
}
