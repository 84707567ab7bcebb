// The catalogue tabs of the bill editor: the categories the server (or the
// local store) names, with "All" first, and the items of the chosen tab.
import { builtInCategoryLabel } from "@/lib/vocabulary/product-categories";

export const ALL_CATALOG_TAB = "";

export const CATALOG_TAB_TEXTS = {
  all: "All",
} as const;

export interface CatalogTab {
  key: string;
  label: string;
}

/** Items shown at once under a tab; the rest are reached by scanning or search. */
export const CATALOG_TAB_MAX_ITEMS = 60;

function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

/**
 * A tab's word: the name the answer gives, unless that is only the key
 * ("spare-parts"), when the catalogue's own word for it ("Spare parts") is used.
 */
function categoryTabLabel(key: string, named: string): string {
  if (named !== "" && named !== key) return named;
  return builtInCategoryLabel(key) ?? (named || key);
}

/** "All" and one tab per distinct category of the answer, in its order. */
export function catalogTabsOf(answer: unknown): CatalogTab[] {
  const list = typeof answer === "object" && answer !== null ? (answer as { categories?: unknown }).categories : null;
  const tabs: CatalogTab[] = [{ key: ALL_CATALOG_TAB, label: CATALOG_TAB_TEXTS.all }];
  if (!Array.isArray(list)) return tabs;
  const seen = new Set<string>();
  for (const entry of list) {
    const record = typeof entry === "object" && entry !== null ? (entry as Record<string, unknown>) : {};
    const key = textOf(record.key) || textOf(record.name) || textOf(record.label);
    if (!key || seen.has(key)) continue;
    seen.add(key);
    tabs.push({ key, label: categoryTabLabel(key, textOf(record.label) || textOf(record.name)) });
  }
  return tabs;
}

/** The category an item is filed under (its name, else its key), or "". */
export function itemCategoryOf(item: object): string {
  const record = item as { category?: unknown; categoryKey?: unknown };
  return textOf(record.category) || textOf(record.categoryKey);
}

/** The items of a tab, in the catalogue's order, at most `max`. */
export function itemsOfCatalogTab<Item extends object>(
  items: readonly Item[],
  tabKey: string,
  max: number = CATALOG_TAB_MAX_ITEMS,
): Item[] {
  const chosen = tabKey === ALL_CATALOG_TAB ? items : items.filter((item) => itemCategoryOf(item) === tabKey);
  return chosen.slice(0, Math.max(0, max));
}
