// The product import of the inventory tools: the checks made before anything
// is sent, and the downloadable template with sample rows for the shop's
// sectors. The header names and row cells are `import-rows`.
import { readCsvTable } from "@/lib/inventory/csv-table";
import { writeCsvTable } from "@/lib/inventory/csv-write";
import { importTableOf, IMPORT_ROW_TEXTS, type ImportTable } from "@/lib/inventory/import-rows";
import { normalizePartNumber } from "@/lib/inventory/part-numbers";
import { sectorInventoryFields, sectorsUseSizeColorMatrix, shopSectorConfig, type SectorList } from "@/lib/vocabulary/shop-sectors";

export { IMPORT_HEADER_ALIASES, importFieldOf, type ImportRow, type ImportTable } from "@/lib/inventory/import-rows";

export const INVENTORY_IMPORT_TEXTS = {
  empty: "Paste CSV text or choose a file first",
  noNameColumn: 'CSV must have a "name" column',
  noValidRows: "No valid rows found",
  nothingImported: "Nothing was imported — mend these rows and import the file again.",
  templateName: "inventory-import-template.csv",
  wholesaleTemplateName: "wholesale-catalog-import-template.csv",
} as const;

/** Reads import text (CSV or TSV) into the import's table. */
export function readImportText(text: string): ImportTable {
  return importTableOf(readCsvTable(text), normalizePartNumber);
}


export type ImportCheck =
  | { ok: true; csv: string; validRows: number; warnings: string[] }
  /** csv is the normalised text to show, or null when the text itself is faulty and is left as typed. */
  | { ok: false; csv: string | null; errors: string[] };

/**
 * The checks before an import is sent. The text becomes the normalised CSV
 * the dialog shows and sends. A fault in the text itself refuses the whole
 * file with every faulty row listed, since sending would change or lose those
 * rows; rows without a name are reported and left to the server to skip.
 */
export function checkImport(input: string): ImportCheck {
  const trimmed = input.trim();
  if (trimmed === "") return { ok: false, csv: null, errors: [INVENTORY_IMPORT_TEXTS.empty] };
  const reading = readCsvTable(trimmed);
  if (reading.errors.length > 0) return { ok: false, csv: null, errors: reading.errors };
  const csv = writeCsvTable(reading.rows);
  if (csv === "") return { ok: false, csv: null, errors: [INVENTORY_IMPORT_TEXTS.empty] };
  const table = importTableOf(reading, normalizePartNumber);
  if (!table.hasNameColumn) return { ok: false, csv, errors: [INVENTORY_IMPORT_TEXTS.noNameColumn] };
  // A number that is not one (NaN, Infinity) or past what an amount can be would be lost or mangled: the file is refused.
  const numberErrors = table.rows.flatMap((row) => row.errors.filter((error) => error !== IMPORT_ROW_TEXTS.nameRequired(row.row)));
  // Refused as a whole, and said so first: the rows listed are not the only ones left out.
  if (numberErrors.length > 0) return { ok: false, csv, errors: [INVENTORY_IMPORT_TEXTS.nothingImported, ...numberErrors] };
  const nameErrors = table.rows.filter((row) => !row.text.name).map((row) => IMPORT_ROW_TEXTS.nameRequired(row.row));
  const validRows = table.rows.length - nameErrors.length;
  if (validRows === 0) return { ok: false, csv, errors: [nameErrors[0] ?? INVENTORY_IMPORT_TEXTS.noValidRows] };
  return { ok: true, csv, validRows, warnings: nameErrors };
}

// ---------------------------------------------------------------------------
// Template

type TemplateColumn =
  | "name"
  | "brand"
  | "category"
  | "sub category"
  | "unit"
  | "supplier"
  | "description"
  | "variant"
  | "size"
  | "colour"
  | "sku"
  | "quantity"
  | "sell price"
  | "cost"
  | "barcode"
  | "reorder level"
  | "expiry date"
  | "batch"
  | "serial"
  | "weight"
  | "part number"
  | "box pcs";

const BASE_COLUMNS: readonly TemplateColumn[] = [
  "name",
  "brand",
  "category",
  "sub category",
  "unit",
  "supplier",
  "description",
  "variant",
  "colour",
  "sku",
  "quantity",
  "sell price",
  "cost",
  "barcode",
  "reorder level",
];

const SECTOR_FIELD_COLUMNS: Partial<Record<string, TemplateColumn>> = {
  expiryDate: "expiry date",
  batch: "batch",
  serial: "serial",
  weight: "weight",
  partNumber: "part number",
};

type SampleRow = Partial<Record<TemplateColumn, string>>;

function sample(
  name: string,
  brand: string,
  category: string,
  unit: string,
  rest: Omit<SampleRow, "name" | "brand" | "category" | "sub category" | "unit">,
): SampleRow {
  const [main, sub] = category.split(" / ");
  return { name, brand, category: main ?? "", "sub category": sub ?? "", unit, ...rest };
}

const GROCERY_ROWS: readonly SampleRow[] = [
  sample("Basmati Rice", "India Gate", "staples / rice", "kg", {
    variant: "5kg",
    quantity: "20",
    "sell price": "450",
    cost: "400",
    "reorder level": "10",
    "expiry date": "2026-12-31",
  }),
  sample("Sunflower Oil", "Fortune", "staples / oil", "L", { variant: "1L", quantity: "15", "sell price": "180", cost: "155", "reorder level": "5" }),
];

const ELECTRONICS_ROWS: readonly SampleRow[] = [
  sample("Wireless Earbuds", "boAt", "accessories", "pcs", {
    variant: "Black",
    sku: "BOAT-AIR-01",
    quantity: "8",
    "sell price": "1499",
    cost: "1100",
    "reorder level": "3",
  }),
];

function partRow(name: string, brand: string, category: string, variant: string, code: string, box: string, sell: string, barcode = true): SampleRow {
  return sample(name, brand, category, "pcs", {
    variant,
    sku: code,
    "part number": code,
    barcode: barcode ? code : "",
    "box pcs": box,
    quantity: "0",
    "sell price": sell,
    "reorder level": "0",
  });
}

const PART_ROWS: readonly SampleRow[] = [
  partRow("W.ACTIVA I R/S", "", "WING", "", "W1", "10", "699", false),
  partRow("HLV SPLENDOR O/M", "Tarnwick", "body-parts / side-panel", "BLACK", "KLT-89-A", "10", "349"),
  partRow("HLV SPLENDOR O/M", "Tarnwick", "body-parts / side-panel", "RED", "KLT-89-B", "10", "349"),
  partRow("Full face helmet", "Tarnwick", "helmets / full-face", "Black", "KLT-HL-01", "5", "1899"),
];

const MATRIX_ROWS: readonly SampleRow[] = [
  sample("Cotton T-Shirt", "Local", "men / tshirts", "pcs", { size: "M", colour: "Black", quantity: "10", "sell price": "899", cost: "650", "reorder level": "5" }),
  sample("Cotton T-Shirt", "Local", "men / tshirts", "pcs", { size: "L", colour: "Black", quantity: "8", "sell price": "899", cost: "650", "reorder level": "5" }),
];

const GENERAL_ROWS: readonly SampleRow[] = [
  sample("General Item", "Store brand", "general", "pcs", { variant: "Standard", quantity: "25", "sell price": "199", cost: "120", "reorder level": "5" }),
];

function sectorsOrDefault(sectors: SectorList): string[] {
  const kept = (sectors ?? []).filter((sector): sector is string => typeof sector === "string" && sector.trim() !== "");
  return kept.length > 0 ? kept : ["GENERAL"];
}

function sectorsHavePartNumbers(sectors: readonly string[]): boolean {
  return sectorInventoryFields(sectors).includes("partNumber");
}

/** The template's columns for the sectors. */
export function templateColumns(sectors: SectorList): TemplateColumn[] {
  const list = sectorsOrDefault(sectors);
  const matrix = sectorsUseSizeColorMatrix(list);
  const columns = BASE_COLUMNS.map((column) => (column === "variant" && matrix ? "size" : column));
  for (const field of sectorInventoryFields(list)) {
    const column = SECTOR_FIELD_COLUMNS[field];
    if (column && !columns.includes(column)) columns.push(column);
  }
  if (sectorsHavePartNumbers(list)) columns.push("box pcs");
  return columns;
}

function sampleRowsFor(sectors: readonly string[]): readonly SampleRow[] {
  const first = sectors[0] ?? "GENERAL";
  if (first === "GROCERY" || first === "PHARMACY") return GROCERY_ROWS;
  if (first === "ELECTRONICS") return ELECTRONICS_ROWS;
  if (first === "AUTOMOTIVE" || sectorsHavePartNumbers(sectors)) return PART_ROWS;
  if (shopSectorConfig(first).capabilities.includes("size_color_matrix")) return MATRIX_ROWS;
  return GENERAL_ROWS;
}

export interface ImportTemplate {
  fileName: string;
  /** Starts with a byte-order mark so spreadsheet programs read it as UTF-8. */
  text: string;
  mimeType: string;
}

export const CSV_MIME_TYPE = "text/csv;charset=utf-8";

/** The "Download template" file for the organisation's sectors. */
export function importTemplate(sectors: SectorList): ImportTemplate {
  const list = sectorsOrDefault(sectors);
  const columns = templateColumns(list);
  const rows = sampleRowsFor(list).map((row) => columns.map((column) => row[column] ?? ""));
  return {
    fileName: sectorsHavePartNumbers(list) ? INVENTORY_IMPORT_TEXTS.wholesaleTemplateName : INVENTORY_IMPORT_TEXTS.templateName,
    text: `\uFEFF${writeCsvTable([columns, ...rows], { escapeFormulae: true })}`,
    mimeType: CSV_MIME_TYPE,
  };
}
