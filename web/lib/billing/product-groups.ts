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

/** The pause in typing after which the name search asks for what was typed. */
export const NAME_SEARCH_PAUSE_MS = 200;

/**
 * How long the name search waits after its words change: the words it opened
 * with are finished (Enter in the scan field sent them), so they are asked at
 * once; what is typed in the search afterwards is asked once typing pauses.
 */
export function nameSearchDelayMs(typedSinceOpen: boolean): number {
  return typedSinceOpen ? NAME_SEARCH_PAUSE_MS : 0;
}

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

/** One group per product with its variant count, in the order of the items' first appearance. */
function groupsInItemOrder(items: readonly GroupableItem[]): ProductGroup[] {
  const groups = new Map<string, ProductGroup>();
  for (const item of items) {
    const key = productKeyOf(item);
    const group = groups.get(key);
    if (group) group.variantCount += 1;
    else groups.set(key, { productId: key, productName: productNameOf(item).trim(), variantCount: 1 });
  }
  return [...groups.values()];
}

function byProductName(groups: ProductGroup[]): ProductGroup[] {
  return groups.sort((left, right) => left.productName.localeCompare(right.productName));
}

/** One group per product with its variant count, by product name. */
export function groupVariantsByProduct(items: readonly GroupableItem[]): ProductGroup[] {
  return byProductName(groupsInItemOrder(items));
}

function queryWords(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter(Boolean);
}

/** Groups whose name holds every word of the query; none for an empty query. */
export function searchProductGroups(
  groups: readonly ProductGroup[],
  query: string,
  maximum: number = PRODUCT_GROUP_SEARCH_LIMIT,
): ProductGroup[] {
  const words = queryWords(query);
  if (words.length === 0) return [];
  const found: ProductGroup[] = [];
  for (const group of groups) {
    const name = group.productName.toLowerCase();
    if (words.every((word) => name.includes(word))) found.push(group);
    if (found.length >= maximum) break;
  }
  return found;
}

/**
 * A catalogue's groups made ready for many searches: grouped once, not
 * sorted, each name in lower case. A search answers what `searchProductGroups`
 * answers over `groupVariantsByProduct`, sorting only the groups it finds, so
 * a shop of twenty thousand items does not sort its whole catalogue each time
 * the name search opens.
 */
export interface ProductGroupIndex {
  groups: readonly ProductGroup[];
  names: readonly string[];
}

export function productGroupIndex(items: readonly GroupableItem[]): ProductGroupIndex {
  const groups = groupsInItemOrder(items);
  return { groups, names: groups.map((group) => group.productName.toLowerCase()) };
}

export function searchProductGroupIndex(index: ProductGroupIndex, query: string, maximum: number = PRODUCT_GROUP_SEARCH_LIMIT): ProductGroup[] {
  const words = queryWords(query);
  if (words.length === 0) return [];
  const found = index.groups.filter((_group, at) => {
    const name = index.names[at] ?? "";
    return words.every((word) => name.includes(word));
  });
  return byProductName(found).slice(0, Math.max(0, maximum));
}

export function variantsOfProduct<Item extends GroupableItem>(items: readonly Item[], productKey: string): Item[] {
  return items.filter((item) => productKeyOf(item) === productKey);
}
