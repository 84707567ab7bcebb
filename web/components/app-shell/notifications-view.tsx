"use client";

import { Bell } from "lucide-react";
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { EmptyState } from "@/components/ui/empty-state";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { askNotificationPermissionFromClick } from "@/lib/shell/system-notifications";
import { PageLoading } from "@/components/ui/page-loading";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  formatNotificationTime,
  NOTIFICATION_KINDS,
  NOTIFICATION_TEXTS,
  notificationHref,
  notificationKind,
  type AppNotification,
} from "@/lib/frame/notifications";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { cn } from "@/lib/utils";

import { NOTIFICATION_KIND_STYLES, notificationIcon } from "./notification-kind";
import { usePushRoute } from "./use-app-route";
import { useMarkNotificationRead, useNotificationList } from "./use-notifications";

function NotificationRow({ notification, onOpen }: { notification: AppNotification; onOpen: (notification: AppNotification) => void }) {
  const kind = NOTIFICATION_KINDS[notificationKind(notification.type)];
  const Icon = notificationIcon(notification.type);
  const timeZone = useAuthStore((state) => state.timezone);
  const unread = notification.readAt === null;
  return (
    <li>
      <button
        type="button"
        data-testid="notification-row"
        onClick={() => onOpen(notification)}
        className={cn(
          "flex w-full items-start gap-3 rounded-lg border px-4 py-3 text-left transition-colors hover:bg-neutral-50 dark:hover:bg-neutral-900",
          unread ? "border-neutral-300 bg-white dark:border-neutral-700 dark:bg-neutral-950" : "border-neutral-200 dark:border-neutral-800",
        )}
      >
        <span className={cn("mt-0.5 flex size-8 shrink-0 items-center justify-center rounded-full", NOTIFICATION_KIND_STYLES[kind.colour].icon)}>
          <Icon className="size-4" aria-hidden />
        </span>
        <span className="min-w-0 flex-1">
          <span className="flex items-center gap-2">
            <span className={cn("text-sm", unread ? "font-semibold" : "font-medium")}>{notification.title}</span>
            {unread ? (
              <span className="rounded-full bg-sky-600 px-1.5 text-[10px] font-semibold uppercase leading-4 text-white">{NOTIFICATION_TEXTS.isNew}</span>
            ) : null}
          </span>
          <span className="mt-0.5 block whitespace-pre-line text-sm text-neutral-600 dark:text-neutral-400">{notification.body}</span>
          <span className="mt-1 block text-xs text-neutral-500">{formatNotificationTime(notification.createdAt, timeZone)}</span>
        </span>
      </button>
    </li>
  );
}

/** The notifications page: the organisation's notifications, newest first, to read and mark. */
export function NotificationsView() {
  const list = useNotificationList({ poll: false });
  const markRead = useMarkNotificationRead();
  const push = usePushRoute();
  const { branchKey } = useShopBranchKey();
  const [marking, setMarking] = useState(false);
  const entries = list.data ?? [];
  const unread = entries.filter((entry) => entry.readAt === null);

  const open = (notification: AppNotification) => {
    if (notification.readAt === null) void markRead(notification.id).catch(() => undefined);
    const href = notificationHref(notification.metadata, branchKey);
    if (href) push(href);
  };

  const markAll = async () => {
    setMarking(true);
    try {
      await Promise.allSettled(unread.map((entry) => markRead(entry.id)));
    } finally {
      setMarking(false);
    }
  };

  let body;
  if (list.isPending && !list.data) {
    body = <PageLoading label={NOTIFICATION_TEXTS.loading} />;
  } else if (list.isError && !list.data) {
    body = (
      <p role="alert" className="text-sm text-red-700 dark:text-red-400">
        {list.error instanceof Error && list.error.message ? list.error.message : NOTIFICATION_TEXTS.loadFailed}
      </p>
    );
  } else if (entries.length === 0) {
    body = <EmptyState icon={<Bell />} title={NOTIFICATION_TEXTS.emptyTitle} description={NOTIFICATION_TEXTS.emptyBody} />;
  } else {
    body = (
      <ul className="flex flex-col gap-2">
        {entries.map((notification) => (
          <NotificationRow key={notification.id} notification={notification} onOpen={open} />
        ))}
      </ul>
    );
  }

  // The page's own clicks are the user actions from which the browser may be
  // asked for notification permission (never on load).
  return (
    <div onClickCapture={askNotificationPermissionFromClick}>
      <PageContainer width="narrow">
        <PageHeader
          title={NOTIFICATION_TEXTS.title}
          description={NOTIFICATION_TEXTS.subtitle}
          actions={
            unread.length > 0 ? (
              <Button variant="outline" size="sm" disabled={marking} onClick={() => void markAll()}>
                {NOTIFICATION_TEXTS.markAllRead}
              </Button>
            ) : null
          }
        />
        {body}
      </PageContainer>
    </div>
  );
}
