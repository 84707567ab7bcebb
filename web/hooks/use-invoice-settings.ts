"use client";

import { useMemo } from "react";

import { useAuthStore } from "@/lib/session/auth-store";
import type { InvoiceKind } from "@/lib/offline/store/local-db-types";
import { resolveInvoiceTemplate, type InvoiceTemplate } from "@/lib/settings/shop-settings";

/**
 * The invoice template of the active organisation for the bill kind, worked
 * out again only when the organisation's name or settings change. An
 * organisation whose name is not known prints as "Shop".
 */
export function useInvoiceSettings(kind: InvoiceKind = "TAX"): InvoiceTemplate {
  const organizationName = useAuthStore((state) => state.activeOrganizationName);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  return useMemo(() => resolveInvoiceTemplate(organizationName, orgSettings, kind), [organizationName, orgSettings, kind]);
}
