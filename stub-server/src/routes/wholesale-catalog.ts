// The wholesale catalogue, one profile per stock item: what the order slip
// and the bundle page read, and what a device pulls to answer them offline.
import type { StubItem, StubProduct } from "../fixture.js";
import type { StubState } from "../state.js";

function bundleQtyOf(item: StubItem): number | null {
  const qty = Number(item.attributes?.defaultBundleQty ?? 0);
  return Number.isFinite(qty) && qty > 0 ? qty : null;
}

/** The catalogue as the order slip and the bundle page read it: one profile per item. */
export function catalogProfiles(state: StubState, organizationId: string) {
  const products = new Map(state.data.products.map((product) => [product.id, product]));
  return state.data.items
    .filter((item) => item.organizationId === organizationId)
    .map((item) => catalogProfile(item, item.productId ? products.get(item.productId) : undefined));
}

/** One item's profile, with the product it is a variant of. */
export function catalogProfile(item: StubItem, product: StubProduct | undefined) {
  return {
    productId: item.productId ?? null,
    productName: product?.name ?? item.productName ?? item.name,
    categoryKey: item.categoryKey ?? product?.categoryKey ?? null,
    subCategoryKey: item.subCategoryKey ?? product?.subCategoryKey ?? null,
    brand: item.brand ?? product?.brand ?? null,
    supplierName: product?.supplierName ?? null,
    variantLabel: item.variantLabel ?? null,
    partNumber: (item.attributes?.partNumber ?? item.sku ?? "").trim().toUpperCase() || null,
    genericCode: item.attributes?.genericCode ?? null,
    defaultBundleQty: bundleQtyOf(item),
    inventoryItem: { id: item.id, name: item.name, quantity: item.quantity, unit: item.unit, sellPaise: item.sellPaise },
  };
}
