// A counter's cash tax bill for two brake pad sets of the fixture, as the bill
// editor posts it: the one request body the stub's and the device's tests send.
import { FIXTURE_IDS } from "../../../stub-server/src/fixture";

export function counterBillBody(clientId: string, over: Record<string, unknown> = {}) {
  return {
    clientId,
    customerId: null,
    customerName: null,
    customerPhone: null,
    customerGstin: null,
    staffId: null,
    salesBoyName: null,
    issueInvoice: true,
    invoiceKind: "TAX",
    discountRupees: 0,
    taxRatePercent: 0,
    taxIncluded: false,
    paymentMethod: "CASH",
    totalRupees: 2500,
    gstRupees: 0,
    pricingJson: { subtotalRupees: 2500, manualDiscountMode: "rupees" },
    items: [{ name: "Brake Pad Set", qty: 2, priceRupees: 1250, inventoryItemId: FIXTURE_IDS.brakePadItem }],
    ...over,
  };
}
