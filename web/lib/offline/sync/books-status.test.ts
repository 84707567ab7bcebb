// The books status cache and the device's unsynced sales added to it.
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { FakeShellStorage } from "@/tests/support/fake-shell-storage";
import { installBrowserLikeFetch, installPageHost, SHELL_USER_AGENT, type PageHost } from "@/tests/support/page-host";
import { FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "@/tests/support/stub-server";
import { installFreshHandoffs } from "@/tests/support/session-page";

import type * as ApiClient from "../../api/api-client";
import { mergeBooksStatusWithLocalPending, minimalOfflineBooksStatus, type BooksStatus } from "./books-status";
import type * as BooksStatusModule from "./books-status";
import type * as LocalDb from "../store/local-db";
import type * as NativeTokens from "../../session/native-tokens";

const SHELL_PAGE = "vantrel://app.localhost/books/index.html";
const ORG = FIXTURE_IDS.testTraders;
const STATUS_PATH = "/api/v1/books/status";

const stub = useStub();
let page: PageHost;
let books: typeof BooksStatusModule;
let client: typeof ApiClient;
let localDb: typeof LocalDb;
let tokens: typeof NativeTokens;

beforeEach(async () => {
  vi.resetModules();
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
  page = installPageHost({ url: SHELL_PAGE, userAgent: SHELL_USER_AGENT, shellInvoke: new FakeShellStorage().handle });
  vi.stubGlobal("indexedDB", new IDBFactory());
  installBrowserLikeFetch();
  [books, client, localDb, tokens] = await Promise.all([
    import("./books-status"),
    import("../../api/api-client"),
    import("../store/local-db"),
    import("../../session/native-tokens"),
  ]);
  await installFreshHandoffs();
  client.setActiveOrganizationId(ORG);
  await tokens.saveNativeTokens(await stub.tokens(FIXTURE_EMAILS.owner));
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

/** Sales billed on this device and not yet sent: a pending local sale and its outbox item each. */
async function billOffline(count: number): Promise<void> {
  const db = localDb.getLocalDb();
  for (let index = 1; index <= count; index += 1) {
    const id = `offline-sale-${index}`;
    await db.putOne("sales", { id, orgId: ORG, data: { id, _pendingSync: true, branchId: FIXTURE_IDS.mainBranch } });
    await db.enqueue({
      id,
      orgId: ORG,
      kind: "sale.create",
      payload: { clientId: id },
      status: "PENDING",
      createdAt: new Date().toISOString(),
      attempts: 0,
    });
  }
}

function unpostedSales(status: BooksStatus): number | undefined {
  return status.unpostedBooks?.unpostedSales;
}

describe("mergeBooksStatusWithLocalPending", () => {
  const served: BooksStatus = {
    currentPeriod: "042025",
    unpostedBooks: { unpostedSales: 5, unpostedPurchases: 1, unpostedExpenses: 2 },
    postingQueue: { pendingServerOutbox: 1, failedServerOutbox: 0, pendingApprovals: 3, unpostedTotal: 8 },
    booksHealth: { unpostedTotal: 8, score: 90 },
  };

  it("answers the status itself for no pending sales", () => {
    expect(mergeBooksStatusWithLocalPending(served, 0)).toBe(served);
    expect(mergeBooksStatusWithLocalPending(served, -2)).toBe(served);
  });

  it("adds the pending sales to the three unposted counts, leaving the rest", () => {
    expect(mergeBooksStatusWithLocalPending(served, 3)).toEqual({
      currentPeriod: "042025",
      unpostedBooks: { unpostedSales: 8, unpostedPurchases: 1, unpostedExpenses: 2 },
      postingQueue: { pendingServerOutbox: 1, failedServerOutbox: 0, pendingApprovals: 3, unpostedTotal: 11 },
      booksHealth: { unpostedTotal: 11, score: 90 },
    });
    expect(served.unpostedBooks?.unpostedSales).toBe(5);
  });

  it("starts missing counts at zero and adds no books health", () => {
    const merged = mergeBooksStatusWithLocalPending(minimalOfflineBooksStatus(), 2);
    expect(merged.unpostedBooks).toEqual({ unpostedSales: 2, unpostedPurchases: 0, unpostedExpenses: 0 });
    expect(merged.postingQueue).toEqual({ pendingServerOutbox: 0, failedServerOutbox: 0, pendingApprovals: 0, unpostedTotal: 2 });
    expect(merged).not.toHaveProperty("booksHealth");
  });
});

describe("reading the status", () => {
  it("shows three offline sales on top of five cached ones as eight, on every read", async () => {
    books.writeBooksStatusCache(ORG, mergeBooksStatusWithLocalPending(minimalOfflineBooksStatus(), 5));
    page.setOnline(false);
    await billOffline(3);

    for (let read = 0; read < 3; read += 1) {
      expect(unpostedSales(await books.resolveLocalBooksStatus(ORG))).toBe(8);
      expect(unpostedSales(await books.fetchBooksStatus(ORG))).toBe(8);
      expect(unpostedSales(await books.refreshLocalBooksStatusAfterSale(ORG))).toBe(8);
    }
    expect(unpostedSales(books.readBooksStatusCache(ORG) as BooksStatus)).toBe(5);
  });

  it("counts an item that may still be sent, but not one that is done or given up", async () => {
    const db = localDb.getLocalDb();
    const item = { orgId: ORG, kind: "sale.create" as const, payload: {}, createdAt: new Date().toISOString() };
    await db.enqueue({ ...item, id: "o1", status: "ERROR", attempts: 2 });
    await db.enqueue({ ...item, id: "o2", status: "DONE", attempts: 1 });
    await db.enqueue({ ...item, id: "o3", status: "DEAD", attempts: 8 });
    await db.enqueue({ ...item, id: "o4", kind: "customer.upsert", status: "PENDING", attempts: 0 });
    expect(await books.countPendingLocalSalesForBooks(ORG)).toBe(1);
  });

  it("shows and caches a status fetched online unchanged when nothing is pending", async () => {
    const status = await books.fetchBooksStatus(ORG);
    expect(status).toMatchObject({ gstinConfigured: true, gstin: "27AAPFU0939F1ZV", unpostedBooks: { unpostedSales: 0 } });
    expect(status.currentPeriod).toMatch(/^(0[1-9]|1[0-2])\d{4}$/);
    expect(books.readBooksStatusCache(ORG)).toEqual(status);
  });

  it("adds pending sales to a fetched status without storing them", async () => {
    await billOffline(2);
    expect(unpostedSales(await books.fetchBooksStatus(ORG))).toBe(2);
    expect(unpostedSales(books.readBooksStatusCache(ORG) as BooksStatus)).toBe(0);
  });

  it("never caches the local API's answer as the server's", async () => {
    // The sync hub's local API answers books reads the server leaves unanswered,
    // with the pending sales already added.
    vi.resetModules();
    vi.doMock("../../api/api-handoffs", async (importOriginal) => ({
      ...(await importOriginal<typeof import("../../api/api-handoffs")>()),
      isLocalSyncHub: () => true,
      shouldUseLocalApi: () => true,
      handleLocalApi: async () => mergeBooksStatusWithLocalPending(minimalOfflineBooksStatus(), 99),
    }));
    try {
      [books, client] = await Promise.all([import("./books-status"), import("../../api/api-client")]);
      await installFreshHandoffs();
      client.setActiveOrganizationId(ORG);
      await stub.fault({ path: STATUS_PATH, drop: true });

      expect(await books.fetchBooksStatus(ORG)).toEqual(minimalOfflineBooksStatus());
      expect(books.readBooksStatusCache(ORG)).toBeNull();
    } finally {
      vi.doUnmock("../../api/api-handoffs");
    }
  });

  it("falls back to the cache, or the placeholder, when the server fails", async () => {
    await stub.fault({ path: STATUS_PATH, status: 503 });
    expect(await books.fetchBooksStatus(ORG)).toEqual(minimalOfflineBooksStatus());
    books.writeBooksStatusCache(ORG, { currentPeriod: "032025", gstinConfigured: true });
    expect(await books.fetchBooksStatus(ORG)).toEqual({ currentPeriod: "032025", gstinConfigured: true });
  });
});
