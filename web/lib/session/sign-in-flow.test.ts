// Signing in against the stub server, in the desktop shell (tokens through the
// shell) and in a browser (the site's cookie session), with the authenticator
// code step.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { installBrowserPage, installShellPage, type SessionPage } from "@/tests/support/session-page";
import { FIXTURE_EMAILS, FIXTURE_IDS, FIXTURE_PASSWORD, startStub, type RunningStub } from "@/tests/support/stub-server";

import type * as AuthStore from "./auth-store";
import type * as SignInFlow from "./sign-in-flow";

let stub: RunningStub;
let session: SessionPage;
let flow: typeof SignInFlow;
let auth: typeof AuthStore;

beforeAll(async () => {
  stub = await startStub();
});
afterAll(async () => {
  await stub.close();
});

async function loadModules(): Promise<void> {
  [flow, auth] = await Promise.all([import("./sign-in-flow"), import("./auth-store")]);
}

afterEach(() => {
  auth.useAuthStore.getState().logout();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

async function loginRequests(): Promise<number> {
  return (await stub.requests()).filter((request) => request.path === flow.LOGIN_PATH).length;
}

describe("pure parts", () => {
  beforeEach(async () => {
    session = await installShellPage(stub);
    await loadModules();
  });

  it.each([
    { typed: "123 456", digits: "123456" },
    { typed: " 000000 ", digits: "000000" },
    { typed: "123", digits: null },
    { typed: "1234567", digits: null },
    { typed: "12a456", digits: null },
  ])("reads the authenticator code $typed as $digits", ({ typed, digits }) => {
    expect(flow.authenticatorCodeDigits(typed)).toBe(digits);
  });

  it.each([
    { callbackUrl: "/wholesale/orders?x=1", warehouse: false, target: "/wholesale/orders?x=1" },
    { callbackUrl: null, warehouse: false, target: "/dashboard" },
    { callbackUrl: null, warehouse: true, target: "/warehouse" },
    { callbackUrl: "//evil.example/x", warehouse: false, target: "/dashboard" },
    { callbackUrl: "https://evil.example/", warehouse: true, target: "/warehouse" },
    { callbackUrl: "/\\evil.example", warehouse: false, target: "/dashboard" },
  ])("lands a sign-in with callbackUrl $callbackUrl on $target", ({ callbackUrl, warehouse, target }) => {
    expect(flow.landingTarget(callbackUrl, warehouse)).toBe(target);
  });
});

describe("in the desktop shell", () => {
  beforeEach(async () => {
    await stub.reset();
    session = await installShellPage(stub);
    await loadModules();
  });

  it("signs in with e-mail and password, stores the tokens through the shell and hands the session over", async () => {
    const outcome = await flow.signInWithPassword(`  ${FIXTURE_EMAILS.owner.toUpperCase()} `, FIXTURE_PASSWORD);

    expect(outcome).toEqual({ kind: "signed-in" });
    expect(auth.useAuthStore.getState()).toMatchObject({
      status: "authenticated",
      sessionVerified: true,
      activeOrganizationId: FIXTURE_IDS.testTraders,
    });
    expect(JSON.parse(String(session.shell?.tokenFile))).toMatchObject({ accessToken: expect.any(String) });
    expect(auth.isAuthHandoff()).toBe(true);
    const [login] = (await stub.requests()).filter((request) => request.path === flow.LOGIN_PATH);
    expect(login?.body).toEqual({ email: FIXTURE_EMAILS.owner, password: "[redacted]" });
  });

  it("shows the server's refusal of a wrong password and leaves the store signed out", async () => {
    const outcome = await flow.signInWithPassword(FIXTURE_EMAILS.owner, "not-the-password");

    expect(outcome).toEqual({ kind: "failed", message: "Email or password is incorrect. Please try again." });
    expect(auth.useAuthStore.getState().status).not.toBe("authenticating");
    expect(session.shell?.tokenFile).toBeNull();
  });

  it("asks for the authenticator code, refuses a short one without asking the server, and signs in with the right one", async () => {
    const first = await flow.signInWithPassword(FIXTURE_EMAILS.partner, FIXTURE_PASSWORD);
    if (first.kind !== "code-step") throw new Error(`expected the code step, got ${first.kind}`);
    // The code step is not a sign-in in progress yet.
    expect(auth.useAuthStore.getState().status).not.toBe("authenticating");

    const before = await loginRequests();
    expect(await flow.signInWithCode(first.mfaToken, "123")).toEqual({
      kind: "failed",
      message: "Enter the 6-digit code from Google Authenticator",
    });
    expect(await loginRequests()).toBe(before);

    const code = await stub.totp(FIXTURE_EMAILS.partner);
    expect(await flow.signInWithCode(first.mfaToken, `${code.slice(0, 3)} ${code.slice(3)}`)).toEqual({ kind: "signed-in" });
    expect(auth.useAuthStore.getState()).toMatchObject({ status: "authenticated", role: "PARTNER" });
  });

  it("refuses a wrong code with the server's text, and goes back to the password when the code step expired", async () => {
    const first = await flow.signInWithPassword(FIXTURE_EMAILS.partner, FIXTURE_PASSWORD);
    if (first.kind !== "code-step") throw new Error(`expected the code step, got ${first.kind}`);
    const right = await stub.totp(FIXTURE_EMAILS.partner);
    const wrong = right === "000000" ? "111111" : "000000";

    expect(await flow.signInWithCode(first.mfaToken, wrong)).toMatchObject({ kind: "failed" });

    await stub.advanceClock(6 * 60_000);
    const expired = await flow.signInWithCode(first.mfaToken, await stub.totp(FIXTURE_EMAILS.partner));
    expect(expired.kind).toBe("password-step");
    expect(auth.useAuthStore.getState().status).not.toBe("authenticating");
  });

  it("needs the internet and says so without asking the server", async () => {
    session.page.setOnline(false);
    expect(await flow.signInWithPassword(FIXTURE_EMAILS.owner, FIXTURE_PASSWORD)).toEqual({
      kind: "failed",
      message: "Internet connection is required to sign in. Connect to Wi\u2011Fi or mobile data.",
    });
    expect(await loginRequests()).toBe(0);
  });

  it("does not count a sign-in whose session the server then refuses", async () => {
    await stub.fault({ method: "GET", path: "/api/v1/auth/me", status: 401, code: "UNAUTHORIZED" });
    const outcome = await flow.signInWithPassword(FIXTURE_EMAILS.owner, FIXTURE_PASSWORD);
    expect(outcome).toMatchObject({ kind: "failed", code: "SESSION_NOT_CREATED" });
    expect(auth.useAuthStore.getState().status).toBe("unauthenticated");
    expect(auth.isAuthHandoff()).toBe(false);
  }, 30_000);
});

describe("in a browser", () => {
  beforeEach(async () => {
    await stub.reset();
    session = await installBrowserPage(stub);
    await loadModules();
  });

  it("probes for the code step before the cookie sign-in", async () => {
    const cookieSignIn = vi.fn<SignInFlow.CookieSignIn>(async () => ({ ok: true, error: null }));
    const outcome = await flow.signInWithPassword(FIXTURE_EMAILS.partner, FIXTURE_PASSWORD, cookieSignIn);

    expect(outcome.kind).toBe("code-step");
    expect(cookieSignIn).not.toHaveBeenCalled();
    const [probe] = (await stub.requests()).filter((request) => request.path === flow.LOGIN_PATH);
    expect(probe?.body).toMatchObject({ probe: true });
  });

  it("shows refused credentials of the cookie sign-in, and a sign-in without a session as no session", async () => {
    const refused = await flow.signInWithPassword(FIXTURE_EMAILS.owner, FIXTURE_PASSWORD, async () => ({
      ok: false,
      error: "CredentialsSignin",
    }));
    expect(refused).toEqual({ kind: "failed", message: "Email or password is incorrect. Please try again." });

    // The stub has no cookie session: the library says yes, the server never confirms.
    const noSession = await flow.signInWithPassword(FIXTURE_EMAILS.owner, FIXTURE_PASSWORD, async () => ({ ok: true, error: null }));
    expect(noSession).toEqual({
      kind: "failed",
      message: "Sign-in succeeded but your session could not start. Please try again.",
      code: "SESSION_NOT_CREATED",
    });
  });

  it("reports a refused authenticator code as an invalid code", async () => {
    const outcome = await flow.signInWithCode("mfa-token", "123456", async () => ({ ok: false, error: "CredentialsSignin" }));
    expect(outcome).toEqual({ kind: "failed", message: "Invalid authenticator code", code: "INVALID_TOTP" });
  });
});
