// Ordering, filtering and keyboard movement of the product and variant lists.
import { formatPaise, sortByNumericKey } from "@/lib/money/money";
import { formatStockQty, isUnlimitedStock } from "@/lib/billing/cart";

/** An inventory variant as the lists show it. */
export interface PickerVariant {
  id: string;
  name?: string | null;
  productName?: string | null;
  size?: string | null;
  color?: string | null;
  variantLabel?: string | null;
  unit?: string | null;
  sellPaise?: unknown;
  quantity?: unknown;
  [field: string]: unknown;
}

export const DEFAULT_MAX_RESULTS = 500;

function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}

function quantityOf(item: PickerVariant): number | null {
  const value = typeof item.quantity === "string" ? Number(item.quantity) : item.quantity;
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

/** Known to be out: a quantity of 0 or less that is not the unlimited mark. */
export function isOutOfStock(item: PickerVariant): boolean {
  const quantity = quantityOf(item);
  return quantity !== null && quantity <= 0 && !isUnlimitedStock(quantity);
}

/** By sell price (missing last), then name, then size. */
export function sortInventoryOptions<Item extends PickerVariant>(items: readonly Item[]): Item[] {
  return sortByNumericKey(items, (item) => item.sellPaise, (left, right) => {
    const byName = (textOf(left.productName) || textOf(left.name)).localeCompare(textOf(right.productName) || textOf(right.name));
    return byName !== 0 ? byName : textOf(left.size).localeCompare(textOf(right.size));
  });
}

/** By sell price (missing last), then size, then id. */
export function sortVariants<Item extends PickerVariant>(items: readonly Item[]): Item[] {
  return sortByNumericKey(items, (item) => item.sellPaise, (left, right) => {
    const bySize = textOf(left.size).localeCompare(textOf(right.size));
    return bySize !== 0 ? bySize : left.id.localeCompare(right.id);
  });
}

function hasPrice(item: PickerVariant): boolean {
  const text = textOf(item.sellPaise);
  return text !== "" && Number.isFinite(Number(text));
}

/** "<product name> · <variant summary> — <price> · <stock>", each part only when present. */
export function variantOptionLabel(item: PickerVariant, variantSummary: string): string {
  const head = [textOf(item.productName) || textOf(item.name), variantSummary].filter(Boolean).join(" · ");
  const quantity = quantityOf(item);
  const tail = [
    hasPrice(item) ? formatPaise(textOf(item.sellPaise)) : "",
    quantity === null ? "" : formatStockQty(quantity, textOf(item.unit) || undefined),
  ].filter(Boolean);
  return tail.length > 0 ? `${head} — ${tail.join(" · ")}` : head;
}

/**
 * The next active index for an arrow key: wraps around and skips disabled
 * items, at most one full round; -1 when every item is disabled.
 */
export function nextActiveIndex(current: number, count: number, step: 1 | -1, isDisabled: (index: number) => boolean): number {
  if (count <= 0) return -1;
  let index = current;
  for (let tried = 0; tried < count; tried += 1) {
    index = index < 0 ? (step === 1 ? 0 : count - 1) : (index + step + count) % count;
    if (!isDisabled(index)) return index;
  }
  return -1;
}
