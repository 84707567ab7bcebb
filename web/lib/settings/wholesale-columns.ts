// What the GST A4 columns editor shows: the card's summary, each row's type
// and "Prints from" text, and which columns "Add columns" offers. The rules
// that change the list (moves, adding, custom columns) live with the settings
// readers so the printed invoice and the editor cannot disagree.
import {
  isCoreWholesaleColumn,
  wholesaleColumnDefaultLabel,
  type WholesaleColumnSource,
  type WholesaleInvoiceColumn,
} from "@/lib/settings/shop-settings";

export const WHOLESALE_COLUMNS_TEXTS = {
  cardTitle: "GST A4 line columns",
  summaryStart: "S.N",
  separator: " · ",
  onInvoice: "on invoice",
  optionalCustom: "optional/custom",
  savePrompt: "Save settings to update preview",
  editColumns: "Edit columns",
  dialogTitle: "Edit GST A4 columns",
  dialogDescription: "Part no. (KLT) and HSN are optional. Toggle them off if they should not print.",
  headingOn: "On",
  headingHeader: "Header",
  headingPrintsFrom: "Prints from",
  headingType: "Type",
  typeRequired: "Required",
  typeCustom: "Custom",
  typeOptional: "Optional",
  delete: "Del",
  addColumns: "Add columns",
  addCustom: "Custom",
  moveUp: "Move up",
  moveDown: "Move down",
  cancel: "Cancel",
  apply: "Apply",
  printsFrom: {
    description: "Item name on the bill",
    partNumber: "Optional part no. (e.g. KLT-89-A) from product",
    accession: "SM or accession code from wholesale profile",
    hsn: "HSN/SAC on each line",
    qty: "Quantity sold",
    unit: "Nos, Pcs, Box, etc.",
    mrp: "MRP when set on the line",
    rate: "Unit price before line total",
    amount: "Line total (₹)",
    manual: "Header only for now — line values coming later",
  },
  addOptions: {
    partNumber: "Part no. (KLT)",
    accession: "SM / accession",
    hsn: "HSN",
    mrp: "MRP",
  },
} as const;

const PRINTS_FROM: Readonly<Record<WholesaleColumnSource, string>> = WHOLESALE_COLUMNS_TEXTS.printsFrom;

export type AddableColumnSource = keyof typeof WHOLESALE_COLUMNS_TEXTS.addOptions;
const ADDABLE_SOURCES: readonly AddableColumnSource[] = ["partNumber", "accession", "hsn", "mrp"];

/** Core columns always print, whatever their switch says. */
export function isColumnOn(entry: WholesaleInvoiceColumn): boolean {
  return entry.enabled !== false || isCoreWholesaleColumn(entry.source);
}

function labelOf(entry: WholesaleInvoiceColumn): string {
  return entry.label.trim() || wholesaleColumnDefaultLabel(entry.source);
}

/** "S.N · Description of Goods · HSN/SAC · …": the headers the invoice prints. */
export function wholesaleColumnsSummary(columns: readonly WholesaleInvoiceColumn[]): string {
  const { summaryStart, separator } = WHOLESALE_COLUMNS_TEXTS;
  return [summaryStart, ...columns.filter(isColumnOn).map(labelOf)].join(separator);
}

/** "<n> on invoice[ · <m> optional/custom] · Save settings to update preview". */
export function wholesaleColumnsCountText(columns: readonly WholesaleInvoiceColumn[]): string {
  const texts = WHOLESALE_COLUMNS_TEXTS;
  const on = columns.filter(isColumnOn);
  const extra = on.filter((entry) => !isCoreWholesaleColumn(entry.source)).length;
  const parts = [`${on.length} ${texts.onInvoice}`];
  if (extra > 0) parts.push(`${extra} ${texts.optionalCustom}`);
  parts.push(texts.savePrompt);
  return parts.join(texts.separator);
}

export function wholesaleColumnType(source: WholesaleColumnSource): string {
  const texts = WHOLESALE_COLUMNS_TEXTS;
  if (isCoreWholesaleColumn(source)) return texts.typeRequired;
  return source === "manual" ? texts.typeCustom : texts.typeOptional;
}

export function wholesaleColumnPrintsFrom(source: WholesaleColumnSource): string {
  return PRINTS_FROM[source];
}

/**
 * The sources "Add columns" offers: each while no column prints it. A source
 * that is listed but switched off is offered too, and adding it switches it
 * back on rather than listing it twice.
 */
export function addableWholesaleSources(columns: readonly WholesaleInvoiceColumn[]): AddableColumnSource[] {
  return ADDABLE_SOURCES.filter((source) => !columns.some((entry) => entry.source === source && isColumnOn(entry)));
}
