import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  BROWSER_USER_AGENT,
  installPageHost,
  SHELL_USER_AGENT,
  type PageHostOptions,
  type ShellCommandHandler,
} from "@/tests/support/page-host";

import type * as NativeBridge from "./native-bridge";

const LOOPBACK_SERVER = "http://127.0.0.1:8787";
const SHELL_PAGE = "vantrel://app.localhost/login/index.html";
const INVOICE_UUID = "00112233-4455-6677-8899-aabbccddeeff";
const INVOICE_NATIVE_ID = "ABEiM0RVZneImaq7zN3u_w";

let bridge: typeof NativeBridge;

// The server origin is compiled in when the module loads, so each test loads
// it afresh against the loopback stub address.
beforeEach(async () => {
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", LOOPBACK_SERVER);
  vi.resetModules();
  bridge = await import("./native-bridge");
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

const answersNull: ShellCommandHandler = async () => null;

function inShell(options: Partial<PageHostOptions> = {}) {
  return installPageHost({ url: SHELL_PAGE, userAgent: SHELL_USER_AGENT, shellInvoke: answersNull, ...options });
}

describe("host predicates", () => {
  it.each<[string, PageHostOptions, { shell: boolean; wrapper: boolean }]>([
    ["a plain browser page", { url: "https://shop.example/login/" }, { shell: false, wrapper: false }],
    [
      "a page with the shell's bridge object",
      { url: "http://127.0.0.1:8787/login/", shellInvoke: answersNull },
      { shell: true, wrapper: false },
    ],
    ["a page of the shell's own scheme", { url: SHELL_PAGE }, { shell: true, wrapper: false }],
    ["a page of the shell's host over https", { url: "https://app.localhost/login/" }, { shell: true, wrapper: false }],
    ["a page of the asset host", { url: "http://asset.localhost/login/" }, { shell: true, wrapper: false }],
    [
      "the shell's user agent alone",
      { url: "http://localhost:3000/login/", userAgent: SHELL_USER_AGENT },
      { shell: true, wrapper: false },
    ],
    [
      "the desktop token without the wholesale prefix, any case",
      { url: "http://localhost:3000/", userAgent: `${BROWSER_USER_AGENT} vantrelnative/windows VantrelNative` },
      { shell: true, wrapper: false },
    ],
    [
      "the mark inside another word only",
      { url: "https://shop.example/", userAgent: `${BROWSER_USER_AGENT} XVantrelNative/Windows2` },
      { shell: false, wrapper: false },
    ],
    [
      "the Android wrapper",
      { url: "https://localhost/login/", capacitor: { isNativePlatform: () => true, getPlatform: () => "android" } },
      { shell: false, wrapper: true },
    ],
    [
      "the Android wrapper's web build",
      { url: "https://shop.example/", capacitor: { isNativePlatform: () => false, getPlatform: () => "web" } },
      { shell: false, wrapper: false },
    ],
  ])("%s", (_case, host, expected) => {
    installPageHost(host);
    expect(bridge.isShellRuntime()).toBe(expected.shell);
    expect(bridge.isCapacitorNative()).toBe(expected.wrapper);
    expect(bridge.isNativeShell()).toBe(expected.shell || expected.wrapper);
  });

  it("are all false without a window (server render)", () => {
    expect([bridge.isShellRuntime(), bridge.isCapacitorNative(), bridge.isNativeShell()]).toEqual([false, false, false]);
    expect(bridge.getShellInvoke()).toBeNull();
  });

  it("follow the bridge object when it arrives after the first question", () => {
    installPageHost({ url: "http://127.0.0.1:8787/login/" });
    expect(bridge.isShellRuntime()).toBe(false);
    (window as unknown as Record<string, unknown>).__VANTREL__ = { core: { invoke: answersNull } };
    expect(bridge.isShellRuntime()).toBe(true);
  });
});

describe("scripts served by the program", () => {
  // Code split off a first load may wait for its first use only where the
  // program serves it; over the network it must be fetched while online.
  it.each([
    ["vantrel:", true],
    ["VANTREL:", true],
    ["http:", false],
    ["https:", false],
    ["asset:", false],
  ])("%s: %s", (protocol, served) => {
    expect(bridge.scriptsServedByProgram(protocol)).toBe(served);
  });
});

describe("shellInvoke", () => {
  it("answers null outside the shell without starting a timer", async () => {
    vi.useFakeTimers();
    installPageHost({ url: "https://shop.example/login/" });
    const pending = bridge.shellInvoke("list_printers");
    expect(vi.getTimerCount()).toBe(0);
    await expect(pending).resolves.toBeNull();
  });

  it("rejects with the command's name when the shell does not answer in time, and clears its timer", async () => {
    vi.useFakeTimers();
    inShell({ shellInvoke: () => new Promise<never>(() => undefined) });
    const pending = bridge.shellInvoke("list_printers");
    const outcome = expect(pending).rejects.toThrow("Desktop command timed out (list_printers)");
    await vi.advanceTimersByTimeAsync(29_999);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    expect(vi.getTimerCount()).toBe(0);
  });

  it("honours a caller's own time-out", async () => {
    vi.useFakeTimers();
    inShell({ shellInvoke: () => new Promise<never>(() => undefined) });
    const outcome = expect(bridge.shellInvoke("print_raw_tcp", {}, 15_000)).rejects.toThrow(
      "Desktop command timed out (print_raw_tcp)",
    );
    await vi.advanceTimersByTimeAsync(15_000);
    await outcome;
  });

  it("passes the shell's own error text through unchanged", async () => {
    vi.useFakeTimers();
    inShell({ shellInvoke: async () => Promise.reject('Could not open printer "Counter" (1)') });
    await expect(bridge.shellInvoke("print_raw_spooler", { printerName: "Counter" })).rejects.toBe(
      'Could not open printer "Counter" (1)',
    );
    expect(vi.getTimerCount()).toBe(0);
  });

  it("answers the shell's reply, null included, with the arguments passed on", async () => {
    vi.useFakeTimers();
    const calls: Array<[string, Record<string, unknown>]> = [];
    inShell({
      shellInvoke: async (command, args) => {
        calls.push([command, args]);
        return command === "local_data_dir" ? "/data" : null;
      },
    });
    await expect(bridge.shellInvoke("local_data_dir")).resolves.toBe("/data");
    await expect(bridge.shellInvoke("clear_native_tokens", { extra: 1 })).resolves.toBeNull();
    expect(calls).toEqual([
      ["local_data_dir", {}],
      ["clear_native_tokens", { extra: 1 }],
    ]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("reaches the bridge under its second global name too", async () => {
    const host = installPageHost({ url: SHELL_PAGE });
    const invoke = vi.fn(async () => "/data");
    (window as unknown as Record<string, unknown>).__VANTREL_INTERNALS__ = { invoke };
    expect(host).toBeDefined();
    await expect(bridge.shellInvoke("local_data_dir")).resolves.toBe("/data");
    expect(invoke).toHaveBeenCalledWith("local_data_dir", {});
  });
});

describe("static-export routes", () => {
  it.each([
    [
      "a shop invoice",
      `/shop/b/main/invoices/${INVOICE_UUID}`,
      "",
      { pathname: "/shop/b/_/invoices/_", search: `?nativeId=${INVOICE_NATIVE_ID}` },
    ],
    [
      "an upper-case UUID with a query",
      `/wholesale/orders/${INVOICE_UUID.toUpperCase()}/activity`,
      "?tab=2",
      { pathname: "/wholesale/orders/_/activity", search: `?tab=2&nativeId=${INVOICE_NATIVE_ID}` },
    ],
    ["a branch page", "/shop/b/godown/inventory", "", { pathname: "/shop/b/_/inventory", search: "" }],
    ["a branch root", "/shop/b/main", "?x=1", { pathname: "/shop/b/_", search: "?x=1" }],
    [
      "a query that already names the id",
      `/staff/payslip/${INVOICE_UUID}`,
      "?nativeId=kept",
      { pathname: "/staff/payslip/_", search: "?nativeId=kept" },
    ],
    ["a path without ids", "/settings/storage", "?a=b c&x=%20", { pathname: "/settings/storage", search: "?a=b c&x=%20" }],
    ["a stored route", "/shop/b/_/invoices/_", "?nativeId=abc", { pathname: "/shop/b/_/invoices/_", search: "?nativeId=abc" }],
  ])("stores %s", (_case, pathname, search, expected) => {
    expect(bridge.toStaticExportRoute(pathname, search)).toEqual(expected);
  });

  it.each([
    ["the placeholder with a native id", "_", INVOICE_NATIVE_ID, INVOICE_UUID],
    ["a real id in the route", ` ${INVOICE_UUID} `, null, INVOICE_UUID],
    ["a placeholder with a plain id", "_", " cm1abc ", "cm1abc"],
    ["a non-canonical 22-character id", "_", "ABEiM0RVZneImaq7zN3u_x", "ABEiM0RVZneImaq7zN3u_x"],
  ])("resolveRouteId turns %s back into the id", (_case, param, nativeId, expected) => {
    expect(bridge.resolveRouteId(param, nativeId)).toBe(expected);
  });

  it("resolveRouteId falls back to the page's own path and query", () => {
    installPageHost({ url: `https://shop.example/shop/b/main/invoices/${INVOICE_UUID}/` });
    expect(bridge.resolveRouteId("_")).toBe(INVOICE_UUID);
    vi.unstubAllGlobals();
    installPageHost({ url: `vantrel://app.localhost/shop/b/_/invoices/_/index.html?nativeId=${INVOICE_NATIVE_ID}` });
    expect(bridge.resolveRouteId("_", null)).toBe(INVOICE_UUID);
  });

  it("toStaticExportHref ends the stored path in a slash and keeps the hash", () => {
    expect(bridge.toStaticExportHref(`/shop/b/main/invoices/${INVOICE_UUID}?print=1#top`)).toBe(
      `/shop/b/_/invoices/_/?print=1&nativeId=${INVOICE_NATIVE_ID}#top`,
    );
    expect(bridge.toStaticExportHref("/dashboard")).toBe("/dashboard/");
  });

  it.each(["_", " _ ", "_\t"])("isStaticSegment(%j) is true", (segment) => {
    expect(bridge.isStaticSegment(segment)).toBe(true);
  });

  it("rewriteStaticExportRequest rewrites same-origin requests only", () => {
    const origin = "http://127.0.0.1:8787";
    const path = `/shop/b/main/invoices/${INVOICE_UUID}/index.txt`;
    expect(bridge.rewriteStaticExportRequest(path, origin)).toBe(
      `/shop/b/_/invoices/_/index.txt?nativeId=${INVOICE_NATIVE_ID}`,
    );
    expect(bridge.rewriteStaticExportRequest(`https://other.example${path}`, origin)).toBe(`https://other.example${path}`);
    expect(bridge.rewriteStaticExportRequest("/dashboard/index.txt", origin)).toBe("/dashboard/index.txt");

    const request = new Request(`${origin}${path}`, { method: "POST", headers: { "X-Test": "1" }, body: "x" });
    const rewritten = bridge.rewriteStaticExportRequest(request, origin);
    expect(rewritten).toBeInstanceOf(Request);
    const rebuilt = rewritten as Request;
    expect([rebuilt.url, rebuilt.method, rebuilt.headers.get("X-Test")]).toEqual([
      `${origin}/shop/b/_/invoices/_/index.txt?nativeId=${INVOICE_NATIVE_ID}`,
      "POST",
      "1",
    ]);
  });
});

describe("origins and URLs", () => {
  it.each([
    ["", LOOPBACK_SERVER],
    ["not a url at all ::", LOOPBACK_SERVER],
    ["http://localhost:3000", LOOPBACK_SERVER],
    ["ftp://files.example", LOOPBACK_SERVER],
    ["shop.example", "https://shop.example"],
    ["http://shop.example/", "https://shop.example"],
    ["http://shop.example:8443/path?q=1", "https://shop.example:8443"],
    [" https://shop.example ", "https://shop.example"],
  ])("normalizeServerOrigin(%j) is %s", (text, expected) => {
    expect(bridge.normalizeServerOrigin(text)).toBe(expected);
  });

  const page = (url: string) => {
    const parsed = new URL(url);
    return {
      protocol: parsed.protocol,
      hostname: parsed.hostname,
      port: parsed.port,
      origin: parsed.origin,
      pathname: parsed.pathname,
      search: parsed.search,
    };
  };

  it.each([
    ["the server's own port", "http://127.0.0.1:8787/login/", true],
    ["a development server", "http://localhost:3000/", true],
    ["the second development port", "http://localhost:3001/", true],
    ["another loopback port", "http://127.0.0.1:9000/", false],
    ["the shell's scheme", SHELL_PAGE, false],
    ["a site page", "https://shop.example:8787/", false],
  ])("isDevSameOrigin on %s is %s", (_case, url, expected) => {
    expect(bridge.isDevSameOrigin(page(url))).toBe(expected);
  });

  it("isDevSameOrigin is false whatever the page when the server is not on loopback", async () => {
    vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", "https://api.shop.example");
    vi.resetModules();
    const shipped = await import("./native-bridge");
    expect(shipped.isDevSameOrigin(page("http://localhost:3000/"))).toBe(false);
    installPageHost({ url: SHELL_PAGE, shellInvoke: answersNull });
    expect(shipped.resolveAppFetchUrl("api/v1/health")).toBe("https://api.shop.example/api/v1/health");
  });

  it("aims API requests of the shell's pages at the server and leaves a browser's same-origin", () => {
    inShell();
    expect(bridge.apiOrigin()).toBe(LOOPBACK_SERVER);
    expect(bridge.resolveAppFetchUrl("/api/v1/auth/me")).toBe(`${LOOPBACK_SERVER}/api/v1/auth/me`);
    vi.unstubAllGlobals();
    installPageHost({ url: "https://shop.example/dashboard/" });
    expect(bridge.resolveAppFetchUrl("api/v1/auth/me")).toBe("/api/v1/auth/me");
    expect(bridge.siteUrl("/terms")).toBe("https://shop.example/terms");
  });

  it("nativeFetchInit marks native requests and sends cookies unless told otherwise", () => {
    inShell();
    const init = bridge.nativeFetchInit({ headers: { Accept: "text/plain" }, credentials: "omit" });
    const headers = new Headers(init.headers);
    expect([headers.get("X-Vantrel-Client"), headers.get("Accept"), init.credentials]).toEqual([
      "native",
      "text/plain",
      "omit",
    ]);
    vi.unstubAllGlobals();
    installPageHost({ url: "https://shop.example/" });
    const browserInit = bridge.nativeFetchInit();
    expect([new Headers(browserInit.headers).has("X-Vantrel-Client"), browserInit.credentials]).toEqual([false, "include"]);
  });

  it.each([
    ["/api/v1/shop/inventory?q=1", true],
    ["/api/v1/staff", true],
    ["/api/v1/staff/attendance", true],
    ["/api/v1/sync/pull", true],
    ["/api/v1/auth/me", false],
    ["/api/v1/organizations/list?x=/api/v1/shop/", false],
  ])("isLocalApiReadPath(%j) is %s", (path, expected) => {
    expect(bridge.isLocalApiReadPath(path)).toBe(expected);
  });
});

describe("page moves", () => {
  it.each([
    [`/shop/b/main/invoices/${INVOICE_UUID}`, "", `shop/b/_/invoices/_/index.html?nativeId=${INVOICE_NATIVE_ID}`],
    ["/dashboard/", "?tab=1", "dashboard/index.html?tab=1"],
    ["/", "", "index.html"],
  ])("navigateBundledPath(%j) asks the shell for %s", async (path, query, expected) => {
    const calls: Array<[string, Record<string, unknown>]> = [];
    inShell({
      shellInvoke: async (command, args) => {
        calls.push([command, args]);
        return null;
      },
    });
    await bridge.navigateBundledPath(path, query);
    expect(calls).toEqual([["navigate_bundled_path", { path: expected }]]);
  });

  it("navigateBundledPath does nothing outside the shell and swallows a refusal inside it", async () => {
    installPageHost({ url: "https://shop.example/" });
    await expect(bridge.navigateBundledPath("/dashboard")).resolves.toBeUndefined();
    vi.unstubAllGlobals();
    inShell({ shellInvoke: async () => Promise.reject("Main window not found") });
    await expect(bridge.navigateBundledPath("/dashboard")).resolves.toBeUndefined();
  });

  it("counts the page as going once it asks to move, until the shell refuses or the move does not happen", async () => {
    vi.useFakeTimers();
    const leaving = await import("./page-leaving");
    inShell();
    await bridge.navigateBundledPath("/dashboard");
    expect(leaving.pageIsLeaving()).toBe(true);
    vi.advanceTimersByTime(leaving.PAGE_LEAVE_LIMIT_MS);
    expect(leaving.pageIsLeaving()).toBe(false);
    vi.unstubAllGlobals();
    inShell({ shellInvoke: async () => Promise.reject("Main window not found") });
    await bridge.navigateBundledPath("/dashboard");
    expect(leaving.pageIsLeaving()).toBe(false);
  });

  it("navigateBundledShellRoute moves in the shell and leaves browsers to the router", async () => {
    const calls: string[] = [];
    inShell({
      shellInvoke: async (_command, args) => {
        calls.push(String(args.path));
        return null;
      },
    });
    expect(bridge.navigateBundledShellRoute("  ")).toBe(true);
    expect(bridge.navigateBundledShellRoute("settings/storage?tab=sync")).toBe(true);
    // A fragment follows the page's file, never inside its folder; beside a
    // query the shell would read it as part of the query, so it is left out.
    expect(bridge.navigateBundledShellRoute("/wholesale/orders#new-order")).toBe(true);
    expect(bridge.navigateBundledShellRoute("/wholesale/orders?filter=OPEN#new-order")).toBe(true);
    await vi.waitFor(() =>
      expect(calls).toEqual([
        "dashboard/index.html",
        "settings/storage/index.html?tab=sync",
        "wholesale/orders/index.html#new-order",
        "wholesale/orders/index.html?filter=OPEN",
      ]),
    );
    vi.unstubAllGlobals();
    const browser = installPageHost({ url: "https://shop.example/" });
    expect(bridge.navigateBundledShellRoute("/dashboard")).toBe(false);
    expect(browser.navigations).toEqual([]);
  });

  it("goToServerPage sends the window to the server", () => {
    const host = installPageHost({ url: "https://shop.example/" });
    bridge.goToServerPage("/ops", "?tab=users");
    expect(host.navigations).toEqual([`${LOOPBACK_SERVER}/ops?tab=users`]);
  });
});

describe("desktop version and update", () => {
  type UpdaterOutcome = "none" | "installs" | "check fails" | "download fails" | "not an update";

  function updaterFor(outcome: UpdaterOutcome, relaunch: () => Promise<unknown>) {
    const check = async () => {
      if (outcome === "none") return null;
      if (outcome === "check fails") throw "plugin updater not found";
      if (outcome === "not an update") return { version: "9.9.9" };
      return {
        downloadAndInstall: async () => {
          if (outcome === "download fails") throw new Error("signature verification failed");
        },
      };
    };
    return { updater: { check }, process: { relaunch } };
  }

  it.each<[UpdaterOutcome, { ok: boolean; message?: string }, boolean, boolean]>([
    ["none", { ok: true, message: "Already up to date" }, false, false],
    ["installs", { ok: true }, true, false],
    ["check fails", { ok: false, message: "Auto-update unavailable — opening installer download in your browser." }, false, true],
    ["download fails", { ok: false, message: "Auto-update unavailable — opening installer download in your browser." }, false, true],
    ["not an update", { ok: false, message: "Auto-update unavailable — opening installer download in your browser." }, false, true],
  ])("updateDesktop when the updater %s", async (outcome, expected, relaunched, installerOpened) => {
    const relaunch = vi.fn(async () => undefined);
    const host = inShell({ shellPageApi: updaterFor(outcome, relaunch) });
    await expect(bridge.updateDesktop()).resolves.toEqual(expected);
    expect(relaunch).toHaveBeenCalledTimes(relaunched ? 1 : 0);
    expect(host.openedWindows).toHaveLength(installerOpened ? 1 : 0);
  });

  it("updateDesktop reports failure when even the download page cannot open", async () => {
    inShell({ shellPageApi: updaterFor("check fails", async () => undefined) });
    (window as unknown as Record<string, unknown>).open = () => {
      throw new Error("popup blocked");
    };
    await expect(bridge.updateDesktop()).resolves.toEqual({ ok: false, message: "popup blocked" });
  });

  it("updateDesktop refuses outside the shell", async () => {
    installPageHost({ url: "https://shop.example/" });
    await expect(bridge.updateDesktop()).resolves.toEqual({ ok: false, message: "Not running in desktop shell" });
  });

  it("openInstallerDownload opens the installer without opener or referrer", () => {
    const host = inShell();
    bridge.openInstallerDownload(" 1.0.3 beta ");
    bridge.openInstallerDownload();
    expect(host.openedWindows).toEqual([
      [`${LOOPBACK_SERVER}/downloads/Vantrel-setup.exe?v=1.0.3%20beta`, "_blank", "noopener,noreferrer"],
      [`${LOOPBACK_SERVER}/downloads/Vantrel-setup.exe`, "_blank", "noopener,noreferrer"],
    ]);
  });

  it.each<[string, Partial<PageHostOptions>, string]>([
    ["the shell's version", { shellPageApi: { app: { getVersion: async () => "1.0.2" } } }, "1.0.2"],
    ["a failing plugin", { shellPageApi: { app: { getVersion: async () => Promise.reject("no app plugin") } } }, "0.0.0"],
  ])("getDesktopCurrentVersion gives %s", async (_case, options, expected) => {
    inShell(options);
    await expect(bridge.getDesktopCurrentVersion()).resolves.toBe(expected);
  });

  it("getDesktopCurrentVersion is 0.0.0 outside the shell", async () => {
    installPageHost({ url: "https://shop.example/" });
    await expect(bridge.getDesktopCurrentVersion()).resolves.toBe("0.0.0");
  });
});

describe("Android-only paths", () => {
  it("isWarehouseAppMode reads the flag and promotes the session copy", () => {
    const host = installPageHost({ url: "https://shop.example/" });
    expect(bridge.isWarehouseAppMode()).toBe(false);
    host.sessionStorage.setItem("tovani:warehouse-app", "1");
    expect(bridge.isWarehouseAppMode()).toBe(true);
    expect(host.localStorage.getItem("tovani:warehouse-app")).toBe("1");
  });

  it("deep links never start or arrive in this host", async () => {
    const listener = vi.fn();
    const stop = bridge.onDeepLink(listener);
    await expect(bridge.startDeepLinkListener()).resolves.toBe(false);
    stop();
    expect(listener).not.toHaveBeenCalled();
  });
});
