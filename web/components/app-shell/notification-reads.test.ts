// The frame's two notification answers (the list the toasts poll, the bell's
// unread count) are marked stale together by a sync push and asked again in
// one pass: the list's answer gives the count, so the server is asked once.
// A count asked on its own, or after the list's read failed, still asks the
// server for it.
import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";

import { queryKeys } from "@/lib/api/query-keys";
import { NOTIFICATION_PATHS } from "@/lib/contract/notification-contract";

const apiFetch = vi.hoisted(() => vi.fn<(path: string) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
}));

const { fetchNotifications, fetchUnreadCount } = await import("./use-notifications");

const ORG = "org-1";
const note = (id: string, readAt: string | null) => ({ id, type: "LOW_STOCK", title: id, body: "", readAt, createdAt: "2026-01-01T00:00:00Z" });
const LIST = [note("a", null), note("b", "2026-01-01T01:00:00Z"), note("c", null)];

function answer(listFails: boolean) {
  apiFetch.mockImplementation(async (path) => {
    if (path === NOTIFICATION_PATHS.list) {
      if (listFails) throw new Error("list unavailable");
      return LIST;
    }
    if (path === NOTIFICATION_PATHS.unreadCount) return { count: 7 };
    throw new Error(`unexpected ${path}`);
  });
}

/** The frame's observers as the bell and the toasts hold them, in the order given. */
function frame(client: QueryClient, order: readonly ("list" | "count")[]) {
  const observers = {
    list: new QueryObserver(client, { queryKey: queryKeys.notifications(ORG), queryFn: fetchNotifications, retry: false }),
    count: new QueryObserver(client, { queryKey: queryKeys.notificationsUnread(ORG), queryFn: () => fetchUnreadCount(client, ORG), retry: false }),
  };
  const stops = order.map((name) => observers[name].subscribe(() => undefined));
  return { stop: () => stops.forEach((stop) => stop()) };
}

async function settle(client: QueryClient) {
  await vi.waitFor(() => expect(client.isFetching()).toBe(0));
}

afterEach(() => apiFetch.mockReset());

describe("notification reads after a push", () => {
  it.each([
    { order: ["count", "list"] as const, listFails: false, calls: [NOTIFICATION_PATHS.list], count: 2 },
    { order: ["list", "count"] as const, listFails: false, calls: [NOTIFICATION_PATHS.list], count: 2 },
    { order: ["count", "list"] as const, listFails: true, calls: [NOTIFICATION_PATHS.list, NOTIFICATION_PATHS.unreadCount], count: 7 },
    { order: ["count"] as const, listFails: false, calls: [NOTIFICATION_PATHS.unreadCount], count: 7 },
  ])("observed $order, list fails $listFails: asks $calls", async ({ order, listFails, calls, count }) => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    answer(false);
    const shown = frame(client, order);
    await settle(client);
    apiFetch.mockClear();
    answer(listFails);

    // The push's pass over the organisation's answers.
    await client.invalidateQueries({ queryKey: ["org", ORG], predicate: (query) => query.queryKey[2] === "notifications", refetchType: "active" });
    await settle(client);

    expect(apiFetch.mock.calls.map(([path]) => path).sort()).toEqual([...calls].sort());
    expect(client.getQueryData(queryKeys.notificationsUnread(ORG))).toBe(count);
    shown.stop();
    client.clear();
  });
});
