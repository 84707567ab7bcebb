// The command palette's entries and search: what it offers before anything is
// typed, how a query narrows that list and in which order the kinds of match
// come, how the server's search answer becomes entries, and how the highlight
// moves. The component only holds the query and the highlight.
import { businessTypeConfig } from "@/lib/vocabulary/business-types";
import { SEARCH_PATH, type SearchAnswer } from "@/lib/contract/cashier-search-contract";
import { shopBranchPath } from "@/lib/shell/shop-branch";

export const PALETTE_TEXTS = {
  placeholder: "Search or jump to…",
  title: "Search and quick actions",
  noResults: (query: string) => `No results for “${query}”.`,
  nothingToShow: "Nothing to show.",
  footerNavigate: "↑↓ Navigate",
  footerOpen: "↵ Open",
  footerClose: "esc Close",
  searching: "Searching…",
  groupActions: "Actions",
  groupNavigate: "Navigate",
  groupSettings: "Settings",
  groupVendors: "Vendors",
  keyboardShortcuts: "Keyboard shortcuts",
  newExpense: "New Expense",
  devMode: "DEV Mode",
  invoiceSettings: "Invoice settings",
  organizationSettings: "Organization settings",
  members: "Members",
} as const;

/** The server search waits this long after the last change of the query. */
export const PALETTE_SEARCH_DELAY_MS = 250;

export type PaletteEntryKind = "navigate" | "dev-mode";

export interface PaletteEntry {
  id: string;
  group: string;
  label: string;
  kind: PaletteEntryKind;
  /** The target of a "navigate" entry. */
  href: string;
}

/** A navigation item as the frame's navigation lists hold it. */
export interface PaletteNavItem {
  key: string;
  label: string;
  href: string;
}

export interface PaletteNavigation {
  core: readonly PaletteNavItem[];
  modules: readonly PaletteNavItem[];
  tools: readonly PaletteNavItem[];
  showProjects: boolean;
}

export interface PaletteBaseInput {
  navigation: PaletteNavigation;
  businessType: string | null | undefined;
  branchKey: string;
}

function navigateEntry(id: string, group: string, label: string, href: string): PaletteEntry {
  return { id, group, label, kind: "navigate", href };
}

/** What the palette shows before anything is typed: actions, every navigation item, then settings. */
export function paletteBaseEntries({ navigation, businessType, branchKey }: PaletteBaseInput): PaletteEntry[] {
  const { groupActions, groupNavigate, groupSettings } = PALETTE_TEXTS;
  const entries: PaletteEntry[] = [navigateEntry("action:shortcuts", groupActions, PALETTE_TEXTS.keyboardShortcuts, "/shortcuts")];
  if (navigation.showProjects) {
    entries.push(navigateEntry("action:new-expense", groupActions, PALETTE_TEXTS.newExpense, "/expenses/new"));
    entries.push(
      navigateEntry("action:new-work-item", groupActions, businessTypeConfig(businessType).newWorkItemLabel, "/work-orders/new"),
    );
  }
  for (const item of [...navigation.core, ...navigation.modules, ...navigation.tools]) {
    entries.push(navigateEntry(`nav:${item.key}`, groupNavigate, item.label, item.href));
  }
  entries.push(
    navigateEntry("settings:invoice", groupSettings, PALETTE_TEXTS.invoiceSettings, shopBranchPath(branchKey, "/invoices/settings")),
    navigateEntry("settings:organization", groupSettings, PALETTE_TEXTS.organizationSettings, "/settings/organization"),
    navigateEntry("settings:members", groupSettings, PALETTE_TEXTS.members, "/settings/members"),
    navigateEntry("settings:shortcuts", groupSettings, PALETTE_TEXTS.keyboardShortcuts, "/settings/shortcuts"),
  );
  return entries;
}

/** The organisation offers Developer Mode (its invoice settings say so). */
export function isRetailDevModeOffered(orgSettings: Readonly<Record<string, unknown>> | null | undefined): boolean {
  const shop = orgSettings?.shop;
  if (typeof shop !== "object" || shop === null || Array.isArray(shop)) return false;
  return (shop as Record<string, unknown>).retailDevModeOffered === true;
}

/** A query that asks for Developer Mode (already trimmed and lower-cased). */
export function queryAsksForDevMode(query: string): boolean {
  return query === "dev" || query.includes("dev mode") || query.includes("devmode") || query.includes("developer");
}

export interface PaletteResultsInput {
  query: string;
  base: readonly PaletteEntry[];
  devModeOffered: boolean;
  /** The server's matches for the query, already entries. */
  serverEntries: readonly PaletteEntry[];
}

/**
 * The entries for a query: the Developer Mode entry when asked for, then the
 * matching actions, then the matching pages and settings, then the server's
 * matches. Matching is a case-insensitive substring of the label.
 */
export function paletteResults({ query, base, devModeOffered, serverEntries }: PaletteResultsInput): PaletteEntry[] {
  const wanted = query.trim().toLowerCase();
  if (wanted === "") return [...base];
  const matches = (entry: PaletteEntry) => entry.label.toLowerCase().includes(wanted);
  const results: PaletteEntry[] = [];
  if (devModeOffered && queryAsksForDevMode(wanted)) {
    results.push({ id: "action:dev-mode", group: PALETTE_TEXTS.groupActions, label: PALETTE_TEXTS.devMode, kind: "dev-mode", href: "" });
  }
  results.push(...base.filter((entry) => entry.group === PALETTE_TEXTS.groupActions && matches(entry)));
  results.push(...base.filter((entry) => entry.group !== PALETTE_TEXTS.groupActions && matches(entry)));
  results.push(...serverEntries);
  return results;
}

/** The search answer as entries: projects under the business's word for its work, vendors under "Vendors". */
export function searchAnswerEntries(answer: SearchAnswer, businessType: string | null | undefined): PaletteEntry[] {
  const projectsGroup = businessTypeConfig(businessType).workItemPlural;
  return [
    ...answer.projects.map((project) =>
      navigateEntry(`project:${project.id}`, projectsGroup, project.name, `/projects/${encodeURIComponent(project.id)}`),
    ),
    ...answer.vendors.map((vendor) => navigateEntry(`vendor:${vendor.id}`, PALETTE_TEXTS.groupVendors, vendor.name, "/projects")),
  ];
}

/** The search request path for a query. */
export function searchPath(query: string): string {
  return `${SEARCH_PATH}?q=${encodeURIComponent(query)}`;
}

/** The highlight after an arrow key, wrapping at both ends. */
export function moveHighlight(current: number, delta: number, count: number): number {
  if (count <= 0) return 0;
  return (((current + delta) % count) + count) % count;
}

/** The highlight kept inside a list that may have shrunk. */
export function clampHighlight(current: number, count: number): number {
  if (count <= 0) return 0;
  return Math.min(Math.max(current, 0), count - 1);
}

/** Whether a group heading is drawn above the entry at `index` (where the group changes). */
export function startsGroup(entries: readonly PaletteEntry[], index: number): boolean {
  return index === 0 || entries[index - 1]?.group !== entries[index]?.group;
}
