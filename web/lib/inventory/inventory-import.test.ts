// The import's header names, its row cells, the checks before sending, and the
// template for each group of sectors.
import { describe, expect, it } from "vitest";

import { checkImport, IMPORT_HEADER_ALIASES, importFieldOf, importTemplate, readImportText } from "./inventory-import";

describe("header cells", () => {
  it.each(Object.entries(IMPORT_HEADER_ALIASES))("%j names %s, in any case and with underscores", (alias, field) => {
    expect(importFieldOf(alias)).toBe(field);
    expect(importFieldOf(`  ${alias.toUpperCase().replace(/ /g, "_")} `)).toBe(field);
  });

  it("ignores other columns", () => {
    expect(importFieldOf("hsn")).toBeNull();
    expect(importFieldOf("PRODUCT_NAME")).toBe("name");
  });
});

describe("row cells", () => {
  it.each([
    ["10", { packPcs: 10 }],
    ["0", {}],
    ["-4", {}],
    ["ten", {}],
    ["", {}],
  ])("a box pcs cell %j gives %j", (cell, numbers) => {
    const row = readImportText(`name,box pcs\nBolt,${cell}`).rows[0];
    expect(row?.numbers).toEqual(numbers);
    expect(row?.errors).toEqual([]);
  });

  it.each([
    [" klt 89-a- ", "KLT89-A"],
    ["--", "--"],
    ["W1", "W1"],
  ])("a part number cell %j gives %j", (cell, part) => {
    expect(readImportText(`name,part no.\nBolt,"${cell}"`).rows[0]?.text.partNumber).toBe(part);
  });

  it("reads numbers, keeps the first column of a field and reports a number that is not one", () => {
    const table = readImportText("Product Name,Qty,MRP,cost,name,reorder\nRice,5,450.5,abc,ignored,2");
    expect(table.rows[0]).toMatchObject({ row: 2, text: { name: "Rice" }, numbers: { quantity: 5, sellRupees: 450.5, reorderLevel: 2 } });
    expect(table.rows[0]?.errors).toEqual(["Row 2: cost must be a number"]);
  });
});

describe("checkImport", () => {
  it.each([
    ["", ["Paste CSV text or choose a file first"]],
    ["brand,qty\nX,1", ['CSV must have a "name" column']],
    ["name,qty\n,1\n ,2", ["Row 2: name is required"]],
    ['name,qty\n"Rice,1', ["Row 2: a quoted cell is not closed — check the quote marks in this row"]],
    ["name,qty\nRice,1,x\nOil,2,y", ["Row 2: 3 cells but the header has 2 columns — quote cells that contain the separator", "Row 3: 3 cells but the header has 2 columns — quote cells that contain the separator"]],
    [
      "name,sell price,cost,qty\nRice,NaN,1,1\nOil,Infinity,1,1\nDal,1e308,1,1\nSalt,12345678901234567890,1,1\nSugar,45,-Infinity,1\nTea,45,1,1",
      [
        "Nothing was imported — mend these rows and import the file again.",
        "Row 2: sell price must be a number",
        "Row 3: sell price must be a number",
        "Row 4: sell price is too large",
        "Row 5: sell price is too large",
        "Row 6: cost must be a number",
      ],
    ],
  ])("refuses %j", (input, errors) => {
    const check = checkImport(input);
    expect(check.ok).toBe(false);
    if (!check.ok) expect(check.errors).toEqual(errors);
  });

  it("sends the normalised text and reports rows without a name by their place in the file", () => {
    const check = checkImport("name;qty\nRice;5\n;3\nOil;2\n");
    expect(check).toEqual({ ok: true, csv: "name,qty\nRice,5\n,3\nOil,2\n", validRows: 2, warnings: ["Row 3: name is required"] });
  });
});

describe("importTemplate", () => {
  it.each([
    [
      ["AUTOMOTIVE"],
      "wholesale-catalog-import-template.csv",
      "name,brand,category,sub category,unit,supplier,description,variant,colour,sku,quantity,sell price,cost,barcode,reorder level,part number,box pcs",
      "W.ACTIVA I R/S,,WING,,pcs,,,,,W1,0,699,,,0,W1,10",
    ],
    [
      ["GROCERY"],
      "inventory-import-template.csv",
      "name,brand,category,sub category,unit,supplier,description,variant,colour,sku,quantity,sell price,cost,barcode,reorder level,weight,expiry date",
      "Basmati Rice,India Gate,staples,rice,kg,,,5kg,,,20,450,400,,10,,2026-12-31",
    ],
    [
      ["CLOTHING"],
      "inventory-import-template.csv",
      "name,brand,category,sub category,unit,supplier,description,size,colour,sku,quantity,sell price,cost,barcode,reorder level",
      "Cotton T-Shirt,Local,men,tshirts,pcs,,,M,Black,,10,899,650,,5",
    ],
    [
      ["ELECTRONICS"],
      "inventory-import-template.csv",
      "name,brand,category,sub category,unit,supplier,description,variant,colour,sku,quantity,sell price,cost,barcode,reorder level,serial",
      "Wireless Earbuds,boAt,accessories,,pcs,,,Black,,BOAT-AIR-01,8,1499,1100,,3,",
    ],
    [
      [],
      "inventory-import-template.csv",
      "name,brand,category,sub category,unit,supplier,description,variant,colour,sku,quantity,sell price,cost,barcode,reorder level",
      "General Item,Store brand,general,,pcs,,,Standard,,,25,199,120,,5",
    ],
    [
      ["CLOTHING", "AUTOMOTIVE"],
      "wholesale-catalog-import-template.csv",
      "name,brand,category,sub category,unit,supplier,description,size,colour,sku,quantity,sell price,cost,barcode,reorder level,part number,box pcs",
      // Part numbers outrank the size matrix; the rows' variant cells drop out of a size header.
      "W.ACTIVA I R/S,,WING,,pcs,,,,,W1,0,699,,,0,W1,10",
    ],
  ])("for %j", (sectors, fileName, header, firstRow) => {
    const template = importTemplate(sectors);
    expect(template.fileName).toBe(fileName);
    expect(template.mimeType).toBe("text/csv;charset=utf-8");
    expect(template.text.startsWith("\uFEFF")).toBe(true);
    expect(template.text.endsWith("\n")).toBe(true);
    const lines = template.text.slice(1).split("\n");
    expect(lines[0]).toBe(header);
    expect(lines[1]).toBe(firstRow);
  });

  it("reads back through the import with every row valid", () => {
    const template = importTemplate(["AUTOMOTIVE"]);
    const check = checkImport(template.text);
    expect(check).toMatchObject({ ok: true, validRows: 4, warnings: [] });
    expect(readImportText(template.text).rows[1]).toMatchObject({ text: { partNumber: "KLT-89-A", barcode: "KLT-89-A", variant: "BLACK" }, numbers: { packPcs: 10 } });
  });
});
