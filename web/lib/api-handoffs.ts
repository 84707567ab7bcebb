// The points where the API client hands a request to other parts of the
// application: the session's bearer token, the Developer Mode code, and the
// local API that answers shop routes from the device's own store.
//
// Each function here is the part's stand-in until that part exists, and it
// answers "nothing local": no token, no code, no local answer, so every
// request goes to the server. The session, sign-in and local API modules
// replace these bodies by re-exporting their own functions under the same
// names; the client's decisions around them stay as they are.

/** The local API's refusal for a route it cannot answer offline; never a reason to give up on the server. */
export const LOCAL_API_NEEDS_INTERNET_MESSAGE = "This action needs internet. Reconnect to continue.";

// --- Session --------------------------------------------------------------

/** The bearer token for the next request, refreshed when it is about to expire; null without a session. */
export async function getValidAccessToken(): Promise<string | null> {
  return null;
}

// --- Developer Mode -------------------------------------------------------

/** The Developer Mode unlock code stored for the organisation, or null. */
export function getDevModeCode(organizationId: string): string | null {
  void organizationId;
  return null;
}

// --- Local API ------------------------------------------------------------

/** True on the device that keeps the organisation's local store and outbox. */
export function isLocalSyncHub(): boolean {
  return false;
}

/** True when this request should be answered by the local API first. */
export function shouldUseLocalApi(path: string, method: string): boolean {
  void path;
  void method;
  return false;
}

/** True when a local write that failed should be tried locally once more instead of going to the server. */
export function shouldRetryLocalApi(path: string, method: string): boolean {
  void path;
  void method;
  return false;
}

/** The answer the server route would give, computed from the local store. */
export async function handleLocalApi(path: string, init: RequestInit): Promise<unknown> {
  void path;
  void init;
  throw new Error(LOCAL_API_NEEDS_INTERNET_MESSAGE);
}

/** True when the local store holds inventory rows for the organisation. */
export async function hasLocalInventoryRows(organizationId: string): Promise<boolean> {
  void organizationId;
  return false;
}

const SALES_INVOICE_LIST_PATHS = ["/api/v1/shop/sales", "/api/v1/shop/tax-invoices", "/api/v1/shop/retail-invoices"];

function pathWithoutQuery(path: string): string {
  return path.split("?")[0] ?? "";
}

/** A GET of one of the invoice lists. */
export function isSalesInvoiceListGet(path: string, method: string): boolean {
  return method.toUpperCase() === "GET" && SALES_INVOICE_LIST_PATHS.includes(pathWithoutQuery(path));
}

/** A GET of one invoice: an invoice list path followed by one more segment. */
export function isSalesInvoiceDetailGet(path: string, method: string): boolean {
  if (method.toUpperCase() !== "GET") return false;
  const pathOnly = pathWithoutQuery(path);
  return SALES_INVOICE_LIST_PATHS.some((base) => {
    if (!pathOnly.startsWith(`${base}/`)) return false;
    const rest = pathOnly.slice(base.length + 1);
    return rest !== "" && !rest.includes("/");
  });
}

/** A pending local sale for an invoice detail path, or null. */
export async function tryLoadLocalSaleDetail(path: string): Promise<unknown> {
  void path;
  return null;
}

/** A server invoice list page with the device's pending sales mixed in. */
export async function mergePendingLocalSalesIntoListPage(path: string, query: string, page: unknown): Promise<unknown> {
  void path;
  void query;
  return page;
}
