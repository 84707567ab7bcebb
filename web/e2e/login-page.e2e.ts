// The login page of the export, served by the stub server, in Chromium: as a
// plain browser page and as a page of the desktop shell (the fake bridge).
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from "vitest";

import { buildHostProbe, fakeShellCalls, launchChromium, newShellContext, SHELL_USER_AGENT } from "./browser";
import type { HostProbe, HostReport } from "./host-probe";

const origin = inject("stubOrigin");

let browser: Browser;
let probeScript: string;
let context: BrowserContext | null = null;

beforeAll(async () => {
  [browser, probeScript] = await Promise.all([launchChromium(), buildHostProbe(origin)]);
});
afterAll(async () => {
  await browser?.close();
});
afterEach(async () => {
  await context?.close();
  context = null;
});

type ProbeWindow = Window & { __hostProbe: HostProbe; __fakeShell: { hang(command: string): void } };

async function openLoginPage(pageContext: BrowserContext): Promise<Page> {
  const page = await pageContext.newPage();
  const response = await page.goto(`${origin}/login/`);
  expect(response?.status()).toBe(200);
  await expect(page.title()).resolves.toContain("Vantrel");
  await page.addScriptTag({ content: probeScript });
  return page;
}

function report(page: Page): Promise<HostReport> {
  return page.evaluate(() => (window as unknown as ProbeWindow).__hostProbe.report());
}

describe("the login page", () => {
  it("is a plain browser page without the shell's bridge", async () => {
    context = await browser.newContext();
    const page = await openLoginPage(context);
    expect(await report(page)).toEqual({
      isShellRuntime: false,
      isCapacitorNative: false,
      isNativeShell: false,
      isStaticExportHost: false,
      hasShellInvoke: false,
      healthUrl: "/api/v1/health",
    });
    expect(await page.evaluate(() => (window as unknown as ProbeWindow).__hostProbe.invoke("list_printers"))).toBeNull();
  });

  it("is a shell page with the bridge, and reaches the shell's commands", async () => {
    context = await newShellContext(browser, { userAgent: SHELL_USER_AGENT });
    const page = await openLoginPage(context);
    expect(await report(page)).toMatchObject({
      isShellRuntime: true,
      isCapacitorNative: false,
      isNativeShell: true,
      hasShellInvoke: true,
    });

    const printers = await page.evaluate(() => (window as unknown as ProbeWindow).__hostProbe.invoke("list_printers"));
    expect(printers).toEqual([
      { name: "Counter Receipt", is_default: true },
      { name: "Godown Labels", is_default: false },
    ]);
    const refused = await page.evaluate(() =>
      (window as unknown as ProbeWindow).__hostProbe.invoke("print_raw_tcp", { host: "10.0.0.5", port: 65536, dataBase64: "" }),
    );
    expect(refused).toBe("rejected: invalid args `port` for command `print_raw_tcp`: invalid type: expected u16");

    const timedOut = await page.evaluate(() => {
      const probeWindow = window as unknown as ProbeWindow;
      probeWindow.__fakeShell.hang("list_printers");
      return probeWindow.__hostProbe.invoke("list_printers", {}, 200);
    });
    expect(timedOut).toBe("rejected: Desktop command timed out (list_printers)");
  });

  it("moves to another embedded page through navigate_bundled_path", async () => {
    context = await newShellContext(browser);
    const page = await openLoginPage(context);
    await Promise.all([
      page.waitForURL(`${origin}/dashboard/index.html`),
      page.evaluate(() => (window as unknown as ProbeWindow).__hostProbe.navigate("/dashboard")),
    ]);
    // Without a session the dashboard, once the shell has said so on each of
    // its tries, sends the visitor on to sign in, by the same command.
    await page.waitForURL(`${origin}/login/index.html?callbackUrl=%2Fdashboard`);
    // The login page has loaded by now, so nothing moves the page while the record is read.
    expect(await fakeShellCalls(page, "navigate_bundled_path")).toEqual([
      { path: "dashboard/index.html" },
      { path: "login/index.html?callbackUrl=%2Fdashboard" },
    ]);
  });

  it("reaches the stub server's API from the page", async () => {
    context = await browser.newContext();
    const page = await openLoginPage(context);
    const health = await page.evaluate(async () => {
      const url = (window as unknown as ProbeWindow).__hostProbe.report().healthUrl;
      const response = await fetch(url);
      return { status: response.status, body: (await response.json()) as { data?: { timestamp?: string } } };
    });
    expect(health.status).toBe(200);
    expect(health.body.data?.timestamp).toMatch(/^\d{4}-/);
  });
});
