"use client";
import { useQuery } from "@tanstack/react-query";

import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";

/** What the bill pages read of the shop's chat integration. */
export interface ChatIntegration {
  configured?: boolean;
  enabled?: boolean;
  autoSendInvoices?: boolean;
}

/** The shop's chat integration, as the bill pages read it (`enabled` false leaves it unasked). */
export function useChatIntegration(organizationId: string, enabled = true) {
  return useQuery({
    queryKey: queryKeys.modules.shop.chatIntegration(organizationId),
    queryFn: () => apiFetch<ChatIntegration>("/api/v1/shop/whatsapp/config"),
    enabled: Boolean(organizationId) && enabled,
  });
}
