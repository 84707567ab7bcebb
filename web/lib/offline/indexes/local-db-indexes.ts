// The local store's read indexes beyond orgId, and the keys a stored row
// carries for them. A hot path (a scan, a list's first rows, a sync run, a
// save) reads through one of these instead of every row of the organisation.
//
// A row store keeps {id, orgId, data} plus the derived keys below, next to
// the data and never inside it: what callers read back (and what a snapshot
// carries) is {id, orgId, data} as before. A key that does not apply is left
// out, so the row is simply not in that index.

import { billBarcodeNumberDigits, stripStorePrefix } from "@/lib/printing/barcode-values";
import { indianLocalMobileDigits, normalizeGstin } from "@/lib/vocabulary/validation";

import type { LocalRow, LocalStoreName } from "../store/local-db-types";
import { isJsonObject } from "../store/local-db-types";
import { textField } from "../store/record-fields";
import { numberOrNull } from "@/lib/money/loose-numbers";
import { itemSearchKeys, listOnlyWordOf, listWordKey, priceKeyCovers, priceKeyOf } from "./item-search-words";
import { productKeyOf } from "@/lib/billing/product-groups";
import { orgIndexKey } from "./org-index-key";
import { ALL_BRANCHES_SCOPE, defaultListWords, itemListWords, type HeadKey, type HeadMarkKey } from "./product-heads";

export { orgIndexKey };

export interface StoreIndex {
  name: string;
  keyPath: string | string[];
  multiEntry?: boolean;
}

/** Items in id order within the organisation, for the inventory's pages. */
const ORDERED: StoreIndex = { name: "ordered", keyPath: ["orgId", "id"] };
/** Rows still marked pending, in the stores whose local writes can lose their outbox item. */
const PENDING: StoreIndex = { name: "pending", keyPath: "ixPending" };

/**
 * Indexes each store has besides "orgId": only those a read uses, as every
 * index is one more entry to write with each row.
 */
export const EXTRA_INDEXES: Record<LocalStoreName, readonly StoreIndex[]> = {
  meta: [],
  outbox: [{ name: "status", keyPath: ["orgId", "status"] }],
  sales: [
    PENDING,
    { name: "newest", keyPath: ["orgId", "ixTime", "id"] },
    { name: "customer", keyPath: "ixCustomer" },
    { name: "bill", keyPath: "ixBill" },
    // Sales by the ten digits of their number a printed bill's barcode carries.
    { name: "barcode", keyPath: "ixBarcode" },
  ],
  returns: [PENDING, { name: "sale", keyPath: "ixSale" }],
  inventory: [
    ORDERED,
    { name: "codes", keyPath: "ixCodes", multiEntry: true },
    // Every word of an item's search texts and its price, and the other words
    // the stock list finds its product by, each once (see item-search-words).
    { name: "words", keyPath: "ixWords", multiEntry: true },
    // Items by the product they are a variant of (see `productKeyOf`).
    { name: "product", keyPath: "ixProduct" },
    // One item per product and scope, in the stock list's order (see product-heads).
    { name: "heads", keyPath: "ixHead", multiEntry: true },
    // The same heads by each quick filter their product passes and its category, in the list's order within a mark.
    { name: "headMarks", keyPath: "ixHeadMarks", multiEntry: true },
    // Items with stock by their quantity, in their branch and among every branch's (see `stockKeys`).
    { name: "stock", keyPath: "ixStock", multiEntry: true },
  ],
  customers: [
    PENDING,
    { name: "phone", keyPath: "ixPhone" },
    { name: "gstin", keyPath: "ixGstin" },
    // Customers by the last sale their own record names (those without one are not in it).
    { name: "newest", keyPath: ["orgId", "ixTime", "id"] },
  ],
  credits: [],
  creditEntries: [],
  purchases: [PENDING],
  expenses: [PENDING],
  staff: [],
  attendance: [],
  wholesaleOrders: [PENDING],
  wholesaleCatalog: [],
};

/**
 * Stores without the "orgId" index, and the index an organisation's rows are
 * read through instead: its sales through "newest" and its items through
 * "ordered", each holding every row under a key that begins with its
 * organisation (one entry less for every bill and item).
 */
export const ORG_READ_INDEX: Partial<Record<LocalStoreName, string>> = { sales: "newest", inventory: "ordered" };

export const STORES_READ_BY_NEWEST: ReadonlySet<LocalStoreName> = new Set(Object.keys(ORG_READ_INDEX) as LocalStoreName[]);

/** Indexes an earlier version kept that no read uses any more: an upgrade drops them. */
export const DROPPED_INDEXES: Partial<Record<LocalStoreName, readonly string[]>> = {
  // A head by every word of its product in each scope: a search now reads the items' own words.
  inventory: ["headWords"],
};

const PENDING_STORES: ReadonlySet<LocalStoreName> = new Set(
  (Object.keys(EXTRA_INDEXES) as LocalStoreName[]).filter((store) => EXTRA_INDEXES[store].includes(PENDING)),
);

/** The fields a stored row may carry beyond {id, orgId, data}. */
// "ixHeadWords" was kept by version 11 and before; a row read back from then never shows it.
const DERIVED_FIELDS = ["ixPending", "ixTime", "ixCustomer", "ixBill", "ixBarcode", "ixSale", "ixCodes", "ixWords", "ixProduct", "ixHead", "ixHeadMarks", "ixHeadWords", "ixStock", "ixPhone", "ixGstin"] as const;

export interface StoredRow {
  id: string;
  orgId: string;
  data: unknown;
  ixPending?: string;
  ixTime?: number;
  ixCustomer?: OrgKey;
  ixBill?: OrgKey;
  ixBarcode?: OrgKey;
  ixSale?: OrgKey;
  ixCodes?: OrgKey[];
  ixWords?: OrgKey[];
  ixProduct?: OrgKey;
  /** Set by the store's inventory writes, which see the item's whole product (see product-heads). */
  ixHead?: HeadKey[];
  ixHeadMarks?: HeadMarkKey[];
  ixStock?: StockKey[];
  ixPhone?: OrgKey;
  ixGstin?: OrgKey;
}

/** A key of an index read within one organisation: [organisation (`orgIndexKey`), value]. */
export type OrgKey = [org: number, value: string];

/** The form in which a code is looked up: store prefix off, lower case (see `barcodesEquivalentForLookup`). */
export function lookupCodeKey(code: unknown): string {
  return stripStorePrefix(code).toLowerCase();
}

/** A bill number as a return looks it up: trimmed, case ignored. */
export function billNumberKey(billNumber: unknown): string {
  return textField(billNumber).trim().toLowerCase();
}

/**
 * Where a sale sits in the newest-first order: minus its time, so that an
 * ascending walk of [orgId, time, id] is newest first with ties by id. A sale
 * without a readable date is listed as of now, so it comes first.
 */
export function saleTimeKey(createdAt: unknown): number {
  const time = typeof createdAt === "string" ? Date.parse(createdAt) : Number.NaN;
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : -time;
}

/** A key of the "stock" index: [organisation (`orgIndexKey`), scope (a branch, or every branch's: `ALL_BRANCHES_SCOPE`), quantity]. */
export type StockKey = [org: number, scope: string, quantity: number];

/**
 * An item with stock (a quantity above 0, as the insights count it) is in the
 * "stock" index under its branch and under every branch's scope, so that the
 * items with the most stock of a scope are read first.
 */
function stockKeys(org: number, item: Record<string, unknown>): StockKey[] {
  const quantity = numberOrNull(item.quantity) ?? 0;
  if (!(quantity > 0)) return [];
  return [
    [org, ALL_BRANCHES_SCOPE, quantity],
    [org, textField(item.branchId), quantity],
  ];
}

function codeKeys(org: number, item: Record<string, unknown>): Array<[number, string]> {
  const aliases = Array.isArray(item.barcodeAliases) ? item.barcodeAliases : [];
  const keys = new Set<string>();
  for (const code of [item.barcode, ...aliases]) {
    const key = lookupCodeKey(code);
    if (key !== "") keys.add(key);
  }
  return [...keys].map((key) => [org, key]);
}

/** The row as stored: {id, orgId, data} and the keys of its store's indexes. */
export function storedRow(store: LocalStoreName, row: LocalRow): StoredRow {
  const stored: StoredRow = { id: row.id, orgId: row.orgId, data: row.data };
  const data = isJsonObject(row.data) ? row.data : null;
  // Every sale, whatever its data, is in "newest": it is how its organisation finds it.
  if (store === "sales") stored.ixTime = saleTimeKey(data?.createdAt);
  if (data === null || store === "meta" || store === "outbox") return stored;
  const org = orgIndexKey(row.orgId);
  if (data._pendingSync === true && PENDING_STORES.has(store)) stored.ixPending = row.orgId;
  if (store === "sales") {
    const customerId = textField(data.customerId);
    if (customerId !== "") stored.ixCustomer = [org, customerId];
    const bill = billNumberKey(data.billNumber);
    if (bill !== "") stored.ixBill = [org, bill];
    const barcode = billBarcodeNumberDigits(data.billNumber);
    if (barcode !== "") stored.ixBarcode = [org, barcode];
  } else if (store === "returns") {
    const saleId = textField(data.shopSaleId) || textField(data.saleId);
    if (saleId !== "") stored.ixSale = [org, saleId];
  } else if (store === "inventory") {
    const keys = codeKeys(org, data);
    if (keys.length > 0) stored.ixCodes = keys;
    const words = itemSearchKeys(data);
    const own = new Set([...words, ...defaultListWords()]);
    const price = priceKeyOf(words);
    for (const word of itemListWords(data)) if (!own.has(word) && !priceKeyCovers(price, word)) words.push(listWordKey(word));
    if (words.length > 0) stored.ixWords = words.map((word): OrgKey => [org, word]);
    stored.ixProduct = [org, productKeyOf(data)];
    const stock = stockKeys(org, data);
    if (stock.length > 0) stored.ixStock = stock;
  } else if (store === "customers") {
    const mobile = indianLocalMobileDigits(textField(data.phone));
    if (mobile.length === 10) stored.ixPhone = [org, mobile];
    const gstin = normalizeGstin(textField(data.gstin));
    if (gstin !== "") stored.ixGstin = [org, gstin];
    const lastSale = saleTimeKey(data.lastSaleAt);
    if (Number.isFinite(lastSale)) stored.ixTime = lastSale;
  }
  return stored;
}

/** A stored row as callers and snapshots see it: {id, orgId, data}. */
export function plainRow(stored: unknown): LocalRow {
  const row = { ...(stored as Record<string, unknown>) };
  for (const field of DERIVED_FIELDS) delete row[field];
  return row as unknown as LocalRow;
}

/** True for a stored record of a row store ({id, orgId, data}), as opposed to meta and outbox records. */
export function isStoredRow(record: unknown): record is LocalRow {
  return isJsonObject(record) && typeof record.id === "string" && typeof record.orgId === "string" && "data" in record;
}

/**
 * An item's words index keys without the list words its price key answers
 * (see `priceKeyCovers`), which version 12 and before kept beside it.
 */
function withoutAnsweredListWords(keys: readonly unknown[]): unknown[] {
  const words = keys.map((key) => (Array.isArray(key) ? String(key[1]) : ""));
  const price = priceKeyOf(words);
  return keys.filter((_key, at) => {
    const word = listOnlyWordOf(words[at] ?? "");
    return word === null || !priceKeyCovers(price, word);
  });
}

/**
 * A stored row of an earlier version, whose derived keys begin with its
 * organisation's id, with those keys beginning with `orgIndexKey` instead;
 * null when it has none to change. Keys are moved, never worked out again,
 * so a head stays the head it was; of an item's words, those a read now
 * finds it by another way are dropped (see `withoutAnsweredListWords`).
 */
export function withIndexOrgKeys(record: Record<string, unknown>): Record<string, unknown> | null {
  const orgId = record.orgId;
  if (typeof orgId !== "string") return null;
  const org = orgIndexKey(orgId);
  const moved = (key: unknown): unknown => (Array.isArray(key) && key[0] === orgId ? [org, ...key.slice(1)] : key);
  let changed = false;
  const next: Record<string, unknown> = { ...record };
  for (const field of DERIVED_FIELDS) {
    const value = record[field];
    if (!Array.isArray(value) || value.length === 0) continue;
    const orgMoved = Array.isArray(value[0]) ? value.map(moved) : moved(value);
    const rekeyed = field === "ixWords" && Array.isArray(orgMoved) ? withoutAnsweredListWords(orgMoved) : orgMoved;
    if (JSON.stringify(rekeyed) === JSON.stringify(value)) continue;
    next[field] = rekeyed;
    changed = true;
  }
  return changed ? next : null;
}
