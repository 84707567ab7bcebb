// The local API: the server's shop routes answered from this device's store.
// The API client hands a call here when the device is offline (reads and
// writes) and, on the sync hub, for the writes that must work at the counter
// whatever the connection (bills, returns, customers, ...). Every answer has
// the shape of the server route; a route that cannot be answered locally
// gives "This action needs internet. Reconnect to continue.", which the
// client takes as "no local answer" for reads.

import { getActiveBranchId, getActiveOrganizationId } from "../../api/api-client";
import { getLocalDb, isCloudPrimaryMobile, isLocalSyncHub } from "../store/local-db";
import type { JsonObject, SaleListItem } from "../store/local-db-types";
import {
  type ActivityEntry,
  type ListPage,
  activityActors,
  activityDetail,
  activityPage,
  attendanceBoard,
  attendanceMonth,
  attendanceOfDay,
  buildActivityEntries,
  buildLocalDashboard,
  itemCostsOf,
  itemIdsWithoutLineCost,
  filterActivity,
  filterInvoiceRows,
  invoiceFilterAccepts,
  invoiceListLimit,
  listLocalBillingStaffOptions,
  listLocalStaffMembers,
  mergePendingIntoPage,
  purchasePage,
  resolveShopDashboardBounds,
  saleForLookup,
  toPurchaseRow,
} from "./local-api-answers";
import {
  catalogCategoriesOf,
  inventoryOfBranch,
  listLocalInventoryForBilling,
  listLocalInventoryVariantsForProduct,
  localInventoryDetailResponse,
  localPickerProductsPage,
  localPickerVariantResponse,
  localPickerVariantsForProduct,
  lookupInventoryByBarcode,
  paginatedInventoryLimit,
  searchLocalInventoryForBilling,
  searchedPricePaise,
  localInventoryAnalyticsFrom,
  soldRanking,
  SlowestCandidates,
  localInventoryHistory,
} from "./local-api-inventory";
import { searchKeyWords, searchWords } from "../indexes/item-search-words";
import { soldFiguresOf } from "../indexes/sold-days";
import { localProductsPage } from "./local-products-page";
import { ALL_BRANCHES_SCOPE } from "../indexes/product-heads";
import { productListQueryOf } from "../../inventory/product-list";
import { ANALYTICS_LIST_SIZE, analyticsWindowOf, analyticsWindowStart } from "../../inventory/inventory-analytics";
import { isLocalApiReadPath, isNativeShell } from "../../shell/native-bridge";
import {
  type CustomerEngagement,
  type CustomerPageQuery,
  type CustomerSort,
  type MembershipFilter,
  type PreviewLine,
  type SpendFilter,
  buildCustomerSalesStats,
  clampCustomerLimit,
  computeOfflineMembershipPreview,
  listLocalCustomersPage,
  lookupLocalCustomerByGiftCardCode,
  lookupLocalCustomerByMembershipNumber,
  mapLocalCustomerProfile,
  membershipProgramFromMeta,
  resolveLocalCustomerEngagement,
  sellMembershipOffline,
} from "../writes/offline-engagement";
import { fetchShopBranchConfigOffline, readShopBranchConfigCache } from "../session/branch-config";
import { isJsonObject } from "../store/local-db-types";
import { numberOrNull as numberField } from "@/lib/money/loose-numbers";
import { resolveLocalBooksStatus } from "../sync/books-status";
import { shopBranding } from "@/lib/settings/shop-settings";
import { textField } from "../store/record-fields";
import { toSaleListItem, withItemsAlias } from "@/lib/invoices/invoice-doc";
import { toCursorPage } from "../store/cursor-page";
import { listLocalReturnsPage, localReturnableLines, newestFirst, normalizeLocalReturnReceipt } from "../writes/offline-returns";
import {
  OfflineWriteError,
  adjustStockOffline,
  applyBarcodeScanOffline,
  calendarDateIn,
  createExpenseOffline,
  createOfflineReturn,
  createOfflineSale,
  createPurchaseOffline,
  createWholesaleDraftOffline,
  createWholesaleOrderOffline,
  ensureClientBillingBranchId,
  recordUdhaarPaymentOffline,
  updateCustomerOffline,
  upsertCustomerOffline,
} from "../writes/offline-writes";
import { ALL_BRANCHES_ID } from "../../contract/server-contract";
import { attendanceRead, BILLING_FULL_CATALOG_MAX_ITEMS, monthOfDayKey, toBillingItem } from "../../contract/local-routes-contract";
import { activeOrganizationName, attendanceScannerOf, mayCustomizeBillNumbering, organizationTimeZone } from "../session/session-handoffs";
import { indianLocalMobileDigits } from "../../vocabulary/validation";
import { browserIsOffline } from "../../shell/browser-online";
import {
  INVENTORY_BASE,
  INVENTORY_ITEM_PATH,
  LOCAL_API_ROUTE_TEXTS,
  SALES_PATHS,
  decodeSegment,
  invoiceKindOfPath,
  pathOnly,
} from "./local-api-routes";

export { mergeSaleCreatedAt } from "../sync/sync-engine";
export { shouldRetryLocalApi, shouldUseLocalApi } from "./local-api-routes";

export const LOCAL_API_TEXTS = {
  needsInternet: LOCAL_API_ROUTE_TEXTS.needsInternet,
  organizationRequired: "Organization context required",
  badRequestBody: "Please check your input and try again.",
  branchConfigUnavailable: "Branch configuration not available offline",
  invoiceCannotBeReturned: "This invoice cannot be returned",
  invoiceNotFound: "Invoice not found",
  variantNotFound: "Variant not found",
  noProductForBarcode: "No product for this barcode",
  inventoryItemNotFound: "Inventory item not found",
  customerNotFound: "Customer not found",
  customerNotFoundForMembership: "Customer not found for this membership",
  customerIdRequired: "customerId is required",
  returnReceiptNotFound: "Return receipt not found",
  returnNotFound: "Return not found",
  purchaseNotFound: "Purchase not found",
  activityNotFound: "Activity not found",
  walkIn: "Walk-in",
  shop: "Shop",
  scanFailed: "SCAN_FAILED",
  customNumbering: "Only the shop owner can set a custom bill date or number",
  futureBillDate: "Bill date cannot be in the future",
} as const;

/**
 * A bill as the local store may keep it. The retail unlock code belongs to the
 * request header only: one that arrives in a body is dropped, so it never
 * reaches the store, the outbox or a snapshot. A custom bill date or sequence
 * is a manager's, with the owner's policy on, as the server has it.
 */
export function localSaleInput(orgId: string, body: JsonObject): JsonObject {
  const { retailUnlockCode: _unlockCode, ...input } = body;
  const custom = input.billIssuedAt !== undefined || input.billSequence !== undefined;
  if (custom && !mayCustomizeBillNumbering(orgId)) throw new OfflineWriteError("FORBIDDEN", LOCAL_API_TEXTS.customNumbering);
  if (typeof input.billIssuedAt === "string" && Date.parse(input.billIssuedAt) > Date.now()) {
    throw new OfflineWriteError("VALIDATION_ERROR", LOCAL_API_TEXTS.futureBillDate);
  }
  return input;
}

const NO_SCANNER = { userId: "", canMark: false, selfScanOnly: false, linkedStaffId: null } as const;
const PREVIEW_MAX_LINES = 500;

function queryOf(path: string): URLSearchParams {
  const index = path.indexOf("?");
  return new URLSearchParams(index === -1 ? "" : path.slice(index + 1));
}

function activeBranchFilter(): string | null {
  const branch = getActiveBranchId();
  return branch && branch !== ALL_BRANCHES_ID ? branch : null;
}

export { tryLoadLocalSaleDetail } from "./local-sale-detail";

function isListPage(page: unknown): page is ListPage {
  return isJsonObject(page) && Array.isArray(page.items);
}

/** The pending local sales that belong on page one of a server invoice list, newest first. */
async function pendingListRows(orgId: string, path: string, query: URLSearchParams): Promise<SaleListItem[]> {
  // Through the pending index: a list answer never reads the shop's history.
  const sales = await getLocalDb().readRows<JsonObject>("sales", orgId, { by: "pending" });
  return filterInvoiceRows(
    sales.filter((sale) => sale?._pendingSync === true),
    {
      kind: invoiceKindOfPath(path),
      branchId: activeBranchFilter(),
      customerId: query.get("customerId"),
      q: query.get("q") ?? "",
    },
  );
}

/** Page one of a server invoice list with this device's pending sales on top; later pages pass unchanged. */
export async function mergePendingLocalSalesIntoListPage(path: string, query: string, page: unknown): Promise<unknown> {
  const params = new URLSearchParams(query.startsWith("?") ? query.slice(1) : query);
  if (params.get("cursor") || !isListPage(page)) return page;
  const orgId = getActiveOrganizationId();
  if (!orgId) return page;
  const pending = await pendingListRows(orgId, path, params);
  if (pending.length === 0) return page;
  return mergePendingIntoPage(page, pending, params.get("limit"));
}

export async function hasLocalInventoryRows(organizationId: string): Promise<boolean> {
  try {
    return await getLocalDb().hasMoreRows("inventory", organizationId, 0);
  } catch {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Client ids of local writes

// A write that came without a clientId gets one here, remembered for the
// request object: the API client hands the same object to its one local
// retry, which then names the same record and cannot make a second one.
const clientIdsOfRequests = new WeakMap<object, string>();

function headerValue(init: RequestInit, name: string): string | null {
  try {
    return new Headers(init.headers).get(name);
  } catch {
    return null;
  }
}

function withClientId(body: JsonObject, init: RequestInit): JsonObject {
  if (textField(body.clientId).trim()) return body;
  let clientId = headerValue(init, "Idempotency-Key")?.trim() || clientIdsOfRequests.get(init);
  if (!clientId) {
    clientId = crypto.randomUUID();
    clientIdsOfRequests.set(init, clientId);
  }
  return { ...body, clientId };
}

// ---------------------------------------------------------------------------
// The route table

interface LocalRequest {
  orgId: string;
  method: string;
  path: string;
  query: URLSearchParams;
  /** The request body, with the clientId a write is known by. */
  body: JsonObject;
}

type RouteHandler = (request: LocalRequest, params: string[]) => Promise<unknown>;

interface LocalRoute {
  method: string;
  pattern: RegExp;
  handle: RouteHandler;
}

const segment = "([^/]+)";

function route(method: string, pattern: string, handle: RouteHandler): LocalRoute {
  return { method, pattern: new RegExp(`^${pattern}$`), handle };
}

function db() {
  return getLocalDb();
}

function allOf(orgId: string, store: Parameters<ReturnType<typeof getLocalDb>["getAll"]>[0]): Promise<JsonObject[]> {
  return db().getAll<JsonObject>(store, orgId);
}

async function invoiceSettingsOf(orgId: string): Promise<JsonObject | undefined> {
  return (await db().getMeta(orgId))?.invoiceSettings;
}

/** The branch whose items are in scope, or null when every item is; see the module notes on branch scope. */
async function inventoryBranch(orgId: string): Promise<string | null> {
  const branch = getActiveBranchId();
  if (branch && branch !== ALL_BRANCHES_ID) return branch;
  if (branch === ALL_BRANCHES_ID && readShopBranchConfigCache(orgId)?.settings?.inventory === "SHARED") return null;
  try {
    return await ensureClientBillingBranchId(orgId);
  } catch {
    return null;
  }
}

function inBranchScope(branch: string | null): (item: JsonObject) => boolean {
  return (item) => isJsonObject(item) && (branch === null || textField(item.branchId) === branch);
}

/** The items the active branch sees (every item of the organisation: only for answers that show them all). */
async function inventoryInScope(orgId: string): Promise<JsonObject[]> {
  return inventoryOfBranch(await allOf(orgId, "inventory"), await inventoryBranch(orgId));
}

/** One item by id, when the active branch sees it: read by its key, not from the catalogue. */
async function itemInScope(orgId: string, id: string): Promise<JsonObject | null> {
  const item = await db().getById<JsonObject>("inventory", id);
  if (!isJsonObject(item)) return null;
  return inBranchScope(await inventoryBranch(orgId))(item) ? item : null;
}

export { BILLING_FULL_CATALOG_MAX_ITEMS };

/**
 * Index entries a name search reads at most per key (word and price): the
 * largest page a search answers. A query matching more items answers from
 * those read; typing more of the name narrows it.
 */
export const INVENTORY_SEARCH_READ_MAX = 1000;

/** Bills one invoice list page looks at, at most (see the list route). */
export const INVOICE_PAGE_SCAN_LIMIT = 1000;

async function findSale(id: string): Promise<JsonObject | null> {
  const sale = await db().getById<JsonObject>("sales", id);
  return isJsonObject(sale) ? sale : null;
}

async function customerOf(id: string): Promise<JsonObject | null> {
  const customer = await db().getById<JsonObject>("customers", id);
  return isJsonObject(customer) ? customer : null;
}

/** The bills the returns were made against, by id, each read by its key. */
async function salesOfReturns(returns: readonly JsonObject[]): Promise<Map<string, JsonObject>> {
  const ids = new Set(returns.map((record) => textField(record.shopSaleId) || textField(record.saleId)).filter(Boolean));
  const found = new Map<string, JsonObject>();
  await Promise.all(
    [...ids].map(async (id) => {
      const sale = await findSale(id);
      if (sale) found.set(id, sale);
    }),
  );
  return found;
}

function orgName(): string {
  return activeOrganizationName() ?? LOCAL_API_TEXTS.shop;
}

function oneOf<Value extends string>(value: string | null, allowed: readonly Value[], fallback: Value): Value {
  return allowed.includes(value as Value) ? (value as Value) : fallback;
}

async function customersWithEngagement(orgId: string): Promise<{ customers: JsonObject[]; settings: JsonObject | undefined }> {
  return { customers: await allOf(orgId, "customers"), settings: await invoiceSettingsOf(orgId) };
}

/** A bill that counts toward a customer's figures: completed (or without a status), with a readable date. */
function countedDatedSale(sale: JsonObject): boolean {
  if (!isJsonObject(sale) || textField(sale.customerId) === "") return false;
  if (sale.status !== undefined && sale.status !== null && sale.status !== "COMPLETED") return false;
  return !Number.isNaN(Date.parse(textField(sale.createdAt)));
}

/**
 * The customer list's first page in its default order (last sale, newest
 * first, nothing filtered), read from the recent bills and the customers
 * whose own record names a recent last sale, with each listed customer's
 * figures from their own bills: never the whole customer list or every bill.
 * Null for any other page or order, and where the recent bills name too few
 * customers to fill the page; the whole list answers those.
 */
async function recentCustomersFirstPage(
  orgId: string,
  query: Omit<CustomerPageQuery, "salesStats" | "invoiceSettings">,
  settings: JsonObject | undefined,
): Promise<unknown | null> {
  const isDefault =
    !query.cursor &&
    !query.listAll &&
    !(query.q ?? "").trim() &&
    query.membership === "all" &&
    query.spendFilter === "all" &&
    !(query.state ?? "").trim() &&
    query.sort === "lastSale" &&
    query.sortDir === "desc";
  if (!isDefault) return null;
  const wanted = clampCustomerLimit(query.limit) + 1;
  // Customers in the order of their newest bill, down to (and all of) the bill time that fills the page.
  const seen = new Set<string>();
  let cutTime: number | null = null;
  await db().readRows<JsonObject>("sales", orgId, {
    by: "newest",
    limit: Number.MAX_SAFE_INTEGER,
    accept: () => false,
    stop: (sale) => {
      if (!countedDatedSale(sale)) return false;
      const time = Date.parse(textField(sale.createdAt));
      if (cutTime !== null && time < cutTime) return true;
      seen.add(textField(sale.customerId));
      if (cutTime === null && seen.size >= wanted) cutTime = time;
      return false;
    },
  });
  if (cutTime === null) return null;
  const bound = cutTime;
  // Customers whose own record has a last sale as recent, though no bill of theirs is here.
  const byOwnDate = await db().readRows<JsonObject>("customers", orgId, {
    by: "newest",
    limit: Number.MAX_SAFE_INTEGER,
    stop: (customer) => Date.parse(textField(customer?.lastSaleAt)) < bound,
  });
  for (const customer of byOwnDate) seen.add(textField(customer.id));
  const candidates = (await Promise.all([...seen].map((id) => customerOf(id)))).filter((customer) => customer !== null);
  const salesStats = buildCustomerSalesStats(
    (
      await Promise.all(
        candidates.map((customer) => db().readRows<JsonObject>("sales", orgId, { by: "customer", customerId: textField(customer.id) })),
      )
    ).flat(),
  );
  // Every customer as recent as the bound is a candidate; the page is theirs only if they fill it.
  const recent = candidates.filter((customer) => {
    const lastSaleAt = salesStats.get(textField(customer.id))?.lastSaleAt ?? customer.lastSaleAt;
    return Date.parse(textField(lastSaleAt)) >= bound;
  });
  if (recent.length < wanted) return null;
  return listLocalCustomersPage(candidates, { ...query, salesStats, invoiceSettings: settings });
}

function membershipAnswer(customerId: string, engagement: CustomerEngagement): JsonObject | null {
  const membership = engagement.membership;
  if (membership.status === "NONE" || !membership.membershipId) return null;
  return {
    id: membership.membershipId,
    customerId,
    membershipNumber: membership.membershipNumber,
    cardNumber: membership.cardNumber,
    type: membership.type,
    status: membership.status === "EXPIRING_SOON" ? "ACTIVE" : membership.status,
    expiresAt: membership.expiresAt,
  };
}

function parsePreviewItems(text: string | null): PreviewLine[] {
  if (!text) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new Error(LOCAL_API_TEXTS.badRequestBody);
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .slice(0, PREVIEW_MAX_LINES)
    .filter(isJsonObject)
    .map((line) => ({
      qty: numberField(line.qty) ?? 0,
      priceRupees: numberField(line.priceRupees) ?? 0,
      lineTotalRupees: numberField(line.lineTotalRupees) ?? undefined,
      productId: textField(line.productId) || null,
      inventoryItemId: textField(line.inventoryItemId) || null,
      categoryKey: textField(line.categoryKey) || null,
    }));
}

async function activityEntries(orgId: string, query: URLSearchParams): Promise<ActivityEntry[]> {
  const entries = buildActivityEntries({
    sales: await allOf(orgId, "sales"),
    returns: await allOf(orgId, "returns"),
    purchases: await allOf(orgId, "purchases"),
    expenses: await allOf(orgId, "expenses"),
  });
  return filterActivity(
    entries,
    { module: query.get("module"), date: query.get("date"), from: query.get("from"), to: query.get("to"), q: query.get("q") },
    new Date(),
    organizationTimeZone(orgId),
  );
}

/** The items of a product (by product key) the branch sees, through the product index. */
async function variantsInScope(orgId: string, productKey: string, branch?: string | null): Promise<JsonObject[]> {
  const scope = inBranchScope(branch === undefined ? await inventoryBranch(orgId) : branch);
  return (await db().readRows<JsonObject>("inventory", orgId, { by: "product", productKey })).filter(scope);
}

/**
 * The items a name search can match, read through the words index: those with
 * a word starting with the query's rarest key word (see `searchKeyWords`), and those
 * priced at the amount the query names. At most INVENTORY_SEARCH_READ_MAX
 * index entries of each are read, however many items match.
 */
async function searchCandidates(orgId: string, q: string): Promise<JsonObject[]> {
  const words = searchKeyWords(q.trim().toLowerCase());
  const price = searchedPricePaise(q.trim().toLowerCase());
  const [byWord, byPrice] = await Promise.all([
    words.length === 0 ? [] : db().readRows<JsonObject>("inventory", orgId, { by: "word", prefixes: words, limit: INVENTORY_SEARCH_READ_MAX }),
    price === null ? [] : db().readRows<JsonObject>("inventory", orgId, { by: "price", paise: price, limit: INVENTORY_SEARCH_READ_MAX }),
  ]);
  const byId = new Map<string, JsonObject>();
  for (const item of [...byWord, ...byPrice]) if (isJsonObject(item)) byId.set(textField(item.id), item);
  return [...byId.values()];
}

async function inventoryAnswer(request: LocalRequest): Promise<unknown> {
  const { orgId, query } = request;
  const only = pathOnly(request.path);
  if (only === INVENTORY_BASE) {
    const q = (query.get("q") ?? "").trim();
    const forBilling = query.get("for") === "billing";
    const productId = query.get("productId");
    if (!q && forBilling && !productId) {
      // A large catalogue bills in search mode, found from a bounded run of
      // keys, not by reading items. totalCount is, as always, the rows handed over.
      if (await db().hasMoreRows("inventory", orgId, BILLING_FULL_CATALOG_MAX_ITEMS)) {
        return { data: [], meta: { totalCount: 0, searchMode: true } };
      }
    }
    if (!q && query.get("paginated") === "1") {
      const limit = paginatedInventoryLimit(query.get("limit"));
      const rows = await db().readRows<JsonObject>("inventory", orgId, {
        by: "order",
        after: query.get("cursor"),
        limit: limit + 1,
        accept: inBranchScope(await inventoryBranch(orgId)),
      });
      const page = toCursorPage(rows, limit, (item) => textField(item.id));
      return { data: page.items.map(toBillingItem), meta: { nextCursor: page.nextCursor, hasMore: page.hasMore } };
    }
    if (forBilling && productId && !q) {
      return listLocalInventoryVariantsForProduct(await variantsInScope(orgId, productId), productId).map(toBillingItem);
    }
    if (q) {
      const found = (await searchCandidates(orgId, q)).filter(inBranchScope(await inventoryBranch(orgId)));
      const page = searchLocalInventoryForBilling(found, q, query.get("limit"), query.get("cursor"));
      return { data: page.items.map(toBillingItem), meta: { nextCursor: page.nextCursor, hasMore: page.hasMore } };
    }
    const items = await inventoryInScope(orgId);
    if (forBilling) {
      const list = listLocalInventoryForBilling(items).map(toBillingItem);
      return { data: list, meta: { totalCount: list.length, searchMode: false } };
    }
    return items.map(toBillingItem);
  }
  if (INVENTORY_ITEM_PATH.test(only)) {
    const id = decodeSegment(only.slice(INVENTORY_BASE.length + 1));
    const item = await itemInScope(orgId, id);
    if (!item) throw new Error(LOCAL_API_TEXTS.inventoryItemNotFound);
    return localInventoryDetailResponse(item, shopBranding(activeOrganizationName(), await invoiceSettingsOf(orgId)));
  }
  throw new Error(LOCAL_API_TEXTS.needsInternet);
}

function scanError(error: unknown): Error {
  const code = error instanceof OfflineWriteError && error.code ? error.code : LOCAL_API_TEXTS.scanFailed;
  const message = error instanceof Error ? error.message : String(error);
  return new Error(`${code}: ${message}`);
}

const SALES = "/api/v1/shop/(sales|tax-invoices|retail-invoices)";

const ROUTES: readonly LocalRoute[] = [
  route("GET", "/api/v1/shop/branches", async ({ orgId, query }) => {
    const config = await fetchShopBranchConfigOffline(orgId);
    if (config.branches.length === 0) throw new Error(LOCAL_API_TEXTS.branchConfigUnavailable);
    const { lockedBranchId, canViewAllBranches } = config;
    // A branch this device only inferred from its rows is known by its code.
    const branches = config.branches.map((branch) => ({ ...branch, name: branch.name ?? branch.code }));
    const answer = { branches, lockedBranchId, canViewAllBranches };
    return query.get("config") === "1" ? { ...answer, settings: config.settings } : answer;
  }),
  route("GET", "/api/v1/shop/dashboard", async ({ orgId, query }) => {
    const requested = query.get("period") ?? "";
    // The reports hub sends a range as from/to alone, without a period.
    const asRange = requested === "" && Boolean(query.get("from")) && Boolean(query.get("to"));
    const period = asRange ? "range" : ["week", "month", "date", "range"].includes(requested) ? requested : "today";
    const bounds = resolveShopDashboardBounds(
      period,
      query.get("date"),
      { from: query.get("from"), to: query.get("to") },
      new Date(),
      organizationTimeZone(orgId),
    );
    const kindText = query.get("invoiceKind") ?? query.get("kind");
    // Only the period's bills are read: newest first, until one is older than it.
    const sales = await db().readRows<JsonObject>("sales", orgId, {
      by: "newest",
      limit: Number.MAX_SAFE_INTEGER,
      stop: (sale) => {
        const time = Date.parse(textField(sale?.createdAt));
        return !Number.isNaN(time) && time < bounds.start;
      },
    });
    // Stock figures are kept as running totals, and only the items whose cost a bill's profit needs are read.
    const branch = await inventoryBranch(orgId);
    const [stock, costed] = await Promise.all([
      db().stockTotals(orgId, branch),
      db().readRows<JsonObject>("inventory", orgId, { by: "ids", ids: itemIdsWithoutLineCost(sales) }),
    ]);
    return buildLocalDashboard({
      sales,
      stock,
      itemCosts: itemCostsOf(costed.filter(inBranchScope(branch))),
      branchId: activeBranchFilter(),
      period,
      kind: kindText === "RETAIL" || kindText === "TAX" ? kindText : null,
      bounds,
    });
  }),
  route("GET", "/api/v1/books/status", ({ orgId }) => resolveLocalBooksStatus(orgId)),
  route("GET", "/api/v1/shop/sales/lookup", async ({ orgId, query }) => {
    const sale = await saleForLookup(
      {
        byNumber: async (billNumber) => (await db().readRows<JsonObject>("sales", orgId, { by: "bill", billNumber }))[0],
        byBarcode: (code) => db().readRows<JsonObject>("sales", orgId, { by: "billBarcode", code }),
      },
      query.get("bill") ?? "",
    );
    const status = textField(sale.status) || "COMPLETED";
    if (status !== "COMPLETED") throw new Error(LOCAL_API_TEXTS.invoiceCannotBeReturned);
    const { id, billNumber } = sale;
    return { id, billNumber, customerName: sale.customerName ?? null, staffId: sale.staffId ?? null, status };
  }),
  route("GET", `${SALES}/${segment}`, async (_request, [, id]) => {
    const sale = await findSale(decodeSegment(id ?? ""));
    if (!sale) throw new Error(LOCAL_API_TEXTS.invoiceNotFound);
    return { sale: withItemsAlias(sale) };
  }),
  route("GET", SALES, async ({ orgId, query, path }) => {
    // Newest first through the date index, from after the cursor's bill, until
    // the page (and one more, for hasMore) is found. A page looks at no more
    // than INVOICE_PAGE_SCAN_LIMIT bills: a search whose matches are few and
    // old answers what it found so far and goes on from the last bill it
    // looked at when the list asks for more.
    const limit = invoiceListLimit(query.get("limit"));
    const accepts = invoiceFilterAccepts({
      kind: invoiceKindOfPath(path),
      branchId: activeBranchFilter(),
      customerId: query.get("customerId"),
      q: query.get("q") ?? "",
    });
    let looked = 0;
    let lastLooked: string | null = null;
    let cut = false;
    const sales = await db().readRows<JsonObject>("sales", orgId, {
      by: "newest",
      after: query.get("cursor"),
      limit: limit + 1,
      accept: accepts,
      stop: (sale) => {
        if (looked >= INVOICE_PAGE_SCAN_LIMIT) {
          cut = true;
          return true;
        }
        looked += 1;
        lastLooked = textField(sale?.id) || lastLooked;
        return false;
      },
    });
    const page = toCursorPage(sales.map(toSaleListItem), limit, (row) => row.id);
    if (cut && !page.hasMore && lastLooked !== null) return { ...page, hasMore: true, nextCursor: lastLooked };
    return page;
  }),
  route("GET", `${SALES}/.+`, async () => {
    throw new Error(LOCAL_API_TEXTS.invoiceNotFound);
  }),
  route("GET", `/api/v1/shop/picker/variants/${segment}`, async ({ orgId }, [id]) => {
    const item = await itemInScope(orgId, decodeSegment(id ?? ""));
    if (!item) throw new Error(LOCAL_API_TEXTS.variantNotFound);
    return localPickerVariantResponse(item);
  }),
  route("GET", "/api/v1/shop/picker/products", async ({ orgId, query }) => {
    const q = (query.get("q") ?? "").trim();
    if (!q) return localPickerProductsPage(await inventoryInScope(orgId), null, query.get("limit"), query.get("cursor"));
    // The products are found from the items the words index gives for the
    // query; each product shown counts its variants through the product index.
    const words = searchWords(q).map(({ word }) => word);
    const branch = await inventoryBranch(orgId);
    const candidates =
      words.length === 0
        ? []
        : await db().readRows<JsonObject>("inventory", orgId, { by: "word", prefixes: words, limit: INVENTORY_SEARCH_READ_MAX });
    const page = localPickerProductsPage(candidates.filter(inBranchScope(branch)), q, query.get("limit"), query.get("cursor"));
    const items = await Promise.all(
      page.items.map(async (product) => {
        const variantCount = (await variantsInScope(orgId, textField(product.id), branch)).length;
        return { ...product, variantCount, hasVariants: variantCount > 1 };
      }),
    );
    return { ...page, items };
  }),
  route("GET", `/api/v1/shop/picker/products/${segment}/variants`, async ({ orgId }, [productId]) => {
    const key = decodeSegment(productId ?? "");
    return localPickerVariantsForProduct(await variantsInScope(orgId, key), key);
  }),
  route("GET", "/api/v1/shop/inventory/lookup", async ({ orgId, query }) => {
    // The items under the scanned code, through the code index; the first the branch sees.
    const code = query.get("barcode") ?? "";
    const candidates = await db().readRows<JsonObject>("inventory", orgId, { by: "code", code });
    const item = lookupInventoryByBarcode(candidates.filter(inBranchScope(await inventoryBranch(orgId))), code);
    if (!item) throw new Error(LOCAL_API_TEXTS.noProductForBarcode);
    return toBillingItem(item);
  }),
  route("GET", "/api/v1/shop/inventory/analytics", async ({ orgId, query }) => {
    // What sold in the window from the records kept per day with the bills, not the window's bills.
    const now = Date.now();
    const since = analyticsWindowStart(analyticsWindowOf(query.get("days")), now);
    const branch = await inventoryBranch(orgId);
    const sold = soldFiguresOf(await db().soldBetween(orgId, activeBranchFilter(), since, now));
    // The snapshot from the running figures; the sellers ranked among the items that can be in either list:
    // - the best sellers: the window's sold items in runs of equal figures, until a run ends with a list's worth;
    // - the slowest: found from the stock levels' keys, the most stock first, as far as the list needs (see
    //   SlowestCandidates); only their rows are read.
    // Any other item ranks after a whole list in both.
    const ranking = soldRanking(sold);
    const inScope = inBranchScope(branch);
    const readItems = async (ids: readonly string[]) =>
      ids.length === 0 ? [] : (await db().readRows<JsonObject>("inventory", orgId, { by: "ids", ids })).filter(inScope);
    const readRuns = async (runs: readonly string[][], enough: (items: readonly JsonObject[]) => boolean) => {
      const taken: JsonObject[] = [];
      for (const run of runs) {
        if (enough(taken)) break;
        taken.push(...(await readItems(run)));
      }
      return taken;
    };
    const slowest = new SlowestCandidates(sold);
    const [snapshot, best, slow] = await Promise.all([
      db().stockSnapshot(orgId, branch),
      readRuns(ranking.best, (items) => items.length >= ANALYTICS_LIST_SIZE),
      db()
        .walkStock(orgId, branch ?? ALL_BRANCHES_SCOPE, (ids, stock) => slowest.take(ids, stock))
        .then(() => readItems(slowest.ids())),
    ]);
    return localInventoryAnalyticsFrom(snapshot, [...best, ...slow], sold);
  }),
  route("GET", `/api/v1/shop/inventory/${segment}/history`, async ({ orgId }, [id]) => {
    const item = await itemInScope(orgId, decodeSegment(id ?? ""));
    if (!item) throw new Error(LOCAL_API_TEXTS.inventoryItemNotFound);
    return localInventoryHistory(item);
  }),
  route("GET", "/api/v1/shop/inventory(?:/(?!tools(?:/|$)).*)?", inventoryAnswer),
  route("GET", "/api/v1/shop/products", async ({ orgId, query }) => {
    const branch = await inventoryBranch(orgId);
    const scope = branch ?? ALL_BRANCHES_SCOPE;
    const inBranch = inBranchScope(branch);
    return localProductsPage(
      {
        heads: (after, limit, walk) => db().readRows<JsonObject>("inventory", orgId, { by: "heads", scope, after, limit, ...walk }),
        members: async (productKeys) => (await db().readRows<JsonObject>("inventory", orgId, { by: "products", productKeys })).filter(inBranch),
        headWords: (prefix, most, countMax) => db().headWordsOf(orgId, scope, prefix, most, countMax),
        wordItems: async (prefix, limit) => (await db().readRows<JsonObject>("inventory", orgId, { by: "listWord", prefix, limit })).filter(inBranch),
        item: async (id) => (await db().readRows<JsonObject>("inventory", orgId, { by: "ids", ids: [id] }))[0] ?? null,
        figures: await db().catalogFigures(orgId, scope),
      },
      productListQueryOf(query),
    );
  }),
  route("GET", "/api/v1/shop/categories", async ({ orgId }) => catalogCategoriesOf(await db().catalogFigures(orgId, (await inventoryBranch(orgId)) ?? ALL_BRANCHES_SCOPE))),
  route("GET", "/api/v1/shop/engagement/membership/program", async ({ orgId }) =>
    membershipProgramFromMeta(await invoiceSettingsOf(orgId)),
  ),
  route("GET", `/api/v1/shop/engagement/membership/customers/${segment}`, async ({ orgId }, [id]) => {
    const customerId = decodeSegment(id ?? "");
    const customer = await customerOf(customerId);
    return membershipAnswer(customerId, resolveLocalCustomerEngagement(customer, await invoiceSettingsOf(orgId)));
  }),
  route("POST", "/api/v1/shop/engagement/membership/sell", async ({ orgId, body }) =>
    sellMembershipOffline(orgId, {
      ...body,
      customerId: textField(body.customerId),
      action: textField(body.action) || "enroll",
    }),
  ),
  route("POST", "/api/v1/shop/engagement/membership/enroll", async ({ orgId, body }) =>
    sellMembershipOffline(orgId, {
      customerId: textField(body.customerId),
      type: body.type === "LIFETIME" ? "LIFETIME" : "YEARLY",
      action: "enroll",
      feeRupees: numberField(body.feeRupees),
      paymentMethod: "CASH",
      clientId: textField(body.clientId) || null,
    }),
  ),
  route("POST", `/api/v1/shop/engagement/membership/${segment}/renew`, async ({ orgId, body }, [id]) => {
    const membershipId = decodeSegment(id ?? "");
    let customerId = textField(body.customerId).trim();
    if (!customerId) {
      const { customers, settings } = await customersWithEngagement(orgId);
      const owner = customers.find(
        (customer) => resolveLocalCustomerEngagement(customer, settings).membership.membershipId === membershipId,
      );
      customerId = owner ? textField(owner.id) : "";
    }
    if (!customerId) throw new Error(LOCAL_API_TEXTS.customerNotFoundForMembership);
    return sellMembershipOffline(orgId, {
      customerId,
      membershipId,
      type: "YEARLY",
      action: "renew",
      feeRupees: numberField(body.feeRupees),
      extendDays: numberField(body.extendDays) ?? 365,
      paymentMethod: "CASH",
      clientId: textField(body.clientId) || null,
    });
  }),
  route("GET", "/api/v1/shop/engagement/membership/preview", async ({ orgId, query }) => {
    const customerId = (query.get("customerId") ?? "").trim();
    if (!customerId) throw new Error(LOCAL_API_TEXTS.customerIdRequired);
    const lines = parsePreviewItems(query.get("items"));
    const customer = await customerOf(customerId);
    const engagement = resolveLocalCustomerEngagement(customer, await invoiceSettingsOf(orgId));
    const inventory = new Map<string, JsonObject>();
    for (const line of lines) {
      if (!line.inventoryItemId || inventory.has(line.inventoryItemId)) continue;
      const item = await db().getById<JsonObject>("inventory", line.inventoryItemId);
      if (isJsonObject(item)) inventory.set(line.inventoryItemId, item);
    }
    return computeOfflineMembershipPreview(engagement, lines, inventory);
  }),
  route("GET", `/api/v1/shop/customers/${segment}/engagement`, async ({ orgId }, [id]) => {
    const customer = await customerOf(decodeSegment(id ?? ""));
    if (!customer) throw new Error(LOCAL_API_TEXTS.customerNotFound);
    return resolveLocalCustomerEngagement(customer, await invoiceSettingsOf(orgId));
  }),
  route("GET", `/api/v1/shop/engagement/loyalty/customers/${segment}/ledger`, async () => []),
  route("GET", "/api/v1/shop/customers/lookup", async ({ orgId, query }) => {
    const membershipNumber = (query.get("membershipNumber") ?? "").trim();
    if (membershipNumber) {
      const { customers, settings } = await customersWithEngagement(orgId);
      return lookupLocalCustomerByMembershipNumber(customers, membershipNumber, settings);
    }
    const giftCardCode = (query.get("giftCardCode") ?? "").trim();
    if (giftCardCode) return lookupLocalCustomerByGiftCardCode(await allOf(orgId, "customers"), giftCardCode);
    const mobile = indianLocalMobileDigits(query.get("phone") ?? "");
    if (mobile.length !== 10) return null;
    const [customer] = await db().readRows<JsonObject>("customers", orgId, { by: "phone", mobile });
    if (!customer) return null;
    const customerId = textField(customer.id);
    const withAddress = (await db().readRows<JsonObject>("sales", orgId, { by: "customer", customerId }))
      .filter((sale) => textField(sale.deliveryAddress).trim() !== "")
      .sort(newestFirst)[0];
    return {
      id: customerId,
      name: textField(customer.name) || LOCAL_API_TEXTS.walkIn,
      phone: customer.phone ?? null,
      gstin: customer.gstin ?? null,
      lastBillingAddress: withAddress ? textField(withAddress.deliveryAddress).trim() : null,
    };
  }),
  // The export is a file the server writes; it is no customer id.
  route("GET", "/api/v1/shop/customers/export", async () => {
    throw new Error(LOCAL_API_TEXTS.needsInternet);
  }),
  route("GET", `/api/v1/shop/customers/${segment}`, async ({ orgId }, [id]) => {
    const customerId = decodeSegment(id ?? "");
    const customer = await customerOf(customerId);
    if (!customer) throw new Error(LOCAL_API_TEXTS.customerNotFound);
    const sales = (await db().readRows<JsonObject>("sales", orgId, { by: "customer", customerId })).sort(newestFirst);
    return mapLocalCustomerProfile(customer, sales.length, textField(sales[0]?.createdAt) || null);
  }),
  route("GET", "/api/v1/shop/customers", async ({ orgId, query }) => {
    const pageQuery = {
      q: query.get("q"),
      limit: query.get("limit"),
      cursor: query.get("cursor"),
      listAll: query.get("all") === "1",
      membership: oneOf<MembershipFilter>(query.get("membership"), ["all", "members", "yearly", "lifetime", "none"], "all"),
      sort: oneOf<CustomerSort>(query.get("sort"), ["lastSale", "name", "bills", "amount"], "lastSale"),
      sortDir: query.get("sortDir") === "asc" ? ("asc" as const) : ("desc" as const),
      spendFilter: oneOf<SpendFilter>(query.get("spend"), ["all", "with_bills", "without_bills"], "all"),
      state: query.get("state"),
    };
    const settings = await invoiceSettingsOf(orgId);
    const first = await recentCustomersFirstPage(orgId, pageQuery, settings);
    if (first) return first;
    return listLocalCustomersPage(await allOf(orgId, "customers"), {
      ...pageQuery,
      salesStats: buildCustomerSalesStats(await allOf(orgId, "sales")),
      invoiceSettings: settings,
    });
  }),
  route("GET", `/api/v1/shop/returns/returnable/${segment}`, async ({ orgId }, [id]) => {
    const sale = await findSale(decodeSegment(id ?? ""));
    if (!sale) throw new Error(LOCAL_API_TEXTS.invoiceNotFound);
    const saleId = textField(sale.id);
    const lines = localReturnableLines(sale, await db().readRows<JsonObject>("returns", orgId, { by: "sale", saleId }));
    return { saleId: textField(sale.id), billNumber: textField(sale.billNumber), lines };
  }),
  route("GET", `/api/v1/shop/returns/${segment}`, async ({ orgId }, [id]) => {
    const record = await db().getById<JsonObject>("returns", decodeSegment(id ?? ""));
    if (!isJsonObject(record)) throw new Error(LOCAL_API_TEXTS.returnReceiptNotFound);
    return normalizeLocalReturnReceipt(record, await salesOfReturns([record]), orgName());
  }),
  route("GET", "/api/v1/shop/returns", async ({ orgId, query }) => {
    const shopSaleId = query.get("shopSaleId");
    const returns = shopSaleId
      ? await db().readRows<JsonObject>("returns", orgId, { by: "sale", saleId: shopSaleId })
      : await allOf(orgId, "returns");
    return listLocalReturnsPage(returns, await salesOfReturns(returns), {
      limit: query.get("limit"),
      cursor: query.get("cursor"),
      shopSaleId,
    });
  }),
  route("GET", "/api/v1/shop/returns/.+", async () => {
    throw new Error(LOCAL_API_TEXTS.returnNotFound);
  }),
  route("GET", "/api/v1/shop/billing-staff", async ({ orgId }) => listLocalBillingStaffOptions(await allOf(orgId, "staff"))),
  route("GET", "/api/v1/shop/activity(/.*)?", async ({ orgId, query, path }) => {
    const entries = await activityEntries(orgId, query);
    const rest = pathOnly(path).slice("/api/v1/shop/activity".length);
    if (rest.length > 1) {
      const id = decodeSegment(rest.slice(1));
      const entry = entries.slice(0, 500).find((candidate) => candidate.id === id);
      if (!entry) throw new Error(LOCAL_API_TEXTS.activityNotFound);
      return activityDetail(entry);
    }
    if (query.get("actors") === "1") return activityActors(entries);
    return activityPage(entries, query.get("limit"), query.get("cursor"));
  }),
  route("GET", "/api/v1/staff", async ({ orgId, query }) =>
    listLocalStaffMembers(await allOf(orgId, "staff"), query.get("status"), query.get("q")),
  ),
  route("GET", `/api/v1/shop/purchases/${segment}`, async ({ orgId }, [id]) => {
    const wanted = decodeSegment(id ?? "");
    const purchase = await db().getById<JsonObject>("purchases", wanted);
    if (!isJsonObject(purchase) || (textField(purchase.organizationId) && purchase.organizationId !== orgId)) {
      throw new Error(LOCAL_API_TEXTS.purchaseNotFound);
    }
    return toPurchaseRow(purchase, new Date());
  }),
  route("GET", "/api/v1/shop/purchases", async ({ orgId, query }) =>
    purchasePage(
      await allOf(orgId, "purchases"),
      { q: query.get("q"), paymentStatus: query.get("paymentStatus"), limit: query.get("limit"), cursor: query.get("cursor") },
      new Date(),
    ),
  ),
  route("GET", "/api/v1/wholesale/orders", async ({ orgId }) => ({
    orders: (await allOf(orgId, "wholesaleOrders")).sort(newestFirst),
  })),
  route("GET", "/api/v1/wholesale/inventory/profile", async ({ orgId }) => ({
    profiles: await allOf(orgId, "wholesaleCatalog"),
  })),
  route("POST", "/api/v1/wholesale/orders/draft", ({ orgId, body }) => createWholesaleDraftOffline(orgId, body)),
  route("POST", "/api/v1/wholesale/orders", ({ orgId, body }) => createWholesaleOrderOffline(orgId, body)),
  route("GET", "/api/v1/sync/status", async ({ orgId }) => {
    const meta = await db().getMeta(orgId);
    return {
      pendingServerOutbox: await db().pendingCount(orgId),
      lastAppliedAt: meta?.lastSyncAt ?? null,
      cloudEnabled: meta?.storage?.cloudEnabled ?? true,
      storage: meta?.storage ?? null,
    };
  }),
  route("POST", SALES, ({ orgId, body, path }) =>
    createOfflineSale(orgId, localSaleInput(orgId, { ...body, invoiceKind: invoiceKindOfPath(path) ?? body.invoiceKind })),
  ),
  route("POST", "/api/v1/shop/returns", ({ orgId, body }) => createOfflineReturn(orgId, body)),
  route("POST", "/api/v1/shop/udhaar/payments", async ({ orgId, body }) => {
    // Answered as the record it keeps, as a purchase or an expense is.
    const createdAt = new Date().toISOString();
    const id = await recordUdhaarPaymentOffline(orgId, { ...body });
    return { ...body, id, createdAt };
  }),
  route("POST", "/api/v1/shop/purchases", ({ orgId, body }) => createPurchaseOffline(orgId, body)),
  route("POST", "/api/v1/shop/expenses", ({ orgId, body }) => createExpenseOffline(orgId, body)),
  route("POST", "/api/v1/shop/customers", ({ orgId, body }) => upsertCustomerOffline(orgId, body)),
  route("PATCH", `/api/v1/shop/customers/${segment}`, async ({ orgId, body }, [id]) => {
    const updated = await updateCustomerOffline(orgId, decodeSegment(id ?? ""), body, textField(body.clientId));
    if (!updated) throw new Error(LOCAL_API_TEXTS.customerNotFound);
    return updated;
  }),
  route("PATCH", INVENTORY_BASE, async ({ orgId, body }) => {
    // Only the stepper's {itemId, quantity} is a local write; a variant edit,
    // a generated barcode or anything else needs the server.
    const keys = Object.keys(body).filter((key) => key !== "clientId");
    const itemId = textField(body.itemId);
    const quantity = body.quantity;
    const isStockOnly = keys.length === 2 && itemId !== "" && typeof quantity === "number" && Number.isInteger(quantity) && quantity >= 0;
    if (!isStockOnly) throw new Error(LOCAL_API_TEXTS.needsInternet);
    const item = await itemInScope(orgId, itemId);
    // An item this device has not pulled yet is the server's to change.
    if (!item) throw new Error(LOCAL_API_TEXTS.needsInternet);
    await adjustStockOffline(orgId, itemId, quantity, { clientId: textField(body.clientId) || undefined });
    return toBillingItem({ ...item, quantity });
  }),
  route("PATCH", `/api/v1/shop/inventory/${segment}`, async ({ orgId, body }, [id]) => {
    // A count set on one item answers the item as the stock stepper's route
    // does; anything else, and an item not pulled yet, is the server's.
    const itemId = decodeSegment(id ?? "");
    const quantity = body.quantity;
    if (typeof quantity !== "number" || !Number.isInteger(quantity) || quantity < 0) throw new Error(LOCAL_API_TEXTS.needsInternet);
    const item = await itemInScope(orgId, itemId);
    if (!item) throw new Error(LOCAL_API_TEXTS.needsInternet);
    await adjustStockOffline(orgId, itemId, quantity, { clientId: textField(body.clientId) || undefined });
    return toBillingItem({ ...item, quantity });
  }),
  route("POST", "/api/v1/staff/attendance/scan", async ({ orgId, body }) => {
    try {
      // Only a signed-in member scans, and only as far as their rights go: a
      // self-scan-only member records their own badge and nobody else's.
      const scanner = attendanceScannerOf(orgId) ?? NO_SCANNER;
      return await applyBarcodeScanOffline({
        orgId,
        userId: scanner.userId,
        scanner,
        barcode: body.barcode,
        confirmCheckout: body.confirmCheckout === true,
        eventId: textField(body.eventId) || textField(body.clientId) || null,
        deviceId: textField(body.deviceId) || null,
      });
    } catch (error) {
      // A badge this device has not pulled yet is the server's to read while it can be reached.
      if (error instanceof OfflineWriteError && error.code === "STAFF_NOT_RECOGNIZED" && !browserIsOffline()) {
        throw new Error(LOCAL_API_TEXTS.needsInternet);
      }
      throw scanError(error);
    }
  }),
  route("GET", "/api/v1/staff/attendance", async ({ orgId, query }) => {
    const read = attendanceRead(query);
    if (read.kind === "refused") throw new OfflineWriteError("VALIDATION_ERROR", read.message);
    const timeZone = organizationTimeZone(orgId);
    const now = new Date();
    const [staff, attendance] = await Promise.all([allOf(orgId, "staff"), allOf(orgId, "attendance")]);
    if (read.kind === "month") return attendanceMonth(staff, attendance, read.year, read.month);
    const day = (query.get("date") ?? "").slice(0, 10) || calendarDateIn(now, timeZone);
    if (read.kind === "day") return attendanceOfDay(staff, attendance, day);
    const board = attendanceBoard(staff, attendance, day, now, timeZone);
    if (!read.withMonth) return board;
    // The hub's Attendance tab reads the day and its month in one call.
    const { year, month } = monthOfDayKey(day);
    return { board, month: attendanceMonth(staff, attendance, year, month) };
  }),
];

/** Which local route answers a request, "<METHOD> <pattern>", or null: the contract test's view of the table. */
export function localRouteOf(path: string, method: string): string | null {
  const upper = method.toUpperCase();
  const only = pathOnly(path);
  const found = ROUTES.find((candidate) => candidate.method === upper && candidate.pattern.test(only));
  return found ? `${found.method} ${found.pattern.source}` : null;
}

/** Every local route as "<METHOD> <pattern>", in the table's order. */
export function localRouteKeys(): string[] {
  return ROUTES.map((candidate) => `${candidate.method} ${candidate.pattern.source}`);
}

const WRITE_METHODS: ReadonlySet<string> = new Set(["POST", "PATCH", "PUT"]);

function parseBody(init: RequestInit): JsonObject {
  const body = init.body;
  if (body === null || body === undefined || body === "") return {};
  if (typeof body !== "string") throw new Error(LOCAL_API_TEXTS.badRequestBody);
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    throw new Error(LOCAL_API_TEXTS.badRequestBody);
  }
  if (parsed === null) return {};
  if (!isJsonObject(parsed)) throw new Error(LOCAL_API_TEXTS.badRequestBody);
  return parsed;
}

/** The answer the server route would give, computed from the local store; an Error whose message is shown otherwise. */
export async function handleLocalApi(path: string, init: RequestInit = {}): Promise<unknown> {
  const orgId = getActiveOrganizationId();
  if (!orgId) throw new Error(LOCAL_API_TEXTS.organizationRequired);
  const method = (init.method ?? "GET").toUpperCase();
  const only = pathOnly(path);
  for (const candidate of ROUTES) {
    if (candidate.method !== method) continue;
    const match = candidate.pattern.exec(only);
    if (!match) continue;
    const sentBody = parseBody(init);
    const body = WRITE_METHODS.has(method) ? withClientId(sentBody, init) : sentBody;
    return candidate.handle({ orgId, method, path, query: queryOf(path), body }, match.slice(1));
  }
  throw new Error(LOCAL_API_TEXTS.needsInternet);
}
