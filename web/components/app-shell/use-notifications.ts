"use client";

import { type QueryClient, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  NOTIFICATION_PATHS,
  notificationListAnswerSchema,
  unreadCountAnswerSchema,
  type AppNotification,
} from "@/lib/contract/notification-contract";
import { NOTIFICATION_TIMINGS, unreadCountOf } from "@/lib/frame/notifications";
import { queryKeys } from "@/lib/api/query-keys";
import { carriedPollOptions } from "@/lib/api/page-carry";

const UNREADABLE_ANSWER = "The server's notifications could not be read.";

export async function fetchNotifications(): Promise<AppNotification[]> {
  const parsed = notificationListAnswerSchema.safeParse(await apiFetch<unknown>(NOTIFICATION_PATHS.list));
  if (!parsed.success) throw new Error(UNREADABLE_ANSWER);
  return parsed.data;
}

/**
 * The unread count. When the list is being read at the same time (a sync push
 * marks both answers stale and asks both again, in one pass), the list's
 * answer gives the count (the toasts set it from there as it comes), so the
 * server is asked once; the count's own read follows only if the list's fails.
 */
export async function fetchUnreadCount(client: QueryClient, orgId: string): Promise<number> {
  // One pass starts every stale answer's read: let the list's start first.
  await Promise.resolve();
  const listKey = queryKeys.notifications(orgId);
  if (client.isFetching({ queryKey: listKey, exact: true }) > 0) {
    try {
      return unreadCountOf(await client.fetchQuery({ queryKey: listKey, queryFn: fetchNotifications }));
    } catch {
      // The count is asked on its own below.
    }
  }
  const parsed = unreadCountAnswerSchema.safeParse(await apiFetch<unknown>(NOTIFICATION_PATHS.unreadCount));
  if (!parsed.success) throw new Error(UNREADABLE_ANSWER);
  return parsed.data.count;
}

// The polls run on their interval across page lives: a page change in the
// desktop program is a new page, and the count carried from the last one is
// as good as the same page's own until its interval runs out.
const UNREAD_POLL = carriedPollOptions(NOTIFICATION_TIMINGS.unreadPollMs);
const LIST_POLL = carriedPollOptions(NOTIFICATION_TIMINGS.listPollMs);

/** The unread count of the active organisation, polled every minute; 0 while unknown. A failed poll keeps the last count. */
export function useUnreadNotificationCount(): number {
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: queryKeys.notificationsUnread(orgId ?? ""),
    queryFn: () => fetchUnreadCount(queryClient, orgId ?? ""),
    enabled: Boolean(orgId),
    ...UNREAD_POLL,
    staleTime: NOTIFICATION_TIMINGS.unreadFreshMs,
    refetchOnWindowFocus: false,
  });
  return query.data ?? 0;
}

/** The active organisation's notifications; `poll` keeps them fresh every 45 s (the toasts' feed). */
export function useNotificationList({ poll }: { poll: boolean }) {
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  return useQuery({
    queryKey: queryKeys.notifications(orgId ?? ""),
    queryFn: fetchNotifications,
    enabled: Boolean(orgId),
    refetchOnMount: LIST_POLL.refetchOnMount,
    refetchInterval: poll ? LIST_POLL.refetchInterval : false,
    staleTime: NOTIFICATION_TIMINGS.listFreshMs,
    refetchOnWindowFocus: false,
  });
}

/** Marks one notification read, then refetches the list and the count. */
export function useMarkNotificationRead(): (id: string) => Promise<void> {
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const queryClient = useQueryClient();
  return useCallback(
    async (id: string) => {
      try {
        await apiFetch<unknown>(NOTIFICATION_PATHS.markRead, { method: "PATCH", body: JSON.stringify({ id }) });
      } finally {
        if (orgId) {
          await Promise.all([
            queryClient.invalidateQueries({ queryKey: queryKeys.notifications(orgId), exact: true }),
            queryClient.invalidateQueries({ queryKey: queryKeys.notificationsUnread(orgId) }),
          ]);
        }
      }
    },
    [orgId, queryClient],
  );
}
