import { describe, expect, it } from "vitest";

import { isLinePricedPricing, parsePricingJson, pricingPayableRupees, type SalePricing, saleTotalPaise } from "./sale-pricing";

describe("parsePricingJson", () => {
  it("fills the defaults of a minimal snapshot", () => {
    expect(parsePricingJson({ subtotalRupees: 250, gstRupees: 0.05 })).toEqual({
      subtotalRupees: 250,
      discountRupees: 0,
      discountPercent: 0,
      discountBasis: "subtotal",
      taxableRupees: 250,
      gstRupees: 0.05,
      cgstRupees: 0.03,
      sgstRupees: 0.02,
      igstRupees: 0,
      taxIncluded: false,
      taxRatePercent: 0,
      roundOffRupees: 0,
      manualGstRupees: null,
    });
  });

  it.each<[string, unknown]>([
    ["a numeric text as the subtotal", { subtotalRupees: "250" }],
    ["no subtotal", { gstRupees: 5 }],
    ["text that is not JSON", "{not json"],
    ["a JSON array", "[1, 2]"],
    ["null", null],
  ])("rejects %s", (_, input) => {
    expect(parsePricingJson(input)).toBeNull();
  });

  it("reads JSON text, converts numeric texts and drops values of the wrong type", () => {
    const pricing = parsePricingJson(
      JSON.stringify({
        subtotalRupees: 100,
        taxableRupees: "84.75",
        gstRupees: "15.25",
        cgstRupees: 7.63,
        discountBasis: "weekly",
        supplyType: "OUTSIDE",
        taxIncluded: "true",
        manualGstRupees: "2.5",
        manualDiscountMode: "rupees",
        sellerGstin: 27,
        buyerGstin: "29AAGCB7383J1Z4",
        lineDiscountRupees: [1, "2.5", "x"],
        taxLines: [{ hsnSac: " 8708 10 99 ", qty: 2, taxRatePercent: "18" }, "junk"],
      }),
    );
    expect(pricing).toMatchObject({
      taxableRupees: 84.75,
      gstRupees: 15.25,
      cgstRupees: 7.63,
      sgstRupees: 7.62, // GST less the default CGST, not less the given one
      discountBasis: "subtotal",
      taxIncluded: false,
      manualGstRupees: 2.5,
      manualDiscountMode: "rupees",
      buyerGstin: "29AAGCB7383J1Z4",
      lineDiscountRupees: [1, 2.5, 0],
    });
    expect(pricing?.supplyType).toBeUndefined();
    expect(pricing?.sellerGstin).toBeUndefined();
    expect(pricing?.taxLines?.map((line) => [line.hsnSac, line.qty, line.taxRatePercent])).toEqual([
      ["87081099", 2, 18],
      ["00", 0, 0],
    ]);
  });

  it("trims UPI texts: blank ids are absent, blank names are null", () => {
    const pricing = parsePricingJson({
      subtotalRupees: 1,
      upiVpa: "  shop@okbank ",
      staffUpiId: "   ",
      upiPayeeName: "  ",
      upiQrLabel: " Scan to pay ",
    });
    expect(pricing?.upiVpa).toBe("shop@okbank");
    expect(pricing && "staffUpiId" in pricing).toBe(false);
    expect(pricing?.upiPayeeName).toBeNull();
    expect(pricing?.upiQrLabel).toBe("Scan to pay");
  });

  it("keeps split payments of known methods and the first offer's name", () => {
    const pricing = parsePricingJson({
      subtotalRupees: 1,
      splitPayments: [
        { method: "CASH", amountRupees: "40" },
        { method: "CARD", amountRupees: 10 },
        { method: "UPI", amountRupees: 60 },
      ],
      appliedOffers: [{ name: "Diwali 10%", discountRupees: 10 }],
      terminalPayment: { provider: "generic_bridge", reference: "R1", secret: "x" },
    });
    expect(pricing?.splitPayments).toEqual([
      { method: "CASH", amountRupees: 40 },
      { method: "UPI", amountRupees: 60 },
    ]);
    expect(pricing?.appliedOffers?.[0]?.name).toBe("Diwali 10%");
    expect(pricing?.terminalPayment).toEqual({ provider: "generic_bridge", reference: "R1" });
  });

  it("keeps the A4 particulars only when every field is within its limit", () => {
    const within = parsePricingJson({
      subtotalRupees: 1,
      gstA4Meta: { vehicleNo: " MH12AB1234 ", customerPan: "abcde1234f", placeOfSupplyStateCode: "7", station: "" },
    });
    expect(within?.gstA4Meta).toEqual({ vehicleNo: "MH12AB1234", customerPan: "ABCDE1234F", placeOfSupplyStateCode: "07" });
    const over = parsePricingJson({ subtotalRupees: 1, gstA4Meta: { vehicleNo: "X".repeat(21) } });
    expect(over?.gstA4Meta).toBeUndefined();
  });
});

function pricing(fields: Partial<SalePricing>): SalePricing {
  const parsed = parsePricingJson({ subtotalRupees: 0, ...fields });
  if (!parsed) throw new Error("fixture must parse");
  return parsed;
}

describe("pricingPayableRupees", () => {
  it.each<[string, Partial<SalePricing>, number]>([
    ["exclusive, discount on subtotal", { subtotalRupees: 200, discountRupees: 20, taxableRupees: 180, gstRupees: 32.4, roundOffRupees: -0.4 }, 212],
    ["inclusive, discount on subtotal", { subtotalRupees: 118, discountRupees: 18, taxableRupees: 84.75, gstRupees: 15.25, taxIncluded: true }, 100],
    ["exclusive, discount on total", { subtotalRupees: 200, discountRupees: 23.6, discountBasis: "total", taxableRupees: 200, gstRupees: 36, roundOffRupees: -0.4 }, 212],
    ["inclusive, discount on total", { subtotalRupees: 118, discountRupees: 18, discountBasis: "total", taxableRupees: 100, gstRupees: 18, taxIncluded: true }, 100],
    ["loyalty comes off", { subtotalRupees: 100, taxableRupees: 100, loyaltyRedeemValueRupees: 30 }, 70],
    ["never below zero", { subtotalRupees: 10, taxableRupees: 10, loyaltyRedeemValueRupees: 30 }, 0],
    ["line-priced, rupee store discount", { subtotalRupees: 90, afterCatalogDiscountRupees: 90, taxableRupees: 90, gstRupees: 4.5, manualDiscountMode: "rupees", storeDiscountRupees: 10, roundOffRupees: -0.5 }, 84],
    ["line-priced, percent store discount is already in the lines", { subtotalRupees: 90, afterCatalogDiscountRupees: 90, taxableRupees: 81, gstRupees: 4.05, manualDiscountMode: "percent", storeDiscountRupees: 9 }, 85.05],
    ["line-priced, manual rupees when no store discount is stored", { subtotalRupees: 50, taxLines: [], catalogDiscountRupees: 5, taxableRupees: 45, manualDiscountMode: "rupees", manualDiscountRupees: 5 }, 40],
  ])("%s", (_, fields, expected) => {
    expect(pricingPayableRupees(pricing(fields))).toBe(expected);
  });

  it("treats a snapshot with tax lines as line-priced", () => {
    const withLines = pricing({ subtotalRupees: 10, taxLines: [] });
    expect(isLinePricedPricing(withLines)).toBe(false);
    const parsed = parsePricingJson({ subtotalRupees: 10, taxLines: [{ hsnSac: "1", qty: 1 }] });
    expect(parsed && isLinePricedPricing(parsed)).toBe(true);
  });
});

describe("saleTotalPaise", () => {
  // Payable 100.25 by the snapshot; the plain line sum is 120.00.
  const linePriced = {
    subtotalRupees: 100.25,
    afterCatalogDiscountRupees: 100.25,
    catalogDiscountRupees: 19.75,
    taxableRupees: 100.25,
  };
  const plain = { subtotalRupees: 100.25, taxableRupees: 100.25 };
  const items = [{ qty: 2, priceRupees: 60 }];

  it.each<[string, object | null, string | number | undefined, string]>([
    ["stored 1 paisa above the payable is kept", plain, "10026", "10026"],
    ["stored 1 paisa below the payable is kept", plain, 10024, "10024"],
    ["stored 50 paise above gives the payable", plain, "10075", "10025"],
    ["stored 150 paise above is kept", plain, "10175", "10175"],
    ["stored below the payable gives the payable", plain, "9000", "10025"],
    ["stored equal to the undiscounted line sum of a line-priced bill gives the payable", linePriced, "12000", "10025"],
    ["stored 150 paise above a line-priced bill, not the line sum, is kept", linePriced, "10175", "10175"],
    ["no stored total gives the payable", plain, undefined, "10025"],
    ["no snapshot keeps the stored total (commas allowed)", null, "1,234", "1234"],
    ["no snapshot and no stored total gives the line sum", null, undefined, "12000"],
  ])("%s", (_, snapshot, totalPaise, expected) => {
    expect(saleTotalPaise({ pricingJson: snapshot ?? undefined, totalPaise, items })).toBe(expected);
  });

  it("reads lines from itemsJson before items", () => {
    expect(saleTotalPaise({ itemsJson: [{ qty: "1.5", priceRupees: "10" }], items })).toBe("1500");
  });

  it("falls back to the stored total and lines for a snapshot with a text subtotal", () => {
    expect(saleTotalPaise({ pricingJson: { subtotalRupees: "100" }, totalPaise: "777", items })).toBe("777");
  });

  // Bills charged with paise hidden before the round-off was recorded: the
  // customer paid the whole rupee, the snapshot says round-off 0.
  it.each<[string, number, string, string]>([
    ["₹105.75 charged ₹106", 105.75, "10600", "10600"],
    ["₹105.50 charged ₹106", 105.5, "10600", "10600"],
    ["₹105.25 charged ₹105", 105.25, "10500", "10500"],
    ["a stored whole rupee that is not the nearest one still gives the payable", 105.25, "10600", "10525"],
  ])("keeps the charged total of an old paise-hidden bill: %s", (_, payable, stored, expected) => {
    const snapshot = { subtotalRupees: payable, taxableRupees: payable };
    expect(saleTotalPaise({ pricingJson: snapshot, totalPaise: stored, items })).toBe(expected);
  });
});
