// Hooks over the branch paths: the current page's branch key, and the
// organisation's branch configuration kept in the query cache.
import { useQuery } from "@tanstack/react-query";
import { usePathname } from "next/navigation";
import { useMemo } from "react";

import { getActiveBranchCode, getActiveBranchId } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  branchConfigFirstData,
  fetchShopBranchConfig,
  keptShopBranchConfig,
  type BranchConfigFirstData,
} from "@/lib/offline/session/branch-config";
import { branchKeyFromPath, resolveShopBranchKey, shopBranchPath } from "@/lib/shell/shop-branch";

/** Branch configuration changes rarely; a minute of freshness spares a request per page. */
export const SHOP_BRANCH_CONFIG_STALE_MS = 60_000;

export function shopBranchConfigQueryKey(organizationId: string | null): readonly unknown[] {
  return ["shop", "branches", organizationId, "config"];
}

export interface ShopBranchKeyState {
  branchKey: string;
  /** The page path of a shop sub-path under the current branch key. */
  shopPath: (subPath?: string) => string;
  parseBranchKeyFromPath: (path: string) => string | null;
}

export function useShopBranchKey(): ShopBranchKeyState {
  const pathname = usePathname() ?? "";
  const branchKey = resolveShopBranchKey(branchKeyFromPath(pathname), getActiveBranchCode(), getActiveBranchId());
  return useMemo(
    () => ({
      branchKey,
      shopPath: (subPath = "") => shopBranchPath(branchKey, subPath),
      parseBranchKeyFromPath: branchKeyFromPath,
    }),
    [branchKey],
  );
}

/** Organisations whose configuration this page has asked for already. */
const askedInPage = new Set<string>();

/** The configuration; the page's first ask may use the answer an earlier page kept, later ones (after a change) ask the server. */
function loadShopBranchConfig(organizationId: string) {
  const shared = askedInPage.has(organizationId) ? "network" : "kept";
  askedInPage.add(organizationId);
  return fetchShopBranchConfig(organizationId, { shared });
}

/**
 * The query's first data: what the page's first ask would answer at once from
 * an earlier page's kept answer, taken in the first render rather than a task
 * later, so that a branch page draws its content with the frame.
 */
function firstData(organizationId: string): BranchConfigFirstData | undefined {
  const first = branchConfigFirstData(keptShopBranchConfig(organizationId));
  if (first?.answersFirstAsk) askedInPage.add(organizationId);
  return first;
}

/** The organisation's branch configuration (the active one unless named); idle without an organisation. */
export function useShopBranchConfigQuery(organizationIdOverride?: string | null) {
  const activeOrganizationId = useAuthStore((state) => state.activeOrganizationId);
  const organizationId = organizationIdOverride === undefined ? activeOrganizationId : organizationIdOverride;
  return useQuery({
    queryKey: shopBranchConfigQueryKey(organizationId),
    queryFn: () => loadShopBranchConfig(organizationId ?? ""),
    enabled: Boolean(organizationId),
    // React Query asks for the data and then its time: each a read of the same small kept answer.
    initialData: () => (organizationId ? firstData(organizationId)?.data : undefined),
    initialDataUpdatedAt: () => (organizationId ? firstData(organizationId)?.updatedAt : undefined),
    staleTime: SHOP_BRANCH_CONFIG_STALE_MS,
    refetchOnWindowFocus: false,
  });
}
