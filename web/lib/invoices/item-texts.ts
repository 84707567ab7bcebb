// How an item is named on bills, in the cart and in searches: its display
// name, its variant parts (colour, variant, size) and its search text.
import { recordText } from "../money/loose-numbers.ts";
import { formatPaise } from "../money/money.ts";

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
  return STANDARD_SIZE.test(recordText(size).trim());
}

/** A value read as a size although it is no standard one: it starts with a digit, optionally after "@" ("6XL", "@40"). */
function readsAsSize(value: string): boolean {
  return isStandardSize(value) || /^@?\d/.test(value);
}

/** "Size M", "Size 32", "Model X1"; a free text such as "Free" stays as it is. */
export function formatSizeLabel(size: unknown, axis: unknown = "size"): string {
  const value = recordText(size).trim();
  if (!value) return "";
  const axisKey = recordText(axis).trim() || "size";
  if (axisKey !== "size") return `${attributeLabel(axisKey)} ${value}`;
  if (readsAsSize(value)) return `${ITEM_TEXTS.sizePrefix} ${value}`;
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

/** The names an item is searched under when they come from elsewhere (its product's name, say). */
export interface SearchNames {
  productName: unknown;
  name: unknown;
}

// Prices up to this many digits of paise are exact as doubles, and their
// rupees print without exponents, so plain digit work gives the same words as
// formatting them.
const QUICK_PRICE = /^\d{1,13}$/;

/** "1,23,456": the last three digits, then groups of two, as the en-IN locale groups. */
function groupedIndian(digits: string): string {
  if (digits.length <= 3) return digits;
  let rest = digits.slice(0, -3);
  const groups: string[] = [digits.slice(-3)];
  while (rest.length > 2) {
    groups.unshift(rest.slice(-2));
    rest = rest.slice(0, -2);
  }
  groups.unshift(rest);
  return groups.join(",");
}

/** `formatPaise` of whole non-negative paise by digit work, many times quicker than the formatter. */
function quickPaiseText(paise: number): string {
  const whole = Math.floor(paise / 100);
  const fraction = paise % 100;
  const decimals = fraction === 0 ? "" : fraction % 10 === 0 ? `.${fraction / 10}` : `.${String(fraction).padStart(2, "0")}`;
  return `₹${groupedIndian(String(whole))}${decimals}`;
}

let quickPricesAgree: boolean | null = null;

/** Whether this platform's formatter writes prices as the digit work does; asked once. */
export function quickPricesAllowed(): boolean {
  if (quickPricesAgree === null) {
    quickPricesAgree = [0, 5, 50, 99, 100, 10050, 123456, 12345678, 9876543210].every((paise) => quickPaiseText(paise) === formatPaise(paise));
  }
  return quickPricesAgree;
}

/** The price words a search finds an item by: paise, "₹1,250", "1250.00" and "1250". */
export function priceSearchText(sellPaise: unknown): string {
  const paise = recordText(sellPaise).trim();
  if (!paise || !Number.isFinite(Number(paise))) return "";
  const rupees = Number(paise) / 100;
  const shown = QUICK_PRICE.test(paise) && quickPricesAllowed() ? quickPaiseText(Number(paise)) : formatPaise(paise);
  return `${paise} ${shown} ${rupees.toFixed(2)} ${String(rupees)}`;
}

/**
 * One lower-case text holding everything an item is found by. `names`, when
 * given, stands in for the item's own productName and name, so a caller need
 * not copy the item to rename it.
 */
export function itemSearchHaystack(item: ItemTextSource, names?: SearchNames): string {
  const parts: string[] = [];
  for (const field of HAYSTACK_FIELDS) {
    const raw = names !== undefined && (field === "productName" || field === "name") ? names[field] : item[field];
    const value = recordText(raw).trim();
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
  const price = priceSearchText(item.sellPaise);
  if (price) parts.push(price);
  return parts.join(" ").toLowerCase();
}

/** Every word of the query occurs in the haystack, as typed or without "₹" and commas. */
export function matchesSearch(haystack: string, query: string): boolean {
  const tokens = query.toLowerCase().split(/\s+/).filter(Boolean);
  return tokens.every((token) => haystack.includes(token) || haystack.includes(token.replace(/[₹,]/g, "")));
}
