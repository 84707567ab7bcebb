// GST on an amount, its CGST/SGST/IGST split and the per-rate summary that
// bills and tax invoices print.
import { roundToPaise } from "@/lib/money/money";
import { gstinStateCode, normalizeStateCode } from "@/lib/vocabulary/gst-states";

/** "INTRA": CGST plus SGST within the state; "INTER": the whole GST as IGST. */
export type SupplyType = "INTRA" | "INTER";

export type TaxComponent = "CGST" | "SGST" | "IGST";

/** One billable line of a tax bill, in line order. */
export interface TaxLine {
  hsnSac: string;
  qty: number;
  taxableRupees: number;
  taxRatePercent: number;
  gstRupees: number;
  cgstRupees: number;
  sgstRupees: number;
  igstRupees: number;
}

export interface TaxOnAmount {
  taxableRupees: number;
  gstRupees: number;
}

export interface GstSplit {
  gstRupees: number;
  cgstRupees: number;
  sgstRupees: number;
  igstRupees: number;
}

export interface TaxRateSummary {
  ratePercent: number;
  cgstRupees: number;
  sgstRupees: number;
  igstRupees: number;
  gstRupees: number;
}

const TAX_LABEL_TEXTS = {
  includedSuffix: " incl.",
} as const;

/**
 * Taxable value and GST of an amount. A finite manual GST overrides the rate;
 * with prices including tax the GST is carved out of the amount, otherwise it
 * is added on top.
 */
export function taxOnAmount(
  amount: number,
  ratePercent: number,
  inclusive: boolean,
  manualGstRupees?: number | null,
): TaxOnAmount {
  if (typeof manualGstRupees === "number" && Number.isFinite(manualGstRupees)) {
    const gstRupees = roundToPaise(Math.max(0, manualGstRupees));
    return { taxableRupees: inclusive ? roundToPaise(Math.max(0, amount - gstRupees)) : amount, gstRupees };
  }
  if (!(ratePercent > 0)) return { taxableRupees: amount, gstRupees: 0 };
  if (inclusive) {
    const taxableRupees = roundToPaise(amount / (1 + ratePercent / 100));
    return { taxableRupees, gstRupees: roundToPaise(amount - taxableRupees) };
  }
  return { taxableRupees: amount, gstRupees: roundToPaise((amount * ratePercent) / 100) };
}

export interface SupplyFacts {
  /** The shop's GSTIN, whose first two digits are its state. */
  sellerGstin?: string | null;
  /** The shop's state code when its GSTIN does not give one (the invoice settings' place of supply). */
  sellerStateCode?: string | null;
  buyerGstin?: string | null;
  /** The place of supply chosen on the bill. */
  chosenStateCode?: string | null;
}

export interface SupplyOfBill {
  supplyType: SupplyType;
  sellerStateCode: string | null;
  /** The state of supply: the buyer's GSTIN state, else the one chosen on the bill, else the shop's. */
  placeOfSupply: string | null;
}

/**
 * Whether a bill is an inter-state supply: its place of supply (the buyer's
 * GSTIN state, or the one chosen on the bill) is a state other than the
 * shop's. Without both states known the supply is taken as within the state.
 */
export function supplyOfBill(facts: SupplyFacts): SupplyOfBill {
  const sellerStateCode = gstinStateCode(facts.sellerGstin) ?? normalizeStateCode(facts.sellerStateCode);
  const placeOfSupply = gstinStateCode(facts.buyerGstin) ?? normalizeStateCode(facts.chosenStateCode) ?? sellerStateCode;
  const inter = sellerStateCode !== null && placeOfSupply !== null && placeOfSupply !== sellerStateCode;
  return { supplyType: inter ? "INTER" : "INTRA", sellerStateCode, placeOfSupply };
}

/** Splits GST; within the state an odd paisa goes to CGST (0.05 -> 0.03 + 0.02). */
export function splitGst(gstRupees: number, supplyType: SupplyType): GstSplit {
  const gst = roundToPaise(Math.max(0, Number.isFinite(gstRupees) ? gstRupees : 0));
  if (supplyType === "INTER") return { gstRupees: gst, cgstRupees: 0, sgstRupees: 0, igstRupees: gst };
  const cgstRupees = roundToPaise(gst / 2);
  return { gstRupees: gst, cgstRupees, sgstRupees: roundToPaise(gst - cgstRupees), igstRupees: 0 };
}

function carriesTax(line: TaxLine): boolean {
  return line.taxRatePercent > 0 || line.gstRupees > 0.004;
}

/**
 * CGST, SGST, IGST and GST per exact rate, in ascending rate. Within the state
 * a rate's halves are split from the rate's whole GST (the odd paisa on CGST),
 * not added up from the lines' own halves: each line sends its odd paisa to
 * CGST, and over many lines that would print CGST and SGST of one rate
 * several paise apart.
 */
export function summarizeTaxByRate(taxLines: readonly TaxLine[]): TaxRateSummary[] {
  const byRate = new Map<number, TaxRateSummary>();
  for (const line of taxLines) {
    if (!carriesTax(line)) continue;
    const summary = byRate.get(line.taxRatePercent) ?? {
      ratePercent: line.taxRatePercent,
      cgstRupees: 0,
      sgstRupees: 0,
      igstRupees: 0,
      gstRupees: 0,
    };
    summary.igstRupees = roundToPaise(summary.igstRupees + line.igstRupees);
    summary.gstRupees = roundToPaise(summary.gstRupees + line.gstRupees);
    byRate.set(line.taxRatePercent, summary);
  }
  const summaries = [...byRate.values()].sort((a, b) => a.ratePercent - b.ratePercent);
  for (const summary of summaries) {
    if (summary.igstRupees > 0.004) continue;
    const split = splitGst(summary.gstRupees, "INTRA");
    summary.cgstRupees = split.cgstRupees;
    summary.sgstRupees = split.sgstRupees;
  }
  return summaries;
}

/** The bill's GST split rate by rate: its halves are the sums of the rates' halves, as the documents print them. */
export function splitBillGst(taxLines: readonly TaxLine[], gstRupees: number, supplyType: SupplyType): GstSplit {
  if (supplyType === "INTER" || taxLines.length === 0) return splitGst(gstRupees, supplyType);
  const summaries = summarizeTaxByRate(taxLines);
  const gst = roundToPaise(Math.max(0, gstRupees));
  let cgstRupees = 0;
  for (const summary of summaries) cgstRupees = roundToPaise(cgstRupees + summary.cgstRupees);
  // Lines whose GST does not add up to the bill's (none of this program's) fall back to the plain split.
  const linesGst = roundToPaise(summaries.reduce((sum, summary) => sum + summary.gstRupees, 0));
  if (Math.abs(linesGst - gst) > 0.004) return splitGst(gst, supplyType);
  return { gstRupees: gst, cgstRupees, sgstRupees: roundToPaise(gst - cgstRupees), igstRupees: 0 };
}

/**
 * The halves a document prints for a bill of one rate: the bill's recorded
 * halves when they are that rate's GST split evenly (so the paper and the
 * record agree), else the rate's own split.
 */
export function recordedHalves(summary: TaxRateSummary, recorded: { cgstRupees: number; sgstRupees: number } | null | undefined): { cgstRupees: number; sgstRupees: number } {
  if (recorded) {
    const sum = roundToPaise(recorded.cgstRupees + recorded.sgstRupees);
    if (Math.abs(sum - summary.gstRupees) <= 0.004 && Math.abs(recorded.cgstRupees - recorded.sgstRupees) <= 0.014) {
      return { cgstRupees: recorded.cgstRupees, sgstRupees: recorded.sgstRupees };
    }
  }
  return { cgstRupees: summary.cgstRupees, sgstRupees: summary.sgstRupees };
}

export function hasMultipleTaxRates(taxLines: readonly TaxLine[]): boolean {
  const rates = new Set<number>();
  for (const line of taxLines) if (carriesTax(line)) rates.add(line.taxRatePercent);
  return rates.size > 1;
}

/** "CGST", "CGST incl.", or with the rate "CGST (9.00%)": CGST and SGST carry half the rate. */
export function taxComponentLabel(
  component: TaxComponent,
  ratePercent: number,
  taxIncluded: boolean,
  showRate: boolean,
): string {
  const suffix = taxIncluded ? TAX_LABEL_TEXTS.includedSuffix : "";
  if (!showRate) return `${component}${suffix}`;
  const shownRate = component === "IGST" ? ratePercent : ratePercent / 2;
  return `${component} (${shownRate.toFixed(2)}%)${suffix}`;
}
