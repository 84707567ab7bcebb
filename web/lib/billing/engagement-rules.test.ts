// The limits of the benefits a bill may take (points, wallet), the card
// number rule, what the membership panel offers, and the fee line the cart
// keeps for the membership choice.
import { describe, expect, it } from "vitest";

import type { CartLine } from "./cart";
import {
  type EngagementSummary,
  type MembershipProgramme,
  ENGAGEMENT_PANEL_TEXTS as T,
  billBenefitFields,
  giftCardCodeInput,
  giftCardLookupRefusal,
  loyaltyPointsToRedeem,
  maxWalletPaymentRupees,
  membershipCartLine,
  membershipCheckoutOf,
  membershipPanelView,
  membershipPreviewItems,
  normalizeMembershipCardNumber,
  toEngagementSummary,
  walletPaymentRupees,
  withMembershipLine,
} from "./engagement-rules";
import { MEMBERSHIP_LINE_ID } from "./line-amounts";

describe("wallet payment", () => {
  it.each([
    ["900 entered, balance 500, bill 300", 900, 500, 300, 300],
    ["entered below both", 120.5, 500, 300, 120.5],
    ["balance below the bill", 900, 250.25, 300, 250.25],
    ["paise rounded", 10.006, 500, 300, 10.01],
    ["negative entered", -50, 500, 300, 0],
    ["text that is no number", "abc", 500, 300, 0],
    ["a bill of 0", 100, 500, 0, 0],
  ])("%s -> %s", (_case, entered, balance, bill, expected) => {
    expect(walletPaymentRupees(entered, balance, bill)).toBe(expected);
  });

  it("uses at most the balance or the bill", () => {
    expect([maxWalletPaymentRupees(500, 300), maxWalletPaymentRupees(200, 300.5), maxWalletPaymentRupees(0, 300)]).toEqual([300, 200, 0]);
  });
});

describe("loyalty points", () => {
  it.each([
    [12.7, 100, 12],
    ["12.7", 100, 12],
    [500, 120, 120],
    [-3, 120, 0],
    ["", 120, 0],
    [0.9, 120, 0],
  ])("%s entered with %s in balance redeems %s", (entered, balance, expected) => {
    expect(loyaltyPointsToRedeem(entered, balance)).toBe(expected);
  });
});

describe("gift card and the benefits the quote and sale carry", () => {
  it("takes the code in upper case and looks it up only from 4 characters", () => {
    expect(giftCardCodeInput("gift-2025/a1")).toBe("GIFT-2025/A1");
    expect([giftCardLookupRefusal(" AB1 "), giftCardLookupRefusal("AB12")]).toEqual(["Enter at least 4 characters", null]);
  });

  it("sends each benefit only when above 0 or not blank", () => {
    const none = { loyaltyRedeemPoints: 0, walletPaymentRupees: 0, giftCardCode: "  ", membershipCheckout: null };
    expect(billBenefitFields(none)).toEqual({});
    const membershipCheckout = { action: "upgrade" as const, feeRupees: 1500 };
    expect(billBenefitFields({ loyaltyRedeemPoints: 12, walletPaymentRupees: 300, giftCardCode: " GC12 ", membershipCheckout })).toEqual({
      loyaltyRedeemPoints: 12,
      walletPaymentRupees: 300,
      giftCardCode: "GC12",
      membershipCheckout,
    });
  });
});

describe("membership card number", () => {
  it.each([
    [" ab 12 ", "AB12"],
    ["\tcd\n34 ef", "CD34EF"],
    ["x".repeat(45), "X".repeat(40)],
    ["   ", ""],
  ])("%j -> %j", (typed, expected) => {
    expect(normalizeMembershipCardNumber(typed)).toBe(expected);
  });
});

const PROGRAMME: MembershipProgramme = {
  enabled: true,
  yearlyFeePaise: 49_900,
  lifetimeFeePaise: "199900",
  yearlyName: "Silver",
  lifetimeName: "",
  settings: { physicalCard: { enabled: true, required: true } },
};

function member(status: string, type: "YEARLY" | "LIFETIME", cardNumber: string | null = null): EngagementSummary {
  return toEngagementSummary({ membership: { status, type, membershipNumber: "1001", cardNumber } });
}

const money = (rupees: number) => `₹${rupees.toFixed(2)}`;

describe("membership panel", () => {
  it.each([
    ["no programme", null, null, true, { kind: "no-programme" }],
    ["programme turned off", { enabled: false }, null, true, { kind: "off" }],
    ["lifetime member with a card", PROGRAMME, member("ACTIVE", "LIFETIME", "C9"), true, { kind: "lifetime-member", text: "Exclusive member #1001 · card C9 — discounts apply on this bill" }],
    ["lifetime member, card unknown", PROGRAMME, member("EXPIRING_SOON", "LIFETIME"), true, { kind: "lifetime-member", text: "Exclusive member #1001 — discounts apply on this bill" }],
    ["yearly member, lifetime not offered", { ...PROGRAMME, lifetimeFeePaise: null }, member("ACTIVE", "YEARLY"), true, { kind: "yearly-member", text: "Yearly member #1001 — member discount on this bill", upgrade: null, cardField: false }],
    ["yearly member without a card", PROGRAMME, member("ACTIVE", "YEARLY"), true, { kind: "yearly-member", text: "Yearly member #1001", upgrade: { feeRupees: 1500 }, cardField: true }],
    ["yearly member with a card", PROGRAMME, member("ACTIVE", "YEARLY", "C1"), true, { kind: "yearly-member", text: "Yearly member #1001", upgrade: { feeRupees: 1500 }, cardField: false }],
    ["expired member who qualifies", PROGRAMME, member("EXPIRED", "YEARLY"), true, { kind: "enrol", type: "YEARLY", label: "Add Silver (₹499.00)", feeRupees: 499, cardField: true }],
    ["non-member who does not qualify", PROGRAMME, null, false, { kind: "none" }],
    ["only lifetime offered", { ...PROGRAMME, yearlyFeePaise: null }, null, true, { kind: "enrol", type: "LIFETIME", label: "Add Exclusive membership (₹1,999.00)", feeRupees: 1999, cardField: true }],
  ] as const)("%s", (_case, programme, engagement, qualifies, expected) => {
    const fixed = (value: number) => (value === 1999 ? "₹1,999.00" : money(value));
    expect(membershipPanelView({ programme: programme as MembershipProgramme | null, engagement, qualifies, formatMoney: fixed })).toEqual(expected);
  });
});

describe("membership line", () => {
  const shirt: CartLine = { id: "l1", name: "Shirt", qty: 1, priceRupees: 500 };
  const returned: CartLine = { id: "r1", name: "Old shirt", qty: 1, priceRupees: 400, lineRole: "EXCHANGE_IN" };

  const yearly = member("ACTIVE", "YEARLY").membership;
  const expired = member("EXPIRED", "YEARLY").membership;
  it.each([
    ["enrol yearly", { mode: "enroll", type: "YEARLY", cardNumber: "" }, true, null, { name: "Silver", priceRupees: 499 }],
    ["enrol lifetime after an expired membership", { mode: "enroll", type: "LIFETIME", cardNumber: "" }, true, expired, { name: "Exclusive membership", priceRupees: 1999 }],
    ["upgrade a yearly member", { mode: "upgrade", type: "LIFETIME", cardNumber: "" }, true, yearly, { name: "Exclusive membership — upgrade", priceRupees: 1500 }],
    ["enrol someone already a member", { mode: "enroll", type: "YEARLY", cardNumber: "" }, true, yearly, null],
    ["upgrade someone who is not a member", { mode: "upgrade", type: "LIFETIME", cardNumber: "" }, true, null, null],
    ["upgrade a lifetime member", { mode: "upgrade", type: "LIFETIME", cardNumber: "" }, true, member("ACTIVE", "LIFETIME").membership, null],
    ["customer does not qualify", { mode: "enroll", type: "YEARLY", cardNumber: "" }, false, null, null],
    ["membership off", { mode: "off", type: "YEARLY", cardNumber: "" }, true, null, null],
  ] as const)("%s", (_case, choice, qualifies, standing, expected) => {
    const line = membershipCartLine({ programme: PROGRAMME, choice, qualifies, member: standing });
    expect(line ? { name: line.name, priceRupees: line.priceRupees } : null).toEqual(expected);
    if (line) expect(line).toMatchObject({ id: MEMBERSHIP_LINE_ID, qty: 1, itemKind: "SERVICE", skipBillDiscounts: true });
  });

  it("is kept before returned items, replaced when the fee changes, removed when off, and left alone otherwise", () => {
    const enrol = membershipCartLine({ programme: PROGRAMME, choice: { mode: "enroll", type: "YEARLY", cardNumber: "" }, qualifies: true, member: null });
    const upgrade = membershipCartLine({ programme: PROGRAMME, choice: { mode: "upgrade", type: "LIFETIME", cardNumber: "" }, qualifies: true, member: yearly });
    const added = withMembershipLine([shirt, returned], enrol);
    expect(added.map((line) => line.id)).toEqual(["l1", MEMBERSHIP_LINE_ID, "r1"]);
    expect(withMembershipLine(added, { ...enrol! })).toBe(added);
    expect(withMembershipLine(added, upgrade).find((line) => line.id === MEMBERSHIP_LINE_ID)?.priceRupees).toBe(1500);
    expect(withMembershipLine(added, null).map((line) => line.id)).toEqual(["l1", "r1"]);
    const plain = [shirt];
    expect(withMembershipLine(plain, null)).toBe(plain);
  });

  it("tells checkout the action, the type only on enrolment, the fee and the normalised card", () => {
    const enrol = { mode: "enroll", type: "YEARLY", cardNumber: " ab 12 " } as const;
    const line = membershipCartLine({ programme: PROGRAMME, choice: enrol, qualifies: true, member: null });
    expect(membershipCheckoutOf(line, enrol)).toEqual({ action: "enroll", type: "YEARLY", feeRupees: 499, cardNumber: "AB12" });
    const upgrade = { mode: "upgrade", type: "LIFETIME", cardNumber: "" } as const;
    const upgradeLine = membershipCartLine({ programme: PROGRAMME, choice: upgrade, qualifies: true, member: yearly });
    expect(membershipCheckoutOf(upgradeLine, upgrade)).toEqual({ action: "upgrade", feeRupees: 1500 });
    expect(membershipCheckoutOf(null, enrol)).toBeNull();
  });
});

describe("membership preview items", () => {
  it("sends each product line at its total after catalogue and offer discounts, without the fee line", () => {
    const saleLines: CartLine[] = [
      { id: "a", name: "A", qty: 2, priceRupees: 100, inventoryItemId: "inv-a" },
      { id: MEMBERSHIP_LINE_ID, name: "Silver", qty: 1, priceRupees: 499, skipBillDiscounts: true },
      { id: "b", name: "B", qty: 1, priceRupees: 300, productId: "p-b" },
    ];
    const items = membershipPreviewItems({
      saleLines,
      pricingLines: [
        { qty: 2, priceRupees: 100, catalogDiscountRupees: 20, gstRatePercent: 0 },
        { qty: 1, priceRupees: 499, catalogDiscountRupees: 0, gstRatePercent: 0, skipBillDiscounts: true },
        { qty: 1, priceRupees: 300, catalogDiscountRupees: 0, gstRatePercent: 0 },
      ],
      offerDiscountRupees: 0,
      offerLineDiscountRupees: [10, 0, 30],
      invoiceKind: "TAX",
    });
    expect(items).toEqual([
      { qty: 2, priceRupees: 100, lineTotalRupees: 170, inventoryItemId: "inv-a" },
      { qty: 1, priceRupees: 300, lineTotalRupees: 270, productId: "p-b" },
    ]);
  });
});

describe("engagement answer", () => {
  it("fills what is missing and never reads a negative or fractional balance", () => {
    const summary = toEngagementSummary({ loyalty: { enabled: true, balancePoints: "12.9" }, wallet: { enabled: true, balanceRupees: -5 } });
    expect(summary.membership.status).toBe("NONE");
    expect([summary.loyalty.balancePoints, summary.wallet.balanceRupees, summary.giftCards]).toEqual([12, 0, []]);
    expect(T.giftCards(summary.giftCards.length)).toBe("0 gift cards");
  });
});
