import { describe, expect, it } from "vitest";

import { addressWithoutPassword, loginQueryAlert, loginTitle, registerHrefFromLogin, signInErrorText } from "./login-page";

const SITE = { origin: "https://vantrel.example", host: "vantrel.example", makerDomain: "orvane.example" };

describe("the address's line", () => {
  it.each([
    { code: "CredentialsSignin", kind: "error", text: "Email or password is incorrect. Please try again." },
    {
      code: "Configuration",
      kind: "warning",
      text: "Google sign-in hit a server setup issue. Check AUTH_URL and Google OAuth redirect URIs, then try again.",
    },
    {
      code: "OAuthAccountNotLinked",
      kind: "warning",
      text: "This email is already registered with a password. Log in with email/password, or use the same Google account after linking.",
    },
    { code: "SomethingNew", kind: "warning", text: "Sign-in failed. Try again or use email/password." },
  ])("shows $code as a(n) $kind", ({ code, kind, text }) => {
    expect(loginQueryAlert(new URLSearchParams({ error: code }), SITE)).toEqual({ kind, message: text });
  });

  it("names the domain, the cookie site or the redirect address where the text needs one", () => {
    expect(signInErrorText("AccessDenied", SITE)).toContain("@orvane.example");
    expect(signInErrorText("Callback", SITE)).toContain("https://vantrel.example/api/auth/callback/google");
    for (const code of ["OAuthSignin", "OAuthCallback", "InvalidCheck"]) expect(signInErrorText(code, SITE)).toContain("vantrel.example");
  });

  it("announces a finished reset, and says nothing without a reason", () => {
    expect(loginQueryAlert(new URLSearchParams("reset=1"), SITE)).toEqual({
      kind: "notice",
      message: "Password updated. Sign in with your new password.",
    });
    expect(loginQueryAlert(new URLSearchParams("callbackUrl=%2Fdashboard"), SITE)).toBeNull();
  });
});

describe("the page's links and title", () => {
  it.each([
    { callbackUrl: "/invite/inv-abc", email: " a@b.co ", href: "/register?invite=inv-abc&email=a%40b.co" },
    { callbackUrl: "/invite/_/?nativeId=inv-abc", email: "", href: "/register?invite=inv-abc" },
    { callbackUrl: "/dashboard", email: "", href: "/register" },
    { callbackUrl: "https://evil.example/invite/x", email: "", href: "/register" },
  ])("registration from callback $callbackUrl is $href", ({ callbackUrl, email, href }) => {
    expect(registerHrefFromLogin(callbackUrl, email)).toBe(href);
  });

  it("titles the page for the warehouse app", () => {
    expect([loginTitle(true), loginTitle(false)]).toEqual(["Vantrel", "Sign in"]);
  });

  it("takes a password out of the address and leaves other addresses alone", () => {
    expect(addressWithoutPassword("https://vantrel.example/login/?email=a%40b.co&password=secret#x")).toBe(
      "/login/?email=a%40b.co#x",
    );
    expect(addressWithoutPassword("https://vantrel.example/login/?email=a%40b.co")).toBeNull();
  });
});
