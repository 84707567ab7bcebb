// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ToastProvider } from "@/components/providers/toast-provider";
import type { LabelPageQuery } from "@/lib/inventory/item-labels";
import { useAuthStore } from "@/lib/session/auth-store";

const apiFetch = vi.hoisted(() => vi.fn());
const printShopLabel = vi.hoisted(() => vi.fn());
const replace = vi.hoisted(() => vi.fn());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({ ...(await importOriginal<object>()), apiFetch }));
vi.mock("@/lib/printing/label-print-jobs", () => ({ printShopLabel }));
vi.mock("next/navigation", () => ({
  useRouter: () => ({ replace, push: vi.fn(), prefetch: vi.fn() }),
  usePathname: () => "/shop/b/main/inventory/label/_",
  useSearchParams: () => new URLSearchParams(),
  useParams: () => ({}),
}));

const { ItemLabelView } = await import("./item-label-page");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ITEM_ID = "d0000000-0000-4000-8000-000000000002";
const answer = (sellPaise = "45000") => ({
  item: { id: ITEM_ID, name: "Engine Oil 1L", barcode: "8901234500028", sellPaise, costPaise: "36500", unit: "pcs" },
  branding: { shopName: "Test Traders", brandName: "Test Traders", logoUrl: null },
});

let root: Root;
let host: HTMLElement;
let client: QueryClient;

function render(query: LabelPageQuery) {
  act(() =>
    root.render(
      <QueryClientProvider client={client}>
        <ToastProvider>
          <ItemLabelView id={ITEM_ID} query={query} />
        </ToastProvider>
      </QueryClientProvider>,
    ),
  );
}

async function settle(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  apiFetch.mockReset();
  printShopLabel.mockReset().mockResolvedValue({ ok: true });
  replace.mockReset();
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  useAuthStore.setState({ activeBusinessType: "SHOPKEEPER", activeOrgSettings: { shop: {} } });
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.useRealTimers();
});

describe("the label page printing by itself", { timeout: 30_000 }, () => {
  it("prints once, half a second after the data arrives, and not again after an equal refetch", async () => {
    apiFetch.mockResolvedValue(answer());
    render({ size: "small", copies: 3, print: true });
    await settle(0);
    expect(host.textContent).toContain("3 copies — one label per sticker sheet");
    await settle(499);
    expect(printShopLabel).not.toHaveBeenCalled();
    await settle(1);
    expect(printShopLabel).toHaveBeenCalledTimes(1);
    const [size, data, copies] = printShopLabel.mock.calls[0] ?? [];
    expect([size, copies, data.barcode, data.priceLabel, data.mrpLabel]).toEqual(["small", 3, "8901234500028", "Rate   ₹450 /-", null]);

    await act(async () => {
      await client.refetchQueries();
    });
    await settle(2000);
    expect(apiFetch).toHaveBeenCalledTimes(2);
    expect(printShopLabel).toHaveBeenCalledTimes(1);
  });

  it("sends one job for a change within the half second, with the changed request", async () => {
    apiFetch.mockResolvedValue(answer());
    render({ size: "small", copies: 2, print: true });
    await settle(300);
    render({ size: "full", copies: 2, print: true });
    await settle(300);
    expect(printShopLabel).not.toHaveBeenCalled();
    await settle(300);
    expect(printShopLabel).toHaveBeenCalledTimes(1);
    expect(printShopLabel.mock.calls[0]?.[0]).toBe("full");
  });

  it("prints again when the data changes, and never without print=1, above 50 copies or after leaving", async () => {
    apiFetch.mockResolvedValue(answer());
    render({ size: "small", copies: 1, print: true });
    await settle(600);
    apiFetch.mockResolvedValue(answer("50000"));
    await act(async () => {
      await client.refetchQueries();
    });
    await settle(600);
    expect(printShopLabel).toHaveBeenCalledTimes(2);

    printShopLabel.mockClear();
    render({ size: "small", copies: 51, print: true });
    await settle(1000);
    render({ size: "small", copies: 5, print: false });
    await settle(1000);
    expect(printShopLabel).not.toHaveBeenCalled();
    expect(host.querySelector('[data-testid="label-print"]')?.textContent).toBe("Print 5");

    render({ size: "full", copies: 5, print: true });
    await settle(200);
    act(() => root.unmount());
    root = createRoot(host);
    await settle(1000);
    expect(printShopLabel).not.toHaveBeenCalled();
  });

  it("ignores a failed print and keeps the panel", async () => {
    apiFetch.mockResolvedValue(answer());
    printShopLabel.mockRejectedValue(new Error("Printer offline"));
    render({ size: "small", copies: 1, print: true });
    await settle(600);
    expect(printShopLabel).toHaveBeenCalledTimes(1);
    expect(host.querySelector('[data-testid="label-print-panel"]')).not.toBeNull();
  });
});

describe("the label page's other states", { timeout: 30_000 }, () => {
  it("sends a wholesaler to Bundles & labels without loading the item", async () => {
    useAuthStore.setState({ activeBusinessType: "WHOLESALE" });
    render({ size: "small", copies: 1, print: true });
    await settle(600);
    expect(host.textContent).toBe("Opening Bundles & labels…");
    expect(replace).toHaveBeenCalledWith("/warehouse/packaging");
    expect(apiFetch).not.toHaveBeenCalled();
    expect(printShopLabel).not.toHaveBeenCalled();
  });

  it.each([
    ["loading", () => new Promise(() => undefined), "Loading label..."],
    ["a refusal", () => Promise.reject(new Error("Item not found")), "Item not found"],
    ["a failure without text", () => Promise.reject(new Error(" ")), "Failed to load label"],
    ["an item without barcode", () => Promise.resolve({ ...answer(), item: { ...answer().item, barcode: "" } }), "Label not found or no barcode on this item."],
  ])("shows %s", async (_case, reply, text) => {
    apiFetch.mockImplementation(reply);
    render({ size: "small", copies: 1, print: true });
    await settle(600);
    expect(host.textContent).toContain(text);
    expect(printShopLabel).not.toHaveBeenCalled();
  });
});
