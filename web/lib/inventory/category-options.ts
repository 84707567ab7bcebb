// The category pickers of the product dialogs: the sectors' built-in
// categories, then the shop's own ones marked "(custom)".
import type { ProductCategory, ProductSubcategory } from "@/lib/vocabulary/product-categories";

export const CATEGORY_TEXTS = {
  category: "Category",
  subCategory: "Sub-category",
  uncategorized: "Uncategorized",
  none: "None",
  pickCategoryFirst: "Pick category first",
  custom: (label: string) => `${label} (custom)`,
} as const;

export interface CategoryOption {
  key: string;
  label: string;
  subcategories: readonly ProductSubcategory[];
}

export interface ServerCategory {
  key: string;
  name: string;
}

/** The categories answer of the server, read loosely. */
export function parseServerCategories(answer: unknown): ServerCategory[] {
  const list = typeof answer === "object" && answer !== null ? (answer as { categories?: unknown }).categories : null;
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry) => {
    const record = typeof entry === "object" && entry !== null ? (entry as Record<string, unknown>) : {};
    const key = typeof record.key === "string" ? record.key.trim() : "";
    const name = typeof record.name === "string" && record.name.trim() !== "" ? record.name.trim() : key;
    return key === "" ? [] : [{ key, name }];
  });
}

export function categoryOptions(builtIn: readonly ProductCategory[], server: readonly ServerCategory[]): CategoryOption[] {
  const options: CategoryOption[] = builtIn.map((category) => ({ key: category.key, label: category.label, subcategories: category.subcategories }));
  const known = new Set(options.map((option) => option.key));
  for (const category of server) {
    if (known.has(category.key)) continue;
    known.add(category.key);
    options.push({ key: category.key, label: CATEGORY_TEXTS.custom(category.name), subcategories: [] });
  }
  return options;
}
