import { describe, expect, it } from "vitest";

import {
  customerEditBody,
  engagementGate,
  giftCardLine,
  ledgerLine,
  loyaltyBalance,
  membershipCard,
  membershipBillSubPath,
  membershipFeeToSend,
  membershipSellBody,
  topUpAmount,
  walletCard,
  type EngagementMembership,
} from "./customer-profile";

const RIGHTS = { canCreate: true, canRenew: true };
const PROGRAM = { enabled: true, enrollFeeRupees: 499, lifetimeFeeRupees: 1999, renewFeeRupees: 299 };

describe("the membership card", () => {
  const member = (changes: EngagementMembership): EngagementMembership => ({
    membershipId: "m-1",
    membershipNumber: "1001",
    status: "ACTIVE",
    isLifetime: false,
    expiresAt: "2099-03-31T18:29:59.000Z",
    ...changes,
  });

  it.each<[string, EngagementMembership | null, typeof RIGHTS, Record<string, unknown>]>([
    ["no membership offers enrolment with the right", null, RIGHTS, { kind: "none", canEnroll: true }],
    ["no membership, no right", { status: "NONE" }, { canCreate: false, canRenew: true }, { kind: "none", canEnroll: false }],
    ["an active yearly one renews", member({}), RIGHTS, { status: "ACTIVE", tone: "default", canRenew: true, term: "Expires 31 Mar 2099" }],
    ["expiring soon renews", member({ status: "EXPIRING_SOON" }), RIGHTS, { status: "EXPIRING SOON", tone: "secondary", canRenew: true }],
    ["a lifetime one never renews", member({ isLifetime: true, expiresAt: null }), RIGHTS, { canRenew: false, term: "Lifetime membership" }],
    ["an expired one does not renew", member({ status: "EXPIRED" }), RIGHTS, { tone: "destructive", canRenew: false }],
    ["without an id it does not renew", member({ membershipId: null }), RIGHTS, { canRenew: false }],
    ["without the renew right it does not renew", member({}), { canCreate: true, canRenew: false }, { canRenew: false }],
    ["an unknown status reads outlined", member({ status: "PAUSED" }), RIGHTS, { tone: "outline", canRenew: false }],
  ])("%s", (_case, membership, rights, expected) => {
    expect(membershipCard(membership, rights)).toMatchObject(expected);
  });
});

describe("the membership sale", () => {
  it.each<[string, string, "enroll" | "renew", "YEARLY" | "LIFETIME", number | null | "invalid"]>([
    ["a blank fee takes the enrolment fee", "", "enroll", "YEARLY", 499],
    ["a blank lifetime fee takes the lifetime fee", " ", "enroll", "LIFETIME", 1999],
    ["a blank renewal takes the renewal fee", "", "renew", "YEARLY", 299],
    ["a typed 0 sells free", "0", "enroll", "YEARLY", 0],
    ["a typed fee is kept", "350.5", "enroll", "YEARLY", 350.5],
    ["a negative fee is refused", "-5", "enroll", "YEARLY", "invalid"],
  ])("%s", (_case, typed, action, type, fee) => {
    expect(membershipFeeToSend(typed, PROGRAM, action, type)).toBe(fee);
  });

  it("opens the bill that sold it on the page of its kind", () => {
    expect(membershipBillSubPath("s 1", "RETAIL")).toBe("/invoices/retail/s%201");
    expect(membershipBillSubPath("s-2", "TAX")).toBe("/invoices/s-2");
  });

  it("leaves the fee to the server when the programme names none, and renews a year", () => {
    expect(membershipFeeToSend("", { enabled: true }, "enroll", "YEARLY")).toBeNull();
    expect(membershipSellBody("c-1", "enroll", "LIFETIME", null)).toEqual({ customerId: "c-1", type: "LIFETIME", action: "enroll", paymentMethod: "CASH" });
    expect(membershipSellBody("c-1", "renew", "LIFETIME", 299, "m-1")).toEqual({
      customerId: "c-1",
      type: "YEARLY",
      action: "renew",
      membershipId: "m-1",
      extendDays: 365,
      feeRupees: 299,
      paymentMethod: "CASH",
    });
  });
});

describe("loyalty, wallet and gift cards", () => {
  it.each([
    [{ id: "1", type: "EARN_BONUS", createdAt: "2025-01-08T07:00:00.000Z", description: "Invoice 9", points: 150, balanceAfter: 150 }, { title: "Earn Bonus", points: "+150", tone: "positive", balance: "Bal 150" }],
    [{ id: "2", type: "REDEEM", createdAt: "2025-01-08T07:00:00.000Z", description: null, points: -30, balanceAfter: 120 }, { title: "Redeem", points: "-30", tone: "negative" }],
    [{ id: "3", type: "ADJUST", createdAt: "2025-01-08T07:00:00.000Z", points: 0, balanceAfter: 120 }, { points: "+0", tone: "zero" }],
  ])("ledger entry %#", (entry, expected) => {
    expect(ledgerLine(entry)).toMatchObject(expected);
  });

  it("writes the ledger time with its description", () => {
    const line = ledgerLine({ id: "1", type: "EARN", createdAt: "2025-01-08T07:00:00.000Z", description: "Invoice 9", points: 1, balanceAfter: 1 });
    expect(line.when).toMatch(/ · Invoice 9$/);
  });

  it("groups points en-IN and shows the redeem value only above 0", () => {
    expect(loyaltyBalance({ balancePoints: 123456, redeemValueRupees: 12.5 })).toEqual({ points: "1,23,456 pts", approx: "≈ ₹12.5" });
    expect(loyaltyBalance({ balancePoints: 5, redeemValueRupees: 0 }).approx).toBeNull();
  });

  it.each([
    [{ enabled: true, isActive: true, balancePaise: "50000" }, true, { active: true, balance: "₹500", canTopUp: true }],
    [{ enabled: true, isActive: false, balancePaise: "50000" }, true, { active: false }],
    [{ enabled: false, isActive: true }, true, { active: false }],
    [null, true, { active: false }],
  ])("wallet %#", (wallet, canTopUp, expected) => {
    expect(walletCard(wallet, canTopUp)).toEqual(expected);
  });

  it.each([
    ["", null],
    ["0", null],
    ["-1", null],
    ["abc", null],
    ["500", 500],
    ["10.555", 10.56],
  ])("top-up amount %j", (text, amount) => {
    expect(topUpAmount(text)).toBe(amount);
  });

  it.each([
    ["ACTIVE", "default"],
    ["PARTIALLY_USED", "default"],
    ["FULLY_USED", "secondary"],
    ["EXPIRED", "secondary"],
    ["CANCELLED", "destructive"],
  ])("gift card %s is %s", (status, tone) => {
    expect(giftCardLine({ id: "g", codeLast4: "5/A1", status, balancePaise: "100000" })).toMatchObject({ code: "•••• 5/A1", tone, balance: "₹1,000" });
  });

  it("gates a card by module, then view right", () => {
    expect([engagementGate(false, true), engagementGate(true, false), engagementGate(true, true)]).toEqual(["hidden", "denied", "shown"]);
  });

  it("sends trimmed name and null for a blank phone or GSTIN", () => {
    expect(customerEditBody({ name: "  Kiran ", phone: "", gstin: " 27aapfu0939f1zv " })).toEqual({ name: "Kiran", phone: null, gstin: "27AAPFU0939F1ZV" });
  });
});
