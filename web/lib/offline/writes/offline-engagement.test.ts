// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../sync/sync-engine", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../sync/sync-engine")>()),
  runSync: vi.fn(async () => undefined),
}));

import { getLocalDb } from "../store/local-db";
import type { JsonObject } from "../store/local-db-types";
import {
  type CustomerEngagement,
  type MembershipRulesSnapshot,
  type PreviewLine,
  ENGAGEMENT_TEXTS,
  buildCustomerSalesStats,
  computeOfflineMembershipPreview,
  listLocalCustomersPage,
  lookupLocalCustomerByGiftCardCode,
  lookupLocalCustomerByMembershipNumber,
  membershipDiscountHint,
  resolveLocalCustomerEngagement,
  sellMembershipOffline,
} from "./offline-engagement";
import { FISCAL_YEAR, MEMBERSHIP_SETTINGS, SHOP_ORG, seedShop, storedRow } from "./offline-fixtures";

const DAY_MS = 86_400_000;

function rules(changes: Partial<MembershipRulesSnapshot> = {}): MembershipRulesSnapshot {
  return {
    membershipId: "m-1",
    type: "YEARLY",
    name: "Gold club",
    discountKind: "PERCENT_DISCOUNT",
    discountStackMode: "ADD_ON",
    discountPercentBasisPoints: 1000,
    discountValuePaise: "0",
    benefitScope: "ENTIRE_BILL",
    scopeIds: [],
    benefitScopeConfig: {
      includeCategoryIds: [],
      includeProductIds: [],
      includeInventoryItemIds: [],
      excludeCategoryIds: [],
      excludeProductIds: [],
      excludeInventoryItemIds: [],
    },
    ...changes,
  };
}

function memberEngagement(snapshot: MembershipRulesSnapshot | null, status = "ACTIVE"): CustomerEngagement {
  const base = resolveLocalCustomerEngagement(null, MEMBERSHIP_SETTINGS);
  return {
    ...base,
    membership: { ...base.membership, status: status as CustomerEngagement["membership"]["status"], membershipId: "m-1", rulesSnapshot: snapshot },
  };
}

function line(priceRupees: number, changes: Partial<PreviewLine> = {}): PreviewLine {
  return { qty: 1, priceRupees, ...changes };
}

function memberCustomer(id: string, membership: JsonObject, changes: JsonObject = {}): JsonObject {
  return { id, name: id, phone: null, offlineEngagement: { membership }, ...changes };
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the membership discount preview", () => {
  const excludeCap = rules({
    benefitScope: "ENTIRE_BILL_EXCLUDE",
    benefitScopeConfig: { ...rules().benefitScopeConfig, excludeInventoryItemIds: ["item-cap"] },
  });
  const shirtsOnly = rules({
    benefitScope: "CATEGORY",
    benefitScopeConfig: { ...rules().benefitScopeConfig, includeCategoryIds: ["shirts"] },
  });

  it.each<[string, MembershipRulesSnapshot | null, string, PreviewLine[], number, number[]]>([
    ["10 % add-on over ₹100 and ₹50", rules(), "ACTIVE", [line(100), line(50)], 15, [10, 5]],
    ["a fixed ₹100 on a ₹60 bill", rules({ discountKind: "FIXED_DISCOUNT", discountValuePaise: "10000" }), "ACTIVE", [line(60)], 60, [60]],
    [
      "a fixed ₹10 over three equal lines",
      rules({ discountKind: "FIXED_DISCOUNT", discountValuePaise: "1000" }),
      "EXPIRING_SOON",
      [line(100), line(100), line(100)],
      10,
      [3.33, 3.33, 3.34],
    ],
    ["an expired membership", rules(), "EXPIRED", [line(100)], 0, [0]],
    ["a membership without rules", null, "ACTIVE", [line(100)], 0, [0]],
    ["an excluded item", excludeCap, "ACTIVE", [line(100), line(40, { inventoryItemId: "item-cap" })], 10, [10, 0]],
    ["a category taken from the item", shirtsOnly, "ACTIVE", [line(200, { inventoryItemId: "item-shirt" }), line(100)], 20, [20, 0]],
    ["add-on over the line total", rules(), "ACTIVE", [line(100, { lineTotalRupees: 90 })], 9, [9]],
    ["flat over the rate", rules({ discountStackMode: "FLAT" }), "ACTIVE", [line(100, { lineTotalRupees: 90 })], 10, [10]],
  ])("%s", (_case, snapshot, status, lines, total, perLine) => {
    const inventory = new Map<string, JsonObject>([["item-shirt", { id: "item-shirt", sectorMeta: { category: "shirts" } }]]);
    const preview = computeOfflineMembershipPreview(memberEngagement(snapshot, status), lines, inventory);
    expect(preview).toEqual({ membershipDiscountRupees: total, lineDiscountRupees: perLine });
  });

  it.each<[Partial<MembershipRulesSnapshot>, string | null]>([
    [{}, "10% off add-on"],
    [{ discountPercentBasisPoints: 1250, discountStackMode: "FLAT" }, "12.5% off flat on rate"],
    [{ discountKind: "FIXED_DISCOUNT", discountValuePaise: "5050" }, "₹50.5 off add-on"],
    [{ discountKind: null }, null],
    [{ discountPercentBasisPoints: 0 }, null],
  ])("membershipDiscountHint(%j) is %j", (changes, expected) => {
    expect(membershipDiscountHint(rules(changes))).toBe(expected);
  });
});

describe("the local customer list and lookups", () => {
  const yearly = { status: "ACTIVE", membershipId: "m-y", membershipNumber: "P-GOLD01", cardNumber: "CARD-77", type: "YEARLY" };
  const lifetime = { status: "EXPIRING_SOON", membershipId: "m-l", membershipNumber: "P-LIFE02", type: "LIFETIME" };
  const customers: JsonObject[] = [
    memberCustomer("c-yearly", yearly, { name: "Asha", phone: "+91 98765 43210" }),
    memberCustomer("c-life", lifetime, { name: "Bina", offlineEngagement: { membership: lifetime, giftCards: [{ codeLast4: "9F2A" }] } }),
    memberCustomer("c-gone", { status: "EXPIRED", membershipId: "m-x", type: "YEARLY" }, { name: "Chetan" }),
    { id: "c-plain", name: "Dev", phone: "9123456780", gstin: "27ABCDE1234F1Z5" },
  ];
  const sales: JsonObject[] = [
    { id: "s1", customerId: "c-plain", totalPaise: "50000", createdAt: "2025-06-02T10:00:00Z" },
    { id: "s2", customerId: "c-plain", totalPaise: "25000", createdAt: "2025-06-03T10:00:00Z" },
    { id: "s3", customerId: "c-yearly", totalPaise: "90000", createdAt: "2025-06-01T10:00:00Z" },
    { id: "s4", customerId: "c-yearly", totalPaise: "99999", status: "VOID", createdAt: "2025-06-05T10:00:00Z" },
  ];
  const salesStats = buildCustomerSalesStats(sales);
  const ids = (query: Partial<Parameters<typeof listLocalCustomersPage>[1]>) =>
    listLocalCustomersPage(customers, { salesStats, invoiceSettings: MEMBERSHIP_SETTINGS, ...query }).items.map((row) => row.id);

  it.each<[string, Partial<Parameters<typeof listLocalCustomersPage>[1]>, string[]]>([
    ["members, newest sale first", { membership: "members" }, ["c-yearly", "c-life"]],
    ["yearly members", { membership: "yearly" }, ["c-yearly"]],
    ["lifetime members", { membership: "lifetime" }, ["c-life"]],
    ["non-members", { membership: "none", sort: "name", sortDir: "asc" }, ["c-gone", "c-plain"]],
    ["with bills by amount", { spendFilter: "with_bills", sort: "amount" }, ["c-yearly", "c-plain"]],
    ["without bills by name", { spendFilter: "without_bills", sort: "name", sortDir: "asc" }, ["c-life", "c-gone"]],
    ["by bill count", { sort: "bills" }, ["c-plain", "c-yearly", "c-gone", "c-life"]],
    ["a phone fragment", { q: "98765" }, ["c-yearly"]],
    ["a membership number", { q: "p-life" }, ["c-life"]],
    ["a GSTIN fragment", { q: "abcde" }, ["c-plain"]],
    ["the page after a cursor", { sort: "name", sortDir: "asc", limit: 2, cursor: "c-life" }, ["c-gone", "c-plain"]],
  ])("lists %s", (_case, query, expected) => {
    expect(ids(query)).toEqual(expected);
  });

  it("pages with a cursor and shows spend, counts and active memberships", () => {
    const page = listLocalCustomersPage(customers, { salesStats, invoiceSettings: MEMBERSHIP_SETTINGS, sort: "name", sortDir: "asc", limit: 2 });
    expect([page.items.map((row) => row.id), page.hasMore, page.nextCursor]).toEqual([["c-yearly", "c-life"], true, "c-life"]);
    expect(page.items[0]).toMatchObject({
      totalSpendPaise: "90000",
      _count: { sales: 1 },
      activeMembership: { id: "m-y", type: "YEARLY", membershipNumber: "P-GOLD01", cardNumber: "CARD-77" },
    });
  });

  it("looks customers up by membership or card number and by gift card", () => {
    expect(lookupLocalCustomerByMembershipNumber(customers, " p-gold01 ", MEMBERSHIP_SETTINGS)?.id).toBe("c-yearly");
    expect(lookupLocalCustomerByMembershipNumber(customers, "card-77", MEMBERSHIP_SETTINGS)?.id).toBe("c-yearly");
    expect(lookupLocalCustomerByMembershipNumber(customers, "  ", MEMBERSHIP_SETTINGS)).toBeNull();
    expect(lookupLocalCustomerByGiftCardCode(customers, "GC-1234-9f2a")?.id).toBe("c-life");
    expect(lookupLocalCustomerByGiftCardCode(customers, "GC-0000")).toBeNull();
  });
});

describe("selling a membership offline", () => {
  beforeEach(async () => {
    await seedShop();
  });

  it("enrols with a retail bill of the fee and no tax, and an active engagement on the customer", async () => {
    const sold = await sellMembershipOffline(SHOP_ORG, { customerId: "cust-asha", type: "YEARLY", action: "enroll", feeRupees: 499 });
    expect(sold.billNumber).toBe(`RTL/${FISCAL_YEAR}/0001`);
    const sale = await storedRow("sales", sold.sale.id);
    expect(sale).toMatchObject({
      invoiceKind: "RETAIL",
      taxRatePercent: 0,
      taxIncluded: false,
      totalPaise: "49900",
      notes: "Membership enrollment — Gold club",
      membershipCheckout: { action: "enroll", type: "YEARLY", feeRupees: 499, cardNumber: null },
      items: [{ name: "Gold club", qty: 1, priceRupees: 499, itemKind: "SERVICE" }],
    });
    const customer = await storedRow("customers", "cust-asha");
    const engagement = resolveLocalCustomerEngagement(customer, MEMBERSHIP_SETTINGS);
    expect(engagement.membership).toMatchObject({
      status: "ACTIVE",
      type: "YEARLY",
      membershipNumber: sold.membershipNumber,
      discountLabel: "10% off add-on",
      isLifetime: false,
    });
    expect(sold.membershipNumber).toMatch(/^P-[0-9A-F]{8}$/);
    expect(Date.parse(engagement.membership.expiresAt ?? "") - Date.now()).toBeGreaterThan(364 * DAY_MS);

    await expect(sellMembershipOffline(SHOP_ORG, { customerId: "cust-asha", action: "enroll", feeRupees: 499 })).rejects.toThrow(
      ENGAGEMENT_TEXTS.alreadyMember,
    );
  });

  it.each([
    ["expires in 10 days: extends from that expiry", 10, 10 + 365],
    ["expired last month: extends from now", -30, 365],
  ])("renews a yearly membership that %s", async (_case, daysLeft, daysAfterRenewal) => {
    const expiresAt = new Date(Date.now() + daysLeft * DAY_MS).toISOString();
    const membership = { status: daysLeft > 0 ? "ACTIVE" : "EXPIRED", membershipId: "m-1", membershipNumber: "P-OLD", type: "YEARLY", expiresAt };
    await getLocalDb().putOne("customers", { id: "cust-ravi", orgId: SHOP_ORG, data: memberCustomer("cust-ravi", membership) });
    const sold = await sellMembershipOffline(SHOP_ORG, { customerId: "cust-ravi", action: "renew", feeRupees: 299 });
    expect(sold.membershipNumber).toBe("P-OLD");
    const renewed = resolveLocalCustomerEngagement(await storedRow("customers", "cust-ravi"), MEMBERSHIP_SETTINGS).membership;
    const days = (Date.parse(renewed.expiresAt ?? "") - Date.now()) / DAY_MS;
    expect(days).toBeCloseTo(daysAfterRenewal, 1);
    expect((await storedRow("sales", sold.sale.id))?.notes).toBe("Membership renewal — Gold club");
  });

  it.each<[string, () => Promise<unknown>, string]>([
    ["an unknown customer", () => sellMembershipOffline(SHOP_ORG, { customerId: "nobody", action: "enroll" }), ENGAGEMENT_TEXTS.customerNotFound],
    ["a renewal without a membership", () => sellMembershipOffline(SHOP_ORG, { customerId: "cust-asha", action: "renew" }), ENGAGEMENT_TEXTS.activeMembershipRequired],
  ])("refuses %s", async (_case, sell, message) => {
    await expect(sell()).rejects.toThrow(message);
  });

  it("refuses when the programme is off, and renewing a lifetime membership", async () => {
    const lifetime = { status: "ACTIVE", membershipId: "m-l", type: "LIFETIME" };
    await getLocalDb().putOne("customers", { id: "c-life", orgId: SHOP_ORG, data: memberCustomer("c-life", lifetime) });
    await expect(sellMembershipOffline(SHOP_ORG, { customerId: "c-life", action: "renew" })).rejects.toThrow(ENGAGEMENT_TEXTS.lifetimeCannotRenew);
    await seedShop({}, { invoiceSettings: {} });
    await expect(sellMembershipOffline(SHOP_ORG, { customerId: "cust-asha", action: "enroll" })).rejects.toThrow(ENGAGEMENT_TEXTS.programNotEnabled);
  });

  it.each([
    ["an enrolment", { customerId: "cust-asha", action: "enroll" }, "49900"],
    ["an enrolment typed free", { customerId: "cust-asha", action: "enroll", feeRupees: 0 }, "0"],
  ])("bills %s without a fee at the programme's fee, and one given as 0 free", async (_case, input, totalPaise) => {
    const sold = await sellMembershipOffline(SHOP_ORG, input);
    expect(await storedRow("sales", sold.sale.id)).toMatchObject({ totalPaise });
  });

  it("bills a renewal without a fee at the programme's renewal fee", async () => {
    const membership = { status: "ACTIVE", membershipId: "m-1", membershipNumber: "P-OLD", type: "YEARLY", expiresAt: new Date(Date.now() + 5 * DAY_MS).toISOString() };
    await getLocalDb().putOne("customers", { id: "cust-ravi", orgId: SHOP_ORG, data: memberCustomer("cust-ravi", membership) });
    const sold = await sellMembershipOffline(SHOP_ORG, { customerId: "cust-ravi", action: "renew", feeRupees: null });
    expect(await storedRow("sales", sold.sale.id)).toMatchObject({ totalPaise: "29900" });
  });

  it("keeps what a pull changed on the customer while the membership bill was being written", async () => {
    const db = getLocalDb();
    const commitWrite = db.commitWrite.bind(db);
    // The server's newer record of the customer lands between the first read and the bill's write.
    const pullMeanwhile = vi.spyOn(db, "commitWrite").mockImplementation(async (orgId, plan) => {
      if (plan.writes.includes("sales")) {
        const pulled = { ...(await storedRow("customers", "cust-asha")), name: "Asha Verma Rao", phone: "9000000009" };
        await db.putOne("customers", { id: "cust-asha", orgId: SHOP_ORG, data: pulled });
      }
      return commitWrite(orgId, plan);
    });
    const sold = await sellMembershipOffline(SHOP_ORG, { customerId: "cust-asha", type: "YEARLY", action: "enroll", feeRupees: 499 }).finally(() =>
      pullMeanwhile.mockRestore(),
    );

    const customer = await storedRow("customers", "cust-asha");
    expect(customer).toMatchObject({ name: "Asha Verma Rao", phone: "9000000009" });
    expect(resolveLocalCustomerEngagement(customer, MEMBERSHIP_SETTINGS).membership).toMatchObject({
      status: "ACTIVE",
      membershipNumber: sold.membershipNumber,
    });
  });

  it("decides two sales made at once on the customer as each bill finds it", async () => {
    // Both sales read the customer before either bill is written.
    const enrolments = await Promise.allSettled(
      ["mem-a", "mem-b"].map((clientId) => sellMembershipOffline(SHOP_ORG, { customerId: "cust-asha", action: "enroll", feeRupees: 499, clientId })),
    );
    expect(enrolments.map((settled) => settled.status).sort()).toEqual(["fulfilled", "rejected"]);
    expect(enrolments.find((settled) => settled.status === "rejected")).toMatchObject({ reason: new Error(ENGAGEMENT_TEXTS.alreadyMember) });
    const [sold] = enrolments.flatMap((settled) => (settled.status === "fulfilled" ? [settled.value] : []));
    expect((await getLocalDb().getAll<JsonObject>("sales", SHOP_ORG)).map((sale) => sale.id)).toEqual([sold?.sale.id]);
    expect(await getLocalDb().getAll("outbox", SHOP_ORG)).toHaveLength(1);
    const enrolled = resolveLocalCustomerEngagement(await storedRow("customers", "cust-asha"), MEMBERSHIP_SETTINGS).membership;
    expect(enrolled.membershipNumber).toBe(sold?.membershipNumber);

    // Two renewals at once: each extends what the other left.
    const renewals = await Promise.all(
      ["ren-a", "ren-b"].map((clientId) => sellMembershipOffline(SHOP_ORG, { customerId: "cust-asha", action: "renew", feeRupees: 299, clientId })),
    );
    const renewed = resolveLocalCustomerEngagement(await storedRow("customers", "cust-asha"), MEMBERSHIP_SETTINGS).membership;
    expect(Date.parse(renewed.expiresAt ?? "") - Date.parse(enrolled.expiresAt ?? "")).toBe(2 * 365 * DAY_MS);
    expect(renewals.map((renewal) => renewal.membership.id)).toEqual([enrolled.membershipId, enrolled.membershipId]);
  });

  it("asked twice with one client id sells one membership", async () => {
    const input = { customerId: "cust-asha", action: "enroll", feeRupees: 499, clientId: "mem-sale-1" };
    const first = await sellMembershipOffline(SHOP_ORG, input);
    const second = await sellMembershipOffline(SHOP_ORG, input);
    expect(second).toEqual(first);
    expect(await getLocalDb().getAll("sales", SHOP_ORG)).toHaveLength(1);
  });
});
