// The cart of the bill editor: lines, how a new line merges into an existing
// one, quantity steps, and the stock the cart may still take.
import { numberOrNull, recordText } from "@/lib/money/loose-numbers";
import { formatQty, roundToPaise } from "@/lib/money/money";
import { MEMBERSHIP_LINE_ID, isExchangeInLine } from "@/lib/billing/line-amounts";
import { newCartLineId } from "@/lib/billing/random-ids";

export { newCartLineId };

export type CartItemKind = "PRODUCT" | "SERVICE" | "MENU_ITEM";
export const CART_ITEM_KINDS: readonly CartItemKind[] = ["PRODUCT", "SERVICE", "MENU_ITEM"];

export interface ExchangeSource {
  shopSaleId?: string;
  lineKey?: string;
  billNumber?: string;
  inventoryItemId?: string;
}

/** Which goods a line is: the stock item and product, and the details printed with them. */
export interface GoodsDetails {
  inventoryItemId?: string;
  productId?: string;
  barcode?: string;
  sku?: string;
  size?: string;
  color?: string;
  variantLabel?: string;
  unit?: string;
}

export const GOODS_DETAIL_FIELDS = ["inventoryItemId", "productId", "barcode", "sku", "size", "color", "variantLabel", "unit"] as const satisfies readonly (keyof GoodsDetails)[];

/** What a bill line says of the goods: a cart line and a posted sale line both carry it. */
export interface LineGoods extends GoodsDetails {
  name: string;
  qty: number;
  priceRupees: number;
  skipBillDiscounts?: boolean;
}

export interface CartLine extends LineGoods {
  id: string;
  staffId?: string;
  staffName?: string;
  itemKind?: CartItemKind;
  lineRole?: "EXCHANGE_IN";
  exchangeSource?: ExchangeSource;
  catalogDiscountPercentApplied?: number;
  lineExtraDiscountRupees?: number;
  costPaisePerUnit?: number;
}

/** A line to add; it gets a new id unless it merges. */
export type NewCartLine = Omit<CartLine, "id"> & { id?: string };

/** What the stock rules read of an inventory item. */
export interface StockItem {
  id: string;
  quantity?: unknown;
}

/** Items by id, as far as the screen knows them (a Map will do). */
export interface StockInventory {
  get(id: string): StockItem | undefined;
}

export const UNLIMITED_STOCK = 9999;
const DEFAULT_UNIT = "pcs";

const CART_TEXTS = {
  noItems: "0 items",
  oneItem: "1 item",
  items: (count: string) => `${count} items`,
  noStockLeft: (name: string) => `No stock left for ${name}`,
  onlyLeft: (name: string, left: string, unit: string) => `Only ${left} ${unit} left for ${name}`,
  noLongerInInventory: (name: string) => `${name} is no longer in inventory`,
  unlimited: "∞",
  stockQty: (qty: string, unit: string) => `${qty} ${unit}`,
} as const;

/** Quantities keep 3 decimals: 1.0005 is stored as 1.001. */
export function roundQty(qty: number): number {
  if (!Number.isFinite(qty)) return 0;
  return Math.round((qty + Number.EPSILON) * 1000) / 1000;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// ---------------------------------------------------------------------------
// Lines

/**
 * Product lines first, then the membership fee being bought, then the items
 * taken back in an exchange; order otherwise kept. The saved bill lists only
 * its product lines, and its pricing's per-line entries (tax lines, discounts)
 * follow the cart: with the fee after the products, the saved lines are the
 * first entries of those lists and each still reads its own.
 */
export function orderCartLines<Line extends CartLine>(lines: readonly Line[]): Line[] {
  const fee = (line: Line) => line.id === MEMBERSHIP_LINE_ID && !isExchangeInLine(line);
  return [
    ...lines.filter((line) => !isExchangeInLine(line) && !fee(line)),
    ...lines.filter(fee),
    ...lines.filter((line) => isExchangeInLine(line)),
  ];
}

export function splitCartLines<Line extends CartLine>(lines: readonly Line[]): { saleLines: Line[]; exchangeInLines: Line[] } {
  return {
    saleLines: lines.filter((line) => !isExchangeInLine(line)),
    exchangeInLines: lines.filter((line) => isExchangeInLine(line)),
  };
}

/** Lines the bill's offers and discounts look at: not the membership fee, not returned items. */
export function productCartLines<Line extends CartLine>(lines: readonly Line[]): Line[] {
  return lines.filter((line) => line.id !== MEMBERSHIP_LINE_ID && !isExchangeInLine(line));
}

function mergesWith(existing: CartLine, line: NewCartLine): boolean {
  if (isExchangeInLine(existing) || existing.priceRupees !== line.priceRupees) return false;
  if (line.inventoryItemId) {
    return existing.inventoryItemId === line.inventoryItemId && (existing.staffId ?? "") === (line.staffId ?? "");
  }
  return !existing.inventoryItemId && existing.name === line.name;
}

/**
 * Adds a line: a returned item always as a new line; a sale line merges into
 * the first sale line of the same item (or, without an item, the same name),
 * price and sales person.
 */
export function addCartLine(lines: readonly CartLine[], line: NewCartLine): CartLine[] {
  if (!isExchangeInLine(line)) {
    const at = lines.findIndex((existing) => mergesWith(existing, line));
    const existing = at >= 0 ? lines[at] : undefined;
    if (existing) {
      const merged = [...lines];
      merged[at] = { ...existing, qty: roundQty(existing.qty + line.qty) };
      return orderCartLines(merged);
    }
  }
  return orderCartLines([...lines, { ...line, id: line.id ?? newCartLineId(), qty: roundQty(line.qty) }]);
}

export function addCartLines(lines: readonly CartLine[], items: readonly NewCartLine[]): CartLine[] {
  return items.reduce<CartLine[]>((cart, item) => addCartLine(cart, item), [...lines]);
}

/** Items taken back in an exchange, each as its own line after the sale lines. */
export function addExchangeInLines(lines: readonly CartLine[], returned: readonly NewCartLine[]): CartLine[] {
  return addCartLines(
    lines,
    returned.map((line) => ({ ...line, id: undefined, lineRole: "EXCHANGE_IN" as const, skipBillDiscounts: true })),
  );
}

export function lineTotalRupees(line: { qty: number; priceRupees: number }): number {
  return roundToPaise(line.qty * line.priceRupees);
}

export function saleQtyTotal(lines: readonly CartLine[]): number {
  return roundQty(lines.reduce((sum, line) => (isExchangeInLine(line) ? sum : sum + line.qty), 0));
}

export function exchangeInTotalRupees(lines: readonly CartLine[]): number {
  return roundToPaise(lines.reduce((sum, line) => (isExchangeInLine(line) ? sum + line.qty * line.priceRupees : sum), 0));
}

export function formatItemCount(count: number): string {
  if (count === 0) return CART_TEXTS.noItems;
  if (count === 1) return CART_TEXTS.oneItem;
  return CART_TEXTS.items(formatQty(count));
}

/** "inv:<itemId>:<price>" or "name:<lower-case name>:<price>". */
export function cartLineKey(line: { inventoryItemId?: unknown; name?: unknown; priceRupees?: unknown }): string {
  const price = numberOrNull(line.priceRupees) ?? 0;
  const itemId = recordText(line.inventoryItemId);
  if (itemId) return `inv:${itemId}:${price}`;
  return `name:${recordText(line.name).toLowerCase()}:${price}`;
}

/** Lines with a name and a quantity above 0; an item kind the cart does not know is dropped. */
export function normalizeCartLines<Line extends Record<string, unknown>>(
  lines: readonly unknown[],
): (Line & { name: string; qty: number; priceRupees: number })[] {
  const kept: (Line & { name: string; qty: number; priceRupees: number })[] = [];
  for (const line of lines) {
    if (!isObject(line)) continue;
    const name = recordText(line.name).trim() || recordText(line.productName).trim();
    const qty = numberOrNull(line.qty) ?? 0;
    if (!name || !(qty > 0)) continue;
    const normalized: Record<string, unknown> = { ...line, name, qty, priceRupees: numberOrNull(line.priceRupees) ?? 0 };
    if (normalized.itemKind !== undefined && !(CART_ITEM_KINDS as readonly string[]).includes(recordText(normalized.itemKind))) {
      delete normalized.itemKind;
    }
    kept.push(normalized as Line & { name: string; qty: number; priceRupees: number });
  }
  return kept;
}

// ---------------------------------------------------------------------------
// Stock

export function isUnlimitedStock(quantity: number): boolean {
  return quantity >= UNLIMITED_STOCK;
}

export type RemainingStock = "unknown" | "infinite" | number;

/** The item's quantity less what the cart's other lines of it take (never below 0). */
export function remainingStock(
  itemId: string,
  cart: readonly CartLine[],
  inventory: StockInventory,
  exceptLineId?: string,
): RemainingStock {
  const quantity = numberOrNull(inventory.get(itemId)?.quantity);
  if (quantity === null) return "unknown";
  if (isUnlimitedStock(quantity)) return "infinite";
  let taken = 0;
  for (const line of cart) {
    if (line.id === exceptLineId || isExchangeInLine(line) || line.inventoryItemId !== itemId) continue;
    taken += line.qty;
  }
  return roundQty(Math.max(0, quantity - taken));
}

export function stockLimitMessage(name: string, left: number, unit: string = DEFAULT_UNIT): string {
  if (!(left > 0)) return CART_TEXTS.noStockLeft(name);
  return CART_TEXTS.onlyLeft(name, formatQty(left), unit);
}

/**
 * The first line whose item the inventory cannot supply, as its message; null
 * when all can be sold. Returned items add stock and are not counted.
 */
export function checkCartStock(lines: readonly CartLine[], inventory: StockInventory, ignoreUnknown = false): string | null {
  const wanted = new Map<string, { name: string; unit?: string; qty: number }>();
  for (const line of lines) {
    if (!line.inventoryItemId || isExchangeInLine(line)) continue;
    const entry = wanted.get(line.inventoryItemId);
    if (entry) entry.qty = roundQty(entry.qty + line.qty);
    else wanted.set(line.inventoryItemId, { name: line.name, unit: line.unit, qty: line.qty });
  }
  for (const [itemId, entry] of wanted) {
    const quantity = numberOrNull(inventory.get(itemId)?.quantity);
    if (quantity === null) {
      if (ignoreUnknown) continue;
      return CART_TEXTS.noLongerInInventory(entry.name);
    }
    if (isUnlimitedStock(quantity)) continue;
    if (entry.qty > quantity) return stockLimitMessage(entry.name, quantity, entry.unit || DEFAULT_UNIT);
  }
  return null;
}

export function formatStockQty(quantity: number, unit: string = DEFAULT_UNIT): string {
  if (isUnlimitedStock(quantity)) return CART_TEXTS.unlimited;
  return CART_TEXTS.stockQty(formatQty(quantity), unit);
}

/** Whether one more unit of an item may go into the cart; the stock message when not. */
export function stockRefusalForOneMore(
  item: { id: string; name: string; unit?: string },
  cart: readonly CartLine[],
  inventory: StockInventory,
): string | null {
  const left = remainingStock(item.id, cart, inventory);
  if (typeof left === "number" && left < 1) return stockLimitMessage(item.name, left, item.unit || DEFAULT_UNIT);
  return null;
}

export interface QtyStepResult {
  lines: CartLine[];
  error: string | null;
}

/**
 * A +/- step on a line: the quantity rounded to 3 decimals; 0 or less removes
 * the line. Raising an inventory line is refused when the item is gone or the
 * rest of its stock (the line itself not counted) is less than the new quantity.
 */
export function stepCartLineQty(
  lines: readonly CartLine[],
  lineId: string,
  step: number,
  inventory: StockInventory,
  ignoreUnknown = false,
): QtyStepResult {
  const line = lines.find((candidate) => candidate.id === lineId);
  if (!line) return { lines: [...lines], error: null };
  const qty = roundQty(line.qty + step);
  if (qty <= 0) return { lines: lines.filter((candidate) => candidate.id !== lineId), error: null };
  if (step > 0 && line.inventoryItemId && !isExchangeInLine(line)) {
    const left = remainingStock(line.inventoryItemId, lines, inventory, line.id);
    if (left === "unknown" && !ignoreUnknown) return { lines: [...lines], error: CART_TEXTS.noLongerInInventory(line.name) };
    if (typeof left === "number" && qty > left) {
      return { lines: [...lines], error: stockLimitMessage(line.name, left, line.unit || DEFAULT_UNIT) };
    }
  }
  return { lines: lines.map((candidate) => (candidate.id === lineId ? { ...candidate, qty } : candidate)), error: null };
}
