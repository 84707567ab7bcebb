// The stock list: products grouped with their variants, stock and variant
// changes, removing variants and products, adding sizes, a variant's history,
// custom categories, and the wholesale receiving labels. Receiving labels are
// only printed here: printing, reprinting and cancelling never change stock
// (a warehouse scan of one label adds exactly one piece, elsewhere).
import { randomUUID } from "node:crypto";

import { z } from "zod";

import type { FixtureData, StubItem, StubProduct } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { generatedBarcode, mayManageInventory, PRODUCT_TEXTS, targetBranch } from "./products.js";
import { markItemChanged, markRecordsDeleted } from "./sync.js";
import { itemEditsSince } from "../record-edits.js";
import { optionalPaiseOf } from "../paise.js";
import {
  categoryLookup,
  hasActiveFilters,
  pageOfEntries,
  passesBaseFilters,
  passesCategoryFilters,
  productListEntry,
  productListQueryOf,
  type ShopProduct,
  type ShopProductsPage,
} from "../../../web/lib/inventory/product-list.js";
import { KeptStockList } from "../kept-stock-list.js";
import { keptFor, type KeptPerShop } from "../kept-per-shop.js";
import { noteItemNameChanged } from "../item-text-index.js";

export const SHOP_STOCK_TEXTS = {
  itemNotFound: "Inventory item not found",
  productNotFound: "Product not found",
  quantityInvalid: "Quantity must be a whole number of 0 or more",
  barcodeTaken: (code: string, name: string) => `Barcode ${code} is already used by ${name}`,
  categoryShort: "Category name must be at least 2 characters",
  categoryExists: "This category already exists",
  labelsCount: "Enter how many labels to print.",
  labelsTooMany: "At most 5000 labels at a time",
  batchNotFound: "Batch not found",
  unitNotFound: "Barcode not found",
  unitNotPending: "Only printed labels that were not scanned can be cancelled",
  singleBranch: "Select a single branch from the header to change stock.",
} as const;

const UNLIMITED_STOCK = 9999;
const MAX_LABELS = 5000;

type Item = StubItem & {
  barcodeAliases?: string[];
  discountKind?: string | null;
  discountValue?: number | null;
  gstRatePercent?: number | null;
  costCodeLetter?: string | null;
  createdAt?: string;
  updatedAt?: string;
  isLegacy?: boolean;
};

export interface ReceiveUnit {
  id: string;
  barcode: string;
  status: "PRINTED" | "RECEIVED" | "CANCELLED";
  printedAt: string;
  receivedAt: string | null;
  receivedByName: string | null;
}

export interface ReceiveBatch {
  id: string;
  organizationId: string;
  inventoryItemId: string;
  batchCode: string;
  createdAt: string;
  createdBy: string;
  units: ReceiveUnit[];
}

interface StockMovement {
  id: string;
  itemId: string;
  kind: string;
  qtyPcs: number;
  barcode: string | null;
  createdAt: string;
  actorName: string | null;
}

interface StockStore {
  batches: ReceiveBatch[];
  movements: StockMovement[];
  customCategories: Array<{ organizationId: string; key: string; label: string }>;
  serial: number;
}

const stores = new WeakMap<FixtureData, StockStore>();

function storeOf(state: StubState): StockStore {
  let store = stores.get(state.data);
  if (!store) {
    store = { batches: [], movements: [], customCategories: [], serial: 0 };
    stores.set(state.data, store);
  }
  return store;
}

function nowIso(state: StubState): string {
  return new Date(state.now()).toISOString();
}

function requireManager(context: RouteContext): void {
  if (!mayManageInventory(context)) throw new ApiFailure(403, "FORBIDDEN", PRODUCT_TEXTS.notAllowed);
}

function scopedItems(context: RouteContext): Item[] {
  const { organization, branch } = scopeOf(context);
  return (context.state.data.items as Item[]).filter(
    (item) => item.organizationId === organization.id && (branch === null || branch === "all" || item.branchId === branch.id),
  );
}

function findItem(context: RouteContext, itemId: unknown): Item {
  const item = typeof itemId === "string" ? scopedItems(context).find((candidate) => candidate.id === itemId) : undefined;
  if (!item) throw new ApiFailure(404, "NOT_FOUND", SHOP_STOCK_TEXTS.itemNotFound);
  return item;
}

function findProduct(context: RouteContext, id: string | undefined): StubProduct {
  const { organization } = scopeOf(context);
  const product = context.state.data.products.find((candidate) => candidate.id === id && candidate.organizationId === organization.id);
  if (!product) throw new ApiFailure(404, "NOT_FOUND", SHOP_STOCK_TEXTS.productNotFound);
  return product;
}

function pendingOf(batch: ReceiveBatch): number {
  return batch.units.filter((unit) => unit.status === "PRINTED").length;
}

function receivedOf(batch: ReceiveBatch): number {
  return batch.units.filter((unit) => unit.status === "RECEIVED").length;
}

function variantView(item: Item) {
  const unlimited = item.quantity >= UNLIMITED_STOCK;
  const reorderLevel = item.reorderLevel ?? 0;
  return {
    id: item.id,
    size: item.size ?? null,
    color: item.color ?? null,
    variantLabel: item.variantLabel ?? null,
    displayName: item.name,
    sku: item.sku || null,
    barcode: item.barcode || null,
    barcodeAliases: item.barcodeAliases ?? [],
    unit: item.unit,
    sellPaise: String(item.sellPaise),
    costPaise: String(item.costPaise),
    costCodeLetter: item.costCodeLetter ?? null,
    quantity: item.quantity,
    reorderLevel,
    isUnlimited: unlimited,
    isLowStock: !unlimited && reorderLevel > 0 && item.quantity <= reorderLevel,
    discountKind: item.discountKind ?? null,
    discountValue: item.discountValue ?? null,
    gstRatePercent: item.gstRatePercent ?? null,
    attributes: item.attributes ?? {},
  };
}

function textSetting(record: unknown, key: string): string | null {
  const value = typeof record === "object" && record !== null ? (record as Record<string, unknown>)[key] : undefined;
  return typeof value === "string" && value.trim() ? value.trim() : null;
}

/** The shop's name, brand name and logo as labels show them. */
function brandingOf(name: string, settings: Record<string, unknown>) {
  const shop = settings.shop;
  return { shopName: name, brandName: textSetting(shop, "brandName") ?? name, logoUrl: textSetting(shop, "logoUrl") };
}

/** An organisation's items of a branch (null: of every branch) grouped under their products; an item without one is a product of its own. */
function productGroupsOf(state: StubState, organizationId: string, branchId: string | null): Map<string, Item[]> {
  const byProduct = new Map<string, Item[]>();
  for (const item of state.data.items as Item[]) {
    if (item.organizationId !== organizationId || (branchId !== null && item.branchId !== branchId)) continue;
    const key = item.productId ?? `item:${item.id}`;
    const group = byProduct.get(key);
    if (group) group.push(item);
    else byProduct.set(key, [item]);
  }
  return byProduct;
}

/** A product of the stock list from its items and its product record, as the list shows it. */
function productView(key: string, variants: readonly Item[], product: StubProduct | undefined): ShopProduct {
  const first = variants[0] as Item;
  const views = variants.map(variantView);
  return {
    key,
    id: product?.id ?? "",
    name: product?.name ?? first.productName ?? first.name,
    brand: product?.brand ?? first.brand ?? null,
    description: product?.description ?? null,
    categoryKey: product?.categoryKey ?? first.categoryKey ?? null,
    subCategoryKey: product?.subCategoryKey ?? first.subCategoryKey ?? null,
    supplierName: product?.supplierName ?? null,
    unit: product?.unit ?? first.unit,
    hasVariants: product?.hasVariants ?? false,
    variantAxis: product?.variantAxis ?? null,
    isLegacy: product === undefined,
    discountKind: (product?.discountKind as ShopProduct["discountKind"] | undefined) ?? null,
    discountValue: product?.discountValue ?? null,
    gstRatePercent: product?.defaultGstRatePercent ?? null,
    totalQuantity: views.reduce((sum, view) => sum + (view.isUnlimited ? 0 : view.quantity), 0),
    lowStockCount: views.filter((view) => view.isLowStock).length,
    variants: views as ShopProduct["variants"],
  };
}

/**
 * One organisation's and branch's stock list with what it was built from: the
 * items grouped by product as they stood, and how far into the item and
 * product arrays and the organisation's log of item changes it has read. A
 * read after a write looks only at the products of items appended or changed
 * since; an array replaced or shortened (a deletion), or a log that no longer
 * holds the last read's position, groups every item again.
 */
interface StockListScope {
  list: KeptStockList<Item, StubProduct>;
  items: readonly Item[] | null;
  itemsSeen: number;
  products: readonly StubProduct[] | null;
  productsSeen: number;
  productsById: Map<string, StubProduct>;
  groups: Map<string, Item[]>;
  /** The product key each item of the scope was grouped under, and the item, by id. */
  grouped: Map<string, { key: string; item: Item }>;
  /** The category each item of the scope was counted under, and the items of each category in the order the categories first appeared. */
  itemCategory: Map<string, string>;
  categoryCounts: Map<string, number>;
  logAt: number;
}

// Each organisation's and branch's stock list, kept for the fixture data it
// was built from (a reset starts afresh).
const keptLists: KeptPerShop<StockListScope> = new WeakMap();

const productKeyOf = (item: Item) => item.productId ?? `item:${item.id}`;

/** The item's category as the category list names it: its key, else the older free-text category. */
function itemCategory(item: Item): string {
  const record = item as Item & { category?: unknown };
  if (typeof item.categoryKey === "string" && item.categoryKey !== "") return item.categoryKey;
  return typeof record.category === "string" ? record.category : "";
}

/** Counts the item under `category` ("" or null: under none) instead of where it was counted. */
function recount(scope: StockListScope, itemId: string, category: string | null): void {
  const before = scope.itemCategory.get(itemId) ?? "";
  const now = category ?? "";
  if (before === now) return;
  if (before !== "") scope.categoryCounts.set(before, (scope.categoryCounts.get(before) ?? 1) - 1);
  if (now === "") {
    scope.itemCategory.delete(itemId);
    return;
  }
  // A category that empties keeps its place, so one that fills again is named where it was.
  scope.categoryCounts.set(now, (scope.categoryCounts.get(now) ?? 0) + 1);
  scope.itemCategory.set(itemId, now);
}

/** Every item of the scope grouped again: the list then looks at every product. */
function groupAll(state: StubState, scope: StockListScope, organizationId: string, branchId: string | null): void {
  scope.items = state.data.items as Item[];
  scope.itemsSeen = scope.items.length;
  scope.products = state.data.products;
  scope.productsSeen = scope.products.length;
  scope.productsById = new Map(scope.products.map((product) => [product.id, product]));
  scope.groups = productGroupsOf(state, organizationId, branchId);
  scope.grouped = new Map();
  for (const [key, items] of scope.groups) for (const item of items) scope.grouped.set(item.id, { key, item });
  scope.itemCategory = new Map();
  scope.categoryCounts = new Map();
  for (const item of scope.items) {
    if (scope.grouped.get(item.id)?.item === item) recount(scope, item.id, itemCategory(item));
  }
}

/** Puts `item` under its product key now (copying the groups it leaves and joins, which the kept list compares by identity); both keys changed. */
function regroup(scope: StockListScope, item: Item, inScope: boolean, changed: Set<string>): void {
  const was = scope.grouped.get(item.id);
  const key = inScope ? productKeyOf(item) : null;
  if (was && (was.key !== key || was.item !== item)) {
    const left = (scope.groups.get(was.key) ?? []).filter((entry) => entry !== was.item);
    if (left.length > 0) scope.groups.set(was.key, left);
    else scope.groups.delete(was.key);
    scope.grouped.delete(item.id);
    changed.add(was.key);
  }
  recount(scope, item.id, key === null ? null : itemCategory(item));
  if (key === null) return;
  if (!scope.grouped.has(item.id)) {
    scope.groups.set(key, [...(scope.groups.get(key) ?? []), item]);
    scope.grouped.set(item.id, { key, item });
  }
  changed.add(key);
}

/**
 * The products whose records may have changed since the scope's last read,
 * with the groups brought up to date; null when every item was grouped again.
 */
function changedProducts(state: StubState, scope: StockListScope, organizationId: string, branchId: string | null): Set<string> | null {
  const items = state.data.items as Item[];
  const products = state.data.products;
  const edits = itemEditsSince(state, organizationId, scope.logAt);
  scope.logAt = edits.end;
  if (scope.items !== items || items.length < scope.itemsSeen || scope.products !== products || products.length < scope.productsSeen || edits.ids === null) {
    groupAll(state, scope, organizationId, branchId);
    return null;
  }
  const changed = new Set<string>();
  const inScope = (item: Item) => item.organizationId === organizationId && (branchId === null || item.branchId === branchId);
  for (; scope.productsSeen < products.length; scope.productsSeen += 1) {
    const product = products[scope.productsSeen] as StubProduct;
    scope.productsById.set(product.id, product);
    changed.add(product.id);
  }
  for (; scope.itemsSeen < items.length; scope.itemsSeen += 1) {
    const item = items[scope.itemsSeen] as Item;
    if (inScope(item) || scope.grouped.has(item.id)) regroup(scope, item, inScope(item), changed);
  }
  for (const id of edits.ids) {
    const was = scope.grouped.get(id);
    if (was) regroup(scope, was.item, inScope(was.item), changed);
  }
  return changed;
}

/**
 * An organisation's stock list of a branch (null: of every branch), its
 * products in the list's order. Kept between requests: the first read after
 * a write builds again only the products whose records it changed, found by
 * the items appended and the organisation's log of item changes, so that it
 * costs what the write changed, not the catalogue.
 */
function stockListOf(state: StubState, organizationId: string, branchId: string | null) {
  const key = `${organizationId}\u0000${branchId ?? ""}`;
  const scope = keptFor(keptLists, state.data, key, (): StockListScope => ({
    list: new KeptStockList(),
    items: null,
    itemsSeen: 0,
    products: null,
    productsSeen: 0,
    productsById: new Map(),
    groups: new Map(),
    grouped: new Map(),
    itemCategory: new Map(),
    categoryCounts: new Map(),
    logAt: 0,
  }));
  const sorted = state.kept(`stock-list\u0000${key}`, () => {
    const custom = customCategoriesOf(state, organizationId);
    const lookup = categoryLookup(custom);
    const changed = changedProducts(state, scope, organizationId, branchId);
    return scope.list.readSome(
      {
        groups: scope.groups,
        productOf: (productKey) => scope.productsById.get(productKey),
        labels: JSON.stringify(custom),
        build: (productKey, items, product) => productListEntry(productView(productKey, items, product), lookup),
      },
      changed,
    );
  });
  return { list: scope.list, sorted, scope };
}

/**
 * The categories of an organisation's items of a branch (null: of every
 * branch), in the order they first appeared: counted as the stock list is
 * kept, so a read after a bill does not go through the catalogue.
 */
export function itemCategoriesOf(state: StubState, organizationId: string, branchId: string | null): string[] {
  const { scope } = stockListOf(state, organizationId, branchId);
  return [...scope.categoryCounts].flatMap(([category, items]) => (items > 0 ? [category] : []));
}

/**
 * Builds a branch's stock list ahead of its first read, as a server's index
 * is there from the writes that made the shop: the scale seed writes a
 * year's catalogue at once, and its first stock page should not build it.
 */
export function prepareStockList(state: StubState, organizationId: string, branchId: string): void {
  stockListOf(state, organizationId, branchId);
}

/** For tests in the same process: how many products the last read of a branch's stock list built (null: none read yet). */
export function stockListBuiltLast(state: StubState, organizationId: string, branchId: string | null): number | null {
  return keptLists.get(state.data)?.get(`${organizationId}\u0000${branchId ?? ""}`)?.list.lastBuilt ?? null;
}

/** For tests in the same process: how many products the last read of a branch's stock list looked at (null: none read yet). */
export function stockListLookedLast(state: StubState, organizationId: string, branchId: string | null): number | null {
  return keptLists.get(state.data)?.get(`${organizationId}\u0000${branchId ?? ""}`)?.list.lastLooked ?? null;
}

/** One page of the stock list: filtered, ordered and paged here, with the summary beside it. */
function productsPage(context: RouteContext): ShopProductsPage {
  const query = productListQueryOf(context.request.query);
  const { organization, branch } = scopeOf(context);
  const { list, sorted } = stockListOf(context.state, organization.id, branch === null || branch === "all" ? null : branch.id);
  const matching = hasActiveFilters(query) ? sorted.filter((entry) => passesCategoryFilters(entry, query) && passesBaseFilters(entry, query)) : sorted;
  return { ...pageOfEntries(matching, query, true), matched: matching.length, summary: list.summary(query) };
}

function touch(context: RouteContext, item: Item): void {
  item.updatedAt = nowIso(context.state);
  markItemChanged(context.state, item.organizationId, item.id);
}

const text = z.string().trim().nullable().optional();
const money = z.number().finite().min(0).nullable().optional();
const wholeQuantity = z.number().int(SHOP_STOCK_TEXTS.quantityInvalid).min(0, SHOP_STOCK_TEXTS.quantityInvalid);
const gst = z.union([z.literal(0), z.literal(5), z.literal(12), z.literal(18), z.literal(28)]);

const itemStockSchema = z.object({ quantity: wholeQuantity, clientId: z.string().optional() });

const stockSchema = z.object({ itemId: z.string(), quantity: wholeQuantity }).strict();
const generateSchema = z.object({ itemId: z.string(), generateBarcode: z.literal(true) }).strict();
const variantEditSchema = z.object({
  itemId: z.string(),
  size: text,
  color: text,
  barcode: z.string().trim().max(64).nullable().optional(),
  barcodeAliases: z.array(z.string().trim().min(1).max(64)).max(50).optional(),
  sku: text,
  quantity: wholeQuantity.optional(),
  reorderLevel: z.number().finite().min(0).optional(),
  sellRupees: money,
  costRupees: money,
  costCodeLetter: z.string().regex(/^[A-Z0-9]{1,4}$/).nullable().optional(),
  useProductDiscount: z.boolean().optional(),
  useProductGst: z.boolean().optional(),
  discountKind: z.enum(["PERCENT", "FIXED"]).nullable().optional(),
  discountValue: z.number().finite().min(0).nullable().optional(),
  gstRatePercent: gst.nullable().optional(),
});
const deleteSchema = z.object({ itemId: z.string() });
const addVariantsSchema = z.object({
  variants: z
    .array(
      z.object({
        size: text,
        variantLabel: text,
        color: text,
        supplierName: text,
        batchNo: text,
        quantity: wholeQuantity.optional(),
        reorderLevel: z.number().finite().min(0).optional(),
        sellRupees: money,
        costRupees: money,
      }),
    )
    .min(1)
    .max(500),
});
const productEditSchema = z.object({
  name: z.string().trim().min(1, PRODUCT_TEXTS.nameRequired).max(200),
  brand: text,
  description: z.string().max(500).nullable().optional(),
  categoryKey: text,
  subCategoryKey: text,
  discountKind: z.enum(["PERCENT", "FIXED"]).nullable().optional(),
  discountValue: z.number().finite().min(0).nullable().optional(),
  defaultGstRatePercent: gst.nullable().optional(),
  applyCatalogToInheritingVariants: z.boolean().optional(),
});
const categorySchema = z.object({ label: z.string().trim().min(2, SHOP_STOCK_TEXTS.categoryShort).max(60) });
const labelsSchema = z.object({
  inventoryItemId: z.string(),
  quantity: z.number().int().min(1, SHOP_STOCK_TEXTS.labelsCount).max(MAX_LABELS, SHOP_STOCK_TEXTS.labelsTooMany),
});
const cancelSchema = z.object({ barcode: z.string().trim().min(1) });

function assertBarcodeFree(context: RouteContext, code: string, own: Item): void {
  const { organization } = scopeOf(context);
  const owner = (context.state.data.items as Item[]).find(
    (item) => item.organizationId === organization.id && item.id !== own.id && (item.barcode === code || (item.barcodeAliases ?? []).includes(code)),
  );
  if (owner) throw new ApiFailure(409, "CONFLICT", SHOP_STOCK_TEXTS.barcodeTaken(code, owner.productName ?? owner.name));
}

function applyVariantEdit(context: RouteContext, body: z.infer<typeof variantEditSchema>): Item {
  const item = findItem(context, body.itemId);
  const barcode = body.barcode === undefined ? item.barcode : (body.barcode ?? "");
  if (barcode !== "" && barcode !== item.barcode) assertBarcodeFree(context, barcode, item);
  const aliases = new Set(body.barcodeAliases ?? item.barcodeAliases ?? []);
  // A changed barcode keeps scanning at billing as an alias of the item.
  if (item.barcode && barcode !== item.barcode) aliases.add(item.barcode);
  aliases.delete(barcode);
  item.barcode = barcode;
  item.barcodeAliases = [...aliases];
  if (body.size !== undefined) item.size = body.size;
  if (body.color !== undefined) item.color = body.color;
  if (body.sku !== undefined) item.sku = body.sku ?? "";
  if (body.reorderLevel !== undefined) item.reorderLevel = body.reorderLevel;
  if (body.sellRupees !== undefined) item.sellPaise = optionalPaiseOf(body.sellRupees) ?? 0;
  if (body.costRupees !== undefined) item.costPaise = optionalPaiseOf(body.costRupees) ?? 0;
  if (body.costCodeLetter !== undefined) item.costCodeLetter = body.costCodeLetter;
  if (body.useProductDiscount === true) {
    item.discountKind = null;
    item.discountValue = null;
  } else if (body.discountKind !== undefined) {
    item.discountKind = body.discountKind;
    item.discountValue = body.discountValue ?? null;
  }
  if (body.useProductGst === true) item.gstRatePercent = null;
  else if (body.gstRatePercent !== undefined) item.gstRatePercent = body.gstRatePercent;
  // Stock moves only when the quantity was sent: an edit of prices keeps the
  // sales made since the form was opened.
  if (body.quantity !== undefined) item.quantity = body.quantity;
  touch(context, item);
  return item;
}

function singleBranch(context: RouteContext): void {
  if (scopeOf(context).branch === "all") throw new ApiFailure(400, "INVALID_BRANCH", SHOP_STOCK_TEXTS.singleBranch);
}

export const shopStockRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/products",
    access: "organization",
    handle: (context) => ok(productsPage(context)),
  },
  {
    method: "POST",
    path: "/api/v1/shop/products/:id",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      singleBranch(context);
      const product = findProduct(context, context.params.id);
      const body = parseBody(addVariantsSchema, context.request.body);
      const branch = targetBranch(context);
      const taken = new Set(context.state.data.items.filter((item) => item.organizationId === product.organizationId).map((item) => item.barcode));
      const created: Item[] = body.variants.map((variant) => {
        const barcode = generatedBarcode(taken);
        taken.add(barcode);
        const label = variant.variantLabel ?? variant.size ?? variant.color ?? null;
        return {
          id: randomUUID(),
          organizationId: product.organizationId,
          branchId: branch.id,
          name: label ? `${product.name} - ${label}` : product.name,
          sku: "",
          barcode,
          unit: product.unit,
          sellPaise: optionalPaiseOf(variant.sellRupees) ?? product.defaultSellPaise ?? 0,
          costPaise: optionalPaiseOf(variant.costRupees) ?? product.defaultCostPaise ?? 0,
          quantity: variant.quantity ?? 0,
          productId: product.id,
          productName: product.name,
          brand: product.brand,
          categoryKey: product.categoryKey,
          subCategoryKey: product.subCategoryKey,
          itemKind: product.itemKind,
          variantLabel: variant.variantLabel ?? null,
          size: variant.size ?? null,
          color: variant.color ?? null,
          reorderLevel: variant.reorderLevel ?? product.defaultReorderLevel,
          attributes: {},
          createdAt: nowIso(context.state),
        };
      });
      product.hasVariants = true;
      context.state.data.items.push(...created);
      for (const item of created) markItemChanged(context.state, item.organizationId, item.id);
      return ok({ variants: created.map(variantView) }, 201);
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/shop/products/:id",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      const product = findProduct(context, context.params.id);
      const body = parseBody(productEditSchema, context.request.body);
      product.name = body.name;
      if (body.brand !== undefined) product.brand = body.brand;
      if (body.description !== undefined) product.description = body.description;
      if (body.categoryKey !== undefined) product.categoryKey = body.categoryKey;
      if (body.subCategoryKey !== undefined) product.subCategoryKey = body.subCategoryKey;
      if (body.discountKind !== undefined) {
        product.discountKind = body.discountKind;
        product.discountValue = body.discountKind === null ? null : (body.discountValue ?? null);
      }
      if (body.defaultGstRatePercent !== undefined) product.defaultGstRatePercent = body.defaultGstRatePercent;
      for (const item of context.state.data.items as Item[]) {
        if (item.productId !== product.id) continue;
        item.productName = product.name;
        item.brand = product.brand;
        item.categoryKey = product.categoryKey;
        item.subCategoryKey = product.subCategoryKey;
        markItemChanged(context.state, item.organizationId, item.id);
        noteItemNameChanged(context.state.data, item);
      }
      return ok(product);
    },
  },
  {
    method: "DELETE",
    path: "/api/v1/shop/products/:id",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      const product = findProduct(context, context.params.id);
      const data = context.state.data;
      const gone = data.items.filter((item) => item.productId === product.id && item.organizationId === product.organizationId).map((item) => item.id);
      data.items = data.items.filter((item) => item.productId !== product.id);
      data.products = data.products.filter((candidate) => candidate.id !== product.id);
      markRecordsDeleted(context.state, product.organizationId, "inventory", gone);
      return ok({ deleted: true });
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/shop/inventory",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      const raw = context.request.body;
      const fields = typeof raw === "object" && raw !== null ? (raw as Record<string, unknown>) : {};
      if (fields.generateBarcode === true) {
        const body = parseBody(generateSchema, raw);
        const item = findItem(context, body.itemId);
        if (!item.barcode) {
          const taken = new Set(context.state.data.items.filter((other) => other.organizationId === item.organizationId).map((other) => other.barcode));
          item.barcode = generatedBarcode(taken);
          touch(context, item);
        }
        return ok(variantView(item));
      }
      if (Object.keys(fields).length === 2 && "quantity" in fields) {
        const body = parseBody(stockSchema, raw);
        const item = findItem(context, body.itemId);
        item.quantity = body.quantity;
        touch(context, item);
        return ok(variantView(item));
      }
      return ok(variantView(applyVariantEdit(context, parseBody(variantEditSchema, raw))));
    },
  },
  {
    method: "DELETE",
    path: "/api/v1/shop/inventory",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      const body = parseBody(deleteSchema, context.request.body);
      const item = findItem(context, body.itemId);
      context.state.data.items = context.state.data.items.filter((candidate) => candidate.id !== item.id);
      markRecordsDeleted(context.state, item.organizationId, "inventory", [item.id]);
      return ok({ deleted: true });
    },
  },
  {
    // A count set on one item: answered as the stock stepper's count is.
    method: "PATCH",
    path: "/api/v1/shop/inventory/:id",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      const body = parseBody(itemStockSchema, context.request.body);
      const item = findItem(context, context.params.id);
      item.quantity = body.quantity;
      touch(context, item);
      return ok(variantView(item));
    },
  },
  {
    // One item with its product's texts and the shop's branding, as the label page prints it.
    method: "GET",
    path: "/api/v1/shop/inventory/:id",
    access: "organization",
    handle: (context) => {
      const item = findItem(context, context.params.id);
      const product = context.state.data.products.find((candidate) => candidate.id === item.productId);
      const { organization } = scopeOf(context);
      return ok({
        item: {
          ...variantView(item),
          productId: item.productId ?? null,
          name: product?.name ?? item.productName ?? item.name,
          description: product?.description ?? null,
        },
        branding: brandingOf(organization.name, organization.settings),
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/inventory/:id/history",
    access: "organization",
    handle: (context) => {
      const item = findItem(context, context.params.id);
      const product = context.state.data.products.find((candidate) => candidate.id === item.productId);
      const store = storeOf(context.state);
      const { organization } = scopeOf(context);
      const wholesale = organization.businessType === "WHOLESALE";
      const batches = store.batches.filter((batch) => batch.inventoryItemId === item.id);
      const units = batches.flatMap((batch) => batch.units.map((unit) => ({ unit, batch })));
      return ok({
        item: {
          quantity: item.quantity,
          unit: item.unit,
          createdAt: item.createdAt ?? product?.createdAt ?? null,
          updatedAt: item.updatedAt ?? null,
          barcode: item.barcode || null,
          barcodeAliases: item.barcodeAliases ?? [],
          sku: item.sku || null,
        },
        product: product ? { createdAt: product.createdAt } : null,
        receiveLabels: {
          enabled: wholesale,
          counts: {
            pending: units.filter(({ unit }) => unit.status === "PRINTED").length,
            received: units.filter(({ unit }) => unit.status === "RECEIVED").length,
          },
          pendingBarcodes: units
            .filter(({ unit }) => unit.status === "PRINTED")
            .map(({ unit, batch }) => ({ barcode: unit.barcode, batchCode: batch.batchCode, printedAt: unit.printedAt })),
          receivedBarcodes: units
            .filter(({ unit }) => unit.status === "RECEIVED")
            .map(({ unit, batch }) => ({ barcode: unit.barcode, batchCode: batch.batchCode, receivedAt: unit.receivedAt, receivedByName: unit.receivedByName })),
          batches: batches.map((batch) => ({
            id: batch.id,
            batchCode: batch.batchCode,
            createdAt: batch.createdAt,
            createdBy: batch.createdBy,
            pending: pendingOf(batch),
            received: receivedOf(batch),
            printed: batch.units.length,
          })),
        },
        stockMovements: store.movements.filter((movement) => movement.itemId === item.id),
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/categories",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      const { organization } = scopeOf(context);
      const body = parseBody(categorySchema, context.request.body);
      const store = storeOf(context.state);
      const key = `custom-${body.label.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "")}`;
      if (store.customCategories.some((category) => category.organizationId === organization.id && category.key === key)) {
        throw new ApiFailure(409, "CONFLICT", SHOP_STOCK_TEXTS.categoryExists);
      }
      const category = { organizationId: organization.id, key, label: body.label };
      store.customCategories.push(category);
      return ok({ key, label: body.label, isCustom: true, subcategories: [] }, 201);
    },
  },
  {
    method: "POST",
    path: "/api/v1/wholesale/inventory/barcodes/generate",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      const body = parseBody(labelsSchema, context.request.body);
      const item = findItem(context, body.inventoryItemId);
      const store = storeOf(context.state);
      const { organization, membership } = scopeOf(context);
      store.serial += 1;
      const now = nowIso(context.state);
      const batchCode = `RCV-${String(store.serial).padStart(4, "0")}`;
      const user = context.state.data.users.find((candidate) => candidate.id === membership.userId);
      const batch: ReceiveBatch = {
        id: randomUUID(),
        organizationId: organization.id,
        inventoryItemId: item.id,
        batchCode,
        createdAt: now,
        createdBy: user?.name ?? "",
        units: Array.from({ length: body.quantity }, (_, index) => ({
          id: randomUUID(),
          barcode: `R${String(store.serial).padStart(4, "0")}${String(index + 1).padStart(5, "0")}`,
          status: "PRINTED" as const,
          printedAt: now,
          receivedAt: null,
          receivedByName: null,
        })),
      };
      store.batches.push(batch);
      return ok(
        { barcodes: batch.units.map((unit) => unit.barcode), batch: { id: batch.id, batchCode }, counts: { printed: batch.units.length }, currentStock: item.quantity },
        201,
      );
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/inventory/barcodes/batches",
    access: "organization",
    handle: (context) => {
      const item = findItem(context, context.request.query.get("inventoryItemId"));
      const batches = storeOf(context.state).batches.filter((batch) => batch.inventoryItemId === item.id);
      return ok({
        batches: batches.map((batch) => ({
          id: batch.id,
          batchCode: batch.batchCode,
          printed: batch.units.length,
          received: receivedOf(batch),
          pending: pendingOf(batch),
          currentStock: item.quantity,
        })),
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/inventory/barcodes/batches/:id",
    access: "organization",
    handle: (context) => {
      const batch = batchOf(context, context.params.id);
      const status = context.request.query.get("status");
      return ok({
        units: batch.units
          .filter((unit) => status === null || unit.status === status)
          .map((unit) => ({ id: unit.id, barcode: unit.barcode, status: unit.status, staffName: null, receivedByName: unit.receivedByName })),
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/wholesale/inventory/barcodes/batches/:id/reprint",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      const batch = batchOf(context, context.params.id);
      const item = findItem(context, batch.inventoryItemId);
      return ok({ barcodes: batch.units.filter((unit) => unit.status !== "CANCELLED").map((unit) => unit.barcode), currentStock: item.quantity });
    },
  },
  {
    method: "POST",
    path: "/api/v1/wholesale/inventory/barcodes/cancel",
    access: "organization",
    handle: (context) => {
      requireManager(context);
      const body = parseBody(cancelSchema, context.request.body);
      const { organization } = scopeOf(context);
      for (const batch of storeOf(context.state).batches) {
        if (batch.organizationId !== organization.id) continue;
        const unit = batch.units.find((candidate) => candidate.barcode === body.barcode);
        if (!unit) continue;
        if (unit.status !== "PRINTED") throw new ApiFailure(409, "CONFLICT", SHOP_STOCK_TEXTS.unitNotPending);
        unit.status = "CANCELLED";
        return ok({ barcode: unit.barcode, status: unit.status });
      }
      throw new ApiFailure(404, "NOT_FOUND", SHOP_STOCK_TEXTS.unitNotFound);
    },
  },
];

function batchOf(context: RouteContext, id: string | undefined): ReceiveBatch {
  const { organization } = scopeOf(context);
  const batch = storeOf(context.state).batches.find((candidate) => candidate.id === id && candidate.organizationId === organization.id);
  if (!batch) throw new ApiFailure(404, "NOT_FOUND", SHOP_STOCK_TEXTS.batchNotFound);
  return batch;
}

/** The organisation's receiving label with this barcode and its batch's counts, or null. */
export function findReceiveUnit(
  state: StubState,
  organizationId: string,
  barcode: string,
): { unit: ReceiveUnit; batch: ReceiveBatch; printed: number; received: number; pending: number } | null {
  const wanted = barcode.toUpperCase();
  for (const batch of storeOf(state).batches) {
    if (batch.organizationId !== organizationId) continue;
    const unit = batch.units.find((candidate) => candidate.barcode.toUpperCase() === wanted);
    if (unit) return { unit, batch, printed: batch.units.length, received: receivedOf(batch), pending: pendingOf(batch) };
  }
  return null;
}

/** Receive-sticker counts per item, for the summary under each variant's stock. */
export function receiveSummaryOf(state: StubState, organizationId: string) {
  const byItem = new Map<string, { inventoryItemId: string; printed: number; received: number; pending: number }>();
  for (const batch of storeOf(state).batches) {
    if (batch.organizationId !== organizationId) continue;
    const entry = byItem.get(batch.inventoryItemId) ?? { inventoryItemId: batch.inventoryItemId, printed: 0, received: 0, pending: 0 };
    entry.printed += batch.units.length;
    entry.received += receivedOf(batch);
    entry.pending += pendingOf(batch);
    byItem.set(batch.inventoryItemId, entry);
  }
  return [...byItem.values()];
}

/** The receiving labels printed and received between two instants (the organisation's day), and those of them still waiting. */
export function receiveDayOf(state: StubState, organizationId: string, from: number, to: number) {
  const within = (at: string | null) => at !== null && Date.parse(at) >= from && Date.parse(at) <= to;
  const day = { printed: 0, received: 0, pending: 0 };
  for (const batch of storeOf(state).batches) {
    if (batch.organizationId !== organizationId) continue;
    for (const unit of batch.units) {
      if (unit.status !== "CANCELLED" && within(unit.printedAt)) {
        day.printed += 1;
        if (unit.status === "PRINTED") day.pending += 1;
      }
      if (unit.status === "RECEIVED" && within(unit.receivedAt)) day.received += 1;
    }
  }
  return day;
}

/** Custom categories of the organisation, for the categories answer. */
export function customCategoriesOf(state: StubState, organizationId: string) {
  return storeOf(state).customCategories.filter((category) => category.organizationId === organizationId);
}
