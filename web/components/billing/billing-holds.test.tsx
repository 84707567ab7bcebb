// @vitest-environment jsdom
// The bill editor's draft, hand-over, copy and hold paths against a scripted
// API: a draft restored within 30 minutes and deleted after, a saved bill
// copied from an id that could break the path, an edit that neither drafts
// nor holds, and a resume into a started bill that is declined.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BILL_DRAFT_TEXTS, billDraftKey } from "@/lib/billing/bill-draft";
import { cartNames, clearPageStorage, openTestShop, scriptApi, TestRoot } from "@/tests/support/test-root";

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
  // The catalogue's envelope answer comes through the same script.
  apiFetchEnvelope: (path: string, init?: RequestInit) => apiFetch(path, init),
}));

const { BillingForm } = await import("./billing-form");

const ITEMS = [{ id: "item-shirt", name: "Shirt", barcode: "8901000000017", sellPaise: 50_000, quantity: 50, category: "Shirts" }];
const HOLD = {
  id: "hold-1",
  holdNumber: 1,
  customerName: "Ravi",
  cartJson: [{ id: "h1", name: "Cap", qty: 1, priceRupees: 199 }],
  pricingJson: {},
  createdAt: new Date().toISOString(),
  expiresAt: new Date(Date.now() + 3_600_000).toISOString(),
};

let answers: Record<string, (init?: RequestInit) => Promise<unknown>>;
let root: TestRoot;
let container: HTMLDivElement;

async function render(props: { duplicateId?: string; editId?: string } = {}) {
  await root.render(<BillingForm view="full" onViewChange={() => undefined} initialKind="TAX" {...props} />);
}

const noticeText = () => container.querySelector('[data-testid="billing-notice"]')?.textContent ?? null;
const buttonNamed = (text: string) => [...container.querySelectorAll("button")].find((button) => button.textContent === text || button.getAttribute("aria-label") === text) as HTMLButtonElement | undefined;
const calls = (path: string, method = "GET") => apiFetch.mock.calls.filter(([called, init]) => called === path && (init?.method ?? "GET") === method).length;

function storedDraft(savedAt: number) {
  return JSON.stringify({ customerName: "Asha", customerPhone: "", cart: [{ id: "d1", name: "Belt", qty: 2, priceRupees: 300 }], discountMode: "rupees", paymentMethod: "UPI", savedAt });
}

beforeEach(() => {
  answers = {
    "/api/v1/shop/inventory?for=billing": async () => ({ data: ITEMS, meta: { searchMode: false, totalCount: ITEMS.length } }),
    "/api/v1/shop/tax-invoices/counter": async () => ({ previewNumber: "INV-0042" }),
    "/api/v1/shop/checkout-settings": async () => ({}),
    "/api/v1/shop/offers/preview": async () => ({ applicableOffers: [] }),
    "/api/v1/shop/invoices/quote": async () => ({ quote: null }),
    "/api/v1/shop/held-bills": async () => ({ items: [] }),
  };
  scriptApi(apiFetch, (path, init) => answers[path]?.(init));
  openTestShop();
  root = new TestRoot();
  container = root.container;
});
afterEach(async () => {
  await root.unmount();
  clearPageStorage();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("bill editor drafts and loading", () => {
  it.each([
    { age: 29, restored: true },
    { age: 31, restored: false },
  ])("a draft $age minutes old is restored: $restored", async ({ age, restored }) => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.parse("2026-03-01T10:00:00Z") });
    window.sessionStorage.setItem(billDraftKey("org-1"), storedDraft(Date.now() - age * 60_000));
    await render();
    expect(cartNames(container)).toEqual(restored ? ["Belt"] : []);
    expect(noticeText()).toBe(restored ? BILL_DRAFT_TEXTS.restored : null);
    if (restored) {
      expect(buttonNamed("UPI")?.getAttribute("aria-pressed")).toBe("true");
      expect((container.querySelector('[aria-label="Customer name"]') as HTMLInputElement).value).toBe("Asha");
      // Still there for the next reload; written again with the restored bill.
      await vi.waitFor(() => expect(JSON.parse(window.sessionStorage.getItem(billDraftKey("org-1")) ?? "{}").cart).toHaveLength(1));
    } else {
      expect(window.sessionStorage.getItem(billDraftKey("org-1"))).toBeNull();
    }
  });

  it("copies a saved bill asked for by an id that is kept to one path segment", async () => {
    answers["/api/v1/shop/sales/a%2F..%2Fb%3Fc"] = async () => ({
      sale: { id: "a/../b?c", customerName: "Sharma Motors", discountPercent: 10, items: [{ id: "old", name: "Brake Pad Set", qty: 2, priceRupees: 1250 }] },
    });
    await render({ duplicateId: "a/../b?c" });
    await vi.waitFor(() => expect(cartNames(container)).toEqual(["Brake Pad Set"]));
    expect(noticeText()).toBe("Bill duplicatedReview items and save as a new invoice");
    expect((container.querySelector('[aria-label="Customer name"]') as HTMLInputElement).value).toBe("Sharma Motors");
    expect((container.querySelector('[aria-label="Discount %"]') as HTMLInputElement).value).toBe("10");
  });

  it("an edit of a saved bill keeps no draft and offers no hold", async () => {
    answers["/api/v1/shop/tax-invoices/sale-9"] = async () => ({ sale: { id: "sale-9", billNumber: "INV-0009", items: [{ name: "Cap", qty: 1, priceRupees: 199 }] } });
    await render({ editId: "sale-9" });
    await vi.waitFor(() => expect(cartNames(container)).toEqual(["Cap"]));
    expect(noticeText()).toBe("Editing invoiceINV-0009");
    expect(buttonNamed("Hold")).toBeUndefined();
    await new Promise((resolve) => setTimeout(resolve, 400));
    expect(window.sessionStorage.getItem(billDraftKey("org-1"))).toBeNull();
    expect(calls("/api/v1/shop/held-bills")).toBe(0);
  });

  it("adds the handed-over item once, with its notice, and drafts it even when the editor closes at once", async () => {
    window.sessionStorage.setItem("tovani:scan-add-item", JSON.stringify({ name: "Socks", qty: 3, priceRupees: 99, inventoryItemId: "item-socks" }));
    await render();
    expect(cartNames(container)).toEqual(["Socks"]);
    expect(noticeText()).toBe("Added from scan");
    expect(window.sessionStorage.getItem("tovani:scan-add-item")).toBeNull();
    // Closed well within the 300 ms the draft waits for.
    await root.reload();
    expect(JSON.parse(window.sessionStorage.getItem(billDraftKey("org-1")) ?? "{}").cart).toMatchObject([{ name: "Socks", qty: 3 }]);
  });

  it("asks before resuming into a started bill, and a no leaves both as they were", async () => {
    answers["/api/v1/shop/held-bills"] = async () => ({ items: [HOLD] });
    window.sessionStorage.setItem("tovani:scan-add-item", JSON.stringify({ name: "Socks", qty: 1, priceRupees: 99 }));
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await render();
    await vi.waitFor(() => expect(buttonNamed("Resume Hold #1")).toBeDefined());
    await act(async () => buttonNamed("Resume Hold #1")!.click());
    expect(confirm).toHaveBeenCalledWith("This will add the held items to your current bill. Continue?");
    expect(cartNames(container)).toEqual(["Socks"]);
    expect(calls("/api/v1/shop/held-bills", "PATCH")).toBe(0);
    expect(buttonNamed("Resume Hold #1")).toBeDefined();
  });
});
