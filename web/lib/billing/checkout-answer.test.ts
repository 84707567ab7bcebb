import { describe, expect, it, vi } from "vitest";

import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import type { SalePricing } from "@/lib/money/sale-pricing";

import { checkoutCashTender, createRefreshOnce, savedBillDoc, savedSaleOf } from "./checkout-answer";

const pricing = { subtotalRupees: 600, subtotalBeforeDiscountRupees: 600, discountRupees: 0, taxableRupees: 600, gstRupees: 0, walletPaymentRupees: 0 } as unknown as SalePricing;
const live: InvoiceDoc = {
  orgName: "Test Traders",
  billNumber: "INV-0042",
  items: [{ name: "Belt", qty: 2, priceRupees: 300 }],
  totalPaise: "60000",
  pricing,
  createdAt: "2025-01-10T06:00:00.000Z",
};

describe("the saved answer", () => {
  it("puts the saved number, time and total on the bill, the answer's snapshot winning field by field", () => {
    const sale = savedSaleOf({ sale: { id: "s1", billNumber: "TT-S-000001", createdAt: "2025-01-10T06:15:00.000Z", totalPaise: "55000", pricingJson: { walletPaymentRupees: 50, gstRupees: null } } })!;
    const doc = savedBillDoc(live, sale, { walletUsed: true });
    expect(doc).toMatchObject({ billNumber: "TT-S-000001", createdAt: "2025-01-10T06:15:00.000Z", totalPaise: "55000" });
    expect(doc.pricing).toMatchObject({ walletPaymentRupees: 50, gstRupees: 0 });
    // A local answer without a snapshot keeps the editor's pricing.
    expect(savedBillDoc(live, { billNumber: "MAIN/25-26/0001" }, { walletUsed: false }).pricing).toBe(pricing);
  });

  it.each([
    [{ method: "CASH", split: false, dueRupees: 500, receivedRupees: 0, quickCash: true }, { receivedRupees: 500, changeRupees: 0, balanceDueRupees: 0 }],
    [{ method: "CASH", split: false, dueRupees: 499.5, receivedRupees: 2000, quickCash: false }, { receivedRupees: 2000, changeRupees: 1500.5, balanceDueRupees: 0 }],
    [{ method: "CASH", split: true, dueRupees: 500, receivedRupees: 0, quickCash: true }, null],
    [{ method: "UPI", split: false, dueRupees: 500, receivedRupees: 0, quickCash: true }, null],
  ])("prints the cash tender of %o", (input, expected) => {
    expect(checkoutCashTender(input)).toEqual(expected);
  });

  it("sends each refresh once within 400 ms", () => {
    let now = 1000;
    const send = vi.fn();
    const refresh = createRefreshOnce(send, () => now);
    expect(refresh(["invoices", "inventory", "invoices"])).toEqual(["invoices", "inventory"]);
    now += 399;
    expect(refresh(["invoices", "returns"])).toEqual(["returns"]);
    now += 1;
    expect(refresh(["invoices"])).toEqual(["invoices"]);
    expect(send.mock.calls.map(([name]) => name)).toEqual(["invoices", "inventory", "returns", "invoices"]);
  });
});
