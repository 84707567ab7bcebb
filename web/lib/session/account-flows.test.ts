// Registration, password reset and e-mail verification against the stub
// server, which keeps the mails it would have sent.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installShellPage } from "@/tests/support/session-page";
import { FIXTURE_EMAILS, FIXTURE_PASSWORD, useStub } from "@/tests/support/stub-server";

import { isAwaitingVerification, ONBOARDING_FIXTURE, sentMailOf } from "../../../stub-server/src/routes/onboarding-invites";
import type * as AccountFlows from "./account-flows";
import type * as SignInFlow from "./sign-in-flow";

const stub = useStub();
let accounts: typeof AccountFlows;
let signIn: typeof SignInFlow;

const NEW_EMAIL = "new.buyer@example.test";
const NEW_PASSWORD = "Wholesale9";

function registration(changes: Partial<AccountFlows.RegistrationInput> = {}): AccountFlows.RegistrationInput {
  return { name: "Kiran Rao", email: NEW_EMAIL, phone: "", password: NEW_PASSWORD, acceptedTerms: true, inviteToken: null, ...changes };
}

function lastMail(kind: string) {
  const mail = sentMailOf(stub.server.state).filter((entry) => entry.kind === kind).at(-1);
  if (!mail) throw new Error(`no ${kind} mail was sent`);
  return mail;
}

beforeEach(async () => {
  await installShellPage(stub);
  [accounts, signIn] = await Promise.all([import("./account-flows"), import("./sign-in-flow")]);
});
afterEach(async () => {
  (await import("./auth-store")).useAuthStore.getState().logout();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe("registration", () => {
  it.each([
    { case: "a short name", changes: { name: "K" }, message: "Name must be at least 2 characters" },
    { case: "a bad e-mail", changes: { email: "kiran@" }, message: "Please enter a valid email address" },
    { case: "a landline-like phone", changes: { phone: "5123456789" }, message: "Indian mobile numbers start with 6, 7, 8, or 9" },
    { case: "a weak password", changes: { password: "wholesale9" }, message: "Password must include an uppercase letter" },
    {
      case: "terms not accepted",
      changes: { acceptedTerms: false },
      message: "Please read and accept the Terms of Service and Privacy Policy to continue.",
    },
  ])("refuses $case before asking the server", async ({ changes, message }) => {
    expect(await accounts.register(registration(changes))).toEqual({ ok: false, message });
    expect(await stub.requests()).toEqual([]);
  });

  it("creates the account, asks for the e-mail to be verified, and sends neither a blank phone nor an invitation", async () => {
    expect(await accounts.register(registration({ email: ` ${NEW_EMAIL.toUpperCase()} ` }))).toEqual({
      ok: true,
      message: "Check your email to verify your account before logging in.",
    });
    const [request] = await stub.requests();
    expect(request?.body).toEqual({ name: "Kiran Rao", email: NEW_EMAIL, password: "[redacted]" });
    expect(isAwaitingVerification(stub.server.state, NEW_EMAIL)).toBe(true);

    const mail = lastMail("verify-email");
    expect(mail.to).toBe(NEW_EMAIL);
    expect(await accounts.verifyEmail(mail.token)).toEqual({ ok: true, message: "Email verified successfully!" });
    expect(isAwaitingVerification(stub.server.state, NEW_EMAIL)).toBe(false);
    expect(await accounts.verifyEmail(mail.token)).toEqual({ ok: false, message: "Invalid or expired link. Request a new one below." });
  });

  it("tells an address that is taken in the client's words", async () => {
    expect(await accounts.register(registration({ email: FIXTURE_EMAILS.owner }))).toEqual({
      ok: false,
      message: "This email is already registered. Try signing in or use Forgot password.",
    });
  });

  it("takes an invited address as proven and sends the sign-in on to the invitation", async () => {
    const { token, email } = ONBOARDING_FIXTURE.organizationInvite;
    const outcome = await accounts.register(registration({ email, inviteToken: token }));
    expect(outcome.ok).toBe(true);
    expect(isAwaitingVerification(stub.server.state, email)).toBe(false);
    expect(accounts.loginHrefAfterRegistration(email, token)).toBe(
      `/login?callbackUrl=%2Finvite%2F${token}&email=${encodeURIComponent(email)}`,
    );
  });

  it("resends the verification mail", async () => {
    await accounts.register(registration());
    expect(await accounts.resendVerification(NEW_EMAIL)).toEqual({ ok: true, message: "Verification email sent! Check your inbox." });
    expect(sentMailOf(stub.server.state).filter((mail) => mail.kind === "verify-email")).toHaveLength(2);
    await stub.fault({ path: "/api/v1/auth/resend-verification", drop: true });
    expect(await accounts.resendVerification(NEW_EMAIL)).toEqual({ ok: false, message: "Failed to send email. Check your connection." });
  });
});

describe("password reset", () => {
  it("answers the same for unknown addresses, and a reset link sets the password the next sign-in uses", async () => {
    expect(await accounts.requestPasswordReset("nobody@example.test")).toEqual({
      ok: true,
      message: "If the email exists, a reset link has been sent.",
    });
    expect(sentMailOf(stub.server.state)).toEqual([]);

    await accounts.requestPasswordReset(FIXTURE_EMAILS.owner);
    const link = accounts.resetLinkFromQuery(new URLSearchParams({ token: lastMail("reset-password").token, email: FIXTURE_EMAILS.owner }));
    if (!link) throw new Error("the reset link did not read");

    expect(await accounts.resetPassword(link, "short")).toEqual({
      kind: "invalid-input",
      message: "Password must be at least 8 characters",
    });
    expect(await accounts.resetPassword(link, NEW_PASSWORD)).toEqual({ kind: "updated" });
    expect(accounts.loginHrefAfterReset(FIXTURE_EMAILS.owner)).toBe(`/login?reset=1&email=${encodeURIComponent(FIXTURE_EMAILS.owner)}`);
    expect((await signIn.signInWithPassword(FIXTURE_EMAILS.owner, FIXTURE_PASSWORD)).kind).toBe("failed");
    expect(await signIn.signInWithPassword(FIXTURE_EMAILS.owner, NEW_PASSWORD)).toEqual({ kind: "signed-in" });

    // A link works once.
    expect(await accounts.resetPassword(link, "Another9x")).toEqual({ kind: "invalid-link", message: "Invalid or expired link" });
  });

  it("refuses a link for another address, an expired link, and a link with a part missing", async () => {
    await accounts.requestPasswordReset(FIXTURE_EMAILS.owner);
    const token = lastMail("reset-password").token;
    expect(await accounts.resetPassword({ token, email: FIXTURE_EMAILS.cashier }, NEW_PASSWORD)).toMatchObject({ kind: "invalid-link" });
    await stub.advanceClock(61 * 60_000);
    expect(await accounts.resetPassword({ token, email: FIXTURE_EMAILS.owner }, NEW_PASSWORD)).toMatchObject({ kind: "invalid-link" });
    expect(accounts.resetLinkFromQuery(new URLSearchParams({ token }))).toBeNull();
    expect(accounts.resetLinkFromQuery(new URLSearchParams({ email: FIXTURE_EMAILS.owner }))).toBeNull();
  });

  it("tells a server out of reach apart from a refused request", async () => {
    await stub.fault({ path: "/api/v1/auth/forgot-password", drop: true, times: 1 });
    expect(await accounts.requestPasswordReset(FIXTURE_EMAILS.owner)).toEqual({
      ok: false,
      message: "Could not reach the server. Check your internet connection.",
    });
    await stub.fault({ path: "/api/v1/auth/forgot-password", status: 500 });
    expect(await accounts.requestPasswordReset(FIXTURE_EMAILS.owner)).toEqual({ ok: false, message: "Could not send reset email" });
  });
});
