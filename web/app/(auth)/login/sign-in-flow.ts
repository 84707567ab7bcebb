// What the sign-in form does with what was typed: the password step, the
// authenticator code step, and handing the new session to the session store.
// The form only shows the outcome.
import { apiFetch } from "@/lib/api-client";
import { ApiClientError, CLIENT_ERROR_CODES, isNetworkFailureMessage } from "@/lib/api-errors";
import { setAuthHandoff, useAuthStore, verifyAndBootstrap, verifySession } from "@/lib/auth-store";
import { inAppPathOr } from "@/lib/in-app-path";
import { isNativeShell, isWarehouseAppMode } from "@/lib/native-bridge";
import { saveNativeTokens } from "@/lib/native-tokens";
import { nativeShellReachabilityMessage } from "@/lib/shell-reachability";
import { API_ERROR_CODES, loginCodeStepAnswerSchema, loginSignedInAnswerSchema } from "@/lib/server-contract";
import { normalizeEmail, validateEmail, VALIDATION_MESSAGES } from "@/lib/validation";

export const LOGIN_PATH = "/api/v1/auth/login";
const LOGIN_TIMEOUT_MS = 25_000;
const TOTP_DIGITS = 6;

export const SIGN_IN_TEXTS = {
  subtitle: "Sign in to your wholesale workspace",
  offline: "Internet connection is required to sign in. Connect to Wi\u2011Fi or mobile data.",
  noSession: "Sign-in succeeded but your session could not start. Please try again.",
  noSessionCheckConnection: "Sign-in succeeded but your session could not start. Check your connection and try again.",
  loginFailed: "Login failed. Check your email and password.",
  codeTitle: "Authenticator code",
  codePrompt: "Enter the 6-digit code from Google Authenticator",
  codePlaceholder: "000000",
  verificationFailed: "Verification failed",
  backToPassword: "Back to password",
  offlineAccessExpired: "Your 30-day offline access expired. Connect to the internet to sign in.",
  signingInTitle: "Signing you in…",
  signingInBody: "Please wait while we complete your login.",
} as const;

export type SignInOutcome =
  | { kind: "signed-in" }
  | { kind: "code-step"; mfaToken: string }
  /** The authenticator step ran out: the password is asked for again. */
  | { kind: "password-step"; message: string }
  | { kind: "failed"; message: string };

/** Where a completed sign-in goes: a same-site callbackUrl, else the workspace's home. */
export function landingTarget(callbackUrl: string | null, warehouseAppMode: boolean = isWarehouseAppMode()): string {
  return inAppPathOr(callbackUrl, warehouseAppMode ? "/warehouse" : "/dashboard");
}

function browserIsOffline(): boolean {
  return typeof navigator !== "undefined" && navigator.onLine === false;
}

function failureText(error: unknown, fallback: string, nativeHost: boolean): string {
  const message = error instanceof Error ? error.message.trim() : "";
  const timedOut = error instanceof ApiClientError && error.code === CLIENT_ERROR_CODES.REQUEST_TIMEOUT;
  // In the shell, a server out of reach is named, so a wrong address shows.
  if (nativeHost && (timedOut || isNetworkFailureMessage(message))) return nativeShellReachabilityMessage(error);
  return message || fallback;
}

function failed(message: string): SignInOutcome {
  useAuthStore.getState().failAuthenticating(message);
  return { kind: "failed", message };
}

/** Turns a login answer into a running session. */
async function completeSignIn(answer: unknown, nativeHost: boolean): Promise<SignInOutcome> {
  const codeStep = loginCodeStepAnswerSchema.safeParse(answer);
  if (codeStep.success) return { kind: "code-step", mfaToken: codeStep.data.mfaToken };
  const parsed = loginSignedInAnswerSchema.safeParse(answer);
  if (!parsed.success) return failed(SIGN_IN_TEXTS.noSession);

  useAuthStore.getState().markAuthenticating();
  if (nativeHost) {
    const issued = parsed.data.native;
    if (!issued) return failed(SIGN_IN_TEXTS.noSession);
    try {
      await saveNativeTokens(issued);
    } catch {
      return failed(SIGN_IN_TEXTS.noSessionCheckConnection);
    }
    if (!(await verifyAndBootstrap())) return failed(SIGN_IN_TEXTS.noSessionCheckConnection);
    setAuthHandoff();
    return { kind: "signed-in" };
  }
  // A browser's session is the site's cookie; it counts only once the server confirms it.
  if (await verifySession()) {
    await useAuthStore.getState().bootstrap();
    if (useAuthStore.getState().status === "authenticated") return { kind: "signed-in" };
  }
  return failed(SIGN_IN_TEXTS.noSession);
}

async function postLogin(body: Record<string, string>, fallback: string): Promise<SignInOutcome> {
  const nativeHost = isNativeShell();
  if (nativeHost && browserIsOffline()) return { kind: "failed", message: SIGN_IN_TEXTS.offline };
  let answer: unknown;
  try {
    answer = await apiFetch<unknown>(LOGIN_PATH, { method: "POST", body: JSON.stringify(body), timeoutMs: LOGIN_TIMEOUT_MS });
  } catch (error) {
    const message = failureText(error, fallback, nativeHost);
    if (error instanceof ApiClientError && error.code === API_ERROR_CODES.MFA_TOKEN_EXPIRED) {
      useAuthStore.getState().failAuthenticating(message);
      return { kind: "password-step", message };
    }
    return failed(message);
  }
  return completeSignIn(answer, nativeHost);
}

/** The first step: e-mail (trimmed, lower-cased) and password. */
export function signInWithPassword(email: string, password: string): Promise<SignInOutcome> {
  const emailProblem = validateEmail(email);
  if (emailProblem) return Promise.resolve({ kind: "failed", message: emailProblem });
  if (password === "") return Promise.resolve({ kind: "failed", message: VALIDATION_MESSAGES.passwordRequired });
  return postLogin({ email: normalizeEmail(email), password }, SIGN_IN_TEXTS.loginFailed);
}

/** The authenticator step of an account that asks for one. */
export function signInWithCode(mfaToken: string, code: string): Promise<SignInOutcome> {
  const digits = code.replace(/\s/g, "");
  if (!new RegExp(`^\\d{${TOTP_DIGITS}}$`).test(digits)) {
    return Promise.resolve({ kind: "failed", message: SIGN_IN_TEXTS.codePrompt });
  }
  return postLogin({ mfaToken, totpCode: digits }, SIGN_IN_TEXTS.verificationFailed);
}
