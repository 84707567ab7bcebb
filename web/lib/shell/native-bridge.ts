// Where the page runs and how it reaches its host.
//
// The same pages run in the desktop shell (served from the embedded assets
// under the shell's own scheme and host), in a plain browser on the server's
// site, and in the maker's Android wrapper. This module answers which host it
// is, calls the shell's native commands, picks the origin API requests go to,
// turns routes into the static-export form the embedded pages are stored
// under, and moves between embedded pages.
//
// Every predicate reads the page afresh on each call: the shell's bridge object
// is injected before page scripts run, but tests and the Android wrapper
// install theirs later, and a cached answer would outlive them.
import { EMBEDDED_PAGE_HOST, EMBEDDED_PAGE_SCHEME, SHELL_BRIDGE_GLOBALS } from "./shell-constants";
import { STATIC_SEGMENT } from "./static-params";
import { notePageLeaving, notePageStaying } from "./page-leaving";

// ---------------------------------------------------------------------------
// Constants

/** Mark that both native hosts put into the webview's user agent. */
export const NATIVE_APP_UA_MARK = "VantrelNative";

// Local and test builds talk to the stub server on loopback; a release build
// sets NEXT_PUBLIC_SERVER_ORIGIN to the maker's https origin. The bundler
// inlines the variable, so it must be read by its full name.
const LOOPBACK_SERVER_ORIGIN = "http://127.0.0.1:8787";

/** Origin of the maker's server, compiled in; every API request of a native host goes there. */
export const SERVER_ORIGIN: string = process.env.NEXT_PUBLIC_SERVER_ORIGIN || LOOPBACK_SERVER_ORIGIN;

// The maker's host names are the release's to fill in; until then they stay in
// the reserved .example domain, so no link can lead to somebody else's site.

/** Host names of the maker's own site (each also answers under "www."). */
export const MAKER_HOST_NAMES: readonly string[] = ["vantrel.example", "orvane.example", "tovani.example"];

/** The maker's public site, for downloads when no page origin fits. */
export const MAKER_SITE_ORIGIN = "https://vantrel.example";

export const ASSET_HOST = "asset.localhost";
const ASSET_PROTOCOL = "asset:";
const CAPACITOR_PROTOCOL = "capacitor:";
const EMBEDDED_PROTOCOL = `${EMBEDDED_PAGE_SCHEME.toLowerCase()}:`;
const EMBEDDED_HOST = EMBEDDED_PAGE_HOST.toLowerCase();

const LOCALHOST_LIKE_HOSTS: ReadonlySet<string> = new Set([
  "localhost",
  "127.0.0.1",
  "0.0.0.0",
  EMBEDDED_HOST,
  ASSET_HOST,
]);

/**
 * Whether a page of this protocol gets its scripts from the program itself
 * (the shell's embedded pages), which serves them with or without a
 * connection. Code split off a page's first load may then wait until it is
 * needed; a page served over the network must fetch such code while it still
 * can, since it is needed most once the connection is gone.
 */
export function scriptsServedByProgram(pageProtocol: string): boolean {
  return pageProtocol.toLowerCase() === EMBEDDED_PROTOCOL;
}

/** Ports of a development page server that shares the API with the pages. */
const DEV_PAGE_PORTS: ReadonlySet<string> = new Set(["3000", "3001"]);

/** Path prefixes the local API may answer (reads offline, fallbacks on the sync hub). */
const LOCAL_API_READ_PREFIXES = [
  "/api/v1/shop/",
  "/api/v1/books/",
  "/api/v1/sync/",
  "/api/v1/staff",
  "/api/v1/wholesale/",
] as const;

export const DEFAULT_SHELL_COMMAND_TIMEOUT_MS = 30_000;

/** Query parameter that carries the real id of a "_" route segment. */
export const NATIVE_ID_PARAM = "nativeId";

export const INSTALLER_DOWNLOAD_PATH = "/downloads/Vantrel-setup.exe";

/** Flag of the maker's warehouse app mode, in localStorage (a sessionStorage copy is promoted). */
export const WAREHOUSE_APP_MODE_KEY = "tovani:warehouse-app";

const CLIENT_HEADER = "X-Vantrel-Client";
const NATIVE_CLIENT_MARKER = "native";

export const NATIVE_BRIDGE_TEXTS = {
  commandTimedOut: (command: string) => `Desktop command timed out (${command})`,
  notInDesktopShell: "Not running in desktop shell",
  alreadyUpToDate: "Already up to date",
  autoUpdateUnavailable: "Auto-update unavailable — opening installer download in your browser.",
  updateFailed: "Update failed",
  updateUnverifiable: "The update could not be verified",
  noWindow: "No browser window to open the download in",
} as const;

// ---------------------------------------------------------------------------
// Reading the page

/** The parts of a page location the decisions below read. */
export interface PageLocation {
  protocol: string;
  hostname: string;
  port: string;
  origin: string;
  pathname: string;
  search: string;
}

export type ShellInvoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

/** What the Android wrapper puts on the window. */
interface AndroidWrapper {
  isNativePlatform?: () => boolean;
  getPlatform?: () => string;
}

/** The members of the shell's page object that this module uses. */
interface ShellPageApi {
  core?: { invoke?: unknown };
  invoke?: unknown;
  app?: { getVersion?: () => Promise<unknown> };
  updater?: { check?: () => Promise<unknown> };
  process?: { relaunch?: () => Promise<unknown> };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return (typeof value === "object" || typeof value === "function") && value !== null;
}

function pageWindow(): (Window & Record<string, unknown>) | null {
  return typeof window === "undefined" ? null : (window as unknown as Window & Record<string, unknown>);
}

/** The page's location, or null on a server render or when it cannot be read. */
export function currentPageLocation(): PageLocation | null {
  const win = pageWindow();
  if (!win) return null;
  try {
    const { protocol, hostname, port, origin, pathname, search } = win.location;
    return { protocol, hostname, port, origin, pathname, search };
  } catch {
    return null;
  }
}

function userAgent(): string {
  if (typeof navigator === "undefined") return "";
  try {
    return typeof navigator.userAgent === "string" ? navigator.userAgent : "";
  } catch {
    return "";
  }
}

/** The shell's page object under either of its global names. */
function shellPageObjects(): ShellPageApi[] {
  const win = pageWindow();
  if (!win) return [];
  return SHELL_BRIDGE_GLOBALS.map((name) => win[name]).filter(isObject) as ShellPageApi[];
}

function androidWrapper(): AndroidWrapper | null {
  const wrapper = pageWindow()?.Capacitor;
  return isObject(wrapper) ? (wrapper as AndroidWrapper) : null;
}

function hostOf(location: PageLocation): string {
  return location.hostname.toLowerCase();
}

export function isLocalhostLikeHost(hostname: string): boolean {
  return LOCALHOST_LIKE_HOSTS.has(hostname.toLowerCase());
}

// ---------------------------------------------------------------------------
// Host predicates

const DESKTOP_UA_TOKENS = /\b(?:VantrelNative\/Windows|WholesaleVantrelNative\/Windows)\b/i;
const OTHER_SHELL_UA_TOKEN = /StowrinNative/i;
const SHELL_MOBILE_UA_TOKENS = /Android|iPhone|iPad/;
const WRAPPER_MOBILE_UA_TOKENS = /Android|iPhone|iPad|Mobile/;

export function isNativeAppUserAgent(ua: string): boolean {
  return ua.includes(NATIVE_APP_UA_MARK);
}

function isShellLocation(location: PageLocation): boolean {
  const host = hostOf(location);
  const protocol = location.protocol.toLowerCase();
  return host === EMBEDDED_HOST || host === ASSET_HOST || protocol === ASSET_PROTOCOL || protocol === EMBEDDED_PROTOCOL;
}

function isShellUserAgent(ua: string): boolean {
  if (!isNativeAppUserAgent(ua)) return false;
  return DESKTOP_UA_TOKENS.test(ua) || OTHER_SHELL_UA_TOKEN.test(ua) || SHELL_MOBILE_UA_TOKENS.test(ua);
}

/** True inside the desktop shell (its bridge object, its page origin, or its user agent). */
export function isShellRuntime(): boolean {
  if (!pageWindow()) return false;
  if (shellPageObjects().length > 0) return true;
  const location = currentPageLocation();
  if (location && isShellLocation(location)) return true;
  return isShellUserAgent(userAgent());
}

/** The Android wrapper's platform name ("android", "ios", "web"), or null without the wrapper. */
export function capacitorPlatform(): string | null {
  const wrapper = androidWrapper();
  if (!wrapper || typeof wrapper.getPlatform !== "function") return null;
  try {
    const platform = wrapper.getPlatform();
    return typeof platform === "string" ? platform : null;
  } catch {
    return null;
  }
}

/** True inside the maker's Android (or iOS) wrapper; never together with the desktop shell. */
export function isCapacitorNative(): boolean {
  if (!pageWindow() || isShellRuntime()) return false;
  const wrapper = androidWrapper();
  let wrapperSaysNative = false;
  try {
    wrapperSaysNative = wrapper?.isNativePlatform?.() === true;
  } catch {
    wrapperSaysNative = false;
  }
  const platform = capacitorPlatform();
  if (wrapperSaysNative || platform === "android" || platform === "ios") return true;
  const ua = userAgent();
  return isNativeAppUserAgent(ua) && WRAPPER_MOBILE_UA_TOKENS.test(ua);
}

export function isNativeShell(): boolean {
  return isShellRuntime() || isCapacitorNative();
}

export function isCapacitorAndroid(): boolean {
  return capacitorPlatform() === "android";
}

// ---------------------------------------------------------------------------
// Shell bridge

/** The shell's invoke function, or null outside the shell or without its bridge object. */
export function getShellInvoke(): ShellInvoke | null {
  if (!isShellRuntime()) return null;
  for (const pageObject of shellPageObjects()) {
    const holder = isObject(pageObject.core) && typeof pageObject.core.invoke === "function" ? pageObject.core : pageObject;
    const invoke = holder.invoke;
    if (typeof invoke === "function") {
      return (command, args) => Promise.resolve(invoke.call(holder, command, args ?? {}));
    }
  }
  return null;
}

/** The caller gave up waiting for a shell command; the command itself runs on. */
export class ShellCommandTimeoutError extends Error {
  override readonly name = "ShellCommandTimeoutError";
  readonly command: string;

  constructor(command: string) {
    super(NATIVE_BRIDGE_TEXTS.commandTimedOut(command));
    this.command = command;
  }
}

/**
 * Calls a shell command. Outside the shell the answer is null at once (no call,
 * no timer); callers that must tell that apart from a command answering null
 * test `isShellRuntime` first. A rejection is either the shell's own error text
 * (a plain string) or a `ShellCommandTimeoutError`.
 */
export async function shellInvoke<Reply = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  timeoutMs: number = DEFAULT_SHELL_COMMAND_TIMEOUT_MS,
): Promise<Reply | null> {
  const invoke = getShellInvoke();
  if (!invoke) return null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new ShellCommandTimeoutError(command)), timeoutMs);
  });
  try {
    const call = new Promise<unknown>((resolve) => resolve(invoke(command, args)));
    return (await Promise.race([call, timedOut])) as Reply;
  } finally {
    clearTimeout(timer);
  }
}

/** The text of a shell call's rejection, whichever form it took. */
export function shellErrorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

// ---------------------------------------------------------------------------
// Origins and URLs

function parseUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

function portOrDefault(protocol: string, port: string): string {
  if (port !== "") return port;
  return protocol === "https:" ? "443" : protocol === "http:" ? "80" : "";
}

/** An https origin for a configured server address; anything unusable falls back to `SERVER_ORIGIN`. */
export function normalizeServerOrigin(text: string | null | undefined): string {
  const trimmed = (text ?? "").trim();
  if (trimmed === "") return SERVER_ORIGIN;
  const url = parseUrl(trimmed.includes("://") ? trimmed : `https://${trimmed}`);
  if (!url || isLocalhostLikeHost(url.hostname)) return SERVER_ORIGIN;
  if (url.protocol === "http:") url.protocol = "https:";
  if (url.protocol !== "https:") return SERVER_ORIGIN;
  return url.origin;
}

function serverOriginUrl(): URL | null {
  return parseUrl(SERVER_ORIGIN);
}

/** True when a development page server on loopback shares its origin with a loopback API. */
export function isDevSameOrigin(location: PageLocation | null = currentPageLocation()): boolean {
  if (!location) return false;
  const protocol = location.protocol.toLowerCase();
  if ((protocol !== "http:" && protocol !== "https:") || !isLocalhostLikeHost(location.hostname)) return false;
  const server = serverOriginUrl();
  if (!server || !isLocalhostLikeHost(server.hostname)) return false;
  const pagePort = portOrDefault(protocol, location.port);
  return pagePort === portOrDefault(server.protocol, server.port) || DEV_PAGE_PORTS.has(pagePort);
}

/** The origin API requests go to. */
export function apiOrigin(): string {
  const location = currentPageLocation();
  const server = serverOriginUrl();
  if (
    location &&
    server &&
    isNativeShell() &&
    isLocalhostLikeHost(location.hostname) &&
    isLocalhostLikeHost(server.hostname) &&
    server.origin !== location.origin
  ) {
    return server.origin;
  }
  if (location && isDevSameOrigin(location)) return location.origin;
  return normalizeServerOrigin(SERVER_ORIGIN);
}

/** The URL a page fetches an API path from: absolute in native hosts, same-origin in a browser. */
export function resolveAppFetchUrl(path: string): string {
  const withSlash = path.startsWith("/") ? path : `/${path}`;
  const location = currentPageLocation();
  if (!location || !isNativeShell()) return withSlash;
  const protocol = location.protocol.toLowerCase();
  const host = hostOf(location);
  const servedLocally =
    isStaticExportHost() ||
    protocol === CAPACITOR_PROTOCOL ||
    protocol === EMBEDDED_PROTOCOL ||
    host === "localhost" ||
    host === EMBEDDED_HOST ||
    host === ASSET_HOST;
  return servedLocally ? `${apiOrigin()}${withSlash}` : withSlash;
}

/** A link into the site: the page's own web origin, or the API origin when the page has none. */
export function siteUrl(path: string): string {
  const location = currentPageLocation();
  if (location) {
    const protocol = location.protocol.toLowerCase();
    const host = hostOf(location);
    if ((protocol === "http:" || protocol === "https:") && host !== "localhost" && host !== EMBEDDED_HOST) {
      return `${location.origin}${path}`;
    }
  }
  return `${apiOrigin()}${path}`;
}

/** Fetch options for native hosts: the client marker, and cookies sent unless the caller says otherwise. */
export function nativeFetchInit(init: RequestInit = {}): RequestInit {
  const headers = new Headers(init.headers);
  if (isNativeShell()) headers.set(CLIENT_HEADER, NATIVE_CLIENT_MARKER);
  return { ...init, headers, credentials: init.credentials ?? "include" };
}

export function isLocalApiReadPath(path: string): boolean {
  const pathOnly = path.split("?")[0] ?? "";
  return LOCAL_API_READ_PREFIXES.some((prefix) => pathOnly.startsWith(prefix));
}

// ---------------------------------------------------------------------------
// Static-export routes

const UUID_SEGMENT = /^[0-9a-f-]{36}$/i;

function isUuidSegment(segment: string): boolean {
  return UUID_SEGMENT.test(segment);
}

function bytesToBase64Url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** A UUID as 22 characters of base64url; ids that are not 16 bytes of hex travel unchanged. */
export function encodeNativeId(id: string): string {
  const hex = id.replace(/-/g, "");
  if (!/^[0-9a-f]{32}$/i.test(hex)) return id;
  const bytes = new Uint8Array(16);
  for (let index = 0; index < 16; index += 1) bytes[index] = Number.parseInt(hex.slice(index * 2, index * 2 + 2), 16);
  return bytesToBase64Url(bytes);
}

/** The UUID a 22-character base64url value stands for, or the value trimmed. */
export function decodeNativeId(value: string): string {
  const trimmed = value.trim();
  if (!/^[A-Za-z0-9_-]{22}$/.test(trimmed)) return trimmed;
  let binary: string;
  try {
    binary = atob(trimmed.replace(/-/g, "+").replace(/_/g, "/") + "==");
  } catch {
    return trimmed;
  }
  if (binary.length !== 16) return trimmed;
  const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
  // Only a canonical encoding stands for the id; other 22-character ids are ids.
  if (bytesToBase64Url(bytes) !== trimmed) return trimmed;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function queryHasNativeId(search: string): boolean {
  return new URLSearchParams(search.startsWith("?") ? search.slice(1) : search).has(NATIVE_ID_PARAM);
}

function withNativeId(search: string, nativeId: string): string {
  const query = search.startsWith("?") ? search.slice(1) : search;
  const added = `${NATIVE_ID_PARAM}=${encodeURIComponent(nativeId)}`;
  return query === "" ? `?${added}` : `?${query}&${added}`;
}

export interface StaticExportRoute {
  pathname: string;
  search: string;
}

/**
 * The stored form of a route: the branch key of a shop path and every UUID
 * segment become "_", and the first UUID travels in the query as nativeId.
 * A route that does not change keeps its query exactly as given.
 */
export function toStaticExportRoute(pathname: string, search: string): StaticExportRoute {
  const segments = pathname.split("/");
  let changed = false;
  let firstUuid: string | null = null;
  const isShopBranchPath = segments[1] === "shop" && segments[2] === "b" && (segments[3] ?? "") !== "";
  const rewritten = segments.map((segment, index) => {
    if (isUuidSegment(segment)) {
      firstUuid ??= segment;
      changed = true;
      return STATIC_SEGMENT;
    }
    if (isShopBranchPath && index === 3 && segment !== STATIC_SEGMENT) {
      changed = true;
      return STATIC_SEGMENT;
    }
    return segment;
  });
  if (!changed) return { pathname, search };
  const nativeSearch =
    firstUuid !== null && !queryHasNativeId(search) ? withNativeId(search, encodeNativeId(firstUuid)) : search;
  return { pathname: rewritten.join("/"), search: nativeSearch };
}

/** `toStaticExportRoute` of a link, its path ending in "/" as the export stores pages. */
export function toStaticExportHref(href: string): string {
  const absolute = /^[a-z][a-z0-9+.-]*:/i.test(href);
  const url = new URL(href, "http://static.invalid");
  const route = toStaticExportRoute(url.pathname, url.search);
  const pathname = route.pathname.endsWith("/") ? route.pathname : `${route.pathname}/`;
  const local = `${pathname}${route.search}${url.hash}`;
  return absolute ? `${url.origin === "null" ? `${url.protocol}//${url.host}` : url.origin}${local}` : local;
}

export function isStaticSegment(segment: string | null | undefined): boolean {
  return (segment ?? "").trim().toLowerCase() === STATIC_SEGMENT;
}

/** The real id behind a route parameter that may be the "_" placeholder. */
export function resolveRouteId(param: string | null | undefined, nativeIdParam?: string | null): string {
  const given = (param ?? "").trim();
  if (given !== "" && !isStaticSegment(given)) return decodeNativeId(given);
  if (nativeIdParam && nativeIdParam.trim() !== "") return decodeNativeId(nativeIdParam);
  const location = currentPageLocation();
  if (location) {
    const uuidSegment = location.pathname.split("/").find(isUuidSegment);
    if (uuidSegment) return decodeNativeId(uuidSegment);
    const queryId = new URLSearchParams(location.search).get(NATIVE_ID_PARAM);
    if (queryId && queryId.trim() !== "") return decodeNativeId(queryId);
  }
  return given;
}

/**
 * The same request aimed at the stored form of its route, for the page's fetch
 * on static hosts; other origins and unchanged routes pass through as given.
 */
export function rewriteStaticExportRequest(input: string | URL | Request, origin: string): string | URL | Request {
  const href = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  let url: URL;
  try {
    url = new URL(href, origin);
  } catch {
    return input;
  }
  if (url.origin !== new URL(origin).origin) return input;
  const route = toStaticExportRoute(url.pathname, url.search);
  if (route.pathname === url.pathname && route.search === url.search) return input;
  const rewritten = new URL(`${route.pathname}${route.search}${url.hash}`, url.origin);
  if (typeof input === "string") {
    return /^[a-z][a-z0-9+.-]*:/i.test(input) ? rewritten.href : `${rewritten.pathname}${rewritten.search}${rewritten.hash}`;
  }
  if (input instanceof URL) return rewritten;
  return new Request(rewritten.href, input);
}

// ---------------------------------------------------------------------------
// Static hosts and page moves

export function isMakerHost(hostname: string): boolean {
  const host = hostname.toLowerCase();
  return MAKER_HOST_NAMES.some((name) => host === name || host === `www.${name}`);
}

/** True when the desktop shell shows the embedded pages (rather than a development or server page). */
export function isStaticExportHost(): boolean {
  const location = currentPageLocation();
  if (!location || !isShellRuntime() || isDevSameOrigin(location) || isMakerHost(location.hostname)) return false;
  const protocol = location.protocol.toLowerCase();
  const host = hostOf(location);
  return (
    host === ASSET_HOST ||
    (protocol === "https:" && (host === EMBEDDED_HOST || host === "localhost")) ||
    (protocol === "http:" && (host === "localhost" || host === "127.0.0.1")) ||
    protocol === ASSET_PROTOCOL ||
    protocol === EMBEDDED_PROTOCOL
  );
}

export function isAndroidLocalhost(): boolean {
  const location = currentPageLocation();
  return !!location && isCapacitorAndroid() && location.protocol === "https:" && hostOf(location) === "localhost";
}

export function isStaticHost(): boolean {
  return isStaticExportHost() || isAndroidLocalhost();
}

/** Pages that only the server can render. As static hosts are the shell's, this holds nowhere in practice. */
export function needsServerPage(path: string): boolean {
  if (isShellRuntime() || !isStaticExportHost()) return false;
  const pathOnly = path.split("?")[0] ?? "";
  return pathOnly === "/ops" || pathOnly.startsWith("/ops/") || /^\/shop\/.+\/inventory(?:\/|$)/.test(pathOnly);
}

function asQuery(query: string): string {
  if (query === "" || query === "?") return "";
  return query.startsWith("?") ? query : `?${query}`;
}

export function goToServerPage(path: string, query = ""): void {
  const win = pageWindow();
  if (!win) return;
  win.location.href = `${normalizeServerOrigin(SERVER_ORIGIN)}${path}${asQuery(query)}`;
}

/**
 * Asks the shell to show another embedded page. Nothing happens outside the
 * shell; the shell's answer is neither awaited by callers nor read.
 */
export async function navigateBundledPath(path: string, query = "", hash = ""): Promise<void> {
  if (!isShellRuntime()) return;
  const route = toStaticExportRoute(path, asQuery(query));
  const stripped = route.pathname.replace(/^\/+|\/+$/g, "");
  const page = stripped === "" ? "index.html" : `${stripped}/index.html`;
  notePageLeaving();
  try {
    await shellInvoke("navigate_bundled_path", { path: `${page}${route.search}${hash}` });
  } catch {
    // The page that asked is usually gone by now; a refused move leaves it standing.
    notePageStaying();
  }
}

/**
 * Moves to an application route without the router where the host needs it.
 * True when the move was made here; false tells the caller to use its router.
 */
/**
 * Whether `navigateBundledShellRoute` opens its route as a new page (in the
 * desktop shell and a static export): the document, and all that runs in it,
 * goes with the change.
 */
export function bundledRouteChangeLoadsPage(): boolean {
  if (isShellRuntime()) return true;
  return !isAndroidLocalhost() && isStaticExportHost();
}

export function navigateBundledShellRoute(target: string): boolean {
  const whole = target.trim() || "/dashboard";
  // The fragment names a place in the page and goes after its file and query.
  const hashStart = whole.indexOf("#");
  const trimmed = hashStart === -1 ? whole : whole.slice(0, hashStart) || "/dashboard";
  const hash = hashStart === -1 ? "" : whole.slice(hashStart);
  const queryStart = trimmed.indexOf("?");
  const rawPath = queryStart === -1 ? trimmed : trimmed.slice(0, queryStart);
  const query = queryStart === -1 ? "" : trimmed.slice(queryStart);
  const path = rawPath.startsWith("/") ? rawPath : `/${rawPath}`;
  if (isShellRuntime()) {
    // The shell reads all after "?" as the query, a "#" there included: a
    // fragment rides only on a page path without one.
    void navigateBundledPath(path, query, query === "" ? hash : "");
    return true;
  }
  if (isAndroidLocalhost()) return false;
  if (isStaticExportHost()) {
    const route = toStaticExportRoute(path, asQuery(query));
    const pathname = route.pathname.endsWith("/") ? route.pathname : `${route.pathname}/`;
    pageWindow()?.location.replace(`${pathname}${route.search}${hash}`);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Desktop version and update

function mainShellPageObject(): ShellPageApi | null {
  const win = pageWindow();
  const primaryName = SHELL_BRIDGE_GLOBALS[0];
  if (!win || primaryName === undefined) return null;
  const pageObject = win[primaryName];
  return isObject(pageObject) ? (pageObject as ShellPageApi) : null;
}

/** The shell's version, "0.0.0" outside the shell or when it cannot be read. */
export async function getDesktopCurrentVersion(): Promise<string> {
  if (!isShellRuntime()) return "0.0.0";
  try {
    const version = await mainShellPageObject()?.app?.getVersion?.();
    return typeof version === "string" && version.trim() !== "" ? version : "0.0.0";
  } catch {
    return "0.0.0";
  }
}

export interface DesktopUpdateResult {
  ok: boolean;
  message?: string;
}

interface PendingUpdate {
  downloadAndInstall: () => Promise<unknown>;
}

function isPendingUpdate(value: unknown): value is PendingUpdate {
  return isObject(value) && typeof value.downloadAndInstall === "function";
}

function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return "";
}

/**
 * Updates the shell in place. Success is reported only for an update that
 * installed (the process then restarts) or when none is due; a check,
 * download or signature check that fails is a failure, with the installer
 * download opened as the way out.
 */
export async function updateDesktop(): Promise<DesktopUpdateResult> {
  if (!isShellRuntime()) return { ok: false, message: NATIVE_BRIDGE_TEXTS.notInDesktopShell };
  try {
    const pageObject = mainShellPageObject();
    const check = pageObject?.updater?.check;
    if (typeof check !== "function") throw new Error(NATIVE_BRIDGE_TEXTS.updateUnverifiable);
    const update = await check.call(pageObject?.updater);
    if (update === null || update === undefined) return { ok: true, message: NATIVE_BRIDGE_TEXTS.alreadyUpToDate };
    if (!isPendingUpdate(update)) throw new Error(NATIVE_BRIDGE_TEXTS.updateUnverifiable);
    await update.downloadAndInstall();
    const relaunch = pageObject?.process?.relaunch;
    if (typeof relaunch !== "function") throw new Error(NATIVE_BRIDGE_TEXTS.updateUnverifiable);
    await relaunch.call(pageObject?.process);
    return { ok: true };
  } catch {
    try {
      openInstallerDownload();
      return { ok: false, message: NATIVE_BRIDGE_TEXTS.autoUpdateUnavailable };
    } catch (openError) {
      return { ok: false, message: errorMessage(openError) || NATIVE_BRIDGE_TEXTS.updateFailed };
    }
  }
}

/** Opens the installer download in a new window that gets neither opener nor referrer. */
export function openInstallerDownload(version?: string): void {
  const win = pageWindow();
  if (!win) throw new Error(NATIVE_BRIDGE_TEXTS.noWindow);
  const base = siteUrl("") || MAKER_SITE_ORIGIN;
  const trimmedVersion = (version ?? "").trim();
  const versionQuery = trimmedVersion === "" ? "" : `?v=${encodeURIComponent(trimmedVersion)}`;
  win.open(`${base}${INSTALLER_DOWNLOAD_PATH}${versionQuery}`, "_blank", "noopener,noreferrer");
}

// ---------------------------------------------------------------------------
// Android-only

function readStorageFlag(storage: () => Storage): string | null {
  try {
    return storage().getItem(WAREHOUSE_APP_MODE_KEY);
  } catch {
    return null;
  }
}

/** The maker's warehouse app mode (set by the sign-in pages from the query). */
export function isWarehouseAppMode(): boolean {
  if (!pageWindow()) return false;
  if (readStorageFlag(() => localStorage) === "1") return true;
  if (readStorageFlag(() => sessionStorage) !== "1") return false;
  try {
    localStorage.setItem(WAREHOUSE_APP_MODE_KEY, "1");
  } catch {
    // Storage refused: the session copy still answers for this tab.
  }
  return true;
}

export type DeepLinkListener = (url: string) => void;

/** Sign-in return links reach only the Android wrapper; this host never starts a listener. */
export async function startDeepLinkListener(): Promise<boolean> {
  return false;
}

/** No deep links arrive in this host; the listener is never called. */
export function onDeepLink(listener: DeepLinkListener): () => void {
  void listener;
  return () => undefined;
}
