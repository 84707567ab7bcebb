// The rows of an import table: which header cells name which field, and the
// cells of each data row with what is wrong with them. The stub server reads
// a sent import through this module too, so the dialog and the server count
// rows alike; it therefore imports nothing at run time, and what it needs of
// other modules (the part-number normal form) is handed in.
import type { CsvReading } from "./csv-table.js";

export const IMPORT_ROW_TEXTS = {
  nameRequired: (row: number) => `Row ${row}: name is required`,
  notANumber: (row: number, header: string) => `Row ${row}: ${header} must be a number`,
  tooLarge: (row: number, header: string) => `Row ${row}: ${header} is too large`,
} as const;

export type ImportTextField =
  | "name"
  | "brand"
  | "category"
  | "subCategory"
  | "unit"
  | "supplier"
  | "description"
  | "variant"
  | "size"
  | "color"
  | "sku"
  | "barcode"
  | "expiryDate"
  | "batch"
  | "serial"
  | "weight"
  | "partNumber";

export type ImportNumberField = "quantity" | "sellRupees" | "costRupees" | "reorderLevel" | "packPcs";

export type ImportField = ImportTextField | ImportNumberField;

/** Header cells (trimmed, lower case, "_" as a space) and the field each names. */
export const IMPORT_HEADER_ALIASES: Readonly<Record<string, ImportField>> = {
  name: "name",
  product: "name",
  "product name": "name",
  brand: "brand",
  category: "category",
  subcategory: "subCategory",
  "sub category": "subCategory",
  unit: "unit",
  supplier: "supplier",
  description: "description",
  desc: "description",
  variant: "variant",
  size: "size",
  color: "color",
  colour: "color",
  sku: "sku",
  qty: "quantity",
  quantity: "quantity",
  stock: "quantity",
  price: "sellRupees",
  sell: "sellRupees",
  "sell price": "sellRupees",
  mrp: "sellRupees",
  cost: "costRupees",
  barcode: "barcode",
  reorder: "reorderLevel",
  "reorder level": "reorderLevel",
  expiry: "expiryDate",
  "expiry date": "expiryDate",
  batch: "batch",
  serial: "serial",
  weight: "weight",
  "part number": "partNumber",
  partnumber: "partNumber",
  partno: "partNumber",
  "part no": "partNumber",
  "part no.": "partNumber",
  "box pcs": "packPcs",
  boxpcs: "packPcs",
  "pack pcs": "packPcs",
  packpcs: "packPcs",
  "pack size": "packPcs",
};

const NUMBER_FIELDS: ReadonlySet<ImportField> = new Set<ImportField>(["quantity", "sellRupees", "costRupees", "reorderLevel", "packPcs"]);

/** The field a header cell names, or null for a column the import ignores. */
export function importFieldOf(headerCell: string): ImportField | null {
  return IMPORT_HEADER_ALIASES[headerCell.trim().toLowerCase().replace(/_/g, " ")] ?? null;
}

/** One data row: its number in the file (header = 1), the non-empty cells by field, and what is wrong with it. */
export interface ImportRow {
  row: number;
  text: Partial<Record<ImportTextField, string>>;
  numbers: Partial<Record<ImportNumberField, number>>;
  errors: string[];
}

export interface ImportTable {
  /** Column index -> field; the first column naming a field wins. */
  columns: Array<{ index: number; field: ImportField; header: string }>;
  hasNameColumn: boolean;
  rows: ImportRow[];
  /** Faults of the text itself (quotes, extra cells): any one refuses the whole import. */
  structureErrors: string[];
}

function numberOfCell(cell: string): number | null {
  const value = Number(cell);
  return cell.trim() !== "" && Number.isFinite(value) ? value : null;
}

/**
 * The largest amount a cell may hold: in paise it must still be a whole
 * number counted exactly (1e308 or a 20-digit price is not one).
 */
const LARGEST_IMPORT_NUMBER = Math.floor(Number.MAX_SAFE_INTEGER / 100);

function rowOf(cells: readonly string[], rowNumber: number, columns: ImportTable["columns"], partNumberOf: PartNumberForm): ImportRow {
  const row: ImportRow = { row: rowNumber, text: {}, numbers: {}, errors: [] };
  for (const { index, field, header } of columns) {
    const cell = cells[index] ?? "";
    if (cell === "") continue;
    if (field === "packPcs") {
      // A pack size is a count above 0; anything else means "no pack size", as on the product form.
      const value = numberOfCell(cell);
      if (value !== null && value > 0) row.numbers.packPcs = value;
    } else if (NUMBER_FIELDS.has(field)) {
      const value = numberOfCell(cell);
      if (value === null) row.errors.push(IMPORT_ROW_TEXTS.notANumber(rowNumber, header));
      else if (Math.abs(value) > LARGEST_IMPORT_NUMBER) row.errors.push(IMPORT_ROW_TEXTS.tooLarge(rowNumber, header));
      else row.numbers[field as ImportNumberField] = value;
    } else if (field === "partNumber") {
      row.text.partNumber = partNumberOf(cell) || cell;
    } else {
      row.text[field as ImportTextField] = cell;
    }
  }
  if (!row.text.name) row.errors.unshift(IMPORT_ROW_TEXTS.nameRequired(rowNumber));
  return row;
}

/** The part-number normal form, "" when nothing of a part number is left. */
export type PartNumberForm = (text: string) => string;

/** The import's view of a read table. */
export function importTableOf(reading: CsvReading, partNumberOf: PartNumberForm): ImportTable {
  const table = reading.rows;
  const header = table[0] ?? [];
  const columns: ImportTable["columns"] = [];
  const taken = new Set<ImportField>();
  header.forEach((cell, index) => {
    const field = importFieldOf(cell);
    if (field === null || taken.has(field)) return;
    taken.add(field);
    columns.push({ index, field, header: cell.trim() });
  });
  return {
    columns,
    hasNameColumn: taken.has("name"),
    rows: table.slice(1).map((cells, index) => rowOf(cells, index + 2, columns, partNumberOf)),
    structureErrors: [...reading.errors],
  };
}

