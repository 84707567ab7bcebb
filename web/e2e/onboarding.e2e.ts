// A new account's way in, in the desktop shell (the fake bridge) against the
// stub server: the onboarding wizard creates the first organisation, and an
// invitation link survives the detour through the sign-in page.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { newShellContext, SHELL_USER_AGENT, useBrowser } from "./browser";

const origin = inject("stubOrigin");

const PASSWORD = "Founder9x";
/** The stub's invitation of an accountant to Test Traders. */
const INVITE = { token: "inv-tt-accountant-7c41d2", email: "accountant@testtraders.test" };

const chrome = useBrowser(origin);

async function registerAccount(email: string, inviteToken?: string): Promise<void> {
  const response = await fetch(`${origin}/api/v1/auth/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ name: "Meera Joshi", email, password: PASSWORD, ...(inviteToken ? { inviteToken } : {}) }),
  });
  expect(response.status).toBe(201);
}

async function shellPage(path: string): Promise<Page> {
  chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
  const page = await chrome.context.newPage();
  await page.goto(`${origin}${path}`);
  return page;
}

async function signIn(page: Page, email: string): Promise<void> {
  await page.fill('input[name="email"]', email);
  await page.fill('input[name="password"]', PASSWORD);
  await page.click('button[type="submit"]');
}

describe("a new account", () => {
  it("creates its organisation through the five steps and opens the dashboard for setup", async () => {
    await registerAccount("meera@example.test");
    const page = await shellPage(`/login/?callbackUrl=${encodeURIComponent("/onboarding")}`);
    await Promise.all([page.waitForURL(`${origin}/onboarding/index.html`), signIn(page, "meera@example.test")]);

    // The wizard's own heading comes from the message catalogue, which loads with this page alone.
    await page.getByRole("heading", { name: "Set up your organization" }).waitFor();
    const next = page.getByRole("button", { name: "Next", exact: true });
    await next.click();
    await expect(page.locator("#onboarding-name-problem").textContent()).resolves.toBe("Please fill in organization name");
    await page.fill('input[name="name"]', "Joshi Spares");
    await next.click();

    await page.getByRole("radio", { name: "No" }).click();
    await next.click();
    await next.click();
    await next.click();
    await expect(page.locator("dd").first().textContent()).resolves.toBe("Joshi Spares");
    await Promise.all([
      page.waitForURL(`${origin}/dashboard/index.html?setup=1`),
      page.getByRole("button", { name: "Create organization" }).click(),
    ]);
  });

  it("accepts an invitation after signing in from its link", async () => {
    await registerAccount(INVITE.email, INVITE.token);
    const page = await shellPage(`/invite/_/?nativeId=${INVITE.token}`);
    await page.getByRole("heading", { name: "Organization invitation" }).waitFor();

    await Promise.all([page.waitForURL(/\/login\/index\.html\?/), page.getByRole("link", { name: "Sign in to accept" }).click()]);
    await Promise.all([page.waitForURL(`${origin}/invite/_/index.html?nativeId=${INVITE.token}`), signIn(page, INVITE.email)]);

    await Promise.all([page.waitForURL(`${origin}/dashboard/index.html`), page.getByRole("button", { name: "Accept invitation" }).click()]);
  });
});
