// The root providers in Chromium against the export served by the stub: the
// theme is painted before the page's first frame, and the update prompt of the
// shell (fake bridge, installed version 1.0.2) keeps an optional update back
// while a bill is being made.
import type { BrowserContext, Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { newShellContext, postToStub, SHELL_USER_AGENT, useBrowser } from "./browser";

const origin = inject("stubOrigin");

const BILLING_PAGE = "/shop/b/_/invoices/new/";
const OTHER_PAGE = "/dashboard/";
const VERSION_PATH = "/api/v1/app/version";
/** Time for the page to act on an answer it has received; only absences are awaited this way. */
const SETTLE_MS = 1000;

const chrome = useBrowser(origin, { resetAfter: true });

function stub<Data = unknown>(path: string, body?: unknown): Promise<Data> {
  return postToStub<Data>(origin, path, body);
}

interface FirstBodyTheme {
  classes: string;
  colorScheme: string;
}

describe("the theme", () => {
  it.each([
    { case: "a stored dark theme on a light system", stored: "dark", system: "light", theme: "dark" },
    { case: "a stored light theme on a dark system", stored: "light", system: "dark", theme: "light" },
    { case: "no stored theme on a dark system", stored: null, system: "dark", theme: "dark" },
  ] as const)("paints $case as $theme before the body exists", async ({ stored, system, theme }) => {
    chrome.context = await chrome.browser.newContext({ colorScheme: system });
    // Runs before the page's own scripts: presets the storage and notes the
    // html element's classes at the moment the body is first inserted, which
    // is before anything of the page can be painted.
    await chrome.context.addInitScript((preset: string | null) => {
      if (preset === null) localStorage.removeItem("tv-theme");
      else localStorage.setItem("tv-theme", preset);
      const noted = window as unknown as { __themeAtFirstBody?: { classes: string; colorScheme: string } };
      const observer = new MutationObserver(() => {
        if (!document.body || noted.__themeAtFirstBody) return;
        const root = document.documentElement;
        noted.__themeAtFirstBody = { classes: root.className, colorScheme: root.style.colorScheme };
        observer.disconnect();
      });
      observer.observe(document, { childList: true, subtree: true });
    }, stored);
    const page = await chrome.context.newPage();
    await page.goto(`${origin}/login/`);
    const atFirstBody = await page.evaluate(
      () => (window as unknown as { __themeAtFirstBody?: FirstBodyTheme }).__themeAtFirstBody ?? null,
    );
    expect(atFirstBody).toEqual({ classes: theme, colorScheme: theme });
    // Hydration leaves the boot script's choice in place.
    await page.waitForLoadState("networkidle");
    expect(await page.evaluate(() => document.documentElement.className)).toBe(theme);
  });
});

describe("the update prompt", () => {
  async function publishVersions(latest: string): Promise<void> {
    const info = { latest, minRequired: "1.0.0", notes: "Faster label printing." };
    await stub("/__test/faults", {
      method: "GET",
      path: VERSION_PATH,
      status: 200,
      contentType: "application/json",
      body: JSON.stringify({ data: { desktop: info, android: info } }),
    });
  }

  /** A signed-in shell window: the owner's tokens stored through the fake bridge. */
  async function signedInShell(): Promise<BrowserContext> {
    const tokens = await stub<{ accessToken: string; refreshToken: string; accessExpiresIn: number }>("/__test/tokens", {
      email: "owner@testtraders.test",
    });
    const shell = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
    await shell.addInitScript((issued: typeof tokens) => {
      const bridge = (window as unknown as { __VANTREL__: { core: { invoke: (command: string, args: object) => Promise<unknown> } } })
        .__VANTREL__;
      if (sessionStorage.getItem("tv-e2e-session")) return;
      sessionStorage.setItem("tv-e2e-session", "1");
      const record = { ...issued, accessExpiresAt: Date.now() + issued.accessExpiresIn * 1000 };
      void bridge.core.invoke("save_native_tokens", { payload: JSON.stringify(record) });
    }, tokens);
    return shell;
  }

  async function openAndAwaitCheck(page: Page, path: string): Promise<void> {
    const checked = page.waitForResponse((response) => new URL(response.url()).pathname === VERSION_PATH);
    await page.goto(`${origin}${path}`);
    await checked;
    await page.waitForTimeout(SETTLE_MS);
  }

  /**
   * A page move of the shell (a new page load) after the first check: the
   * version document the window read a moment ago serves it, without a
   * request of its own. Answers how many version requests the page made.
   */
  async function openWithCarriedCheck(page: Page, path: string): Promise<number> {
    let asked = 0;
    const count = (request: { url(): string }) => {
      if (new URL(request.url()).pathname === VERSION_PATH) asked += 1;
    };
    page.on("request", count);
    await page.goto(`${origin}${path}`);
    await page.waitForLoadState("networkidle");
    await page.waitForTimeout(SETTLE_MS);
    page.off("request", count);
    return asked;
  }

  const dialog = (page: Page) => page.getByRole("dialog", { name: "Update available" });

  it("holds an optional update back on a billing page, offers it on the next page, and Later puts that version off", async () => {
    await publishVersions("1.1.0");
    chrome.context = await signedInShell();
    const page = await chrome.context.newPage();

    await openAndAwaitCheck(page, BILLING_PAGE);
    expect(await dialog(page).count()).toBe(0);

    expect(await openWithCarriedCheck(page, OTHER_PAGE)).toBe(0);
    await expect.poll(() => dialog(page).count()).toBe(1);
    const text = await dialog(page).innerText();
    expect(text).toContain("Vantrel 1.1.0 is available. You are on 1.0.2.");
    expect(text).toContain("Faster label printing.");
    expect(await dialog(page).getByRole("button").allInnerTexts()).toEqual(["Later", "Update now"]);

    await dialog(page).getByRole("button", { name: "Later" }).click();
    await expect.poll(() => dialog(page).count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("tv-update-dismissed"))).toBe("1.1.0");

    expect(await openWithCarriedCheck(page, OTHER_PAGE)).toBe(0);
    expect(await dialog(page).count()).toBe(0);

    // The next version is offered again at the next check that asks the
    // server: here a new window's (clearing the faults keeps the session).
    await fetch(`${origin}/__test/faults`, { method: "DELETE" });
    await publishVersions("1.2.0");
    const next = await chrome.context.newPage();
    await openAndAwaitCheck(next, OTHER_PAGE);
    await expect.poll(() => dialog(next).count()).toBe(1);
  });

  it("stays silent in a plain browser", async () => {
    await publishVersions("1.1.0");
    chrome.context = await chrome.browser.newContext();
    const page = await chrome.context.newPage();
    await page.goto(`${origin}${OTHER_PAGE}`);
    await page.waitForLoadState("networkidle");
    await page.waitForTimeout(SETTLE_MS);
    expect(await dialog(page).count()).toBe(0);
  });
});
