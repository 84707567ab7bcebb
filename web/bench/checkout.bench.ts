// Checkout of a 10-line cash bill at the counter while offline, from the
// checks to the saved answer: the checks, the payload, the post through
// apiFetch to the local API (numbering, storing, stock of ten items, outbox)
// and the saved bill document, in a store already holding 10,000 sales and
// 5,000 items. Prints the median and 95th-percentile time of one checkout;
// it passes or fails on nothing.
//
// Run: cd web && npx vitest bench --run bench/checkout.bench.ts

import { bench, describe } from "vitest";

import { saveCheckedBill, type CheckoutSnapshot } from "@/components/billing/checkout-run";
import { buildPricingSnapshot, computeBillPricing, toPricingLines } from "@/lib/billing/bill-pricing";
import type { CartLine } from "@/lib/billing/cart";
import { checkoutVerdict } from "@/lib/billing/checkout-checks";
import type { SaleLine } from "@/lib/offline/store/local-db-types";
import { SHOP_ORG } from "@/lib/offline/writes/offline-fixtures";

import { ITEMS, itemId, SALES, seedOfflineShop } from "./offline-shop";
import { percentileOf } from "./timings";

const LINES = 10;
const BILLS = 200;

let billIndex = 0;

function snapshotOfNextBill(): CheckoutSnapshot {
  billIndex += 1;
  const lines: CartLine[] = Array.from({ length: LINES }, (_, line) => ({
    id: `l${line}`,
    name: `Brake pad set ${(billIndex * 11 + line) % ITEMS}`,
    qty: 1,
    priceRupees: 450,
    inventoryItemId: itemId(billIndex * 11 + line),
  }));
  const pricing = computeBillPricing({ lines: toPricingLines(lines, [], 18, "TAX"), manualDiscountMode: "rupees", invoiceKind: "TAX", taxIncluded: false });
  const stock = new Map(lines.map((line) => [line.inventoryItemId!, { id: line.inventoryItemId!, quantity: 1_000_000 }]));
  const customer = { name: "", phone: "", gstin: "", address: "" };
  return {
    orgId: SHOP_ORG,
    facts: {
      busy: false,
      branchRefusal: null,
      lines,
      view: "counter",
      membership: { onBill: false, cardRequired: false, cardNumber: "" },
      selectedCustomerId: null,
      method: "CASH",
      amountDueRupees: pricing.totalRupees,
      ownTotalRupees: pricing.totalRupees,
      creditLedgerOn: false,
      offer: { loading: false, settled: true, applicable: [], selectedOfferId: null, takesWholeBase: false },
      grossRupees: pricing.subtotalBeforeDiscountRupees,
      split: null,
      cashReceivedRupees: 0,
      quickCash: true,
      inventoryOn: true,
      stock,
      searchMode: false,
      customer: { ...customer, view: "counter", membershipOnBill: false, requireNameWhenPhone: false, linkedName: null },
      settings: { requireCustomerPhone: false, collectCustomerAddress: false, requireCustomerAddress: false },
      courier: null,
    },
    payload: {
      customer: { ...customer, selectedCustomerId: null, linkedName: null },
      staff: null,
      invoiceKind: "TAX",
      discountMode: "rupees",
      discountValue: 0,
      taxRatePercent: 18,
      taxIncluded: false,
      method: "CASH",
      split: null,
      quickCash: true,
      cashReceivedRupees: 0,
      paidRupees: null,
      selectedOfferId: null,
      showUpiQrOnInvoice: false,
      checkoutStaffUpiId: null,
      benefits: {},
      amountDueRupees: pricing.totalRupees,
      billTotalRupees: pricing.totalRupees,
      gstRupees: pricing.gstRupees,
      pricingJson: buildPricingSnapshot(pricing, { invoiceKind: "TAX" }),
      gstA4Meta: null,
      lines,
      courier: null,
      custom: null,
    },
    liveDoc: { orgName: "Test Traders", items: lines.map(({ id: _id, ...line }): SaleLine => ({ ...line })), totalPaise: String(Math.round(pricing.totalRupees * 100)), createdAt: new Date().toISOString() },
    walletUsed: false,
    cashTender: { receivedRupees: pricing.totalRupees, changeRupees: 0, balanceDueRupees: 0 },
    customerId: null,
  };
}

const machine = { ready: false, collectOnTerminal: () => Promise.reject(new Error("no card machine")) };

describe(`checkout of a ${LINES}-line cash bill offline with ${SALES} sales and ${ITEMS} items in the store`, () => {
  const durations: number[] = [];
  bench(
    "checkoutBill to the saved answer",
    async () => {
      const snapshot = snapshotOfNextBill();
      const started = performance.now();
      const verdict = checkoutVerdict(snapshot.facts);
      if (verdict.kind !== "proceed") throw new Error(`checkout refused: ${JSON.stringify(verdict)}`);
      const result = await saveCheckedBill({ snapshot, kind: "TAX", editId: null, clientId: { current: crypto.randomUUID() }, terminal: machine, confirm: () => true });
      if (result.kind !== "saved" || !result.sale.billNumber) throw new Error("checkout did not save");
      durations.push(performance.now() - started);
    },
    {
      time: 0,
      iterations: BILLS,
      warmupTime: 0,
      warmupIterations: 5,
      throws: true,
      setup: async () => {
        await seedOfflineShop();
      },
      teardown: (_task: unknown, mode?: "run" | "warmup") => {
        if (mode !== "run") {
          durations.length = 0;
          return;
        }
        console.log(
          `checkout (10-line cash bill, offline): median ${percentileOf(durations, 0.5).toFixed(2)} ms, ` +
            `p95 ${percentileOf(durations, 0.95).toFixed(2)} ms over ${durations.length} bills (target p95 < 30 ms)`,
        );
      },
    },
  );
});
