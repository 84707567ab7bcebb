// The return files' bytes: a one-page text PDF and a one-sheet XLSX, each listing
// label and figure lines. Small on purpose: the stub only has to hand out files that open.
import { buildWorkbook } from "../workbook.js";

function pdfText(value: string): string {
  // Standard fonts know Latin-1 only; anything else is written as "?".
  return value.replace(/[^\x20-\x7e]/g, "?").replace(/([\\()])/g, "\\$1");
}

export function pdfOf(title: string, lines: readonly (readonly [string, string])[]): Buffer {
  const shown = [title, "", ...lines.slice(0, 45).map(([label, value]) => `${label}: ${value}`)];
  const text = shown.map((line, index) => `BT /F1 10 Tf 40 ${800 - index * 16} Td (${pdfText(line)}) Tj ET`).join("\n");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${Buffer.byteLength(text, "latin1")} >>\nstream\n${text}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let body = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((object, index) => {
    offsets.push(Buffer.byteLength(body, "latin1"));
    body += `${index + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = Buffer.byteLength(body, "latin1");
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`).join("")}`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, "latin1");
}

const WHOLE = /^-?\d+$/;

/** One sheet named after the return: a "Field" / "Value" header, then a row per line; whole numbers stay numbers. */
export function xlsxOf(sheetName: string, lines: readonly (readonly [string, string])[]): Buffer {
  const cell = (value: string): string | number => (WHOLE.test(value) && value.length < 16 ? Number(value) : value);
  return buildWorkbook(sheetName.slice(0, 31), [["Field", "Value"], ...lines.map(([label, value]) => [cell(label), cell(value)])]);
}
