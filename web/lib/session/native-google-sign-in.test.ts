// Google sign-in in the desktop shell: the start address, what a return
// address says, and an exchange that runs once per code however often the
// return page opens.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installShellPage, type SessionPage } from "@/tests/support/session-page";
import { FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "@/tests/support/stub-server";

import type * as AuthStore from "./auth-store";
import type * as GoogleSignIn from "./native-google-sign-in";

const stub = useStub();
let session: SessionPage;
let google: typeof GoogleSignIn;
let auth: typeof AuthStore;

const DONE = "vantrel://app.localhost/auth/google/native/done/";

beforeEach(async () => {
  session = await installShellPage(stub, `${DONE}index.html`);
  [google, auth] = await Promise.all([import("./native-google-sign-in"), import("./auth-store")]);
});
afterEach(() => {
  auth.useAuthStore.getState().logout();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

/** The server's exchange answered here (the stub has no Google), counting the calls. */
function answerExchange(answer: () => Promise<Response>): { calls: () => number } {
  let calls = 0;
  const pageFetch = globalThis.fetch;
  vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
    if (String(input).endsWith(google.GOOGLE_NATIVE_EXCHANGE_PATH)) {
      calls += 1;
      return answer();
    }
    return pageFetch(input, init);
  });
  return { calls: () => calls };
}

function json(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
}

describe("return addresses", () => {
  it.each([
    { href: `${DONE}?error=access_denied`, variant: "done-page", message: "Google sign-in was cancelled" },
    { href: `${DONE}?error=invalid_state`, variant: "done-page", message: "Sign-in session expired — try again" },
    { href: `${DONE}?error=missing_code`, variant: "link", message: "Google sign-in did not complete" },
    { href: `${DONE}?error=oauth_failed`, variant: "done-page", message: "Google sign-in failed — try email/password" },
    { href: `${DONE}?error=oauth_failed`, variant: "link", message: "Unable to complete Google sign-in. Please try again." },
    { href: `${DONE}?error=server_down`, variant: "done-page", message: "Google sign-in failed" },
    { href: `${DONE}?error=server_down`, variant: "link", message: "Unable to complete Google sign-in. Please try again." },
    { href: `${DONE}`, variant: "done-page", message: "Google sign-in did not complete" },
  ] as const)("$href on the $variant says $message", ({ href, variant, message }) => {
    expect(google.parseNativeOAuthCallback(href, variant)).toEqual({ kind: "error", message });
  });

  it.each([
    { href: `${DONE}?code=c1&callbackUrl=%2Fwholesale%2Forders`, callbackUrl: "/wholesale/orders" },
    { href: "https://vantrel.example/auth/google/native/done?code=c1", callbackUrl: "/dashboard" },
    { href: "intent://auth/callback?code=c1&callbackUrl=%2F%2Fevil.example", callbackUrl: "/dashboard" },
    { href: "com.tovani.shop://auth/callback?code=c1&callbackUrl=https%3A%2F%2Fevil.example", callbackUrl: "/dashboard" },
  ])("reads the code and a safe callback from $href", ({ href, callbackUrl }) => {
    expect(google.parseNativeOAuthCallback(href)).toEqual({ kind: "exchange", exchangeCode: "c1", callbackUrl });
  });

  it("is not concerned with other addresses", () => {
    expect(google.parseNativeOAuthCallback("vantrel://app.localhost/login/?code=c1")).toEqual({ kind: "other" });
    expect(google.parseNativeOAuthCallback("com.tovani.shop://other/callback?code=c1")).toEqual({ kind: "other" });
  });
});

describe("starting", () => {
  it("goes to the server over https only", () => {
    expect(google.nativeGoogleStartUrl("https://api.vantrel.example", "/invite/_/?nativeId=x", "desktop")).toBe(
      "https://api.vantrel.example/api/v1/auth/google/native/start?callbackUrl=%2Finvite%2F_%2F%3FnativeId%3Dx&platform=desktop",
    );
    expect(google.nativeGoogleStartUrl("http://127.0.0.1:8787", "/dashboard", "desktop")).toBeNull();
    // The stub is plain http: the shell refuses to start there.
    expect(google.startNativeGoogleSignIn("/dashboard")).toEqual({
      kind: "failed",
      message: "Google sign-in could not start. Check internet connection, then try again or use email/password.",
    });
    session.page.setOnline(false);
    expect(google.startNativeGoogleSignIn("/dashboard")).toMatchObject({ kind: "offline", title: "Internet connection is required to sign in" });
  });
});

describe("completing", () => {
  it("exchanges a code once and moves on once, however often the return address opens", async () => {
    const issued = await stub.tokens(FIXTURE_EMAILS.owner);
    const exchange = answerExchange(async () => json(200, { data: { native: issued } }));
    const navigate = vi.fn();
    const href = `${DONE}?code=once&callbackUrl=%2Fwholesale%2Forders`;

    const outcomes = await Promise.all([
      google.completeNativeOAuthCallback(href, navigate),
      google.completeNativeOAuthCallback(href, navigate),
    ]);
    expect(outcomes).toEqual([{ kind: "completed" }, { kind: "completed" }]);
    expect(await google.completeNativeOAuthCallback(href, navigate)).toEqual({ kind: "completed" });

    expect(exchange.calls()).toBe(1);
    expect(navigate.mock.calls).toEqual([["/wholesale/orders"]]);
    expect(auth.useAuthStore.getState()).toMatchObject({ status: "authenticated", activeOrganizationId: FIXTURE_IDS.testTraders });
    expect(session.page.sessionStorage.getItem(google.OAUTH_HANDLED_KEY)).toBe("once");
    expect(auth.isAuthHandoff()).toBe(true);
  });

  it.each([
    { case: "an answer without tokens", status: 200, body: { data: {} }, message: "Google sign-in failed — no session from server" },
    { case: "a server failure", status: 502, body: { error: { code: "INTERNAL_ERROR", message: "upstream" } }, message: "Unable to complete Google sign-in. Please try again." },
    { case: "a refusal", status: 400, body: { error: { code: "INVALID_TOKEN", message: "expired" } }, message: "This link has expired or is invalid. Request a new one." },
    {
      case: "a used code without a session",
      status: 409,
      body: { error: { code: "EXCHANGE_ALREADY_USED", message: "used" } },
      message: "Unable to complete Google sign-in. Please try again.",
    },
  ])("fails with $case and does not move on", async ({ status, body, message }) => {
    answerExchange(async () => json(status, body));
    const navigate = vi.fn();
    expect(await google.completeNativeOAuthCallback(`${DONE}?code=bad`, navigate)).toEqual({ kind: "failed", message });
    expect(navigate).not.toHaveBeenCalled();
    expect(session.page.sessionStorage.getItem(google.OAUTH_HANDLED_KEY)).toBeNull();
  }, 30_000);

  it("counts a used code as done when this device's session stands", async () => {
    const { saveNativeTokens } = await import("./native-tokens");
    await saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner));
    answerExchange(async () => json(409, { error: { code: "EXCHANGE_ALREADY_USED", message: "used" } }));
    const navigate = vi.fn();
    expect(await google.completeNativeOAuthCallback(`${DONE}?code=again`, navigate)).toEqual({ kind: "completed" });
    expect(navigate).toHaveBeenCalledWith("/dashboard");
  });

  it("leaves a notice for the sign-in page, read once", () => {
    google.publishOAuthNotice("Google sign-in was cancelled");
    expect(google.takeOAuthNotice()).toBe("Google sign-in was cancelled");
    expect(google.takeOAuthNotice()).toBeNull();
  });
});
