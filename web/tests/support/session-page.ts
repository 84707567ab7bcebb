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

/**
 * A built-in page of the desktop shell with the owner of Test Traders signed
 * in through the shell's token file, on the main branch, after a full
 * catalogue pull: a shop ready to work offline. Answers the page and the
 * fresh api-client and sync-engine modules the page uses.
 */
export async function installSyncedShellPage(stub: RunningStub, url: string) {
  const { page } = await installShellPage(stub, url);
  const tokens = await import("@/lib/session/native-tokens");
  const client = await import("@/lib/api/api-client");
  const engine = await import("@/lib/offline/sync-engine");
  await tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner));
  client.setActiveOrganizationId(FIXTURE_IDS.testTraders);
  client.setActiveBranchId(FIXTURE_IDS.mainBranch);
  await engine.runSync(FIXTURE_IDS.testTraders, { force: true, fullCatalog: true });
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
