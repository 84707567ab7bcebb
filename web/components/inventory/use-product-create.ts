"use client";

import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useRef, useState } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { API_HEADERS } from "@/lib/contract/server-contract";
import type { ProductCreateRequest } from "@/lib/inventory/product-entry";
import { useAuthStore } from "@/lib/session/auth-store";

export const PRODUCTS_PATH = "/api/v1/shop/products";

export interface CreatedProduct {
  name: string;
  variants: unknown[];
}

function newKey(): string {
  return globalThis.crypto?.randomUUID?.() ?? `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

/**
 * Sends a product once: while a save runs another is refused, and every
 * attempt with the same body carries the same idempotency key, so a repeated
 * press or a retry after a lost answer cannot create the product twice. The
 * key changes with the body and once a save succeeded.
 */
export function useProductCreate() {
  const queryClient = useQueryClient();
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const [saving, setSaving] = useState(false);
  const running = useRef(false);
  const key = useRef(newKey());
  const sentBody = useRef<string | null>(null);

  const create = useCallback(
    async (request: ProductCreateRequest): Promise<CreatedProduct | null> => {
      if (running.current) return null;
      running.current = true;
      // A changed form is another write; only the same product sent again keeps its key.
      const body = JSON.stringify(request);
      if (body !== sentBody.current) key.current = newKey();
      sentBody.current = body;
      setSaving(true);
      try {
        const created = await apiFetch<CreatedProduct>(PRODUCTS_PATH, {
          method: "POST",
          headers: { "Content-Type": "application/json", [API_HEADERS.idempotencyKey]: key.current },
          body,
        });
        key.current = newKey();
        sentBody.current = null;
        if (organizationId) {
          // The product and inventory lists, the analytics and the notification badge all change.
          void queryClient.invalidateQueries({ queryKey: queryKeys.modules.shop.all(organizationId) });
          void queryClient.invalidateQueries({ queryKey: queryKeys.dashboard(organizationId) });
          void queryClient.invalidateQueries({ queryKey: queryKeys.notificationsUnread(organizationId) });
        }
        return created;
      } finally {
        running.current = false;
        setSaving(false);
      }
    },
    [organizationId, queryClient],
  );

  const reset = useCallback(() => {
    key.current = newKey();
    sentBody.current = null;
  }, []);

  return { create, saving, reset };
}
