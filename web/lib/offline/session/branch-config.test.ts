// Branch configuration: the server's answer cached per organisation, and the
// answers a device builds without the server.
import { IDBFactory } from "fake-indexeddb";
import { afterEach, describe, expect, it, vi } from "vitest";

import { FakeShellStorage } from "@/tests/support/fake-shell-storage";
import {
  BROWSER_USER_AGENT,
  installBrowserLikeFetch,
  installPageHost,
  SHELL_USER_AGENT,
  type PageHost,
} from "@/tests/support/page-host";
import { FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "@/tests/support/stub-server";
import { installFreshHandoffs } from "@/tests/support/session-page";

import type * as ApiClient from "../../api/api-client";
import type * as BranchConfig from "./branch-config";
import type * as LocalDb from "../store/local-db";
import type * as NativeTokens from "../../session/native-tokens";
import type * as OfflineSession from "./offline-session";

const SHELL_PAGE = "vantrel://app.localhost/shop/b/_/inventory/index.html";
const BROWSER_PAGE = "https://vantrel.example/shop/b/main/inventory/";
const ORG = FIXTURE_IDS.testTraders;
const DEFAULT_SETTINGS = { enabled: false, preset: "independent", customers: "ISOLATED", inventory: "ISOLATED", udhaar: "ISOLATED" };

const stub = useStub();
let page: PageHost;
let branches: typeof BranchConfig;
let client: typeof ApiClient;
let localDb: typeof LocalDb;
let offline: typeof OfflineSession;
let tokens: typeof NativeTokens;

async function loadPage(host: "shell" | "browser", online: boolean): Promise<void> {
  vi.resetModules();
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
  page =
    host === "shell"
      ? installPageHost({ url: SHELL_PAGE, userAgent: SHELL_USER_AGENT, shellInvoke: new FakeShellStorage().handle, online })
      : installPageHost({ url: BROWSER_PAGE, userAgent: BROWSER_USER_AGENT, online });
  vi.stubGlobal("indexedDB", new IDBFactory());
  installBrowserLikeFetch();
  [branches, client, localDb, offline, tokens] = await Promise.all([
    import("./branch-config"),
    import("../../api/api-client"),
    import("../store/local-db"),
    import("./offline-session"),
    import("../../session/native-tokens"),
  ]);
  await installFreshHandoffs();
  client.setActiveOrganizationId(ORG);
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

function salesRow(id: string, branchId: string): LocalDb.LocalRow {
  return { id, orgId: ORG, data: { id, branchId, billNumber: id } };
}

describe("offline answers", () => {
  it("gives one locked branch with code main for an active branch without a code, and caches it", async () => {
    await loadPage("browser", false);
    client.setActiveBranchId("branch-7");

    const config = await branches.fetchShopBranchConfig(ORG);

    const expected = {
      branches: [{ id: "branch-7", code: "main", isDefault: true }],
      lockedBranchId: "branch-7",
      canViewAllBranches: false,
      settings: DEFAULT_SETTINGS,
    };
    expect(config).toMatchObject({ ...expected, source: "offline" });
    expect(branches.readShopBranchConfigCache(ORG)).toMatchObject(expected);
    expect(branches.readShopBranchConfigCache(ORG)?.cachedAt).toMatch(/^\d{4}-/);
    expect(client.getActiveBranchCode()).toBe("main");
    expect(await stub.requests()).toEqual([]);
  });

  it("keeps the stored code of the active branch", async () => {
    await loadPage("browser", false);
    client.setActiveBranchId("branch-7");
    client.setActiveBranchCode("Counter2");
    expect((await branches.fetchShopBranchConfig(ORG)).branches).toEqual([{ id: "branch-7", code: "counter2", isDefault: true }]);
  });

  it("prefers the cache to everything else", async () => {
    await loadPage("browser", false);
    client.setActiveBranchId("branch-7");
    branches.writeShopBranchConfigCache(ORG, {
      branches: [{ id: "b1", code: "HQ", isDefault: true }, { id: "b2", code: "east", isDefault: false }],
      lockedBranchId: null,
      canViewAllBranches: true,
      settings: DEFAULT_SETTINGS as BranchConfig.ShopBranchSettings,
    });

    const config = await branches.fetchShopBranchConfig(ORG);
    expect(config.branches.map((branch) => branch.id)).toEqual(["b1", "b2"]);
    // The active branch is not one of them: the default takes its place.
    expect([client.getActiveBranchId(), client.getActiveBranchCode()]).toEqual(["b1", "hq"]);
  });

  it("takes the display cache's default branch in a native host", async () => {
    await loadPage("shell", false);
    offline.writeDisplayCache({
      ...({} as OfflineSession.DisplayCacheFields),
      userName: "Asha Mehta",
      userEmail: FIXTURE_EMAILS.owner,
      activeOrganizationId: ORG,
      defaultBranchId: FIXTURE_IDS.godownBranch,
      defaultBranchCode: "GODOWN",
    });
    const resolved = await branches.resolveOfflineShopBranchConfig(ORG);
    expect(resolved?.branches).toEqual([{ id: FIXTURE_IDS.godownBranch, code: "godown", isDefault: true }]);
  });

  it("finds the branches of the local rows when nothing else is known", async () => {
    await loadPage("browser", false);
    await localDb.getLocalDb().putAll("sales", [salesRow("s1", "Branch-A1234567"), salesRow("s2", " branch-b ")]);
    await localDb.getLocalDb().putAll("inventory", [{ id: "i1", orgId: ORG, data: { id: "i1", branchId: "Branch-A1234567" } }]);

    const config = await branches.fetchShopBranchConfig(ORG);

    expect(config).toMatchObject({
      branches: [
        { id: "Branch-A1234567", code: "main", isDefault: true },
        { id: "branch-b", code: "branch-b", isDefault: false },
      ],
      lockedBranchId: null,
      canViewAllBranches: true,
      source: "offline",
    });
    expect(client.getActiveBranchId()).toBe("Branch-A1234567");
  });

  it("answers an empty configuration, and caches nothing, when the device knows no branch", async () => {
    await loadPage("browser", false);
    expect(await branches.fetchShopBranchConfig(ORG)).toEqual({
      branches: [],
      lockedBranchId: null,
      canViewAllBranches: false,
      settings: DEFAULT_SETTINGS,
      source: "offline",
    });
    expect(branches.readShopBranchConfigCache(ORG)).toBeNull();
  });
});

describe("the server's answer", () => {
  async function signedIn(email: string): Promise<void> {
    await loadPage("shell", true);
    await tokens.saveNativeTokens(await stub.tokens(email));
  }

  it("is answered and cached for an owner who may see every branch", async () => {
    await signedIn(FIXTURE_EMAILS.owner);
    const config = await branches.fetchShopBranchConfig(ORG);
    expect(config).toEqual({
      branches: [
        { id: FIXTURE_IDS.mainBranch, code: "main", name: "Main Shop", isDefault: true },
        { id: FIXTURE_IDS.godownBranch, code: "godown", name: "Godown", isDefault: false },
      ],
      lockedBranchId: null,
      canViewAllBranches: true,
      settings: DEFAULT_SETTINGS,
      source: "network",
    });
    expect(branches.readShopBranchConfigCache(ORG)?.branches).toEqual(config.branches);
  });

  it("names the branch a cashier is locked to", async () => {
    await signedIn(FIXTURE_EMAILS.cashier);
    expect(await branches.fetchShopBranchConfig(ORG)).toMatchObject({
      lockedBranchId: FIXTURE_IDS.mainBranch,
      canViewAllBranches: false,
    });
  });

  it("forgets a stored branch the member may no longer use and asks again", async () => {
    await signedIn(FIXTURE_EMAILS.cashier);
    client.setActiveBranchId(FIXTURE_IDS.godownBranch);
    expect(await branches.fetchShopBranchConfig(ORG)).toMatchObject({
      lockedBranchId: FIXTURE_IDS.mainBranch,
      source: "network",
    });
    expect(client.getActiveBranchId()).toBeNull();
    expect(branches.readShopBranchConfigCache(ORG)?.lockedBranchId).toBe(FIXTURE_IDS.mainBranch);
  });

  it("falls back to the device's answer when the server fails", async () => {
    await signedIn(FIXTURE_EMAILS.owner);
    client.setActiveBranchId(FIXTURE_IDS.mainBranch);
    await stub.fault({ path: "/api/v1/shop/branches", status: 500 });
    expect(await branches.fetchShopBranchConfig(ORG)).toMatchObject({
      branches: [{ id: FIXTURE_IDS.mainBranch, code: "main" }],
      source: "offline",
    });
  });

  // The request hangs for a minute: the answer must come from the device long before.
  it.each([
    { name: "keeps the configuration", keepsCopy: true, branchIds: [FIXTURE_IDS.mainBranch, FIXTURE_IDS.godownBranch] },
    { name: "only knows the branch it was on", keepsCopy: false, branchIds: [FIXTURE_IDS.mainBranch] },
  ])("stops waiting for a server that has gone quiet when the device $name", async ({ keepsCopy, branchIds }) => {
    await signedIn(FIXTURE_EMAILS.owner);
    client.setActiveBranchId(FIXTURE_IDS.mainBranch);
    if (keepsCopy) await branches.fetchShopBranchConfig(ORG);
    await stub.fault({ path: "/api/v1/shop/branches", delayMs: 60_000, drop: true });
    const config = await branches.fetchShopBranchConfig(ORG);
    expect({ ids: config.branches.map((branch) => branch.id), source: config.source }).toEqual({ ids: branchIds, source: "offline" });
  }, 20_000);

  it("is not asked for an organisation other than the active one, whose answer the headers would bring", async () => {
    await signedIn(FIXTURE_EMAILS.owner);
    await branches.fetchShopBranchConfig("another-org");
    expect(await stub.requests()).toEqual([]);
    expect(branches.readShopBranchConfigCache("another-org")).toBeNull();
  });
});

describe("the answer a page keeps for the next page of the window", () => {
  /** The window's next page: the modules start afresh, the window's storage stays. */
  async function nextPage(): Promise<void> {
    vi.resetModules();
    [branches, client] = await Promise.all([import("./branch-config"), import("../../api/api-client")]);
    await installFreshHandoffs();
    client.setActiveOrganizationId(ORG);
  }

  it("is there at once, as the page's first ask answers it, and asks nothing", async () => {
    await loadPage("shell", true);
    await tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner));
    const asked = await branches.fetchShopBranchConfig(ORG, { shared: "kept" });
    // This page has asked: its own promise answers, not the kept copy.
    expect(branches.keptShopBranchConfig(ORG)).toBeNull();
    const requestsBefore = (await stub.requests()).length;

    await nextPage();
    const kept = branches.keptShopBranchConfig(ORG);
    expect(kept?.config).toEqual(asked);
    expect(await branches.fetchShopBranchConfig(ORG, { shared: "kept" })).toEqual(asked);
    expect((await stub.requests()).length).toBe(requestsBefore);
  });

  it.each([
    { when: "a young answer is this page's first ask: fresh, and a later ask goes to the server", ageMs: 5_000, updatedAt: "now", answersFirstAsk: true },
    { when: "an older one is shown and asked again at once", ageMs: 90_000, updatedAt: 0, answersFirstAsk: false },
    { when: "one past the kept answers' age is not shown", ageMs: 6 * 60_000, updatedAt: null, answersFirstAsk: false },
  ])("for the branch query's first render: $when", async ({ ageMs, updatedAt, answersFirstAsk }) => {
    await loadPage("shell", true);
    await tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner));
    const asked = await branches.fetchShopBranchConfig(ORG, { shared: "kept" });
    await nextPage();
    const now = Date.now() + ageMs;
    const first = branches.branchConfigFirstData(branches.keptShopBranchConfig(ORG, now), now);
    expect(first ? { ...first, updatedAt: first.updatedAt === now ? "now" : first.updatedAt } : null).toEqual(
      updatedAt === null ? null : { data: asked, updatedAt, answersFirstAsk },
    );
  });

  it("is not used offline or for another organisation, where the first ask would not answer with it", async () => {
    await loadPage("shell", true);
    await tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner));
    await branches.fetchShopBranchConfig(ORG, { shared: "kept" });
    await nextPage();
    expect(branches.keptShopBranchConfig("another-org")).toBeNull();
    page.setOnline(false);
    expect(branches.keptShopBranchConfig(ORG)).toBeNull();
  });
});

describe("applyActiveBranchFromConfig", () => {
  const config = {
    branches: [
      { id: "b1", code: "North", isDefault: false },
      { id: "b2", code: "HQ", isDefault: true },
      { id: "b3", code: "Locked", isDefault: false },
    ],
    lockedBranchId: "b3",
  };
  const unlocked = { ...config, lockedBranchId: null };
  type Given = Parameters<typeof BranchConfig.applyActiveBranchFromConfig>[0];
  it.each<[string, string | null, Given, [string | null, string | null]]>([
    ["keeps an active branch of the list, with its code", "b1", unlocked, ["b1", "north"]],
    ["replaces all branches by the default", "all", unlocked, ["b2", "hq"]],
    ["keeps all branches for a member who may view them", "all", { ...unlocked, canViewAllBranches: true }, ["all", null]],
    ["replaces all branches for a member who may not", "all", { ...unlocked, canViewAllBranches: false }, ["b2", "hq"]],
    ["replaces an unknown branch by the default", "gone", unlocked, ["b2", "hq"]],
    ["puts a locked member in their branch over another active one", "b1", config, ["b3", "locked"]],
    ["puts a locked member in their branch over the default", "all", config, ["b3", "locked"]],
    ["keeps a locked member's active branch", "b3", config, ["b3", "locked"]],
    ["takes the default when the locked branch is not listed", null, { ...config, lockedBranchId: "elsewhere" }, ["b2", "hq"]],
    ["takes the locked branch without a default", null, { ...config, branches: config.branches.map((b) => ({ ...b, isDefault: false })) }, ["b3", "locked"]],
    ["takes the first without default or lock", null, { branches: config.branches.slice(0, 1), lockedBranchId: null }, ["b1", "north"]],
  ])("%s", async (_name, active, given, expected) => {
    await loadPage("browser", false);
    client.setActiveBranchId(active);
    branches.applyActiveBranchFromConfig(given);
    expect([client.getActiveBranchId(), client.getActiveBranchCode()]).toEqual(expected);
  });
});
