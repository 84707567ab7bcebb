// How stored catalogue records are ordered, matched by name and given a
// category, wherever items are listed from the local store (billing search,
// the product picker, the local stock list): the same order as the stock
// list, so that a product sits in the same place online and off.
import { itemDisplayName } from "@/lib/invoices/item-texts";
import { numberOrNull } from "@/lib/money/loose-numbers";

type CatalogRecord = Readonly<Record<string, unknown>>;

function textOf(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

function nullableTextOf(value: unknown): string | null {
  const text = textOf(value);
  return text === "" ? null : text;
}

/** Sell price in paise (missing last), then name, then size. */
export function compareCatalogItems(left: CatalogRecord, right: CatalogRecord): number {
  const leftPrice = numberOrNull(left.sellPaise) ?? Number.POSITIVE_INFINITY;
  const rightPrice = numberOrNull(right.sellPaise) ?? Number.POSITIVE_INFINITY;
  if (leftPrice !== rightPrice) return leftPrice < rightPrice ? -1 : 1;
  const byName = itemDisplayName(left).localeCompare(itemDisplayName(right));
  if (byName !== 0) return byName;
  return textOf(left.size).localeCompare(textOf(right.size));
}

/** Every word of the lower-cased query occurs in the lower-cased name; an empty query matches nothing. */
export function productNameMatches(name: string, query: string): boolean {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return false;
  const haystack = name.toLowerCase();
  return words.every((word) => haystack.includes(word));
}

function isRecord(value: unknown): value is CatalogRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The category key of a stored item: its own, else what its sector data gives it. */
export function recordCategory(item: CatalogRecord): string | null {
  const sectorMeta = isRecord(item.sectorMeta) ? item.sectorMeta : {};
  return (
    nullableTextOf(item.categoryKey) ??
    nullableTextOf(item.category) ??
    nullableTextOf(sectorMeta.categoryKey) ??
    nullableTextOf(sectorMeta.category)
  );
}
