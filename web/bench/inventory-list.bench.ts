// The stock list's first page at a small and a large shop: 500 items (S) and
// 20,000 items (L), about three in ten products with two to four variants.
// Prints the median milliseconds at both sizes and the ratio L/S (goal:
// within 1.25) of the device's answer from its local store (fake-indexeddb):
// the first page, two searches, a quick filter, a category and the next page
// (where S has fewer matches than a page, also asked for a page that both
// sizes fill, so that the two compare the same work);
// the server's page from the ordered list it keeps between writes; and, for
// comparison, of the whole list built, filtered and paged at once (what the
// server did per request, and what the page once did on every answer). It
// passes or fails on nothing. Seeding L takes a minute or two.
//
// Run: cd web && npx vitest bench --run bench/inventory-list.bench.ts
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { bench, describe } from "vitest";

import {
  categoryLookup,
  NO_PRODUCT_QUERY,
  productListEntry,
  productListPage,
  productListPageInOrder,
  sortEntries,
  type ProductListEntry,
  type ProductListQuery,
  type ShopProductsPage,
} from "@/lib/inventory/product-list";
import { handleLocalApi } from "@/lib/offline/local-api/local-api";
import { localShopProducts } from "@/lib/offline/local-api/local-api-inventory";
import { getLocalDb } from "@/lib/offline/store/local-db";
import type { JsonObject, LocalRow } from "@/lib/offline/store/local-db-types";
import { MAIN_BRANCH, SHOP_ORG, shopMetaOf } from "@/lib/offline/writes/offline-fixtures";

import { installOfflineBenchPage } from "./offline-shop";
import { medianOf, timeAsyncRuns } from "./timings";

const SIZES = [
  { name: "S", items: 500 },
  { name: "L", items: 20_000 },
] as const;

type Size = (typeof SIZES)[number];

const SAMPLES = 31;
const WRITE_CHUNK = 2_000;
const KINDS = ["Brake Shoe", "Clutch Cable", "Air Filter", "Oil Filter", "Spark Plug", "Head Lamp", "Battery", "Engine Oil", "Gear Oil", "Tyre", "Mirror", "Seat Cover"];
const CATEGORIES = ["spare-parts", "electricals", "lubricants", "tyres", "accessories"];
const BRANDS = ["Gripwell", "Roadstar", "Veltrix", "Mahavir", "Suncrest", "Ironleaf", "Kavya", "Tejas", "Orbit", "Nandi"];
const SIZE_LABELS = ["Small", "Medium", "Large", "XL"];

/** Items of `count`, grouped into products as the scale seed groups them (a fixed pattern, no randomness). */
function catalogue(count: number): LocalRow[] {
  const rows: LocalRow[] = [];
  for (let product = 1; rows.length < count; product += 1) {
    const variants = product % 10 < 3 ? Math.min(2 + (product % 3), count - rows.length) : 1;
    const kind = KINDS[product % KINDS.length] ?? "Part";
    const brand = BRANDS[product % BRANDS.length] ?? "Brand";
    const name = `${brand} ${kind} ${product}`;
    const price = (5 + ((product * 37) % 900)) * 500;
    for (let variant = 0; variant < variants; variant += 1) {
      const index = rows.length + 1;
      const id = `item-${String(index).padStart(6, "0")}`;
      const label = variants > 1 ? SIZE_LABELS[variant] : undefined;
      rows.push({
        id,
        orgId: SHOP_ORG,
        data: {
          id,
          branchId: MAIN_BRANCH,
          productId: `product-${product}`,
          productName: name,
          name: label ? `${name} ${label}` : name,
          size: label ?? null,
          brand,
          categoryKey: CATEGORIES[product % CATEGORIES.length],
          barcode: product % 17 === 0 ? "" : `8905${String(index).padStart(9, "0")}`,
          sku: `SK-${index}`,
          unit: "pc",
          quantity: product % 13 === 0 ? 2 : 40,
          reorderLevel: 5,
          sellPaise: String(price + variant * 1000),
          costPaise: String(Math.round(price * 0.78)),
        },
      });
    }
  }
  return rows;
}

async function seed(rows: readonly LocalRow[]): Promise<void> {
  Object.defineProperty(globalThis, "indexedDB", { configurable: true, writable: true, value: new IDBFactory() });
  const db = getLocalDb();
  await db.setMeta(shopMetaOf());
  for (let start = 0; start < rows.length; start += WRITE_CHUNK) await db.putAll("inventory", rows.slice(start, start + WRITE_CHUNK));
}

const list = (query: string) => handleLocalApi(`/api/v1/shop/products?${query}`) as Promise<ShopProductsPage>;

type Figure = [name: string, run: (rows: readonly LocalRow[]) => Promise<unknown>, samples?: number];

function wholeList(rows: readonly LocalRow[], query: Partial<ProductListQuery>): ShopProductsPage {
  const lookup = categoryLookup([]);
  const entries = localShopProducts(rows.map((row) => row.data as JsonObject)).map((product) => productListEntry(product, lookup));
  return productListPage(entries, { ...NO_PRODUCT_QUERY, ...query });
}

// The server's ordered list, built once per catalogue as it keeps it until a write.
const keptLists = new WeakMap<readonly LocalRow[], ProductListEntry[]>();

function keptList(rows: readonly LocalRow[], query: Partial<ProductListQuery>): ShopProductsPage {
  let sorted = keptLists.get(rows);
  if (!sorted) {
    const lookup = categoryLookup([]);
    sorted = sortEntries(localShopProducts(rows.map((row) => row.data as JsonObject)).map((product) => productListEntry(product, lookup)));
    keptLists.set(rows, sorted);
  }
  return productListPageInOrder(sorted, { ...NO_PRODUCT_QUERY, ...query });
}

const FIGURES: readonly Figure[] = [
  ["device: first page (50 products, counters, chips)", () => list("limit=50")],
  // One product in sixty: at S the whole answer is five products, at L a full page of fifty.
  ["device: search, a brand and a kind", () => list("limit=50&q=gripwell%20oil")],
  // The same search asked for five: the same answer at both sizes, so the figures compare like with like.
  ["device: search, a brand and a kind, first five", () => list("limit=5&q=gripwell%20oil")],
  // One product in four: a full page at both sizes.
  ["device: search, one common word", () => list("limit=50&q=oil")],
  // One product in thirteen runs low: at S the whole answer is twenty-three products, at L a full page.
  ["device: quick filter, low stock", () => list("limit=50&quick=low")],
  ["device: quick filter, low stock, first twenty", () => list("limit=20&quick=low")],
  ["device: a category", () => list("limit=50&category=tyres")],
  [
    "device: the next page",
    async () => {
      const first = await list("limit=50");
      return list(`limit=50&cursor=${encodeURIComponent(first.nextCursor ?? "")}`);
    },
  ],
  ["server: a page from the list it keeps between writes", async (rows) => keptList(rows, {})],
  ["server: a search from the list it keeps between writes", async (rows) => keptList(rows, { q: "gripwell oil" })],
  ["for comparison: the whole list built, filtered and paged", async (rows) => wholeList(rows, {}), 5],
  ["for comparison: the whole list searched", async (rows) => wholeList(rows, { q: "gripwell oil" }), 5],
];

describe("the stock list's first page at S and L", () => {
  bench(
    "S and L, median ms",
    async () => {
      installOfflineBenchPage(IDBKeyRange);
      const medians = new Map<string, number[]>();
      for (const size of SIZES as readonly Size[]) {
        const rows = catalogue(size.items);
        const seeding = performance.now();
        await seed(rows);
        const first = await list("limit=50");
        console.log(
          `seeded ${size.name} (${size.items} items, ${first.summary.products} products) in ${((performance.now() - seeding) / 1000).toFixed(1)} s`,
        );
        for (const [name, run, samples] of FIGURES) {
          const timings = await timeAsyncRuns(() => run(rows), samples ?? SAMPLES, 2);
          medians.set(name, [...(medians.get(name) ?? []), medianOf(timings)]);
        }
      }
      const lines = [...medians].map(
        ([name, [small = Number.NaN, large = Number.NaN]]) =>
          `${name.padEnd(70)} ${small.toFixed(2).padStart(9)} ${large.toFixed(2).padStart(10)} ${(large / small).toFixed(2).padStart(7)}`,
      );
      console.log([`${"figure".padEnd(70)} ${"S ms".padStart(9)} ${"L ms".padStart(10)} ${"L/S".padStart(7)}`, ...lines].join("\n"));
    },
    { time: 0, iterations: 1, warmupTime: 0, warmupIterations: 0, throws: true },
  );
});
