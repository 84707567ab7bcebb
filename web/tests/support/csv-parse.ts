// A plain RFC 4180 reader for tests: quoted fields may hold commas, doubled
// quotes and line breaks. Kept apart from the app's writer so a file is read
// back by code that shares nothing with the code that wrote it.
export function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = "";
  let quoted = false;
  let index = 0;
  while (index < text.length) {
    const char = text[index] as string;
    if (quoted) {
      if (char === '"') {
        if (text[index + 1] === '"') {
          field += '"';
          index += 2;
          continue;
        }
        quoted = false;
      } else {
        field += char;
      }
      index += 1;
      continue;
    }
    if (char === '"') quoted = true;
    else if (char === ",") {
      row.push(field);
      field = "";
    } else if (char === "\n" || char === "\r") {
      if (char === "\r" && text[index + 1] === "\n") index += 1;
      row.push(field);
      rows.push(row);
      row = [];
      field = "";
    } else field += char;
    index += 1;
  }
  if (quoted) throw new Error("unterminated quoted field");
  row.push(field);
  rows.push(row);
  return rows;
}
