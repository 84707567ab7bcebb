// The cost-code chart of the inventory tools: the editor's rows, what a save
// sends, the suggested chart, and the code list of the shop's variants (the
// chart's codes with how many variants carry each, or the codes in use with
// their average purchase price and whether they are automatic).
import { autoCostCode, COST_CODE_PATTERN, resolveCostCode, type CostCodeTiers } from "@/lib/money/cost-code";
import { numberOrNull } from "@/lib/money/loose-numbers";

import type { ShopProduct } from "./shop-products";

export interface ChartRow {
  code: string;
  rupees: string;
}

/**
 * The suggested chart: A to M over purchase prices from small items to
 * costly ones, each step about half again on the one before.
 */
export const SUGGESTED_COST_CODE_CHART: Readonly<CostCodeTiers> = Object.freeze({
  A: 50,
  B: 100,
  C: 200,
  D: 300,
  E: 500,
  F: 750,
  G: 1000,
  H: 1500,
  I: 2000,
  J: 3000,
  K: 5000,
  L: 7500,
  M: 10000,
});

function sortedCodes(tiers: CostCodeTiers): string[] {
  return Object.keys(tiers).sort();
}

/** The editor's rows of a saved chart, codes in sorted order. */
export function chartRowsOf(tiers: CostCodeTiers | null | undefined): ChartRow[] {
  if (!tiers) return [];
  return sortedCodes(tiers).map((code) => ({ code, rupees: String(tiers[code]) }));
}

/**
 * What "Save chart" sends: each row's code trimmed and upper-cased, kept when
 * it is a code and its price is a whole number of rupees from 1 after
 * rounding; a later row of the same code wins. No row left sends null.
 */
export function chartToSave(rows: readonly ChartRow[]): CostCodeTiers | null {
  const tiers: CostCodeTiers = {};
  for (const row of rows) {
    const code = row.code.trim().toUpperCase();
    if (!COST_CODE_PATTERN.test(code)) continue;
    const rupees = row.rupees.trim() === "" ? Number.NaN : Number(row.rupees);
    if (!Number.isFinite(rupees) || rupees <= 0) continue;
    const whole = Math.round(rupees);
    if (whole < 1) continue;
    delete tiers[code];
    tiers[code] = whole;
  }
  return Object.keys(tiers).length > 0 ? tiers : null;
}

/**
 * The variant form's "Gen": the code of the typed purchase price through the
 * chart when there is one, else the automatic code; "X" without a price.
 * The typed code is not consulted, since Gen is asked to replace it.
 */
export function generatedCostCode(costRupees: string, tiers: CostCodeTiers | null | undefined): string {
  return resolveCostCode({ costRupees: numberOrNull(costRupees), tiers });
}

export type CodeListKind = "Chart" | "Auto" | "Manual";

export interface CodeListRow {
  code: string;
  /** Chart rupees, or the average purchase price; null shows "—". */
  rupees: number | null;
  items: number;
  type: CodeListKind;
}

interface CodedVariant {
  code: string;
  costRupees: number | null;
}

function codedVariants(products: readonly ShopProduct[]): CodedVariant[] {
  const coded: CodedVariant[] = [];
  for (const product of products) {
    for (const variant of product.variants) {
      const code = (variant.costCodeLetter ?? "").trim().toUpperCase();
      if (code === "") continue;
      const paise = numberOrNull(variant.costPaise);
      coded.push({ code, costRupees: paise !== null && paise > 0 ? paise / 100 : null });
    }
  }
  return coded;
}

function roundTwo(value: number): number {
  return Math.round(value * 100) / 100;
}

/**
 * The code list under the chart editor. With a chart: each chart code with
 * its rupees and how many variants carry it. Without: the codes in use, each
 * with the mean purchase price of its variants and "Auto" when every one of
 * them carries the automatic code of its own cost.
 */
export function codeListOf(products: readonly ShopProduct[], tiers: CostCodeTiers | null | undefined): CodeListRow[] {
  const coded = codedVariants(products);
  if (tiers && Object.keys(tiers).length > 0) {
    const counts = new Map<string, number>();
    for (const variant of coded) counts.set(variant.code, (counts.get(variant.code) ?? 0) + 1);
    return sortedCodes(tiers).map((code) => ({ code, rupees: tiers[code] ?? null, items: counts.get(code) ?? 0, type: "Chart" }));
  }
  const groups = new Map<string, CodedVariant[]>();
  for (const variant of coded) groups.set(variant.code, [...(groups.get(variant.code) ?? []), variant]);
  return [...groups.keys()].sort().map((code) => {
    const members = groups.get(code) ?? [];
    const costs = members.flatMap((member) => (member.costRupees !== null ? [member.costRupees] : []));
    const automatic = members.every((member) => member.costRupees !== null && autoCostCode(member.costRupees) === code);
    return {
      code,
      rupees: costs.length > 0 ? roundTwo(costs.reduce((sum, cost) => sum + cost, 0) / costs.length) : null,
      items: members.length,
      type: automatic ? "Auto" : "Manual",
    };
  });
}
