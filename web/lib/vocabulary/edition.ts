// The edition this build is: the wholesale edition, where every organisation
// is a wholesale business and only the wholesale modules exist. The other
// edition's choices stay reachable through the `wholesaleEdition` parameters
// so that shop businesses the server still reports are handled the same way
// everywhere.
import type { BusinessType } from "@/lib/vocabulary/business-types";

const WHOLESALE_EDITION = true;

export function isWholesaleEdition(): boolean {
  return WHOLESALE_EDITION;
}

/** The modules of the wholesale edition; every other catalogue entry is unavailable in it. */
export const WHOLESALE_EDITION_MODULE_KEYS: readonly string[] = [
  "staff",
  "accounts",
  "ca_pack",
  "shop_sales",
  "wholesale_inventory",
  "wholesale_orders",
  "wholesale_packaging",
  "wholesale_reports",
  "warehouse_ops",
];

/** Business types in their canonical order. */
const BUSINESS_TYPE_ORDER: readonly BusinessType[] = ["CONTRACTOR", "ARCHITECT", "SHOPKEEPER", "SERVICE", "WHOLESALE"];

/** Business types an organisation may be created with. */
export function availableBusinessTypes(wholesaleEdition = isWholesaleEdition()): BusinessType[] {
  if (wholesaleEdition) return ["WHOLESALE"];
  return BUSINESS_TYPE_ORDER.filter((type) => type !== "SERVICE");
}

/** Business types an organisation of the current type may switch to; SERVICE only keeps itself. */
export function selectableBusinessTypes(
  current: string | null | undefined,
  wholesaleEdition = isWholesaleEdition(),
): BusinessType[] {
  const types = availableBusinessTypes(wholesaleEdition);
  if (wholesaleEdition || current !== "SERVICE") return types;
  return BUSINESS_TYPE_ORDER.filter((type) => type === "SERVICE" || types.includes(type));
}

// Service modules (appointments, packages, contracts, commissions) are
// switched off in this build whatever an organisation has stored.
const SERVICE_MODULES_ENABLED = false;

export function serviceModulesEnabled(): boolean {
  return SERVICE_MODULES_ENABLED;
}

export const SERVICE_MODULE_KEYS: readonly string[] = [
  "service_appointments",
  "service_packages",
  "service_contracts",
  "service_commissions",
];

export function isServiceModuleKey(key: string): boolean {
  return SERVICE_MODULE_KEYS.includes(key);
}

/** A copy of the flags with the service modules off. */
export function disableServiceModules(flags: Readonly<Record<string, boolean>>): Record<string, boolean> {
  const copy = { ...flags };
  for (const key of SERVICE_MODULE_KEYS) copy[key] = false;
  return copy;
}
