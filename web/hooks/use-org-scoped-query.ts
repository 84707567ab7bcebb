"use client";

import { useQuery } from "@tanstack/react-query";

import { useAuthStore } from "@/lib/session/auth-store";
import { legacyQueryKey } from "@/lib/api/query-keys";

export interface OrgScopedQueryOptions {
  enabled?: boolean;
  /** Always refetch on use (staleTime 0) instead of trusting fresh cached data. */
  force?: boolean;
}

/**
 * A query of the active organisation under an older text key. It waits while
 * there is no organisation or no key, and its cache entry belongs to the
 * organisation, so an organisation switch never shows another one's data.
 */
export function useOrgScopedQuery<Data>(
  legacyKey: string | null | undefined,
  fetcher: () => Promise<Data>,
  { enabled = true, force = false }: OrgScopedQueryOptions = {},
) {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const ready = Boolean(organizationId && legacyKey);
  return useQuery({
    queryKey: legacyQueryKey(organizationId ?? "", legacyKey ?? ""),
    queryFn: fetcher,
    enabled: enabled && ready,
    ...(force ? { staleTime: 0 } : {}),
  });
}
