// Bills for tests and benchmarks: a shop template and tax bills priced line by
// line the way the bill editor prices them (discounts inside the lines, tax
// per line, a rupee discount and loyalty after tax, down to a whole rupee).
import { splitGst, taxOnAmount, type TaxLine } from "@/lib/money/gst";
import type { SaleLine } from "@/lib/offline/store/local-db-types";
import { applyWholeRupeeRule, roundToPaise } from "@/lib/money/money";
import { pricingPayableRupees, type SalePricing } from "@/lib/money/sale-pricing";
import { resolveInvoiceTemplate, type InvoiceTemplate, type PaperSize } from "@/lib/settings/shop-settings";

import type { InvoiceDoc } from "./invoice-doc";

export function fixtureTemplate(overrides: Partial<InvoiceTemplate> = {}, kind: "TAX" | "RETAIL" = "TAX"): InvoiceTemplate {
  return {
    ...resolveInvoiceTemplate("Test Traders", null, kind),
    gstin: "27ABCDE1234F1Z5",
    address: "12 Market Road\nPune",
    phone: "9800000001",
    email: "shop@example.test",
    ...overrides,
  };
}

export interface FixtureLine {
  name: string;
  qty: number;
  price: number;
  rate?: number;
  hsn?: string;
  extra?: Partial<SaleLine>;
}

export interface FixtureBill {
  lines: FixtureLine[];
  taxIncluded?: boolean;
  percentDiscount?: number;
  rupeeDiscount?: number;
  offerRupees?: number;
  membershipRupees?: number;
  loyaltyRupees?: number;
  interState?: boolean;
  paperSize?: PaperSize;
  extraPricing?: Partial<SalePricing>;
  doc?: Partial<InvoiceDoc>;
}

/** Shares an amount over the bases in proportion, the last line taking the remainder. */
function allocate(bases: readonly number[], amount: number): number[] {
  const sum = bases.reduce((acc, value) => acc + value, 0);
  if (!(amount > 0) || !(sum > 0)) return bases.map(() => 0);
  let given = 0;
  return bases.map((base, index) => {
    if (index === bases.length - 1) return roundToPaise(Math.min(base, amount - given));
    const share = roundToPaise(Math.min(base, (base / sum) * amount));
    given += share;
    return share;
  });
}

export function pricedTaxBill(bill: FixtureBill): InvoiceDoc {
  const inclusive = bill.taxIncluded === true;
  const gross = bill.lines.map((line) => roundToPaise(line.qty * line.price));
  const grossSum = roundToPaise(gross.reduce((a, b) => a + b, 0));
  const offer = allocate(gross, bill.offerRupees ?? 0);
  const afterOffer = gross.map((value, index) => value - (offer[index] ?? 0));
  const membership = allocate(afterOffer, bill.membershipRupees ?? 0);
  const afterMembership = afterOffer.map((value, index) => value - (membership[index] ?? 0));
  const percentRupees = bill.percentDiscount ? roundToPaise((grossSum * bill.percentDiscount) / 100) : 0;
  const store = allocate(afterMembership, percentRupees);
  const supply = bill.interState ? "INTER" : "INTRA";

  const taxLines: TaxLine[] = bill.lines.map((line, index) => {
    const net = roundToPaise(Math.max(0, (afterMembership[index] ?? 0) - (store[index] ?? 0)));
    const rate = line.rate ?? 0;
    const { taxableRupees, gstRupees } = taxOnAmount(net, rate, inclusive);
    return { hsnSac: line.hsn ?? "6109", qty: line.qty, taxableRupees, taxRatePercent: rate, ...splitGst(gstRupees, supply) };
  });
  const taxable = roundToPaise(taxLines.reduce((a, line) => a + line.taxableRupees, 0));
  const gst = roundToPaise(taxLines.reduce((a, line) => a + line.gstRupees, 0));
  const split = splitGst(gst, supply);
  const rupeeDiscount = bill.rupeeDiscount ?? 0;
  const beforeRounding = Math.max(0, taxable + gst - rupeeDiscount);
  const { roundOffRupees } = applyWholeRupeeRule(beforeRounding, true);
  const lineDiscounts = bill.lines.map((_, index) =>
    roundToPaise((offer[index] ?? 0) + (membership[index] ?? 0) + (store[index] ?? 0)),
  );
  const pricing: SalePricing = {
    subtotalRupees: grossSum,
    subtotalBeforeDiscountRupees: grossSum,
    afterCatalogDiscountRupees: grossSum,
    catalogDiscountRupees: 0,
    discountRupees: roundToPaise(lineDiscounts.reduce((a, b) => a + b, 0) + rupeeDiscount),
    discountPercent: bill.percentDiscount ?? 0,
    discountBasis: "subtotal",
    taxableRupees: taxable,
    gstRupees: gst,
    cgstRupees: split.cgstRupees,
    sgstRupees: split.sgstRupees,
    igstRupees: split.igstRupees,
    supplyType: supply,
    taxLines,
    taxIncluded: inclusive,
    taxRatePercent: bill.lines.find((line) => (line.rate ?? 0) > 0)?.rate ?? 0,
    roundOffRupees,
    manualGstRupees: null,
    lineDiscountRupees: lineDiscounts,
    ...(bill.offerRupees ? { offerDiscountRupees: bill.offerRupees, appliedOffers: [{ name: "Festive 10" }] } : {}),
    ...(bill.membershipRupees ? { membershipDiscountRupees: bill.membershipRupees, membershipDiscountLabel: "Gold 5%" } : {}),
    ...(bill.percentDiscount ? { manualDiscountMode: "percent" as const, manualDiscountPercent: bill.percentDiscount, storeDiscountRupees: percentRupees } : {}),
    ...(rupeeDiscount ? { manualDiscountMode: "rupees" as const, storeDiscountRupees: rupeeDiscount } : {}),
    ...(bill.loyaltyRupees ? { loyaltyRedeemValueRupees: bill.loyaltyRupees, loyaltyRedeemedPoints: bill.loyaltyRupees * 10 } : {}),
    ...bill.extraPricing,
  };
  const totalRupees = pricingPayableRupees(pricing);
  return {
    orgName: "Test Traders",
    billNumber: "INV/2025/000123",
    invoiceKind: "TAX",
    customerName: "Asha Rao",
    customerPhone: "9811111111",
    paymentMethod: "CASH",
    items: bill.lines.map((line) => ({
      name: line.name,
      qty: line.qty,
      priceRupees: line.price,
      hsnSac: line.hsn ?? "6109",
      ...line.extra,
    })),
    totalPaise: String(Math.round(totalRupees * 100)),
    gstPaise: String(Math.round(gst * 100)),
    pricing,
    createdAt: "2025-06-14T09:30:00.000Z",
    ...bill.doc,
  };
}

/** A long bill of mixed rates, for the benchmarks. */
export function longTaxBill(lineCount: number): InvoiceDoc {
  const rates = [0, 5, 12, 18, 28];
  return pricedTaxBill({
    lines: Array.from({ length: lineCount }, (_, index) => ({
      name: `Cotton shirt ${index + 1}`,
      qty: 1 + (index % 3),
      price: 199 + ((index * 37) % 900),
      rate: rates[index % rates.length] ?? 0,
      hsn: `61${String(index % 10).padStart(2, "0")}`,
      extra: { size: index % 2 === 0 ? "M" : "32", color: "Blue", sku: `SKU-${index}` },
    })),
    percentDiscount: 5,
    doc: { upiVpa: "shop@okbank", showUpiQr: true },
  });
}
