// The stock list is rebuilt when the product answer arrives and filtered on
// every keystroke of the search box; one more typed character must fit in a
// 16 ms frame. Prints the median and 95th percentile, for 5,000 products with
// 20,000 variants, of building the model from a fresh answer, of rebuilding it
// when a refetch brings the same answer (the query cache keeps unchanged
// objects) or one stock change, and of re-filtering it for one more character;
// nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/inventory-list.bench.ts
import { bench, describe } from "vitest";

import { medianOf, percentileOf, timeRuns } from "@/bench/timings";
import { buildInventoryList, createInventoryListCache, filterInventory, NO_FILTERS, type ShopProduct } from "@/lib/inventory/shop-products";

const PRODUCT_COUNT = 5_000;
const VARIANTS_PER_PRODUCT = 4;
const SIZES = ["S", "M", "L", "XL"];
const WORDS = ["cotton", "silk", "denim", "linen", "wool", "khadi", "rayon", "chiffon"];

const products: ShopProduct[] = Array.from({ length: PRODUCT_COUNT }, (_, index) => ({
  key: `p-${index}`,
  id: `p-${index}`,
  name: `${WORDS[index % WORDS.length]} shirt ${index}`,
  brand: index % 7 === 0 ? `Brand ${index % 40}` : null,
  description: null,
  categoryKey: `cat-${index % 30}`,
  subCategoryKey: index % 2 === 0 ? `sub-${index % 5}` : null,
  supplierName: index % 5 === 0 ? `Supplier ${index % 25}` : null,
  unit: "pcs",
  hasVariants: true,
  variantAxis: "size",
  isLegacy: false,
  discountKind: null,
  discountValue: null,
  gstRatePercent: null,
  totalQuantity: 40,
  lowStockCount: index % 11 === 0 ? 1 : 0,
  variants: SIZES.slice(0, VARIANTS_PER_PRODUCT).map((size, variant) => ({
    id: `v-${index}-${variant}`,
    size,
    color: variant % 2 === 0 ? "Blue" : "Red",
    variantLabel: null,
    sku: `SKU-${index}-${variant}`,
    barcode: index % 13 === 0 && variant === 0 ? null : `89${String(index * 10 + variant).padStart(11, "0")}`,
    unit: "pcs",
    sellPaise: String(10_000 + ((index * 37 + variant * 500) % 200_000)),
    costPaise: null,
    quantity: 10,
    reorderLevel: 2,
  })),
}));

const categories = Array.from({ length: 30 }, (_, index) => ({ key: `cat-${index}`, label: `Category ${index}` }));

function report(label: string, timings: number[]): void {
  console.log(`${label}: median ${medianOf(timings).toFixed(2)} ms, p95 ${percentileOf(timings, 0.95).toFixed(2)} ms`);
}

const BUILD_SAMPLES = 15;
const BUILD_WARM_UPS = 3;

// A fresh answer per run, parsed as the client would, so no run reuses another's objects.
const answerText = JSON.stringify(products);
const freshAnswers = Array.from({ length: BUILD_SAMPLES + BUILD_WARM_UPS }, () => JSON.parse(answerText) as ShopProduct[]);
let fresh = 0;
const builds = timeRuns(() => buildInventoryList(freshAnswers[fresh++] ?? products, categories, createInventoryListCache()), BUILD_SAMPLES, BUILD_WARM_UPS);
report(`build the list model from a fresh answer, ${PRODUCT_COUNT} products / ${PRODUCT_COUNT * VARIANTS_PER_PRODUCT} variants`, builds);

const cache = createInventoryListCache();
buildInventoryList(products, categories, cache);
report(
  "rebuild after a refetch with the same answer",
  timeRuns(() => buildInventoryList([...products], categories, cache), BUILD_SAMPLES, BUILD_WARM_UPS),
);
let changed = 0;
report(
  "rebuild after one stock change",
  timeRuns(
    () => {
      changed = (changed + 1) % PRODUCT_COUNT;
      const next = [...products];
      const product = products[changed] as ShopProduct;
      const [first, ...rest] = product.variants;
      next[changed] = { ...product, variants: first ? [{ ...first, quantity: first.quantity + 1 }, ...rest] : rest };
      return buildInventoryList(next, categories, cache);
    },
    BUILD_SAMPLES,
    BUILD_WARM_UPS,
  ),
);

const model = buildInventoryList(products, categories);
const typed = "cotton shirt 12";
let step = 0;
const keystrokes = timeRuns(
  () => {
    step = (step % (typed.length - 1)) + 1;
    return filterInventory(model, { ...NO_FILTERS, search: typed.slice(0, step + 1) });
  },
  200,
  20,
);
report("re-filter for one more typed character", keystrokes);

describe("inventory list", () => {
  bench("one keystroke", () => {
    filterInventory(model, { ...NO_FILTERS, search: "silk shirt 4" });
  });
});
