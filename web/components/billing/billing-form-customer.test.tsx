// @vitest-environment jsdom
// The bill editor with a linked customer against a scripted API: the member's
// discount from the membership preview, the wallet within the balance, and
// the upgrade fee line all reach the amount due and the quote; typing another
// mobile lets the customer go and takes their benefits off the bill.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { cartNames, clearPageStorage, click, openTestShop, scriptApi, TestRoot, typeInto } from "@/tests/support/test-root";

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
  // The catalogue's envelope answer comes through the same script.
  apiFetchEnvelope: (path: string, init?: RequestInit) => apiFetch(path, init),
}));

const { BillingForm } = await import("./billing-form");

const ANSWERS: Record<string, (url: URL) => unknown> = {
  "/api/v1/shop/inventory": () => ({ data: [{ id: "item-bag", name: "Bag", barcode: "890100", sellPaise: "100000", quantity: 50, category: "Bags" }], meta: { searchMode: false, totalCount: 1 } }),
  "/api/v1/shop/categories": () => ({ categories: [] }),
  "/api/v1/shop/tax-invoices/counter": () => ({ previewNumber: "T-0001" }),
  "/api/v1/shop/checkout-settings": () => ({}),
  "/api/v1/shop/offers/preview": () => ({ applicableOffers: [], offerDiscountRupees: 0 }),
  "/api/v1/shop/invoices/quote": () => ({ quote: null }),
  "/api/v1/shop/customers/lookup": (url) =>
    url.searchParams.get("phone") === "9123456780" ? { id: "c-kiran", name: "Kiran Rao", phone: "9123456780", gstin: null } : null,
  "/api/v1/shop/customers/c-kiran/engagement": () => ({
    membership: { status: "ACTIVE", type: "YEARLY", membershipNumber: "1001", name: "Silver" },
    loyalty: { enabled: true, balancePoints: 120 },
    wallet: { enabled: true, balanceRupees: 500 },
    giftCards: [],
  }),
  "/api/v1/shop/engagement/membership/program": () => ({
    enabled: true,
    yearlyFeePaise: 49_900,
    lifetimeFeePaise: 199_900,
    lifetimeName: "Gold",
    settings: { physicalCard: { enabled: false } },
  }),
  "/api/v1/shop/engagement/membership/preview": () => ({ membershipDiscountRupees: 50, lineDiscountRupees: [50] }),
};

let root: TestRoot;
let container: HTMLDivElement;

beforeEach(async () => {
  scriptApi(apiFetch, (path) => {
    const url = new URL(path, "http://x");
    const answer = ANSWERS[url.pathname];
    return answer && (async () => answer(url))();
  });
  openTestShop({ shop_membership: true, shop_wallet: true, shop_loyalty: true });
  root = new TestRoot();
  container = root.container;
  await root.render(<BillingForm view="counter" onViewChange={() => undefined} initialKind="TAX" />);
});
afterEach(async () => {
  await root.unmount();
  clearPageStorage();
});

const byLabel = (label: string) => container.querySelector(`[aria-label="${label}"]`) as HTMLInputElement;
const amountDue = () => container.querySelector('[data-testid="billing-amount-due"]')?.textContent;
const lastQuote = () => {
  const posts = apiFetch.mock.calls.filter(([path]) => path === "/api/v1/shop/invoices/quote");
  return JSON.parse(String(posts.at(-1)?.[1]?.body)) as Record<string, unknown>;
};

/** Generous: the lookup waits 350 ms and the quote 300 ms, and a busy machine stretches both. */
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 8_000 });

const buttonStarting = (text: string) => [...container.querySelectorAll("button")].find((button) => button.textContent?.startsWith(text));

describe("bill with a linked customer", () => {
  it("prices the member discount, the wallet and the upgrade fee, and drops them with the customer", { timeout: 30_000 }, async () => {
    await eventually(() => expect(container.querySelector('[data-testid="billing-catalog-item"]')).not.toBeNull());
    await click(container.querySelector('[data-testid="billing-catalog-item"]'));
    await eventually(() => expect(amountDue()).toBe("₹1,000.00"));

    await typeInto(byLabel("Mobile number"), "9123456780");
    await eventually(() => expect(byLabel("Customer name").value).toBe("Kiran Rao"));
    // The member's discount comes off what the line is worth after catalogue and offer.
    await eventually(() => expect(amountDue()).toBe("₹950.00"));
    const preview = apiFetch.mock.calls.map(([path]) => new URL(path, "http://x")).find((url) => url.pathname.endsWith("/membership/preview"));
    expect(preview?.searchParams.get("customerId")).toBe("c-kiran");
    expect(JSON.parse(preview?.searchParams.get("items") ?? "")).toEqual([{ qty: 1, priceRupees: 1000, lineTotalRupees: 1000, inventoryItemId: "item-bag" }]);

    // 900 asked from a wallet holding 500: 500 is paid from it.
    await eventually(() => expect(buttonStarting("Wallet")).toBeDefined());
    await click(buttonStarting("Wallet"));
    await typeInto(byLabel("Wallet amount"), "900");
    await eventually(() => expect(amountDue()).toBe("₹450.00"));
    await eventually(() => expect(lastQuote()).toMatchObject({ customerId: "c-kiran", walletPaymentRupees: 500 }));

    await click(container.querySelector('[role="switch"][aria-label="Upgrade to Exclusive"]'));
    expect(cartNames(container)).toEqual(["Bag", "Gold — upgrade"]);
    // 1000 - 50 member discount + 1500 upgrade fee - 500 wallet.
    await eventually(() => expect(amountDue()).toBe("₹1,950.00"));
    await eventually(() => expect(lastQuote()).toMatchObject({ membershipCheckout: { action: "upgrade", feeRupees: 1500 } }));

    await typeInto(byLabel("Mobile number"), "9000000001");
    expect(byLabel("Customer name").value).toBe("");
    await eventually(() => expect(cartNames(container)).toEqual(["Bag"]));
    await eventually(() => expect(amountDue()).toBe("₹1,000.00"));
  });
});
