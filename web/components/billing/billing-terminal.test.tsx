// @vitest-environment jsdom
// The bill editor holding on to a payment taken on the card machine: it comes
// back from the draft after a reload, every way of clearing the bill asks the
// cashier to reverse it first (and a no keeps the bill), a hold is refused, and
// a bill changed after the payment asks for the reversal before anything else;
// checkout's entry point answers outcomes, and is shut for wholesale businesses.
import { QueryClient } from "@tanstack/react-query";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BILL_EDITOR_TEXTS } from "@/lib/billing/bill-editor";
import { billDraftKey } from "@/lib/billing/bill-draft";
import { TERMINAL_COLLECTION_TEXTS, type CompletedTerminalCollection, type TerminalPort } from "@/lib/billing/terminal-collection";
import { BRANCH_CHANGED_EVENT } from "@/lib/frame/branch-switcher";
import { normalizePaymentTerminalConfig } from "@/lib/settings/payment-terminal-config";
import { cartNames, clearPageStorage, openTestShop, scriptApi, TestRoot } from "@/tests/support/test-root";

import { type BillTerminal, useBillTerminal } from "./use-bill-terminal";

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
  // The catalogue's envelope answer comes through the same script.
  apiFetchEnvelope: (path: string, init?: RequestInit) => apiFetch(path, init),
}));

const { BillingForm } = await import("./billing-form");

// The draft's bill: 2 belts at ₹300, no tax, paid ₹600 by UPI on the machine.
const PAID: CompletedTerminalCollection = {
  amountPaise: 60_000,
  method: "UPI",
  paymentMethod: "UPI",
  terminalPayment: { provider: "paytm", externalId: "ext-1", merchantTxnId: "m-1", reference: "R-77" },
};
const PAID_TEXT = "₹600 by UPI · ref R-77";

let root: TestRoot;
let container: HTMLDivElement;
let client: QueryClient;
let port: { request: ReturnType<typeof vi.fn>; status: ReturnType<typeof vi.fn> };

async function render(resetCounter = 0) {
  await root.render(
    <BillingForm view="full" onViewChange={() => undefined} initialKind="TAX" resetCounter={resetCounter} terminalPort={port as unknown as TerminalPort} />,
    client,
  );
}

const collectedNotice = () =>
  [...container.querySelectorAll('[role="status"]')].find((node) => node.textContent?.startsWith(TERMINAL_COLLECTION_TEXTS.collectedTitle))?.textContent ?? null;
const buttonNamed = (text: string) => [...container.querySelectorAll("button")].find((button) => button.textContent === text) as HTMLButtonElement | undefined;
const storedDraft = () => JSON.parse(window.sessionStorage.getItem(billDraftKey("org-1")) ?? "null") as { cart: unknown[]; terminal: unknown } | null;
const posts = (path: string) => apiFetch.mock.calls.filter(([called, init]) => called === path && init?.method === "POST").length;

beforeEach(() => {
  const answers: Record<string, () => Promise<unknown>> = {
    "/api/v1/shop/inventory?for=billing": async () => ({ data: [], meta: { searchMode: false, totalCount: 0 } }),
    "/api/v1/shop/tax-invoices/counter": async () => ({ previewNumber: "INV-0042" }),
    "/api/v1/shop/checkout-settings": async () => ({}),
    "/api/v1/shop/offers/preview": async () => ({ applicableOffers: [] }),
    "/api/v1/shop/invoices/quote": async () => ({ quote: null }),
    "/api/v1/shop/held-bills": async () => ({ items: [] }),
  };
  scriptApi(apiFetch, (path) => answers[path]?.());
  port = { request: vi.fn(), status: vi.fn() };
  window.sessionStorage.setItem(
    billDraftKey("org-1"),
    JSON.stringify({
      customerName: "Asha",
      cart: [{ id: "d1", name: "Belt", qty: 2, priceRupees: 300 }],
      discountMode: "rupees",
      paymentMethod: "UPI",
      terminal: { completed: PAID, open: null },
      savedAt: Date.now(),
    }),
  );
  openTestShop();
  client = new QueryClient();
  root = new TestRoot();
  container = root.container;
});
afterEach(async () => {
  await root.unmount();
  clearPageStorage();
  vi.restoreAllMocks();
  // Nothing here may push an amount to the machine or ask it anything.
  expect(port.request).not.toHaveBeenCalled();
  expect(port.status).not.toHaveBeenCalled();
});

describe("bill editor with a payment taken on the card machine", () => {
  it("brings the payment back from the draft, again after a reload, and asks for its reversal once the bill changes", async () => {
    await render();
    expect(cartNames(container)).toEqual(["Belt"]);
    expect(collectedNotice()).toBe(`${TERMINAL_COLLECTION_TEXTS.collectedTitle}: ${PAID_TEXT}`);

    // A reload: the draft written on the way out still holds the payment.
    await root.reload();
    expect(storedDraft()?.terminal).toEqual({ completed: PAID, open: null });
    await render();
    expect(collectedNotice()).toContain(PAID_TEXT);
    expect(collectedNotice()).not.toContain(TERMINAL_COLLECTION_TEXTS.reverseFirst);

    // Another method than the one paid: the reversal is asked for, and confirming it lets the payment go.
    await act(async () => buttonNamed("CARD")!.click());
    expect(collectedNotice()).toContain(TERMINAL_COLLECTION_TEXTS.reverseFirst);
    await act(async () => buttonNamed(TERMINAL_COLLECTION_TEXTS.confirmReversed)!.click());
    expect(collectedNotice()).toBeNull();
    expect(cartNames(container)).toEqual(["Belt"]);
    await vi.waitFor(() => expect(storedDraft()?.terminal).toEqual({ completed: null, open: null }));
  });

  it.each([
    { clearedBy: "the reset counter", clear: (round: number) => render(round) },
    {
      clearedBy: "a branch change",
      // The counter moves to another branch (the frame naming the branch the bill began in is no change).
      clear: async () => {
        window.localStorage.setItem("activeBranchId", "branch-2");
        await act(async () => {
          window.dispatchEvent(new CustomEvent(BRANCH_CHANGED_EVENT, { detail: { branchId: "branch-2" } }));
        });
      },
    },
    { clearedBy: "Cancel bill", clear: async () => act(async () => buttonNamed(BILL_EDITOR_TEXTS.cancelBill)!.click()) },
  ])("clearing the bill by $clearedBy asks to reverse the payment first; a no keeps the bill", async ({ clear }) => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await render();
    await clear(1);
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(confirm).toHaveBeenCalledWith(BILL_EDITOR_TEXTS.terminalResetConfirm(PAID_TEXT));
    expect(cartNames(container)).toEqual(["Belt"]);
    expect(collectedNotice()).toContain(PAID_TEXT);
    expect(storedDraft()?.terminal).toEqual({ completed: PAID, open: null });

    confirm.mockReturnValue(true);
    await clear(2);
    expect(confirm).toHaveBeenCalledTimes(2);
    expect(cartNames(container)).toEqual([]);
    expect(collectedNotice()).toBeNull();
    await vi.waitFor(() => expect(storedDraft()).toBeNull());
  });

  it("refuses to hold the bill while the payment is with it", async () => {
    await render();
    await act(async () => buttonNamed("Hold")!.click());
    expect(container.querySelector('[data-testid="billing-alert"]')?.textContent).toBe(BILL_EDITOR_TEXTS.terminalHoldRefused(PAID_TEXT));
    expect(posts("/api/v1/shop/held-bills")).toBe(0);
    expect(cartNames(container)).toEqual(["Belt"]);
    expect(collectedNotice()).toContain(PAID_TEXT);
  });
});

describe("checkout's entry point", () => {
  const BRIDGE = normalizePaymentTerminalConfig({ enabled: true, provider: "generic_bridge", bridgeUrl: "http://127.0.0.1:9100" });
  let terminal: BillTerminal | null = null;
  function Harness({ businessType }: { businessType: string }) {
    terminal = useBillTerminal({ paymentTerminal: BRIDGE, businessType, port: port as unknown as TerminalPort });
    return null;
  }

  it.each([
    { businessType: "SHOPKEEPER", amountPaise: 60_000, outcome: { ok: true, fields: { paymentMethod: "UPI", terminalPayment: PAID.terminalPayment } } },
    { businessType: "SHOPKEEPER", amountPaise: 65_000, outcome: { ok: false, kind: "collected-differs" } },
    {
      businessType: "WHOLESALE",
      amountPaise: 60_000,
      outcome: { ok: false, kind: "not-configured", notice: { title: TERMINAL_COLLECTION_TEXTS.failedFallback, description: TERMINAL_COLLECTION_TEXTS.notConfigured } },
    },
  ])("a $businessType business collecting $amountPaise paise with a payment already taken", async ({ businessType, amountPaise, outcome }) => {
    await root.renderBare(<Harness businessType={businessType} />);
    expect(terminal!.ready).toBe(businessType !== "WHOLESALE");
    await act(async () => terminal!.collection.restore({ completed: PAID, open: null }));
    expect(await terminal!.collectOnTerminal(amountPaise, "UPI")).toMatchObject(outcome);
  });
});
