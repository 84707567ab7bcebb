// Shared pieces of the two product entry forms: the request they send, the
// reading of typed numbers, percent off from a net price, and row ids.
import { roundToPaise } from "@/lib/money/money";

/** Stock of items sold without counting (services, menu items). */
export const UNLIMITED_STOCK = 9999;

export type ItemKind = "PRODUCT" | "SERVICE" | "MENU_ITEM";
export type ProductDiscountKind = "PERCENT" | "FIXED";

export interface ProductVariantRequest {
  size: string | null;
  variantLabel: string | null;
  color: string | null;
  barcode: string | null;
  sku: string | null;
  quantity: number;
  attributes: Record<string, string>;
  reorderLevel: number;
  sellRupees: number | null;
  costRupees: number | null;
  costCodeLetter: string | null;
  expiryDate: string | null;
  discountKind: "PERCENT" | null;
  discountValue: number | null;
}

/** The body of POST /api/v1/shop/products: a product and all its variants. */
export interface ProductCreateRequest {
  name: string;
  itemKind: ItemKind;
  description: string | null;
  brand: string | null;
  categoryKey: string | null;
  subCategoryKey: string | null;
  supplierName: string | null;
  batchNo: string | null;
  hsnSac: string | null;
  notes: null;
  unit: string;
  hasVariants: boolean;
  variantAxis: string | null;
  defaultSellRupees: number | null;
  defaultCostRupees: number | null;
  defaultReorderLevel: number;
  discountKind: ProductDiscountKind | null;
  discountValue: number | null;
  defaultGstRatePercent: number | null;
  autoBarcode: boolean;
  autoSku: boolean;
  attributes: Record<string, string>;
  variants: ProductVariantRequest[];
}

/** The trimmed text, or null when nothing is left. */
export function textOrNull(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? null : trimmed;
}

/** A typed number; null for blank or unreadable text. */
export function typedNumber(text: string | null | undefined): number | null {
  const trimmed = (text ?? "").trim();
  if (trimmed === "") return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

/** A typed amount of at least 0, else null. */
export function typedAmount(text: string | null | undefined): number | null {
  const value = typedNumber(text);
  return value !== null && value >= 0 ? value : null;
}

function clampPercent(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return Math.min(100, Math.max(0, value));
}

/** Percent off the sell price that leaves the net price, kept within 0–100 and to two decimals. */
export function percentOffFromNet(sellRupees: number, netRupees: number): number {
  if (!(sellRupees > 0) || !Number.isFinite(netRupees)) return 0;
  const percent = clampPercent(((sellRupees - netRupees) / sellRupees) * 100);
  return Math.round(percent * 100) / 100;
}

/** A percent as typed text: within 0–100, at most two decimals, no trailing zeros ("12.5", "10"). */
export function formatPercentValue(percent: number): string {
  return String(Math.round(clampPercent(percent) * 100) / 100);
}

/** The net unit price a percent leaves of the sell price (never below zero). */
export function netAfterPercent(sellRupees: number, percent: number): number {
  if (!(sellRupees > 0)) return 0;
  const off = roundToPaise(Math.min(sellRupees, (sellRupees * clampPercent(percent)) / 100));
  return Math.max(0, roundToPaise(sellRupees - off));
}

/** "<time>-<6 random base-36 characters>": unique among the rows of one form. */
export function newRowId(now: number = Date.now(), random: () => number = Math.random): string {
  let tail = "";
  while (tail.length < 6) tail += Math.floor(random() * 36).toString(36);
  return `${now}-${tail}`;
}

/** "<n> variant(s)". */
export function variantCountText(count: number): string {
  return `${count} variant(s)`;
}
