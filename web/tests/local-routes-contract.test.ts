// Every counter route of the contract asked of the stub server and of this
// device's local API on one catalogue (the stub's, pulled into the local
// store as a shop does before it works offline): both answers must fit the
// route's one schema, and a route either side does not answer fails. The
// bill editor reads these answers the same whichever side gave them.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { z } from "zod";

import {
  LOCAL_ROUTE_PATHS,
  ATTENDANCE_MONTH_OPT_IN,
  attendanceBoardSchema,
  attendanceBoardWithMonthSchema,
  attendanceDaySchema,
  attendanceMonthSchema,
  barcodeLookupAnswerSchema,
  billingInventoryAnswerSchema,
  billingStaffAnswerSchema,
  booksStatusAnswerSchema,
  catalogCategoriesAnswerSchema,
  createdCustomerSchema,
  createdSaleSchema,
  customerEngagementSchema,
  customerLookupAnswerSchema,
  customerProfileSchema,
  createdReturnSchema,
  returnReceiptSchema,
  invoiceListPageSchema,
  returnableLinesSchema,
  saleLookupAnswerSchema,
  saleDetailAnswerSchema,
  customersPageSchema,
  inventoryAnalyticsSchema,
  inventoryHistorySchema,
  loyaltyLedgerSchema,
  membershipPreviewSchema,
  returnsPageSchema,
  shopBranchesAnswerSchema,
  shopDashboardAnswerSchema,
  shopProductsPageSchema,
  staffListSchema,
  stockSetAnswerSchema,
  updatedCustomerSchema,
  wholesaleDraftAnswerSchema,
  wholesaleOrdersAnswerSchema,
  inventorySearchAnswerSchema,
  pickerProductVariantsSchema,
  pickerProductsPageSchema,
  pickerVariantAnswerSchema,
  productBillingVariantsSchema,
  activityActorsSchema,
  activityDetailSchema,
  activityPageSchema,
  attendanceScanAnswerSchema,
  createdRecordSchema,
  customerMembershipAnswerSchema,
  itemStockSetAnswerSchema,
  membershipProgramAnswerSchema,
  membershipSoldAnswerSchema,
  purchaseRowSchema,
  purchasesPageSchema,
  syncStatusAnswerSchema,
  wholesaleOrderCreatedSchema,
  wholesaleProfilesAnswerSchema,
} from "../lib/contract/local-routes-contract";
import type * as LocalApi from "../lib/offline/local-api/local-api";

import { installSyncedShellPage } from "./support/session-page";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";
import { counterBillBody } from "./support/counter-bill";

const SHELL_PAGE = "vantrel://app.localhost/billing/index.html";
const BRAKE_PADS = "d0000000-0000-4000-8000-000000000001";
const SHARMA_MOTORS = "c0000000-0000-4000-8000-000000000001";

interface ContractRow {
  name: string;
  path: string;
  /** GET unless named; a write sends `body` to both sides. */
  method?: "POST" | "PATCH";
  body?: Record<string, unknown>;
  schema: z.ZodType;
  /** The whole envelope is the answer (read with `apiFetchEnvelope`), not only its data. */
  envelope?: boolean;
  /** The stub's status for the route when not the usual (201 for a POST, else 200). */
  stubStatus?: number;
  /** Records the route reads, made on each side first; answers the path to ask that side. */
  prepare?: (side: Side) => Promise<string | { path: string; body: Record<string, unknown> }>;
  /** What both answers must hold beyond their shape, so that an empty answer cannot pass. */
  holds: (answer: never) => void;
}

type Items = { id: string }[];
type MonthAnswer = { dayKeys: string[]; rows: { staff: { id: string }; days: { date: string; attendance: { status?: string } | null }[] }[] };

const COUNTER_BILL = counterBillBody("contract-bill-1");
const SPLIT_UPI_BILL = counterBillBody("contract-split-bill", {
  paymentMethod: "UPI",
  showUpiQrOnInvoice: true,
  splitPayments: [{ method: "CASH", amountRupees: 2249.45 }, { method: "UPI", amountRupees: 250.55 }],
  pricingJson: {
    subtotalRupees: 2500,
    manualDiscountMode: "rupees",
    splitPayments: [{ method: "CASH", amountRupees: 2249.45 }, { method: "UPI", amountRupees: 250.55 }],
    showUpiQrOnInvoice: true,
    upiVpa: "testtraders@okaxis",
    upiPayeeName: "Test Traders",
    upiQrLabel: null,
  },
});
const ids = (items: Items) => items.map((item) => item.id).sort();

interface Side {
  write(method: "POST" | "PATCH", path: string, body: Record<string, unknown>): Promise<{ id: string; billNumber?: string }>;
  read(path: string): Promise<unknown>;
  /** Brings the wholesale orders and catalogue where that side keeps them (the device sends what it made, then pulls). */
  pullWholesale(): Promise<void>;
}

/** A bill saved at the counter on that side, then read back by its id. */
const counterBill = (side: Side) => side.write("POST", "/api/v1/shop/tax-invoices", COUNTER_BILL);
/** One of the two brake pads of a counter bill taken back. */
const returnOfCounterBill = async (side: Side) => ({
  shopSaleId: (await counterBill(side)).id,
  type: "RETURN",
  refundMethod: "CASH",
  lines: [{ lineKey: `inv:${BRAKE_PADS}:1250`, returnQty: 1 }],
});

/** A supplier's bill of two pads at ₹500 with ₹50 tax: ₹1,050. */
const PURCHASE = {
  clientId: "contract-purchase-1",
  billNumber: "PB-77",
  supplierName: "Pune Auto Parts",
  paymentIntent: "credit",
  purchaseDate: "2025-01-09T10:00:00.000Z",
  taxRupees: 50,
  items: [{ inventoryItemId: BRAKE_PADS, name: "Brake Pad Set", quantity: 2, rateRupees: 500 }],
};
const purchaseMade = (side: Side) => side.write("POST", "/api/v1/shop/purchases", PURCHASE);
const RAVI_BADGE = "SA-RAVI2345KUMR";

/** A yearly membership sold to Sharma Motors on that side: its id. */
const sharmaEnrolled = async (side: Side) =>
  ((await side.write("POST", "/api/v1/shop/engagement/membership/enroll", { customerId: SHARMA_MOTORS })) as unknown as { membership: { id: string } })
    .membership.id;

const billReadBack = async (side: Side) => `/api/v1/shop/tax-invoices/${(await counterBill(side)).id}`;

const ROWS: ContractRow[] = [
  {
    name: "billing catalogue",
    path: `${LOCAL_ROUTE_PATHS.inventory}?for=billing`,
    schema: billingInventoryAnswerSchema,
    envelope: true,
    holds: (answer: { data: Items; meta: { totalCount: number } }) => {
      expect(ids(answer.data)).toContain(BRAKE_PADS);
      expect(answer.meta.totalCount).toBe(answer.data.length);
    },
  },
  {
    name: "billing search by name",
    path: `${LOCAL_ROUTE_PATHS.inventory}?q=brake`,
    schema: inventorySearchAnswerSchema,
    envelope: true,
    holds: (answer: { data: Items }) => expect(ids(answer.data)).toEqual([BRAKE_PADS]),
  },
  {
    name: "a product's billing variants",
    path: `${LOCAL_ROUTE_PATHS.inventory}?for=billing&productId=${FIXTURE_IDS.brakePadProduct}`,
    schema: productBillingVariantsSchema,
    holds: (answer: Items) => expect(ids(answer)).toEqual([BRAKE_PADS]),
  },
  {
    name: "paginated catalogue",
    path: `${LOCAL_ROUTE_PATHS.inventory}?paginated=1&limit=1`,
    schema: inventorySearchAnswerSchema,
    envelope: true,
    holds: (answer: { data: Items; meta: { hasMore: boolean } }) => expect([answer.data.length, answer.meta.hasMore]).toEqual([1, true]),
  },
  {
    name: "barcode lookup",
    path: `${LOCAL_ROUTE_PATHS.barcodeLookup}?barcode=8901234500011`,
    schema: barcodeLookupAnswerSchema,
    holds: (answer: { id: string; sellPaise: string }) => expect([answer.id, answer.sellPaise]).toEqual([BRAKE_PADS, "125000"]),
  },
  {
    name: "picker products",
    path: `${LOCAL_ROUTE_PATHS.pickerProducts}?q=brake`,
    schema: pickerProductsPageSchema,
    holds: (answer: { items: { name: string }[] }) => expect(answer.items.map((item) => item.name)).toEqual(["Brake Pad Set"]),
  },
  {
    name: "picker variants of a product",
    path: LOCAL_ROUTE_PATHS.pickerProductVariants(FIXTURE_IDS.brakePadProduct),
    schema: pickerProductVariantsSchema,
    holds: (answer: Items) => expect(ids(answer)).toEqual([BRAKE_PADS]),
  },
  {
    name: "picker variant",
    path: LOCAL_ROUTE_PATHS.pickerVariant(BRAKE_PADS),
    schema: pickerVariantAnswerSchema,
    holds: (answer: { productId: string; variant: { id: string } }) =>
      expect([answer.productId, answer.variant.id]).toEqual([FIXTURE_IDS.brakePadProduct, BRAKE_PADS]),
  },
  {
    name: "categories",
    path: LOCAL_ROUTE_PATHS.categories,
    schema: catalogCategoriesAnswerSchema,
    holds: (answer: { categories: { key: string }[] }) => expect(answer.categories.map((category) => category.key)).toContain("spare-parts"),
  },
  {
    name: "billing staff",
    path: LOCAL_ROUTE_PATHS.billingStaff,
    schema: billingStaffAnswerSchema,
    holds: (answer: Items) => expect(answer.length).toBeGreaterThan(0),
  },
  {
    name: "customer by phone",
    path: `${LOCAL_ROUTE_PATHS.customerLookup}?phone=9876543210`,
    schema: customerLookupAnswerSchema,
    holds: (answer: { name: string } | null) => expect(answer?.name).toBe("Sharma Motors"),
  },
  {
    name: "branches",
    path: "/api/v1/shop/branches",
    schema: shopBranchesAnswerSchema,
    holds: (answer: { branches: { id: string; name: string }[] }) =>
      expect(answer.branches.find((branch) => branch.id === FIXTURE_IDS.mainBranch)?.name).toBe("Main Shop"),
  },
  {
    name: "dashboard",
    path: "/api/v1/shop/dashboard?period=today",
    schema: shopDashboardAnswerSchema,
    holds: (answer: { period: string; stockValueRupees: number }) => expect([answer.period, answer.stockValueRupees]).toEqual(["today", 104000]),
  },
  {
    name: "books status",
    path: "/api/v1/books/status",
    schema: booksStatusAnswerSchema,
    holds: (answer: { books: boolean }) => expect(answer.books).toBe(true),
  },
  {
    name: "customer registry",
    path: "/api/v1/shop/customers?limit=50",
    schema: customersPageSchema,
    holds: (answer: { items: { id: string; name: string }[] }) =>
      expect(answer.items.find((customer) => customer.id === SHARMA_MOTORS)?.name).toBe("Sharma Motors"),
  },
  {
    // A business billed on a tax invoice by its GSTIN alone, typed in another case and spaced: the bill is the customer's.
    name: "a customer billed by GSTIN alone",
    path: "/api/v1/shop/customers?q=kiran",
    prepare: async (side) => {
      await side.write("POST", "/api/v1/shop/tax-invoices", counterBillBody("contract-gstin-bill", { customerName: "Kiran Rao", customerGstin: " 29abcde1234f1z5 " }));
      return "/api/v1/shop/customers?q=kiran";
    },
    schema: customersPageSchema,
    holds: (answer: { items: { id: string; _count: { sales: number }; totalSpendPaise: string }[] }) =>
      expect(answer.items.map((row) => [row.id, row._count.sales, row.totalSpendPaise])).toEqual([[FIXTURE_IDS.memberCustomer, 1, "250000"]]),
  },
  {
    name: "customer profile",
    path: `/api/v1/shop/customers/${SHARMA_MOTORS}`,
    schema: customerProfileSchema,
    holds: (answer: { name: string; phone: string }) => expect([answer.name, answer.phone]).toEqual(["Sharma Motors", "9876543210"]),
  },
  {
    name: "customer engagement",
    path: `/api/v1/shop/customers/${SHARMA_MOTORS}/engagement`,
    schema: customerEngagementSchema,
    holds: (answer: { membership: { status: string } }) => expect(answer.membership.status).toBe("NONE"),
  },
  {
    name: "loyalty ledger of a customer without points",
    path: `/api/v1/shop/engagement/loyalty/customers/${SHARMA_MOTORS}/ledger?limit=10`,
    schema: loyaltyLedgerSchema,
    holds: (answer: unknown[]) => expect(answer).toEqual([]),
  },
  {
    name: "membership preview of a customer without membership",
    path: `/api/v1/shop/engagement/membership/preview?customerId=${SHARMA_MOTORS}&items=${encodeURIComponent(
      JSON.stringify([{ qty: 1, priceRupees: 1250, inventoryItemId: BRAKE_PADS }]),
    )}`,
    schema: membershipPreviewSchema,
    holds: (answer: { membershipDiscountRupees: number }) => expect(answer.membershipDiscountRupees).toBe(0),
  },
  {
    name: "products",
    path: "/api/v1/shop/products?limit=1",
    schema: shopProductsPageSchema,
    // Cheapest first: the oil, with the brake pads on the next page; the figures are the whole list's.
    holds: (answer: { items: Array<{ name: string }>; hasMore: boolean; matched: number; summary: { products: number; variants: number } }) =>
      expect([answer.items.map((product) => product.name), answer.hasMore, answer.matched, answer.summary.products, answer.summary.variants]).toEqual([
        ["Engine Oil 1L"],
        true,
        2,
        2,
        2,
      ]),
  },
  {
    name: "products found by a search",
    path: "/api/v1/shop/products?q=brake&limit=5",
    schema: shopProductsPageSchema,
    holds: (answer: { items: Array<{ id: string; variants: Items }>; hasMore: boolean; matched: number }) =>
      expect([answer.items.map((product) => ids(product.variants)), answer.hasMore, answer.matched]).toEqual([[[BRAKE_PADS]], false, 1]),
  },
  {
    name: "inventory analytics",
    path: "/api/v1/shop/inventory/analytics?days=30",
    schema: inventoryAnalyticsSchema,
    holds: (answer: { snapshot: { skuCount: number; totalUnits: number } }) =>
      expect([answer.snapshot.skuCount, answer.snapshot.totalUnits]).toEqual([2, 160]),
  },
  {
    name: "an item's stock history",
    path: `/api/v1/shop/inventory/${BRAKE_PADS}/history`,
    schema: inventoryHistorySchema,
    holds: (answer: { item: { quantity: number; barcode: string } }) => expect([answer.item.quantity, answer.item.barcode]).toEqual([40, "8901234500011"]),
  },
  {
    name: "returns of a bill that has none",
    path: `/api/v1/shop/returns?shopSaleId=${FIXTURE_IDS.recentTaxBill}`,
    schema: returnsPageSchema,
    holds: (answer: { items: Items; hasMore: boolean }) => expect([answer.items, answer.hasMore]).toEqual([[], false]),
  },
  {
    name: "staff",
    path: "/api/v1/staff",
    schema: staffListSchema,
    holds: (answer: { name: string }[]) => expect(answer.map((member) => member.name)).toContain("Ravi Kumar"),
  },
  {
    name: "attendance of a day",
    path: "/api/v1/staff/attendance?date=2025-01-10",
    schema: attendanceDaySchema,
    holds: (answer: { staff: { id: string } }[]) => expect(answer.map((row) => row.staff.id)).toContain(FIXTURE_IDS.cashierStaff),
  },
  {
    name: "the day's attendance board",
    path: "/api/v1/staff/attendance?board=today&date=2025-01-10",
    schema: attendanceBoardSchema,
    holds: (answer: { staff: { id: string } }[]) => expect(answer.map((row) => row.staff.id)).toContain(FIXTURE_IDS.cashierStaff),
  },
  {
    name: "the month grid alone",
    path: "/api/v1/staff/attendance?year=2025&month=1",
    schema: attendanceMonthSchema,
    holds: (answer: MonthAnswer) => {
      expect([answer.dayKeys.length, answer.dayKeys[0], answer.dayKeys.at(-1)]).toEqual([31, "2025-01-01", "2025-01-31"]);
      expect(answer.rows.map((row) => row.staff.id)).toContain(FIXTURE_IDS.cashierStaff);
    },
  },
  {
    name: "the day's board with its month, after a badge checked in",
    path: `/api/v1/staff/attendance?board=today&${ATTENDANCE_MONTH_OPT_IN.name}=${ATTENDANCE_MONTH_OPT_IN.value}`,
    // Today's check-in on each side's own clock: the board shows it open and the month grid holds it on that day.
    prepare: async (side) => {
      await side.write("POST", "/api/v1/staff/attendance/scan", { barcode: RAVI_BADGE, eventId: "contract-scan-month" });
      return `/api/v1/staff/attendance?board=today&${ATTENDANCE_MONTH_OPT_IN.name}=${ATTENDANCE_MONTH_OPT_IN.value}`;
    },
    schema: attendanceBoardWithMonthSchema,
    holds: (answer: { board: { staff: { id: string }; sessionStatus: string }[]; month: MonthAnswer }) => {
      const ravi = answer.board.find((row) => row.staff.id === FIXTURE_IDS.cashierStaff);
      expect(ravi?.sessionStatus).toBe("OPEN");
      const marked = answer.month.rows
        .find((row) => row.staff.id === FIXTURE_IDS.cashierStaff)
        ?.days.filter((day) => day.attendance !== null)
        .map((day) => day.attendance?.status);
      expect(marked).toEqual(["PRESENT"]);
    },
  },
  {
    name: "a bill saved at the counter",
    path: "/api/v1/shop/tax-invoices",
    method: "POST",
    body: COUNTER_BILL,
    schema: createdSaleSchema,
    holds: (answer: { invoiceKind: string; totalRupees: number; items: { inventoryItemId: string; qty: number }[] }) =>
      expect([answer.invoiceKind, answer.totalRupees, answer.items.map((line) => [line.inventoryItemId, line.qty])]).toEqual([
        "TAX",
        2500,
        [[BRAKE_PADS, 2]],
      ]),
  },
  {
    name: "a bill read back",
    path: "/api/v1/shop/tax-invoices/<id>",
    prepare: billReadBack,
    schema: saleDetailAnswerSchema,
    holds: (answer: { sale: { invoiceKind: string; items: { inventoryItemId: string; qty: number }[] } }) =>
      expect([answer.sale.invoiceKind, answer.sale.items.map((line) => [line.inventoryItemId, line.qty])]).toEqual(["TAX", [[BRAKE_PADS, 2]]]),
  },
  {
    name: "a split UPI bill read back with the payment it was printed with",
    path: "/api/v1/shop/tax-invoices/<id>",
    prepare: async (side) =>
      `/api/v1/shop/tax-invoices/${(await side.write("POST", "/api/v1/shop/tax-invoices", SPLIT_UPI_BILL)).id}`,
    schema: saleDetailAnswerSchema,
    holds: (answer: { sale: { pricingJson: Record<string, unknown> } }) =>
      expect(answer.sale.pricingJson).toMatchObject({
        splitPayments: [{ method: "CASH", amountRupees: 2249.45 }, { method: "UPI", amountRupees: 250.55 }],
        upiVpa: "testtraders@okaxis",
        upiPayeeName: "Test Traders",
      }),
  },
  {
    name: "bill history",
    path: "/api/v1/shop/tax-invoices?limit=20",
    prepare: async (side) => {
      await counterBill(side);
      return "/api/v1/shop/tax-invoices?limit=20";
    },
    schema: invoiceListPageSchema,
    holds: (answer: { items: { invoiceKind: string; totalPaise: string }[] }) =>
      expect(answer.items.filter((row) => row.invoiceKind === "TAX").map((row) => row.totalPaise)).toContain("250000"),
  },
  {
    name: "a bill found by its number for a return",
    path: "/api/v1/shop/sales/lookup?bill=<number>",
    prepare: async (side) => `/api/v1/shop/sales/lookup?bill=${encodeURIComponent((await counterBill(side)).billNumber ?? "")}`,
    schema: saleLookupAnswerSchema,
    holds: (answer: { status: string }) => expect(answer.status).toBe("COMPLETED"),
  },
  {
    name: "a bill found by its printed barcode for a return",
    path: "/api/v1/shop/sales/lookup?bill=<barcode>",
    prepare: async (side) => {
      const digits = ((await counterBill(side)).billNumber ?? "").replace(/\D/g, "");
      return `/api/v1/shop/sales/lookup?bill=10${digits.slice(-10).padStart(10, "0")}`;
    },
    schema: saleLookupAnswerSchema,
    holds: (answer: { status: string; billNumber: string }) => expect([answer.status, answer.billNumber !== ""]).toEqual(["COMPLETED", true]),
  },
  {
    name: "a bill's returnable lines",
    path: "/api/v1/shop/returns/returnable/<id>",
    prepare: async (side) => `/api/v1/shop/returns/returnable/${(await counterBill(side)).id}`,
    schema: returnableLinesSchema,
    holds: (answer: { lines: { inventoryItemId: string; remainingQty: number }[] }) =>
      expect(answer.lines.map((line) => [line.inventoryItemId, line.remainingQty])).toEqual([[BRAKE_PADS, 2]]),
  },
  {
    name: "goods taken back from a bill",
    path: "/api/v1/shop/returns",
    method: "POST",
    prepare: async (side) => ({ path: "/api/v1/shop/returns", body: await returnOfCounterBill(side) }),
    schema: createdReturnSchema,
    holds: (answer: { type: string; returnValuePaise: string }) => expect([answer.type, answer.returnValuePaise]).toEqual(["RETURN", "125000"]),
  },
  {
    // The server sells the replacement on a bill of its own and names it; the
    // device, which has not reached the server yet, answers that it knows none.
    name: "an exchange of a counter bill's pad for another",
    path: "/api/v1/shop/returns",
    method: "POST",
    prepare: async (side) => ({
      path: "/api/v1/shop/returns",
      body: { ...(await returnOfCounterBill(side)), type: "EXCHANGE", exchangeItems: [{ inventoryItemId: BRAKE_PADS, name: "Brake Pad Set", qty: 1, priceRupees: 1250 }] },
    }),
    schema: createdReturnSchema,
    holds: (answer: { type: string; exchangeSale: { billNumber: string } | null }) => {
      expect(answer.type).toBe("EXCHANGE");
      if (answer.exchangeSale !== null) expect(answer.exchangeSale.billNumber).not.toBe("");
    },
  },
  {
    name: "a return receipt",
    path: "/api/v1/shop/returns/<id>",
    prepare: async (side) => `/api/v1/shop/returns/${(await side.write("POST", "/api/v1/shop/returns", await returnOfCounterBill(side))).id}`,
    schema: returnReceiptSchema,
    holds: (answer: { returnValuePaise: string; lines: { returnQty: number }[] }) =>
      expect([answer.returnValuePaise, answer.lines.map((line) => line.returnQty)]).toEqual(["125000", [1]]),
  },
  {
    name: "a new customer",
    path: "/api/v1/shop/customers",
    method: "POST",
    body: { clientId: "contract-customer-1", name: "Verma Garage", phone: "9123456780" },
    schema: createdCustomerSchema,
    holds: (answer: { name: string; phone: string }) => expect([answer.name, answer.phone]).toEqual(["Verma Garage", "9123456780"]),
  },
  {
    name: "a customer renamed",
    path: `/api/v1/shop/customers/${SHARMA_MOTORS}`,
    method: "PATCH",
    body: { name: "Sharma Motors Pvt" },
    schema: updatedCustomerSchema,
    holds: (answer: { id: string; name: string; phone: string }) =>
      expect([answer.id, answer.name, answer.phone]).toEqual([SHARMA_MOTORS, "Sharma Motors Pvt", "9876543210"]),
  },
  {
    name: "a count set with the stock stepper",
    path: LOCAL_ROUTE_PATHS.inventory,
    method: "PATCH",
    body: { itemId: BRAKE_PADS, quantity: 33 },
    schema: stockSetAnswerSchema,
    holds: (answer: { id: string; quantity: number; sellPaise: string }) =>
      expect([answer.id, answer.quantity, answer.sellPaise]).toEqual([BRAKE_PADS, 33, "125000"]),
  },
  {
    name: "a wholesale draft order",
    path: "/api/v1/wholesale/orders/draft",
    method: "POST",
    body: { partyName: "Sharma Motors", lines: [] },
    schema: wholesaleDraftAnswerSchema,
    holds: (answer: { order: { partyName: string; status: string } }) =>
      expect([answer.order.partyName, answer.order.status]).toEqual(["Sharma Motors", "DRAFT"]),
  },
  {
    name: "wholesale orders with a draft made here",
    path: "/api/v1/wholesale/orders",
    prepare: async (side) => {
      await side.write("POST", "/api/v1/wholesale/orders/draft", { partyName: "Verma Garage", lines: [] });
      return "/api/v1/wholesale/orders";
    },
    schema: wholesaleOrdersAnswerSchema,
    holds: (answer: { orders: { partyName: string; status: string }[] }) =>
      expect(answer.orders.filter((order) => order.partyName === "Verma Garage").map((order) => order.status)).toEqual(["DRAFT"]),
  },
  {
    // Both sides share one server, so the device's pull also brings the
    // stub side's draft: every one of them must have the route's shape.
    name: "wholesale orders with a draft sent from here and pulled back",
    path: "/api/v1/wholesale/orders",
    prepare: async (side) => {
      await side.write("POST", "/api/v1/wholesale/orders/draft", { partyName: "Kapoor Auto", lines: [] });
      await side.pullWholesale();
      return "/api/v1/wholesale/orders";
    },
    schema: wholesaleOrdersAnswerSchema,
    holds: (answer: { orders: { partyName: string; status: string; lines: unknown[] }[] }) => {
      const kapoor = answer.orders.filter((order) => order.partyName === "Kapoor Auto");
      expect(kapoor.length).toBeGreaterThan(0);
      expect(kapoor.map((order) => [order.status, order.lines])).toEqual(kapoor.map(() => ["DRAFT", []]));
    },
  },
  {
    name: "activity log with a counter bill",
    path: "/api/v1/shop/activity?module=invoices&limit=20",
    prepare: async (side) => {
      await counterBill(side);
      return "/api/v1/shop/activity?module=invoices&limit=20";
    },
    schema: activityPageSchema,
    holds: (answer: { items: { action: string; module: string; entityType: string }[] }) =>
      expect(answer.items.filter((entry) => entry.entityType === "ShopSale").map((entry) => [entry.action, entry.module])).toContainEqual([
        "shop.sale.completed",
        "invoices",
      ]),
  },
  {
    name: "activity log's names",
    path: "/api/v1/shop/activity?actors=1",
    prepare: async (side) => {
      await purchaseMade(side);
      return "/api/v1/shop/activity?actors=1";
    },
    schema: activityActorsSchema,
    holds: (answer: { name: string }[]) => expect(answer.length).toBeGreaterThan(0),
  },
  {
    name: "one activity entry",
    path: "/api/v1/shop/activity/<id>",
    prepare: async (side) => {
      await purchaseMade(side);
      const page = (await side.read("/api/v1/shop/activity?module=purchases")) as { items: { id: string }[] };
      return `/api/v1/shop/activity/${encodeURIComponent(page.items[0]?.id ?? "none")}`;
    },
    schema: activityDetailSchema,
    holds: (answer: { entityType: string; details: { value: string }[] }) =>
      expect([answer.entityType, answer.details.map((detail) => detail.value)]).toEqual(["ShopPurchase", ["shop.purchase", "purchases"]]),
  },
  {
    name: "a purchase bill recorded",
    path: "/api/v1/shop/purchases",
    method: "POST",
    body: PURCHASE,
    schema: createdRecordSchema,
    holds: (answer: { id: string; billNumber: string }) => expect([answer.id, answer.billNumber]).toEqual(["contract-purchase-1", "PB-77"]),
  },
  {
    name: "purchase list",
    path: "/api/v1/shop/purchases?limit=10",
    prepare: async (side) => {
      await purchaseMade(side);
      return "/api/v1/shop/purchases?limit=10";
    },
    schema: purchasesPageSchema,
    holds: (answer: { items: { billNumber: string; totalPaise: string; paymentStatus: string; supplier: { name: string } }[] }) =>
      expect(answer.items.map((row) => [row.billNumber, row.totalPaise, row.paymentStatus, row.supplier.name])).toEqual([
        ["PB-77", "105000", "UNPAID", "Pune Auto Parts"],
      ]),
  },
  {
    name: "one purchase",
    path: "/api/v1/shop/purchases/<id>",
    prepare: async (side) => `/api/v1/shop/purchases/${(await purchaseMade(side)).id}`,
    schema: purchaseRowSchema,
    holds: (answer: { totalPaise: string; _count: { items: number } }) => expect([answer.totalPaise, answer._count.items]).toEqual(["105000", 1]),
  },
  {
    name: "an expense recorded",
    path: "/api/v1/shop/expenses",
    method: "POST",
    body: { clientId: "contract-expense-1", amountRupees: 300, category: "Tea", description: "Tea for staff", expenseDate: "2025-01-09" },
    schema: createdRecordSchema,
    holds: (answer: { id: string; description: string }) => expect([answer.id, answer.description]).toEqual(["contract-expense-1", "Tea for staff"]),
  },
  {
    name: "a credit payment recorded",
    path: "/api/v1/shop/udhaar/payments",
    method: "POST",
    body: { clientId: "contract-udhaar-1", customerId: SHARMA_MOTORS, amountRupees: 200, paymentMethod: "CASH" },
    schema: createdRecordSchema,
    holds: (answer: { id: string; amountRupees: number }) => expect([answer.id, answer.amountRupees]).toEqual(["contract-udhaar-1", 200]),
  },
  {
    name: "sync status",
    path: "/api/v1/sync/status",
    prepare: async (side) => {
      await purchaseMade(side);
      return "/api/v1/sync/status";
    },
    schema: syncStatusAnswerSchema,
    holds: (answer: { lastAppliedAt: string | null; storage: { quotaBytes: number } | null }) =>
      expect([typeof answer.lastAppliedAt, (answer.storage?.quotaBytes ?? 0) > 0]).toEqual(["string", true]),
  },
  {
    name: "membership programme",
    path: "/api/v1/shop/engagement/membership/program",
    schema: membershipProgramAnswerSchema,
    holds: (answer: { enabled: boolean; yearlyName: string; yearlyFeePaise: number; renewFeeRupees: number; lifetimeFeeRupees: number }) =>
      expect([answer.enabled, answer.yearlyName, answer.yearlyFeePaise, answer.renewFeeRupees, answer.lifetimeFeeRupees]).toEqual([
        true,
        "Silver membership",
        49_900,
        499,
        1999,
      ]),
  },
  {
    name: "a membership sold with a bill",
    path: "/api/v1/shop/engagement/membership/sell",
    method: "POST",
    body: { customerId: SHARMA_MOTORS, action: "enroll", type: "YEARLY" },
    schema: membershipSoldAnswerSchema,
    holds: (answer: { membership: { type: string; status: string } }) => expect([answer.membership.type, answer.membership.status]).toEqual(["YEARLY", "ACTIVE"]),
  },
  {
    name: "a lifetime membership enrolled",
    path: "/api/v1/shop/engagement/membership/enroll",
    method: "POST",
    body: { customerId: SHARMA_MOTORS, type: "LIFETIME" },
    schema: membershipSoldAnswerSchema,
    holds: (answer: { membership: { type: string } }) => expect(answer.membership.type).toBe("LIFETIME"),
  },
  {
    name: "a membership renewed",
    path: "/api/v1/shop/engagement/membership/<id>/renew",
    method: "POST",
    prepare: async (side) => ({
      path: `/api/v1/shop/engagement/membership/${encodeURIComponent(await sharmaEnrolled(side))}/renew`,
      body: { customerId: SHARMA_MOTORS },
    }),
    schema: membershipSoldAnswerSchema,
    holds: (answer: { membership: { type: string; status: string } }) => expect([answer.membership.type, answer.membership.status]).toEqual(["YEARLY", "ACTIVE"]),
  },
  {
    name: "a customer's membership",
    path: "/api/v1/shop/engagement/membership/customers/<id>",
    prepare: async (side) => {
      await sharmaEnrolled(side);
      return `/api/v1/shop/engagement/membership/customers/${SHARMA_MOTORS}`;
    },
    schema: customerMembershipAnswerSchema,
    holds: (answer: { customerId: string; type: string; status: string } | null) =>
      expect([answer?.customerId, answer?.type, answer?.status]).toEqual([SHARMA_MOTORS, "YEARLY", "ACTIVE"]),
  },
  {
    name: "a count set on one item",
    path: `/api/v1/shop/inventory/${BRAKE_PADS}`,
    method: "PATCH",
    body: { quantity: 31 },
    schema: itemStockSetAnswerSchema,
    holds: (answer: { id: string; quantity: number; sellPaise: string }) => expect([answer.id, answer.quantity, answer.sellPaise]).toEqual([BRAKE_PADS, 31, "125000"]),
  },
  {
    name: "wholesale catalogue",
    path: "/api/v1/wholesale/inventory/profile",
    prepare: async (side) => {
      await side.pullWholesale();
      return "/api/v1/wholesale/inventory/profile";
    },
    schema: wholesaleProfilesAnswerSchema,
    holds: (answer: { profiles: { productName: string; inventoryItem: { id: string; quantity: number } }[] }) =>
      expect(answer.profiles.filter((profile) => profile.inventoryItem.id === BRAKE_PADS).map((profile) => [profile.productName, profile.inventoryItem.quantity])).toEqual([
        ["Brake Pad Set", 40],
      ]),
  },
  {
    name: "a wholesale order placed",
    path: "/api/v1/wholesale/orders",
    method: "POST",
    body: { clientId: "contract-order-1", partyName: "Sharma Motors", lines: [{ inventoryItemId: BRAKE_PADS, productName: "Brake Pad Set", requiredQtyPcs: 3 }] },
    schema: wholesaleOrderCreatedSchema,
    holds: (answer: { order: { status: string; requiredQtyPcs: number; lines: { inventoryItemId: string; requiredQtyPcs: number }[] } }) =>
      expect([answer.order.status, answer.order.requiredQtyPcs, answer.order.lines.map((line) => [line.inventoryItemId, line.requiredQtyPcs])]).toEqual([
        "OPEN",
        3,
        [[BRAKE_PADS, 3]],
      ]),
  },
  {
    name: "an attendance badge scanned",
    path: "/api/v1/staff/attendance/scan",
    method: "POST",
    body: { barcode: RAVI_BADGE, eventId: "contract-scan-1" },
    stubStatus: 200,
    schema: attendanceScanAnswerSchema,
    holds: (answer: { action: string; staffId: string; staffName: string }) =>
      expect([answer.action, answer.staffId, answer.staffName]).toEqual(["CHECKED_IN", FIXTURE_IDS.cashierStaff, "Ravi Kumar"]),
  },
];

/** Paths no record answers: both sides refuse them, neither answers an empty record. */
const REFUSALS: { name: string; path: string }[] = [
  { name: "a path below a bill that is no bill route", path: "/api/v1/shop/tax-invoices/e0000000-0000-4000-8000-000000000042/no-such-part" },
  { name: "a path below a return that is no return route", path: "/api/v1/shop/returns/no-such/part" },
  { name: "an attendance month out of range", path: "/api/v1/staff/attendance?year=2025&month=13" },
  { name: "the attendance month asked without the day's board", path: `/api/v1/staff/attendance?date=2025-01-10&${ATTENDANCE_MONTH_OPT_IN.name}=${ATTENDANCE_MONTH_OPT_IN.value}` },
];

/** Routes only the server answers: the local API refuses them with its needs-internet text, so the caller never gets a device answer in another shape. */
const SERVER_ONLY: { name: string; path: string }[] = [{ name: "the customer export file", path: "/api/v1/shop/customers/export" }];

/**
 * Local routes not yet in the table, each with what keeps it out. The list
 * only shrinks: a route given a row must leave it, and a route added to the
 * local API must get a row or a reason here.
 */
const NOT_YET_CHECKED: Readonly<Record<string, string>> = {};

const stub = useStub();
let localApi: typeof LocalApi;
let settle: () => Promise<void> = async () => undefined;
let pullLocalWholesale: () => Promise<void> = async () => undefined;

beforeEach(async () => {
  // Ravi carries an attendance badge, which the device pulls with the staff.
  for (const member of stub.server.state.data.staff) if (member.id === FIXTURE_IDS.cashierStaff) member.attendanceBarcode = RAVI_BADGE;
  const { engine } = await installSyncedShellPage(stub, SHELL_PAGE);
  settle = () => engine.syncRunsSettled(FIXTURE_IDS.testTraders);
  pullLocalWholesale = () => engine.pullWholesaleCatalog(FIXTURE_IDS.testTraders);
  // The owner's session, as sign-in leaves it: whose rights an offline scan is checked against.
  await (await import("@/lib/session/auth-store")).useAuthStore.getState().bootstrap();
  // A prepared device has the branch configuration of its last online session.
  await (await import("../lib/offline/session/branch-config")).fetchShopBranchConfig(FIXTURE_IDS.testTraders);
  localApi = await import("../lib/offline/local-api/local-api");
});

const stubSide: Side = {
  async write(method, path, body) {
    const reply = await callAs<{ data: { id: string } }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
    expect(reply.status, `the stub takes ${method} ${path}`).toBeLessThan(300);
    return reply.body.data;
  },
  async read(path) {
    const reply = await callAs<{ data: unknown }>(stub, { method: "GET", path, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
    expect(reply.status, `the stub answers ${path}`).toBe(200);
    return reply.body.data;
  },
  pullWholesale: async () => undefined,
};

const localSide: Side = {
  write: async (method, path, body) => (await localApi.handleLocalApi(path, { method, body: JSON.stringify(body) })) as { id: string; billNumber?: string },
  read: (path) => localApi.handleLocalApi(path),
  pullWholesale: async () => {
    await settle();
    await pullLocalWholesale();
  },
};

/** The request a row sends to one side, after making what it reads there. */
async function requestOf(row: ContractRow, side: Side): Promise<{ path: string; body?: Record<string, unknown> }> {
  const prepared = row.prepare ? await row.prepare(side) : row.path;
  return typeof prepared === "string" ? { path: prepared, body: row.body } : prepared;
}

// A local write starts a sync of its own; it ends in its own test, not in the
// next one's fresh store.
afterEach(() => settle());

async function serverAnswer(row: ContractRow): Promise<unknown> {
  const { path, body } = await requestOf(row, stubSide);
  const reply = await callAs<{ data?: unknown; meta?: unknown }>(stub, {
    method: row.method ?? "GET",
    path,
    body,
    email: FIXTURE_EMAILS.owner,
    branchId: FIXTURE_IDS.mainBranch,
  });
  expect(reply.status, `the stub answers ${path}`).toBe(row.stubStatus ?? (row.method === "POST" ? 201 : 200));
  return row.envelope ? reply.body : reply.body.data;
}

async function localAnswer(row: ContractRow): Promise<unknown> {
  const method = row.method ?? "GET";
  const { path, body } = await requestOf(row, localSide);
  expect(localApi.localRouteOf(path, method), `the local API has a route for ${path}`).not.toBeNull();
  return localApi.handleLocalApi(path, body === undefined ? { method } : { method, body: JSON.stringify(body) });
}

// The first row also loads the page's modules, which takes long on a busy machine.
describe("one answer shape per counter route", { timeout: 30_000 }, () => {
  it.each(ROWS)("$name: the stub and the local API answer the route's schema", async (row) => {
    for (const [side, answer] of [
      ["stub", await serverAnswer(row)],
      ["local API", await localAnswer(row)],
    ] as const) {
      const parsed = row.schema.safeParse(answer);
      expect(parsed.success ? null : parsed.error.issues, `${side} answer of ${row.path}`).toBeNull();
      row.holds(answer as never);
    }
  });

  it.each(REFUSALS)("$name: both sides refuse it", async ({ path }) => {
    const reply = await callAs(stub, { method: "GET", path, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
    expect(reply.status).toBeGreaterThanOrEqual(400);
    await expect(localApi.handleLocalApi(path)).rejects.toThrow();
  });

  it.each(SERVER_ONLY)("$name: the stub answers it, the local API leaves it to the server", async ({ path }) => {
    const reply = await fetch(`${stub.origin}${path}`, {
      headers: {
        Authorization: `Bearer ${(await stub.tokens(FIXTURE_EMAILS.owner)).accessToken}`,
        "X-Organization-Id": FIXTURE_IDS.testTraders,
        "X-Branch-Id": FIXTURE_IDS.mainBranch,
      },
    });
    expect(reply.status).toBe(200);
    await expect(localApi.handleLocalApi(path)).rejects.toThrow(localApi.LOCAL_API_TEXTS.needsInternet);
  });

  it("every route of the local API is in the table, each row served by its own route", async () => {
    const served = [
      ...ROWS.map((row) => localApi.localRouteOf(row.path, row.method ?? "GET")),
      ...[...REFUSALS, ...SERVER_ONLY].map((row) => localApi.localRouteOf(row.path, "GET")),
    ];
    const keys = localApi.localRouteKeys();
    for (const key of keys) {
      const unchecked = Object.hasOwn(NOT_YET_CHECKED, key);
      expect(served.includes(key) || unchecked, `${key} has a contract row`).toBe(true);
      expect(served.includes(key) && unchecked, `${key} has a row and may leave the list of routes not yet checked`).toBe(false);
    }
    for (const key of Object.keys(NOT_YET_CHECKED)) expect(keys, `${key} is a local route`).toContain(key);
    // The counter's catalogue routes are checked whatever else waits.
    const catalogueRoutes = keys.filter((key) =>
      /^GET \^\\\/api\\\/v1\\\/shop\\\/(picker|categories|billing-staff|customers\\\/lookup|inventory(\\\/lookup)?(\$|\(\?:))/.test(key),
    );
    expect(catalogueRoutes.length).toBeGreaterThanOrEqual(7);
    for (const key of catalogueRoutes) expect(served, `${key} has a contract row`).toContain(key);
  });
});
