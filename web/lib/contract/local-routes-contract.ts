// The answers of the counter's catalogue routes, which this device's local API
// answers as well as the server: the caller gets the same value whichever of
// the two answered. The stub server (a test double) answers them too and
// compiles this module: keep it free of browser and Node APIs and of path
// aliases.
import { z } from "zod";

import { lazySchema } from "./lazy-schema.ts";

export const LOCAL_ROUTE_PATHS = {
  inventory: "/api/v1/shop/inventory",
  barcodeLookup: "/api/v1/shop/inventory/lookup",
  pickerProducts: "/api/v1/shop/picker/products",
  pickerProductVariants: (productId: string) => `/api/v1/shop/picker/products/${encodeURIComponent(productId)}/variants`,
  pickerVariant: (itemId: string) => `/api/v1/shop/picker/variants/${encodeURIComponent(itemId)}`,
  categories: "/api/v1/shop/categories",
  billingStaff: "/api/v1/shop/billing-staff",
  customerLookup: "/api/v1/shop/customers/lookup",
} as const;

/** Whole paise as text: a price never travels as a float. */
const paiseText = lazySchema(() => z.string().regex(/^-?\d+$/));

/**
 * One catalogue item as the counter reads it. Prices are paise texts on both
 * sides; the rest of the stored record travels along for the bill's line.
 */
export const billingItemSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  name: z.string(),
  barcode: z.string().nullable().optional(),
  productId: z.string().nullable().optional(),
  sellPaise: paiseText.nullable(),
  costPaise: paiseText.nullable().optional(),
  quantity: z.number().optional(),
}));
export type BillingItem = z.infer<typeof billingItemSchema>;

/** An item's paise figure as the counter's answers carry it: text, or null. */
export function paiseTextOf(value: unknown): string | null {
  if (typeof value === "bigint") return value.toString();
  if (typeof value === "number" && Number.isFinite(value)) return String(Math.round(value));
  if (typeof value === "string" && /^-?\d+$/.test(value.trim())) return value.trim();
  return null;
}

/** A stored or server item in the counter's item shape. */
export function toBillingItem<Item extends object>(
  item: Item,
): Omit<Item, "sellPaise" | "costPaise"> & { sellPaise: string | null; costPaise: string | null } {
  const prices = item as { sellPaise?: unknown; costPaise?: unknown };
  return { ...item, sellPaise: paiseTextOf(prices.sellPaise), costPaise: paiseTextOf(prices.costPaise) };
}

/**
 * A catalogue this large is not handed to the bill editor whole, by the
 * server or by the device: it bills in search mode, where each scan looks its
 * code up and each name is searched.
 */
export const BILLING_FULL_CATALOG_MAX_ITEMS = 2000;

/**
 * GET inventory?for=billing: the branch's whole catalogue in the counter's
 * order, or, over `BILLING_FULL_CATALOG_MAX_ITEMS`, no items and search mode.
 * An envelope answer: callers read it with `apiFetchEnvelope`.
 */
export const billingInventoryAnswerSchema = lazySchema(() => z.object({
  data: z.array(billingItemSchema),
  meta: z.object({ totalCount: z.number().int().min(0), searchMode: z.boolean() }),
}));
export type BillingInventoryAnswer = z.infer<typeof billingInventoryAnswerSchema>;

/** GET inventory?q=: the items a typed name, code or price finds, a page at a time. An envelope answer. */
export const inventorySearchAnswerSchema = lazySchema(() => z.object({
  data: z.array(billingItemSchema),
  meta: z.object({ nextCursor: z.string().nullable(), hasMore: z.boolean() }),
}));
export type InventorySearchAnswer = z.infer<typeof inventorySearchAnswerSchema>;

/** GET inventory?for=billing&productId=: the product's variants (the envelope's data). */
export const productBillingVariantsSchema = lazySchema(() => z.array(billingItemSchema));

/** GET inventory/lookup?barcode=: the item itself (the envelope's data). */
export const barcodeLookupAnswerSchema = billingItemSchema;

/** GET picker/products: one cursor page of products. */
export const pickerProductsPageSchema = lazySchema(() => z.object({
  items: z.array(
    z.object({
      id: z.string().min(1),
      name: z.string(),
      brand: z.string().nullable(),
      variantCount: z.number().int().min(1),
      hasVariants: z.boolean(),
    }),
  ),
  nextCursor: z.string().nullable(),
  hasMore: z.boolean(),
}));
export type PickerProductsPage = z.infer<typeof pickerProductsPageSchema>;

/** GET picker/products/<id>/variants: the product's variants. */
export const pickerProductVariantsSchema = lazySchema(() => z.array(billingItemSchema));

/** GET picker/variants/<id>: one picker row again by its item. */
export const pickerVariantAnswerSchema = lazySchema(() => z.object({
  productId: z.string().nullable(),
  variant: billingItemSchema,
}));

/** GET categories: the catalogue's categories with their subcategories. */
export const catalogCategoriesAnswerSchema = lazySchema(() => z.object({
  categories: z.array(
    z.looseObject({
      key: z.string().min(1),
      label: z.string(),
      subcategories: z.array(z.looseObject({ key: z.string(), label: z.string() })),
    }),
  ),
}));

/** GET billing-staff: the active staff a bill may name. */
export const billingStaffAnswerSchema = lazySchema(() => z.array(
  z.object({ id: z.string().min(1), name: z.string(), roleTitle: z.string() }),
));
export type BillingStaffOption = z.infer<typeof billingStaffAnswerSchema>[number];

/** GET customers/lookup?phone=: the customer with that mobile number, or null. */
export const customerLookupAnswerSchema = lazySchema(() => z
  .object({
    id: z.string().min(1),
    name: z.string(),
    phone: z.string().nullable(),
    gstin: z.string().nullable(),
    lastBillingAddress: z.string().nullable(),
  })
  .nullable());

// ---------------------------------------------------------------------------
// The shop's other routes the local API answers: lists, reports and writes.
// Each schema names the fields the pages read; the rest of a record travels
// along.

const listPage = <Item extends z.ZodType>(item: Item) =>
  z.object({ items: z.array(item), nextCursor: z.string().nullable(), hasMore: z.boolean() });

/** GET branches (and ?config=1): the branches this session may bill in. */
export const shopBranchesAnswerSchema = lazySchema(() => z.looseObject({
  branches: z.array(z.looseObject({ id: z.string().min(1), code: z.string(), name: z.string(), isDefault: z.boolean() })),
}));

/** GET dashboard: the period's figures; money as paise texts, stock value in rupees. */
export const shopDashboardAnswerSchema = lazySchema(() => z.looseObject({
  period: z.string(),
  salesPaise: paiseText,
  invoiceCount: z.number().int().min(0),
  // Null where this device answers without knowing what the goods cost.
  profitPaise: paiseText.nullable(),
  netProfitPaise: paiseText.nullable(),
  expenseTotalPaise: paiseText,
  outstandingCreditPaise: paiseText,
  lowStockCount: z.number().int().min(0),
  stockValueRupees: z.number(),
  recentReturnsCount: z.number().int().min(0),
  paymentSplit: z.record(z.string(), z.number()),
}));

/** GET books/status: what the books of this organisation can do now. */
export const booksStatusAnswerSchema = lazySchema(() => z.looseObject({
  plan: z.string(),
  books: z.boolean(),
  gstReturnJson: z.boolean(),
  bankReconciliation: z.boolean(),
  einvoice: z.boolean(),
  ewayBill: z.boolean(),
  currentPeriod: z.string(),
  gstinConfigured: z.boolean(),
}));

/** One customer as the registry and the profile read it. */
export const customerRowSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  name: z.string(),
  phone: z.string().nullable(),
  gstin: z.string().nullable().optional(),
  lastSaleAt: z.string().nullable(),
  _count: z.object({ sales: z.number().int().min(0) }),
}));

/** GET customers: one cursor page of the registry. */
export const customersPageSchema = lazySchema(() => listPage(customerRowSchema.extend({ totalSpendPaise: paiseText, activeMembership: z.unknown() })));

/** GET customers/<id>: the customer's profile. */
export const customerProfileSchema = customerRowSchema;

/** GET customers/<id>/engagement: membership, points, wallet and gift cards. */
export const customerEngagementSchema = lazySchema(() => z.looseObject({
  membership: z.looseObject({
    status: z.string(),
    membershipId: z.string().nullable(),
    membershipNumber: z.string().nullable(),
    type: z.string().nullable(),
    expiresAt: z.string().nullable(),
    isLifetime: z.boolean(),
  }),
  loyalty: z.looseObject({ enabled: z.boolean(), balancePoints: z.number(), redeemValueRupees: z.number() }),
  wallet: z.looseObject({ enabled: z.boolean(), isActive: z.boolean(), balancePaise: paiseText, balanceRupees: z.number() }),
  giftCards: z.array(z.looseObject({})),
}));

/** GET engagement/loyalty/customers/<id>/ledger: the customer's point movements. */
export const loyaltyLedgerSchema = lazySchema(() => z.array(z.looseObject({ id: z.string() })));

/** POST engagement/membership/sell: the bill that sold the membership, and the membership. */
export const membershipSoldSchema = lazySchema(() => z.looseObject({
  sale: z.looseObject({ id: z.string().min(1), billNumber: z.string(), invoiceKind: z.enum(["TAX", "RETAIL"]) }),
  membershipNumber: z.string().nullable(),
  billNumber: z.string(),
}));
export type MembershipSoldAnswer = z.infer<typeof membershipSoldSchema>;

/** GET engagement/membership/preview: the membership discount a bill's lines would get. */
export const membershipPreviewSchema = lazySchema(() => z.object({
  membershipDiscountRupees: z.number(),
  lineDiscountRupees: z.array(z.number()),
}));

/** One product of the stock list, with its variants. */
export const shopProductSchema = lazySchema(() => z.looseObject({
  key: z.string().min(1),
  // Empty for items stored without a product (older imports).
  id: z.string(),
  name: z.string(),
  categoryKey: z.string().nullable(),
  hasVariants: z.boolean(),
  totalQuantity: z.number(),
  lowStockCount: z.number().int().min(0),
  variants: z.array(billingItemSchema.omit({ name: true }).extend({ name: z.string().optional() })),
}));

/** How many products of the list have a category key ("" for none), narrowed by every filter but the category ones. */
const productCountSchema = lazySchema(() => z.object({ key: z.string(), count: z.number().int().min(0) }));

/**
 * What the stock list shows beside its rows: the catalogue's own figures (all
 * products of the branch, whatever the filters), the brands and suppliers to
 * pick from, and the category chips with what each would show.
 */
export const productListSummarySchema = lazySchema(() => z.object({
  products: z.number().int().min(0),
  variants: z.number().int().min(0),
  lowStock: z.number().int().min(0),
  missingBarcode: z.number().int().min(0),
  brands: z.array(z.string()),
  suppliers: z.array(z.string()),
  categories: z.array(productCountSchema),
  /** The subcategories of the chosen category (none without one). */
  subCategories: z.array(productCountSchema),
}));
export type ProductListSummary = z.infer<typeof productListSummarySchema>;

/**
 * GET products: one page of the stock list (query: limit, cursor, q, quick,
 * category, subCategory, brand, supplier, sort). `matched` counts the
 * products every filter leaves; the cursor is the last product's key.
 */
export const shopProductsPageSchema = lazySchema(() => z.object({
  items: z.array(shopProductSchema),
  nextCursor: z.string().nullable(),
  hasMore: z.boolean(),
  matched: z.number().int().min(0),
  summary: productListSummarySchema,
}));
export type ShopProductsPageAnswer = z.infer<typeof shopProductsPageSchema>;

/**
 * GET inventory/analytics: stock figures and the best and worst sellers. A
 * row is one item; its label is the item's own name, made by
 * `analyticsLabelOf` (inventory/inventory-analytics) on both sides.
 */
const sellerRowSchema = lazySchema(() => z.looseObject({
  itemId: z.string().min(1),
  label: z.string().min(1),
  qtySold: z.number(),
  revenueRupees: z.number(),
  stockQty: z.number(),
}));
export const inventoryAnalyticsSchema = lazySchema(() => z.object({
  snapshot: z.object({
    skuCount: z.number().int().min(0),
    totalUnits: z.number(),
    stockValueRupees: z.number(),
    lowStockCount: z.number().int().min(0),
    noBarcodeCount: z.number().int().min(0),
  }),
  topSellers: z.array(sellerRowSchema),
  bottomSellers: z.array(sellerRowSchema),
}));

/** GET inventory/<id>/history: the item, its product and its stock movements. */
export const inventoryHistorySchema = lazySchema(() => z.looseObject({
  item: z.looseObject({ quantity: z.number(), unit: z.string().nullable(), barcode: z.string().nullable(), sku: z.string().nullable() }),
  product: z.looseObject({}).nullable(),
  receiveLabels: z.looseObject({ enabled: z.boolean(), counts: z.object({ pending: z.number(), received: z.number() }) }),
  stockMovements: z.array(z.looseObject({})),
}));

/** GET returns: one cursor page of return receipts. */
export const returnsPageSchema = lazySchema(() => listPage(z.looseObject({ id: z.string().min(1) })));

/** GET /staff: the organisation's staff members. */
export const staffMemberSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  name: z.string(),
  roleKey: z.string(),
  roleTitle: z.string(),
  branchId: z.string().nullable(),
  status: z.string(),
}));
export const staffListSchema = lazySchema(() => z.array(staffMemberSchema));

/** A member as the attendance answers carry them. */
const attendanceStaffSchema = lazySchema(() => z.looseObject({ id: z.string().min(1), name: z.string(), roleTitle: z.string(), status: z.string() }));
/** A day's record as kept, or null for a day without one. */
const attendanceRecordSchema = lazySchema(() => z.looseObject({}).nullable());
const attendanceDayRowSchema = lazySchema(() => z.object({ staff: attendanceStaffSchema, attendance: attendanceRecordSchema }));

/** GET /staff/attendance?date=: each member with the day's record, or null. */
export const attendanceDaySchema = lazySchema(() => z.array(attendanceDayRowSchema));

/** GET /staff/attendance?board=today&date=: the day's rows, each with its session and clock labels; one answer serves the day list and the today board. */
export const attendanceBoardSchema = lazySchema(() => z.array(
  attendanceDayRowSchema.extend({
    sessionStatus: z.enum(["OPEN", "COMPLETED", "ABSENT"]),
    checkInLabel: z.string().nullable(),
    checkOutLabel: z.string().nullable(),
    durationLabel: z.string().nullable(),
  }),
));

/**
 * GET /staff/attendance?year=&month=: every day of the month as "YYYY-MM-DD"
 * and, per member, each of those days with its record or null, in the same
 * order, so a grid reads one column per day key.
 */
export const attendanceMonthSchema = lazySchema(() => z
  .object({
    dayKeys: z
      .array(z.string().regex(/^\d{4}-\d{2}-\d{2}$/))
      .min(28)
      .max(31),
    rows: z.array(
      z.object({
        staff: attendanceStaffSchema,
        days: z.array(z.object({ date: z.string(), attendance: attendanceRecordSchema })),
      }),
    ),
  })
  .refine((month) => month.rows.every((row) => row.days.map((day) => day.date).join() === month.dayKeys.join()), "every row has one entry per day key"));

/**
 * GET /staff/attendance?board=today&date=&include=month: the day's board and
 * the month of that day in one answer, so the hub's Attendance tab fills its
 * list, board and month grid with one read.
 */
export const attendanceBoardWithMonthSchema = lazySchema(() => z.object({ board: attendanceBoardSchema, month: attendanceMonthSchema }));

/** The query that asks the board for its month too (`include=month`). */
export const ATTENDANCE_MONTH_OPT_IN = { name: "include", value: "month" } as const;

export const ATTENDANCE_QUERY_TEXTS = {
  badMonth: "Choose a valid month",
  monthWithoutBoard: "include=month goes with board=today",
} as const;

/** The part of a query the attendance read looks at. */
export interface AttendanceQuery {
  get(name: string): string | null;
  has(name: string): boolean;
}

export type AttendanceMonthQuery = { kind: "none" } | { kind: "month"; year: number; month: number } | { kind: "invalid" };

/** `year` and `month` of GET /staff/attendance, read alike on both sides: neither given, a month of 2000 to 2100, or a refusal. */
export function attendanceMonthQuery(query: AttendanceQuery): AttendanceMonthQuery {
  if (!query.has("year") && !query.has("month")) return { kind: "none" };
  const year = Number(query.get("year"));
  const month = Number(query.get("month"));
  const valid = Number.isInteger(year) && year >= 2000 && year <= 2100 && Number.isInteger(month) && month >= 1 && month <= 12;
  return valid ? { kind: "month", year, month } : { kind: "invalid" };
}

/**
 * What GET /staff/attendance answers, decided alike on both sides: the month
 * grid, the day's board (with its month when asked), the plain day list, or
 * a refusal with its text.
 */
export type AttendanceRead =
  | { kind: "month"; year: number; month: number }
  | { kind: "board"; withMonth: boolean }
  | { kind: "day" }
  | { kind: "refused"; message: string };

export function attendanceRead(query: AttendanceQuery): AttendanceRead {
  const month = attendanceMonthQuery(query);
  if (month.kind === "invalid") return { kind: "refused", message: ATTENDANCE_QUERY_TEXTS.badMonth };
  if (month.kind === "month") return month;
  const withMonth = query.get(ATTENDANCE_MONTH_OPT_IN.name) === ATTENDANCE_MONTH_OPT_IN.value;
  const board = query.get("board");
  if (board === "today" || board === "1") return { kind: "board", withMonth };
  return withMonth ? { kind: "refused", message: ATTENDANCE_QUERY_TEXTS.monthWithoutBoard } : { kind: "day" };
}

/** The year and month of a "YYYY-MM-DD" day, for the month that goes with the day's board. */
export function monthOfDayKey(day: string): { year: number; month: number } {
  return { year: Number(day.slice(0, 4)), month: Number(day.slice(5, 7)) };
}

/** POST sales / tax-invoices / retail-invoices: the bill as kept. */
export const createdSaleSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  invoiceKind: z.enum(["TAX", "RETAIL"]),
  billNumber: z.string().min(1),
  branchId: z.string().min(1),
  totalRupees: z.number(),
  paymentMethod: z.string(),
  items: z.array(z.looseObject({ inventoryItemId: z.string().nullable().optional(), qty: z.number(), priceRupees: z.number() })),
}));

/** POST customers: the customer as kept. */
export const createdCustomerSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  name: z.string(),
  phone: z.string().nullable(),
  createdAt: z.string(),
}));

/** PATCH customers/<id>: the customer as now kept. */
export const updatedCustomerSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  name: z.string(),
  phone: z.string().nullable(),
  gstin: z.string().nullable(),
}));

/** PATCH inventory {itemId, quantity}: the item with its new count, in the counter's item shape. */
export const stockSetAnswerSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  barcode: z.string().nullable(),
  sellPaise: paiseText.nullable(),
  costPaise: paiseText.nullable(),
  quantity: z.number(),
}));

/** One wholesale order as its lists and its page read it. */
const wholesaleOrderSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  orderNumber: z.string().min(1),
  partyName: z.string(),
  status: z.string(),
  isUrgent: z.boolean(),
  lines: z.array(z.looseObject({})),
  createdAt: z.string(),
}));

/** POST wholesale/orders/draft: the draft order. */
export const wholesaleDraftAnswerSchema = lazySchema(() => z.object({ order: wholesaleOrderSchema.extend({ requiredQtyPcs: z.number() }) }));

/** GET wholesale/orders: the organisation's orders, newest first. */
export const wholesaleOrdersAnswerSchema = lazySchema(() => z.object({ orders: z.array(wholesaleOrderSchema) }));

/**
 * What a bill keeps of how it was paid, inside its pricing snapshot: the parts
 * of a split payment and the UPI account its payment QR pays, so that every
 * copy prints what the first print did.
 */
const keptPaymentSchema = lazySchema(() => z.looseObject({
  splitPayments: z.array(z.object({ method: z.enum(["CASH", "UPI"]), amountRupees: z.number() })).optional(),
  showUpiQrOnInvoice: z.boolean().optional(),
  upiVpa: z.string().optional(),
  upiPayeeName: z.string().nullable().optional(),
  upiQrLabel: z.string().nullable().optional(),
  staffUpiId: z.string().optional(),
}));

/** GET sales|tax-invoices|retail-invoices/<id>: one bill with its lines. */
export const saleDetailAnswerSchema = lazySchema(() => z.object({
  sale: z.looseObject({
    id: z.string().min(1),
    billNumber: z.string().min(1),
    invoiceKind: z.enum(["TAX", "RETAIL"]),
    status: z.string(),
    totalRupees: z.number(),
    items: z.array(z.looseObject({ inventoryItemId: z.string().nullable().optional(), qty: z.number(), priceRupees: z.number() })),
    pricingJson: z.union([keptPaymentSchema, z.string()]).nullable().optional(),
  }),
}));
export type SaleDetailAnswer = z.infer<typeof saleDetailAnswerSchema>;

/** GET sales|tax-invoices|retail-invoices: one cursor page of the bill history. */
export const invoiceListPageSchema = lazySchema(() => listPage(
  z.looseObject({
    id: z.string().min(1),
    billNumber: z.string().min(1),
    invoiceKind: z.enum(["TAX", "RETAIL"]),
    customerName: z.string().nullable(),
    totalPaise: paiseText,
    paymentMethod: z.string(),
    createdAt: z.string(),
  }),
));

/** GET sales/lookup?bill=: the bill a return starts from. */
export const saleLookupAnswerSchema = lazySchema(() => z.object({
  id: z.string().min(1),
  billNumber: z.string().min(1),
  customerName: z.string().nullable(),
  staffId: z.string().nullable(),
  status: z.string(),
}));

/** GET returns/returnable/<saleId>: the bill's lines with what may still come back. */
export const returnableLinesSchema = lazySchema(() => z.looseObject({
  saleId: z.string().min(1),
  billNumber: z.string().min(1),
  lines: z.array(
    z.looseObject({
      lineKey: z.string().min(1),
      inventoryItemId: z.string().nullable(),
      productName: z.string(),
      originalQty: z.number(),
      returnedQty: z.number(),
      remainingQty: z.number(),
      unitPriceRupees: z.number(),
    }),
  ),
}));
export type ReturnableLinesAnswer = z.infer<typeof returnableLinesSchema>;

/**
 * The bill an exchange's replacement goods were sold on and the tax it
 * charged them, as its books post that sale: the exchange invoice states it.
 * Null on a return, and on an exchange whose replacements no bill has sold
 * yet (one made on this device that has not reached the server).
 */
export const exchangeSaleSchema = lazySchema(() => z.object({
  id: z.string().min(1),
  billNumber: z.string().min(1),
  taxablePaise: paiseText,
  cgstPaise: paiseText,
  sgstPaise: paiseText,
  igstPaise: paiseText,
  supplyType: z.enum(["INTRA", "INTER"]).nullable(),
  placeOfSupply: z.string().nullable(),
  /** The bill's tax by line, in rupees, as its pricing records them. */
  taxLines: z.array(
    z.object({
      hsnSac: z.string(),
      qty: z.number(),
      taxableRupees: z.number(),
      taxRatePercent: z.number(),
      gstRupees: z.number(),
      cgstRupees: z.number(),
      sgstRupees: z.number(),
      igstRupees: z.number(),
    }),
  ),
}));
export type ExchangeSaleAnswer = z.infer<typeof exchangeSaleSchema>;

/** What every answer naming one return says of its exchange's replacement bill. */
const exchangeSaleFields = () => ({
  linkedExchangeSaleId: z.string().min(1).nullable(),
  exchangeSale: exchangeSaleSchema.nullable(),
});

/** POST returns: the return as kept, its values as paise texts. */
export const createdReturnSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  shopSaleId: z.string().min(1),
  type: z.enum(["RETURN", "EXCHANGE"]),
  refundMethod: z.string().nullable(),
  returnValuePaise: paiseText,
  refundAmountPaise: paiseText,
  ...exchangeSaleFields(),
}));

/** GET returns/<id>: one return receipt with its bill and lines. */
export const returnReceiptSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  type: z.enum(["RETURN", "EXCHANGE"]),
  returnValuePaise: paiseText,
  lines: z.array(z.looseObject({ inventoryItemId: z.string().nullable().optional(), returnQty: z.number() })),
  ...exchangeSaleFields(),
}));

// ---------------------------------------------------------------------------
// The back office's routes: activity, purchases, expenses, credit payments,
// memberships, single-item stock, wholesale catalogue and attendance scans.

/** One entry of the activity log; both sides build it from the bills, returns, purchases and expenses they hold. */
export const activityEntrySchema = lazySchema(() => z.object({
  id: z.string().min(1),
  userName: z.string(),
  userRole: z.string(),
  action: z.string().min(1),
  module: z.string().min(1),
  description: z.string(),
  entityType: z.string().min(1),
  entityId: z.string().min(1),
  createdAt: z.string(),
}));
export type ActivityEntry = z.infer<typeof activityEntrySchema>;

/** GET activity: one cursor page of the log, newest first. */
export const activityPageSchema = lazySchema(() => listPage(activityEntrySchema));

/** GET activity?actors=1: the names the log's entries carry. */
export const activityActorsSchema = lazySchema(() => z.array(z.object({ id: z.string().min(1), name: z.string().min(1) })));

/** GET activity/<id>: one entry with its details. */
export const activityDetailSchema = lazySchema(() => z.object({
  id: z.string().min(1),
  description: z.string(),
  actor: z.object({ id: z.string(), name: z.string(), role: z.string() }),
  createdAt: z.string(),
  details: z.array(z.object({ label: z.string(), value: z.string() })),
  corrupt: z.boolean(),
  entityType: z.string().min(1),
  entityId: z.string().min(1),
}));

/** One purchase as the purchase list and its page read it; the total as a paise text. */
export const purchaseRowSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  purchaseNumber: z.string().nullable(),
  purchaseDate: z.string().min(1),
  billNumber: z.string().nullable(),
  totalPaise: paiseText,
  paymentStatus: z.enum(["PAID", "PARTIAL", "UNPAID"]),
  status: z.enum(["ACTIVE", "DRAFT"]),
  supplier: z.object({ id: z.string().nullable(), name: z.string() }),
  createdBy: z.object({ name: z.string() }),
  _count: z.object({ items: z.number().int().min(0) }),
}));

/** GET purchases: one cursor page, newest purchase date first. */
export const purchasesPageSchema = lazySchema(() => listPage(purchaseRowSchema));

/** A purchase bill as a device or the purchase page sends it: the total follows from its lines. */
export interface PurchaseInput {
  purchaseNumber?: unknown;
  purchaseDate?: unknown;
  billNumber?: unknown;
  paymentIntent?: unknown;
  supplierId?: unknown;
  supplierName?: unknown;
  supplier?: unknown;
  discountRupees?: unknown;
  taxRupees?: unknown;
  extraChargesRupees?: unknown;
  items?: unknown;
  lines?: unknown;
  createdAt?: unknown;
  id?: unknown;
  _pendingSync?: unknown;
}

function finiteOr0(value: unknown): number {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) ? number : 0;
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

/**
 * A stored purchase as its list row: both sides hold the bill as it was sent
 * and answer this one row, so the total is worked out here once.
 */
export function toPurchaseRow(purchase: PurchaseInput, nowIso: string, createdByName: string, defaultSupplierName: string) {
  const given = Array.isArray(purchase.items) ? purchase.items : Array.isArray(purchase.lines) ? purchase.lines : [];
  const lines = given.filter((line): line is Record<string, unknown> => typeof line === "object" && line !== null);
  let rupees = 0;
  for (const line of lines) rupees += finiteOr0(line.quantity) * finiteOr0(line.rateRupees);
  rupees += finiteOr0(purchase.taxRupees) + finiteOr0(purchase.extraChargesRupees) - finiteOr0(purchase.discountRupees);
  const intent = typeof purchase.paymentIntent === "string" ? purchase.paymentIntent : "";
  const supplier = typeof purchase.supplier === "object" && purchase.supplier !== null ? (purchase.supplier as Record<string, unknown>) : {};
  return {
    id: typeof purchase.id === "string" ? purchase.id : "",
    purchaseNumber: textOrNull(purchase.purchaseNumber),
    purchaseDate: textOrNull(purchase.purchaseDate) ?? textOrNull(purchase.createdAt) ?? nowIso,
    billNumber: textOrNull(purchase.billNumber),
    totalPaise: String(Math.round(rupees * 100)),
    paymentStatus: intent === "credit" ? ("UNPAID" as const) : intent === "partial" ? ("PARTIAL" as const) : ("PAID" as const),
    status: intent === "draft" ? ("DRAFT" as const) : ("ACTIVE" as const),
    supplier: {
      id: textOrNull(supplier.id) ?? textOrNull(purchase.supplierId),
      name: textOrNull(supplier.name) ?? textOrNull(purchase.supplierName) ?? defaultSupplierName,
    },
    createdBy: { name: createdByName },
    _count: { items: lines.length },
    _pendingSync: purchase._pendingSync === true,
  };
}

/** POST purchases / expenses / udhaar/payments: the record as kept, under the clientId it was sent with. */
export const createdRecordSchema = lazySchema(() => z.looseObject({ id: z.string().min(1), createdAt: z.string().min(1) }));

/** GET sync/status: what waits to be posted and when the last change arrived. */
export const syncStatusAnswerSchema = lazySchema(() => z.object({
  pendingServerOutbox: z.number().int().min(0),
  lastAppliedAt: z.string().nullable(),
  cloudEnabled: z.boolean(),
  storage: z.object({ usedBytes: z.number().min(0), quotaBytes: z.number().min(0), cloudEnabled: z.boolean() }).nullable(),
}));

/** GET engagement/membership/program: the shop's membership tiers, fees in paise and in rupees. */
export const membershipProgramAnswerSchema = lazySchema(() => z.looseObject({
  enabled: z.boolean(),
  yearlyName: z.string().nullable(),
  lifetimeName: z.string().nullable(),
  yearlyFeePaise: z.number().int().min(0).nullable(),
  lifetimeFeePaise: z.number().int().min(0).nullable(),
  enrollFeeRupees: z.number().min(0).nullable(),
  renewFeeRupees: z.number().min(0).nullable(),
  lifetimeFeeRupees: z.number().min(0).nullable(),
  settings: z.object({ physicalCard: z.object({ enabled: z.boolean(), required: z.boolean() }) }),
}));
export type MembershipProgramAnswer = z.infer<typeof membershipProgramAnswerSchema>;

/** GET engagement/membership/customers/<id>: the customer's membership, or null for none. */
export const customerMembershipAnswerSchema = lazySchema(() => z
  .object({
    id: z.string().min(1),
    customerId: z.string().min(1),
    membershipNumber: z.string().nullable(),
    cardNumber: z.string().nullable(),
    type: z.enum(["YEARLY", "LIFETIME"]),
    status: z.string().min(1),
    expiresAt: z.string().nullable(),
  })
  .nullable());

/** POST engagement/membership/sell, /enroll and /<id>/renew: the fee's bill and the membership it started or extended. */
export const membershipSoldAnswerSchema = lazySchema(() => z.object({
  sale: z.looseObject({ id: z.string().min(1), billNumber: z.string().min(1) }),
  membership: z.looseObject({
    id: z.string().min(1),
    membershipNumber: z.string().min(1),
    type: z.enum(["YEARLY", "LIFETIME"]),
    status: z.literal("ACTIVE"),
  }),
  membershipNumber: z.string().min(1),
  billNumber: z.string().min(1),
}));

/** PATCH inventory/<id> {quantity}: the item with its new count, in the counter's item shape. */
export const itemStockSetAnswerSchema = stockSetAnswerSchema;

/** One wholesale catalogue row: the product's texts with its stock item. */
export const wholesaleProfileSchema = lazySchema(() => z.looseObject({
  productId: z.string().nullable(),
  productName: z.string(),
  variantLabel: z.string().nullable(),
  partNumber: z.string().nullable(),
  genericCode: z.string().nullable(),
  defaultBundleQty: z.number().nullable(),
  inventoryItem: z.looseObject({
    id: z.string().min(1),
    name: z.string(),
    quantity: z.number(),
    unit: z.string().nullable(),
    sellPaise: z.number().nullable(),
  }),
}));
export type WholesaleProfile = z.infer<typeof wholesaleProfileSchema>;

/** GET wholesale/inventory/profile: the organisation's wholesale catalogue. */
export const wholesaleProfilesAnswerSchema = lazySchema(() => z.object({ profiles: z.array(wholesaleProfileSchema) }));

/** POST wholesale/orders: the open order with its lines. */
export const wholesaleOrderCreatedSchema = lazySchema(() => z.object({
  order: wholesaleOrderSchema.extend({
    status: z.literal("OPEN"),
    requiredQtyPcs: z.number(),
    lines: z.array(z.looseObject({ inventoryItemId: z.string().nullable(), productName: z.string(), requiredQtyPcs: z.number() })),
  }),
}));

/** POST staff/attendance/scan: what the badge did. */
export const attendanceScanAnswerSchema = lazySchema(() => z.looseObject({
  action: z.enum(["CHECKED_IN", "CHECKED_OUT", "NEEDS_CHECKOUT_CONFIRM"]),
  staffId: z.string().min(1),
  staffName: z.string(),
  checkInAt: z.string().nullable().optional(),
}));

/**
 * One bill of a sync pull: the bill as the server hands it out, wherever it
 * was made (a till, a device's push, a membership sale). The device stores it
 * as it comes and answers its bill history, dashboard and returns from it.
 */
export const pulledSaleSchema = lazySchema(() => saleDetailAnswerSchema.shape.sale.extend({
  branchId: z.string().min(1),
  totalPaise: paiseText,
  paymentMethod: z.string(),
  createdAt: z.string().min(1),
}));
