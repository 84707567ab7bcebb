// A page for tests of the sign-in and onboarding flows against the in-process
// stub server: a desktop shell page (fake bridge and token file) or a plain
// browser page on the stub's own origin, with fresh modules for each test.
import { IDBFactory } from "fake-indexeddb";
import { vi } from "vitest";

import { FakeShellStorage } from "./fake-shell-storage";
import { installBrowserLikeFetch, installPageHost, SHELL_USER_AGENT, type PageHost } from "./page-host";
import { FIXTURE_EMAILS, FIXTURE_IDS, type RunningStub } from "./stub-server";

export const SHELL_LOGIN_PAGE = "vantrel://app.localhost/login/index.html";

export interface SessionPage {
  page: PageHost;
  /** The shell's storage commands; null on a browser page. */
  shell: FakeShellStorage | null;
}

function freshModules(stub: RunningStub): void {
  vi.resetModules();
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
  vi.stubGlobal("indexedDB", new IDBFactory());
}

/** What the root provider does at start-up, for the fresh modules the test imports next. */
export async function installFreshHandoffs(): Promise<void> {
  (await import("@/lib/session/app-handoffs")).installAppHandoffs();
}

/** A built-in page of the desktop shell. */
export async function installShellPage(stub: RunningStub, url: string = SHELL_LOGIN_PAGE): Promise<SessionPage> {
  freshModules(stub);
  const shell = new FakeShellStorage();
  const page = installPageHost({ url, userAgent: SHELL_USER_AGENT, shellInvoke: shell.handle });
  installBrowserLikeFetch();
  await installFreshHandoffs();
  return { page, shell };
}

/** The shell's commands on an organisation's shop copy: a closed window's page can no longer make them. */
const SHOP_COPY_COMMANDS = ["load_shop_db", "save_shop_db", "append_shop_changes", "list_shop_orgs"] as const;
const CLOSED_WINDOW = "the window of this page is closed";
/** A first pull that failed is run again, as the device's scheduler would, at most this often. */
const FIRST_PULL_TRIES = 3;

/** What ends the synced shell page a test built last, before the next test's page replaces it. */
let endOpenPage: (() => Promise<void>) | null = null;

/**
 * Ends the last synced shell page as its window closing would. Its modules
 * live on in this process and read the IndexedDB that is global when they
 * act, which is the next page's fresh one: a forced sync queued behind the
 * run a test waited for, or a save or first-pull timer, would otherwise
 * reach that store, find its shop missing and lay its own shell copy (with
 * its pull cursor) into it. The next page's first pull would then ask only
 * for what changed since that cursor and miss what comes with a pull from
 * nothing, such as the staff.
 */
async function endSyncedShellPage(): Promise<void> {
  const end = endOpenPage;
  endOpenPage = null;
  await end?.();
}

/**
 * A built-in page of the desktop shell with the owner of Test Traders signed
 * in through the shell's token file, on the main branch, after a full
 * catalogue pull from an empty store: a shop ready to work offline. Answers
 * the page and the fresh api-client and sync-engine modules the page uses.
 */
export async function installSyncedShellPage(stub: RunningStub, url: string) {
  await endSyncedShellPage();
  const { page, shell } = await installShellPage(stub, url);
  const tokens = await import("@/lib/session/native-tokens");
  const client = await import("@/lib/api/api-client");
  const engine = await import("@/lib/offline/sync/sync-engine");
  const localDb = await import("@/lib/offline/store/local-db");
  const { useSyncStore } = await import("@/lib/offline/sync/sync-store");
  const org = FIXTURE_IDS.testTraders;
  endOpenPage = async () => {
    // The page's own syncs finish in its own store first.
    await engine.syncRunsSettled(org);
    // Its waiting saves go to its shell copy now, as when its window closes.
    const store = localDb.getLocalDb();
    if (store instanceof localDb.ShellBackedShopStore) await store.flushPendingSaves();
    for (const command of SHOP_COPY_COMMANDS) shell?.refusals.set(command, CLOSED_WINDOW);
  };
  await tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner));
  client.setActiveOrganizationId(org);
  client.setActiveBranchId(FIXTURE_IDS.mainBranch);
  const db = localDb.getLocalDb();
  const before = await db.getMeta(org);
  if (before !== null) throw new Error(`the page's store already holds a pull of the shop (cursor ${String(before.cursor)})`);
  for (let tries = 1; ; tries += 1) {
    await engine.runSync(org, { force: true, fullCatalog: true });
    const { lastError } = useSyncStore.getState();
    const meta = await db.getMeta(org);
    if (lastError === null && meta?.catalogSynced === true && meta.catalogPull == null) break;
    // A pull cut short goes on from its last page on the next run.
    if (tries >= FIRST_PULL_TRIES) throw new Error(`the page's first catalogue pull did not finish: ${lastError ?? "no error shown"}`);
  }
  return { page, client, engine };
}

/** A browser page served from the stub's origin: its same-origin requests go to the stub. */
export async function installBrowserPage(stub: RunningStub, path = "/login/"): Promise<SessionPage> {
  freshModules(stub);
  const page = installPageHost({ url: `${stub.origin}${path}` });
  installBrowserLikeFetch();
  const pageFetch = globalThis.fetch;
  vi.stubGlobal("fetch", (input: RequestInfo | URL, init?: RequestInit) =>
    pageFetch(typeof input === "string" && input.startsWith("/") ? `${stub.origin}${input}` : input, init),
  );
  await installFreshHandoffs();
  return { page, shell: null };
}
