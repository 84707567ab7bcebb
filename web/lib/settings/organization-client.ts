// Reading and saving the organisation record, and carrying a saved record
// into the session so the frame shows the new modules and branding at once.
import { normalizeEnabledModules } from "@/lib/access/module-catalog";
import type { OrgRole } from "@/lib/access/org-permissions";
import { apiFetch } from "@/lib/api/api-client";
import type { OrganizationListEntry } from "@/lib/contract/server-contract";
import { ORGANIZATION_LIST_PATH, useAuthStore } from "@/lib/session/auth-store";

import type { OrganizationRecord } from "./organization-settings";

export const ORGANIZATION_PATH = "/api/v1/organizations";
export const DEFAULT_TIMEZONE = "Asia/Kolkata";

export function fetchOrganization(): Promise<OrganizationRecord> {
  return apiFetch<OrganizationRecord>(ORGANIZATION_PATH);
}

export async function fetchOrganizationListEntry(organizationId: string): Promise<OrganizationListEntry | null> {
  const list = await apiFetch<{ organizations?: OrganizationListEntry[] }>(ORGANIZATION_LIST_PATH);
  return list.organizations?.find((entry) => entry.id === organizationId) ?? null;
}

export function patchOrganization(body: Record<string, unknown>): Promise<OrganizationRecord> {
  return apiFetch<OrganizationRecord>(ORGANIZATION_PATH, { method: "PATCH", body: JSON.stringify(body) });
}

function recordOf(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/**
 * Puts a saved organisation record into the session store and runs the
 * bootstrap, so every page reads the new settings. Fields the record leaves
 * out keep the session's current values.
 */
export async function applySavedOrganization(record: OrganizationRecord): Promise<void> {
  const store = useAuthStore.getState();
  const settings = recordOf(record.settings);
  const modules = recordOf(settings.modules);
  const enableStaff = typeof modules.staff === "boolean" ? modules.staff : record.enableStaff ?? store.enableStaff;
  const enabledModules =
    record.enabledModules ?? (Object.keys(modules).length > 0 ? normalizeEnabledModules(modules, enableStaff) : store.enabledModules);
  store.setActiveOrg({
    id: record.id,
    name: record.name ?? store.activeOrganizationName,
    role: (store.role as OrgRole | null) ?? "OWNER",
    businessType: record.businessType ?? store.activeBusinessType,
    shopSector: record.shopSector === undefined ? store.activeShopSector : record.shopSector,
    enableStaff,
    enabledModules,
    timezone: record.timezone ?? store.timezone ?? DEFAULT_TIMEZONE,
    linkedStaffId: null,
    linkedStaffName: null,
    orgSettings: settings,
  });
  await store.bootstrap();
}
