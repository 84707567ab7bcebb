// Pricing snapshots for tests: a bill of one amount with no discount and no tax.
import type { SalePricing } from "./sale-pricing";

/** A snapshot of `subtotalRupees`, untaxed and undiscounted, with `changes` laid over it. */
export function untaxedPricing(subtotalRupees: number, changes: Partial<SalePricing> = {}): SalePricing {
  return {
    subtotalRupees,
    discountRupees: 0,
    discountPercent: 0,
    discountBasis: "subtotal",
    taxableRupees: subtotalRupees,
    gstRupees: 0,
    cgstRupees: 0,
    sgstRupees: 0,
    igstRupees: 0,
    taxIncluded: false,
    taxRatePercent: 0,
    roundOffRupees: 0,
    manualGstRupees: null,
    ...changes,
  };
}
