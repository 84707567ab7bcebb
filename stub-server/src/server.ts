// The stub server: a small stand-in for the maker's HTTPS JSON API, for tests
// and local runs. It answers in the contract's envelope with real statuses,
// checks sessions, membership and branches, replays idempotent writes, speaks
// CORS to the shell's page origin, and serves the web export beside the API.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

import { API_HEADERS, IDEMPOTENT_REPLAY_HEADER } from "../../web/lib/contract/server-contract.js";
import { authenticate, organizationScope } from "./access.js";
import { ApiFailure, headerValue, readBody, writeAnswer, type Answer, type ParsedRequest } from "./http.js";
import { defaultStaticDir, findRepoRoot, shellPageOrigin } from "./repo-paths.js";
import { matchRoute, type Route, type RouteContext } from "./router.js";
import { accountStorageRoutes } from "./routes/account-storage.js";
import { authRoutes } from "./routes/auth.js";
import { billHoldsSalesRoutes } from "./routes/bill-holds-sales.js";
import { branchHeadRoutes } from "./routes/branch-heads.js";
import { billingRoutes, billingTestRoutes } from "./routes/billing.js";
import { branchesBooksRoutes } from "./routes/branches-books.js";
import { booksGstRoutes } from "./routes/books-gst.js";
import { booksReconRoutes } from "./routes/books-recon.js";
import { booksRoutes } from "./routes/books.js";
import { booksApprovalRoutes, booksTestRoutes } from "./routes/books-approvals.js";
import { booksPartyRoutes } from "./routes/books-parties.js";
import { booksExportListRoutes } from "./routes/books-exports.js";
import { booksPeriodRoutes } from "./routes/books-periods.js";
import { booksTaxRoutes } from "./routes/books-tax.js";
import { booksQueueRoutes, booksQueueTestRoutes } from "./routes/books-queue.js";
import { cashierSearchRoutes, cashierSearchTestRoutes } from "./routes/cashier-search.js";
import { channelRoutes } from "./routes/channels.js";
import { dashboardRoutes } from "./routes/dashboard.js";
import { engagementRoutes } from "./routes/engagement.js";
import { inventoryAnalyticsRoutes } from "./routes/inventory-analytics.js";
import { onboardingInviteRoutes } from "./routes/onboarding-invites.js";
import { notificationRoutes, notificationTestRoutes } from "./routes/notifications.js";
import { memberRoutes } from "./routes/members.js";
import { opsRoutes } from "./routes/ops.js";
import { organizationRoutes } from "./routes/organizations.js";
import { paymentTerminalRoutes, paymentTerminalTestRoutes } from "./routes/payment-terminal.js";
import { returnsListRoutes } from "./routes/returns-list.js";
import { invoiceHistoryRoutes, invoiceHistoryTestRoutes } from "./routes/invoice-history.js";
import { productRoutes } from "./routes/products.js";
import { salesCreateRoutes, salesCreateTestRoutes } from "./routes/sales-create.js";
import { shopRoutes } from "./routes/shop.js";
import { shopStockRoutes } from "./routes/shop-stock.js";
import { shopLedgerRoutes } from "./routes/shop-ledgers.js";
import { inventoryToolsRoutes } from "./routes/inventory-tools.js";
import { shopSettingsRoutes, shopSettingsTestRoutes } from "./routes/shop-settings.js";
import { staffRoutes } from "./routes/staff.js";
import { attendanceRoutes } from "./routes/attendance.js";
import { payrollRoutes } from "./routes/payroll.js";
import { syncRoutes } from "./routes/sync.js";
import { systemRoutes } from "./routes/system.js";
import { TEST_SURFACE_PREFIX, testSurfaceRoutes } from "./routes/test-surface.js";
import { warehouseAccessRoutes } from "./routes/warehouse-access.js";
import { wholesaleOfficeRoutes } from "./routes/wholesale-office.js";
import { wholesaleOrderRoutes, wholesaleOrderTestRoutes } from "./routes/wholesale-orders.js";
import { warehouseBundleRoutes, warehouseBundleTestRoutes } from "./routes/warehouse-bundles.js";
import { warehousePackRoutes } from "./routes/warehouse-pack.js";
import { warehouseTraceRoutes } from "./routes/warehouse-trace.js";
import { warehouseFloorRoutes, warehouseFloorTestRoutes } from "./routes/warehouse-floor.js";
import { StubState, type Fault, type LoggedRequest } from "./state.js";
import { serveStatic } from "./static-files.js";

export { StubState };

export const DEFAULT_PORT = 8787;
export const DEFAULT_HOST = "127.0.0.1";

const API_PREFIX = "/api/";

const API_ROUTES: readonly Route[] = [
  ...systemRoutes,
  ...authRoutes,
  ...accountStorageRoutes,
  ...organizationRoutes,
  ...branchHeadRoutes,
  ...opsRoutes,
  ...memberRoutes,
  ...shopRoutes,
  ...shopLedgerRoutes,
  ...shopSettingsRoutes,
  ...branchesBooksRoutes,
  ...booksGstRoutes,
  ...booksReconRoutes,
  ...booksExportListRoutes,
  ...booksRoutes,
  ...booksPartyRoutes,
  ...booksApprovalRoutes,
  ...booksPeriodRoutes,
  ...booksQueueRoutes,
  ...booksTaxRoutes,
  ...syncRoutes,
  ...onboardingInviteRoutes,
  ...cashierSearchRoutes,
  ...notificationRoutes,
  ...billingRoutes,
  ...paymentTerminalRoutes,
  ...engagementRoutes,
  ...billHoldsSalesRoutes,
  ...warehouseAccessRoutes,
  ...wholesaleOfficeRoutes,
  ...dashboardRoutes,
  ...channelRoutes,
  ...inventoryAnalyticsRoutes,
  ...invoiceHistoryRoutes,
  ...returnsListRoutes,
  ...productRoutes,
  ...salesCreateRoutes,
  ...shopStockRoutes,
  ...wholesaleOrderRoutes,
  ...inventoryToolsRoutes,
  ...payrollRoutes,
  ...staffRoutes,
  ...attendanceRoutes,
  ...warehouseBundleRoutes,
  ...warehousePackRoutes,
  ...warehouseTraceRoutes,
  ...warehouseFloorRoutes,
];
const TEST_ROUTES: readonly Route[] = [
  ...testSurfaceRoutes,
  ...cashierSearchTestRoutes,
  ...notificationTestRoutes,
  ...billingTestRoutes,
  ...paymentTerminalTestRoutes,
  ...shopSettingsTestRoutes,
  ...invoiceHistoryTestRoutes,
  ...salesCreateTestRoutes,
  ...wholesaleOrderTestRoutes,
  ...warehouseBundleTestRoutes,
  ...booksTestRoutes,
  ...booksQueueTestRoutes,
  ...warehouseFloorTestRoutes,
];

const SERVER_TEXTS = {
  notFound: "Not found",
  methodNotAllowed: "Method not allowed",
  originNotAllowed: "Origin not allowed",
  unexpected: "An unexpected error occurred",
  injectedFault: "Injected fault",
} as const;

const CORS_ALLOWED_HEADERS = [
  API_HEADERS.authorization,
  API_HEADERS.contentType,
  API_HEADERS.organizationId,
  API_HEADERS.branchId,
  API_HEADERS.client,
  API_HEADERS.retailUnlockCode,
  API_HEADERS.warehouseApp,
  API_HEADERS.idempotencyKey,
].join(", ");

const CORS_ALLOWED_METHODS = "GET, POST, PUT, PATCH, DELETE, OPTIONS";

/** Loopback pages on any port: browser tests and development servers. */
const LOOPBACK_PAGE_ORIGIN = /^http:\/\/(?:127\.0\.0\.1|localhost)(?::\d{1,5})?$/;

const WRITE_METHODS: ReadonlySet<string> = new Set(["POST", "PUT", "PATCH", "DELETE"]);

export interface StubServerOptions {
  /** Folder of the web export to serve; null serves none. Default: web/out of the repository. */
  staticDir?: string | null;
  /** Page origins allowed to call with credentials besides loopback pages. Default: the shell's page origin. */
  pageOrigins?: readonly string[];
}

export interface StubServer {
  readonly state: StubState;
  /** Starts listening and answers the origin, e.g. "http://127.0.0.1:8787". Port 0 picks a free port. */
  listen(port?: number, host?: string): Promise<string>;
  close(): Promise<void>;
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function lowerCaseHeaders(request: IncomingMessage): Record<string, string> {
  const headers: Record<string, string> = {};
  for (const [name, value] of Object.entries(request.headers)) {
    if (value !== undefined) headers[name.toLowerCase()] = Array.isArray(value) ? value.join(", ") : value;
  }
  return headers;
}

function failureAnswer(error: unknown): Answer {
  if (error instanceof ApiFailure) return { status: error.status, body: error.toEnvelope() };
  console.error("stub server: unexpected error", error);
  return { status: 500, body: new ApiFailure(500, "INTERNAL_ERROR", SERVER_TEXTS.unexpected).toEnvelope() };
}

export function createStubServer(options: StubServerOptions = {}): StubServer {
  const state = new StubState();
  const staticDir = options.staticDir === undefined ? defaultStaticDir() : options.staticDir;
  const pageOrigins = new Set(options.pageOrigins ?? [shellPageOrigin(findRepoRoot())]);

  /** CORS headers for a caller's origin: none needed without one, null for an origin that is refused. */
  function corsHeaders(origin: string | null): Record<string, string> | null {
    if (origin === null) return {};
    if (!pageOrigins.has(origin) && !LOOPBACK_PAGE_ORIGIN.test(origin)) return null;
    return {
      "Access-Control-Allow-Origin": origin,
      "Access-Control-Allow-Credentials": "true",
      "Access-Control-Expose-Headers": IDEMPOTENT_REPLAY_HEADER,
      Vary: "Origin",
    };
  }

  function dispatch(routes: readonly Route[], request: ParsedRequest): Answer {
    const matched = matchRoute(routes, request.method, request.path);
    if (matched === null) throw new ApiFailure(404, "NOT_FOUND", SERVER_TEXTS.notFound);
    if (matched === "method-not-allowed") throw new ApiFailure(405, "NOT_FOUND", SERVER_TEXTS.methodNotAllowed);
    const { route, params } = matched;
    const session = route.access === "public" ? null : authenticate(state, request);
    const scope = session && route.access === "organization" ? organizationScope(state, session, request, route.roles) : null;
    const context: RouteContext = { state, request, params, session, scope };
    if (!WRITE_METHODS.has(request.method)) return route.handle(context);
    // What reads keep is out of date from the write's start (a read inside it) to its end.
    state.noteWrite();
    try {
      return handleWrite(route, context);
    } finally {
      state.noteWrite();
    }
  }

  function handleWrite(route: Route, context: RouteContext): Answer {
    const { request, session, scope } = context;

    const idempotencyKey = headerValue(request.headers, API_HEADERS.idempotencyKey)?.trim() ?? "";
    if (idempotencyKey === "") return route.handle(context);
    // A key belongs to its caller and target: the same key elsewhere is another write.
    const scopeKey = [
      session?.user.id ?? "-",
      scope?.organization.id ?? "-",
      request.method,
      request.path,
      idempotencyKey,
    ].join("\u0000");
    const earlier = state.answeredWrite(scopeKey);
    if (earlier) return { ...earlier, headers: { ...earlier.headers, [IDEMPOTENT_REPLAY_HEADER]: "true" } };
    const answer = route.handle(context);
    // Only a write that happened is remembered; a refused one may be tried again.
    if (answer.status >= 200 && answer.status < 300 && answer.remember !== false) state.rememberWrite(scopeKey, answer);
    return answer;
  }

  /** Applies a matching fault; true when it answered (or dropped) the request. */
  async function applyFault(fault: Fault, response: ServerResponse, cors: Record<string, string>): Promise<boolean> {
    if (fault.delayMs > 0) await sleep(fault.delayMs);
    if (response.destroyed) return true;
    if (fault.drop) {
      response.socket?.destroy();
      return true;
    }
    if (fault.status === null) return false;
    if (fault.body !== null) {
      response.writeHead(fault.status, { ...cors, "Content-Type": fault.contentType ?? "text/plain; charset=utf-8" });
      response.end(fault.body);
      return true;
    }
    const failure = new ApiFailure(
      fault.status,
      fault.code ?? "INTERNAL_ERROR",
      fault.message ?? SERVER_TEXTS.injectedFault,
      fault.details,
    );
    writeAnswer(response, { status: fault.status, body: failure.toEnvelope() }, cors);
    return true;
  }

  async function handle(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const method = (request.method ?? "GET").toUpperCase();
    const url = new URL(request.url ?? "/", "http://stub.invalid");
    const isApi = url.pathname.startsWith(API_PREFIX);
    const isTestSurface = url.pathname === TEST_SURFACE_PREFIX || url.pathname.startsWith(`${TEST_SURFACE_PREFIX}/`);
    if (!isApi && !isTestSurface) {
      await serveStatic(staticDir, method, url.pathname, url.search, response);
      return;
    }

    const cors = corsHeaders(headerValue(request.headers, "origin"));
    if (cors === null) {
      writeAnswer(response, failureAnswer(new ApiFailure(403, "CORS_FORBIDDEN", SERVER_TEXTS.originNotAllowed)));
      return;
    }
    if (method === "OPTIONS") {
      response.writeHead(204, {
        ...cors,
        "Access-Control-Allow-Methods": CORS_ALLOWED_METHODS,
        "Access-Control-Allow-Headers": CORS_ALLOWED_HEADERS,
        "Access-Control-Max-Age": "600",
      });
      response.end();
      return;
    }

    let parsed: ParsedRequest;
    try {
      parsed = { method, path: url.pathname, query: url.searchParams, headers: request.headers, body: await readBody(request) };
    } catch (error) {
      writeAnswer(response, failureAnswer(error), cors);
      return;
    }

    let fault: Fault | null = null;
    let logged: LoggedRequest | null = null;
    if (isApi) {
      logged = state.logRequest({
        method,
        path: url.pathname,
        query: url.search,
        headers: lowerCaseHeaders(request),
        body: parsed.body,
      });
      fault = state.takeFault(method, url.pathname);
      if (fault && !fault.afterHandling && (await applyFault(fault, response, cors))) return;
    }

    let answer: Answer;
    const started = performance.now();
    try {
      answer = dispatch(isApi ? API_ROUTES : TEST_ROUTES, parsed);
    } catch (error) {
      answer = failureAnswer(error);
    }
    // The request has been handled (and any write recorded): only its answer is held.
    if (fault?.afterHandling && (await applyFault(fault, response, cors))) return;
    if (response.destroyed) return;
    writeAnswer(response, answer, cors);
    // The answer's JSON counts: a large answer costs the server its writing too.
    if (logged) logged.handledMs = performance.now() - started;
  }

  const server: Server = createServer((request, response) => {
    handle(request, response).catch((error: unknown) => {
      if (!response.headersSent) writeAnswer(response, failureAnswer(error));
      else response.destroy();
    });
  });

  return {
    state,
    listen(port = DEFAULT_PORT, host = DEFAULT_HOST) {
      return new Promise<string>((resolve, reject) => {
        const onError = (error: Error) => reject(error);
        server.once("error", onError);
        server.listen(port, host, () => {
          server.off("error", onError);
          const address = server.address() as AddressInfo;
          const originHost = host === "0.0.0.0" || host === "::" ? DEFAULT_HOST : host;
          resolve(`http://${originHost}:${address.port}`);
        });
      });
    },
    close() {
      return new Promise<void>((resolve, reject) => {
        server.close((error) => (error ? reject(error) : resolve()));
        server.closeAllConnections();
      });
    },
  };
}
