"use client";
// The stock list's data: products, categories, receive-sticker counts, and
// the writes of the page with the refresh each one needs afterwards.
import { keepPreviousData, useInfiniteQuery, useMutation, useQuery, useQueryClient, type InfiniteData } from "@tanstack/react-query";
import { useCallback, useMemo, useState } from "react";

import { apiFetch, getActiveBranchId } from "@/lib/api/api-client";
import { LOCALLY_ANSWERED } from "@/lib/api/query-client";
import { queryKeys } from "@/lib/api/query-keys";
import { productListSearch, type ProductListQuery } from "@/lib/inventory/product-list";
import type { ShopCategory, ShopProduct, ShopProductsPage, ShopVariant } from "@/lib/inventory/shop-products";
import { useAuthStore } from "@/lib/session/auth-store";

export const PRODUCTS_LIST_PATH = "/api/v1/shop/products";

/** The largest page the route gives: what reading the whole list (the tools) asks for. */
const WHOLE_LIST_PAGE = 500;

/** Every product of the list, page after page: for the tools, never for the list's first rows. */
export async function readAllProducts(): Promise<ShopProduct[]> {
  const products: ShopProduct[] = [];
  let cursor: string | null = null;
  do {
    const search = productListSearch({ q: "", quick: "all", category: null, subCategory: null, brand: null, supplier: null, limit: WHOLE_LIST_PAGE, cursor });
    const page: ShopProductsPage = await apiFetch<ShopProductsPage>(`${PRODUCTS_LIST_PATH}${search}`);
    products.push(...page.items);
    cursor = page.hasMore ? page.nextCursor : null;
  } while (cursor);
  return products;
}

type ProductPages = InfiniteData<ShopProductsPage, string | null>;

/** Receive-sticker counts change with warehouse scans; a minute is fresh enough. */
const RECEIVE_SUMMARY_STALE_MS = 60_000;

// One empty list for every render without data, so the list model is not rebuilt for nothing.
const NO_CATEGORIES: ShopCategory[] = [];
const NO_RECEIVE_COUNTS: ReceiveCounts[] = [];

export interface ReceiveCounts {
  inventoryItemId: string;
  printed: number;
  received: number;
  pending: number;
}

function categoriesOf(answer: unknown): ShopCategory[] {
  const list = typeof answer === "object" && answer !== null ? (answer as { categories?: unknown }).categories : null;
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry) => {
    if (typeof entry !== "object" || entry === null) return [];
    const record = entry as Record<string, unknown>;
    const key = typeof record.key === "string" ? record.key : "";
    const label = typeof record.label === "string" ? record.label : typeof record.name === "string" ? record.name : key;
    const subs = Array.isArray(record.subcategories) ? (record.subcategories as ShopCategory["subcategories"]) : [];
    return key ? [{ key, label, isCustom: record.isCustom === true, subcategories: subs }] : [];
  });
}

/**
 * The stock list as the page reads it: the first page of what `query` asks
 * (its cursor ignored) and each next page on demand; the filters, order and
 * paging are the route's.
 */
function isProductPages(data: unknown): data is ProductPages {
  return typeof data === "object" && data !== null && Array.isArray((data as { pages?: unknown }).pages) && Array.isArray((data as { pageParams?: unknown }).pageParams);
}

export function useStockList(wholesale: boolean, query: ProductListQuery) {
  const orgId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const branchId = getActiveBranchId() ?? "";
  const client = useQueryClient();
  const firstPage = productListSearch({ ...query, cursor: null });
  const productsKey = queryKeys.modules.shop.inventory(orgId, { view: "products", branchId, page: firstPage });
  const productsFamily = useMemo(() => queryKeys.modules.shop.inventory(orgId).slice(0, -1), [orgId]);

  const products = useInfiniteQuery({
    queryKey: productsKey,
    queryFn: ({ pageParam }) => apiFetch<ShopProductsPage>(`${PRODUCTS_LIST_PATH}${productListSearch({ ...query, cursor: pageParam })}`),
    initialPageParam: null as string | null,
    getNextPageParam: (last: ShopProductsPage) => (last.hasMore && last.nextCursor ? last.nextCursor : undefined),
    enabled: orgId !== "",
    ...LOCALLY_ANSWERED,
    // A new search or filter keeps the rows on screen until its own first page is in.
    placeholderData: keepPreviousData,
  });
  const rows = useMemo(() => {
    const seen = new Set<string>();
    return (products.data?.pages ?? []).flatMap((page) => page.items.filter((product) => !seen.has(product.key) && seen.add(product.key)));
  }, [products.data]);
  const firstAnswer = products.data?.pages[0];
  const categories = useQuery({
    queryKey: queryKeys.modules.shop.categories(orgId, { view: "inventory" }),
    queryFn: async () => categoriesOf(await apiFetch<unknown>("/api/v1/shop/categories")),
    enabled: orgId !== "",
    ...LOCALLY_ANSWERED,
  });
  const receiveSummary = useQuery({
    queryKey: queryKeys.modules.shop.inventory(orgId, { view: "receive-summary" }),
    queryFn: () => apiFetch<{ items: ReceiveCounts[] }>("/api/v1/wholesale/inventory/barcodes/summary"),
    enabled: orgId !== "" && wholesale,
    staleTime: RECEIVE_SUMMARY_STALE_MS,
    refetchOnWindowFocus: false,
  });

  // A stock write can raise or clear a low-stock notification, so the badge is read again with the analytics.
  const refreshAfterStock = useCallback(
    () =>
      Promise.all([
        client.invalidateQueries({ queryKey: queryKeys.modules.shop.inventoryAnalytics(orgId).slice(0, -1) }),
        client.invalidateQueries({ queryKey: queryKeys.notificationsUnread(orgId) }),
      ]),
    [client, orgId],
  );
  const refresh = useCallback(async () => {
    await Promise.all([client.invalidateQueries({ queryKey: ["org", orgId, "shop", "inventory"] }), refreshAfterStock()]);
  }, [client, orgId, refreshAfterStock]);
  const refreshCategories = useCallback(
    () => client.invalidateQueries({ queryKey: ["org", orgId, "shop", "categories"] }),
    [client, orgId],
  );

  // The quantity a stock write answered replaces the one on screen at once,
  // so the next press starts from the server's number, never from a stale one.
  const applyVariant = useCallback(
    (variant: Partial<ShopVariant> & { id: string }) => {
      const change = (product: ShopProduct): ShopProduct => {
        if (!product.variants.some((entry) => entry.id === variant.id)) return product;
        const variants = product.variants.map((entry) => (entry.id === variant.id ? { ...entry, quantity: variant.quantity ?? entry.quantity } : entry));
        return { ...product, variants, totalQuantity: variants.reduce((sum, entry) => sum + (entry.quantity >= 9999 ? 0 : entry.quantity), 0) };
      };
      // Every list the product is on (other searches and filters too) shows the new number.
      client.setQueriesData<ProductPages>({ queryKey: productsFamily, predicate: (entry) => isProductPages(entry.state.data) }, (current) =>
        current ? { ...current, pages: current.pages.map((page) => ({ ...page, items: page.items.map(change) })) } : current,
      );
    },
    [client, productsFamily],
  );

  const [writing, setWriting] = useState<ReadonlySet<string>>(new Set());
  const stockWrite = useMutation({
    mutationFn: (input: { itemId: string; quantity: number }) =>
      apiFetch<Partial<ShopVariant> & { id?: string }>("/api/v1/shop/inventory", { method: "PATCH", body: JSON.stringify(input) }),
    // Offline the press lands in the local store and its outbox.
    ...LOCALLY_ANSWERED,
  });
  const setStock = useCallback(
    async (itemId: string, quantity: number): Promise<void> => {
      setWriting((current) => new Set(current).add(itemId));
      try {
        const answer = await stockWrite.mutateAsync({ itemId, quantity });
        applyVariant({ id: itemId, quantity: typeof answer?.quantity === "number" ? answer.quantity : quantity });
        // The list is not read again here: on the sync hub the write lands in
        // the local store first, and the server's list would put the old
        // number back on screen until the push reaches it.
        await refreshAfterStock();
      } finally {
        setWriting((current) => {
          const next = new Set(current);
          next.delete(itemId);
          return next;
        });
      }
    },
    [stockWrite, applyVariant, refreshAfterStock],
  );

  return {
    orgId,
    products,
    rows,
    // The device may count a common search's matches only up to a bound: never fewer than the rows listed.
    matched: Math.max(firstAnswer?.matched ?? 0, rows.length),
    summary: firstAnswer?.summary ?? null,
    categories: categories.data ?? NO_CATEGORIES,
    receiveCounts: receiveSummary.data?.items ?? NO_RECEIVE_COUNTS,
    refresh,
    refreshCategories,
    refreshReceiveSummary: () => receiveSummary.refetch(),
    writing,
    setStock,
  };
}
