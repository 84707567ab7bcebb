// Keyboard shortcuts, the command palette and the cashier-mode exit PIN in
// the signed-in frame, in Chromium as the desktop shell (fake bridge) against
// the stub server.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { postToStub, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");

const OWNER_EMAIL = "owner@testtraders.test";
const FIXTURE_PASSWORD = "stub-password-1";
const TEST_TRADERS_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const DASHBOARD_URL = `${origin}/dashboard/index.html`;
const PIN_PATH = "/api/v1/shop/cashier-mode/exit-pin";
const COUNTER_PAGE = /\/shop\/b\/_\/invoices\/new\/(index\.html)?$/;
/** Time for the page to act on a key or an answer; only absences are awaited this way. */
const SETTLE_MS = 1000;

const chrome = useBrowser(origin, { resetAfter: true });

function testSurface<Data = unknown>(path: string, body?: unknown): Promise<Data> {
  return postToStub<Data>(origin, `/__test${path}`, body);
}

function signedInPage(): Promise<Page> {
  return signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
}

/** Waits for the frame's top bar; its key handlers load just after it. */
async function frameReady(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Search…" }).first().waitFor({ state: "visible" });
}

/** Presses a key until `done` holds, for handlers that are still loading when the frame shows. */
async function pressUntil(page: Page, key: string, done: () => Promise<boolean>): Promise<void> {
  for (let attempt = 0; attempt < 20; attempt += 1) {
    await page.keyboard.press(key);
    await page.waitForTimeout(250);
    if (await done()) return;
  }
  throw new Error(`${key} never took effect`);
}

describe("keyboard shortcuts", () => {
  it("G then D goes to the dashboard", async () => {
    const page = await signedInPage();
    await page.goto(`${origin}/settings/profile/`);
    await frameReady(page);
    const panel = page.getByTestId("shortcut-leader-panel");
    await pressUntil(page, "g", async () => (await panel.count()) > 0);
    await expect(panel.textContent()).resolves.toContain("Go to…");
    await Promise.all([page.waitForURL(DASHBOARD_URL), page.keyboard.press("d")]);
  });

  it("Ctrl+K opens the palette even from inside a text field, where G does nothing", async () => {
    const page = await signedInPage();
    await frameReady(page);
    // The key handlers are up once G outside a field starts a sequence; Escape drops it again.
    const panel = page.getByTestId("shortcut-leader-panel");
    await pressUntil(page, "g", async () => (await panel.count()) > 0);
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
    await page.evaluate(() => {
      const field = document.createElement("input");
      field.id = "e2e-text-field";
      document.body.appendChild(field);
      field.focus();
    });
    await page.keyboard.press("g");
    await page.waitForTimeout(SETTLE_MS);
    expect(await panel.count()).toBe(0);
    expect(await page.inputValue("#e2e-text-field")).toBe("g");

    const search = page.getByPlaceholder("Search or jump to…");
    await pressUntil(page, "Control+k", async () => (await search.count()) > 0);
    await search.waitFor({ state: "visible" });
    await search.fill("dash");
    await expect(page.getByRole("option").first().textContent()).resolves.toBe("Dashboard");
  });
});

describe("cashier mode", () => {
  it("keeps the counter locked after a wrong exit PIN", async () => {
    await testSurface("/organization", {
      businessType: "SHOPKEEPER",
      enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
    });
    const { accessToken } = await testSurface<{ accessToken: string }>("/tokens", { email: OWNER_EMAIL });
    const created = await fetch(`${origin}${PIN_PATH}`, {
      method: "PUT",
      headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": TEST_TRADERS_ID },
      body: JSON.stringify({ pin: "2468" }),
    });
    expect(created.status).toBe(200);

    const page = await signedInPage();
    await frameReady(page);
    // On a loaded machine the counter's first load may be cut short by a
    // second move to it, which fails a wait for the navigation itself: the
    // address is what counts here, and the banner below proves the page.
    await page.getByRole("switch", { name: "Enter cashier mode" }).first().click();
    await expect.poll(() => page.url(), { timeout: 30_000 }).toMatch(COUNTER_PAGE);
    const banner = page.getByTestId("cashier-banner");
    await expect(banner.textContent()).resolves.toContain("Owner cashier mode — counter tools only.");

    await banner.getByRole("button", { name: "Exit to full shop" }).click();
    const dialog = page.getByRole("dialog");
    // The dialog first checks whether a PIN is set ("Cashier mode PIN"); a loaded machine may still be checking.
    await dialog.getByRole("heading", { name: "Enter PIN to exit cashier mode" }).waitFor();
    await dialog.getByLabel("PIN", { exact: true }).fill("1357");
    await dialog.getByRole("button", { name: "Exit" }).click();
    await expect(dialog.getByRole("alert").textContent()).resolves.toBe("Incorrect PIN.");

    // Still locked: the preview stays on and the dashboard sends the owner back to the counter.
    expect(await page.evaluate(() => localStorage.getItem("tv-cashier-preview"))).toBe("1");
    expect(page.url()).toMatch(COUNTER_PAGE);
    await page.goto(`${origin}/dashboard/`);
    await page.waitForURL(COUNTER_PAGE);
    await expect(page.getByTestId("cashier-banner").textContent()).resolves.toContain("Owner cashier mode");
  });
});
