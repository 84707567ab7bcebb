// The customer and engagement routes of the stub server as the bill editor
// calls them: the lookup by mobile, suggestions, a customer's engagement, the
// membership programme and preview, and gift-card lookups, each kept to the
// organisation in the headers.
import { beforeEach, describe, expect, it } from "vitest";

import {
  customerEngagementPath,
  customerLookupPath,
  customerSuggestionsPath,
  giftCardLookupPath,
  membershipPreviewPath,
} from "../lib/billing/customer-rules";

import { FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();
const KIRAN = FIXTURE_IDS.memberCustomer;

beforeEach(async () => {
  await postTestSurface(stub, "/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_membership: true, shop_loyalty: true, shop_wallet: true, shop_gift_cards: true },
  });
});

interface Reply {
  status: number;
  data: unknown;
  error?: { code: string; message: string };
}

async function get(path: string, as: "owner" | "rival" = "owner"): Promise<Reply> {
  const email = as === "owner" ? FIXTURE_EMAILS.owner : FIXTURE_EMAILS.rivalOwner;
  const organizationId = as === "owner" ? FIXTURE_IDS.testTraders : FIXTURE_IDS.rivalWholesale;
  const { accessToken } = await stub.tokens(email);
  const response = await fetch(`${stub.origin}${path}`, {
    headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": organizationId },
  });
  const body = (await response.json()) as { data?: unknown; error?: Reply["error"] };
  return { status: response.status, data: body.data, error: body.error };
}

const failure = (reply: Reply) => [reply.status, reply.error?.message];

describe("customer lookup and suggestions", () => {
  it("finds the organisation's customer by mobile, with GSTIN and last billing address", async () => {
    const found = await get(customerLookupPath("+91 91234 56780"));
    expect(found.data).toEqual({
      id: KIRAN,
      name: "Kiran Rao",
      phone: "9123456780",
      gstin: "29ABCDE1234F1Z5",
      lastBillingAddress: "12 MG Road, Bengaluru",
    });
    expect((await get(customerLookupPath("9000000000"))).data).toBeNull();
    // An "&" typed into the phone stays part of the phone: no second parameter sneaks in.
    expect(failure(await get(customerLookupPath("98765&phone=9123456780")))).toEqual([400, "phone must be a 10-digit mobile number"]);
  });

  it("never answers with another organisation's customer", async () => {
    expect((await get(customerLookupPath("9123456781"))).data).toBeNull();
    expect((await get(customerLookupPath("9123456780"), "rival")).data).toBeNull();
    expect(failure(await get(customerEngagementPath(KIRAN), "rival"))).toEqual([404, "Customer not found"]);
    expect(failure(await get(membershipPreviewPath(KIRAN, []), "rival"))).toEqual([404, "Customer not found"]);
    expect(failure(await get(giftCardLookupPath("GIFT-2025/A1"), "rival"))).toEqual([404, "Gift card not found"]);
  });

  it("suggests customers matching every typed word, at most the limit", async () => {
    const names = async (path: string) => ((await get(path)).data as { items: { name: string }[] }).items.map((item) => item.name);
    expect(await names(customerSuggestionsPath("kiran 9123"))).toEqual(["Kiran Rao"]);
    // The customer billed last comes first: Gupta Auto Parts' bill is the newer.
    expect(await names(customerSuggestionsPath("98765"))).toEqual(["Gupta Auto Parts", "Sharma Motors"]);
    expect(await names("/api/v1/shop/customers?q=98765&limit=1")).toEqual(["Gupta Auto Parts"]);
  });
});

describe("engagement", () => {
  it("answers the member's membership, loyalty, wallet and gift cards without the cards' codes", async () => {
    const reply = await get(customerEngagementPath(KIRAN));
    expect(reply.data).toEqual({
      membership: {
        status: "ACTIVE",
        membershipId: "5a000000-0000-4000-8000-000000000001",
        type: "YEARLY",
        name: "Silver membership",
        discountLabel: "Silver membership 5%",
        membershipNumber: "1001",
        cardNumber: null,
        expiresAt: "2099-03-31T18:29:59.000Z",
        isLifetime: false,
      },
      loyalty: { enabled: true, balancePoints: 120, redeemValueRupees: 120, lifetimeEarned: 150, lifetimeRedeemed: 30 },
      wallet: { enabled: true, isActive: true, balanceRupees: 500, balancePaise: "50000" },
      giftCards: [
        {
          id: "90000000-0000-4000-8000-000000000001",
          codeLast4: "5/A1",
          balanceRupees: 1000,
          balancePaise: "100000",
          expiresAt: null,
          status: "ACTIVE",
        },
      ],
    });
    expect(JSON.stringify(reply.data)).not.toContain("GIFT-2025");
  });

  it.each([
    ["2099-03-20T00:00:00.000Z", "EXPIRING_SOON", { membershipDiscountRupees: 22, lineDiscountRupees: [8.5, 13.5] }],
    ["2099-04-01T00:00:00.000Z", "EXPIRED", { membershipDiscountRupees: 0, lineDiscountRupees: [0, 0] }],
  ])("on %s the membership is %s and the preview discount follows", async (now, status, preview) => {
    await postTestSurface(stub, "/clock", { now });
    expect(((await get(customerEngagementPath(KIRAN))).data as { membership: { status: string } }).membership.status).toBe(status);
    const items = [{ qty: 2, priceRupees: 100, lineTotalRupees: 170 }, { qty: 1, priceRupees: 300, lineTotalRupees: 270 }];
    expect((await get(membershipPreviewPath(KIRAN, items))).data).toEqual(preview);
  });

  it("answers the programme and refuses a preview it cannot read", async () => {
    expect((await get("/api/v1/shop/engagement/membership/program")).data).toMatchObject({
      enabled: true,
      yearlyFeePaise: 49_900,
      lifetimeFeePaise: 199_900,
      settings: { physicalCard: { enabled: true, required: false } },
    });
    // An organisation without a programme gets the same shape, switched off.
    expect((await get("/api/v1/shop/engagement/membership/program", "rival")).data).toEqual({
      enabled: false,
      yearlyName: null,
      lifetimeName: null,
      yearlyFeePaise: null,
      lifetimeFeePaise: null,
      enrollFeeRupees: null,
      lifetimeFeeRupees: null,
      renewFeeRupees: null,
      settings: { physicalCard: { enabled: false, required: false } },
    });
    expect(failure(await get("/api/v1/shop/engagement/membership/preview?items=[]"))).toEqual([400, "customerId is required"]);
    expect(failure(await get(`/api/v1/shop/engagement/membership/preview?customerId=${KIRAN}&items=%7Bnot`))).toEqual([400, "items must be a JSON list of lines"]);
  });
});

describe("gift-card lookup", () => {
  it.each([
    ["gift-2025/a1", 200, 1000],
    ["GIFT-2025/A2", 404, "Gift card not found"],
    ["GIF", 400, "Enter at least 4 characters"],
  ])("%s -> %s", async (code, status, expected) => {
    const reply = await get(giftCardLookupPath(code));
    expect(reply.status).toBe(status);
    expect(status === 200 ? (reply.data as { balanceRupees: number }).balanceRupees : reply.error?.message).toBe(expected);
  });
});
