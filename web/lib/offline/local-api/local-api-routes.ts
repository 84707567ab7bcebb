// Which calls the local API takes, decided from the path and method alone.
// The API client asks these on every call, so they stay apart from the local
// API's answers (the store's readers and the offline writes), which a page
// loads only when a call actually goes to the device.

import { isLocalApiReadPath, isNativeShell } from "../../shell/native-bridge";
import { browserIsOffline } from "../../shell/browser-online";
import { isCloudPrimaryMobile, isLocalSyncHub } from "../store/local-db";

export const LOCAL_API_ROUTE_TEXTS = {
  needsInternet: "This action needs internet. Reconnect to continue.",
} as const;

/** The local API's refusal for a route it cannot answer offline. */
export const LOCAL_API_NEEDS_INTERNET_MESSAGE = LOCAL_API_ROUTE_TEXTS.needsInternet;

export const SALES_PATHS = ["/api/v1/shop/sales", "/api/v1/shop/tax-invoices", "/api/v1/shop/retail-invoices"] as const;

/** POSTs served locally first on the sync hub, even online. */
export const LOCAL_WRITE_ROUTES: readonly string[] = [
  ...SALES_PATHS,
  "/api/v1/shop/returns",
  "/api/v1/shop/udhaar/payments",
  "/api/v1/shop/purchases",
  "/api/v1/shop/expenses",
  "/api/v1/shop/customers",
  "/api/v1/staff/attendance/scan",
  "/api/v1/wholesale/orders/draft",
  "/api/v1/wholesale/orders",
];

/** Purchases and expenses are written locally only offline or in a native host. */
const NATIVE_OR_OFFLINE_WRITE_ROUTES: ReadonlySet<string> = new Set(["/api/v1/shop/purchases", "/api/v1/shop/expenses"]);

export const INVENTORY_BASE = "/api/v1/shop/inventory";
export const INVENTORY_ITEM_PATH = /^\/api\/v1\/shop\/inventory\/[^/]+$/;

export function pathOnly(path: string): string {
  return path.split("?")[0] ?? "";
}

export function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

function isHubWrite(path: string, method: string): boolean {
  const only = pathOnly(path);
  const upper = method.toUpperCase();
  if (upper === "PATCH" && (INVENTORY_ITEM_PATH.test(only) || only === INVENTORY_BASE)) return true;
  if (upper !== "POST" || !LOCAL_WRITE_ROUTES.includes(only)) return false;
  return !NATIVE_OR_OFFLINE_WRITE_ROUTES.has(only) || isNativeShell() || browserIsOffline();
}

/** True when the call goes to the local API first. */
export function shouldUseLocalApi(path: string, method: string): boolean {
  if (isCloudPrimaryMobile()) return false;
  if (browserIsOffline()) return isLocalApiReadPath(path);
  return isLocalSyncHub() && isHubWrite(path, method);
}

/** True when a local write that failed is tried locally once more rather than sent to the server. */
export function shouldRetryLocalApi(path: string, method: string): boolean {
  return isLocalSyncHub() && isHubWrite(path, method);
}

export function isSalesInvoiceListGet(path: string, method: string): boolean {
  return method.toUpperCase() === "GET" && (SALES_PATHS as readonly string[]).includes(pathOnly(path));
}

/** The id of an invoice detail path, or null. */
export function invoiceDetailId(path: string): string | null {
  const only = pathOnly(path);
  for (const base of SALES_PATHS) {
    if (!only.startsWith(`${base}/`)) continue;
    const rest = only.slice(base.length + 1);
    if (rest !== "" && !rest.includes("/")) return decodeSegment(rest);
  }
  return null;
}

export function isSalesInvoiceDetailGet(path: string, method: string): boolean {
  return method.toUpperCase() === "GET" && invoiceDetailId(path) !== null;
}

export function invoiceKindOfPath(path: string): "TAX" | "RETAIL" | null {
  const only = pathOnly(path);
  if (only.startsWith("/api/v1/shop/retail-invoices")) return "RETAIL";
  if (only.startsWith("/api/v1/shop/tax-invoices")) return "TAX";
  return null;
}
