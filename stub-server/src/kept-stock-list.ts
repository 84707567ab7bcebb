// The stock list's products in the list's order, kept between requests and
// brought up to date by what changed, as a server with an index of its
// products would: after a bill only the products of the bill's items are
// built again, not a catalogue of 20,000 items.
//
// The caller names the products whose records may have changed (those of the
// items a write touched); whether one did is found by comparing each of its
// records' own fields with a copy taken when the product was last built. That
// look costs a comparison per field and copies nothing; building a product
// (its variants sorted, its search text) costs far more, and the order is
// kept by putting each changed product back in its place rather than sorting
// the list again. The figures beside the unfiltered list (what the stock page
// opens with) are kept as running counts, changed by the products that change.
import {
  compareOrderKeys,
  compareText,
  hasActiveFilters,
  productListSummary,
  productOrderKey,
  sortEntries,
  type ProductListEntry,
  type ProductListQuery,
  type ProductListSummary,
} from "../../web/lib/inventory/product-list.js";

/** Whether `value` holds what `was` holds, field by field. */
function sameValue(value: unknown, was: unknown): boolean {
  if (Object.is(value, was)) return true;
  if (typeof value !== "object" || value === null || typeof was !== "object" || was === null) return false;
  if (Array.isArray(value) !== Array.isArray(was)) return false;
  let count = 0;
  for (const key in value) {
    if (!Object.hasOwn(value, key)) continue;
    if (!Object.hasOwn(was, key) || !sameValue((value as Record<string, unknown>)[key], (was as Record<string, unknown>)[key])) return false;
    count += 1;
  }
  return count === Object.keys(was).length;
}

/** A record's own fields as they were (object and array values copied), and how many. */
interface Snapshot {
  fields: Record<string, unknown>;
  count: number;
}

function snapshotOf(record: object): Snapshot {
  const fields: Record<string, unknown> = { ...record };
  let count = 0;
  for (const key in fields) {
    const value = fields[key];
    if (typeof value === "object" && value !== null) fields[key] = structuredClone(value);
    count += 1;
  }
  return { fields, count };
}

function unchangedSince(record: object, snapshot: Snapshot): boolean {
  let count = 0;
  for (const key in record) {
    if (!Object.hasOwn(record, key)) continue;
    if (!Object.hasOwn(snapshot.fields, key) || !sameValue((record as Record<string, unknown>)[key], snapshot.fields[key])) return false;
    count += 1;
  }
  return count === snapshot.count;
}

interface KeptProduct {
  items: readonly object[];
  itemSnapshots: Snapshot[];
  product: object | undefined;
  productSnapshot: Snapshot | null;
  entry: ProductListEntry;
}

function count(counts: Map<string, number>, key: string, by: number): void {
  const next = (counts.get(key) ?? 0) + by;
  if (next === 0) counts.delete(key);
  else counts.set(key, next);
}

/** The summary of the list without filters, counted as products come and go: what `productListSummary` answers for it. */
class SummaryTally {
  private products = 0;
  private variants = 0;
  private lowStock = 0;
  private missingBarcode = 0;
  private readonly brands = new Map<string, number>();
  private readonly suppliers = new Map<string, number>();
  private readonly categories = new Map<string, number>();

  /** Counts `entry` in (1) or out (-1). */
  add(entry: ProductListEntry, by: 1 | -1): void {
    this.products += by;
    this.variants += by * entry.product.variants.length;
    if (entry.product.lowStockCount > 0) this.lowStock += by;
    if (entry.missingBarcode) this.missingBarcode += by;
    count(this.brands, entry.brand, by);
    count(this.suppliers, entry.supplier, by);
    count(this.categories, entry.categoryKey, by);
  }

  summary(): ProductListSummary {
    const names = (counts: Map<string, number>) => [...counts.keys()].filter((key) => key !== "").sort((left, right) => left.localeCompare(right));
    return {
      products: this.products,
      variants: this.variants,
      lowStock: this.lowStock,
      missingBarcode: this.missingBarcode,
      brands: names(this.brands),
      suppliers: names(this.suppliers),
      categories: [...this.categories].map(([key, total]) => ({ key, count: total })).sort((left, right) => compareText(left.key, right.key)),
      subCategories: [],
    };
  }
}

/** Summaries kept for as many queries at most. */
const KEPT_SUMMARIES = 64;

/** More changed products than this share of the list, and the list is built and sorted whole (one sort beats many moves). */
const WHOLE_BUILD_SHARE = 8;

const orderOf = (entry: ProductListEntry) => productOrderKey(entry.product.name, entry.product.key, entry.minPrice);

/** Where `entry` goes in `sorted` (the list's order). */
function placeOf(sorted: readonly ProductListEntry[], entry: ProductListEntry): number {
  const order = orderOf(entry);
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (compareOrderKeys(orderOf(sorted[middle] as ProductListEntry), order) < 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The fields of a products query the summary reads (every filter but the page). */
function summaryKey(query: ProductListQuery): string {
  return JSON.stringify([query.q.trim(), query.quick, query.category, query.subCategory, query.brand, query.supplier]);
}

export interface StockListSource<Item extends object, Product extends object> {
  /** The list's items by product key, each product's items in the records' order. */
  groups: ReadonlyMap<string, readonly Item[]>;
  /** The product record of a key, when its items have one. */
  productOf: (key: string) => Product | undefined;
  /** What else a product's entry reads (the category labels): when it changes, every product is built again. */
  labels: string;
  build: (key: string, items: readonly Item[], product: Product | undefined) => ProductListEntry;
}

export class KeptStockList<Item extends object, Product extends object> {
  private readonly kept = new Map<string, KeptProduct>();
  private sorted: ProductListEntry[] = [];
  private labels: string | null = null;
  private readonly summaries = new Map<string, ProductListSummary>();
  private tally = new SummaryTally();
  /** Products built by the last read, and those it looked at, for tests: how much a change cost. */
  lastBuilt = 0;
  lastLooked = 0;

  /** Every product of the list in the list's order, built again only where its records changed. */
  read(source: StockListSource<Item, Product>): readonly ProductListEntry[] {
    return this.readSome(source, null);
  }

  /**
   * As `read`, where only the products of `keys` may have changed since the
   * last read (null: any may have): only those are looked at, so a read after
   * a bill costs the bill's products, not the catalogue.
   */
  readSome(source: StockListSource<Item, Product>, keys: Iterable<string> | null): readonly ProductListEntry[] {
    let candidates = keys;
    if (source.labels !== this.labels) {
      this.kept.clear();
      this.labels = source.labels;
      candidates = null;
    }
    const changed: string[] = [];
    const gone: string[] = [];
    const looked = candidates === null ? new Set([...source.groups.keys(), ...this.kept.keys()]) : new Set(candidates);
    this.lastLooked = looked.size;
    for (const key of looked) {
      const items = source.groups.get(key);
      const kept = this.kept.get(key);
      if (items === undefined || items.length === 0) {
        if (kept) gone.push(key);
      } else if (!kept || !holds(kept, items, source.productOf(key))) {
        changed.push(key);
      }
    }
    this.lastBuilt = changed.length;
    if (changed.length === 0 && gone.length === 0) return this.sorted;
    this.summaries.clear();
    const whole = this.kept.size === 0 || (changed.length + gone.length) * WHOLE_BUILD_SHARE > source.groups.size;
    for (const key of [...changed, ...gone]) {
      const old = this.kept.get(key);
      this.kept.delete(key);
      if (!old || whole) continue;
      this.tally.add(old.entry, -1);
      const at = placeOf(this.sorted, old.entry);
      const index = this.sorted[at] === old.entry ? at : this.sorted.indexOf(old.entry);
      if (index >= 0) this.sorted.splice(index, 1);
    }
    for (const key of changed) {
      const items = source.groups.get(key) ?? [];
      const product = source.productOf(key);
      const entry = source.build(key, items, product);
      this.kept.set(key, { items, itemSnapshots: items.map(snapshotOf), product, productSnapshot: product ? snapshotOf(product) : null, entry });
      if (!whole) {
        this.sorted.splice(placeOf(this.sorted, entry), 0, entry);
        this.tally.add(entry, 1);
      }
    }
    if (whole) {
      this.sorted = sortEntries([...this.kept.values()].map((kept) => kept.entry));
      this.tally = new SummaryTally();
      for (const entry of this.sorted) this.tally.add(entry, 1);
    }
    return this.sorted;
  }

  /** The summary beside the rows for `query`, kept until a product changes. */
  summary(query: ProductListQuery): ProductListSummary {
    const key = summaryKey(query);
    let summary = this.summaries.get(key);
    if (!summary) {
      summary = hasActiveFilters(query) ? productListSummary(this.sorted, query) : this.tally.summary();
      // Each search keeps its own; a long run of them between writes starts the store again.
      if (this.summaries.size >= KEPT_SUMMARIES) this.summaries.clear();
      this.summaries.set(key, summary);
    }
    return summary;
  }
}

/** Whether a kept product still stands for these items and product record: the same records, none changed since. */
function holds(kept: KeptProduct, items: readonly object[], product: object | undefined): boolean {
  if (kept.items.length !== items.length || kept.product !== product) return false;
  if (product && (!kept.productSnapshot || !unchangedSince(product, kept.productSnapshot))) return false;
  for (let index = 0; index < items.length; index += 1) {
    const item = items[index] as object;
    if (kept.items[index] !== item || !unchangedSince(item, kept.itemSnapshots[index] as Snapshot)) return false;
  }
  return true;
}
