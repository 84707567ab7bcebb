// Chromium for browser tests, the fake shell bridge, and the host probe.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { build } from "vite";
import { afterAll, afterEach, beforeAll, beforeEach, inject } from "vitest";

import { workerStubOrigin } from "./worker-origin";

const e2eDir = fileURLToPath(new URL(".", import.meta.url));
const webRoot = path.resolve(e2eDir, "..");

// Debian's headless shell of the same Chromium: it draws and runs pages as the
// browser does, without the browser's window machinery, and a test costs
// about 40% less CPU in it.
export const CHROMIUM_PATH = "/usr/bin/chromium-headless-shell";

/**
 * This worker's Chromium connects to the worker's own stub for the origin
 * compiled into the export, which every page and test uses (see
 * e2e/worker-stub.ts): files running side by side each reach their own stub.
 */
function serverOriginArgs(): string[] {
  const exportOrigin = new URL(inject("exportOrigin"));
  const own = new URL(workerStubOrigin());
  if (exportOrigin.host === own.host) return [];
  return [`--host-resolver-rules=MAP ${exportOrigin.host} ${own.host}`];
}

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  ...serverOriginArgs(),
];

export const FAKE_BRIDGE_SCRIPT = path.join(e2eDir, "fake-bridge.js");

/** The user agent of the shell's window. */
export const SHELL_USER_AGENT =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 WholesaleVantrelNative/Windows";

export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS });
}

// The files a worker runs one after another share one Chromium: starting one
// costs about five CPU-seconds, and each file closes every context it opened,
// so no page of one file outlives it. A Chromium that has gone away is
// started again for the next file.
let workerChromium: Promise<Browser> | null = null;

/** The worker's Chromium, started on first use. */
export async function sharedChromium(): Promise<Browser> {
  if (workerChromium) {
    const running = await workerChromium.catch(() => null);
    if (running?.isConnected()) return running;
  }
  workerChromium = launchChromium();
  return workerChromium;
}

/** Closes every context (and so every page) a file opened in a shared Chromium. */
export async function closeContextsOf(browser: Browser | undefined): Promise<void> {
  if (!browser?.isConnected()) return;
  await Promise.all(browser.contexts().map((context) => context.close()));
}

/** A browser context whose pages all carry the fake shell bridge. */
export async function newShellContext(browser: Browser, options: { userAgent?: string } = {}): Promise<BrowserContext> {
  const context = await browser.newContext(options.userAgent ? { userAgent: options.userAgent } : {});
  await context.addInitScript({ path: FAKE_BRIDGE_SCRIPT });
  return context;
}

/** A native command the page sent to the fake shell bridge. */
interface FakeShellCall {
  command: string;
  args: Record<string, unknown>;
}

/** The arguments of every call of `command` the page has sent to the fake shell bridge, oldest first. */
export function fakeShellCalls(page: Page, command: string): Promise<Array<Record<string, unknown>>> {
  return page.evaluate(
    (name) =>
      (window as unknown as { __fakeShell: { calls(): FakeShellCall[] } }).__fakeShell
        .calls()
        .filter((call) => call.command === name)
        .map((call) => call.args),
    command,
  );
}

/** One classic script of the given probe entry, built from the application's own modules. */
async function buildProbe(entry: string, name: string, define: Record<string, string>): Promise<string> {
  const result = await build({
    configFile: false,
    root: webRoot,
    logLevel: "warn",
    resolve: { alias: { "@": webRoot } },
    define,
    build: {
      write: false,
      minify: false,
      emptyOutDir: false,
      // The components' "use client" markers mean nothing in a plain bundle.
      rollupOptions: {
        onwarn(warning, warn) {
          if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
        },
      },
      lib: { entry: path.join(e2eDir, entry), formats: ["iife"], name, fileName: name },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  for (const output of outputs) {
    if ("output" in output) {
      const chunk = output.output.find((file) => file.type === "chunk");
      if (chunk && chunk.type === "chunk") return chunk.code;
    }
  }
  throw new Error(`the ${entry} bundle came out empty`);
}

/**
 * The host probe as one classic script, built from the application's own
 * modules with the server origin the export was built with.
 */
export function buildHostProbe(serverOrigin: string): Promise<string> {
  return buildProbe("host-probe.ts", "hostProbeBundle", {
    "process.env.NEXT_PUBLIC_SERVER_ORIGIN": JSON.stringify(serverOrigin),
  });
}

/** The session probe (bootstrap and local sales through the session store) as one classic script. */
export function buildSessionProbe(serverOrigin: string): Promise<string> {
  return buildProbe("session-probe.ts", "sessionProbeBundle", {
    "process.env.NEXT_PUBLIC_SERVER_ORIGIN": JSON.stringify(serverOrigin),
    // React (under the session store) reads NODE_ENV, which no page defines.
    "process.env.NODE_ENV": JSON.stringify("production"),
  });
}

/** The card machine probe (the settings editor mounted on a signed-in page) as one classic script. */
export function buildCardMachineProbe(serverOrigin: string): Promise<string> {
  return buildProbe("card-machine-probe.ts", "cardMachineProbeBundle", {
    "process.env.NEXT_PUBLIC_SERVER_ORIGIN": JSON.stringify(serverOrigin),
    // Under the test runner the bundler compiles JSX for development; React must match.
    "process.env.NODE_ENV": JSON.stringify("development"),
  });
}

/** The invoice probe (codes, barcodes and the GST A4 form drawn in the page) as one classic script. */
export function buildInvoiceProbe(): Promise<string> {
  return buildProbe("invoice-probe.ts", "invoiceProbeBundle", {
    // Under the test runner the bundler compiles JSX for development; React must match.
    "process.env.NODE_ENV": JSON.stringify("development"),
    "process.env": "{}",
  });
}

/** The receipt probe (both thermal renderers run in the page) as one classic script. */
export function buildReceiptProbe(): Promise<string> {
  return buildProbe("receipt-probe.ts", "receiptProbeBundle", {
    "process.env.NODE_ENV": JSON.stringify("development"),
    "process.env": "{}",
  });
}

/** The print probe (the bill screens' print entry over a recording shell bridge) as one classic script. */
export function buildPrintProbe(): Promise<string> {
  return buildProbe("print-probe.ts", "printProbeBundle", {
    "process.env.NODE_ENV": JSON.stringify("development"),
    "process.env": "{}",
  });
}

/** The invoice settings preview probe (the shop tab beside its live preview) as one classic script. */
export function buildSettingsPreviewProbe(): Promise<string> {
  return buildProbe("settings-preview-probe.ts", "settingsPreviewProbeBundle", {
    "process.env.NODE_ENV": JSON.stringify("production"),
    "process.env": "{}",
  });
}

/** The stylesheets of the built export (web/out), so a page lays bills out as the app does; none when it is not built. */
export function exportStylesheets(): string[] {
  const root = path.join(webRoot, "out", "_next", "static");
  try {
    return readdirSync(root, { recursive: true, encoding: "utf8" })
      .filter((name) => name.endsWith(".css"))
      .map((name) => readFileSync(path.join(root, name), "utf8"));
  } catch {
    return [];
  }
}

/** A POST to the stub server (its /__test surface in tests), answering the envelope's data. */
export async function postToStub<Data = unknown>(origin: string, path: string, body?: unknown): Promise<Data> {
  const response = await fetch(`${origin}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body ?? {}),
  });
  if (!response.ok) throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
  return ((await response.json()) as { data: Data }).data;
}

/** The stub's products as it keeps them (its /__test surface); each test names the fields it reads. */
export async function stubProducts<Product>(origin: string): Promise<Product[]> {
  const response = await fetch(`${origin}/__test/products`);
  return ((await response.json()) as { data: { products: Product[] } }).data.products;
}

/** Puts the stub server back to its fixture. */
export async function resetStub(origin: string): Promise<void> {
  await postToStub(origin, "/__test/reset");
}

/** A test file's Chromium and the context of the test that is running. */
export interface TestBrowser {
  readonly browser: Browser;
  /** Closed after the test. */
  context: BrowserContext | null;
}

/**
 * The hooks every browser test file shares: the worker's Chromium, the
 * stub put back to its fixture before each test (before the file's own set-up),
 * and the test's context closed after it, with the stub reset again after
 * that when `resetAfter` is set; the file's contexts are all closed after it.
 */
export function useBrowser(origin: string, options: { resetAfter?: boolean } = {}): TestBrowser {
  let browser: Browser | undefined;
  const use: TestBrowser = {
    get browser() {
      if (!browser) throw new Error("Chromium is used before it has started");
      return browser;
    },
    context: null,
  };
  beforeAll(async () => {
    browser = await sharedChromium();
  });
  afterAll(async () => {
    await closeContextsOf(browser);
  });
  beforeEach(async () => {
    await resetStub(origin);
  });
  afterEach(async () => {
    await use.context?.close();
    use.context = null;
    if (options.resetAfter) await resetStub(origin);
  });
  return use;
}

/**
 * A page of a new shell context (kept as the test's context) signed in
 * through the login page with a fixture password, on the dashboard.
 */
export async function signedInShellPage(use: TestBrowser, origin: string, email: string, password: string): Promise<Page> {
  use.context = await newShellContext(use.browser, { userAgent: SHELL_USER_AGENT });
  const page = await use.context.newPage();
  await page.goto(`${origin}/login/`);
  await page.fill('input[name="email"]', email);
  await page.fill('input[name="password"]', password);
  await Promise.all([page.waitForURL(`${origin}/dashboard/index.html`), page.click('button[type="submit"]')]);
  return page;
}

/** The label probe (template labels, sheets and the designer preview drawn in the page) as one classic script. */
export function buildLabelProbe(): Promise<string> {
  return buildProbe("label-probe.ts", "labelProbeBundle", {
    "process.env.NODE_ENV": JSON.stringify("development"),
    "process.env": "{}",
  });
}

/** Calls of a probe's methods from the test, answered by the page. */
export type ProbeCaller<Probe> = <Name extends keyof Probe & string>(
  name: Name,
  ...args: Probe[Name] extends (...values: infer Args) => unknown ? Args : never
) => Promise<Probe[Name] extends (...values: never[]) => infer Answer ? Awaited<Answer> : never>;

/** A blank page of its own viewport that has loaded a probe bundle, which set `globalName` on the window. */
export async function openProbePage(browser: Browser, bundle: string, globalName: string, styles: readonly string[] = []): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  const pageErrors: string[] = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.setContent("<!doctype html><html><head></head><body></body></html>");
  for (const content of styles) await page.addStyleTag({ content });
  await page.addScriptTag({ content: bundle });
  const loaded = await page.evaluate((name) => name in window, globalName);
  if (!loaded) throw new Error(`the probe ${globalName} did not load: ${pageErrors.join("; ")}`);
  return page;
}

/** A test file's Chromium with its probe page, and the calls of the probe's methods. */
export interface ProbePage<Probe> {
  readonly browser: Browser;
  readonly page: Page;
  readonly call: ProbeCaller<Probe>;
}

/**
 * The hooks of a test file that runs the application's modules in a blank
 * page: the worker's Chromium, one page that has loaded the probe bundle
 * (its page errors reported when the probe does not load), closed after the file.
 */
export function useProbePage<Probe>(buildBundle: () => Promise<string>, globalName: string): ProbePage<Probe> {
  let browser: Browser | undefined;
  let page: Page | undefined;
  const started = <Value>(value: Value | undefined): Value => {
    if (value === undefined) throw new Error("the probe page is used before it has loaded");
    return value;
  };
  const call = ((name: string, ...args: unknown[]) =>
    started(page).evaluate(
      ([probeName, probeArgs, global]) => {
        const probe = (window as unknown as Record<string, Record<string, (...values: unknown[]) => unknown>>)[global]!;
        return probe[probeName]!(...probeArgs);
      },
      [name, args, globalName] as const,
    )) as ProbeCaller<Probe>;
  beforeAll(async () => {
    const [bundle, launched] = await Promise.all([buildBundle(), sharedChromium()]);
    browser = launched;
    page = await openProbePage(browser, bundle, globalName);
  });
  afterAll(async () => {
    await closeContextsOf(browser);
  });
  return {
    get browser() {
      return started(browser);
    },
    get page() {
      return started(page);
    },
    call,
  };
}
