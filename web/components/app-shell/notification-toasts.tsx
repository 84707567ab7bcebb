"use client";

import { useQueryClient } from "@tanstack/react-query";
import { X } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";

import { Button } from "@/components/ui/button";
import { useAuthStore } from "@/lib/session/auth-store";
import { isShellRuntime } from "@/lib/shell/native-bridge";
import {
  addToasts,
  dismissToast,
  NOTIFICATION_KINDS,
  NOTIFICATION_TEXTS,
  NOTIFICATION_TIMINGS,
  NOTIFICATIONS_ROUTE,
  PAGE_PRIMARY_ACTIONS_ATTRIBUTE,
  notificationHref,
  notificationKind,
  readDeliveryState,
  sweepToasts,
  takeNotificationList,
  toastStackTop,
  writeDeliveryState,
  type DeliveryState,
  type NotificationToast,
} from "@/lib/frame/notifications";
import { queryKeys } from "@/lib/api/query-keys";
import { pageNotificationEnv, showSystemNotification } from "@/lib/shell/system-notifications";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { windowSessionStorage } from "@/lib/shell/local-storage";
import { cn } from "@/lib/utils";

import { NOTIFICATION_KIND_STYLES } from "./notification-kind";
import { usePushRoute } from "./use-app-route";
import { useNotificationList } from "./use-notifications";

/** The stack's top when its usual place would cover the page's primary actions (null: the usual place). */
function useToastTopClearOfActions(stackRef: RefObject<HTMLDivElement | null>, shown: boolean): number | null {
  const [top, setTop] = useState<number | null>(null);
  useEffect(() => {
    if (!shown) return;
    let frame = 0;
    const place = () => {
      frame = 0;
      const stack = stackRef.current;
      if (!stack) return;
      // The usual top is the class's; an inline top set before is set aside to read it.
      const inline = stack.style.top;
      stack.style.top = "";
      const usual = stack.getBoundingClientRect();
      stack.style.top = inline;
      const actions = [...document.querySelectorAll(`[${PAGE_PRIMARY_ACTIONS_ATTRIBUTE}]`)].map((element) =>
        element.getBoundingClientRect(),
      );
      const next = toastStackTop(usual.top, usual.left, usual.right, actions);
      setTop(next === usual.top ? null : next);
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(place);
    };
    place();
    // The header may render, wrap or scroll after the toasts appear.
    const observer = new MutationObserver(schedule);
    observer.observe(document.body, { childList: true, subtree: true });
    window.addEventListener("resize", schedule);
    window.addEventListener("scroll", schedule, true);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      observer.disconnect();
      window.removeEventListener("resize", schedule);
      window.removeEventListener("scroll", schedule, true);
    };
  }, [shown, stackRef]);
  return shown ? top : null;
}

interface DeliveryMemory {
  orgId: string | null;
  state: DeliveryState;
  /** The list (by its fetch time) already taken. */
  takenAt: number | null;
}

/**
 * Shows each new unread notification once: as a toast here and as a system
 * notification outside the page. Polls the list every 45 s.
 */
export function NotificationToasts() {
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const list = useNotificationList({ poll: true });
  const queryClient = useQueryClient();
  const { branchKey } = useShopBranchKey();
  const push = usePushRoute();
  const [toasts, setToasts] = useState<NotificationToast[]>([]);
  const memory = useRef<DeliveryMemory>({ orgId: null, state: { delivered: [], primed: false }, takenAt: null });
  const openRef = useRef(push);
  openRef.current = push;

  // Permission is asked from the bell or the notifications page, never here:
  // a prompt without the user's action is refused. The Android app's push
  // registration has no part in the desktop shell or a browser.

  useEffect(() => {
    if (!orgId) return;
    if (memory.current.orgId !== orgId) {
      memory.current = { orgId, state: readDeliveryState(windowSessionStorage(), orgId), takenAt: null };
    }
    const data = list.data;
    if (!data || memory.current.takenAt === list.dataUpdatedAt) return;
    memory.current.takenAt = list.dataUpdatedAt;
    const outcome = takeNotificationList(memory.current.state, data);
    memory.current.state = outcome.state;
    writeDeliveryState(windowSessionStorage(), orgId, outcome.state);
    queryClient.setQueryData(queryKeys.notificationsUnread(orgId), outcome.unreadCount);
    if (outcome.fresh.length === 0) return;
    setToasts((stack) => addToasts(stack, outcome.fresh, Date.now()));
    const env = pageNotificationEnv((href) => openRef.current(href));
    for (const notification of outcome.fresh) {
      const href = notificationHref(notification.metadata, branchKey);
      void showSystemNotification({ id: notification.id, title: notification.title, body: notification.body }, href, env);
    }
  }, [orgId, list.data, list.dataUpdatedAt, queryClient, branchKey]);

  useEffect(() => {
    if (toasts.length === 0) return;
    const timer = setInterval(() => setToasts((stack) => sweepToasts(stack, Date.now())), NOTIFICATION_TIMINGS.sweepMs);
    return () => clearInterval(timer);
  }, [toasts.length]);

  const stackRef = useRef<HTMLDivElement>(null);
  const top = useToastTopClearOfActions(stackRef, toasts.length > 0);

  if (toasts.length === 0) return null;

  const dismiss = (id: string) => setToasts((stack) => dismissToast(stack, id));
  const open = (id: string, href: string) => {
    dismiss(id);
    push(href);
  };

  return (
    <div
      role="region"
      aria-label={NOTIFICATION_TEXTS.regionLabel}
      aria-live="polite"
      data-testid="notification-toasts"
      ref={stackRef}
      style={top === null ? undefined : { top }}
      className={cn("pointer-events-none fixed right-4 z-[80] flex w-[22rem] max-w-[calc(100vw-2rem)] flex-col gap-2", isShellRuntime() ? "top-16" : "top-4")}
    >
      {[...toasts].reverse().map(({ notification }) => {
        const kind = NOTIFICATION_KINDS[notificationKind(notification.type)];
        const href = notificationHref(notification.metadata, branchKey);
        const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
          if (!href || event.target !== event.currentTarget) return;
          if (event.key === "Enter" || event.key === " ") {
            event.preventDefault();
            open(notification.id, href);
          }
        };
        return (
          <div
            key={notification.id}
            role={href ? "link" : "status"}
            tabIndex={href ? 0 : undefined}
            onKeyDown={onKeyDown}
            onClick={(event) => {
              if (href && event.target === event.currentTarget) open(notification.id, href);
            }}
            className={cn(
              "pointer-events-auto relative rounded-lg border bg-white p-3 pr-8 text-sm shadow-lg dark:bg-neutral-900",
              NOTIFICATION_KIND_STYLES[kind.colour].border,
              href ? "cursor-pointer" : undefined,
            )}
          >
            <p className={cn("text-xs font-semibold uppercase tracking-wide", NOTIFICATION_KIND_STYLES[kind.colour].text)}>{kind.label}</p>
            <p className="mt-0.5 font-medium">{notification.title}</p>
            <p className="mt-0.5 line-clamp-2 text-neutral-600 dark:text-neutral-400">{notification.body}</p>
            <div className="mt-2 flex gap-2">
              {href ? (
                <Button size="sm" variant="outline" onClick={() => open(notification.id, href)}>
                  {NOTIFICATION_TEXTS.open}
                </Button>
              ) : (
                <Button size="sm" variant="outline" onClick={() => open(notification.id, NOTIFICATIONS_ROUTE)}>
                  {NOTIFICATION_TEXTS.viewAll}
                </Button>
              )}
            </div>
            <button
              type="button"
              aria-label={NOTIFICATION_TEXTS.dismiss}
              title={NOTIFICATION_TEXTS.dismiss}
              className="absolute right-2 top-2 rounded p-1 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800"
              onClick={() => dismiss(notification.id)}
            >
              <X className="size-3.5" aria-hidden />
            </button>
          </div>
        );
      })}
    </div>
  );
}
