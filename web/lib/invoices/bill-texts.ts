// Fixed wording that every bill document shares: kind names, terms, line
// discount hints and the membership discount lines.
import { numberOrZero } from "@/lib/money/loose-numbers";
import { formatInvoiceMoney, paiseToRupees, toPaiseBigInt, type MoneyDisplayTemplate, type PaiseInput } from "@/lib/money/money";

export type InvoiceKind = "TAX" | "RETAIL";

const BILL_TEXTS = {
  retailLabel: "Retail",
  taxLabel: "Tax / GST",
  retailTitle: "Retail Bill · Bill of Supply",
  taxTitle: "Tax Invoice",
  eoe: "E. & O.E.",
  defaultTerms: "Subject to local jurisdiction. E. & O.E.",
  offPerPiece: (money: string) => `Off ${money}/pc`,
  offOnce: (money: string) => `Off ${money}`,
  membershipLine: (name: string) => `Membership discount · ${name}`,
  defaultMembershipName: "Membership card",
  flatSuffix: " flat on rate",
  addOnSuffix: " add-on",
  percentOff: (percent: number) => `${percent}% off`,
  rupeesOff: (rupees: number) => `₹${rupees} off`,
} as const;

export function normalizeInvoiceKind(value: unknown): InvoiceKind {
  return value === "RETAIL" ? "RETAIL" : "TAX";
}

export function invoiceKindLabel(kind: unknown): string {
  return normalizeInvoiceKind(kind) === "RETAIL" ? BILL_TEXTS.retailLabel : BILL_TEXTS.taxLabel;
}

export function invoiceKindTitle(kind: unknown): string {
  return normalizeInvoiceKind(kind) === "RETAIL" ? BILL_TEXTS.retailTitle : BILL_TEXTS.taxTitle;
}

/** "E. & O.E." in any case, with or without its points and spaces. */
const EOE_PATTERN = /e\s*\.?\s*&\s*o\s*\.?\s*e\s*\.?/i;

/** The terms with "E. & O.E." at the end unless they already carry it. */
export function invoiceTermsText(terms: string | null | undefined): string {
  const trimmed = (terms ?? "").trim();
  if (!trimmed) return BILL_TEXTS.defaultTerms;
  return EOE_PATTERN.test(trimmed) ? trimmed : `${trimmed} ${BILL_TEXTS.eoe}`;
}

/** "Off ₹20.00/pc" for several pieces, "Off ₹20.00" for one; nothing for a paisa or less. */
export function lineDiscountHint(
  discountRupees: number,
  qty: number,
  template?: MoneyDisplayTemplate | null,
): string | null {
  if (!(discountRupees > 0.004)) return null;
  if (qty > 1) return BILL_TEXTS.offPerPiece(formatInvoiceMoney(discountRupees / qty, template));
  return BILL_TEXTS.offOnce(formatInvoiceMoney(discountRupees, template));
}

export function membershipDiscountLine(source: {
  membershipDiscountLabel?: string | null;
  membershipName?: string | null;
}): string {
  const name =
    source.membershipDiscountLabel?.trim() || source.membershipName?.trim() || BILL_TEXTS.defaultMembershipName;
  return BILL_TEXTS.membershipLine(name);
}

export interface MembershipDiscountRule {
  discountKind?: string | null;
  discountPercentBasisPoints?: unknown;
  discountValuePaise?: PaiseInput | null;
  discountStackMode?: string | null;
}

/** "10% off add-on", "₹50.5 off flat on rate"; nothing without a discount. */
export function membershipDiscountHint(rule: MembershipDiscountRule | null | undefined): string | null {
  if (!rule?.discountKind) return null;
  const suffix = rule.discountStackMode === "FLAT" ? BILL_TEXTS.flatSuffix : BILL_TEXTS.addOnSuffix;
  const basisPoints = numberOrZero(rule.discountPercentBasisPoints);
  if (rule.discountKind === "PERCENT_DISCOUNT" && basisPoints > 0) {
    return `${BILL_TEXTS.percentOff(basisPoints / 100)}${suffix}`;
  }
  const valuePaise = toPaiseBigInt(rule.discountValuePaise);
  if (rule.discountKind === "FIXED_DISCOUNT" && valuePaise > 0n) {
    return `${BILL_TEXTS.rupeesOff(paiseToRupees(valuePaise))}${suffix}`;
  }
  return null;
}
