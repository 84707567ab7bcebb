// Google sign-in where no cookie session can be had: the desktop shell, the
// Android app and pages embedded in another page. The server runs the Google
// prompt in a browser window and comes back with a one-time exchange code on
// the return page (or an Android link); the code is exchanged for the
// session's tokens here.
//
// A return link may be opened twice (a double tap, a reload, the system
// handing the link over again); the exchange runs once per code and the page
// moves on once per code.
import { apiFetch } from "../api/api-client";
import { ApiClientError, isNetworkFailureMessage } from "../api/api-errors";
import { setAuthHandoff, useAuthStore, verifyAndBootstrap, verifySession } from "./auth-store";
import { DEFAULT_HOME_ROUTE } from "../access/route-guard";
import { inAppPathOr } from "../shell/in-app-path";
import { apiOrigin, isCapacitorAndroid, isCapacitorNative, isShellRuntime } from "../shell/native-bridge";
import { saveNativeTokens } from "./native-tokens";
import { API_ERROR_CODES, googleNativeExchangeAnswerSchema } from "../contract/server-contract";
import { nativeShellReachabilityMessage } from "../api/shell-reachability";
import { windowSessionStorage } from "../shell/local-storage";

export const GOOGLE_NATIVE_START_PATH = "/api/v1/auth/google/native/start";
export const GOOGLE_NATIVE_EXCHANGE_PATH = "/api/v1/auth/google/native/exchange";
export const GOOGLE_NATIVE_DONE_PATH = "/auth/google/native/done";
const EXCHANGE_TIMEOUT_MS = 25_000;

/** sessionStorage: a Google sign-in is running in an external browser. */
export const OAUTH_PENDING_KEY = "vantrel.native.oauth.pending";
/** sessionStorage: a message for the sign-in page. */
export const OAUTH_NOTICE_KEY = "vantrel.native.oauth.notice";
/** sessionStorage: the last exchange code that completed. */
export const OAUTH_HANDLED_KEY = "vantrel.native.oauth.handled";
/** Window event announcing a new notice. */
export const OAUTH_NOTICE_EVENT = "native-oauth-notice";

/** The Android app's own link scheme; its return links are <scheme>://auth/callback. */
export const ANDROID_APP_LINK_SCHEME = "com.tovani.shop";

export const GOOGLE_SIGN_IN_TEXTS = {
  cancelled: "Google sign-in was cancelled",
  sessionExpired: "Sign-in session expired — try again",
  didNotComplete: "Google sign-in did not complete",
  failedTryPassword: "Google sign-in failed — try email/password",
  failed: "Google sign-in failed",
  unableToComplete: "Unable to complete Google sign-in. Please try again.",
  noSession: "Google sign-in failed — no session from server",
  couldNotStart: "Google sign-in could not start. Check internet connection, then try again or use email/password.",
  offlineTitle: "Internet connection is required to sign in",
  offlineBody: "Connect to Wi\u2011Fi or mobile data, then try Google sign-in again.",
  openOnDevice: "Open Vantrel on desktop or Android to finish Google sign-in.",
  finishing: "Finishing Google sign-in…",
  updatingHint: "If the app was updating, wait one minute and tap Google sign-in again.",
  buttonSignIn: "Continue with Google",
  buttonSignUp: "Sign up with Google",
} as const;

// ---------------------------------------------------------------------------
// Session flags

function readFlag(key: string): string | null {
  try {
    return windowSessionStorage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function writeFlag(key: string, value: string | null): void {
  try {
    const storage = windowSessionStorage();
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, value);
  } catch {
    // The flags only smooth the way; without storage each step stands alone.
  }
}

export function isGoogleSignInPending(): boolean {
  return readFlag(OAUTH_PENDING_KEY) === "1";
}

export function clearGoogleSignInPending(): void {
  writeFlag(OAUTH_PENDING_KEY, null);
}

/** Leaves a message for the sign-in page and tells an open one at once. */
export function publishOAuthNotice(message: string): void {
  writeFlag(OAUTH_NOTICE_KEY, message);
  if (typeof window !== "undefined" && typeof window.dispatchEvent === "function") {
    window.dispatchEvent(new Event(OAUTH_NOTICE_EVENT));
  }
}

/** The waiting notice, removed as it is read. */
export function takeOAuthNotice(): string | null {
  const message = readFlag(OAUTH_NOTICE_KEY);
  if (message !== null) writeFlag(OAUTH_NOTICE_KEY, null);
  return message === "" ? null : message;
}

// ---------------------------------------------------------------------------
// Starting

export type GooglePlatform = "android" | "desktop" | "native";

function isEmbeddedPage(): boolean {
  try {
    return typeof window !== "undefined" && window.top !== null && window.top !== window.self;
  } catch {
    // A parent of another origin refuses to be read: that is an embedded page.
    return true;
  }
}

/** Whether the page uses the native Google flow (else the browser's cookie flow). */
export function usesNativeGoogleFlow(): boolean {
  return isShellRuntime() || isCapacitorNative() || isEmbeddedPage();
}

export function googlePlatform(): GooglePlatform {
  if (isCapacitorAndroid()) return "android";
  if (isShellRuntime() || isEmbeddedPage()) return "desktop";
  return "native";
}

/** The server's start address for the native flow; null when it would not go over https. */
export function nativeGoogleStartUrl(origin: string, callbackUrl: string, platform: GooglePlatform): string | null {
  let url: URL;
  try {
    url = new URL(GOOGLE_NATIVE_START_PATH, origin);
  } catch {
    return null;
  }
  if (url.protocol !== "https:") return null;
  url.search = `?callbackUrl=${encodeURIComponent(callbackUrl)}&platform=${platform}`;
  return url.href;
}

export type GoogleStartOutcome =
  | { kind: "started" }
  | { kind: "offline"; title: string; description: string }
  | { kind: "failed"; message: string };

/** Opens the server's Google prompt: in the same window in the shell, else in a new tab. */
export function startNativeGoogleSignIn(callbackUrl: string): GoogleStartOutcome {
  const nativeHost = isShellRuntime() || isCapacitorNative();
  if (nativeHost && typeof navigator !== "undefined" && navigator.onLine === false) {
    return { kind: "offline", title: GOOGLE_SIGN_IN_TEXTS.offlineTitle, description: GOOGLE_SIGN_IN_TEXTS.offlineBody };
  }
  const url = nativeGoogleStartUrl(apiOrigin(), inAppPathOr(callbackUrl, DEFAULT_HOME_ROUTE), googlePlatform());
  if (url === null || typeof window === "undefined") return { kind: "failed", message: GOOGLE_SIGN_IN_TEXTS.couldNotStart };
  writeFlag(OAUTH_PENDING_KEY, "1");
  if (isShellRuntime()) {
    window.location.assign(url);
  } else {
    window.open(url, "_blank", "noopener,noreferrer");
  }
  return { kind: "started" };
}

// ---------------------------------------------------------------------------
// Coming back

export type OAuthCallbackVariant = "done-page" | "link";

export type ParsedOAuthCallback =
  | { kind: "other" }
  | { kind: "error"; message: string }
  | { kind: "exchange"; exchangeCode: string; callbackUrl: string };

function isReturnUrl(url: URL): boolean {
  const path = url.pathname.replace(/\/+$/, "");
  if (path.endsWith(GOOGLE_NATIVE_DONE_PATH)) return true;
  const protocol = url.protocol.toLowerCase();
  const isAppLink = protocol === "intent:" || protocol === `${ANDROID_APP_LINK_SCHEME}:`;
  return isAppLink && url.hostname.toLowerCase() === "auth" && path === "/callback";
}

function errorText(code: string, variant: OAuthCallbackVariant): string {
  switch (code) {
    case "access_denied":
      return GOOGLE_SIGN_IN_TEXTS.cancelled;
    case "invalid_state":
      return GOOGLE_SIGN_IN_TEXTS.sessionExpired;
    case "missing_code":
      return GOOGLE_SIGN_IN_TEXTS.didNotComplete;
    case "oauth_failed":
      return variant === "done-page" ? GOOGLE_SIGN_IN_TEXTS.failedTryPassword : GOOGLE_SIGN_IN_TEXTS.unableToComplete;
    default:
      return variant === "done-page" ? GOOGLE_SIGN_IN_TEXTS.failed : GOOGLE_SIGN_IN_TEXTS.unableToComplete;
  }
}

/** What a return address says: not one of ours, a failure, or a code to exchange and where to go after. */
export function parseNativeOAuthCallback(href: string, variant: OAuthCallbackVariant = "done-page"): ParsedOAuthCallback {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return { kind: "other" };
  }
  if (!isReturnUrl(url)) return { kind: "other" };
  const error = url.searchParams.get("error");
  if (error) return { kind: "error", message: errorText(error, variant) };
  const exchangeCode = url.searchParams.get("code");
  if (!exchangeCode) return { kind: "error", message: GOOGLE_SIGN_IN_TEXTS.didNotComplete };
  // The callback is a target from outside: only a path of this application is followed.
  return { kind: "exchange", exchangeCode, callbackUrl: inAppPathOr(url.searchParams.get("callbackUrl"), DEFAULT_HOME_ROUTE) };
}

export type OAuthCompletion = { kind: "skipped" } | { kind: "completed" } | { kind: "failed"; message: string };

export type OAuthNavigate = (callbackUrl: string) => void;

const page: { exchanges: Map<string, Promise<OAuthCompletion>>; navigatedCodes: Set<string> } = {
  exchanges: new Map(),
  navigatedCodes: new Set(),
};

function navigateOnce(code: string, callbackUrl: string, navigate: OAuthNavigate): void {
  if (page.navigatedCodes.has(code)) return;
  page.navigatedCodes.add(code);
  navigate(callbackUrl);
}

async function alreadySignedIn(): Promise<boolean> {
  return useAuthStore.getState().status === "authenticated" || (await verifySession());
}

function exchangeFailureText(error: unknown): string {
  if (error instanceof ApiClientError) {
    if (error.status >= 500) return GOOGLE_SIGN_IN_TEXTS.unableToComplete;
    return error.message || GOOGLE_SIGN_IN_TEXTS.unableToComplete;
  }
  const message = error instanceof Error ? error.message : "";
  if (isNetworkFailureMessage(message)) return nativeShellReachabilityMessage(error);
  return message || GOOGLE_SIGN_IN_TEXTS.unableToComplete;
}

async function exchange(code: string): Promise<OAuthCompletion> {
  clearGoogleSignInPending();
  let answer: unknown;
  try {
    answer = await apiFetch<unknown>(GOOGLE_NATIVE_EXCHANGE_PATH, {
      method: "POST",
      body: JSON.stringify({ code }),
      timeoutMs: EXCHANGE_TIMEOUT_MS,
    });
  } catch (error) {
    // The code was used already, perhaps by this very device a moment ago:
    // a session that stands counts as the sign-in.
    if (error instanceof ApiClientError && error.code === API_ERROR_CODES.EXCHANGE_ALREADY_USED) {
      if ((await verifyAndBootstrap()) || (await verifySession())) return { kind: "completed" };
      return { kind: "failed", message: GOOGLE_SIGN_IN_TEXTS.unableToComplete };
    }
    return { kind: "failed", message: exchangeFailureText(error) };
  }
  const parsed = googleNativeExchangeAnswerSchema.safeParse(answer);
  const tokens = parsed.success ? parsed.data.native : undefined;
  if (!tokens) return { kind: "failed", message: GOOGLE_SIGN_IN_TEXTS.noSession };
  try {
    await saveNativeTokens(tokens);
  } catch {
    return { kind: "failed", message: GOOGLE_SIGN_IN_TEXTS.unableToComplete };
  }
  if (!(await verifyAndBootstrap())) return { kind: "failed", message: GOOGLE_SIGN_IN_TEXTS.unableToComplete };
  return { kind: "completed" };
}

/**
 * Completes a Google sign-in from its return address: exchanges the code
 * (once per code, however often the address is opened), starts the session
 * and moves on to the callback once.
 */
export async function completeNativeOAuthCallback(
  href: string,
  navigate: OAuthNavigate,
  variant: OAuthCallbackVariant = "done-page",
): Promise<OAuthCompletion> {
  const parsed = parseNativeOAuthCallback(href, variant);
  if (parsed.kind === "other") return { kind: "skipped" };
  if (parsed.kind === "error") return { kind: "failed", message: parsed.message };
  const { exchangeCode, callbackUrl } = parsed;

  if (readFlag(OAUTH_HANDLED_KEY) === exchangeCode && (await alreadySignedIn())) {
    navigateOnce(exchangeCode, callbackUrl, navigate);
    return { kind: "completed" };
  }

  let running = page.exchanges.get(exchangeCode);
  if (!running) {
    running = exchange(exchangeCode).finally(() => page.exchanges.delete(exchangeCode));
    page.exchanges.set(exchangeCode, running);
  }
  const outcome = await running;
  if (outcome.kind !== "completed") {
    if (readFlag(OAUTH_HANDLED_KEY) === exchangeCode) writeFlag(OAUTH_HANDLED_KEY, null);
    return outcome;
  }
  writeFlag(OAUTH_HANDLED_KEY, exchangeCode);
  setAuthHandoff();
  navigateOnce(exchangeCode, callbackUrl, navigate);
  return outcome;
}
