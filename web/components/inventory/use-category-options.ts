"use client";

import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { categoryOptions, parseServerCategories, type CategoryOption } from "@/lib/inventory/category-options";
import { useAuthStore } from "@/lib/session/auth-store";
import { categoriesForSectors } from "@/lib/vocabulary/product-categories";

export const CATEGORIES_PATH = "/api/v1/shop/categories";

/** The sectors' categories and the shop's own, while a dialog is open. */
export function useCategoryOptions(sectors: readonly string[], enabled: boolean): CategoryOption[] {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const query = useQuery({
    queryKey: queryKeys.modules.shop.categories(organizationId ?? ""),
    queryFn: async () => parseServerCategories(await apiFetch<unknown>(CATEGORIES_PATH)),
    enabled: enabled && Boolean(organizationId),
    staleTime: 60_000,
  });
  return useMemo(() => categoryOptions(categoriesForSectors(sectors), query.data ?? []), [sectors, query.data]);
}
