// Signing in inside the desktop shell (the fake bridge) against the stub
// server: the session survives a reload through the shell's token file, and
// the shop's local data comes back from the shell's snapshot after the
// webview's IndexedDB is wiped.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";

import { buildSessionProbe, launchChromium, newShellContext, resetStub, SHELL_USER_AGENT } from "./browser";
import type { SessionProbe, SessionReport } from "./session-probe";

const origin = inject("stubOrigin");

const OWNER_EMAIL = "owner@testtraders.test";
const FIXTURE_PASSWORD = "stub-password-1";
const TEST_TRADERS_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const LOCAL_DB_NAME = "tovani-local-shop";
const DASHBOARD_URL = `${origin}/dashboard/index.html`;

type ProbeWindow = Window & {
  __sessionProbe: SessionProbe;
  __fakeShell: {
    state(): { tokens: string | null; shopDbs: Record<string, string> };
    calls(): Array<{ command: string; args: Record<string, unknown> }>;
  };
};

let browser: Browser;
let probeScript: string;
let context: BrowserContext | null = null;

beforeAll(async () => {
  [browser, probeScript] = await Promise.all([launchChromium(), buildSessionProbe(origin)]);
});
afterAll(async () => {
  await browser?.close();
});
beforeEach(async () => {
  await resetStub(origin);
});
afterEach(async () => {
  await context?.close();
  context = null;
});

async function withProbe(page: Page): Promise<Page> {
  await page.addScriptTag({ content: probeScript });
  return page;
}

function shellState(page: Page) {
  return page.evaluate(() => (window as unknown as ProbeWindow).__fakeShell.state());
}

function bootstrapInPage(page: Page): Promise<SessionReport> {
  return page.evaluate(() => (window as unknown as ProbeWindow).__sessionProbe.bootstrap());
}

async function signIn(page: Page): Promise<void> {
  await page.goto(`${origin}/login/`);
  await page.fill('input[name="email"]', OWNER_EMAIL);
  await page.fill('input[name="password"]', FIXTURE_PASSWORD);
  await Promise.all([page.waitForURL(DASHBOARD_URL), page.click('button[type="submit"]')]);
}

describe("the desktop session", () => {
  it("signs in, and is still signed in after a reload, with the tokens only in the shell's file", async () => {
    context = await newShellContext(browser, { userAgent: SHELL_USER_AGENT });
    const page = await context.newPage();
    await signIn(page);

    const stored = await shellState(page);
    expect(JSON.parse(String(stored.tokens))).toMatchObject({ accessToken: expect.any(String), accessExpiresAt: expect.any(Number) });
    expect(await page.evaluate(() => localStorage.getItem("vantrel.native.tokens"))).toBeNull();

    await page.reload();
    await withProbe(page);
    expect(await bootstrapInPage(page)).toEqual({
      status: "authenticated",
      sessionVerified: true,
      activeOrganizationId: TEST_TRADERS_ID,
      userEmail: OWNER_EMAIL,
      hasTokens: true,
    });

    // The sign-in page sees the stored session and moves on by itself.
    await Promise.all([page.waitForURL(DASHBOARD_URL), page.goto(`${origin}/login/`)]);
    // Read through the context: the dashboard may still be settling its own
    // address, which would tear down a page-side read mid-way.
    const { origins } = await context.storageState();
    expect(origins.flatMap((entry) => entry.localStorage).filter((item) => item.name === "vantrel.native.tokens")).toEqual([]);
  });

  it("shows the server's refusal of a wrong password", async () => {
    context = await newShellContext(browser, { userAgent: SHELL_USER_AGENT });
    const page = await context.newPage();
    await page.goto(`${origin}/login/`);
    await page.fill('input[name="email"]', OWNER_EMAIL);
    await page.fill('input[name="password"]', "not-the-password");
    await page.click('button[type="submit"]');
    await expect(page.locator('form [role="alert"]').textContent()).resolves.toBe(
      "Email or password is incorrect. Please try again.",
    );
    expect((await shellState(page)).tokens).toBeNull();
  });

  it("restores the local store from the shell's snapshot after IndexedDB is cleared", async () => {
    context = await newShellContext(browser, { userAgent: SHELL_USER_AGENT });
    const page = await context.newPage();
    await signIn(page);
    await withProbe(page);
    await bootstrapInPage(page);

    await page.evaluate(
      ([orgId]) => (window as unknown as ProbeWindow).__sessionProbe.writeSale(orgId as string, "e2e-sale-1"),
      [TEST_TRADERS_ID],
    );
    expect(Object.keys((await shellState(page)).shopDbs)).toEqual([TEST_TRADERS_ID]);

    // A page of the origin where the application does not run holds no
    // connection, so the database can really go, and nothing but the probe
    // opens it again (the application would, on its own time, with a copy of
    // the store's code apart from the probe's).
    await page.goto(`${origin}/server-origin.txt`);
    const deleted = await page.evaluate(
      (name) =>
        new Promise<string>((resolve) => {
          const request = indexedDB.deleteDatabase(name);
          request.onsuccess = () => resolve("deleted");
          request.onerror = () => resolve("error");
          request.onblocked = () => resolve("blocked");
        }),
      LOCAL_DB_NAME,
    );
    expect(deleted).toBe("deleted");
    expect(await page.evaluate(async () => (await indexedDB.databases()).map((db) => db.name))).not.toContain(LOCAL_DB_NAME);

    await withProbe(page);
    const restored = await page.evaluate(
      ([orgId]) => (window as unknown as ProbeWindow).__sessionProbe.saleIds(orgId as string),
      [TEST_TRADERS_ID],
    );
    expect(restored).toEqual(["e2e-sale-1"]);
    const loads = (await page.evaluate(() => (window as unknown as ProbeWindow).__fakeShell.calls())).filter(
      (call) => call.command === "load_shop_db",
    );
    expect(loads.at(-1)?.args).toEqual({ orgId: TEST_TRADERS_ID });
  });
});
