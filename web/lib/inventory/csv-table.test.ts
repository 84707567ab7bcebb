// Reading and writing the import's CSV: the delimiter rule, the normalised
// text spreadsheets' files give, and every malformed input refused with its
// row instead of being read into other cells.
import { describe, expect, it } from "vitest";

import { csvDelimiterOf, decodeCsvBytes, readCsvTable } from "./csv-table";
import { normalizeCsvText, writeCsvTable } from "./csv-write";

describe("csvDelimiterOf", () => {
  it.each([
    ["name;brand;qty", ";"],
    ["name\tbrand,qty", "\t"],
    ["name,brand;qty", ","],
    ["name;brand;qty,x", ";"],
    ["name;brand,qty,x", ","],
    ["name", ","],
  ])("%j -> %j", (line, delimiter) => {
    expect(csvDelimiterOf(line)).toBe(delimiter);
  });
});

describe("normalizeCsvText", () => {
  it.each([
    ["semicolons", "name;brand;qty\nRice;India Gate;5", "name,brand,qty\nRice,India Gate,5\n"],
    ["tab wins a tie with one comma", "name\tbrand,x\nRice\tA,B", 'name,"brand,x"\nRice,"A,B"\n'],
    ["byte-order mark, CRLF, blank lines and cell spaces", "\uFEFFname , qty\r\n\r\n  Rice ,  5 \r\n\r\n", "name,qty\nRice,5\n"],
    ["a quoted comma and doubled quote stay one cell", 'name,qty\n"Bolt, 10"" long",4', 'name,qty\n"Bolt, 10"" long",4\n'],
    ["a quoted cell spanning lines stays one cell", 'name,desc\nRice,"line one\nline two"', 'name,desc\nRice,"line one\nline two"\n'],
    ["a leading empty cell of a tab line is kept", "sku\tname\tqty\n\tRice\t5", "sku,name,qty\n,Rice,5\n"],
    ["a quote inside an unquoted cell is a character", 'name,size,qty\n12" pipe,L,3', 'name,size,qty\n"12"" pipe",L,3\n'],
    ["a quoted cell after spaces is unquoted", 'name,colour,qty\nShirt, "Blue, Navy",2', 'name,colour,qty\nShirt,"Blue, Navy",2\n'],
    ["a line of tabs is blank", "name\tqty\n\t\t\nRice\t5", "name,qty\nRice,5\n"],
    ["a row of empty commas stays", "name,qty\n,\nRice,5", "name,qty\n,\nRice,5\n"],
    ["empty text", "  \n \n", ""],
  ])("%s", (_case, input, expected) => {
    expect(normalizeCsvText(input)).toEqual({ text: expected, errors: [] });
  });

  it.each([
    ["a record ending inside quotes", 'name,qty\nRice,4\n"Oil,5\nSalt,2', ["Row 3: a quoted cell is not closed — check the quote marks in this row"]],
    ["text after a closing quote", 'name,qty\n"Rice"x,4', ["Row 2: a quoted cell has text after its closing quote"]],
    [
      "more filled cells than the header, counted after blank lines",
      "name,qty\n\nRice,4,extra\nOil,5,,\nSalt,1,x,y",
      [
        "Row 2: 3 cells but the header has 2 columns — quote cells that contain the separator",
        "Row 4: 4 cells but the header has 2 columns — quote cells that contain the separator",
      ],
    ],
  ])("refuses %s with every row listed", (_case, input, errors) => {
    expect(readCsvTable(input).errors).toEqual(errors);
  });
});

describe("writeCsvTable", () => {
  it("quotes a quote, comma, CR or LF and leaves other cells bare; formulas are escaped only when asked", () => {
    const rows = [["a\rb", "c,d", 'e"f', "g\nh", "=1+1", null, 5]];
    expect(writeCsvTable(rows)).toBe('"a\rb","c,d","e""f","g\nh",=1+1,,5\n');
    expect(writeCsvTable([["=1+1", "@x", "-2", "+3", "\tq", "ok"]], { escapeFormulae: true })).toBe(`"'=1+1","'@x","'-2","'+3","'\tq",ok\n`);
  });
});

describe("decodeCsvBytes", () => {
  it("reads UTF-8 without its byte-order mark and refuses other encodings", () => {
    expect(decodeCsvBytes(new Uint8Array([0xef, 0xbb, 0xbf, 0x43, 0x61, 0x66, 0xc3, 0xa9]))).toEqual({ ok: true, text: "Café" });
    // "Café" saved in Windows-1252.
    expect(decodeCsvBytes(new Uint8Array([0x43, 0x61, 0x66, 0xe9]))).toEqual({ ok: false, error: "Save the file as CSV UTF-8 and choose it again." });
  });
});
