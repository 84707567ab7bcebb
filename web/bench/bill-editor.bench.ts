// The bill editor reprices on every change and a scan must land in the cart
// at once, even with a large catalogue known to the screen. Prints the median
// of pricing a 500-line bill and of one scan (local barcode map of 20,000
// items) to one cart line; nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/bill-editor.bench.ts
import { bench, describe } from "vitest";

import { medianOf, timeAsyncRuns } from "@/bench/timings";
import { type PricingLine, computeBillPricing } from "@/lib/billing/bill-pricing";
import type { CartLine } from "@/lib/billing/cart";
import { LocalBarcodeMap, type ScanItem, addScannedItem, createScanToCart } from "@/lib/billing/scan-to-cart";

const LINE_COUNT = 500;
const MAP_SIZE = 20_000;
const RATES = [0, 5, 12, 18, 28];

const pricingLines: PricingLine[] = Array.from({ length: LINE_COUNT }, (_, index) => ({
  qty: 1 + (index % 4) * 0.5,
  priceRupees: 10 + ((index * 37) % 2000) / 7,
  catalogDiscountRupees: index % 3 === 0 ? 5 : 0,
  gstRatePercent: RATES[index % RATES.length] ?? 0,
  hsnSac: "6109",
  skipBillDiscounts: index % 97 === 0,
}));

function priceBill() {
  return computeBillPricing({
    lines: pricingLines,
    offerDiscountRupees: 250,
    membershipDiscountRupees: 40,
    manualDiscountMode: "percent",
    manualDiscountPercent: 7.5,
    taxIncluded: false,
    invoiceKind: "TAX",
  });
}

const items: ScanItem[] = Array.from({ length: MAP_SIZE }, (_, index) => ({
  id: `inv-${index}`,
  name: `Item ${index}`,
  barcode: `ST${String(8_900_000_000_000 + index)}`,
  barcodeAliases: [`old-${index}`],
  sellPaise: String(1000 + index),
  quantity: 50,
}));
const barcodeMap = new LocalBarcodeMap(items);
const startCart: CartLine[] = Array.from({ length: 20 }, (_, index) => ({
  id: `line-${index}`,
  name: `Item ${index * 7}`,
  qty: 1,
  priceRupees: 10 + index,
  inventoryItemId: `inv-${index * 7}`,
}));
let cart: CartLine[] = startCart;
const scanToCart = createScanToCart({
  barcodeMap: () => barcodeMap,
  inventoryEnabled: () => true,
  branchRefusal: () => null,
  lookup: async () => null,
  addItem: (item) => {
    const result = addScannedItem(cart, item, barcodeMap);
    cart = result.lines;
    return result.error;
  },
  showMessage: () => undefined,
  openNameSearch: () => undefined,
  openBill: () => undefined,
  refocusScanInput: () => undefined,
});

let scanIndex = 0;
async function oneScan() {
  cart = startCart;
  scanIndex = (scanIndex + 7919) % MAP_SIZE;
  // The code without its store prefix, as a scanner reading the bare EAN sends it.
  await scanToCart(String(8_900_000_000_000 + scanIndex));
}

console.log(`computeBillPricing, ${LINE_COUNT}-line bill: median ${(medianOf(await timeAsyncRuns(priceBill, 1001, 2000)) * 1000).toFixed(1)} µs`);
console.log(`one scan to one cart line, ${MAP_SIZE} items in the local map: median ${(medianOf(await timeAsyncRuns(oneScan, 1001, 2000)) * 1000).toFixed(1)} µs`);

let lastResult: unknown;

describe("bill editor", () => {
  bench(`computeBillPricing, ${LINE_COUNT} lines`, () => {
    lastResult = priceBill();
  });
  bench(`scan to cart, ${MAP_SIZE} items known`, async () => {
    await oneScan();
  });
});

export { lastResult };
