// A relaunch of the desktop program in Chromium against the stub server, with
// the fake shell: the program opens the sign-in page, and with a session on
// the device the page goes on to the dashboard without ever painting the
// sign-in page (the app's loading outline stands in for it until the session
// is known); without one the form is painted at once.
import type { BrowserContext, Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { FIXTURE_PASSWORD, OWNER_EMAIL } from "./bill-page";
import { newShellContext, SHELL_USER_AGENT, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin);
const LOGIN_URL = `${origin}/login/`;
const DASHBOARD_URL = `${origin}/dashboard/index.html`;
const PAINTED_KEY = "test.login-form-painted";
const FRAME_PAINTED_KEY = "test.sign-in-frame-painted";
const OUTLINE_PAINTED_KEY = "test.loading-outline-painted";

/**
 * Before every frame the page paints (and once the document is parsed), notes
 * in session storage whether the sign-in form was there to be seen: in the
 * document, laid out, and not hidden. Installed before the page's own scripts.
 */
async function watchForLoginForm(context: BrowserContext): Promise<void> {
  await context.addInitScript((keys: { form: string; frame: string; outline: string }) => {
    const seen = (element: HTMLElement | null): boolean =>
      element !== null && element.getClientRects().length > 0 && getComputedStyle(element).visibility === "visible";
    const check = (): void => {
      if (seen(document.querySelector<HTMLElement>('input[name="password"]'))) sessionStorage.setItem(keys.form, "true");
      // The sign-in page's own frame (its brand panel), and the app's loading outline standing in for it.
      if (seen(document.querySelector<HTMLElement>("[data-auth-frame] h1, [data-auth-frame] p"))) sessionStorage.setItem(keys.frame, "true");
      if (seen(document.querySelector<HTMLElement>('[data-session-resume-outline] [aria-busy="true"]'))) sessionStorage.setItem(keys.outline, "true");
    };
    const everyFrame = (): void => {
      check();
      requestAnimationFrame(everyFrame);
    };
    requestAnimationFrame(everyFrame);
    document.addEventListener("DOMContentLoaded", check);
  }, { form: PAINTED_KEY, frame: FRAME_PAINTED_KEY, outline: OUTLINE_PAINTED_KEY });
}

async function relaunch(page: Page): Promise<void> {
  await page.evaluate((keys) => keys.forEach((key) => sessionStorage.removeItem(key)), [PAINTED_KEY, FRAME_PAINTED_KEY, OUTLINE_PAINTED_KEY]);
  // The program starts on the sign-in page, as a new document.
  await page.goto(LOGIN_URL);
}

const painted = (page: Page, key: string) => page.evaluate((seenKey) => sessionStorage.getItem(seenKey) === "true", key);
const formPainted = (page: Page) => painted(page, PAINTED_KEY);

describe("a relaunch of the desktop program", () => {
  it("goes to the dashboard without painting the sign-in form when the device holds a session", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await watchForLoginForm(chrome.context!);
    for (let launch = 0; launch < 3; launch += 1) {
      await relaunch(page);
      await page.waitForURL(DASHBOARD_URL, { timeout: 30_000 });
      await page.locator("main").first().waitFor({ state: "visible" });
      expect(await formPainted(page), `launch ${launch + 1}`).toBe(false);
      // Until the session is known the app's loading outline shows, never the sign-in page around a hidden form.
      expect(await painted(page, FRAME_PAINTED_KEY), `launch ${launch + 1}: the sign-in page`).toBe(false);
      expect(await painted(page, OUTLINE_PAINTED_KEY), `launch ${launch + 1}: the loading outline`).toBe(true);
      expect(await page.evaluate(() => document.documentElement.hasAttribute("data-resuming-session"))).toBe(false);
    }
  }, 120_000);

  it("paints the sign-in form at once without a session, and after the session is gone", async () => {
    chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
    await watchForLoginForm(chrome.context);
    const page = await chrome.context.newPage();
    await page.goto(LOGIN_URL);
    await page.locator('input[name="password"]').waitFor({ state: "visible" });
    await expect.poll(() => formPainted(page)).toBe(true);

    // A device whose stored session no longer starts (tokens gone, the cached
    // display left behind) shows the form once that is known.
    await page.evaluate(() => localStorage.setItem("vantrel.native.display-cache.v1", JSON.stringify({ cachedAt: new Date().toISOString(), activeOrganizationId: null })));
    await relaunch(page);
    await expect.poll(() => formPainted(page), { timeout: 20_000 }).toBe(true);
    expect(page.url()).toContain("/login");
  }, 120_000);
});
