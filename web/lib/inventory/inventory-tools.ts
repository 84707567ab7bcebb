// The inventory tools dialog as pure rules: its tabs for the business type and
// role, the request bodies of each tool with the checks before sending, the
// answers' texts, the barcode export, the duplicate groups of the merge, and
// the idempotency key that keeps a retried import or receive from counting
// twice.
import { isOwnerOrPartner } from "@/lib/access/org-permissions";
import { numberOrNull, recordOf, recordText } from "@/lib/money/loose-numbers";
import { formatPaise, formatRupees } from "@/lib/money/money";
import { builtInCategoryLabel, subcategoryLabel } from "@/lib/vocabulary/product-categories";

import { writeCsvTable } from "./csv-write";

export const INVENTORY_TOOLS_TEXTS = {
  title: "Inventory tools",
  descriptionRetail: "Bulk upload, barcodes, price updates, stock receive, and exports",
  descriptionWholesale: "Bulk upload, prices, stock receive, and exports. Print part-number stickers under Warehouse → Bundles & labels.",
  menuEntry: "Import & tools",
  // Upload
  uploadFeature: "Bulk CSV import",
  chooseFile: "Choose file",
  pasteLabel: "CSV or TSV text",
  pastePlaceholder: "name,brand,category,quantity,sell price\nCotton T-Shirt,Local,men,10,899",
  downloadTemplate: "Download template",
  importButton: "Import",
  importing: "Importing…",
  imported: (count: number) => `Imported ${count} product(s).`,
  importedFailed: (count: number) => ` ${count} row(s) failed.`,
  importFailed: "Bulk import failed",
  // Barcodes
  missingBarcodes: (count: number) => `${count} item(s) missing a barcode`,
  allHaveBarcodes: "All items already have barcodes.",
  generateBarcodes: (count: number) => `Generate ${count} barcode(s)`,
  generating: "Generating…",
  barcodesDone: (count: number) => `Generated barcodes for ${count} item(s).`,
  barcodesFailed: "Bulk barcode generation failed",
  // Prices
  priceMode: "Change",
  priceValue: "Value",
  category: "Category (optional)",
  allCategories: "All categories",
  customSuffix: " (custom)",
  updatePrices: "Update prices",
  updating: "Updating…",
  invalidPrice: "Enter a valid price value",
  pricesDone: (count: number) => `Updated prices on ${count} item(s).`,
  pricesFailed: "Bulk price update failed",
  confirmFixedAll: (count: number, price: string) =>
    `Set the sell price of all ${count} item(s) to ${price}? Every current price in every category is replaced.`,
  // Receive
  receiveIntro: "Record incoming stock from a supplier delivery. Quantities are added to current stock.",
  product: "Product",
  chooseProduct: "Choose a product",
  addQty: "Add qty",
  newCost: "New cost (₹, optional)",
  newCostHint: "Leave blank to keep current cost",
  addLine: "+ Add another line",
  removeLine: "Remove",
  receiveButton: "Receive stock",
  receiveRow: (name: string, size: string | null, quantity: number) => `${name}${size ? ` · ${size}` : ""} (qty ${quantity})`,
  receiveNothing: "Add at least one item with quantity to receive",
  receiveBadCost: "New cost must be a number of 0 or more",
  receiveDone: (count: number) => `Received stock for ${count} item(s).`,
  receiveFailed: "Stock receive failed",
  // Cost codes
  costCodeIntro:
    "Set a code (1–4 letters or digits) → purchase price chart so staff can read labels quickly. Leave the chart empty to auto-generate codes from each item's purchase price.",
  labelSwitch: "Embed cost code on printed barcodes",
  labelSwitchHint: "When on, your cost code prefix is encoded in the barcode on labels. Most shops leave this off and use plain numeric barcodes.",
  labelOn: "Cost codes will be embedded when you print barcode labels.",
  labelOff: "Barcode labels will print without cost code prefixes.",
  labelFailed: "Could not save label setting",
  chartCode: "Code",
  chartRupees: "Purchase ₹",
  addRow: "+ Add row",
  remove: "Remove",
  loadSuggested: "Load suggested",
  saveChart: "Save chart",
  clearChart: "Clear chart",
  saving: "Saving…",
  chartEmpty: "No chart saved yet — codes will auto-generate until you add tiers.",
  chartSaved: (count: number) => `Saved ${count} cost code tier(s).`,
  chartCleared: "Cleared cost code chart — items will use auto-generated codes.",
  chartFailed: "Could not save cost code chart",
  clearFailed: "Could not clear cost code chart",
  chartReadOnly: "Only the shop owner or partner can edit the price chart. You can still view codes below and apply them to stock.",
  codeListChart: "Your code list",
  codeListAuto: "Codes in use (auto-generated)",
  columnCode: "Code",
  columnChart: "Chart ₹",
  columnAverage: "Avg purchase ₹",
  columnItems: "Items",
  columnType: "Type",
  noRupees: "—",
  noCodes: "No cost codes on inventory yet. Add purchase prices to products, then apply codes.",
  applyCodes: "Apply codes to inventory",
  applyWithChart: "Assigns the nearest chart code from each item's purchase price.",
  applyWithoutChart: "Generates auto codes from each item's purchase price.",
  skipExisting: "Skip items that already have a code",
  applying: "Applying…",
  applyDone: (count: number) => `Updated cost codes on ${count} item(s).`,
  applyFailed: "Could not apply cost codes",
  // Export
  exportIntro: "Download a CSV of all products with barcodes — useful for backup or external label software.",
  exportFormulaNote: "Cells that start with =, +, - or @ are saved with a leading ' so spreadsheet programs show them as text instead of running them.",
  exportButton: (count: number) => `Export barcodes CSV (${count} items)`,
  exportNone: "No items have barcodes yet",
  exportDone: (count: number) => `Exported ${count} barcode(s) to CSV.`,
  exportFileName: "inventory-barcodes.csv",
  // Merge
  mergeIntro: "Hard merge duplicate products with the same name. Pick one row to keep; others are permanently deleted. Owner/partner only.",
  mergeSameVariant: "Rows count as duplicates only when their size, colour and variant also match, so a product's other sizes are never deleted.",
  duplicateGroup: "Duplicate group",
  chooseGroup: "Choose a duplicate group",
  groupLabel: (name: string, count: number) => `${name} (${count} rows)`,
  noDuplicates: "No duplicate product names found.",
  keepRow: "Keep this row",
  rowSize: (size: string | null) => (size ? `Size ${size}` : "No size"),
  rowQty: (quantity: number) => ` · qty ${quantity}`,
  rowBarcode: (barcode: string) => ` · ${barcode}`,
  combineStock: "Add merged rows' stock quantities to the kept product",
  mergeButton: "Merge duplicates",
  merging: "Merging…",
  chooseKeep: "Choose which product to keep",
  groupTooSmall: "Select a duplicate group with at least two items",
  confirmMerge: (count: number) => `Permanently merge ${count} duplicate row(s) into the kept product? This cannot be undone.`,
  confirmMergeRows: (rows: readonly string[]) => `Rows to delete:\n${rows.map((row) => `• ${row}`).join("\n")}`,
  merged: (count: number) => `Merged ${count} duplicate(s).`,
  mergedStock: (count: number) => ` Combined ${count} extra units into stock.`,
  mergeFailed: "Merge failed",
  close: "Close",
} as const;

const T = INVENTORY_TOOLS_TEXTS;

// ---------------------------------------------------------------------------
// Tabs

export type ToolsTab = "upload" | "barcodes" | "prices" | "cost-codes" | "receive" | "export" | "merge";

const TAB_LABELS: Readonly<Record<ToolsTab, string>> = {
  upload: "Upload",
  barcodes: "Barcodes",
  prices: "Prices",
  "cost-codes": "Cost codes",
  receive: "Receive",
  export: "Export",
  merge: "Merge",
};

/** The tabs in order: no barcodes for wholesalers, merge for owners and partners only. */
export function toolsTabs(input: { wholesale: boolean; role: string | null | undefined }): Array<{ key: ToolsTab; label: string }> {
  const keys: ToolsTab[] = ["upload"];
  if (!input.wholesale) keys.push("barcodes");
  keys.push("prices", "cost-codes", "receive", "export");
  if (isOwnerOrPartner(input.role)) keys.push("merge");
  return keys.map((key) => ({ key, label: TAB_LABELS[key] }));
}

// ---------------------------------------------------------------------------
// Inventory rows (GET /api/v1/shop/inventory)

export interface InventoryToolRow {
  id: string;
  name: string;
  size: string | null;
  color: string | null;
  variantLabel: string | null;
  barcode: string | null;
  sellPaise: string | null;
  quantity: number;
  categoryKey: string | null;
  subCategoryKey: string | null;
  expiryDate: string | null;
}

function textOrNull(value: unknown): string | null {
  const text = recordText(value).trim();
  return text === "" ? null : text;
}

/** The rows of the inventory answer ({items} or a bare list); entries without an id are skipped. */
export function inventoryRowsOf(answer: unknown): InventoryToolRow[] {
  const list = Array.isArray(answer) ? answer : recordOf(answer)?.items;
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry) => {
    const record = recordOf(entry);
    const id = textOrNull(record?.id);
    if (!record || !id) return [];
    const sell = numberOrNull(record.sellPaise);
    return [
      {
        id,
        name: textOrNull(record.productName) ?? textOrNull(record.name) ?? textOrNull(record.displayName) ?? "",
        size: textOrNull(record.size),
        color: textOrNull(record.color),
        variantLabel: textOrNull(record.variantLabel),
        barcode: textOrNull(record.barcode),
        sellPaise: sell === null ? null : String(sell),
        quantity: numberOrNull(record.quantity) ?? 0,
        categoryKey: textOrNull(record.categoryKey),
        subCategoryKey: textOrNull(record.subCategoryKey),
        expiryDate: textOrNull(record.expiryDate),
      },
    ];
  });
}

// ---------------------------------------------------------------------------
// Import and barcodes

/**
 * Rows that failed: the server lists each problem of a row ("Row 3: ...")
 * apart, so one bad row can bring several; a problem naming no row counts as one.
 */
export function failedRowCount(errors: readonly string[]): number {
  const rows = new Set<string>();
  let unnumbered = 0;
  for (const error of errors) {
    const row = /^\s*Row\s+(\d+)\b/i.exec(error)?.[1];
    if (row === undefined) unnumbered += 1;
    else rows.add(row);
  }
  return rows.size + unnumbered;
}

export function importResultText(answer: { created?: unknown; errors?: unknown }): { success: string; warning: string | null } {
  const created = numberOrNull(answer.created) ?? 0;
  const errors = Array.isArray(answer.errors) ? answer.errors.filter((error): error is string => typeof error === "string") : [];
  // Every failed row is listed: a row left out of the warning would be a row lost without a word.
  return {
    success: T.imported(created) + (errors.length > 0 ? T.importedFailed(failedRowCount(errors)) : ""),
    warning: errors.length > 0 ? errors.join(" · ") : null,
  };
}

export function missingBarcodeCount(rows: readonly InventoryToolRow[]): number {
  return rows.filter((row) => !row.barcode).length;
}

// ---------------------------------------------------------------------------
// Prices

export type PriceMode = "increase_percent" | "decrease_percent" | "add" | "subtract" | "set";

export const PRICE_MODES: ReadonlyArray<{ mode: PriceMode; label: string }> = [
  { mode: "increase_percent", label: "Increase by %" },
  { mode: "decrease_percent", label: "Decrease by %" },
  { mode: "add", label: "Add ₹ amount" },
  { mode: "subtract", label: "Subtract ₹ amount" },
  { mode: "set", label: "Set fixed price (₹)" },
];

export const DEFAULT_PRICE_VALUE = "5";

/**
 * The categories a bulk price change may pick: the shop's sectors' own, then
 * every other category its items use (a category added by the shop, or one of
 * another sector), so no category that holds items is missing from the list.
 */
export function priceCategoryOptions(
  sectorCategories: readonly { key: string; label: string }[],
  rows: readonly Pick<InventoryToolRow, "categoryKey">[],
): Array<{ value: string; label: string }> {
  const listed = new Set(sectorCategories.map((entry) => entry.key));
  const extra = new Map<string, string>();
  for (const row of rows) {
    const key = row.categoryKey?.trim();
    if (!key || listed.has(key) || extra.has(key)) continue;
    extra.set(key, builtInCategoryLabel(key) ?? categoryKeyLabel(key));
  }
  return [
    ...sectorCategories.map((entry) => ({ value: entry.key, label: entry.label })),
    ...[...extra].map(([value, label]) => ({ value, label })).sort((a, b) => a.label.localeCompare(b.label)),
  ];
}

/** "electricals" → "Electricals", "body-parts" → "Body parts": a category key of the shop's own read as words. */
function categoryKeyLabel(key: string): string {
  const words = key.replace(/[-_]+/g, " ").trim();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export type BulkPricesBody = {
  action: "bulk-prices";
  mode: PriceMode;
  value: number;
  category: string | null;
};

export type PriceCheck = { ok: true; body: BulkPricesBody; confirm: string | null } | { ok: false; error: string };

/**
 * The price change to send. A fixed price over every category replaces every
 * price in the shop, so it asks first with the number of items it changes.
 */
export function checkPriceChange(input: { mode: PriceMode; value: string; category: string | null; itemCount: number }): PriceCheck {
  const value = input.value.trim() === "" ? Number.NaN : Number(input.value);
  if (!Number.isFinite(value) || value < 0) return { ok: false, error: T.invalidPrice };
  const rounded = Math.round(value * 100) / 100;
  const body: BulkPricesBody = { action: "bulk-prices", mode: input.mode, value: rounded, category: input.category };
  const confirm = input.mode === "set" && input.category === null ? T.confirmFixedAll(input.itemCount, formatRupees(rounded)) : null;
  return { ok: true, body, confirm };
}

// ---------------------------------------------------------------------------
// Receive

export interface ReceiveLine {
  itemId: string;
  addQty: string;
  cost: string;
}

export const EMPTY_RECEIVE_LINE: ReceiveLine = Object.freeze({ itemId: "", addQty: "1", cost: "" });

export type ReceiveBody = {
  action: "receive-stock";
  lines: Array<{ itemId: string; addQty: number; costRupees: number | null }>;
};

export type ReceiveCheck = { ok: true; body: ReceiveBody } | { ok: false; error: string };

/** Lines with a product and a quantity above 0 are sent; a cost that is not a number is refused, not dropped. */
export function checkReceive(lines: readonly ReceiveLine[]): ReceiveCheck {
  const sent: ReceiveBody["lines"] = [];
  for (const line of lines) {
    const quantity = numberOrNull(line.addQty);
    if (!line.itemId || quantity === null || quantity <= 0) continue;
    let costRupees: number | null = null;
    if (line.cost.trim() !== "") {
      const cost = numberOrNull(line.cost);
      if (cost === null || cost < 0) return { ok: false, error: T.receiveBadCost };
      costRupees = cost;
    }
    sent.push({ itemId: line.itemId, addQty: Math.floor(quantity), costRupees });
  }
  const kept = sent.filter((line) => line.addQty >= 1);
  if (kept.length === 0) return { ok: false, error: T.receiveNothing };
  return { ok: true, body: { action: "receive-stock", lines: kept } };
}

export function receiveOptionLabel(row: InventoryToolRow): string {
  return T.receiveRow(row.name, row.size, row.quantity);
}

// ---------------------------------------------------------------------------
// Export

export const EXPORT_HEADER = ["name", "size", "barcode", "price", "quantity", "category", "subCategory", "expiryDate"] as const;

function expiryText(value: string | null): string {
  const match = value ? /^(\d{4}-\d{2}-\d{2})/.exec(value) : null;
  return match?.[1] ?? "";
}

/** What tells a variant from its siblings: its size, else its variant name, else its colour. */
function variantCell(row: InventoryToolRow): string {
  return row.size?.trim() || row.variantLabel?.trim() || row.color?.trim() || "";
}

/** The rows of the export: those with a barcode. */
export function exportRows(rows: readonly InventoryToolRow[]): InventoryToolRow[] {
  return rows.filter((row) => row.barcode);
}

/**
 * The barcode export. Text cells that a spreadsheet would run as a formula
 * (starting with =, +, -, @, tab or CR) get a leading "'"; cells holding a
 * quote, comma, CR or LF are quoted.
 */
export function barcodeExportCsv(rows: readonly InventoryToolRow[]): string {
  const lines = exportRows(rows).map((row) => [
    row.name,
    variantCell(row),
    row.barcode ?? "",
    row.sellPaise === null ? "" : formatPaise(row.sellPaise),
    row.quantity,
    builtInCategoryLabel(row.categoryKey) ?? "",
    subcategoryLabel(row.categoryKey, row.subCategoryKey) ?? "",
    expiryText(row.expiryDate),
  ]);
  // Lines joined by "\n" without a final one.
  return writeCsvTable([[...EXPORT_HEADER], ...lines], { escapeFormulae: true }).replace(/\n$/, "");
}

// ---------------------------------------------------------------------------
// Merge

export interface DuplicateGroup {
  key: string;
  name: string;
  rows: InventoryToolRow[];
}

function sameKey(value: string | null): string {
  return (value ?? "").trim().toLowerCase();
}

/**
 * Duplicate rows: the same trimmed lower-case name and the same size, colour
 * and variant label. A product's sizes share its name but are not
 * duplicates, and merging them would delete them.
 */
export function duplicateGroups(rows: readonly InventoryToolRow[]): DuplicateGroup[] {
  const groups = new Map<string, DuplicateGroup>();
  for (const row of rows) {
    const name = sameKey(row.name);
    if (name === "") continue;
    const key = [name, sameKey(row.size), sameKey(row.color), sameKey(row.variantLabel)].join("\u0000");
    const group = groups.get(key) ?? { key, name: row.name.trim(), rows: [] };
    group.rows.push(row);
    groups.set(key, group);
  }
  return [...groups.values()]
    .filter((group) => group.rows.length >= 2)
    .sort((left, right) => left.name.toLowerCase().localeCompare(right.name.toLowerCase()) || left.key.localeCompare(right.key));
}

export function groupTitle(group: DuplicateGroup): string {
  const variant = [group.rows[0]?.size, group.rows[0]?.color, group.rows[0]?.variantLabel].filter(Boolean).join(" / ");
  return T.groupLabel(variant ? `${group.name} — ${variant}` : group.name, group.rows.length);
}

export function keepRowLabel(row: InventoryToolRow): string {
  return T.rowSize(row.size) + T.rowQty(row.quantity) + (row.barcode ? T.rowBarcode(row.barcode) : "");
}

export type MergeBody = {
  action: "merge";
  keepItemId: string;
  mergeItemIds: string[];
  combineStock: boolean;
};

export type MergeCheck = { ok: true; body: MergeBody; confirm: string } | { ok: false; error: string };

/** The merge to send, and the confirmation naming every row it deletes. */
export function checkMerge(group: DuplicateGroup | null, keepItemId: string | null, combineStock: boolean): MergeCheck {
  if (!group || !keepItemId || !group.rows.some((row) => row.id === keepItemId)) return { ok: false, error: T.chooseKeep };
  const others = group.rows.filter((row) => row.id !== keepItemId);
  if (others.length === 0) return { ok: false, error: T.groupTooSmall };
  const confirm = `${T.confirmMerge(others.length)}\n\n${T.confirmMergeRows(others.map((row) => `${row.name} · ${keepRowLabel(row)}`))}`;
  return { ok: true, body: { action: "merge", keepItemId, mergeItemIds: others.map((row) => row.id), combineStock }, confirm };
}

export function mergeResultText(answer: { mergedCount?: unknown; stockAdded?: unknown }): string {
  const merged = numberOrNull(answer.mergedCount) ?? 0;
  const added = numberOrNull(answer.stockAdded) ?? 0;
  return T.merged(merged) + (added > 0 ? T.mergedStock(added) : "");
}

// ---------------------------------------------------------------------------
// Idempotency

/** 53-bit string hash (two multiplicative lanes); enough to tell request bodies apart. */
function hash53(text: string, seed: number): number {
  let h1 = 0xdeadbeef ^ seed;
  let h2 = 0x41c6ce57 ^ seed;
  for (let index = 0; index < text.length; index += 1) {
    const code = text.charCodeAt(index);
    h1 = Math.imul(h1 ^ code, 2654435761);
    h2 = Math.imul(h2 ^ code, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return 4294967296 * (2097151 & h2) + (h1 >>> 0);
}

/**
 * The idempotency key of a write: its content within one sitting of the
 * dialog. A retry or a second press of the same content answers the first
 * write instead of creating products or adding stock again; the dialog
 * starts a new sitting when it opens and after a receive succeeds, so the
 * same delivery received again on purpose is a new write.
 */
export function contentIdempotencyKey(sitting: string, body: unknown): string {
  const text = `${sitting}\u0000${JSON.stringify(body)}`;
  return `tools-${hash53(text, 1).toString(16)}${hash53(text, 2).toString(16)}`;
}
