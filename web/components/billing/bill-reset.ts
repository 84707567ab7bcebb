// What a reset of the bill editor drops from the data cache: the
// organisation's customer and engagement lookups, so the next bill asks the
// server again rather than showing the last customer's balance.
import type { QueryClient } from "@tanstack/react-query";

import { queryKeys } from "@/lib/api/query-keys";

/** The families of cached customer answers: their key prefixes after ["org", orgId, "shop"]. */
const CUSTOMER_FAMILIES = new Set(["customers", "customer-by-phone", "engagement", "membership-preview"]);

function isCustomerKey(key: readonly unknown[], orgId: string): boolean {
  const shop = queryKeys.modules.shop.all(orgId);
  if (shop.every((part, index) => key[index] === part)) return CUSTOMER_FAMILIES.has(String(key[shop.length]));
  // Keys named by family first, then the organisation.
  return (key[0] === "customers" || key[0] === "engagement") && key[1] === orgId;
}

export function clearBillCustomerCaches(queryClient: QueryClient, orgId: string): void {
  queryClient.removeQueries({ predicate: (query) => isCustomerKey(query.queryKey, orgId) });
}
