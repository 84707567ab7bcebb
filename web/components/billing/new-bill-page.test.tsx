// @vitest-environment jsdom
// The new-bill page's renders: the form comes with the page's first render in
// the view asked for, and the draft it reports reaches the preview without
// rendering the form again.
import { act, useEffect } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let query = new URLSearchParams();
/** The routes the page opened. */
let pushed: string[] = [];
/** Renders of the preview. */
let previewRenders = 0;
/** The form's save callback, as the page hands it. */
let saved: (sale: { id: string; [field: string]: unknown }, doc: InvoiceDoc) => Promise<void> | void = () => undefined;
const router = { push: () => undefined, replace: () => undefined };
/** The view of each render of the form, in order. */
let formRenders: string[] = [];
/** A draft the preview shows by its name. */
function draftNamed(name: string): InvoiceDoc {
  return { orgName: name, items: [], totalPaise: 0, createdAt: "2026-12-16T10:00:00.000Z" };
}
/** The drafts the form reports; each new one, as a scanned line makes. */
let reportDraft: (number: string) => void = () => undefined;

vi.mock("next/navigation", () => ({
  useSearchParams: () => query,
  usePathname: () => "/shop/b/_/invoices/new/index.html",
  useRouter: () => router,
}));
vi.mock("@/components/app-shell/use-app-route", () => {
  const push = (target: string) => pushed.push(target);
  return { usePushRoute: () => push };
});
// A desktop shell: opening the saved bill's page loads a new page.
vi.mock("@/lib/shell/native-bridge", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/shell/native-bridge")>()),
  bundledRouteChangeLoadsPage: () => true,
}));
vi.mock("@/components/invoices/receipt-print", () => ({ prepareBillPrinting: () => undefined }));
vi.mock("@/components/invoices/full-size-preview", () => ({ FullSizePreviewButton: () => null }));
vi.mock("@/components/invoices/invoice-preview", () => ({
  invoicePreviewChoice: () => "thermal",
  InvoicePreview: ({ invoice }: { invoice: InvoiceDoc }) => {
    previewRenders += 1;
    return <output data-testid="preview">{invoice.orgName}</output>;
  },
}));
vi.mock("./billing-form", () => ({
  BillingForm: ({ view, onDraft, onSaved }: { view: string; onDraft: (doc: InvoiceDoc) => void; onSaved: (...args: unknown[]) => Promise<void> | void }) => {
    formRenders.push(view);
    saved = (sale, doc) => onSaved(sale, doc, null, { print: true, kot: null });
    reportDraft = (number) => onDraft(draftNamed(number));
    // As the form does: its draft reported once it has mounted.
    useEffect(() => onDraft(draftNamed("B-1")), [onDraft]);
    return <form aria-label="bill" />;
  },
}));

const { NewBillPage } = await import("./new-bill-page");
const { PAGE_LEAVE_GRACE_MS } = await import("./use-checkout");
const { BILL_EDITOR_STORAGE_KEYS, BILL_EDITOR_TEXTS } = await import("@/lib/billing/bill-editor");
const { ToastProvider } = await import("@/components/providers/toast-provider");
const { useAuthStore } = await import("@/lib/session/auth-store");
const { QueryClient, QueryClientProvider } = await import("@tanstack/react-query");
const { queryKeys } = await import("@/lib/api/query-keys");

let queryClient = new QueryClient();

beforeEach(() => {
  query = new URLSearchParams();
  formRenders = [];
  pushed = [];
  previewRenders = 0;
  queryClient = new QueryClient();
});

afterEach(() => {
  localStorage.clear();
  useAuthStore.setState(useAuthStore.getInitialState(), true);
});

/** Opens the page; `shown` holds every text the page put on screen, in order. */
async function openPage(): Promise<{ container: HTMLElement; shown: string[]; unmount: () => void }> {
  const container = document.createElement("div");
  const shown: string[] = [];
  const note = (records: MutationRecord[]) => {
    for (const record of records) for (const node of record.addedNodes) shown.push(node.textContent ?? "");
  };
  const observer = new MutationObserver(note);
  observer.observe(container, { childList: true, subtree: true });
  const root = createRoot(container);
  await act(async () =>
    root.render(
      <QueryClientProvider client={queryClient}>
        <ToastProvider>
          <NewBillPage kind="TAX" />
        </ToastProvider>
      </QueryClientProvider>,
    ),
  );
  note(observer.takeRecords());
  observer.disconnect();
  return { container, shown, unmount: () => act(() => root.unmount()) };
}

describe("the new-bill page", () => {
  it.each([
    { name: "the address's mode", mode: "counter", stored: "full", view: "counter" },
    { name: "the view last chosen on this device", mode: null, stored: "counter", view: "counter" },
    { name: "the full view where nothing is chosen", mode: null, stored: null, view: "full" },
  ])("opens the form in its first render, in $name", async ({ mode, stored, view }) => {
    if (mode) query = new URLSearchParams({ mode });
    if (stored) localStorage.setItem(BILL_EDITOR_STORAGE_KEYS.billingView, stored);
    const page = await openPage();
    expect(formRenders[0]).toBe(view);
    // No pass that only said "loading" came before it.
    expect(page.shown.filter((text) => text === BILL_EDITOR_TEXTS.loadingBilling)).toEqual([]);
    page.unmount();
  });

  it("shows each draft in the preview without rendering the form again", async () => {
    const page = await openPage();
    expect(page.container.querySelector("[data-testid=preview]")?.textContent).toBe("B-1");
    await act(async () => reportDraft("B-1 with a line"));
    expect(page.container.querySelector("[data-testid=preview]")?.textContent).toBe("B-1 with a line");
    expect(formRenders).toEqual(["full"]);
    page.unmount();
  });

  it("does not render the form again when what a save reads changes (the print settings once the session is confirmed)", async () => {
    const page = await openPage();
    await act(async () => useAuthStore.setState({ activeOrganizationName: "Test Traders", activeOrgSettings: { shop: {} } }));
    expect(formRenders).toEqual(["full"]);
    page.unmount();
  });

  it("keeps the printed bill in the preview while its page opens, not the cleared editor's, and the print's own changes do not draw it again", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    try {
      const page = await openPage();
      await act(async () => reportDraft("B-1 with a line"));
      const renders = previewRenders;
      await act(async () => {
        const printed = saved({ id: "sale-1" }, draftNamed("B-1 with a line"));
        // The editor clears as the print starts.
        reportDraft("the next bill");
        await printed;
      });
      expect(pushed).toEqual(["/shop/b/_/invoices/sale-1"]);
      expect(page.container.querySelector("[data-testid=preview]")?.textContent).toBe("B-1 with a line");
      expect(previewRenders).toBe(renders);
      // Still here after the grace (the page did not go): the editor's bill is shown.
      await act(async () => vi.advanceTimersByTime(PAGE_LEAVE_GRACE_MS));
      expect(page.container.querySelector("[data-testid=preview]")?.textContent).toBe("the next bill");
      page.unmount();
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    { name: "a bill kept on this device hands its page the saved bill", pending: true, handed: true },
    { name: "a bill the server saved leaves its page to ask the server", pending: false, handed: false },
  ])("after Save & print, $name", async ({ pending, handed }) => {
    useAuthStore.setState({ activeOrganizationId: "org-1" });
    const page = await openPage();
    const sale = { id: "sale-1", billNumber: "MAIN/26-27/0007", totalPaise: "65000", items: [{ name: "Shirt", qty: 1, priceRupees: 650 }], _pendingSync: pending };
    await act(async () => {
      await saved(sale, draftNamed("B-1 with a line"));
    });
    expect(pushed).toEqual(["/shop/b/_/invoices/sale-1"]);
    const handedOver = queryClient.getQueryData(queryKeys.modules.shop.invoices("org-1", { detail: "sale-1" }));
    if (handed) expect(handedOver).toMatchObject({ id: "sale-1", billNumber: "MAIN/26-27/0007", items: sale.items, itemsJson: sale.items });
    else expect(handedOver).toBeUndefined();
    page.unmount();
  });
});
