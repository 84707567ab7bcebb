// The sections of the settings area and who sees each of them.
import { isModuleEnabled } from "@/lib/access/module-catalog";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { isActiveShopPath, shopBranchPath } from "@/lib/shell/shop-branch";
import { isShopBusinessType, isWholesaleBusinessType } from "@/lib/vocabulary/business-types";

export const SETTINGS_TEXTS = {
  title: "Settings",
  intro: "Personal account, your business, and billing — pick a section below.",
} as const;

export type SettingsSection = "Personal" | "Shop" | "Organization" | "Plan & data";

export interface SettingsNavFacts {
  role: string | null;
  businessType: string | null;
  enabledModules: Readonly<Record<string, boolean>>;
  /** The staff module or the organisation's older staff switch. */
  staffEnabled: boolean;
}

export interface SettingsNavEntry {
  section: SettingsSection;
  label: string;
  /** The route; a shop sub-path is put under the current branch key when shown. */
  href: string;
  shopPath?: boolean;
  shownWhen: (facts: SettingsNavFacts) => boolean;
}

const isOwner = (facts: SettingsNavFacts) => facts.role === "OWNER";

export const SETTINGS_ROOT_REDIRECT = "/settings/profile";

export const SETTINGS_NAV: readonly SettingsNavEntry[] = [
  { section: "Personal", label: "Profile", href: "/settings/profile", shownWhen: () => true },
  { section: "Personal", label: "Shortcuts", href: "/settings/shortcuts", shownWhen: () => true },
  {
    section: "Shop",
    label: "Invoices & printing",
    href: "/invoices/settings",
    shopPath: true,
    shownWhen: (facts) =>
      isShopBusinessType(facts.businessType) &&
      isModuleEnabled(facts.enabledModules, "shop_sales") &&
      roleHasPermission(facts.role, "shop.sales"),
  },
  { section: "Organization", label: "Business profile", href: "/settings/organization", shownWhen: isOwner },
  { section: "Organization", label: "Team members", href: "/settings/members", shownWhen: isOwner },
  { section: "Organization", label: "Attendance rules", href: "/settings/staff", shownWhen: (facts) => isOwner(facts) && facts.staffEnabled },
  {
    section: "Organization",
    label: "Branches & sharing",
    href: "/settings/branches",
    // A wholesale business has branches (its counters) as a shop does; without
    // this entry the owner could reach the page only by typing its address.
    shownWhen: (facts) => isOwner(facts) && (isShopBusinessType(facts.businessType) || isWholesaleBusinessType(facts.businessType)),
  },
  { section: "Plan & data", label: "Storage & sync", href: "/settings/storage", shownWhen: isOwner },
];

export interface VisibleSettingsEntry {
  section: SettingsSection;
  label: string;
  href: string;
}

/** The entries the member sees, in order, with shop paths resolved for the branch. */
export function visibleSettingsNav(facts: SettingsNavFacts, branchKey: string): VisibleSettingsEntry[] {
  return SETTINGS_NAV.filter((entry) => entry.shownWhen(facts)).map((entry) => ({
    section: entry.section,
    label: entry.label,
    href: entry.shopPath ? shopBranchPath(branchKey, entry.href) : entry.href,
  }));
}

/** An entry is active on its own path and below it. */
export function isSettingsEntryActive(currentPath: string, href: string): boolean {
  return isActiveShopPath(currentPath, href);
}
