// The stub's PDF files: a plain text PDF (Helvetica, A4, 50 lines a page) for
// simple listings, and a laid-out table (jsPDF) for reports whose columns must
// fit the page. Standard fonts know Latin-1 only, so anything else is written
// as "?".
import { jsPDF } from "jspdf";
function pdfText(text: string): string {
  return text.replace(/[^\x20-\x7e]/g, "?").replace(/([\\()])/g, "\\$1");
}

/** A one-column text PDF, pages of 50 lines. */
export function simplePdf(lines: readonly string[]): Buffer {
  const pages: string[][] = [];
  for (let index = 0; index < Math.max(1, lines.length); index += 50) pages.push(lines.slice(index, index + 50));
  const objects: string[] = [];
  const pageIds = pages.map((_page, index) => 4 + index * 2);
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[2] = `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(" ")}] /Count ${pages.length} >>`;
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  pages.forEach((page, index) => {
    const content = ["BT", "/F1 9 Tf", "40 800 Td", "12 TL", ...page.map((line) => `(${pdfText(line)}) '`), "ET"].join("\n");
    objects[pageIds[index] as number] = `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${(pageIds[index] as number) + 1} 0 R >>`;
    objects[(pageIds[index] as number) + 1] = `<< /Length ${Buffer.byteLength(content)} >>\nstream\n${content}\nendstream`;
  });
  let body = "%PDF-1.4\n";
  const offsets: number[] = [];
  for (let id = 1; id < objects.length; id += 1) {
    offsets[id] = Buffer.byteLength(body);
    body += `${id} 0 obj\n${objects[id]}\nendobj\n`;
  }
  const xref = Buffer.byteLength(body);
  body += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let id = 1; id < objects.length; id += 1) body += `${String(offsets[id]).padStart(10, "0")} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, "latin1");
}

// ---------------------------------------------------------------------------
// Tables

export interface PdfTable {
  title: string;
  header: readonly string[];
  rows: readonly (readonly (string | number)[])[];
  /** Columns of figures, set flush right. */
  numericColumns?: readonly number[];
}

const MARGIN = 36;
const PADDING = 3;
const LARGEST_FONT = 9;
const SMALLEST_FONT = 6;
/** The widest a text column may claim before its cells wrap, as a share of the page. */
const WIDEST_TEXT_SHARE = 0.3;

/** What the standard fonts can draw: the rupee sign as "Rs", dashes plain, anything else beyond Latin-1 as "?". */
function latinText(value: string | number): string {
  return String(value)
    .replace(/₹/g, "Rs")
    .replace(/[\u2013\u2014]/g, "-")
    .replace(/[\u2018\u2019]/g, "'")
    .replace(/[\u201c\u201d]/g, '"')
    .replace(/[^\x20-\x7e\xa0-\xff]/g, "?");
}

/**
 * A table laid out on A4 (landscape when it has many columns): every column
 * as wide as its widest cell at the largest font size that lets the table fit
 * the page, long texts wrapped, the header repeated on each page and the
 * pages numbered. Nothing is drawn past the margins.
 */
export function tablePdf(table: PdfTable): Buffer {
  const columns = table.header.length;
  const doc = new jsPDF({ orientation: columns > 6 ? "landscape" : "portrait", unit: "pt", format: "a4" });
  const pageWidth = doc.internal.pageSize.getWidth();
  const pageHeight = doc.internal.pageSize.getHeight();
  const usable = pageWidth - 2 * MARGIN;
  const header = table.header.map(latinText);
  const body = table.rows.map((row) => table.header.map((_unused, column) => latinText(row[column] ?? "")));
  const numeric = new Set(table.numericColumns ?? []);

  // Each column's natural width, its longest word (the least it can wrap to) and the font size that fits.
  const measure = (size: number) => {
    doc.setFontSize(size);
    doc.setFont("helvetica", "normal");
    const natural = header.map((_name, column) => Math.max(...body.map((row) => doc.getTextWidth(row[column] ?? "")), 0) + 2 * PADDING);
    const least = header.map((name, column) => {
      doc.setFont("helvetica", "bold");
      const words = [name, ...body.map((row) => row[column] ?? "")].flatMap((cell) => cell.split(/\s+/));
      const width = Math.max(...words.map((word) => doc.getTextWidth(word))) + 2 * PADDING;
      doc.setFont("helvetica", "normal");
      return numeric.has(column) ? Math.max(width, natural[column] as number) : width;
    });
    const cap = usable * WIDEST_TEXT_SHARE;
    const wanted = natural.map((width, column) => Math.max(least[column] as number, numeric.has(column) ? width : Math.min(width, cap)));
    return { wanted, least };
  };
  let size = LARGEST_FONT;
  let measured = measure(size);
  while (size > SMALLEST_FONT && measured.wanted.reduce((sum, width) => sum + width, 0) > usable) {
    size -= 0.5;
    measured = measure(size);
  }
  let widths = measured.wanted;
  // Spread what is left (or take back what is over) in proportion, never below a column's longest word.
  const total = widths.reduce((sum, width) => sum + width, 0);
  if (total !== usable) {
    const { least } = measured;
    const scale = usable / total;
    widths = widths.map((width, column) => Math.max(least[column] as number, width * scale));
    const over = widths.reduce((sum, width) => sum + width, 0) - usable;
    if (over > 0) {
      // Still too wide at the smallest size: shrink evenly; the cells below wrap to what they get.
      widths = widths.map((width) => width - over / columns);
    }
  }
  doc.setFontSize(size);
  const lineHeight = size * 1.25;
  const wrap = (text: string, column: number) => doc.splitTextToSize(text, Math.max(1, (widths[column] as number) - 2 * PADDING)) as string[];

  let y = MARGIN;
  const drawRow = (cells: readonly string[], bold: boolean) => {
    doc.setFont("helvetica", bold ? "bold" : "normal");
    const lines = cells.map((cell, column) => wrap(cell, column));
    const height = Math.max(...lines.map((cellLines) => cellLines.length)) * lineHeight + PADDING;
    if (y + height > pageHeight - MARGIN) {
      doc.addPage();
      y = MARGIN;
      if (!bold) drawRow(header, true);
      doc.setFont("helvetica", bold ? "bold" : "normal");
    }
    let x = MARGIN;
    lines.forEach((cellLines, column) => {
      const width = widths[column] as number;
      cellLines.forEach((line, index) => {
        const baseline = y + size + index * lineHeight;
        if (numeric.has(column)) doc.text(line, x + width - PADDING, baseline, { align: "right" });
        else doc.text(line, x + PADDING, baseline);
      });
      x += width;
    });
    y += height;
    doc.setDrawColor(200);
    doc.line(MARGIN, y, MARGIN + usable, y);
  };

  doc.setFont("helvetica", "bold");
  doc.setFontSize(12);
  for (const line of doc.splitTextToSize(latinText(table.title), usable) as string[]) {
    doc.text(line, MARGIN, y + 12);
    y += 16;
  }
  y += 6;
  doc.setFontSize(size);
  drawRow(header, true);
  for (const row of body) drawRow(row, false);
  if (body.length === 0) {
    doc.setFont("helvetica", "normal");
    doc.text("No rows.", MARGIN + PADDING, y + size + PADDING);
  }

  const pages = doc.getNumberOfPages();
  for (let page = 1; page <= pages; page += 1) {
    doc.setPage(page);
    doc.setFont("helvetica", "normal");
    doc.setFontSize(8);
    doc.text(`Page ${page} of ${pages}`, pageWidth - MARGIN, pageHeight - MARGIN / 2, { align: "right" });
  }
  return Buffer.from(doc.output("arraybuffer"));
}
