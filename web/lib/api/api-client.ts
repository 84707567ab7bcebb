// The one way the web application calls the maker's server.
//
// It adds the session and organisation headers, picks the origin for the host,
// lets the local API answer first where the device keeps the data, retries a
// failed read once, unwraps the answer envelope and turns every failure into
// an `ApiClientError` whose message a shop user can act on. It also keeps the
// active organisation and branch that the headers carry.
import {
  ApiClientError,
  CLIENT_ERROR_CODES,
  FetchTimeoutError,
  isNetworkFailureMessage,
  toFriendlyErrorMessage,
} from "./api-errors";
import {
  getDevModeCode,
  getValidAccessToken,
  handleLocalApi,
  hasLocalInventoryRows,
  isLocalSyncHub,
  isSalesInvoiceDetailGet,
  isSalesInvoiceListGet,
  localApiNeedsInternetMessage,
  mergePendingLocalSalesIntoListPage,
  shouldRetryLocalApi,
  shouldUseLocalApi,
  tryLoadLocalSaleDetail,
  noteServerReachable,
} from "./api-handoffs";
import { readLocal, writeLocal } from "../shell/local-storage";
import { forgetOrganizationSessionSecrets } from "../shell/organization-session-secrets";
import { isLocalApiReadPath, isWarehouseAppMode, nativeFetchInit, resolveAppFetchUrl } from "../shell/native-bridge";
import {
  ALL_BRANCHES_ID,
  API_ERROR_CODES,
  API_HEADERS,
  BEARER_PREFIX,
  WAREHOUSE_APP_MARKER,
  type ApiEnvelope,
} from "../contract/server-contract";
import { browserIsOnline } from "../shell/browser-online";
import { pageIsLeaving } from "../shell/page-leaving";
import {
  CARRY_EVERYTHING,
  carryServerReachable,
  clearPageCarry,
  markCarriedFamilies,
  markCarriedWrite,
} from "./page-carry";

export { ALL_BRANCHES_ID };
export type { ApiEnvelope };

export const ACTIVE_ORGANIZATION_STORAGE_KEY = "activeOrganizationId";
export const ACTIVE_BRANCH_STORAGE_KEY = "activeBranchId";
export const ACTIVE_BRANCH_CODE_STORAGE_KEY = "activeBranchCode";

/** Pause before the one repeat of a read that got no answer. */
export const GET_RETRY_DELAY_MS = 800;

const JSON_CONTENT_TYPE = "application/json";
const WAREHOUSE_APP_PATHS: ReadonlySet<string> = new Set(["/api/v1/auth/login", "/api/v1/auth/refresh"]);
const LOCAL_INVENTORY_PREFIX = "/api/v1/shop/inventory";

const API_CLIENT_TEXTS = {
  requestFailed: "Request failed",
  downloadFailed: "Download failed",
  /** An answer cut off mid-way fails as the browser fails a request that got no answer. */
  answerCutOff: "Failed to fetch",
} as const;

export type ApiFetchInit = RequestInit & {
  /** Abort the request after this many milliseconds (only when above 0). */
  timeoutMs?: number;
};

// ---------------------------------------------------------------------------
// Active organisation and branch
//
// The memory copy answers even where storage is refused (private windows,
// opaque origins), and it is what a header of the same page life must carry.

const activeScope: { organizationId?: string | null; branchId?: string | null } = {};

export function readStoredOrganizationId(): string | null {
  return readLocal(ACTIVE_ORGANIZATION_STORAGE_KEY);
}

export function getActiveOrganizationId(): string | null {
  return activeScope.organizationId ?? readStoredOrganizationId();
}

export function setActiveOrganizationId(organizationId: string | null): void {
  // A PIN unlocked for one organisation never carries over to another, nor past a sign-out.
  if (organizationId !== getActiveOrganizationId()) {
    forgetOrganizationSessionSecrets();
    // What the last pages knew belongs to the organisation left (or the session ended).
    clearPageCarry();
  }
  activeScope.organizationId = organizationId;
  writeLocal(ACTIVE_ORGANIZATION_STORAGE_KEY, organizationId);
}

export function getActiveBranchId(): string | null {
  return activeScope.branchId ?? readLocal(ACTIVE_BRANCH_STORAGE_KEY);
}

/** null forgets the branch and its code; "all" (every branch) forgets the code. */
export function setActiveBranchId(branchId: string | null): void {
  // Answers read for another branch are not carried to later pages.
  if (branchId !== getActiveBranchId()) markCarriedFamilies(getActiveOrganizationId(), CARRY_EVERYTHING);
  activeScope.branchId = branchId;
  writeLocal(ACTIVE_BRANCH_STORAGE_KEY, branchId);
  if (branchId === null || branchId === ALL_BRANCHES_ID) writeLocal(ACTIVE_BRANCH_CODE_STORAGE_KEY, null);
}

export function getActiveBranchCode(): string | null {
  return readLocal(ACTIVE_BRANCH_CODE_STORAGE_KEY);
}

/** Stored trimmed and lower-cased; an empty code or "all" forgets it. */
export function setActiveBranchCode(code: string | null): void {
  const normalized = (code ?? "").trim().toLowerCase();
  writeLocal(ACTIVE_BRANCH_CODE_STORAGE_KEY, normalized === "" || normalized === ALL_BRANCHES_ID ? null : normalized);
}

// ---------------------------------------------------------------------------
// Extension points

/**
 * Called after a request got no answer (or a read a server error): the frame
 * says offline from then on. Not while the page is going: its requests are
 * cut off with it.
 */
export function noteCloudUnreachable(): void {
  if (pageIsLeaving()) return;
  carryServerReachable(false);
  noteServerReachable(false);
}

/** When the server last answered a request of this page (epoch ms, 0 before any). */
let lastAnswerAt = 0;

/** When the server last answered this page: a page that hears from it need not ask whether it is there. */
export function lastServerAnswerAt(): number {
  return lastAnswerAt;
}

/** Called after every successful answer and when the browser comes back online. */
export function noteCloudReachable(): void {
  lastAnswerAt = Date.now();
  carryServerReachable(true);
  noteServerReachable(true);
}

// A connection that comes back is news for the same tracking as an answer.
// Adding the same listener again (a module loaded twice) adds nothing.
if (typeof window !== "undefined" && typeof window.addEventListener === "function") {
  window.addEventListener("online", noteCloudReachable);
}

// ---------------------------------------------------------------------------
// Pieces of a request

function pathOnly(path: string): string {
  return path.split("?")[0] ?? "";
}

function queryOf(path: string): string {
  const index = path.indexOf("?");
  return index === -1 ? "" : path.slice(index);
}

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function isFormData(body: BodyInit | null | undefined): boolean {
  return typeof FormData !== "undefined" && body instanceof FormData;
}

/** The request headers of the client, built on top of what the caller set. */
async function buildHeaders(path: string, init: RequestInit, withJsonContentType: boolean): Promise<Headers> {
  const headers = new Headers(nativeFetchInit(init).headers);
  if (withJsonContentType && init.body != null && !isFormData(init.body) && !headers.has(API_HEADERS.contentType)) {
    headers.set(API_HEADERS.contentType, JSON_CONTENT_TYPE);
  }
  const organizationId = getActiveOrganizationId();
  if (organizationId) {
    headers.set(API_HEADERS.organizationId, organizationId);
    const unlockCode = getDevModeCode(organizationId);
    if (unlockCode && !headers.has(API_HEADERS.retailUnlockCode)) headers.set(API_HEADERS.retailUnlockCode, unlockCode);
  }
  const branchId = getActiveBranchId();
  if (branchId) headers.set(API_HEADERS.branchId, branchId);
  if (!headers.has(API_HEADERS.authorization)) {
    const accessToken = await getValidAccessToken();
    if (accessToken) headers.set(API_HEADERS.authorization, `${BEARER_PREFIX}${accessToken}`);
  }
  if (WAREHOUSE_APP_PATHS.has(pathOnly(path)) && isWarehouseAppMode()) {
    headers.set(API_HEADERS.warehouseApp, WAREHOUSE_APP_MARKER);
  }
  return headers;
}

/** fetch, aborted with `FetchTimeoutError` when no answer came within timeoutMs. */
function fetchWithTimeout(url: string, init: RequestInit, timeoutMs: number | undefined): Promise<Response> {
  return withTimeout(init, timeoutMs, (signalled) => fetch(url, signalled));
}

/**
 * fetch and the answer's whole body, aborted with `FetchTimeoutError` when the
 * answer has not come whole within timeoutMs: a body that stops half-way
 * would otherwise hold its caller (a sync run among them) for good.
 */
function fetchAnswerWithTimeout(url: string, init: RequestInit, timeoutMs: number | undefined): Promise<{ response: Response; body: string }> {
  return withTimeout(init, timeoutMs, async (signalled) => withBody(await fetch(url, signalled)));
}

/** Runs `run` with a signal that aborts it after timeoutMs (as `FetchTimeoutError`) or when the caller's own signal aborts. */
async function withTimeout<Result>(
  init: RequestInit,
  timeoutMs: number | undefined,
  run: (init: RequestInit) => Promise<Result>,
): Promise<Result> {
  if (timeoutMs === undefined || !(timeoutMs > 0)) return run(init);
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, timeoutMs);
  // The caller's own signal still cancels; only our timer counts as a time-out.
  const callerSignal = init.signal;
  const forwardAbort = () => controller.abort(callerSignal?.reason);
  if (callerSignal?.aborted) forwardAbort();
  else callerSignal?.addEventListener("abort", forwardAbort, { once: true });
  try {
    return await run({ ...init, signal: controller.signal });
  } catch (error) {
    if (timedOut) throw new FetchTimeoutError();
    throw error;
  } finally {
    clearTimeout(timer);
    callerSignal?.removeEventListener("abort", forwardAbort);
  }
}

function isRetryableSendFailure(error: unknown): boolean {
  return error instanceof FetchTimeoutError || (error instanceof Error && isNetworkFailureMessage(error.message));
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * The answer with its whole body. A body cut off mid-way (the connection went
 * while the server was still sending, as with a busy server and a large
 * answer) is no answer at all, like a request that never got one: taken for
 * an empty body it would pass for a successful answer without its data.
 */
async function withBody(response: Response): Promise<{ response: Response; body: string }> {
  try {
    return { response, body: await response.text() };
  } catch (error) {
    // Stopped on purpose (the caller's signal or the time-out): said as such.
    if ((error as { name?: unknown } | null)?.name === "AbortError") throw error;
    throw new TypeError(API_CLIENT_TEXTS.answerCutOff);
  }
}

/** The body as an envelope; a body that is not a JSON object counts as empty. */
function envelopeOf(body: string): ApiEnvelope {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return {};
  }
  return isRecord(parsed) ? (parsed as ApiEnvelope) : {};
}

function errorFromEnvelope(status: number, envelope: ApiEnvelope): ApiClientError {
  const serverError = isRecord(envelope.error) ? envelope.error : {};
  const code = typeof serverError.code === "string" && serverError.code !== "" ? serverError.code : undefined;
  const message =
    typeof serverError.message === "string" && serverError.message !== "" ? serverError.message : API_CLIENT_TEXTS.requestFailed;
  const friendly = toFriendlyErrorMessage({ code, message, details: serverError.details });
  return new ApiClientError(status, code ?? API_ERROR_CODES.UNKNOWN, friendly, serverError.details);
}

function timeoutError(error: FetchTimeoutError): ApiClientError {
  const friendly = toFriendlyErrorMessage({ code: CLIENT_ERROR_CODES.REQUEST_TIMEOUT, message: error.message });
  return new ApiClientError(408, CLIENT_ERROR_CODES.REQUEST_TIMEOUT, friendly);
}

type LocalAnswer = { answered: true; value: unknown } | { answered: false };

const NO_LOCAL_ANSWER: LocalAnswer = { answered: false };

/**
 * The local API's answer to a read the server did not answer, where the device
 * is allowed to answer it: the sync hub, an offline browser, or a cached
 * inventory. The local API's "needs internet" refusal means no answer.
 */
async function localFallback(path: string, method: string, init: RequestInit): Promise<LocalAnswer> {
  if (method !== "GET" || !isLocalApiReadPath(path)) return NO_LOCAL_ANSWER;
  const storedOrganizationId = readStoredOrganizationId();
  const allowed =
    isLocalSyncHub() ||
    !browserIsOnline() ||
    (pathOnly(path).startsWith(LOCAL_INVENTORY_PREFIX) &&
      storedOrganizationId !== null &&
      (await hasLocalInventoryRows(storedOrganizationId)));
  if (!allowed) return NO_LOCAL_ANSWER;
  try {
    return { answered: true, value: await handleLocalApi(path, init) };
  } catch (error) {
    if (error instanceof Error && error.message === localApiNeedsInternetMessage()) return NO_LOCAL_ANSWER;
    throw error;
  }
}

/** The local API's answer when the routing rule sends this request there first. */
async function localFirst(path: string, method: string, init: RequestInit): Promise<LocalAnswer> {
  if (!shouldUseLocalApi(path, method)) return NO_LOCAL_ANSWER;
  try {
    return { answered: true, value: await handleLocalApi(path, init) };
  } catch (error) {
    if (!browserIsOnline()) throw error;
    // A local route that serves only some bodies (the stock list's PATCH)
    // refuses the others as needing internet: online, those go to the server.
    if (error instanceof Error && error.message === localApiNeedsInternetMessage()) return NO_LOCAL_ANSWER;
    if (method !== "GET" && shouldRetryLocalApi(path, method)) {
      return { answered: true, value: await handleLocalApi(path, init) };
    }
    return NO_LOCAL_ANSWER;
  }
}

function splitInit(init: ApiFetchInit): { timeoutMs: number | undefined; requestInit: RequestInit; method: string } {
  const { timeoutMs, ...requestInit } = init;
  return { timeoutMs, requestInit, method: (init.method ?? "GET").toUpperCase() };
}

function sendInit(requestInit: RequestInit, method: string, headers: Headers): RequestInit {
  return { ...requestInit, method, headers, credentials: requestInit.credentials ?? "include" };
}

// ---------------------------------------------------------------------------
// Writes seen by later pages

/**
 * Marks what a write touches, for this page's cache and the pages after it
 * (page-carry), when it starts and again when it ends, so that no answer read
 * while it ran passes for one read after it. Sync's own calls mark nothing
 * here: the sync engine marks what a push and a pull brought.
 */
function markWrite(path: string, method: string, onDevice: boolean): void {
  markCarriedWrite(getActiveOrganizationId(), path, method, Date.now(), onDevice);
}

/**
 * Where a write went: a write the routing sends to the device and its local
 * API answers never reached the server, so what only the server answers
 * (its notifications) is not marked for it; its push marks that.
 */
interface WriteRoute {
  onDevice: boolean;
}

async function asWrite<T>(
  path: string,
  init: RequestInit,
  run: (route: WriteRoute) => Promise<T>,
  viaLocalApi = false,
): Promise<T> {
  const method = (init.method ?? "GET").toUpperCase();
  const route: WriteRoute = { onDevice: viaLocalApi && method !== "GET" && shouldUseLocalApi(path, method) };
  if (method === "GET") return run(route);
  markWrite(path, method, route.onDevice);
  try {
    return await run(route);
  } finally {
    markWrite(path, method, route.onDevice);
  }
}

/** Notes what a raw request says about the server: an answer below 500 means it is there. */
async function noteReachability(send: () => Promise<Response>): Promise<Response> {
  let response: Response;
  try {
    response = await send();
  } catch (error) {
    if (!(error instanceof DOMException && error.name === "AbortError")) noteCloudUnreachable();
    throw error;
  }
  if (response.status < 500) noteCloudReachable();
  return response;
}

// ---------------------------------------------------------------------------
// Entry points

/** Calls a server route and answers the envelope's data; failures are `ApiClientError`s. */
export async function apiFetch<Data = unknown>(path: string, init: ApiFetchInit = {}): Promise<Data> {
  return asWrite(path, init, (route) => apiFetchOnce<Data>(path, init, route), true);
}

async function apiFetchOnce<Data>(path: string, init: ApiFetchInit, route: WriteRoute): Promise<Data> {
  const { timeoutMs, requestInit, method } = splitInit(init);

  // A bill made on this device may not have reached the server yet.
  if (isLocalSyncHub() && isSalesInvoiceDetailGet(path, method)) {
    const pendingSale = await tryLoadLocalSaleDetail(path);
    if (pendingSale !== null && pendingSale !== undefined) return pendingSale as Data;
  }

  const local = await localFirst(path, method, requestInit);
  if (local.answered) return local.value as Data;
  route.onDevice = false;

  const headers = await buildHeaders(path, requestInit, true);
  const url = resolveAppFetchUrl(path);
  const send = () => fetchAnswerWithTimeout(url, sendInit(requestInit, method, headers), timeoutMs);

  let answer: { response: Response; body: string } | null = null;
  let failure: unknown = null;
  try {
    answer = await send();
  } catch (error) {
    failure = error;
  }
  // Only reads are repeated: a write that got no answer may have been applied.
  if (answer === null && method === "GET") {
    noteCloudUnreachable();
    if (browserIsOnline() && isRetryableSendFailure(failure)) {
      await delay(GET_RETRY_DELAY_MS);
      try {
        answer = await send();
      } catch (error) {
        failure = error;
      }
    }
  }
  if (answer === null) {
    // A write that got no answer says as much about the server as a read.
    if (method !== "GET") noteCloudUnreachable();
    const fallback = await localFallback(path, method, requestInit);
    if (fallback.answered) return fallback.value as Data;
    if (failure instanceof FetchTimeoutError) throw timeoutError(failure);
    throw failure;
  }

  const { response } = answer;
  const envelope = envelopeOf(answer.body);
  if (!response.ok) {
    if (method === "GET") {
      if (response.status >= 500) noteCloudUnreachable();
      if (!browserIsOnline()) {
        const fallback = await localFallback(path, method, requestInit);
        if (fallback.answered) return fallback.value as Data;
      }
      if (response.status === 404 && isLocalSyncHub() && isSalesInvoiceDetailGet(path, method)) {
        const pendingSale = await tryLoadLocalSaleDetail(path);
        if (pendingSale !== null && pendingSale !== undefined) return pendingSale as Data;
      }
    }
    throw errorFromEnvelope(response.status, envelope);
  }

  noteCloudReachable();
  const data = envelope.data;
  if (isLocalSyncHub() && isSalesInvoiceListGet(path, method)) {
    return (await mergePendingLocalSalesIntoListPage(pathOnly(path), queryOf(path), data)) as Data;
  }
  return data as Data;
}

/**
 * Like `apiFetch`, but answers the whole envelope (data with meta and any other
 * member). No time-out and no repeat; a read the server does not answer is
 * answered locally where the device may.
 */
export async function apiFetchEnvelope<Data = unknown>(path: string, init: RequestInit = {}): Promise<ApiEnvelope<Data>> {
  return asWrite(path, init, (route) => apiFetchEnvelopeOnce<Data>(path, init, route), true);
}

async function apiFetchEnvelopeOnce<Data>(path: string, init: RequestInit, route: WriteRoute): Promise<ApiEnvelope<Data>> {
  const { requestInit, method } = splitInit(init);
  const local = await localFirst(path, method, requestInit);
  if (local.answered) return local.value as ApiEnvelope<Data>;
  route.onDevice = false;

  const headers = await buildHeaders(path, requestInit, false);
  let answer: { response: Response; body: string };
  try {
    answer = await withBody(await fetch(resolveAppFetchUrl(path), sendInit(requestInit, method, headers)));
  } catch (error) {
    noteCloudUnreachable();
    const fallback = await localFallback(path, method, requestInit);
    if (fallback.answered) return fallback.value as ApiEnvelope<Data>;
    throw error;
  }
  const { response } = answer;
  const envelope = envelopeOf(answer.body);
  if (!response.ok) {
    if (method === "GET" && response.status >= 500) noteCloudUnreachable();
    const fallback = await localFallback(path, method, requestInit);
    if (fallback.answered) return fallback.value as ApiEnvelope<Data>;
    throw errorFromEnvelope(response.status, envelope);
  }
  noteCloudReachable();
  return envelope as ApiEnvelope<Data>;
}

/** The raw answer of a server route with the client's headers and time-out; no local API, no error mapping. */
export async function apiFetchResponse(path: string, init: ApiFetchInit = {}): Promise<Response> {
  const { timeoutMs, requestInit, method } = splitInit(init);
  const headers = await buildHeaders(path, requestInit, true);
  return asWrite(path, init, () =>
    noteReachability(() => fetchWithTimeout(resolveAppFetchUrl(path), sendInit(requestInit, method, headers), timeoutMs)),
  );
}

/** The raw answer of a server route with the client's headers; no time-out, no local API, no error mapping. */
export async function apiFetchRaw(path: string, init: RequestInit = {}): Promise<Response> {
  const { requestInit, method } = splitInit(init);
  const headers = await buildHeaders(path, requestInit, true);
  return asWrite(path, init, () => noteReachability(() => fetch(resolveAppFetchUrl(path), sendInit(requestInit, method, headers))));
}

/** The text a failed download shows: the server's own message, never its raw body. */
function downloadFailureText(body: string): string {
  const trimmed = body.trim();
  let message = trimmed;
  try {
    const parsed: unknown = JSON.parse(trimmed);
    if (isRecord(parsed) && isRecord(parsed.error) && typeof parsed.error.message === "string") {
      message = parsed.error.message;
    }
  } catch {
    // A plain-text answer is the message itself.
  }
  return toFriendlyErrorMessage({
    code: CLIENT_ERROR_CODES.DOWNLOAD_FAILED,
    message: message === "" ? API_CLIENT_TEXTS.downloadFailed : message,
  });
}

/** A file from a server route. */
export async function apiFetchBlob(path: string, init: RequestInit = {}): Promise<Blob> {
  const { requestInit, method } = splitInit(init);
  const headers = await buildHeaders(path, requestInit, false);
  const response = await noteReachability(() => fetch(resolveAppFetchUrl(path), sendInit(requestInit, method, headers)));
  if (!response.ok) {
    let body = "";
    try {
      body = await response.text();
    } catch {
      body = "";
    }
    throw new ApiClientError(response.status, CLIENT_ERROR_CODES.DOWNLOAD_FAILED, downloadFailureText(body));
  }
  return response.blob();
}

export type QueryParamValue = string | number | boolean | null | undefined;

/** path?key=value&...&cursor=..., leaving out null, undefined and empty values. */
export function withQueryParams(path: string, params: Record<string, QueryParamValue>, cursor?: string | null): string {
  const query = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) {
    if (value === null || value === undefined || value === "") continue;
    query.append(key, String(value));
  }
  if (cursor) query.append("cursor", cursor);
  const text = query.toString();
  return text === "" ? path : `${path}?${text}`;
}
