// Variants grouped by their product for the pickers and the name search.

import { recordText } from "@/lib/money/loose-numbers";

/** The fields of an inventory item the grouping reads. */
export interface GroupableItem {
  productId?: unknown;
  productName?: unknown;
  name?: unknown;
  product?: unknown;
}

export interface ProductGroup {
  /** The product's id, or "name:<lower-case name>" for items without one. */
  productId: string;
  productName: string;
  variantCount: number;
}

export const PRODUCT_GROUP_SEARCH_LIMIT = 150;

function productOf(item: GroupableItem): { id?: unknown; name?: unknown } {
  const product = item.product;
  return typeof product === "object" && product !== null && !Array.isArray(product) ? product : {};
}

function productNameOf(item: GroupableItem): string {
  return recordText(item.productName) || recordText(productOf(item).name) || recordText(item.name);
}

/** The product group of an item: its product id, else "name:<lower-case name>". */
export function productKeyOf(item: GroupableItem): string {
  const productId = recordText(item.productId) || recordText(productOf(item).id);
  if (productId) return productId;
  return `name:${productNameOf(item).toLowerCase()}`;
}

/** One group per product with its variant count, by product name. */
export function groupVariantsByProduct(items: readonly GroupableItem[]): ProductGroup[] {
  const groups = new Map<string, ProductGroup>();
  for (const item of items) {
    const key = productKeyOf(item);
    const group = groups.get(key);
    if (group) group.variantCount += 1;
    else groups.set(key, { productId: key, productName: productNameOf(item).trim(), variantCount: 1 });
  }
  return [...groups.values()].sort((left, right) => left.productName.localeCompare(right.productName));
}

/** Groups whose name holds every word of the query; none for an empty query. */
export function searchProductGroups(
  groups: readonly ProductGroup[],
  query: string,
  maximum: number = PRODUCT_GROUP_SEARCH_LIMIT,
): ProductGroup[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [];
  const found: ProductGroup[] = [];
  for (const group of groups) {
    const name = group.productName.toLowerCase();
    if (words.every((word) => name.includes(word))) found.push(group);
    if (found.length >= maximum) break;
  }
  return found;
}

export function variantsOfProduct<Item extends GroupableItem>(items: readonly Item[], productKey: string): Item[] {
  return items.filter((item) => productKeyOf(item) === productKey);
}
