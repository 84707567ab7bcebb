import { QueryClient, type DefaultOptions } from "@tanstack/react-query";

import { getActiveOrganizationId } from "./api-client";
import { hydrateCarriedQueries, setCarryOrganizationSource } from "./page-carry";

/**
 * Cached data stays fresh for two minutes and is kept ten minutes after its
 * last user. Window focus never refetches: a counter PC switches windows all
 * day and every switch would hit the server. Writes are never repeated on
 * their own, since a write that got no answer may have been applied.
 */
export const queryClientDefaults = {
  queries: {
    staleTime: 120_000,
    gcTime: 600_000,
    retry: 1,
    refetchOnWindowFocus: false,
    refetchOnReconnect: true,
  },
  mutations: {
    retry: 0,
  },
} as const satisfies DefaultOptions;

/**
 * For calls the API client answers from the local store while the window is
 * offline: by default the query cache holds queries and writes back until the
 * connection returns, which leaves an offline page waiting for ever.
 */
export const LOCALLY_ANSWERED = { networkMode: "always" } as const;

/**
 * One per page life: the root providers make it once. It starts with what the
 * last page of this window knew (page-carry); its staleTime decides what is
 * asked again.
 */
export function createQueryClient(): QueryClient {
  const client = new QueryClient({ defaultOptions: queryClientDefaults });
  setCarryOrganizationSource(getActiveOrganizationId);
  hydrateCarriedQueries(client, getActiveOrganizationId());
  return client;
}
