// The sign-in page in the desktop shell (the fake bridge) against the stub
// server: a wrong password, the authenticator code step, and a sign-in that
// lands on the session's home route and survives a reload.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { newShellContext, SHELL_USER_AGENT, useBrowser } from "./browser";

const origin = inject("stubOrigin");

const OWNER_EMAIL = "owner@testtraders.test";
const PARTNER_EMAIL = "partner@testtraders.test";
const FIXTURE_PASSWORD = "stub-password-1";
const HOME_URL = `${origin}/dashboard/index.html`;
/** Time for a page to act on something it has received; only absences are awaited this way. */
const SETTLE_MS = 1000;

const chrome = useBrowser(origin);

async function shellPage(path = "/login/"): Promise<Page> {
  chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
  const page = await chrome.context.newPage();
  await page.goto(`${origin}${path}`);
  return page;
}

async function submitPassword(page: Page, email: string, password: string): Promise<void> {
  await page.fill('input[name="email"]', email);
  await page.fill('input[name="password"]', password);
  await page.click('button[type="submit"]');
}

function alertText(page: Page): Promise<string | null> {
  return page.locator('form [role="alert"]').textContent();
}

async function currentTotp(email: string): Promise<string> {
  const response = await fetch(`${origin}/__test/totp?email=${encodeURIComponent(email)}`);
  return ((await response.json()) as { data: { code: string } }).data.code;
}

describe("signing in", () => {
  it("shows a wrong password as the incorrect-credentials text", async () => {
    const page = await shellPage();
    await submitPassword(page, OWNER_EMAIL, "not-the-password");
    expect(await alertText(page)).toBe("Email or password is incorrect. Please try again.");
    expect(page.url()).toBe(`${origin}/login/`);
  });

  it("asks an account with an authenticator for its code, refuses 123, and signs in with the right code", async () => {
    const page = await shellPage();
    await submitPassword(page, PARTNER_EMAIL, FIXTURE_PASSWORD);

    const codeField = page.locator('input[name="totpCode"]');
    await codeField.waitFor();
    expect(await codeField.getAttribute("placeholder")).toBe("000000");
    expect(await page.locator("label", { hasText: "Authenticator code" }).count()).toBe(1);

    await codeField.fill("123");
    await page.click('button[type="submit"]');
    expect(await alertText(page)).toBe("Enter the 6-digit code from Google Authenticator");

    await codeField.fill(await currentTotp(PARTNER_EMAIL));
    await Promise.all([page.waitForURL(HOME_URL), page.click('button[type="submit"]')]);
  });

  it("lands on the home route whatever the address asked for, and stays signed in after a reload", async () => {
    const page = await shellPage(`/login/?callbackUrl=${encodeURIComponent("https://evil.example/dashboard")}`);
    await submitPassword(page, OWNER_EMAIL, FIXTURE_PASSWORD);
    await page.waitForURL(HOME_URL);

    await page.reload();
    await page.waitForLoadState("networkidle");
    await page.waitForTimeout(SETTLE_MS);
    expect(page.url()).toBe(HOME_URL);

    // The sign-in page sees the session that survived and moves on by itself.
    // Waited for after the sign-in page has loaded: waiting alongside the
    // navigation would match the home address the page is still on.
    await page.goto(`${origin}/login/`);
    await page.waitForURL(HOME_URL);
    await page.waitForLoadState("load");
    const tokens = await page.evaluate(() =>
      (window as unknown as { __fakeShell: { state(): { tokens: string | null } } }).__fakeShell.state().tokens,
    );
    expect(JSON.parse(String(tokens))).toMatchObject({ accessToken: expect.any(String) });
  });
});
