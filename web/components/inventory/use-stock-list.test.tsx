// @vitest-environment jsdom
import { onlineManager, QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { queryKeys } from "@/lib/api/query-keys";
import { useAuthStore } from "@/lib/session/auth-store";

const apiFetch = vi.hoisted(() => vi.fn());
vi.mock("@/lib/api/api-client", () => ({ apiFetch, getActiveBranchId: () => "branch-1" }));

import { NO_PRODUCT_QUERY } from "@/lib/inventory/product-list";

import { useStockList } from "./use-stock-list";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ORG = "org-1";
let root: Root;
let client: QueryClient;
let hook: ReturnType<typeof useStockList>;

function Probe() {
  hook = useStockList(false, NO_PRODUCT_QUERY);
  return null;
}

const PRODUCTS = [
  {
    key: "p1",
    id: "p1",
    name: "Kurta",
    variants: [{ id: "v1", quantity: 4, sellPaise: "50000", size: null, color: null, variantLabel: null, sku: null, barcode: "K1", unit: "pcs", costPaise: null, reorderLevel: 0 }],
    totalQuantity: 4,
  },
];

function answer(path: string, init?: { method?: string; body?: string }): unknown {
  if (init?.method === "PATCH") return { id: "v1", quantity: (JSON.parse(init.body ?? "{}") as { quantity: number }).quantity };
  if (path.startsWith("/api/v1/shop/products?")) {
    const summary = { products: 1, variants: 1, lowStock: 0, missingBarcode: 0, brands: [], suppliers: [], categories: [{ key: "", count: 1 }], subCategories: [] };
    return { items: PRODUCTS, nextCursor: null, hasMore: false, matched: 1, summary };
  }
  if (path === "/api/v1/shop/categories") return { categories: [] };
  return {};
}

const invalidated = (key: readonly unknown[]) => client.getQueryState(key)?.isInvalidated === true;

beforeEach(async () => {
  apiFetch.mockReset();
  apiFetch.mockImplementation(async (path: string, init?: { method?: string; body?: string }) => answer(path, init));
  useAuthStore.setState({ activeOrganizationId: ORG });
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  root = createRoot(document.createElement("div"));
  await act(async () => root.render(<QueryClientProvider client={client}><Probe /></QueryClientProvider>));
  // Read elsewhere on screen (the badge, the side panel); the page's writes must mark them stale.
  client.setQueryData(queryKeys.notificationsUnread(ORG), 2);
  client.setQueryData(queryKeys.modules.shop.inventoryAnalytics(ORG), { snapshot: null });
});

afterEach(() => {
  act(() => root.unmount());
  onlineManager.setOnline(true);
});

describe("after the page's writes", () => {
  it("a stepper press refreshes the unread count and the analytics, and shows the answered stock without reading the list again", async () => {
    const listReads = () => apiFetch.mock.calls.filter(([path, init]) => path.startsWith("/api/v1/shop/products?") && !init).length;
    const before = listReads();
    await act(async () => {
      await hook.setStock("v1", 5);
    });
    expect(invalidated(queryKeys.notificationsUnread(ORG))).toBe(true);
    expect(invalidated(queryKeys.modules.shop.inventoryAnalytics(ORG))).toBe(true);
    expect(hook.rows[0]?.variants[0]?.quantity).toBe(5);
    expect(listReads()).toBe(before);
  });

  it("a press with the window offline is sent at once, for the local store to answer", async () => {
    onlineManager.setOnline(false);
    await act(async () => {
      await hook.setStock("v1", 6);
    });
    expect(apiFetch).toHaveBeenCalledWith("/api/v1/shop/inventory", expect.objectContaining({ method: "PATCH" }));
    expect(hook.rows[0]?.variants[0]?.quantity).toBe(6);
    expect(hook.writing.size).toBe(0);
  });

  it("any other write refreshes the lists, the analytics and the unread count", async () => {
    client.setQueryData(queryKeys.modules.shop.inventory(ORG, { view: "tools" }), []);
    await act(async () => {
      await hook.refresh();
    });
    for (const key of [queryKeys.notificationsUnread(ORG), queryKeys.modules.shop.inventoryAnalytics(ORG), queryKeys.modules.shop.inventory(ORG, { view: "tools" })]) {
      expect(invalidated(key), JSON.stringify(key)).toBe(true);
    }
  });
});

describe("the count beside the list", () => {
  it("is never below the rows listed, when the answer's count is an estimate from below", async () => {
    const summary = { products: 9, variants: 9, lowStock: 0, missingBarcode: 0, brands: [], suppliers: [], categories: [], subCategories: [] };
    const second = { ...PRODUCTS[0], key: "p2", id: "p2", name: "Kurta Long" };
    apiFetch.mockImplementation(async (path: string) =>
      path.includes("cursor=p1")
        ? { items: [second], nextCursor: null, hasMore: false, matched: 1, summary }
        : path.startsWith("/api/v1/shop/products?")
          ? { items: PRODUCTS, nextCursor: "p1", hasMore: true, matched: 1, summary }
          : answer(path),
    );
    await act(async () => {
      await client.resetQueries();
    });
    expect(hook.matched).toBe(1);
    await act(async () => {
      await hook.products.fetchNextPage();
    });
    await vi.waitFor(() => expect(hook.rows.map((row) => row.key)).toEqual(["p1", "p2"]));
    expect(hook.matched).toBe(2);
  });
});
