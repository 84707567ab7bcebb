// @vitest-environment jsdom
// The bill's customer with a fake clock against a scripted API: a complete
// mobile is looked up once, 350 ms after the last key, and never retried; a
// saved customer is linked and let go again when another mobile is typed
// (name, GSTIN, address and every benefit cleared); an unknown number puts
// the cursor in the name field once; suggestions are asked only while the
// list is open; a restored bill keeps its customer until another mobile is
// typed.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { TestRoot } from "@/tests/support/test-root";

const apiFetch = vi.hoisted(() => vi.fn<(path: string) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
}));

const { useBillCustomer, CUSTOMER_LOOKUP_DELAY_MS } = await import("./use-bill-customer");
type Customer = ReturnType<typeof useBillCustomer>;

const KIRAN = { id: "c-kiran", name: "Kiran Rao", phone: "9123456780", gstin: "29ABCDE1234F1Z5", lastBillingAddress: "12 MG Road" };
const MODULES = { shop_loyalty: true, shop_membership: true };

let root: TestRoot;
let current: Customer;

function Harness() {
  current = useBillCustomer({ orgId: "org-1", enabledModules: MODULES });
  return <input aria-label="name" ref={current.nameInputRef} />;
}

const lookups = () => apiFetch.mock.calls.filter(([path]) => path.startsWith("/api/v1/shop/customers/lookup")).map(([path]) => path);

/** Moves the clock on, then lets the query client's answers and the effects they start run through. */
async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
  for (let round = 0; round < 3; round += 1) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
  }
}

async function typePhone(text: string) {
  await act(async () => current.setCustomerPhone(text));
}

beforeEach(async () => {
  vi.useFakeTimers();
  apiFetch.mockReset();
  apiFetch.mockImplementation(async (path) => {
    if (path.startsWith("/api/v1/shop/customers/lookup")) return new URL(path, "http://x").searchParams.get("phone") === KIRAN.phone ? KIRAN : null;
    if (path.endsWith("/engagement")) return { loyalty: { enabled: true, balancePoints: 50 } };
    if (path.startsWith("/api/v1/shop/customers?")) return { items: [KIRAN], hasMore: false, nextCursor: null };
    return null;
  });
  root = new TestRoot();
  await root.render(<Harness />);
});

afterEach(async () => {
  await root.unmount();
  vi.useRealTimers();
});

describe("customer suggestions", () => {
  it("are asked only while the list is open, for what was typed, and close when one is chosen", async () => {
    const asked = () => apiFetch.mock.calls.map(([path]) => path).filter((path) => path.startsWith("/api/v1/shop/customers?"));
    await act(async () => current.setCustomerName("Kir"));
    await settle();
    expect(asked()).toEqual([]);
    await act(async () => current.setSuggestionsOpen(true));
    await settle();
    expect(asked()).toEqual(["/api/v1/shop/customers?q=Kir&limit=10"]);
    expect(current.suggestions.map((customer) => customer.name)).toEqual(["Kiran Rao"]);
    await act(async () => current.linkCustomer(current.suggestions[0]!));
    expect([current.selectedCustomerId, current.suggestionsOpen, current.suggestions]).toEqual(["c-kiran", false, []]);
  });
});

describe("customer lookup by mobile", () => {
  it("asks once, 350 ms after the last key of a complete number, and links the saved customer", async () => {
    for (const text of ["912345678", "9123456780"]) {
      await typePhone(text);
      await settle(200);
    }
    expect(lookups()).toEqual([]);
    await settle(CUSTOMER_LOOKUP_DELAY_MS - 200);
    expect(lookups()).toEqual(["/api/v1/shop/customers/lookup?phone=9123456780"]);
    expect([current.selectedCustomerId, current.customerName, current.customerGstin, current.customerAddress]).toEqual([
      "c-kiran",
      "Kiran Rao",
      "29ABCDE1234F1Z5",
      "12 MG Road",
    ]);
  });

  it("does not retry a failed lookup and keeps what was typed", async () => {
    apiFetch.mockRejectedValue(new Error("Internal error"));
    await act(async () => current.setCustomerName("Asha"));
    await typePhone("9123456780");
    await settle(10_000);
    expect(lookups()).toHaveLength(1);
    expect([current.selectedCustomerId, current.customerName]).toEqual([null, "Asha"]);
  });

  it("lets the linked customer go when another mobile is typed, with their name, GSTIN, address and benefits", async () => {
    await typePhone("9123456780");
    await settle(CUSTOMER_LOOKUP_DELAY_MS);
    await act(async () => {
      current.setLoyaltyText("30");
      current.setMembership({ mode: "upgrade", type: "LIFETIME", cardNumber: "AB12" });
    });
    await settle();
    expect(current.loyaltyRedeemPoints).toBe(30);
    await typePhone("91234567");
    expect([current.selectedCustomerId, current.customerName, current.customerGstin, current.customerAddress]).toEqual([null, "", "", ""]);
    expect(current.benefits).toEqual({ loyaltyText: "", walletText: "", giftCardCode: "", membership: { mode: "off", type: "YEARLY", cardNumber: "" } });
  });

  it("puts the cursor in the blank name field once for an unknown number; the answer is kept for the next ask", async () => {
    const name = root.container.querySelector("input") as HTMLInputElement;
    await typePhone("9000000001");
    await settle(CUSTOMER_LOOKUP_DELAY_MS);
    expect(document.activeElement).toBe(name);
    name.blur();
    await typePhone("900000000");
    await typePhone("9000000001");
    await settle(CUSTOMER_LOOKUP_DELAY_MS);
    expect(document.activeElement).not.toBe(name);
    expect(lookups()).toHaveLength(1);
  });

  it("leaves a restored bill's customer as it was saved until another mobile is typed", async () => {
    await act(async () => current.restoreCustomer({ name: "Kiran (counter)", phone: "9123456780" }));
    await settle(CUSTOMER_LOOKUP_DELAY_MS);
    expect(lookups()).toEqual([]);
    expect([current.selectedCustomerId, current.customerName]).toEqual([null, "Kiran (counter)"]);
    await typePhone("912345678");
    await typePhone("9123456780");
    await settle(CUSTOMER_LOOKUP_DELAY_MS);
    expect(current.selectedCustomerId).toBe("c-kiran");
  });

  it("keeps a customer the cashier unlinked off the bill while the same mobile stays", async () => {
    await typePhone("9123456780");
    await settle(CUSTOMER_LOOKUP_DELAY_MS);
    expect(current.selectedCustomerId).toBe("c-kiran");
    await act(async () => current.unlinkCustomer());
    await settle(CUSTOMER_LOOKUP_DELAY_MS * 3);
    expect([current.selectedCustomerId, current.customerName, current.customerPhone]).toEqual([null, "", "9123456780"]);
    await typePhone("912345678");
    await typePhone("9123456780");
    await settle(CUSTOMER_LOOKUP_DELAY_MS);
    expect(current.selectedCustomerId).toBe("c-kiran");
  });

  it("links nobody when the answer comes for a number no longer on the bill", async () => {
    let answer: (value: unknown) => void = () => undefined;
    apiFetch.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    await typePhone("9123456780");
    await settle(CUSTOMER_LOOKUP_DELAY_MS);
    await typePhone("912345678");
    await act(async () => answer(KIRAN));
    await settle();
    expect([current.selectedCustomerId, current.customerName]).toEqual([null, ""]);
  });
});
