// Discounts the catalogue gives an item (per variant, else per product), as
// the bill editor applies them to its lines before any bill discount.
import { numberOrNull } from "@/lib/money/loose-numbers";
import { roundToPaise } from "@/lib/money/money";
import { MEMBERSHIP_LINE_ID, isExchangeInLine } from "@/lib/billing/line-amounts";
import type { CartLine } from "@/lib/billing/cart";

export type CatalogDiscountKind = "PERCENT" | "FIXED";

/** The discount and GST fields of a variant or its product. */
export interface CatalogPricingSource {
  discountKind?: unknown;
  discountValue?: unknown;
  gstRatePercent?: unknown;
  hsnSac?: unknown;
  hsnCode?: unknown;
}

/** An inventory item as the pricing reads it: the variant's own fields and its product's. */
export interface CatalogItem extends CatalogPricingSource {
  id: string;
  product?: CatalogPricingSource | null;
}

export interface ItemPricingRule {
  discountKind: CatalogDiscountKind | null;
  discountValue: number;
  gstRatePercent: number;
  hsnSac: string;
  discountInherited: boolean;
  gstInherited: boolean;
}

/** What one product line contributes to the pricing. */
export interface CatalogPricingLine {
  catalogDiscountRupees: number;
  gstRatePercent: number;
  hsnSac: string;
  rule: ItemPricingRule | null;
}

const DISCOUNT_TEXTS = {
  percentBadge: (value: string) => `${value}% off`,
  rupeesBadge: (value: string) => `₹${value} off`,
} as const;

const NOISE_RUPEES = 0.004;
const MAX_PERCENT = 100;

function kindOf(value: unknown): CatalogDiscountKind | null {
  if (value === "PERCENT") return "PERCENT";
  if (value === "FIXED" || value === "FLAT" || value === "RUPEES") return "FIXED";
  return null;
}

function hsnOf(source: CatalogPricingSource | null | undefined): string {
  const text = source?.hsnSac ?? source?.hsnCode;
  return typeof text === "string" ? text : "";
}

/** The variant's discount when it has one, else the product's; GST from the variant, product or the bill's default. */
export function resolveItemPricingRule(
  variant: CatalogPricingSource | null | undefined,
  product: CatalogPricingSource | null | undefined,
  billDefaultGstPercent: number,
): ItemPricingRule {
  const variantKind = kindOf(variant?.discountKind);
  const discountInherited = variantKind === null;
  const discountKind = variantKind ?? kindOf(product?.discountKind);
  const discountValue = Math.max(0, numberOrNull(discountInherited ? product?.discountValue : variant?.discountValue) ?? 0);
  const variantGst = numberOrNull(variant?.gstRatePercent);
  const productGst = numberOrNull(product?.gstRatePercent);
  const gstInherited = variantGst === null;
  const gstRatePercent = variantGst ?? productGst ?? (billDefaultGstPercent > 0 ? billDefaultGstPercent : 0);
  return {
    discountKind,
    discountValue,
    gstRatePercent: Math.max(0, gstRatePercent),
    hsnSac: hsnOf(variant) || hsnOf(product),
    discountInherited,
    gstInherited,
  };
}

export function capPercentDiscount(percent: number): number {
  if (!Number.isFinite(percent)) return 0;
  return Math.min(MAX_PERCENT, Math.max(0, percent));
}

/** A cashier may lower a percent rule on a line, never raise it. */
export function clampAppliedPercent(applied: number, rulePercent: number): number {
  if (!Number.isFinite(applied)) return capPercentDiscount(rulePercent);
  return Math.min(capPercentDiscount(rulePercent), Math.max(0, applied));
}

/** The catalogue discount of a line: a percent of it (at most 100 %), or a fixed amount per unit, never above the line. */
export function catalogLineDiscountRupees(
  qty: number,
  priceRupees: number,
  kind: CatalogDiscountKind | null | undefined,
  value: number,
): number {
  if (!kind || !(value > 0) || !(qty > 0) || !(priceRupees > 0)) return 0;
  const line = roundToPaise(qty * priceRupees);
  if (kind === "PERCENT") return roundToPaise(Math.min(line, (line * capPercentDiscount(value)) / 100));
  return roundToPaise(Math.min(line, value * qty));
}

function formatBadgeNumber(value: number): string {
  return String(roundToPaise(value));
}

export function discountBadgeText(kind: CatalogDiscountKind, value: number): string {
  if (kind === "PERCENT") return DISCOUNT_TEXTS.percentBadge(formatBadgeNumber(capPercentDiscount(value)));
  return DISCOUNT_TEXTS.rupeesBadge(roundToPaise(value).toFixed(2));
}

/** The catalogue pricing of each product line (not the membership fee, not returned items), in order. */
export function catalogPricingLines(
  lines: readonly CartLine[],
  inventoryById: ReadonlyMap<string, CatalogItem>,
  billDefaultGstPercent: number,
): CatalogPricingLine[] {
  const result: CatalogPricingLine[] = [];
  for (const line of lines) {
    if (line.id === MEMBERSHIP_LINE_ID || isExchangeInLine(line)) continue;
    const item = line.inventoryItemId ? inventoryById.get(line.inventoryItemId) : undefined;
    const rule = item ? resolveItemPricingRule(item, item.product, billDefaultGstPercent) : null;
    const gross = roundToPaise(line.qty * line.priceRupees);
    let ruleDiscount = 0;
    if (rule?.discountKind === "PERCENT") {
      const applied =
        line.catalogDiscountPercentApplied === undefined
          ? rule.discountValue
          : clampAppliedPercent(line.catalogDiscountPercentApplied, rule.discountValue);
      ruleDiscount = catalogLineDiscountRupees(line.qty, line.priceRupees, "PERCENT", applied);
    } else if (rule?.discountKind === "FIXED") {
      ruleDiscount = catalogLineDiscountRupees(line.qty, line.priceRupees, "FIXED", rule.discountValue);
    }
    const extra = (line.lineExtraDiscountRupees ?? 0) > NOISE_RUPEES ? (line.lineExtraDiscountRupees ?? 0) : 0;
    result.push({
      catalogDiscountRupees: roundToPaise(Math.min(gross, ruleDiscount + extra)),
      gstRatePercent: rule ? rule.gstRatePercent : billDefaultGstPercent > 0 ? billDefaultGstPercent : 0,
      hsnSac: rule?.hsnSac ?? "",
      rule,
    });
  }
  return result;
}
