// @vitest-environment jsdom
// The books status adds the device's unsent sales to the server's figures: a
// push that settles (or a cut-off push put back in line) must refresh the
// figure shown, which is otherwise kept fresh for a minute.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useSyncStore } from "../offline/sync/sync-store";

const reading = vi.hoisted(() => ({ unpostedSales: 0, fixQueueCount: 0, reads: 0 }));

vi.mock("../offline/sync/books-status", () => ({
  readBooksStatus: vi.fn(async () => {
    reading.reads += 1;
    return { status: { unpostedBooks: { unpostedSales: reading.unpostedSales }, fixQueueCount: reading.fixQueueCount }, source: "server", error: null };
  }),
  readBooksStatusCache: vi.fn(() => null),
}));

import { useBooksFixQueueCountOf, useBooksStatus } from "./use-books-status";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let shown: number | undefined;

function Harness() {
  shown = useBooksStatus("org-1").data?.unpostedBooks?.unpostedSales;
  return null;
}

async function settle() {
  for (let round = 0; round < 3; round += 1) await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
}

function outbox(pending: number, stuck: number) {
  act(() => useSyncStore.getState().setOutboxSummary({ pending, error: 0, dead: 0, stuck }, "org-1"));
}

beforeEach(() => {
  reading.reads = 0;
  reading.fixQueueCount = 0;
  shown = undefined;
  root = createRoot(document.createElement("div"));
});
afterEach(async () => {
  await act(async () => root.unmount());
  sessionStorage.clear();
});

describe("the books status beside the outbox", () => {
  it("reads the status again when the outbox's counts move, and not otherwise", async () => {
    outbox(0, 1);
    // A push cut off by a page change: the server booked the sale, the device still counts it.
    reading.unpostedSales = 2;
    await act(async () => root.render(<QueryClientProvider client={new QueryClient()}><Harness /></QueryClientProvider>));
    await settle();
    expect(shown).toBe(2);
    expect(reading.reads).toBe(1);

    // Put back in line, then pushed again and settled.
    outbox(1, 0);
    await settle();
    reading.unpostedSales = 1;
    outbox(0, 0);
    await settle();
    expect(shown).toBe(1);

    const reads = reading.reads;
    outbox(0, 0);
    await settle();
    expect(reading.reads).toBe(reads);
  });

  it("a later page whose first count is the one the carried status was read with reads nothing again; other counts read it", async () => {
    /** A new document of the same window, holding the status the last page carried; the outbox is counted after the first render. */
    async function nextPage(pending: number) {
      vi.resetModules();
      const store = (await import("../offline/sync/sync-store")).useSyncStore;
      const { useBooksStatus: pageHook } = await import("./use-books-status");
      const { queryKeys } = await import("../api/query-keys");
      const client = new QueryClient();
      client.setQueryData(queryKeys.modules.books.status("org-1"), { unpostedBooks: { unpostedSales: 2 } });
      function Page() {
        shown = pageHook("org-1").data?.unpostedBooks?.unpostedSales;
        return null;
      }
      const pageRoot = createRoot(document.createElement("div"));
      await act(async () => pageRoot.render(<QueryClientProvider client={client}><Page /></QueryClientProvider>));
      reading.reads = 0;
      act(() => store.getState().setOutboxSummary({ pending, error: 0, dead: 0, stuck: 0 }, "org-1"));
      await settle();
      await act(async () => pageRoot.unmount());
    }

    // The window's first page has no counts to compare with: its first count reads the status.
    await nextPage(0);
    expect(reading.reads).toBe(1);

    await nextPage(0);
    expect(reading.reads).toBe(0);
    expect(shown).toBe(2);

    // A bill waits now that did not when the status was read.
    reading.unpostedSales = 3;
    await nextPage(1);
    expect(reading.reads).toBe(1);
    expect(shown).toBe(3);
  });

  it("the fix-queue count's component renders for a new count only, not for the outbox's counts or the status's other figures", async () => {
    const counts: number[] = [];
    function Badge() {
      counts.push(useBooksFixQueueCountOf("org-1"));
      return null;
    }
    outbox(0, 0);
    reading.fixQueueCount = 2;
    await act(async () => root.render(<QueryClientProvider client={new QueryClient()}><Badge /></QueryClientProvider>));
    await settle();
    expect(counts.at(-1)).toBe(2);
    const renders = counts.length;
    const reads = reading.reads;

    // A sale waits in the outbox, then is pushed and booked: the status is read again each time, the badge stays.
    outbox(1, 0);
    await settle();
    reading.unpostedSales = 1;
    outbox(0, 0);
    await settle();
    expect(reading.reads).toBe(reads + 2);
    expect(counts.length).toBe(renders);

    reading.fixQueueCount = 3;
    outbox(1, 0);
    await settle();
    expect(counts.slice(renders)).toEqual([3]);
  });
});
