// What the sign-in form does with what was typed: the password step, the
// authenticator code step, and handing the new session to the session store.
// The form only shows the outcome.
//
// In a native host the server answers bearer tokens, which are stored through
// the shell. In a browser the session is the site's cookie, made by the
// browser's sign-in library; the server is asked first (probe) whether the
// account wants an authenticator code. Either way a sign-in counts only once
// the server confirms the session.
import { apiFetch } from "../api/api-client";
import { ApiClientError, CLIENT_ERROR_CODES, ERROR_CODE_TEXTS, isNetworkFailureMessage } from "../api/api-errors";
import { setAuthHandoff, useAuthStore, verifyAndBootstrap, verifySession } from "./auth-store";
import { inAppPathOr } from "../shell/in-app-path";
import { isNativeShell, isWarehouseAppMode } from "../shell/native-bridge";
import { saveNativeTokens } from "./native-tokens";
import { nativeShellReachabilityMessage } from "../api/shell-reachability";
import { API_ERROR_CODES, loginCodeStepAnswerSchema, loginSignedInAnswerSchema } from "../contract/server-contract";
import { normalizeEmail, validateEmail, VALIDATION_MESSAGES } from "../vocabulary/validation";
import { browserIsOffline } from "../shell/browser-online";

export const LOGIN_PATH = "/api/v1/auth/login";
const LOGIN_TIMEOUT_MS = 25_000;
const TOTP_DIGITS = 6;

export const SIGN_IN_TEXTS = {
  offline: "Internet connection is required to sign in. Connect to Wi\u2011Fi or mobile data.",
  noSession: "Sign-in succeeded but your session could not start. Please try again.",
  noSessionCheckConnection: "Sign-in succeeded but your session could not start. Check your connection and try again.",
  loginFailed: "Login failed. Check your email and password.",
  codeTitle: "Authenticator code",
  codePrompt: "Enter the 6-digit code from Google Authenticator",
  codePlaceholder: "000000",
  invalidCode: "Invalid authenticator code",
  verificationFailed: "Verification failed",
  backToPassword: "Back to password",
  offlineAccessExpired: "Your 30-day offline access expired. Connect to the internet to sign in.",
} as const;

/** The browser sign-in library's error code for refused credentials. */
export const CREDENTIALS_SIGN_IN_ERROR = "CredentialsSignin";

export type SignInOutcome =
  | { kind: "signed-in" }
  | { kind: "code-step"; mfaToken: string }
  /** The authenticator step ran out: the password is asked for again. */
  | { kind: "password-step"; message: string }
  | { kind: "failed"; message: string; code?: string };

export type CookieSignInCredentials = { email: string; password: string } | { mfaToken: string; totpCode: string };

export interface CookieSignInResult {
  ok: boolean;
  /** The library's error code or message, null on success. */
  error: string | null;
}

/** The browser's cookie sign-in (the site's sign-in library), plugged in by the page. */
export type CookieSignIn = (credentials: CookieSignInCredentials) => Promise<CookieSignInResult>;

/** Where a completed sign-in goes before the route guard has its say: the callbackUrl, else the workspace's home. */
export function landingTarget(callbackUrl: string | null, warehouseAppMode: boolean = isWarehouseAppMode()): string {
  return inAppPathOr(callbackUrl, warehouseAppMode ? "/warehouse" : "/dashboard");
}

/** Digits of a typed authenticator code (spaces dropped), or null when they are not exactly six. */
export function authenticatorCodeDigits(code: string): string | null {
  const digits = code.replace(/\s/g, "");
  return new RegExp(`^\\d{${TOTP_DIGITS}}$`).test(digits) ? digits : null;
}

function failureText(error: unknown, fallback: string, nativeHost: boolean): string {
  const message = error instanceof Error ? error.message.trim() : "";
  const timedOut = error instanceof ApiClientError && error.code === CLIENT_ERROR_CODES.REQUEST_TIMEOUT;
  // In the shell, a server out of reach is named, so a wrong address shows.
  if (nativeHost && (timedOut || isNetworkFailureMessage(message))) return nativeShellReachabilityMessage(error);
  return message || fallback;
}

function failed(message: string, code?: string): SignInOutcome {
  useAuthStore.getState().failAuthenticating(message);
  return code === undefined ? { kind: "failed", message } : { kind: "failed", message, code };
}

function postLogin(body: Record<string, unknown>): Promise<unknown> {
  return apiFetch<unknown>(LOGIN_PATH, { method: "POST", body: JSON.stringify(body), timeoutMs: LOGIN_TIMEOUT_MS });
}

/** A login refusal: an expired authenticator step goes back to the password, anything else fails. */
function refusal(error: unknown, fallback: string, nativeHost: boolean): SignInOutcome {
  const message = failureText(error, fallback, nativeHost);
  if (error instanceof ApiClientError && error.code === API_ERROR_CODES.MFA_TOKEN_EXPIRED) {
    useAuthStore.getState().failAuthenticating(message);
    return { kind: "password-step", message };
  }
  return failed(message);
}

// ---------------------------------------------------------------------------
// Native hosts: bearer tokens through the shell

async function completeNativeSignIn(answer: unknown): Promise<SignInOutcome> {
  const codeStep = loginCodeStepAnswerSchema.safeParse(answer);
  if (codeStep.success) return { kind: "code-step", mfaToken: codeStep.data.mfaToken };
  useAuthStore.getState().markAuthenticating();
  const parsed = loginSignedInAnswerSchema.safeParse(answer);
  const issued = parsed.success ? parsed.data.native : undefined;
  if (!issued) return failed(SIGN_IN_TEXTS.noSession, API_ERROR_CODES.SESSION_NOT_CREATED);
  try {
    await saveNativeTokens(issued);
  } catch {
    return failed(SIGN_IN_TEXTS.noSessionCheckConnection, API_ERROR_CODES.SESSION_NOT_CREATED);
  }
  if (!(await verifyAndBootstrap())) return failed(SIGN_IN_TEXTS.noSessionCheckConnection, API_ERROR_CODES.SESSION_NOT_CREATED);
  setAuthHandoff();
  return { kind: "signed-in" };
}

async function nativeLogin(body: Record<string, unknown>, fallback: string): Promise<SignInOutcome> {
  // Refused before anything started, so the session store is left as it is.
  if (browserIsOffline()) return { kind: "failed", message: SIGN_IN_TEXTS.offline };
  let answer: unknown;
  try {
    answer = await postLogin(body);
  } catch (error) {
    return refusal(error, fallback, true);
  }
  return completeNativeSignIn(answer);
}

// ---------------------------------------------------------------------------
// Browsers: the site's cookie session

async function browserSessionStarted(): Promise<boolean> {
  if (!(await verifySession())) return false;
  await useAuthStore.getState().bootstrap();
  return useAuthStore.getState().status === "authenticated";
}

/** After the cookie sign-in: a confirmed session, else one more login and a check, else no session. */
async function finishBrowserSignIn(retryBody: Record<string, unknown> | null): Promise<SignInOutcome> {
  if (await browserSessionStarted()) return { kind: "signed-in" };
  if (retryBody !== null) {
    try {
      await postLogin(retryBody);
      if (await browserSessionStarted()) return { kind: "signed-in" };
    } catch {
      // Falls through to the sign-in that made no session.
    }
  }
  return failed(SIGN_IN_TEXTS.noSession, API_ERROR_CODES.SESSION_NOT_CREATED);
}

async function browserPasswordLogin(email: string, password: string, cookieSignIn: CookieSignIn): Promise<SignInOutcome> {
  let probe: unknown;
  try {
    probe = await postLogin({ email, password, probe: true });
  } catch (error) {
    return refusal(error, SIGN_IN_TEXTS.loginFailed, false);
  }
  const codeStep = loginCodeStepAnswerSchema.safeParse(probe);
  if (codeStep.success) return { kind: "code-step", mfaToken: codeStep.data.mfaToken };
  let result: CookieSignInResult;
  try {
    result = await cookieSignIn({ email, password });
  } catch {
    result = { ok: false, error: null };
  }
  if (!result.ok && result.error === CREDENTIALS_SIGN_IN_ERROR) {
    return failed(ERROR_CODE_TEXTS.INVALID_CREDENTIALS ?? SIGN_IN_TEXTS.loginFailed);
  }
  return finishBrowserSignIn({ email, password });
}

async function browserCodeLogin(mfaToken: string, totpCode: string, cookieSignIn: CookieSignIn): Promise<SignInOutcome> {
  let result: CookieSignInResult;
  try {
    result = await cookieSignIn({ mfaToken, totpCode });
  } catch {
    result = { ok: false, error: null };
  }
  if (!result.ok) {
    if (result.error === API_ERROR_CODES.MFA_TOKEN_EXPIRED) {
      useAuthStore.getState().failAuthenticating(SIGN_IN_TEXTS.verificationFailed);
      return { kind: "password-step", message: SIGN_IN_TEXTS.verificationFailed };
    }
    return failed(SIGN_IN_TEXTS.invalidCode, API_ERROR_CODES.INVALID_TOTP);
  }
  return finishBrowserSignIn(null);
}

// ---------------------------------------------------------------------------
// Entry points

/** A cookie sign-in for hosts that have none: never signs anyone in. */
export const noCookieSignIn: CookieSignIn = async () => ({ ok: false, error: null });

/** The first step: e-mail (trimmed, lower-cased) and password. */
export function signInWithPassword(
  email: string,
  password: string,
  cookieSignIn: CookieSignIn = noCookieSignIn,
): Promise<SignInOutcome> {
  const emailProblem = validateEmail(email);
  if (emailProblem) return Promise.resolve({ kind: "failed", message: emailProblem });
  if (password === "") return Promise.resolve({ kind: "failed", message: VALIDATION_MESSAGES.passwordRequired });
  const normalized = normalizeEmail(email);
  if (isNativeShell()) return nativeLogin({ email: normalized, password }, SIGN_IN_TEXTS.loginFailed);
  return browserPasswordLogin(normalized, password, cookieSignIn);
}

/** The authenticator step of an account that asks for one. */
export function signInWithCode(
  mfaToken: string,
  code: string,
  cookieSignIn: CookieSignIn = noCookieSignIn,
): Promise<SignInOutcome> {
  const digits = authenticatorCodeDigits(code);
  if (digits === null) return Promise.resolve({ kind: "failed", message: SIGN_IN_TEXTS.codePrompt });
  if (isNativeShell()) return nativeLogin({ mfaToken, totpCode: digits }, SIGN_IN_TEXTS.verificationFailed);
  return browserCodeLogin(mfaToken, digits, cookieSignIn);
}
