// How an item is named on bills, in the cart and in searches: its display
// name, its variant parts (colour, variant, size) and its search text.
import { recordText } from "@/lib/money/loose-numbers";
import { formatPaise } from "@/lib/money/money";

const ITEM_TEXTS = {
  defaultItemName: "Item",
  sizePrefix: "Size",
  partSeparator: " · ",
  titleSeparator: " — ",
} as const;

const ATTRIBUTE_LABELS: Readonly<Record<string, string>> = {
  material: "Material",
  gender: "Gender",
  model: "Model",
  serial: "Serial",
  warrantyMonths: "Warranty",
  weight: "Weight",
  volume: "Volume",
  shade: "Shade",
  dimensions: "Size",
  metal: "Metal",
  purity: "Purity",
  grossWeight: "Gross wt",
  netWeight: "Net wt",
  author: "Author",
  publisher: "Publisher",
  duration: "Duration",
  batch: "Batch",
  fit: "Fit",
  pattern: "Pattern",
};

/** The item fields the texts read; records carry many more. */
export interface ItemTextSource {
  productName?: unknown;
  name?: unknown;
  color?: unknown;
  variantLabel?: unknown;
  size?: unknown;
  variantAxis?: unknown;
  barcode?: unknown;
  sku?: unknown;
  [field: string]: unknown;
}

export function itemDisplayName(item: { productName?: unknown; name?: unknown }): string {
  return recordText(item.productName).trim() || recordText(item.name).trim() || ITEM_TEXTS.defaultItemName;
}

export function attributeLabel(key: string): string {
  const known = Object.hasOwn(ATTRIBUTE_LABELS, key) ? ATTRIBUTE_LABELS[key] : undefined;
  if (known) return known;
  const spaced = key.replace(/([a-z0-9])([A-Z])/g, "$1 $2");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

const STANDARD_SIZE = /^(XXS|XS|S|M|L|XL|XXL|XXXL|[2-5]XL|\d{1,2}(\.\d)?)$/i;

/** A size shown as "Size <value>": a letter size or anything that starts with a number. */
export function isStandardSize(size: unknown): boolean {
  const value = recordText(size).trim();
  return STANDARD_SIZE.test(value) || /^@?\d/.test(value);
}

/** "Size M", "Size 32", "Model X1"; a free text such as "Free" stays as it is. */
export function formatSizeLabel(size: unknown, axis: unknown = "size"): string {
  const value = recordText(size).trim();
  if (!value) return "";
  const axisKey = recordText(axis).trim() || "size";
  if (axisKey !== "size") return `${attributeLabel(axisKey)} ${value}`;
  if (isStandardSize(value)) return `${ITEM_TEXTS.sizePrefix} ${value}`;
  return value;
}

function variantParts(item: ItemTextSource, showSize: boolean): string[] {
  const parts: string[] = [];
  const color = recordText(item.color).trim();
  if (color) parts.push(color);
  const label = recordText(item.variantLabel).trim();
  if (label) parts.push(label);
  else if (showSize) {
    const size = formatSizeLabel(item.size, item.variantAxis);
    if (size) parts.push(size);
  }
  return parts;
}

export function variantSubtitle(item: ItemTextSource, showSize = true): string {
  return variantParts(item, showSize).join(ITEM_TEXTS.partSeparator);
}

export function variantSummary(item: ItemTextSource): string {
  return variantSubtitle(item, true);
}

export function cartLineTitle(item: ItemTextSource): string {
  return [itemDisplayName(item), ...variantParts(item, true)].join(ITEM_TEXTS.titleSeparator);
}

/** What tells this item apart from its siblings: variant, own name, barcode or SKU. */
export function variantHint(item: ItemTextSource): string | null {
  const summary = variantSummary(item);
  if (summary) return summary;
  const name = recordText(item.name).trim();
  if (name && name !== itemDisplayName(item)) return name;
  return recordText(item.barcode).trim() || recordText(item.sku).trim() || null;
}

const HAYSTACK_FIELDS = [
  "productName",
  "name",
  "brand",
  "size",
  "color",
  "variantLabel",
  "sku",
  "barcode",
  "unit",
  "description",
  "categoryLabel",
  "subCategoryLabel",
] as const;

export function itemSearchHaystack(item: ItemTextSource): string {
  const parts: string[] = [];
  for (const field of HAYSTACK_FIELDS) {
    const value = recordText(item[field]).trim();
    if (value) parts.push(value);
  }
  const attributes = item.attributes;
  if (typeof attributes === "object" && attributes !== null && !Array.isArray(attributes)) {
    for (const [key, value] of Object.entries(attributes as Record<string, unknown>)) {
      if (typeof value === "string" || (typeof value === "number" && Number.isFinite(value))) {
        parts.push(`${attributeLabel(key)} ${value}`);
      }
    }
  }
  const sellPaise = recordText(item.sellPaise).trim();
  if (sellPaise && Number.isFinite(Number(sellPaise))) {
    const rupees = Number(sellPaise) / 100;
    parts.push(sellPaise, formatPaise(sellPaise), rupees.toFixed(2), String(rupees));
  }
  return parts.join(" ").toLowerCase();
}

/** Every word of the query occurs in the haystack, as typed or without "₹" and commas. */
export function matchesSearch(haystack: string, query: string): boolean {
  const tokens = query.toLowerCase().split(/\s+/).filter(Boolean);
  return tokens.every((token) => haystack.includes(token) || haystack.includes(token.replace(/[₹,]/g, "")));
}
