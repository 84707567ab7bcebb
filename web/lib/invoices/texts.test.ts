import { describe, expect, it } from "vitest";

import { invoiceKindLabel, invoiceKindTitle, lineDiscountHint, membershipDiscountLine } from "./bill-texts";
import { cartLineTitle, formatSizeLabel, isStandardSize, itemSearchHaystack, matchesSearch, variantHint } from "./item-texts";
import { invoicePageLayout, paperPageLayout, paperSizeLabel } from "./page-layout";

describe("item texts", () => {
  it.each([
    ["m", undefined, "Size m"],
    ["32", undefined, "Size 32"],
    ["@40", undefined, "Size @40"],
    ["Free", undefined, "Free"],
    ["X1", "model", "Model X1"],
    ["S", "grossWeight", "Gross wt S"],
    ["10", "shoeWidth", "Shoe Width 10"],
    ["  ", undefined, ""],
    ["6XL", undefined, "Size 6XL"],
  ])("formatSizeLabel(%j, %j) is %j", (size, axis, expected) => {
    expect(formatSizeLabel(size, axis)).toBe(expected);
  });

  it.each([
    ...["XXS", "xs", "S", "m", "L", "XL", "XXL", "XXXL", "2XL", "3xl", "4XL", "5XL", "7", "32", "9.5", " 42 "].map((size) => [size, true] as const),
    ...["6XL", "1XL", "XXXXL", "100", "32.55", "@40", "3.", "Free", "", "40-42"].map((size) => [size, false] as const),
  ])("isStandardSize(%j) is %s", (size, expected) => {
    expect(isStandardSize(size)).toBe(expected);
  });

  it("names lines and finds items by any of their texts", () => {
    expect(cartLineTitle({ productName: "Kurta", color: "Red", size: "XL" })).toBe("Kurta — Red — Size XL");
    expect(cartLineTitle({ name: " " })).toBe("Item");
    expect(variantHint({ productName: "Kurta", name: "Kurta long", barcode: "890" })).toBe("Kurta long");
    expect(variantHint({ productName: "Kurta", barcode: "890" })).toBe("890");
    const haystack = itemSearchHaystack({ productName: "Kurta", attributes: { material: "Silk" }, sellPaise: "129900" });
    expect(["silk kurta", "₹1,299", "1299.00", "material", ""].map((query) => matchesSearch(haystack, query))).toEqual([
      true,
      true,
      true,
      true,
      true,
    ]);
    expect(matchesSearch(haystack, "cotton")).toBe(false);
  });
});

describe("bill texts", () => {
  it("names kinds, line discounts and membership lines", () => {
    expect([invoiceKindLabel("RETAIL"), invoiceKindLabel("anything"), invoiceKindTitle("TAX")]).toEqual([
      "Retail",
      "Tax / GST",
      "Tax Invoice",
    ]);
    expect([lineDiscountHint(40, 2), lineDiscountHint(20, 1), lineDiscountHint(0.004, 1)]).toEqual([
      "Off ₹20.00/pc",
      "Off ₹20.00",
      null,
    ]);
    expect(membershipDiscountLine({ membershipDiscountLabel: " ", membershipName: "Gold" })).toBe("Membership discount · Gold");
    expect(membershipDiscountLine({})).toBe("Membership discount · Membership card");
  });
});

describe("page layouts", () => {
  it.each([
    ["58mm", undefined, "TAX", { width: "58mm", pageSize: "58mm auto", safeInsetMm: 3, barcodeHeight: 36, compact: true }],
    ["A4", 10, "RETAIL", { width: "190mm", pageSize: "A4 portrait", safeInsetMm: 0, compact: false }],
    ["A4_HALF", 30, "RETAIL", { width: "160mm", pageSize: "148mm 210mm", safeInsetMm: 3 }],
    ["A4_HALF", 10, "TAX", { width: "210mm", pageSize: "148mm 210mm" }],
    ["legal", undefined, "TAX", { width: "80mm", pageSize: "80mm auto" }],
  ])("%s with margin %s for %s", (paper, margin, kind, expected) => {
    expect(invoicePageLayout(paper, margin, kind)).toMatchObject(expected);
  });

  it("labels papers", () => {
    expect(["58mm", "A4_HALF", "x"].map(paperSizeLabel)).toEqual(["58mm thermal", "Half A4", "80mm thermal"]);
    expect(paperPageLayout("A4").marginMm).toBe(10);
  });
});
