"use client";

import { useQuery } from "@tanstack/react-query";

import { useAuthStore } from "@/lib/session/auth-store";
import { PACKAGING_FLAGS_FRESH_MS, PACKAGING_FLAGS_QUERY_KEY, readPackagingSettings } from "@/lib/wholesale/warehouse-settings";
import { DEFAULT_PACKAGING_SETTINGS, type WholesalePackagingSettings } from "@/lib/wholesale/wholesale-settings";

export function packagingFlagsQueryKey(organizationId: string | null | undefined): readonly unknown[] {
  return [PACKAGING_FLAGS_QUERY_KEY, organizationId ?? null];
}

/** The organisation's packaging switches; an answer that cannot be had or read switches both off. */
export function useWholesalePackagingFlags(): WholesalePackagingSettings & { isLoading: boolean } {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const query = useQuery({
    queryKey: packagingFlagsQueryKey(organizationId),
    queryFn: readPackagingSettings,
    enabled: Boolean(organizationId),
    staleTime: PACKAGING_FLAGS_FRESH_MS,
  });
  return { ...(query.data ?? DEFAULT_PACKAGING_SETTINGS), isLoading: query.isLoading };
}
