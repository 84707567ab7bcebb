// Whether the inventory page may show for the organisation: its module must
// exist for the business type and be switched on; otherwise the page says why
// and where to go instead.
import { availableModules, getModuleDefinition, isModuleOnAnywhere, moduleLabel } from "@/lib/access/module-catalog";
import { businessTypeConfig } from "@/lib/vocabulary/business-types";

export const INVENTORY_MODULE_KEYS = ["wholesale_inventory", "shop_inventory"] as const;

export const INVENTORY_GATE_TEXTS = {
  notAvailableTitle: "Not available for your organization",
  notAvailableBody: (title: string, type: string) => `${title} is not part of ${type} organizations.`,
  goToDashboard: "Go to dashboard",
  optionalTitle: (title: string) => `${title} is optional`,
  optionalBody: (title: string) => `Turn on ${title.toLowerCase()} in Manage Organization → Features.`,
  manageOrganization: "Manage Organization",
  fallbackTitle: "Feature",
} as const;

/**
 * Whether the organisation keeps stock: either inventory module counts (a
 * wholesale business has `wholesale_inventory`, a shop `shop_inventory`),
 * switched on in the enabled modules or the organisation's settings. The
 * inventory page and the counter decide it the same way.
 */
export function inventoryModuleOn(enabledModules: Readonly<Record<string, unknown>> | null | undefined, orgSettings: unknown): boolean {
  return INVENTORY_MODULE_KEYS.some((key) => isModuleOnAnywhere(enabledModules, orgSettings, key));
}

export type InventoryGate =
  | { kind: "open" }
  | { kind: "not-available"; title: string; body: string; link: { href: string; label: string } }
  | { kind: "optional"; title: string; body: string; link: { href: string; label: string } };

function moduleTitle(key: string, businessType: string | null): string {
  const label = moduleLabel(key, businessType);
  if (label && label !== key) return label;
  return getModuleDefinition(key)?.description || INVENTORY_GATE_TEXTS.fallbackTitle;
}

export function inventoryGate(input: {
  businessType: string | null;
  shopSector: string | null;
  enabledModules: Readonly<Record<string, unknown>> | null | undefined;
  orgSettings: unknown;
}): InventoryGate {
  const { businessType } = input;
  const ownKey = businessType === "WHOLESALE" ? "wholesale_inventory" : "shop_inventory";
  const title = moduleTitle(ownKey, businessType);
  // Whether the module exists for the business type, whatever this edition's
  // navigation offers: the edition hides menu entries, not a page reached by address.
  const available = availableModules(businessType, input.shopSector, false).filter((def) => (INVENTORY_MODULE_KEYS as readonly string[]).includes(def.key));
  if (available.length === 0) {
    return {
      kind: "not-available",
      title: INVENTORY_GATE_TEXTS.notAvailableTitle,
      body: INVENTORY_GATE_TEXTS.notAvailableBody(title, businessTypeConfig(businessType).label),
      link: { href: "/dashboard", label: INVENTORY_GATE_TEXTS.goToDashboard },
    };
  }
  if (!inventoryModuleOn(input.enabledModules, input.orgSettings)) {
    return {
      kind: "optional",
      title: INVENTORY_GATE_TEXTS.optionalTitle(title),
      body: INVENTORY_GATE_TEXTS.optionalBody(title),
      link: { href: "/settings/organization", label: INVENTORY_GATE_TEXTS.manageOrganization },
    };
  }
  return { kind: "open" };
}
