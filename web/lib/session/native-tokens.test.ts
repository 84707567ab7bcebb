// Session tokens in the desktop shell and the Android wrapper, refreshed
// against the stub server.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { FakeShellStorage } from "@/tests/support/fake-shell-storage";
import { installBrowserLikeFetch, installPageHost, SHELL_USER_AGENT, type PageHost } from "@/tests/support/page-host";
import { FIXTURE_EMAILS, useStub } from "@/tests/support/stub-server";

import type * as NativeTokens from "./native-tokens";

const SHELL_PAGE = "vantrel://app.localhost/dashboard/index.html";
const ANDROID_PAGE = "https://localhost/dashboard/";
const TOKENS_KEY = "vantrel.native.tokens";
const REFRESH_PATH = "/api/v1/auth/refresh";

const stub = useStub();
let shell: FakeShellStorage;
let page: PageHost;
let tokens: typeof NativeTokens;

async function loadPage(url = SHELL_PAGE): Promise<void> {
  vi.resetModules();
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
  page =
    url === SHELL_PAGE
      ? installPageHost({ url, userAgent: SHELL_USER_AGENT, shellInvoke: shell.handle })
      : installPageHost({ url, capacitor: { getPlatform: () => "android", isNativePlatform: () => true } });
  installBrowserLikeFetch();
  tokens = await import("./native-tokens");
}

/** A page reload: fresh modules, the same shell and storage. */
async function reloadPage(): Promise<void> {
  const stored = page.localStorage;
  const entries = Array.from({ length: stored.length }, (_, index) => stored.key(index) as string).map(
    (key) => [key, stored.getItem(key) as string] as const,
  );
  await loadPage();
  for (const [key, value] of entries) page.localStorage.setItem(key, value);
}

async function refreshRequests(): Promise<number> {
  return (await stub.requests()).filter((request) => request.path === REFRESH_PATH).length;
}

beforeEach(async () => {
  shell = new FakeShellStorage();
  await loadPage();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe("token storage in the desktop shell", () => {
  it("keeps the tokens only in the shell's token file, which a reload reads back", async () => {
    const issued = await stub.tokens(FIXTURE_EMAILS.owner);
    const before = Date.now();
    await tokens.saveNativeTokens(issued);

    expect(page.localStorage.getItem(TOKENS_KEY)).toBeNull();
    const saved = JSON.parse(String(shell.callsOf("save_native_tokens")[0]?.payload)) as NativeTokens.NativeTokenRecord;
    expect(saved).toMatchObject(issued);
    expect(saved.accessExpiresAt).toBeGreaterThanOrEqual(before + 900_000);

    await reloadPage();
    expect(await tokens.loadNativeTokens()).toEqual(saved);
    expect(await tokens.getValidAccessToken()).toBe(issued.accessToken);
  });

  it("reads the token file once for requests that start together, and lets a sign-in meanwhile win", async () => {
    const issued = await stub.tokens(FIXTURE_EMAILS.owner);
    const reads = Promise.all([tokens.loadNativeTokens(), tokens.getValidAccessToken()]);
    // Saved while the (empty) file is still being read.
    const saving = tokens.saveNativeTokens(issued);

    const [record, token] = await reads;
    await saving;
    expect(shell.callsOf("load_native_tokens")).toHaveLength(1);
    expect([record?.accessToken, token]).toEqual([issued.accessToken, issued.accessToken]);
    expect(await tokens.getValidAccessToken()).toBe(issued.accessToken);
  });

  it("keeps the session for the page, but writes no clear-text copy, when the shell cannot store it", async () => {
    shell.refusals.set("save_native_tokens", "Could not resolve AppData");
    const issued = await stub.tokens(FIXTURE_EMAILS.owner);

    await expect(tokens.saveNativeTokens(issued)).resolves.toBeUndefined();
    expect(await tokens.getValidAccessToken()).toBe(issued.accessToken);
    expect(page.localStorage.getItem(TOKENS_KEY)).toBeNull();
  });

  it("moves an older build's clear-text copy into the token file", async () => {
    const issued = await stub.tokens(FIXTURE_EMAILS.owner);
    const legacy = { ...issued, accessExpiresAt: Date.now() + 900_000 };
    page.localStorage.setItem(TOKENS_KEY, JSON.stringify(legacy));

    expect(await tokens.loadNativeTokens()).toEqual(legacy);
    expect(JSON.parse(String(shell.tokenFile))).toEqual(legacy);
    expect(page.localStorage.getItem(TOKENS_KEY)).toBeNull();
  });

  it("leaves the copy alone while the token file cannot be read", async () => {
    shell.tokenFile = "TVENC1...";
    shell.refusals.set("load_native_tokens", "Windows DPAPI could not decrypt the shop database");
    const legacy = { ...(await stub.tokens(FIXTURE_EMAILS.owner)), accessExpiresAt: Date.now() + 900_000 };
    page.localStorage.setItem(TOKENS_KEY, JSON.stringify(legacy));

    expect(await tokens.loadNativeTokens()).toEqual(legacy);
    expect(shell.callsOf("save_native_tokens")).toEqual([]);
    expect(page.localStorage.getItem(TOKENS_KEY)).not.toBeNull();
  });

  it("forgets the tokens at once on clear, and reports a shell that could not delete the file", async () => {
    await tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner));
    shell.refusals.set("clear_native_tokens", "Permission denied");

    const clearing = tokens.clearNativeTokens();
    expect(await tokens.getValidAccessToken()).toBeNull();
    await expect(clearing).rejects.toThrow("Could not save desktop session");
  });

  it("refuses to save in a shell page without its bridge object", async () => {
    vi.resetModules();
    installPageHost({ url: SHELL_PAGE, userAgent: SHELL_USER_AGENT });
    tokens = await import("./native-tokens");
    await expect(tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner))).rejects.toThrow(
      "Could not save desktop session",
    );
  });
});

describe("token storage elsewhere", () => {
  it("keeps the localStorage copy in the Android wrapper", async () => {
    await loadPage(ANDROID_PAGE);
    const issued = await stub.tokens(FIXTURE_EMAILS.owner);
    await tokens.saveNativeTokens(issued);
    expect(JSON.parse(String(page.localStorage.getItem(TOKENS_KEY)))).toMatchObject(issued);
  });

  it("stores nothing and finds nothing in a plain browser", async () => {
    vi.resetModules();
    page = installPageHost({ url: "https://vantrel.example/dashboard/" });
    tokens = await import("./native-tokens");
    await tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner));
    expect(page.localStorage.length).toBe(0);
    expect(await tokens.getValidAccessToken()).toBeNull();
  });
});

describe("refreshing the access token", () => {
  it("refreshes a token with 59 s left once, for two callers at the same time", async () => {
    const issued = await stub.tokens(FIXTURE_EMAILS.owner, 59);
    await tokens.saveNativeTokens(issued);

    const [first, second] = await Promise.all([tokens.getValidAccessToken(), tokens.getValidAccessToken()]);

    expect(await refreshRequests()).toBe(1);
    expect(first).not.toBe(issued.accessToken);
    expect(second).toBe(first);
    const stored = await tokens.loadNativeTokens();
    expect(stored?.accessToken).toBe(first);
    expect(JSON.parse(String(shell.tokenFile)).accessToken).toBe(first);
    // The new token is one the server accepts.
    const me = await fetch(`${stub.origin}/api/v1/auth/me`, { headers: { Authorization: `Bearer ${first}` } });
    expect(me.status).toBe(200);
  });

  it("does not refresh a token with 61 s left", async () => {
    const issued = await stub.tokens(FIXTURE_EMAILS.owner, 61);
    await tokens.saveNativeTokens(issued);
    expect(await tokens.getValidAccessToken()).toBe(issued.accessToken);
    expect(await refreshRequests()).toBe(0);
  });

  it("refreshes once the clock reaches the last minute", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const issued = await stub.tokens(FIXTURE_EMAILS.owner, 900);
    await tokens.saveNativeTokens(issued);

    vi.setSystemTime(Date.now() + 839_000);
    expect(await tokens.getValidAccessToken()).toBe(issued.accessToken);
    vi.setSystemTime(Date.now() + 2_000);
    expect(await tokens.getValidAccessToken()).not.toBe(issued.accessToken);
    expect(await refreshRequests()).toBe(1);
  });

  it("keeps the old token when the refresh fails, and tries again on the next request; the frame hears whether the server answered", async () => {
    const heard: boolean[] = [];
    (await import("../api/api-handoffs")).registerApiHandoffs({ noteServerReachable: (reachable) => heard.push(reachable) });
    const issued = await stub.tokens(FIXTURE_EMAILS.owner, 30);
    await tokens.saveNativeTokens(issued);
    await stub.fault({ path: REFRESH_PATH, status: 503, times: 1 });

    expect(await tokens.getValidAccessToken()).toBe(issued.accessToken);
    expect(heard).toEqual([false]);
    const second = await tokens.getValidAccessToken();
    expect(second).not.toBe(issued.accessToken);
    expect(await refreshRequests()).toBe(2);
    expect(heard).toEqual([false, true]);
  });

  it("drops a refresh answer that arrives after sign-out", async () => {
    await tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner, 30));
    await stub.fault({ path: REFRESH_PATH, delayMs: 200, times: 1 });

    const pending = tokens.getValidAccessToken();
    await new Promise((resolve) => setTimeout(resolve, 50));
    await tokens.clearNativeTokens();

    expect(await pending).toBeNull();
    expect(await tokens.loadNativeTokens()).toBeNull();
    expect(shell.tokenFile).toBeNull();
    expect(shell.callsOf("save_native_tokens")).toHaveLength(1);
  });

  it("answers the token as it is when there is no refresh token", async () => {
    const { refreshToken: _dropped, ...withoutRefresh } = await stub.tokens(FIXTURE_EMAILS.owner, 10);
    void _dropped;
    await tokens.saveNativeTokens(withoutRefresh);
    expect(await tokens.getValidAccessToken()).toBe(withoutRefresh.accessToken);
    expect(await refreshRequests()).toBe(0);
  });
});
