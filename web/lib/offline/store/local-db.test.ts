// @vitest-environment jsdom
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/lib/shell/native-bridge", () => ({
  shellInvoke: vi.fn(),
  isShellRuntime: vi.fn(() => false),
  isNativeShell: vi.fn(() => false),
}));

import { isNativeShell, isShellRuntime, shellInvoke } from "@/lib/shell/native-bridge";

import { ORG_A, shopMeta } from "./local-db-fixtures";

type LocalDbModule = typeof import("./local-db");

const host = { shell: false, native: false, online: true };

/** A fresh copy of the module, so that the page's store is chosen again. */
async function freshModule(): Promise<LocalDbModule> {
  vi.resetModules();
  return import("./local-db");
}

beforeEach(() => {
  Object.assign(host, { shell: false, native: false, online: true });
  vi.mocked(isShellRuntime).mockImplementation(() => host.shell);
  vi.mocked(isNativeShell).mockImplementation(() => host.native);
  vi.mocked(shellInvoke).mockImplementation((async (command: string) => {
    if (command === "list_shop_orgs") return [];
    if (command === "save_shop_db") return { path: "/tmp/shop.db" };
    return null;
  }) as typeof shellInvoke);
  Object.defineProperty(window.navigator, "onLine", { configurable: true, get: () => host.online });
  localStorage.clear();
  // Each case starts with an empty IndexedDB of its own.
  Object.defineProperty(globalThis, "indexedDB", { configurable: true, writable: true, value: new IDBFactory() });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("the page's local store", () => {
  it.each([
    { name: "the desktop shell", shell: () => true, shellBacked: true },
    { name: "a browser", shell: () => false, shellBacked: false },
    {
      name: "a host whose detection fails",
      shell: () => {
        throw new Error("location unreadable");
      },
      shellBacked: false,
    },
  ])("is chosen once for $name", async ({ shell, shellBacked }) => {
    vi.mocked(isShellRuntime).mockImplementation(shell);
    const localDbModule = await freshModule();

    const localDb = localDbModule.getLocalDb();

    expect(localDb instanceof localDbModule.ShellBackedShopStore).toBe(shellBacked);
    expect(localDb instanceof localDbModule.IndexedDbShopStore).toBe(!shellBacked);
    expect(localDbModule.getLocalDb()).toBe(localDb);
  });
});

describe("sync hub", () => {
  it.each([
    { settings: [{ webHubLocalFirstSales: true }], catalogSynced: false, hub: true },
    { settings: [{ webHubLocalFirstSales: false }], catalogSynced: true, hub: false },
    { settings: [{ webHubLocalFirstSales: false }, {}], catalogSynced: true, hub: true },
    { settings: [{ webHubLocalFirstSales: false }, null], catalogSynced: false, hub: false },
    { settings: [{ webHubLocalFirstSales: true }, {}], catalogSynced: false, hub: true },
  ])(
    "in a browser after settings $settings with catalogue synced $catalogSynced: $hub",
    async ({ settings, catalogSynced, hub }) => {
      const localDbModule = await freshModule();
      localDbModule.setWebHubCatalogSynced(catalogSynced);
      for (const shop of settings) localDbModule.syncWebHubLocalFirstFromOrgSettings(shop);

      expect(localDbModule.isWebBrowserSyncHub()).toBe(hub);
      expect(localDbModule.isLocalSyncHub()).toBe(hub);
      expect(localDbModule.shouldRunLocalOutboxSync()).toBe(hub);
    },
  );

  it("is always the desktop shell, which is never the browser hub", async () => {
    host.shell = true;
    const localDbModule = await freshModule();
    localDbModule.syncWebHubLocalFirstFromOrgSettings({ webHubLocalFirstSales: false });

    expect([localDbModule.isLocalSyncHub(), localDbModule.isWebBrowserSyncHub()]).toEqual([true, false]);
  });

  it("takes the browser's catalogue flag from the local meta, and clears it in the shell", async () => {
    const localDbModule = await freshModule();
    await localDbModule.getLocalDb().setMeta(shopMeta(ORG_A, { catalogSynced: true }));

    await localDbModule.refreshWebHubFromLocalMeta(ORG_A);
    expect(localDbModule.isWebBrowserSyncHub()).toBe(true);

    host.shell = true;
    await localDbModule.refreshWebHubFromLocalMeta(ORG_A);
    host.shell = false;
    expect(localDbModule.isWebBrowserSyncHub()).toBe(false);
  });
});

describe("preparing a PC for offline work", () => {
  const prepared = (orgId: string) => localStorage.getItem(`vantrel.device.offlinePrepared.v1.${orgId}`);

  it.each([
    { name: "no organisation", orgId: "", setup: () => undefined, message: "Select an organization first." },
    {
      name: "a browser",
      orgId: ORG_A,
      setup: () => Object.assign(host, { native: false, shell: false }),
      message: "Offline prepare is only available on the desktop sync app.",
    },
    {
      name: "the Android app when it is not the hub",
      orgId: ORG_A,
      setup: () => Object.assign(host, { native: true, shell: false }),
      message: "Offline prepare is only available on the desktop sync app.",
    },
    {
      name: "a PC without internet",
      orgId: ORG_A,
      setup: () => Object.assign(host, { native: true, shell: true, online: false }),
      message: "Internet connection is required to prepare this PC for offline use.",
    },
  ])("refuses with $name", async ({ orgId, setup, message }) => {
    setup();
    const localDbModule = await freshModule();
    const pullWholesaleCatalog = vi.fn(async () => undefined);

    expect(await localDbModule.prepareDesktopForOffline(orgId, { pullWholesaleCatalog })).toEqual({
      ok: false,
      message,
    });
    expect(pullWholesaleCatalog).not.toHaveBeenCalled();
  });

  it.each([
    {
      name: "a finished wholesale pull",
      pull: (module: LocalDbModule) => module.getLocalDb().setMeta(shopMeta(ORG_A, { wholesaleSynced: true })),
      result: {
        ok: true,
        message:
          "This PC is ready for offline wholesale. Disconnect anytime; new slips and orders sync when you are back online.",
      },
      flag: "1",
    },
    {
      name: "a failed wholesale pull",
      pull: async () => {
        throw new Error("Request timed out");
      },
      result: {
        ok: false,
        message: "Wholesale data download did not finish. Stay online and try again from Settings → Storage.",
      },
      flag: null,
    },
  ])("reports $name on the desktop", async ({ pull, result, flag }) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    Object.assign(host, { native: true, shell: true });
    const localDbModule = await freshModule();

    expect(
      await localDbModule.prepareDesktopForOffline(ORG_A, { pullWholesaleCatalog: () => pull(localDbModule) }),
    ).toEqual(result);
    expect(prepared(ORG_A)).toBe(flag);
    expect(localDbModule.isOfflinePrepared(ORG_A)).toBe(flag === "1");
  });

  it("reads the prepared flag as false without an organisation or readable storage", async () => {
    const localDbModule = await freshModule();
    localDbModule.markOfflinePrepared(ORG_A);
    expect([
      localDbModule.isOfflinePrepared(ORG_A),
      localDbModule.isOfflinePrepared(""),
      localDbModule.isOfflinePrepared(null),
    ]).toEqual([true, false, false]);

    const getItem = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    expect(localDbModule.isOfflinePrepared(ORG_A)).toBe(false);
    getItem.mockRestore();
  });
});
