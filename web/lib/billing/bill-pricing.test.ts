import { describe, expect, it } from "vitest";

import { parsePricingJson, saleTotalPaise } from "@/lib/money/sale-pricing";

import {
  type BillPricingInput,
  type PricingLine,
  addMembershipFeeToTotals,
  alignToBillableLines,
  allocateProportionally,
  buildPricingSnapshot,
  computeAmountDue,
  exchangeRefundRupees,
  computeBillPricing,
  computeCashTender,
  counterOfferChoice,
  linePayAmounts,
  productValuesToSaleLines,
  toPricingLines,
} from "./bill-pricing";
import { type CartLine, addCartLine, addExchangeInLines } from "./cart";
import { catalogLineDiscountRupees, catalogPricingLines, discountBadgeText, resolveItemPricingRule } from "./catalog-discounts";
import { MEMBERSHIP_LINE_ID } from "./line-amounts";

const line = (qty: number, priceRupees: number, gstRatePercent = 18, extra: Partial<PricingLine> = {}): PricingLine => ({
  qty,
  priceRupees,
  catalogDiscountRupees: 0,
  gstRatePercent,
  ...extra,
});

const base: Omit<BillPricingInput, "lines"> = {
  manualDiscountMode: "rupees",
  taxIncluded: false,
  invoiceKind: "TAX",
};

interface Row {
  name: string;
  input: BillPricingInput;
  taxable: number;
  gst: number;
  roundOff: number;
  total: number;
}

const rows: Row[] = [
  {
    name: "10 % off 2 x 100 at 18 % exclusive",
    input: { ...base, lines: [line(2, 100)], manualDiscountMode: "percent", manualDiscountPercent: 10 },
    taxable: 180,
    gst: 32.4,
    roundOff: -0.4,
    total: 212,
  },
  {
    name: "50 rupees off 2 x 100 leaves the GST and comes off the total",
    input: { ...base, lines: [line(2, 100)], manualDiscountRupees: 50 },
    taxable: 200,
    gst: 36,
    roundOff: 0,
    total: 186,
  },
  {
    name: "500 + 18 % with 50 off",
    input: { ...base, lines: [line(1, 500)], manualDiscountRupees: 50 },
    taxable: 500,
    gst: 90,
    roundOff: 0,
    total: 540,
  },
  {
    name: "105.75 goes down to 105 with paise shown",
    input: { ...base, lines: [line(1, 105.75, 0)] },
    taxable: 105.75,
    gst: 0,
    roundOff: -0.75,
    total: 105,
  },
  {
    name: "105.75 goes to 106 with paise hidden",
    input: { ...base, lines: [line(1, 105.75, 0)], useDecimalPlaces: false },
    taxable: 105.75,
    gst: 0,
    roundOff: 0.25,
    total: 106,
  },
  {
    name: "tax included: 2 x 118 at 18 %",
    input: { ...base, lines: [line(2, 118)], taxIncluded: true },
    taxable: 200,
    gst: 36,
    roundOff: 0,
    total: 236,
  },
  {
    name: "tax included with 10 %",
    input: { ...base, lines: [line(1, 118), line(1, 59, 5)], taxIncluded: true, manualDiscountMode: "percent", manualDiscountPercent: 10 },
    taxable: 140.57,
    gst: 18.73,
    roundOff: -0.3,
    total: 159,
  },
  {
    name: "an offer taking the whole base",
    input: { ...base, lines: [line(2, 100)], offerDiscountRupees: 200 },
    taxable: 0,
    gst: 0,
    roundOff: 0,
    total: 0,
  },
  {
    name: "catalogue discount, offer, membership and a fee line that skips them",
    input: {
      ...base,
      lines: [
        line(1, 1000, 12, { catalogDiscountRupees: 100 }),
        line(3, 33.33, 5),
        line(1, 499, 18, { skipBillDiscounts: true }),
      ],
      offerDiscountRupees: 50,
      membershipDiscountRupees: 20,
      manualDiscountMode: "percent",
      manualDiscountPercent: 5,
    },
    taxable: 1378.99,
    gst: 189.26,
    roundOff: -0.25,
    total: 1568,
  },
  {
    name: "retail bills carry no GST",
    input: { ...base, lines: [line(2, 100)], invoiceKind: "RETAIL", manualDiscountRupees: 10.5 },
    taxable: 200,
    gst: 0,
    roundOff: -0.5,
    total: 189,
  },
];

describe("computeBillPricing", () => {
  it.each(rows)("$name", ({ input, taxable, gst, roundOff, total }) => {
    const pricing = computeBillPricing(input);
    expect([pricing.taxableRupees, pricing.gstRupees, pricing.roundOffRupees, pricing.totalRupees]).toEqual([
      taxable,
      gst,
      roundOff,
      total,
    ]);
    expect(pricing.totalPaise).toBe(Math.round(total * 100));
    expect(pricing.cgstRupees + pricing.sgstRupees).toBeCloseTo(gst, 6);
  });

  it.each(rows)("the stored snapshot reads back the total charged: $name", ({ input }) => {
    const pricing = computeBillPricing(input);
    const snapshot = JSON.stringify(buildPricingSnapshot(pricing, { invoiceKind: input.invoiceKind }));
    expect(parsePricingJson(snapshot)?.manualDiscountMode).toBe(input.manualDiscountMode);
    const items = input.lines.map((entry) => ({ qty: entry.qty, priceRupees: entry.priceRupees }));
    const charged = String(pricing.totalPaise);
    expect(saleTotalPaise({ pricingJson: snapshot })).toBe(charged);
    expect(saleTotalPaise({ pricingJson: snapshot, totalPaise: charged, itemsJson: items })).toBe(charged);
  });

  it("spreads a percent discount into the lines' taxable values and records per-line discounts", () => {
    const pricing = computeBillPricing({
      ...base,
      lines: [line(1, 300), line(1, 100, 5)],
      manualDiscountMode: "percent",
      manualDiscountPercent: 10,
    });
    expect(pricing.lines.map((entry) => entry.taxableLineRupees)).toEqual([270, 90]);
    expect(pricing.lineDiscountRupees).toEqual([30, 10]);
    expect(pricing.taxLines.map((entry) => [entry.taxRatePercent, entry.gstRupees])).toEqual([
      [18, 48.6],
      [5, 4.5],
    ]);
    expect(pricing.taxRatePercent).toBe(18);
  });

  it("takes the server's per-line offer discounts as given, none on lines that skip them", () => {
    const pricing = computeBillPricing({
      ...base,
      lines: [line(1, 100, 0), line(1, 50, 0, { skipBillDiscounts: true })],
      offerDiscountRupees: 999,
      offerLineDiscountRupees: [15, 5],
    });
    expect(pricing.lines.map((entry) => entry.offerLineDiscountRupees)).toEqual([15, 0]);
    expect(pricing.offerDiscountRupees).toBe(15);
    expect(pricing.totalRupees).toBe(135);
  });

  it("charges an inter-state bill IGST at the full rate, line by line and in the snapshot, and no CGST or SGST", () => {
    const pricing = computeBillPricing({ ...base, lines: [line(1, 450), line(2, 100, 5)], supplyType: "INTER" });
    expect([pricing.gstRupees, pricing.igstRupees, pricing.cgstRupees, pricing.sgstRupees]).toEqual([91, 91, 0, 0]);
    expect(pricing.taxLines.map((entry) => [entry.igstRupees, entry.cgstRupees, entry.sgstRupees])).toEqual([
      [81, 0, 0],
      [10, 0, 0],
    ]);
    const snapshot = parsePricingJson(JSON.stringify(buildPricingSnapshot(pricing, { invoiceKind: "TAX" })));
    expect(snapshot).toMatchObject({ supplyType: "INTER", igstRupees: 91, cgstRupees: 0, sgstRupees: 0 });
    // Within the state nothing marks the snapshot.
    expect(buildPricingSnapshot(computeBillPricing({ ...base, lines: [line(1, 450)] }), { invoiceKind: "TAX" }).supplyType).toBeUndefined();
  });

  it("cleans HSN codes", () => {
    const pricing = computeBillPricing({ ...base, lines: [line(1, 1, 0, { hsnSac: " 6109 10 00 99" }), line(1, 1, 0)] });
    expect(pricing.taxLines.map((entry) => entry.hsnSac)).toEqual(["61091000", "00"]);
  });
});

describe("allocateProportionally", () => {
  it("never gives a negative share or more than the base, and the shares add up", () => {
    expect(allocateProportionally([1, 1, 1, 0.01], 0.02)).toEqual([0.01, 0.01, 0, 0]);
    let seed = 7;
    const random = () => {
      seed = (seed * 48271) % 2147483647;
      return seed / 2147483647;
    };
    for (let round = 0; round < 500; round += 1) {
      const bases = Array.from({ length: 1 + Math.floor(random() * 6) }, () => Math.round(random() * (random() < 0.3 ? 2 : 5000)) / 100);
      const amount = Math.round(random() * 100 * bases.reduce((sum, value) => sum + value, 0)) / 100;
      const shares = allocateProportionally(bases, amount);
      shares.forEach((share, index) => {
        expect(share).toBeGreaterThanOrEqual(0);
        expect(share).toBeLessThanOrEqual(bases[index] ?? 0);
      });
      const baseSum = Math.round(bases.reduce((sum, value) => sum + value, 0) * 100);
      expect(Math.round(shares.reduce((sum, value) => sum + value, 0) * 100)).toBe(Math.min(Math.round(amount * 100), baseSum));
    }
  });

  it("leaves skipped lines out and gives nothing for a zero amount or base", () => {
    expect(allocateProportionally([100, 50, 100], 20, [false, true, false])).toEqual([10, 0, 10]);
    expect(allocateProportionally([100, 100], 0)).toEqual([0, 0]);
    expect(allocateProportionally([0, 0], 10)).toEqual([0, 0]);
  });
});

describe("cart lines to pricing and back", () => {
  const membership: CartLine = { id: MEMBERSHIP_LINE_ID, name: "Yearly membership", qty: 1, priceRupees: 499, itemKind: "SERVICE", skipBillDiscounts: true };
  let cart: CartLine[] = addCartLine([], { name: "Shirt", qty: 2, priceRupees: 500, inventoryItemId: "inv-1" });
  cart = addCartLine(cart, { name: "Cap", qty: 1, priceRupees: 200, inventoryItemId: "inv-2" });
  cart = [...cart, membership];
  cart = addExchangeInLines(cart, [{ name: "Old shirt", qty: 1, priceRupees: 300, inventoryItemId: "inv-1" }]);

  it("prices catalogue rules per item, and fees and returned items without discounts", () => {
    const inventory = new Map([
      ["inv-1", { id: "inv-1", discountKind: "PERCENT", discountValue: 150, product: { gstRatePercent: 12 } }],
      ["inv-2", { id: "inv-2", product: { discountKind: "FIXED", discountValue: 30, gstRatePercent: 5 } }],
    ]);
    const catalog = catalogPricingLines(cart, inventory, 18);
    expect(catalog.map((entry) => [entry.catalogDiscountRupees, entry.gstRatePercent])).toEqual([
      [1000, 12],
      [30, 5],
    ]);
    const pricingLines = toPricingLines(cart, catalog, 18, "TAX");
    expect(pricingLines.map((entry) => [entry.catalogDiscountRupees, entry.gstRatePercent, entry.skipBillDiscounts])).toEqual([
      [1000, 12, false],
      [30, 5, false],
      [0, 18, true],
      [0, 0, true],
    ]);
    expect(toPricingLines(cart, catalog, 18, "RETAIL").map((entry) => entry.gstRatePercent)).toEqual([0, 0, 0, 0]);
  });

  it("aligns billable values and gives each line what it pays", () => {
    expect(alignToBillableLines(cart, [7, 3])).toEqual([7, 3, 0, 0]);
    expect(alignToBillableLines(cart, [])).toBeUndefined();
    expect(productValuesToSaleLines(cart.slice(0, 3), [7, 3])).toEqual([7, 3, 0]);
    expect(linePayAmounts(cart, [{ payAmountRupees: 900 }, { payAmountRupees: 180 }])).toEqual([900, 180, 499, -300]);
  });

  it("adds a fee the pricing did not see", () => {
    const pricing = computeBillPricing({ ...base, lines: [line(1, 100, 0)] });
    const withFee = addMembershipFeeToTotals(pricing, [{ qty: 1, priceRupees: 100 }, { qty: 1, priceRupees: 499 }]);
    expect([withFee.subtotalBeforeDiscountRupees, withFee.taxableRupees, withFee.totalRupees, withFee.totalPaise]).toEqual([
      599, 599, 599, 59900,
    ]);
    expect(addMembershipFeeToTotals(pricing, [{ qty: 1, priceRupees: 100.01 }])).toBe(pricing);
  });
});

describe("catalogue discounts", () => {
  it.each([
    [2, 100, "PERCENT", 10, 20],
    [2, 100, "PERCENT", 150, 200],
    [3, 100, "FIXED", 25, 75],
    [2, 10, "FIXED", 25, 20],
    [2, 100, null, 10, 0],
    [0, 100, "PERCENT", 10, 0],
  ] as const)("%d x %d with %s %d -> %d", (qty, price, kind, value, expected) => {
    expect(catalogLineDiscountRupees(qty, price, kind, value)).toBe(expected);
  });

  it("takes the variant's rule before the product's and says what was inherited", () => {
    const rule = resolveItemPricingRule({ discountKind: "FIXED", discountValue: 5 }, { discountKind: "PERCENT", discountValue: 10, gstRatePercent: 12 }, 18);
    expect(rule).toMatchObject({ discountKind: "FIXED", discountValue: 5, gstRatePercent: 12, discountInherited: false, gstInherited: true });
    expect(resolveItemPricingRule({}, {}, 0).gstRatePercent).toBe(0);
    expect([discountBadgeText("PERCENT", 12.5), discountBadgeText("FIXED", 20)]).toEqual(["12.5% off", "₹20.00 off"]);
  });

  it("lets a cashier lower a percent rule on a line, never raise it", () => {
    const inventory = new Map([["inv-1", { id: "inv-1", discountKind: "PERCENT", discountValue: 10 }]]);
    const lowered: CartLine = { id: "l1", name: "Shirt", qty: 1, priceRupees: 100, inventoryItemId: "inv-1", catalogDiscountPercentApplied: 4, lineExtraDiscountRupees: 3 };
    const raised: CartLine = { ...lowered, id: "l2", catalogDiscountPercentApplied: 40, lineExtraDiscountRupees: 0 };
    expect(catalogPricingLines([lowered, raised], inventory, 0).map((entry) => entry.catalogDiscountRupees)).toEqual([7, 10]);
  });
});

describe("amount due and cash", () => {
  it("takes loyalty, returned items and the wallet off, and the quote when it agrees", () => {
    expect(computeAmountDue({ pricingTotalRupees: 1000, loyaltyRedeemValueRupees: 100, exchangeInTotalRupees: 300, walletPaymentRupees: 50 })).toEqual({
      billTotalRupees: 600,
      tenderDueRupees: 550,
    });
    expect(computeAmountDue({ pricingTotalRupees: 100, exchangeInTotalRupees: 300 }).billTotalRupees).toBe(0);
    const quote = { billTotalRupees: 99.99, tenderDueRupees: 89.99 };
    expect(computeAmountDue({ pricingTotalRupees: 100, quote })).toEqual({ billTotalRupees: 99.99, tenderDueRupees: 89.99 });
    expect(computeAmountDue({ pricingTotalRupees: 100, quote: { billTotalRupees: 90 } }).billTotalRupees).toBe(100);
    expect(computeAmountDue({ pricingTotalRupees: 100, quote, hasExchangeLines: true }).billTotalRupees).toBe(100);
  });

  it.each([
    { name: "goods out worth more", total: 1250, back: 450, points: 0, refund: 0 },
    { name: "goods back worth more", total: 450, back: 1250, points: 0, refund: 800 },
    { name: "goods back worth more, points used", total: 450, back: 1250, points: 50, refund: 850 },
    { name: "no exchange", total: 450, back: 0, points: 0, refund: 0 },
  ])("pays back an exchange's difference: $name", ({ total, back, points, refund }) => {
    expect(exchangeRefundRupees({ pricingTotalRupees: total, exchangeInTotalRupees: back, loyaltyRedeemValueRupees: points })).toBe(refund);
  });

  it("works out change and balance", () => {
    expect(computeCashTender(212, 500)).toEqual({ dueRupees: 212, receivedRupees: 500, changeRupees: 288, balanceDueRupees: 0 });
    expect(computeCashTender(212.4, 200)).toEqual({ dueRupees: 212.4, receivedRupees: 200, changeRupees: 0, balanceDueRupees: 12.4 });
  });

  it("settles the counter on the first offer that leaves something to pay", () => {
    const offers = [
      { offerId: "all", discountRupees: 200 },
      { offerId: "ten", discountRupees: 20 },
    ];
    expect(counterOfferChoice(offers, 200)).toBe("ten");
    expect(counterOfferChoice([{ offerId: "all", discountRupees: 199.999 }], 200)).toBeNull();
  });
});
