// Cost codes: the short code an item label prints in place of the purchase
// cost, so that staff can read the cost and customers cannot. A shop may name
// its own codes for cost tiers (shop.costCodeTiers); a cost without a tier
// near it gets an automatic code.

/** A cost code: 1 to 4 capital letters or digits. */
export const COST_CODE_PATTERN = /^[A-Z0-9]{1,4}$/;

const COST_CODE_MAX = 4;

const COST_CODE_TEXTS = {
  /** Printed when the cost is missing, zero or negative. */
  noCost: "X",
} as const;

export const NO_COST_CODE = COST_CODE_TEXTS.noCost;

/**
 * The automatic code's digits: a base-24 numeral of the whole-rupee cost in a
 * scrambled alphabet, so that the code does not read as the number. "O" is
 * left out (it reads as zero) and "X" too (it means "no cost").
 */
const AUTO_CODE_ALPHABET = "KRMAPHZTBNEWGCLYUFSDQJVI";
const AUTO_CODE_BASE = AUTO_CODE_ALPHABET.length;
const AUTO_CODE_LARGEST = AUTO_CODE_BASE ** COST_CODE_MAX - 1;

/** Code -> whole rupees, in the order the shop gave them. */
export type CostCodeTiers = Record<string, number>;

/** What the user typed, kept to what a code may hold: upper case, A–Z and 0–9, at most 4. */
export function normalizeCostCodeInput(text: string | null | undefined): string {
  return (text ?? "")
    .toUpperCase()
    .replace(/[^A-Z0-9]/g, "")
    .slice(0, COST_CODE_MAX);
}

/** A code from stored or typed text, or null when nothing of a code is left. */
export function normalizeCostCode(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const code = normalizeCostCodeInput(value.trim());
  return code === "" ? null : code;
}

/**
 * The stored tiers with each code normalised and each value a positive whole
 * number of rupees; anything else is dropped, and an empty map is no map. When
 * two keys normalise to the same code the first one stands.
 */
export function normalizeCostCodeTiers(value: unknown): CostCodeTiers | undefined {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return undefined;
  const tiers: CostCodeTiers = {};
  for (const [key, rupees] of Object.entries(value as Record<string, unknown>)) {
    const code = normalizeCostCode(key);
    if (code === null || code in tiers) continue;
    if (typeof rupees !== "number" || !Number.isFinite(rupees)) continue;
    const whole = Math.round(rupees);
    if (whole > 0) tiers[code] = whole;
  }
  return Object.keys(tiers).length > 0 ? tiers : undefined;
}

/** The code of the tier nearest to the cost (the first on a tie), or null. */
export function nearestCostCodeTier(costRupees: number, tiers: CostCodeTiers | null | undefined): string | null {
  if (!tiers || !Number.isFinite(costRupees) || costRupees <= 0) return null;
  let nearest: string | null = null;
  let nearestDistance = Number.POSITIVE_INFINITY;
  for (const [code, rupees] of Object.entries(tiers)) {
    const distance = Math.abs(rupees - costRupees);
    if (distance < nearestDistance) {
      nearest = code;
      nearestDistance = distance;
    }
  }
  return nearest;
}

/**
 * Up to 4 letters for the whole-rupee cost. Costs beyond what 4 letters hold
 * share the largest code rather than wrapping round to a code of a small cost.
 */
export function automaticCostCode(costRupees: number): string {
  let rest = Math.min(AUTO_CODE_LARGEST, Math.max(0, Math.round(costRupees)));
  let code = "";
  do {
    code = AUTO_CODE_ALPHABET.charAt(rest % AUTO_CODE_BASE) + code;
    rest = Math.floor(rest / AUTO_CODE_BASE);
  } while (rest > 0);
  return code;
}

/** The automatic code under the name the inventory tools use for it. */
export const autoCostCode = automaticCostCode;

export interface CostCodeInput {
  manualCode?: string | null;
  costRupees?: number | null;
  tiers?: CostCodeTiers | null;
}

/** The code a label prints: the item's own code, else "X" without a cost, else the nearest tier, else the automatic code. */
export function resolveCostCode({ manualCode, costRupees, tiers }: CostCodeInput): string {
  const manual = normalizeCostCode(manualCode);
  if (manual !== null) return manual;
  if (typeof costRupees !== "number" || !Number.isFinite(costRupees) || costRupees <= 0) return NO_COST_CODE;
  return nearestCostCodeTier(costRupees, tiers) ?? automaticCostCode(costRupees);
}
