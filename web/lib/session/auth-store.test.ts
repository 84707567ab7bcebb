// The session store in a desktop shell page, against the stub server: the
// bootstrap and its failures, the offline start, sign-out, and the first
// catalogue pull.
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { FakeShellStorage } from "@/tests/support/fake-shell-storage";
import { installBrowserLikeFetch, installPageHost, SHELL_USER_AGENT, type PageHost } from "@/tests/support/page-host";
import { FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "@/tests/support/stub-server";
import { installFreshHandoffs } from "@/tests/support/session-page";

import type * as ApiClient from "../api/api-client";
import {
  AUTH_TEXTS,
  decideBootstrapFailure,
  isPersonUserName,
  shouldApplyDisplayCacheWhileLoading,
  type AuthState,
  type BootstrapFailureFacts,
} from "./auth-session";
import type * as AuthStore from "./auth-store";
import type * as NativeTokens from "./native-tokens";
import type * as OfflineSession from "../offline/session/offline-session";

const SHELL_PAGE = "vantrel://app.localhost/dashboard/index.html";
const ME_PATH = "/api/v1/auth/me";
const LIST_PATH = "/api/v1/organizations/list";
const DAY_MS = 86_400_000;

const stub = useStub();
let shell: FakeShellStorage;
let page: PageHost;
let auth: typeof AuthStore;
let tokens: typeof NativeTokens;
let offline: typeof OfflineSession;
let client: typeof ApiClient;

beforeEach(async () => {
  shell = new FakeShellStorage();
  vi.resetModules();
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
  page = installPageHost({ url: SHELL_PAGE, userAgent: SHELL_USER_AGENT, shellInvoke: shell.handle });
  vi.stubGlobal("indexedDB", new IDBFactory());
  installBrowserLikeFetch();
  [auth, tokens, offline, client] = await Promise.all([
    import("./auth-store"),
    import("./native-tokens"),
    import("../offline/session/offline-session"),
    import("../api/api-client"),
  ]);
  await installFreshHandoffs();
});

afterEach(() => {
  auth.useAuthStore.getState().logout();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

async function storeTokens(email: string = FIXTURE_EMAILS.owner): Promise<void> {
  await tokens.saveNativeTokens(await stub.tokens(email));
}

async function requestCount(path: string): Promise<number> {
  return (await stub.requests()).filter((request) => request.path === path).length;
}

/** What a device that last showed Test Traders keeps for an offline start. */
function seedOfflineSession(ticketDays = 90): void {
  offline.writeOfflineSessionTicket(FIXTURE_IDS.owner, ticketDays);
  offline.writeDisplayCache({
    userName: "Asha Mehta",
    userEmail: FIXTURE_EMAILS.owner,
    activeOrganizationId: FIXTURE_IDS.testTraders,
    activeOrganizationName: "Test Traders",
    activeBusinessType: "WHOLESALE",
    activeShopSector: null,
    activeOrgSettings: { shop: { brandName: "Test Traders" } },
    timezone: "Asia/Kolkata",
    enableStaff: true,
    enabledModules: { staff: true },
    role: "OWNER",
    linkedStaffId: null,
    linkedStaffName: null,
    linkedStaffAccess: null,
    linkedStaffCanViewAttendance: false,
    isPlatformAdmin: false,
    defaultBranchId: FIXTURE_IDS.mainBranch,
    defaultBranchCode: "main",
  });
}

describe("bootstrap", () => {
  it("fills the store from a stored desktop session, and leaves a ticket and display cache behind", async () => {
    await storeTokens();
    await auth.useAuthStore.getState().bootstrap();

    expect(auth.useAuthStore.getState()).toMatchObject({
      status: "authenticated",
      sessionVerified: true,
      initialized: true,
      error: null,
      activeOrganizationId: FIXTURE_IDS.testTraders,
      activeOrganizationName: "Test Traders",
      activeBusinessType: "WHOLESALE",
      role: "OWNER",
      memberOrganizationIds: [FIXTURE_IDS.testTraders],
    });
    expect(client.getActiveOrganizationId()).toBe(FIXTURE_IDS.testTraders);
    expect(offline.readDisplayCache()).toMatchObject({ userName: "Asha Mehta", activeOrganizationId: FIXTURE_IDS.testTraders });
    expect(offline.offlineTicketDaysLeft()).toBe(90);
    expect(page.localStorage.getItem("vantrel.native.tokens")).toBeNull();
  });

  it("takes the next page's session from the answers kept by the last, and asks again after sign-out or an organisation switch", async () => {
    // A full page load of the shell: the page's modules start afresh, session storage stays.
    const nextPage = async () => {
      vi.resetModules();
      [auth, client] = await Promise.all([import("./auth-store"), import("../api/api-client")]);
      await installFreshHandoffs();
      await auth.useAuthStore.getState().bootstrap();
    };
    const asked = async () => [await requestCount(ME_PATH), await requestCount(LIST_PATH)];
    await storeTokens();
    await auth.useAuthStore.getState().bootstrap();
    await nextPage();
    expect(auth.useAuthStore.getState()).toMatchObject({
      status: "authenticated",
      sessionVerified: true,
      activeOrganizationId: FIXTURE_IDS.testTraders,
      memberOrganizationIds: [FIXTURE_IDS.testTraders],
    });
    expect(await asked()).toEqual([1, 1]);

    auth.useAuthStore.getState().logout();
    await storeTokens();
    await nextPage();
    expect(await asked()).toEqual([2, 2]);

    auth.useAuthStore.setState({ memberOrganizationIds: [FIXTURE_IDS.testTraders, "org-b"] });
    expect(auth.useAuthStore.getState().setActiveOrg({ id: "org-b", name: "B", role: "OWNER" })).toBe(true);
    await nextPage();
    expect(await asked()).toEqual([3, 3]);
  });

  it("confirms what a page started from the display cache shows without replacing it, so only what changed renders again", async () => {
    await storeTokens();
    await auth.useAuthStore.getState().bootstrap();
    // The next page starts from the display cache, as the session gate does before its first paint.
    vi.resetModules();
    [auth, client] = await Promise.all([import("./auth-store"), import("../api/api-client")]);
    await installFreshHandoffs();
    const started = auth.offlineStartState();
    expect(started).not.toBeNull();
    auth.useAuthStore.setState(started as AuthState);
    const shown = auth.useAuthStore.getState();

    await auth.useAuthStore.getState().bootstrap();
    const confirmed = auth.useAuthStore.getState();
    expect(confirmed).toMatchObject({ status: "authenticated", sessionVerified: true, activeOrganizationId: FIXTURE_IDS.testTraders });
    for (const field of ["activeOrgSettings", "enabledModules", "linkedStaffAccess", "memberOrganizationIds"] as const) {
      expect(confirmed[field], field).toBe(shown[field]);
    }
    // The display cache knows the user's name only; the server's full answer replaces it.
    expect(confirmed.user).not.toBe(shown.user);
    expect(confirmed.user?.id).toBe(FIXTURE_IDS.owner);

    // A later bootstrap of the same page with the same answers changes no field at all.
    const changed: string[] = [];
    const stop = auth.useAuthStore.subscribe((next, previous) => {
      for (const key of Object.keys(next) as (keyof AuthState)[]) if (next[key] !== previous[key]) changed.push(key);
    });
    await auth.useAuthStore.getState().bootstrap();
    stop();
    expect(changed).toEqual([]);
  });

  it("runs once for callers that ask while it runs", async () => {
    await storeTokens();
    const first = auth.useAuthStore.getState().bootstrap();
    const second = auth.useAuthStore.getState().bootstrap();
    expect(second).toBe(first);
    expect(auth.isAuthBootstrapInFlight()).toBe(true);
    await first;
    expect(auth.isAuthBootstrapInFlight()).toBe(false);
    expect(await requestCount(ME_PATH)).toBe(1);
  });

  it("uses the memberships of /auth/me when the organisation list fails three times", async () => {
    await storeTokens(FIXTURE_EMAILS.cashier);
    await stub.fault({ path: LIST_PATH, status: 500, times: 3 });

    await auth.useAuthStore.getState().bootstrap();

    expect(await requestCount(LIST_PATH)).toBe(3);
    expect(auth.useAuthStore.getState()).toMatchObject({
      status: "authenticated",
      activeOrganizationId: FIXTURE_IDS.testTraders,
      activeOrganizationName: "Test Traders",
      role: "CASHIER",
      linkedStaffId: FIXTURE_IDS.cashierStaff,
      linkedStaffCanViewAttendance: true,
    });
    expect(auth.useAuthStore.getState().linkedStaffAccess.canBill).toBe(true);
  });

  it("replaces a stored organisation the user does not belong to, and opens no local data of it", async () => {
    await storeTokens();
    client.setActiveOrganizationId(FIXTURE_IDS.rivalWholesale);

    await auth.useAuthStore.getState().bootstrap();

    expect(auth.useAuthStore.getState().activeOrganizationId).toBe(FIXTURE_IDS.testTraders);
    expect(client.getActiveOrganizationId()).toBe(FIXTURE_IDS.testTraders);
    expect(auth.useAuthStore.getState().setActiveOrg({ id: FIXTURE_IDS.rivalWholesale, name: "Rival", role: "OWNER" })).toBe(
      false,
    );
    expect(shell.callsOf("load_shop_db").map((args) => args.orgId)).not.toContain(FIXTURE_IDS.rivalWholesale);
  });

  it("signs out on a 401: tokens, ticket, display cache and organisation are gone", async () => {
    await storeTokens();
    seedOfflineSession();
    client.setActiveOrganizationId(FIXTURE_IDS.testTraders);
    await stub.reset(); // the server no longer knows the token

    await auth.useAuthStore.getState().bootstrap();

    expect(auth.useAuthStore.getState()).toMatchObject({ status: "unauthenticated", initialized: true, user: null });
    expect(shell.tokenFile).toBeNull();
    expect(await tokens.getValidAccessToken()).toBeNull();
    expect(offline.readOfflineSessionTicket()).toBeNull();
    expect(offline.readDisplayCache()).toBeNull();
    expect(client.getActiveOrganizationId()).toBeNull();
  });

  it("keeps working from the display cache when the server cannot be reached", async () => {
    await storeTokens();
    seedOfflineSession();
    await stub.fault({ path: ME_PATH, drop: true });

    await auth.useAuthStore.getState().bootstrap();

    expect(auth.useAuthStore.getState()).toMatchObject({
      status: "authenticated",
      sessionVerified: true,
      activeOrganizationId: FIXTURE_IDS.testTraders,
      error: AUTH_TEXTS.offlineContinue,
    });
    expect(client.getActiveOrganizationId()).toBe(FIXTURE_IDS.testTraders);
    expect(client.getActiveBranchId()).toBe(FIXTURE_IDS.mainBranch);
    expect(auth.pendingFirstCatalogPulls()).toEqual([FIXTURE_IDS.testTraders]);
  });
});

describe("the display cache while loading", () => {
  it.each<[string, string, string | null, boolean]>([
    ["a person's name", "Asha Mehta", "OWNER", true],
    ["a name that starts with an account word", "Owner Singh", "OWNER", true],
    ["no name", "", "OWNER", false],
    ["a blank name", "   ", "OWNER", false],
    ["an account word in capitals", "ADMIN", "OWNER", false],
    ["another account word", "Administrator", null, false],
    ["the role, as a word of the list", "cashier", "CASHIER", false],
    ["the role, not a word of the list", "Accountant", "ACCOUNTANT", false],
    ["the role with spaces around", " label_printer ", "LABEL_PRINTER", false],
  ])("%s: %j", (_name, userName, role, person) => {
    expect(isPersonUserName(userName, role)).toBe(person);
  });

  const cache = { activeOrganizationId: "org-1", userName: "Asha Mehta", role: "OWNER" };
  it.each<[string, Partial<Parameters<typeof shouldApplyDisplayCacheWhileLoading>[0]>, boolean]>([
    ["a loading native host, same organisation", {}, true],
    ["a browser", { nativeHost: false }, false],
    ["a session already authenticated", { status: "authenticated" }, false],
    ["a cache of another organisation", { activeOrganizationId: "org-2" }, false],
    ["no active organisation", { activeOrganizationId: null, cache: { ...cache, activeOrganizationId: null } }, false],
    ["no cache", { cache: null }, false],
    ["a cache naming an account word", { cache: { ...cache, userName: "staff" } }, false],
  ])("%s", (_name, facts, applied) => {
    expect(
      shouldApplyDisplayCacheWhileLoading({ nativeHost: true, status: "loading", cache, activeOrganizationId: "org-1", ...facts }),
    ).toBe(applied);
  });

  it.each([
    ["shows a cache naming a person at once", "Asha M.", "OWNER", true],
    ["does not show a cache naming an account word", "Staff", "OWNER", false],
    ["does not show a cache naming the role", "Viewer", "VIEWER", false],
  ])("%s, then the server's answer", async (_name, userName, role, shown) => {
    await storeTokens();
    seedOfflineSession();
    offline.clearOfflineSessionTicket();
    offline.updateDisplayCache({ userName, role });
    const seen: AuthState[] = [];
    const unsubscribe = auth.useAuthStore.subscribe((state) => seen.push(state));
    await auth.useAuthStore.getState().bootstrap();
    unsubscribe();

    const fromCache = seen.filter((state) => state.user?.id === "");
    expect(fromCache.length > 0).toBe(shown);
    if (shown) expect(fromCache[0]).toMatchObject({ status: "authenticated", sessionVerified: false, user: { name: userName } });
    expect(auth.useAuthStore.getState()).toMatchObject({ status: "authenticated", sessionVerified: true, user: { name: "Asha Mehta" } });
  });
});

describe("merging a partial shop settings save", () => {
  const stored = {
    brandName: "Test Traders",
    invoice: { billPrefix: "OLD", footerText: "Thanks", showLogo: false, storeCode: "TT" },
  };
  const signedInWith = (settings: Record<string, unknown> | null) =>
    auth.useAuthStore.setState({ activeOrganizationId: FIXTURE_IDS.testTraders, activeOrgSettings: settings });

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    [
      "a prefix alone keeps the other invoice fields",
      { invoice: { billPrefix: " abc " } },
      { ...stored, invoice: { ...stored.invoice, billPrefix: "ABC" } },
    ],
    ["a blank prefix", { invoice: { billPrefix: "" } }, { ...stored, invoice: { ...stored.invoice, billPrefix: "INV" } }],
    ["a store code", { invoice: { storeCode: " ab-1x9 " } }, { ...stored, invoice: { ...stored.invoice, storeCode: "AB1X" } }],
    ["a cashier code", { billCashierCode: "7a!" }, { ...stored, billCashierCode: "7A" }],
    ["a blank brand name", { brandName: "  " }, { invoice: stored.invoice }],
    [
      "a checkout switch",
      { checkout: { requireCustomerPhone: true } },
      { ...stored, checkout: { requireCustomerPhone: true } },
    ],
  ])("%s", (_name, patch, shop) => {
    seedOfflineSession();
    signedInWith({ shop: stored, modules: { staff: true } });
    auth.useAuthStore.getState().mergeActiveOrgShopSettings(patch);

    const expected = { shop, modules: { staff: true } };
    expect(auth.useAuthStore.getState().activeOrgSettings).toEqual(expected);
    expect(offline.readDisplayCache()?.activeOrgSettings).toEqual(expected);
  });

  it("re-derives the local-first flag from the merged settings", async () => {
    const hub = await import("../offline/store/local-db");
    signedInWith({ shop: stored });
    auth.useAuthStore.getState().mergeActiveOrgShopSettings({ webHubLocalFirstSales: true });
    expect(hub.isWebHubLocalFirstEnabled()).toBe(true);
    auth.useAuthStore.getState().mergeActiveOrgShopSettings({ webHubLocalFirstSales: false });
    expect(hub.isWebHubLocalFirstEnabled()).toBe(false);
  });

  it("changes nothing while the organisation has no settings", () => {
    seedOfflineSession();
    signedInWith(null);
    auth.useAuthStore.getState().mergeActiveOrgShopSettings({ brandName: "New" });
    expect(auth.useAuthStore.getState().activeOrgSettings).toBeNull();
    expect(offline.readDisplayCache()?.activeOrgSettings).toEqual({ shop: { brandName: "Test Traders" } });
  });
});

describe("the failure matrix", () => {
  const base: BootstrapFailureFacts = {
    nativeHost: true,
    httpStatus: null,
    hadToken: true,
    hasDisplayCache: true,
    hasValidTicket: true,
  };
  it.each<[string, Partial<BootstrapFailureFacts>, ReturnType<typeof decideBootstrapFailure>]>([
    ["401 with a token: revoked", { httpStatus: 401 }, { kind: "revoked" }],
    ["403 in a browser: revoked", { httpStatus: 403, nativeHost: false }, { kind: "revoked" }],
    ["401 never having had a token, ticket and cache: offline start", { httpStatus: 401, hadToken: false }, { kind: "offline-start" }],
    ["401 never having had a token, no ticket: signed out", { httpStatus: 401, hadToken: false, hasValidTicket: false }, { kind: "unauthenticated" }],
    ["network failure with ticket and cache", {}, { kind: "offline-continue", defaultMessage: AUTH_TEXTS.offlineContinue }],
    ["server error, cache, no ticket, token", { httpStatus: 500, hasValidTicket: false }, { kind: "error", defaultMessage: AUTH_TEXTS.nativeRetry }],
    ["server error, cache, no ticket, no token", { httpStatus: 500, hasValidTicket: false, hadToken: false }, { kind: "forget-offline-session" }],
    ["server error without a cache", { httpStatus: 502, hasDisplayCache: false }, { kind: "error", defaultMessage: AUTH_TEXTS.loadFailed }],
    ["network failure in a browser", { nativeHost: false }, { kind: "error", defaultMessage: AUTH_TEXTS.loadFailed }],
  ])("%s", (_name, facts, outcome) => {
    expect(decideBootstrapFailure({ ...base, ...facts })).toEqual(outcome);
  });
});

describe("starting offline", () => {
  it("is usable at once with a valid ticket and a display cache, without asking the server", async () => {
    seedOfflineSession();
    page.setOnline(false);

    expect(auth.isSessionUsable(auth.useAuthStore.getState())).toBe(true);
    expect(auth.offlineStartState()).toMatchObject({
      status: "authenticated",
      sessionVerified: true,
      activeOrganizationId: FIXTURE_IDS.testTraders,
      user: { name: "Asha Mehta", email: FIXTURE_EMAILS.owner },
    });
    expect(await stub.requests()).toEqual([]);
  });

  it.each([
    ["no ticket", () => offline.clearOfflineSessionTicket()],
    ["an expired ticket", () => offline.writeOfflineSessionTicket(FIXTURE_IDS.owner, 90, Date.now() - 91 * DAY_MS)],
    ["no display cache", () => offline.clearDisplayCache()],
  ])("is not usable with %s", (_name, spoil) => {
    seedOfflineSession();
    spoil();
    expect(auth.isSessionUsable(auth.useAuthStore.getState())).toBe(false);
    expect(auth.offlineStartState()).toBeNull();
  });

  it("expires with the ticket, taking the display cache with it", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    seedOfflineSession(7);
    vi.setSystemTime(Date.now() + 6.5 * DAY_MS);
    expect([offline.offlineTicketStatus(), offline.offlineTicketDaysLeft()]).toEqual(["valid", 1]);
    // The ticket keeps how long it was made for, whatever the device's mode is now.
    expect(offline.offlineTicketLengthDays()).toBe(7);
    vi.setSystemTime(Date.now() + DAY_MS);
    expect(offline.offlineTicketStatus()).toBe("expired");
    expect([offline.readOfflineSessionTicket(), offline.readDisplayCache()]).toEqual([null, null]);
  });
});

describe("sign-out", () => {
  it("forgets the session in this page at once", async () => {
    await storeTokens();
    await auth.useAuthStore.getState().bootstrap();
    expect(auth.pendingFirstCatalogPulls()).toEqual([FIXTURE_IDS.testTraders]);

    auth.useAuthStore.getState().logout();

    expect(auth.useAuthStore.getState()).toMatchObject({
      status: "unauthenticated",
      initialized: true,
      user: null,
      memberOrganizationIds: [],
      activeOrganizationId: null,
      sessionVerified: false,
    });
    expect(await tokens.getValidAccessToken()).toBeNull();
    expect(client.getActiveOrganizationId()).toBeNull();
    expect(client.getActiveBranchId()).toBeNull();
    expect(auth.pendingFirstCatalogPulls()).toEqual([]);
    expect(auth.isOrganizationOfSignedInUser(FIXTURE_IDS.testTraders)).toBe(false);
    expect(offline.readDisplayCache()).toBeNull();
    await vi.waitFor(() => expect(shell.tokenFile).toBeNull());
  });

  it("is not undone by a bootstrap that was still running", async () => {
    await storeTokens();
    await stub.fault({ path: ME_PATH, delayMs: 150, times: 1 });
    const running = auth.useAuthStore.getState().bootstrap();
    await new Promise((resolve) => setTimeout(resolve, 50));

    auth.useAuthStore.getState().logout();
    await running;

    expect(auth.useAuthStore.getState()).toMatchObject({ status: "unauthenticated", user: null });
    expect(offline.readOfflineSessionTicket()).toBeNull();
  });
});

describe("sign-in hand-over", () => {
  it("verifies and bootstraps a fresh sign-in, leaving no hand-over flag behind", async () => {
    const store = auth.useAuthStore;
    auth.setAuthHandoff();
    store.getState().markAuthenticating();
    await storeTokens();

    expect(await auth.verifyAndBootstrap()).toBe(true);
    expect(store.getState()).toMatchObject({ status: "authenticated", sessionVerified: true });
    expect(auth.isAuthHandoff()).toBe(false);
  });

  it("answers false when the session does not verify", async () => {
    await tokens.saveNativeTokens({ accessToken: "not-a-token", refreshToken: "nor-this", accessExpiresIn: 900 });
    expect(await auth.verifySessionWithRetries(2, 10)).toBe(false);
  });
});

describe("first catalogue pull", () => {
  async function signedIn(): Promise<ReturnType<typeof vi.fn>> {
    await storeTokens();
    await auth.useAuthStore.getState().bootstrap();
    const pull = vi.fn(async () => undefined);
    auth.registerSessionHooks({ pullWholesaleCatalog: pull });
    page.setOnline(false);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    return pull;
  }

  it("runs once, after the idle time-out, however often it was scheduled", async () => {
    const pull = await signedIn();
    auth.scheduleFirstCatalogPull(FIXTURE_IDS.testTraders);
    await vi.advanceTimersByTimeAsync(5000);
    auth.scheduleFirstCatalogPull(FIXTURE_IDS.testTraders);
    await vi.advanceTimersByTimeAsync(7900);
    expect(pull).not.toHaveBeenCalled();

    await vi.advanceTimersByTimeAsync(100);
    await vi.waitFor(() => expect(pull).toHaveBeenCalledTimes(1));
    expect(pull).toHaveBeenCalledWith(FIXTURE_IDS.testTraders);
  });

  it("once it has found the catalogue on the device, later pages of the window schedule none; a new session pulls again", async () => {
    await signedIn();
    const org = FIXTURE_IDS.testTraders;
    const { getLocalDb } = await import("../offline/store/local-db");
    const { shopMetaOf } = await import("../offline/writes/offline-fixtures");
    // The pull brings the catalogue down whole.
    const pull = vi.fn(async (orgId: string) => getLocalDb().setMeta(shopMetaOf({ orgId, wholesaleSynced: true })));
    auth.registerSessionHooks({ pullWholesaleCatalog: pull });
    auth.scheduleFirstCatalogPull(org);
    await vi.advanceTimersByTimeAsync(8_000);
    await vi.waitFor(() => expect(pull).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(auth.pendingFirstCatalogPulls()).toEqual([]));
    // The pull's end is noted for later pages after it reads the store once more.
    const carry = await import("../api/page-carry");
    await vi.waitFor(() => expect(carry.carriedStartFact(org, auth.FIRST_CATALOG_PULL_FACT)).toBe("done"));

    // A page change: the modules load afresh, session storage stays.
    vi.resetModules();
    auth = await import("./auth-store");
    await installFreshHandoffs();
    await auth.useAuthStore.getState().bootstrap();
    auth.registerSessionHooks({ pullWholesaleCatalog: pull });
    auth.scheduleFirstCatalogPull(org);
    expect(auth.pendingFirstCatalogPulls()).toEqual([]);

    // Signed out and in again: a new session's start runs it.
    auth.useAuthStore.getState().logout();
    vi.useRealTimers();
    await storeTokens();
    vi.resetModules();
    auth = await import("./auth-store");
    await installFreshHandoffs();
    await auth.useAuthStore.getState().bootstrap();
    expect(auth.pendingFirstCatalogPulls()).toEqual([org]);
  });

  it("does not run after sign-out", async () => {
    const pull = await signedIn();
    auth.scheduleFirstCatalogPull(FIXTURE_IDS.testTraders);
    auth.useAuthStore.getState().logout();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(pull).not.toHaveBeenCalled();
  });

  it("is not scheduled for an organisation the user does not belong to", async () => {
    await signedIn();
    auth.scheduleFirstCatalogPull(FIXTURE_IDS.rivalWholesale);
    expect(auth.pendingFirstCatalogPulls()).not.toContain(FIXTURE_IDS.rivalWholesale);
  });
});
