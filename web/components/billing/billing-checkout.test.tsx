// @vitest-environment jsdom
// Checkout from the bill editor: a double press posts once, a printed bill goes
// out before its sync run and refreshes, a failed post is retried under the
// same key and the next bill gets a new one, the TCS question is asked and a
// declined one saves nothing, an edit is PATCHed without a key, and a failed
// exchange link keeps the saved bill.
import { onlineManager, QueryClient } from "@tanstack/react-query";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { billDraftKey } from "@/lib/billing/bill-draft";
import { useAuthStore } from "@/lib/session/auth-store";
import { whenWriteSyncsFree } from "@/lib/offline/sync/write-sync-hold";
import { clearPageStorage, openTestShop, scriptApi, TestRoot, typeInto } from "@/tests/support/test-root";

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
  // The catalogue's envelope answer comes through the same script.
  apiFetchEnvelope: (path: string, init?: RequestInit) => apiFetch(path, init),
}));

const { BillingForm } = await import("./billing-form");
const { PAGE_LEAVE_GRACE_MS } = await import("./use-checkout");

const TAX = "/api/v1/shop/tax-invoices";
let root: TestRoot;
let container: HTMLDivElement;
let client: QueryClient;
let saleAnswer: (init: RequestInit | undefined) => Promise<unknown>;
let returnsAnswer: () => Promise<unknown>;
const onSaved = vi.fn();

function draft(cart: unknown[]) {
  window.sessionStorage.setItem(
    billDraftKey("org-1"),
    JSON.stringify({ customerName: "", cart, discountMode: "rupees", paymentMethod: "CASH", savedAt: Date.now() }),
  );
}

async function render(editId: string | null = null) {
  await root.render(<BillingForm view="full" onViewChange={() => undefined} initialKind="TAX" editId={editId} onSaved={onSaved} />, client);
}

const button = (testId: string) => container.querySelector(`[data-testid="${testId}"]`) as HTMLButtonElement;
const alertText = () => container.querySelector('[data-testid="billing-alert"]')?.textContent ?? null;
const noticeText = () => container.querySelector('[data-testid="billing-notice"]')?.textContent ?? null;
const saleCalls = () => apiFetch.mock.calls.filter(([path, init]) => path.startsWith(TAX) && !path.endsWith("/counter") && (init?.method === "POST" || init?.method === "PATCH"));
const keyOf = (init: RequestInit | undefined) => new Headers(init?.headers).get("Idempotency-Key");
const bodyOf = (init: RequestInit | undefined) => JSON.parse(String(init?.body)) as Record<string, unknown>;

beforeEach(() => {
  saleAnswer = async () => ({ id: "sale-1", billNumber: "TT-S-000001", totalPaise: "60000" });
  returnsAnswer = async () => ({ id: "ret-1" });
  scriptApi(apiFetch, (path, init) => {
    if (path === TAX && init?.method === "POST") return saleAnswer(init);
    if (path.startsWith(`${TAX}/`) && init?.method === "PATCH") return saleAnswer(init);
    if (path === "/api/v1/shop/returns" && init?.method === "POST") return returnsAnswer();
    const answers: Record<string, () => Promise<unknown>> = {
      "/api/v1/shop/inventory?for=billing": async () => ({ data: [], meta: { searchMode: false, totalCount: 0 } }),
      [`${TAX}/counter`]: async () => ({ previewNumber: "INV-0042" }),
      "/api/v1/shop/checkout-settings": async () => ({}),
      "/api/v1/shop/offers/preview": async () => ({ applicableOffers: [] }),
      "/api/v1/shop/invoices/quote": async () => ({ quote: null }),
      "/api/v1/shop/held-bills": async () => ({ items: [] }),
    };
    return answers[path]?.();
  });
  draft([{ id: "d1", name: "Belt", qty: 2, priceRupees: 300 }]);
  openTestShop({ shop_inventory: false });
  client = new QueryClient();
  root = new TestRoot();
  container = root.container;
  onSaved.mockReset();
});
afterEach(async () => {
  await root.unmount();
  clearPageStorage();
  vi.restoreAllMocks();
});

/** Lets the offer preview answer (twice: once more when the empty answer settles the choice). */
async function settle() {
  for (let round = 0; round < 2; round += 1) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 400));
    });
  }
}

describe("checkout from the bill editor", () => {
  it("posts a double press once, under the bill's client id, and gives the next bill a new one", async () => {
    await render();
    await settle();
    const counterReads = () => apiFetch.mock.calls.filter(([path]) => path === `${TAX}/counter`).length;
    const readsBefore = counterReads();
    await act(async () => {
      button("billing-save-print").click();
      button("billing-save-print").click();
    });
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    // The next bill's number is read again at once, not the one just used.
    await vi.waitFor(() => expect(counterReads()).toBeGreaterThan(readsBefore));
    expect(saleCalls()).toHaveLength(1);
    const [, init] = saleCalls()[0]!;
    const body = bodyOf(init);
    expect(keyOf(init)).toBe(body.clientId);
    expect(body).toMatchObject({ idempotencyKey: body.clientId, totalRupees: 600, paidRupees: 600, paymentMethod: "CASH" });
    expect(onSaved.mock.calls[0]![2]).toEqual({ receivedRupees: 600, changeRupees: 0, balanceDueRupees: 0 });
    expect(onSaved.mock.calls[0]![3]).toMatchObject({ print: true });
    expect(noticeText()).toContain("Invoice TT-S-000001 saved");

    // The editor is reset; the next bill is another sale.
    await typeInto(container.querySelector('input[aria-label="Item name"]') as HTMLInputElement, "Chain");
    await typeInto(container.querySelector('input[aria-label="Price"]') as HTMLInputElement, "100");
    await act(async () => [...container.querySelectorAll("button")].find((node) => node.textContent === "Add item")!.click());
    // The saved notice belonged to the last bill.
    expect(noticeText()).toBeNull();
    await settle();
    await act(async () => button("billing-save").click());
    await vi.waitFor(() => expect(saleCalls()).toHaveLength(2));
    expect(keyOf(saleCalls()[1]![1])).not.toBe(keyOf(init));
  });

  // The first press after the server went quiet: the offer preview has not
  // answered. The press says why it waits and saves once the preview answers,
  // or once it is given up on, never leaving the bill at "Checking offers…".
  it.each([
    { name: "the preview answers late", preview: () => new Promise((resolve) => setTimeout(() => resolve({ applicableOffers: [] }), 1500)) },
    { name: "the preview never answers", preview: () => new Promise(() => undefined) },
  ])("saves a press made while the offers are checked: $name", async ({ preview }) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const answers = apiFetch.getMockImplementation();
      apiFetch.mockImplementation((path, init) => (path === "/api/v1/shop/offers/preview" ? preview() : answers!(path, init)));
      await render();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(300);
      });
      await act(async () => button("billing-save-print").click());
      expect(alertText()).toBe("Checking offers…");
      expect(saleCalls()).toHaveLength(0);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(9_000);
      });
      // The save's steps after the preview take real time too: a busy machine
      // needs more than the default second of it.
      await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1), { timeout: 10_000 });
      expect(saleCalls()).toHaveLength(1);
      expect(alertText()).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("counts the cash in its dialog when Save is pressed at the counter with quick cash off", async () => {
    window.localStorage.setItem("tovani:counter:quick-cash", "false");
    await root.render(<BillingForm view="counter" onViewChange={() => undefined} initialKind="TAX" editId={null} onSaved={onSaved} />, client);
    await settle();
    await act(async () => button("billing-save").click());
    expect(alertText()).toBeNull();
    expect(document.body.textContent).toContain("Cash payment");
    expect(saleCalls()).toHaveLength(0);
  });

  it("pays by UPI and prints on F10 (quick pay)", async () => {
    await render();
    await settle();
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "F10", bubbles: true, cancelable: true }));
    });
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(bodyOf(saleCalls()[0]![1])).toMatchObject({ paymentMethod: "UPI", totalRupees: 600 });
    expect(bodyOf(saleCalls()[0]![1])).not.toHaveProperty("paidRupees");
    // No cash tender prints with a UPI bill.
    expect(onSaved.mock.calls[0]![2]).toBeNull();
    expect(onSaved.mock.calls[0]![3]).toMatchObject({ print: true });
  });

  it("prints a saved bill before its sync run and the refreshes, which follow once the print is handed over", async () => {
    let handOver: () => void = () => undefined;
    onSaved.mockImplementation(() => new Promise<void>((resolve) => (handOver = resolve)));
    const refreshed = vi.spyOn(client, "invalidateQueries");
    const families = () => refreshed.mock.calls.map(([filters]) => String(filters?.queryKey?.[3]));
    await render();
    await settle();
    refreshed.mockClear();
    let syncsFree = false;
    await act(async () => button("billing-save-print").click());
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    void whenWriteSyncsFree().then(() => (syncsFree = true));
    await settle();
    // Only the next bill's number is asked while the bill prints.
    expect(families()).toEqual(["invoice-counter"]);
    expect(syncsFree).toBe(false);

    await act(async () => handOver());
    await vi.waitFor(() => expect(syncsFree).toBe(true));
    expect(families()).toEqual(expect.arrayContaining(["invoices", "sales", "inventory", "engagement"]));
  });

  it("leaves the sync run and the refreshes to the next page when the page goes after the print, and does them if it stays", async () => {
    let handOver: () => void = () => undefined;
    onSaved.mockImplementation(() => new Promise<void>((resolve) => (handOver = resolve)));
    const refreshed = vi.spyOn(client, "invalidateQueries");
    const families = () => refreshed.mock.calls.map(([filters]) => String(filters?.queryKey?.[3]));
    const leavesAfterPrint = vi.fn(() => true);
    await root.render(
      <BillingForm view="full" onViewChange={() => undefined} initialKind="TAX" editId={null} onSaved={onSaved} leavesAfterPrint={leavesAfterPrint} />,
      client,
    );
    await settle();
    refreshed.mockClear();
    let syncsFree = false;
    await act(async () => button("billing-save-print").click());
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(leavesAfterPrint).toHaveBeenCalledWith(expect.objectContaining({ id: "sale-1" }));
    void whenWriteSyncsFree().then(() => (syncsFree = true));

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      await act(async () => handOver());
      await act(async () => vi.advanceTimersByTime(PAGE_LEAVE_GRACE_MS - 1));
      // Handed over, and the page about to go: nothing is started for it.
      expect(families()).toEqual([]);
      expect(syncsFree).toBe(false);
      expect(noticeText()).toContain("TT-S-000001");

      await act(async () => vi.advanceTimersByTime(1));
    } finally {
      vi.useRealTimers();
    }
    await vi.waitFor(() => expect(syncsFree).toBe(true));
    expect(families()).toEqual(expect.arrayContaining(["invoice-counter", "invoices", "sales", "inventory", "engagement"]));
  });

  it("keeps the key through a failed post and shows the failure", async () => {
    saleAnswer = () => Promise.reject(new Error("Network request failed"));
    await render();
    await settle();
    await act(async () => button("billing-save").click());
    await vi.waitFor(() => expect(alertText()).toBe("Failed to save invoice: Network request failed"));
    saleAnswer = async () => ({ id: "sale-1", billNumber: "TT-S-000001" });
    await act(async () => button("billing-save").click());
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    const [first, second] = saleCalls();
    expect(keyOf(second![1])).toBe(keyOf(first![1]));
  });

  it("asks about TCS: declined saves nothing, accepted posts again with the same key", async () => {
    const preview = { sectionCode: "206C(1H)", description: "Sale of goods", partyName: "Sharma Motors", basePaise: "60000", rateBps: 10, amountPaise: "60" };
    saleAnswer = async (init) => (bodyOf(init).confirmTcs ? { id: "sale-1", billNumber: "TT-S-000001" } : { requiresTcsConfirm: true, preview });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await render();
    await settle();
    await act(async () => button("billing-save").click());
    await vi.waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(confirm.mock.calls[0]![0]).toContain("TCS u/s 206C(1H) (Sale of goods) for Sharma Motors:");
    expect(saleCalls()).toHaveLength(1);
    expect(onSaved).not.toHaveBeenCalled();

    confirm.mockReturnValue(true);
    await act(async () => button("billing-save").click());
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    const calls = saleCalls();
    expect(calls).toHaveLength(3);
    expect(bodyOf(calls[2]![1]).confirmTcs).toBe(true);
    expect(new Set(calls.map(([, init]) => keyOf(init)))).toEqual(new Set([keyOf(calls[0]![1])]));
  });

  it("links an exchange after saving, and a failed link keeps the bill saved", async () => {
    draft([
      { id: "d1", name: "Belt", qty: 2, priceRupees: 300 },
      { id: "r1", name: "Chain", qty: 1, priceRupees: 100, lineRole: "EXCHANGE_IN", exchangeSource: { shopSaleId: "old-1", lineKey: "inv:c:100", billNumber: "INV-0041" } },
    ]);
    returnsAnswer = () => Promise.reject(new Error("Only 0 of \"Chain\" can still be returned"));
    await render();
    await settle();
    await act(async () => button("billing-save").click());
    await vi.waitFor(() => expect(alertText()).toBe("Invoice saved but exchange could not be linked — finish from Returns"));
    expect(onSaved).toHaveBeenCalledTimes(1);
    const link = apiFetch.mock.calls.find(([path]) => path === "/api/v1/shop/returns");
    expect(bodyOf(link![1])).toMatchObject({ shopSaleId: "old-1", type: "EXCHANGE", linkedExchangeSaleId: "sale-1", lines: [{ lineKey: "inv:c:100", returnQty: 1 }] });
    // The returned goods pay for part of the bill.
    expect(bodyOf(saleCalls()[0]![1])).toMatchObject({ totalRupees: 500 });
  });
});

describe("Save & print while the typed mobile is still looked up", () => {
  const KIRAN = { id: "c-kiran", name: "Kiran Rao", phone: "9123456780", gstin: "29AAACR5055K1Z3" };
  let lookups: { resolve: (answer: unknown) => void; reject: (error: Error) => void }[];

  beforeEach(() => {
    lookups = [];
    // A shop in Maharashtra billing at 18 %; the customer is registered in Karnataka.
    useAuthStore.setState({ activeOrgSettings: { shop: { invoice: { gstin: "27ABCDE1234F1Z0", defaultTaxRatePercent: 18 } } } });
    const scripted = apiFetch.getMockImplementation()!;
    apiFetch.mockImplementation((path, init) => {
      if (path.startsWith("/api/v1/shop/customers/lookup")) return new Promise((resolve, reject) => lookups.push({ resolve, reject }));
      return scripted(path, init);
    });
  });

  async function pressWhileLooking() {
    await render();
    await typeInto(container.querySelector('[aria-label="Tax rate % (fallback)"]') as HTMLInputElement, "18");
    await settle();
    await typeInto(container.querySelector('[aria-label="Mobile number"]') as HTMLInputElement, KIRAN.phone);
    // Pressed at once: the lookup is asked there and then, and the press waits for it.
    await act(async () => button("billing-save-print").click());
    await vi.waitFor(() => expect(lookups.length).toBeGreaterThan(0));
    expect(alertText()).toBe("Looking up the customer for this mobile…");
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 600));
    });
    expect(saleCalls()).toHaveLength(0);
  }

  it("saves and prints the customer the lookup links: their GSTIN, their state and IGST", async () => {
    await pressWhileLooking();
    await act(async () => lookups.at(-1)!.resolve(KIRAN));
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(saleCalls()).toHaveLength(1);
    const body = bodyOf(saleCalls()[0]![1]);
    expect(body).toMatchObject({ customerId: "c-kiran", customerName: "Kiran Rao", customerGstin: "29AAACR5055K1Z3" });
    const pricing = body.pricingJson as Record<string, unknown>;
    expect(pricing).toMatchObject({ supplyType: "INTER", placeOfSupply: "29", igstRupees: 108, cgstRupees: 0, sgstRupees: 0 });
    const [, doc, , options] = onSaved.mock.calls[0]!;
    expect(options).toMatchObject({ print: true });
    expect(doc).toMatchObject({ customerName: "Kiran Rao", customerGstin: "29AAACR5055K1Z3" });
    expect(doc.pricing).toMatchObject({ placeOfSupply: "29", igstRupees: 108 });
  });

  it("saves the bill as typed while the window is offline: the lookup is held back and cannot answer", async () => {
    await render();
    await typeInto(container.querySelector('[aria-label="Tax rate % (fallback)"]') as HTMLInputElement, "18");
    await settle();
    onlineManager.setOnline(false);
    try {
      await typeInto(container.querySelector('[aria-label="Mobile number"]') as HTMLInputElement, KIRAN.phone);
      await act(async () => button("billing-save-print").click());
      await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
      expect(bodyOf(saleCalls()[0]![1])).toMatchObject({ customerId: null, customerPhone: "9123456780" });
    } finally {
      onlineManager.setOnline(true);
    }
  });

  it("saves the bill as typed when the lookup fails (the server out of reach)", async () => {
    await pressWhileLooking();
    await act(async () => lookups.at(-1)!.reject(new Error("Network down")));
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    const body = bodyOf(saleCalls()[0]![1]);
    expect(body).toMatchObject({ customerId: null, customerPhone: "9123456780", customerGstin: null });
    expect(body.pricingJson).toMatchObject({ cgstRupees: 54, sgstRupees: 54, igstRupees: 0, placeOfSupply: "27" });
  });
});
