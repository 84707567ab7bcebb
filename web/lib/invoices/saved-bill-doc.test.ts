import { describe, expect, it } from "vitest";

import { savedSaleOf } from "@/lib/billing/checkout-answer";
import type { SalePricing } from "@/lib/money/sale-pricing";

import type { InvoiceDoc } from "./invoice-doc";
import { savedBillDoc } from "./saved-bill-doc";

const pricing = { subtotalRupees: 600, subtotalBeforeDiscountRupees: 600, discountRupees: 0, taxableRupees: 600, gstRupees: 0, walletPaymentRupees: 0 } as unknown as SalePricing;
const live: InvoiceDoc = {
  orgName: "Test Traders",
  billNumber: "INV-0042",
  items: [{ name: "Belt", qty: 2, priceRupees: 300 }],
  totalPaise: "60000",
  pricing,
  createdAt: "2025-01-10T06:00:00.000Z",
};

describe("the saved bill's document", () => {
  it("puts the saved number, time and total on the bill, the answer's snapshot winning field by field", () => {
    const sale = savedSaleOf({ sale: { id: "s1", billNumber: "TT-S-000001", createdAt: "2025-01-10T06:15:00.000Z", totalPaise: "55000", pricingJson: { walletPaymentRupees: 50, gstRupees: null } } })!;
    const doc = savedBillDoc(live, sale, { walletUsed: true });
    expect(doc).toMatchObject({ billNumber: "TT-S-000001", createdAt: "2025-01-10T06:15:00.000Z", totalPaise: "55000" });
    expect(doc.pricing).toMatchObject({ walletPaymentRupees: 50, gstRupees: 0 });
    // A local answer without a snapshot keeps the editor's pricing.
    expect(savedBillDoc(live, { billNumber: "MAIN/25-26/0001" }, { walletUsed: false }).pricing).toBe(pricing);
  });

});
