import { describe, expect, it } from "vitest";

import { assertValidUpiVpa, buildUpiPayUri, isValidUpiVpa, shouldShowUpiQr } from "./upi";

describe("UPI ids", () => {
  it.each([
    ["shop.name-1_x@okbank", true],
    ["  shop@ybl  ", true],
    ["a@ybl", false], // the handle needs 2 characters
    ["shop@y", false],
    ["shop@ok-bank", false],
    ["shop ltd@ybl", false],
    ["shopybl", false],
    ["", false],
  ])("isValidUpiVpa(%j) = %s", (text, expected) => {
    expect(isValidUpiVpa(text)).toBe(expected);
  });

  it.each([
    ["  shop@okbank ", "shop@okbank"],
    ["upi://pay?pa=shop%40okbank&pn=Shop&am=10.00", "shop@okbank"],
    ["UPI://pay?pn=Shop&pa=shop@okbank", "shop@okbank"],
    ["+91 98765 43210@ybl", "9876543210@ybl"],
    ["919876543210@ybl", "9876543210@ybl"],
    ["9198765432@ybl", "9198765432@ybl"], // only 91 in front of ten more digits is a country code
    ["98765 43210 @paytm", "9876543210@paytm"],
  ])("assertValidUpiVpa(%j) = %s", (text, expected) => {
    expect(assertValidUpiVpa(text)).toBe(expected);
  });

  it.each(["shopokbank", "upi://pay?pn=Shop", "", "sh@p@bank"])("refuses %j", (text) => {
    expect(() => assertValidUpiVpa(text)).toThrow("Enter a valid UPI ID like name@bank");
  });

  it.each<[Parameters<typeof shouldShowUpiQr>[0], boolean]>([
    [{ vpa: "shop@okbank" }, true],
    [{ vpa: "shop@okbank", branchAllowsQr: false }, false],
    [{ vpa: "shop@okbank", branchAllowsQr: false, savedShowFlag: true }, true],
    [{ vpa: "shop@okbank", savedShowFlag: false }, false],
    [{ vpa: "not a vpa", savedShowFlag: true }, false],
  ])("shouldShowUpiQr(%j) = %s", (choice, expected) => {
    expect(shouldShowUpiQr(choice)).toBe(expected);
  });
});

describe("buildUpiPayUri", () => {
  it("encodes every value and keeps the order pa, pn, am, cu, tn", () => {
    expect(
      buildUpiPayUri({ vpa: "  shop@okbank ", payeeName: " Shree Traders ", amountRupees: 105.5, note: " Bill INV/25-26/0007 " }),
    ).toBe("upi://pay?pa=shop%40okbank&pn=Shree%20Traders&am=105.50&cu=INR&tn=Bill%20INV%2F25-26%2F0007");
  });

  it.each([0, -5, Number.NaN, null, undefined])("leaves the amount out for %s", (amountRupees) => {
    expect(buildUpiPayUri({ vpa: "shop@okbank", amountRupees })).toBe("upi://pay?pa=shop%40okbank&cu=INR");
  });

  it("reads back through URL parsing", () => {
    const link = new URL(buildUpiPayUri({ vpa: "shop@okbank", payeeName: "A & B", note: "x=1&y" }));
    expect(link.searchParams.get("pn")).toBe("A & B");
    expect(link.searchParams.get("tn")).toBe("x=1&y");
  });
});
