// The settings pages and the administrators' console in the desktop shell
// (the fake bridge) against the stub server: a module switched on reaches the
// sidebar at once, a non-owner gets a read-only page, a bad invite address
// never reaches the server, a password change keeps the device signed in, and
// the console opens for its administrator only.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { newShellContext, SHELL_USER_AGENT, useBrowser } from "./browser";

const origin = inject("stubOrigin");

const PASSWORD = "stub-password-1";
const OWNER = "owner@testtraders.test";
const PARTNER = "partner@testtraders.test";
const ADMIN = "ops@vantrel.test";

const chrome = useBrowser(origin);

async function signedIn(email: string, path: string, password = PASSWORD): Promise<Page> {
  chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
  const page = await chrome.context.newPage();
  await page.goto(`${origin}/login/?callbackUrl=${encodeURIComponent(path)}`);
  await page.fill('input[name="email"]', email);
  await page.fill('input[name="password"]', password);
  const landed = page.waitForURL((url) => url.pathname.startsWith(path));
  await page.click('button[type="submit"]');
  // The partner's account has the authenticator step.
  const codeField = page.locator('input[name="totpCode"]');
  if (email === PARTNER) {
    await codeField.waitFor();
    const response = await fetch(`${origin}/__test/totp?email=${encodeURIComponent(email)}`);
    await codeField.fill(((await response.json()) as { data: { code: string } }).data.code);
    await page.click('button[type="submit"]');
  }
  await landed;
  return page;
}

async function requestLog(): Promise<Array<{ method: string; path: string }>> {
  const answer = await fetch(`${origin}/__test/requests`);
  const body = (await answer.json()) as { data: { requests: Array<{ method: string; path: string }> } };
  return body.data.requests;
}

describe("settings and console", () => {
  it("shows a module switched on in the sidebar without a reload", async () => {
    await fetch(`${origin}/__test/reset`, { method: "POST" });
    // Test Traders keeps books; this test starts from an organisation without them.
    await fetch(`${origin}/__test/organization`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        enabledModules: {
          staff: true,
          accounts: false,
          ca_pack: false,
          shop_sales: true,
          wholesale_inventory: true,
          wholesale_orders: true,
          wholesale_packaging: true,
          wholesale_reports: true,
          warehouse_ops: true,
        },
      }),
    });
    const page = await signedIn(OWNER, "/settings/organization");
    await page.getByTestId("organization-settings-form").waitFor();
    expect(await page.locator('[data-tour="nav-accounts"]').count()).toBe(0);
    await page.getByTestId("features-row").getByRole("button", { name: "Configure" }).click();
    await page.locator('[data-module="accounts"]').click();
    await page.keyboard.press("Escape");
    await page.getByTestId("organization-footer").getByRole("button", { name: "Save changes" }).click();
    await page.getByText("Organization updated").waitFor();
    await page.locator('[data-tour="nav-accounts"]').first().waitFor();
    // A wholesale business's industry never reads as a retail shop's.
    expect(await page.getByTestId("organization-settings-form").textContent()).not.toContain("General Retail");
    // A rename shows in the top bar and the sidebar at once, without a reload
    // (the brand name was the business's own name, so it follows).
    await page.getByLabel("Business name").fill("Renamed Traders");
    await page.getByTestId("organization-footer").getByRole("button", { name: "Save changes" }).click();
    await expect.poll(() => page.getByTestId("org-switcher").first().textContent()).toContain("Renamed Traders");
    await expect.poll(() => page.locator("aside").first().textContent()).toContain("Renamed Traders");
    expect(await page.locator("aside").first().textContent()).not.toContain("Test Traders");
    await page.context().close();
  });

  it("redirects /settings to the profile and opens every owner page", async () => {
    await fetch(`${origin}/__test/reset`, { method: "POST" });
    const page = await signedIn(OWNER, "/settings");
    await page.waitForURL((url) => url.pathname.startsWith("/settings/profile"));
    await page.getByTestId("profile-page").waitFor();
    const nav = page.getByTestId("settings-nav");
    for (const [label, ready] of [
      ["Shortcuts", page.getByTestId("shortcuts-page")],
      ["Storage & sync", page.getByTestId("storage-page")],
      ["Attendance rules", page.getByText("Staff settings")],
      ["Team members", page.getByText("Invite team member")],
      ["Branches & sharing", page.getByText("Deputy head per branch — shown in the branch switcher.")],
    ] as const) {
      await nav.getByRole("link", { name: label }).click();
      await ready.first().waitFor();
    }
    // Right after an online sign-in the storage page states the period of the ticket just written, and nothing warns of its end.
    await nav.getByRole("link", { name: "Storage & sync" }).click();
    await expect.poll(() => page.getByTestId("storage-page").textContent()).toContain("billing works offline for up to 90 days");
    expect(await page.getByText(/Offline access expires/).count()).toBe(0);
    await page.context().close();
  });

  it("gives a non-owner disabled controls and no footer", async () => {
    await fetch(`${origin}/__test/reset`, { method: "POST" });
    const page = await signedIn(PARTNER, "/settings/organization");
    await page.getByText("Only the owner can edit business settings.").waitFor();
    expect(await page.getByTestId("organization-footer").count()).toBe(0);
    expect(await page.getByLabel("Business name").isDisabled()).toBe(true);
    await page.context().close();
  });

  it("warns about an invalid invite address without a request, and lists a sent invitation as pending until it is accepted", async () => {
    await fetch(`${origin}/__test/reset`, { method: "POST" });
    const page = await signedIn(OWNER, "/settings/members");
    await page.getByText("Invite team member").waitFor();
    await page.fill('input[name="email"]', "not-an-email");
    await page.getByRole("button", { name: "Send invite" }).click();
    await page.locator('[role="alert"]').first().waitFor();
    const log = await requestLog();
    expect(log.some((entry) => entry.method === "POST" && entry.path.endsWith("/members"))).toBe(false);

    const pending = () => page.getByTestId("invitation-row").allTextContents();
    // The stub starts with an invitation to the accountant waiting, without a time limit.
    await expect.poll(pending).toEqual(["accountant@testtraders.testRole: AccountantPending"]);
    // An invitation starts at Partner, the first role offered.
    expect(await page.getByLabel("Role").inputValue()).toBe("PARTNER");
    await page.getByLabel("Role").selectOption("VIEWER");
    await page.fill('input[name="email"]', "new.viewer@example.test");
    await page.getByRole("button", { name: "Send invite" }).click();
    await page.getByText("Invitation email sent!").waitFor();
    await expect.poll(pending).toHaveLength(2);
    expect((await pending())[1]).toMatch(/^new\.viewer@example\.testRole: ViewerInvitation valid until .+Pending$/);

    // The accountant signs up with the invitation and accepts it: a member now, no longer pending.
    const invite = "inv-tt-accountant-7c41d2";
    const registered = await fetch(`${origin}/api/v1/auth/register`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ name: "Meera Joshi", email: "accountant@testtraders.test", password: "Founder9x", inviteToken: invite }),
    });
    expect(registered.status).toBe(201);
    const tokens = (await (await fetch(`${origin}/__test/tokens`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ email: "accountant@testtraders.test" }) })).json()) as { data: { accessToken: string } };
    const accepted = await fetch(`${origin}/api/v1/invite/${invite}/accept`, { method: "POST", headers: { Authorization: `Bearer ${tokens.data.accessToken}`, "Content-Type": "application/json" }, body: "{}" });
    expect(accepted.status).toBe(200);
    await page.reload();
    await expect.poll(pending).toEqual([expect.stringMatching(/^new\.viewer@example\.test/)]);
    expect(await page.getByTestId("member-row").filter({ hasText: "accountant@testtraders.test" }).count()).toBe(1);
    await page.context().close();
  });

  it("changes the password and keeps the device signed in", async () => {
    await fetch(`${origin}/__test/reset`, { method: "POST" });
    const page = await signedIn(OWNER, "/settings/profile");
    await page.getByTestId("profile-page").waitFor();
    await page.fill('input[name="current-password"]', PASSWORD);
    await page.fill('input[name="new-password"]', "brand-new-pass");
    await page.fill('input[name="confirm-password"]', "brand-new-pass");
    await page.getByRole("button", { name: "Update password" }).click();
    await page.getByText("Password updated. Other devices have been signed out.").waitFor();
    await expect(page.inputValue('input[name="new-password"]')).resolves.toBe("");
    await page.reload();
    await page.getByTestId("profile-page").waitFor();
    await page.context().close();
    const login = await fetch(`${origin}/api/v1/auth/login`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ email: OWNER, password: "brand-new-pass" }) });
    expect(login.status).toBe(200);
  });

  it("opens the console for the administrator, down to an organisation", async () => {
    await fetch(`${origin}/__test/reset`, { method: "POST" });
    const page = await signedIn(ADMIN, "/ops");
    await page.getByTestId("ops-overview").waitFor();
    await expect(page.getByTestId("ops-org-count").textContent()).resolves.toBe("2");
    expect(await page.getByRole("link", { name: "Windows" }).count()).toBe(0);
    await page.getByRole("navigation").getByRole("link", { name: "Organizations" }).first().click();
    await page.getByRole("link", { name: "Test Traders" }).first().click();
    await page.getByTestId("ops-organization").waitFor();
    await page.getByText("Vantrel tenant · WHOLESALE").waitFor();
    await page.getByTestId("whatsapp-sender").getByRole("button", { name: "Save WhatsApp config" }).waitFor();
    await page.context().close();
  });

  it("sends a member who is not an administrator from /ops to the dashboard", async () => {
    await fetch(`${origin}/__test/reset`, { method: "POST" });
    const page = await signedIn(OWNER, "/dashboard");
    await page.goto(`${origin}/ops/`);
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));
    await page.context().close();
  });
});
