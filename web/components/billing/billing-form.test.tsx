// @vitest-environment jsdom
// The bill editor against a scripted API in a query client: catalogue tabs
// read only while shown and filtering the catalogue, a branch change
// dropping the item caches, and offline failures on the desktop left quiet
// while an online failure of the offers call says so; an inventory item
// picked in the "add item" row brings its price and tax and is stock-checked;
// a code typed while the previous scan is looked up is not wiped by it, and
// typing one renders nothing of the form until its Enter.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, Profiler } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ApiClientError } from "@/lib/api/api-errors";
import { BILL_EDITOR_TEXTS } from "@/lib/billing/bill-editor";
import { BRANCH_CHANGED_EVENT } from "@/lib/frame/branch-switcher";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { cartNames, clearPageStorage, openTestShop, scriptApi, TestRoot, typeInto } from "@/tests/support/test-root";

import { billingReads } from "./billing-reads";

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
const shell = vi.hoisted(() => ({ desktop: false }));
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
  // The catalogue's envelope answer comes through the same script.
  apiFetchEnvelope: (path: string, init?: RequestInit) => apiFetch(path, init),
}));
vi.mock("@/lib/shell/native-bridge", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/shell/native-bridge")>()),
  isShellRuntime: () => shell.desktop,
}));

// The pay section's renders are counted, as one of the form's sections.
const sectionRenders = vi.hoisted(() => ({ pay: 0 }));
vi.mock("./pay-section", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./pay-section")>();
  return {
    ...actual,
    PaySection: (props: Parameters<typeof actual.PaySection>[0]) => {
      sectionRenders.pay += 1;
      return <actual.PaySection {...props} />;
    },
  };
});

const { BillingForm } = await import("./billing-form");

const ITEMS = [
  { id: "item-shirt", name: "Shirt", barcode: "8901000000017", sellPaise: 50_000, quantity: 5, category: "Shirts", gstRatePercent: 18 },
  { id: "item-cap", name: "Cap", barcode: "8901000000024", sellPaise: 19_900, quantity: 9999, category: "Caps" },
];

type Answer = (init?: RequestInit) => Promise<unknown>;
let answers: Record<string, Answer>;
let root: TestRoot;
let container: HTMLDivElement;
let drafts: InvoiceDoc[];

function calls(path: string): number {
  return apiFetch.mock.calls.filter(([called]) => called.startsWith(path)).length;
}

async function render(view: "counter" | "full") {
  await root.render(<BillingForm view={view} onViewChange={() => undefined} initialKind="TAX" onDraft={(doc) => drafts.push(doc)} />);
}

const catalogItems = () => [...container.querySelectorAll('[data-testid="billing-catalog-item"]')].map((button) => button.textContent?.split(" · ")[0]);
const tabButton = (label: string) => [...container.querySelectorAll('[role="tab"]')].find((tab) => tab.textContent === label) as HTMLButtonElement | undefined;
const byLabel = (label: string) => container.querySelector(`[aria-label="${label}"]`) as HTMLInputElement;
const buttonNamed = (text: string) => [...container.querySelectorAll("button")].find((button) => button.textContent === text) as HTMLButtonElement;


beforeEach(() => {
  shell.desktop = false;
  drafts = [];
  answers = {
    "/api/v1/shop/inventory?for=billing": async () => ({ data: ITEMS, meta: { searchMode: false, totalCount: 2 } }),
    "/api/v1/shop/categories": async () => ({ categories: [{ key: "Shirts", name: "Shirts" }, { key: "Caps", name: "Caps" }] }),
    "/api/v1/shop/tax-invoices/counter": async () => ({ previewNumber: "T-0042" }),
    "/api/v1/shop/checkout-settings": async () => ({}),
    "/api/v1/shop/billing-staff": async () => [],
    "/api/v1/shop/offers/preview": async () => ({ applicableOffers: [], offerDiscountRupees: 0 }),
    "/api/v1/shop/invoices/quote": async () => ({ quote: null }),
  };
  scriptApi(apiFetch, (path, init) => answers[path]?.(init));
  openTestShop();
  root = new TestRoot();
  container = root.container;
});
afterEach(async () => {
  await root.unmount();
  clearPageStorage();
});

describe("bill editor", () => {
  it.each([
    { name: "nothing cached yet", cached: false },
    { name: "the branch's catalogue already cached (an earlier page's answer)", cached: true },
  ])("renders once as it mounts, $name: the branch, the quick-cash choice and the catalogue are read in its first render, its closed dialogs wait to be opened", ({ cached }) => {
    const commits: string[] = [];
    const client = new QueryClient();
    if (cached) client.setQueryData(billingReads.inventory("org-1", "branch-1").queryKey, { data: ITEMS, meta: { searchMode: true, totalCount: 2 } });
    const box = document.createElement("div");
    const own = createRoot(box);
    // Rendered and its effects run, before any answer of the scripted API.
    act(() =>
      own.render(
        <QueryClientProvider client={client}>
          <Profiler id="form" onRender={(_id, phase) => commits.push(phase)}>
            <BillingForm view="full" onViewChange={() => undefined} initialKind="TAX" onDraft={(doc) => drafts.push(doc)} />
          </Profiler>
        </QueryClientProvider>,
      ),
    );
    expect(commits).toEqual(["mount"]);
    // The cached answer's search mode is the one the form shows.
    expect((box.textContent ?? "").includes(BILL_EDITOR_TEXTS.largeCatalog)).toBe(cached);
    act(() => own.unmount());
  });

  it("takes the catalogue's answer in one render", async () => {
    let answer: (value: unknown) => void = () => undefined;
    answers["/api/v1/shop/inventory?for=billing"] = () => new Promise((resolve) => (answer = resolve));
    const commits: string[] = [];
    const client = new QueryClient();
    await root.render(
      <Profiler id="form" onRender={(_id, phase) => commits.push(phase)}>
        <BillingForm view="counter" onViewChange={() => undefined} initialKind="TAX" onDraft={(doc) => drafts.push(doc)} />
      </Profiler>,
      client,
    );
    await vi.waitFor(() => expect(calls("/api/v1/shop/inventory?for=billing")).toBe(1));
    await vi.waitFor(() => expect(tabButton("Caps")).toBeDefined());
    // Every other read has answered and its render is done (the query
    // client tells its observers on a timer), so only the catalogue's answer
    // is counted, however slowly a loaded machine ran the others.
    await vi.waitFor(() => expect(client.isFetching()).toBe(1));
    await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
    const before = commits.length;
    await act(async () => answer({ data: ITEMS, meta: { searchMode: false, totalCount: 2 } }));
    await vi.waitFor(() => expect(catalogItems()).toEqual(["Shirt", "Cap"]));
    await act(async () => undefined);
    expect(commits.length - before).toBe(1);
  });

  it("an answer only the form reads (the checkout settings) renders the form's body, not its sections again", async () => {
    let answer: (value: unknown) => void = () => undefined;
    answers["/api/v1/shop/checkout-settings"] = () => new Promise((resolve) => (answer = resolve));
    const commits: string[] = [];
    await root.render(
      <Profiler id="form" onRender={(_id, phase) => commits.push(phase)}>
        <BillingForm view="full" onViewChange={() => undefined} initialKind="TAX" onDraft={(doc) => drafts.push(doc)} />
      </Profiler>,
    );
    await vi.waitFor(() => expect(calls("/api/v1/shop/checkout-settings")).toBe(1));
    await vi.waitFor(() => expect(calls("/api/v1/shop/inventory?for=billing")).toBe(1));
    await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
    const before = { commits: commits.length, pay: sectionRenders.pay };
    await act(async () => answer({ holdBillMaxMinutes: 45 }));
    await vi.waitFor(() => expect(commits.length).toBeGreaterThan(before.commits));
    expect(sectionRenders.pay).toBe(before.pay);
    // A change the section shows still reaches it.
    await act(async () => buttonNamed("UPI")?.click());
    expect(sectionRenders.pay).toBeGreaterThan(before.pay);
  });

  it("reads the categories only while the tabs are shown, and the tabs filter the catalogue", async () => {
    await render("full");
    await vi.waitFor(() => expect(calls("/api/v1/shop/inventory?for=billing")).toBe(1));
    expect(calls("/api/v1/shop/categories")).toBe(0);
    expect(container.querySelector('[data-testid="billing-catalog"]')).toBeNull();

    await render("counter");
    await vi.waitFor(() => expect(tabButton("Caps")).toBeDefined());
    expect(calls("/api/v1/shop/categories")).toBe(1);
    expect(catalogItems()).toEqual(["Shirt", "Cap"]);
    await act(async () => tabButton("Caps")!.click());
    expect(catalogItems()).toEqual(["Cap"]);
    await act(async () => (container.querySelector('[data-testid="billing-catalog-item"]') as HTMLButtonElement).click());
    expect(cartNames(container)).toEqual(["Cap"]);
  });

  it("the frame naming the branch the form started in keeps the bill; a later change clears it", async () => {
    await render("counter");
    await vi.waitFor(() => expect(catalogItems()).toEqual(["Shirt", "Cap"]));
    await act(async () => (container.querySelector('[data-testid="billing-catalog-item"]') as HTMLButtonElement).click());
    const started = window.localStorage.getItem("activeBranchId");
    await act(async () => {
      window.dispatchEvent(new CustomEvent(BRANCH_CHANGED_EVENT, { detail: { branchId: started } }));
    });
    expect(cartNames(container)).toEqual(["Shirt"]);
    expect(calls("/api/v1/shop/inventory?for=billing")).toBe(1);

    window.localStorage.setItem("activeBranchId", "branch-2");
    await act(async () => {
      window.dispatchEvent(new CustomEvent(BRANCH_CHANGED_EVENT, { detail: { branchId: "branch-2" } }));
    });
    expect(cartNames(container)).toEqual([]);
  });

  it("a branch change clears the bill and reads the branch's inventory again at once", async () => {
    await render("counter");
    await vi.waitFor(() => expect(catalogItems()).toEqual(["Shirt", "Cap"]));
    await act(async () => (container.querySelector('[data-testid="billing-catalog-item"]') as HTMLButtonElement).click());
    expect(cartNames(container)).toEqual(["Shirt"]);

    answers["/api/v1/shop/inventory?for=billing"] = async () => ({ data: [ITEMS[1]], meta: { searchMode: false, totalCount: 1 } });
    window.localStorage.setItem("activeBranchId", "branch-2");
    await act(async () => {
      window.dispatchEvent(new CustomEvent(BRANCH_CHANGED_EVENT, { detail: { branchId: "branch-2" } }));
    });
    await vi.waitFor(() => expect(catalogItems()).toEqual(["Cap"]));
    expect(cartNames(container)).toEqual([]);
    expect(calls("/api/v1/shop/inventory?for=billing")).toBe(2);
  });

  it.each([
    { name: "offline on the desktop", desktop: true, error: () => new TypeError("Failed to fetch"), note: false, number: "DRAFT" },
    { name: "a server failure", desktop: true, error: () => new ApiClientError(500, "INTERNAL", "Server error"), note: true, number: "T-0042" },
    { name: "offline in a browser", desktop: false, error: () => new TypeError("Failed to fetch"), note: true, number: "DRAFT" },
  ])("offers failing on $name: note shown $note, bill number $number", async ({ desktop, error, note, number }) => {
    shell.desktop = desktop;
    answers["/api/v1/shop/offers/preview"] = () => Promise.reject(error());
    answers["/api/v1/shop/invoices/quote"] = () => Promise.reject(error());
    if (number === "DRAFT") answers["/api/v1/shop/tax-invoices/counter"] = () => Promise.reject(error());
    await render("counter");
    await vi.waitFor(() => expect(catalogItems()).toEqual(["Shirt", "Cap"]));
    await act(async () => (container.querySelector('[data-testid="billing-catalog-item"]') as HTMLButtonElement).click());
    await vi.waitFor(() => expect(calls("/api/v1/shop/offers/preview")).toBe(1));
    await vi.waitFor(() => expect(calls("/api/v1/shop/invoices/quote")).toBe(1));
    await act(async () => undefined);
    expect(container.textContent?.includes(BILL_EDITOR_TEXTS.offersFailed)).toBe(note);
    // The amount due is the one worked out here: 500 + 18 % GST.
    expect(container.querySelector('[data-testid="billing-amount-due"]')?.textContent).toBe("₹590.00");
    expect(JSON.stringify(drafts.at(-1))).toContain(number);
  });

  it("a code typed into the scan field renders nothing of the form until its Enter, which scans it", async () => {
    let commits = 0;
    await root.render(
      <Profiler id="form" onRender={() => (commits += 1)}>
        <BillingForm view="counter" onViewChange={() => undefined} initialKind="TAX" onDraft={(doc) => drafts.push(doc)} />
      </Profiler>,
    );
    await vi.waitFor(() => expect(catalogItems()).toEqual(["Shirt", "Cap"]));
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    const field = byLabel(BILL_EDITOR_TEXTS.scanLabel);
    commits = 0;
    // Each character as the browser puts it in: the field's text, then its input event.
    const code = ITEMS[1]!.barcode;
    for (let length = 1; length <= code.length; length += 1) await typeInto(field, code.slice(0, length));
    expect(commits).toBe(0);
    await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await vi.waitFor(() => expect(cartNames(container)).toEqual(["Cap"]));
    expect(field.value).toBe("");
  });

  it("a code typed while the previous scan is still looked up stays in the scan field", async () => {
    let answerLookup: (value: unknown) => void = () => undefined;
    answers["/api/v1/shop/inventory/lookup?barcode=8901000000031"] = () => new Promise((resolve) => (answerLookup = resolve));
    await render("counter");
    await vi.waitFor(() => expect(catalogItems()).toEqual(["Shirt", "Cap"]));
    const field = byLabel(BILL_EDITOR_TEXTS.scanLabel);
    await typeInto(field, "8901000000031");
    await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(field.value).toBe("");
    await typeInto(field, "89010000");
    await act(async () => answerLookup({ id: "item-belt", name: "Belt", barcode: "8901000000031", sellPaise: "30000", quantity: 4 }));
    await vi.waitFor(() => expect(cartNames(container)).toEqual(["Belt"]));
    expect(field.value).toBe("89010000");
  });

  describe("two quick scans", () => {
    const SHIRT = ITEMS[0]!;
    const BELT = { id: "item-belt", name: "Belt", barcode: "8901000000031", sellPaise: 30_000, quantity: 4 };
    const lookupPath = (code: string) => `/api/v1/shop/inventory/lookup?barcode=${code}`;
    const cartTexts = () =>
      [...container.querySelectorAll('[data-testid="cart-line"]')].map(
        (row) => `${row.querySelector('[data-testid="cart-line-name"]')?.textContent} x${row.querySelector('[data-testid="cart-line-qty"]')?.textContent}`,
      );
    /** A code typed into the scan field, and Enter. */
    const fieldScan = async (code: string) => {
      const field = byLabel(BILL_EDITOR_TEXTS.scanLabel);
      await typeInto(field, code);
      await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    };
    const heldBack = () => {
      let answer: (value: unknown) => void = () => undefined;
      const promise = new Promise((resolve) => (answer = resolve));
      return { reply: () => promise, answer: (value: unknown) => act(async () => answer(value)) };
    };

    it("the same code typed again while its first scan is looked up counts twice", async () => {
      // Before the catalogue's answer the code is looked up.
      const catalogue = heldBack();
      const lookup = heldBack();
      answers["/api/v1/shop/inventory?for=billing"] = catalogue.reply;
      answers[lookupPath(SHIRT.barcode)] = lookup.reply;
      await render("counter");
      await fieldScan(SHIRT.barcode);
      // The cashier types the code again before the first scan's answer...
      await typeInto(byLabel(BILL_EDITOR_TEXTS.scanLabel), SHIRT.barcode);
      await lookup.answer(SHIRT);
      await vi.waitFor(() => expect(cartTexts()).toEqual(["Shirt x1"]));
      // ...and the field still holds it for the Enter.
      expect(byLabel(BILL_EDITOR_TEXTS.scanLabel).value).toBe(SHIRT.barcode);
      await act(async () => byLabel(BILL_EDITOR_TEXTS.scanLabel).dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
      await vi.waitFor(() => expect(cartTexts()).toEqual(["Shirt x2"]));
    });

    it("once the catalogue is shown, two scans of one code find it on the device and count twice", async () => {
      await render("counter");
      await vi.waitFor(() => expect(catalogItems()).toEqual(["Shirt", "Cap"]));
      await fieldScan(SHIRT.barcode);
      await fieldScan(SHIRT.barcode);
      await vi.waitFor(() => expect(cartTexts()).toEqual(["Shirt x2"]));
      expect(calls("/api/v1/shop/inventory/lookup")).toBe(0);
    });

    it("a scan that ends while the cashier types in another field leaves the cursor there, and otherwise takes it back", async () => {
      const lookup = heldBack();
      answers[lookupPath(BELT.barcode)] = lookup.reply;
      await render("full");
      await vi.waitFor(() => expect(calls("/api/v1/shop/inventory?for=billing")).toBe(1));
      await fieldScan(BELT.barcode);
      const discount = byLabel(BILL_EDITOR_TEXTS.discountRupees);
      await act(async () => discount.focus());
      await lookup.answer(BELT);
      await vi.waitFor(() => expect(cartTexts()).toEqual(["Belt x1"]));
      await act(async () => undefined);
      expect(document.activeElement).toBe(discount);

      await act(async () => discount.blur());
      await fieldScan(SHIRT.barcode);
      await vi.waitFor(() => expect(cartTexts()).toEqual(["Belt x1", "Shirt x1"]));
      await vi.waitFor(() => expect(document.activeElement).toBe(byLabel(BILL_EDITOR_TEXTS.scanLabel)));
    });

    it("a scan still looked up as the catalogue arrives keeps its place before the next scan", async () => {
      const catalogue = heldBack();
      const lookup = heldBack();
      answers["/api/v1/shop/inventory?for=billing"] = catalogue.reply;
      answers[lookupPath(BELT.barcode)] = lookup.reply;
      await render("counter");
      await fieldScan(BELT.barcode);
      await catalogue.answer({ data: ITEMS, meta: { searchMode: false, totalCount: 2 } });
      await vi.waitFor(() => expect(catalogItems()).toEqual(["Shirt", "Cap"]));
      // Found on the device at once, but it waits for the belt's answer.
      await fieldScan(SHIRT.barcode);
      await fieldScan(SHIRT.barcode);
      expect(cartTexts()).toEqual([]);
      await lookup.answer(BELT);
      await vi.waitFor(() => expect(cartTexts()).toEqual(["Belt x1", "Shirt x2"]));
    });
  });

  it("an item picked in the add item row brings its price and tax, and its stock limits the quantity", async () => {
    await render("full");
    await vi.waitFor(() => expect(calls("/api/v1/shop/inventory?for=billing")).toBe(1));
    await act(async () => buttonNamed(BILL_EDITOR_TEXTS.pickFromInventory).click());
    await typeInto(byLabel(BILL_EDITOR_TEXTS.searchProducts), "shi");
    const option = [...container.querySelectorAll('[role="option"]')].find((row) => row.textContent === "Shirt") as HTMLElement;
    await act(async () => option.click());
    await vi.waitFor(() => expect(byLabel(BILL_EDITOR_TEXTS.itemName).value).toBe("Shirt"));
    expect(byLabel(BILL_EDITOR_TEXTS.price).value).toBe("500");

    await typeInto(byLabel(BILL_EDITOR_TEXTS.quantity), "6");
    await act(async () => buttonNamed(BILL_EDITOR_TEXTS.addItem).click());
    expect(container.querySelector('[data-testid="billing-alert"]')?.textContent).toBe("Only 5 pcs left for Shirt");
    expect(cartNames(container)).toEqual([]);

    await typeInto(byLabel(BILL_EDITOR_TEXTS.quantity), "2");
    await act(async () => buttonNamed(BILL_EDITOR_TEXTS.addItem).click());
    expect(cartNames(container)).toEqual(["Shirt"]);
    // 2 x 500 with the item's 18 % GST.
    expect(container.querySelector('[data-testid="billing-amount-due"]')?.textContent).toBe("₹1,180.00");
    expect(byLabel(BILL_EDITOR_TEXTS.itemName).value).toBe("");
  });
});
