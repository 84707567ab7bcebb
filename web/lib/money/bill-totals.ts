// Totals of a bill priced at one tax rate.
import { splitGst, taxOnAmount } from "@/lib/money/gst";
import { applyWholeRupeeRule, billDiscountAmount, rupeesToPaise, roundToPaise } from "@/lib/money/money";

/** Where a bill discount is taken: before tax ("subtotal") or off the taxed total ("total"). */
export type DiscountBasis = "subtotal" | "total";

export interface SimpleBillItem {
  qty: number;
  priceRupees: number;
}

export interface SimpleBillInput {
  items: readonly SimpleBillItem[];
  discountPercent?: number;
  discountRupees?: number;
  discountBasis?: DiscountBasis;
  taxIncluded?: boolean;
  taxRatePercent?: number;
  manualGstRupees?: number | null;
  useDecimalPlaces?: boolean | null;
}

export interface BillTotals {
  subtotalRupees: number;
  discountRupees: number;
  discountPercent: number;
  discountBasis: DiscountBasis;
  taxableRupees: number;
  gstRupees: number;
  cgstRupees: number;
  sgstRupees: number;
  taxIncluded: boolean;
  taxRatePercent: number;
  roundOffRupees: number;
  totalRupees: number;
  totalPaise: bigint;
  gstPaise: bigint;
}

function finiteOr(value: number | undefined, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

export function computeSimpleBillTotals(input: SimpleBillInput): BillTotals {
  let lineSum = 0;
  for (const item of input.items) lineSum += item.qty * item.priceRupees;
  const subtotalRupees = roundToPaise(lineSum);
  const discountPercent = Math.max(0, finiteOr(input.discountPercent, 0));
  const taxRatePercent = Math.max(0, finiteOr(input.taxRatePercent, 0));
  const discountBasis: DiscountBasis = input.discountBasis === "total" ? "total" : "subtotal";
  const taxIncluded = input.taxIncluded === true;
  const requestedRupees = finiteOr(input.discountRupees, 0);

  let discountRupees: number;
  let taxableRupees: number;
  let gstRupees: number;
  let amountBeforeRounding: number;
  if (discountBasis === "subtotal") {
    discountRupees = billDiscountAmount(discountPercent, requestedRupees, subtotalRupees);
    const discounted = Math.max(0, subtotalRupees - discountRupees);
    ({ taxableRupees, gstRupees } = taxOnAmount(
      roundToPaise(discounted),
      taxRatePercent,
      taxIncluded,
      input.manualGstRupees,
    ));
    amountBeforeRounding = taxIncluded ? discounted : taxableRupees + gstRupees;
  } else {
    // A discount on the total comes off after tax: the GST stays that of the
    // undiscounted subtotal.
    ({ taxableRupees, gstRupees } = taxOnAmount(subtotalRupees, taxRatePercent, taxIncluded, input.manualGstRupees));
    const gross = taxIncluded ? subtotalRupees : taxableRupees + gstRupees;
    discountRupees = billDiscountAmount(discountPercent, requestedRupees, gross);
    amountBeforeRounding = Math.max(0, gross - discountRupees);
  }

  const { roundOffRupees, totalRupees } = applyWholeRupeeRule(
    roundToPaise(amountBeforeRounding),
    input.useDecimalPlaces,
  );
  const split = splitGst(gstRupees, "INTRA");
  return {
    subtotalRupees,
    discountRupees,
    discountPercent,
    discountBasis,
    taxableRupees,
    gstRupees,
    cgstRupees: split.cgstRupees,
    sgstRupees: split.sgstRupees,
    taxIncluded,
    taxRatePercent,
    roundOffRupees,
    totalRupees,
    totalPaise: rupeesToPaise(totalRupees),
    gstPaise: rupeesToPaise(gstRupees),
  };
}
