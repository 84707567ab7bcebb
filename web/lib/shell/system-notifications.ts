// Notifications outside the page: the browser's Notification API where the
// page may use it, else the desktop shell's notification plugin. Every
// failure is ignored: a missed system notification still has its toast and
// its row on the notifications page.
import { windowSessionStorage } from "@/lib/shell/local-storage";
import { isShellRuntime } from "@/lib/shell/native-bridge";
import { SHELL_BRIDGE_GLOBALS } from "@/lib/shell/shell-constants";

/** The members of the shell's notification plugin used here. */
export interface ShellNotificationPlugin {
  isPermissionGranted(): Promise<unknown>;
  requestPermission(): Promise<unknown>;
  sendNotification(options: { title: string; body: string }): Promise<unknown>;
}

/** The browser's notification API, as far as it is used here. */
export interface BrowserNotifications {
  permission(): NotificationPermission;
  requestPermission(): Promise<NotificationPermission>;
  show(title: string, options: { body: string; tag: string }, onClick: (close: () => void) => void): void;
}

export interface SystemNotificationEnv {
  browser: BrowserNotifications | null;
  shell: ShellNotificationPlugin | null;
  focusWindow(): void;
  openLink(href: string): void;
}

export interface SystemNotificationInput {
  id: string;
  title: string;
  body: string;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

/** The shell's notification plugin, or null outside the shell or without it. */
export function shellNotificationPlugin(): ShellNotificationPlugin | null {
  if (typeof window === "undefined" || !isShellRuntime()) return null;
  for (const name of SHELL_BRIDGE_GLOBALS) {
    const pageApi = (window as unknown as Record<string, unknown>)[name];
    const plugin = isObject(pageApi) ? pageApi.notification : null;
    if (
      isObject(plugin) &&
      typeof plugin.isPermissionGranted === "function" &&
      typeof plugin.requestPermission === "function" &&
      typeof plugin.sendNotification === "function"
    ) {
      return plugin as unknown as ShellNotificationPlugin;
    }
  }
  return null;
}

function browserNotifications(): BrowserNotifications | null {
  if (typeof window === "undefined" || typeof window.Notification !== "function") return null;
  const Api = window.Notification;
  return {
    permission: () => Api.permission,
    requestPermission: () => Api.requestPermission(),
    show: (title, options, onClick) => {
      const shown = new Api(title, options);
      shown.onclick = () => onClick(() => shown.close());
    },
  };
}

/** The page's own world; `openLink` moves the way the host needs. */
export function pageNotificationEnv(openLink: (href: string) => void): SystemNotificationEnv {
  return {
    browser: browserNotifications(),
    shell: shellNotificationPlugin(),
    focusWindow: () => {
      if (typeof window !== "undefined") window.focus();
    },
    openLink,
  };
}

// The shell is asked for permission once per page; its answer is kept.
const shellPermission: { asked: Promise<boolean> | null } = { asked: null };

function shellMayNotify(plugin: ShellNotificationPlugin): Promise<boolean> {
  shellPermission.asked ??= (async () => {
    if ((await plugin.isPermissionGranted()) === true) return true;
    return (await plugin.requestPermission()) === "granted";
  })().catch(() => false);
  return shellPermission.asked;
}

/** Forgets the shell's answer (tests). */
export function resetShellNotificationPermission(): void {
  shellPermission.asked = null;
}

export async function showSystemNotification(
  input: SystemNotificationInput,
  href: string | null,
  env: SystemNotificationEnv,
): Promise<void> {
  try {
    // The Android app's local notifications have no part in this build.
    if (env.browser && env.browser.permission() === "granted") {
      env.browser.show(input.title, { body: input.body, tag: input.id }, (close) => {
        env.focusWindow();
        if (href) env.openLink(href);
        close();
      });
      return;
    }
    if (env.shell && (await shellMayNotify(env.shell))) {
      await env.shell.sendNotification({ title: input.title, body: input.body });
    }
  } catch {
    // See the file comment.
  }
}

/** Set once the browser was asked in this window's session (a page move must not ask again). */
export const NOTIFICATION_PERMISSION_ASKED_KEY = "tv-notif-permission-asked";

/**
 * Whether to ask for notification permission now: only while undecided, and
 * once per window session. It is asked only from the user's own action (the
 * callers are click handlers): WebKit refuses a prompt without one
 * ("Notification prompting can only be done from a user gesture").
 */
export function shouldAskNotificationPermission(input: {
  permission: NotificationPermission | null;
  askedThisSession: boolean;
}): boolean {
  return input.permission === "default" && !input.askedThisSession;
}

/** Asks, if `shouldAskNotificationPermission` allows, from the click handler of the bell or the notifications page. */
export function askNotificationPermissionOnUserAction(
  env: Pick<SystemNotificationEnv, "browser">,
  storage: Pick<Storage, "getItem" | "setItem"> | null,
): Promise<NotificationPermission | null> {
  let asked = false;
  try {
    asked = storage?.getItem(NOTIFICATION_PERMISSION_ASKED_KEY) === "1";
  } catch {
    // Unknown: asked at most once more.
  }
  const permission = env.browser ? env.browser.permission() : null;
  if (!shouldAskNotificationPermission({ permission, askedThisSession: asked })) {
    return Promise.resolve(permission);
  }
  try {
    storage?.setItem(NOTIFICATION_PERMISSION_ASKED_KEY, "1");
  } catch {
    // Asked again on the next action at worst.
  }
  return requestNotificationPermission(env);
}

/** For the click handlers of the bell and the notifications page, in this page's own world. */
export function askNotificationPermissionFromClick(): void {
  void askNotificationPermissionOnUserAction(pageNotificationEnv(() => undefined), windowSessionStorage());
}

/** "granted" stays granted and "denied" denied; otherwise the browser is asked. */
async function requestNotificationPermission(env: Pick<SystemNotificationEnv, "browser">): Promise<NotificationPermission | null> {
  try {
    if (!env.browser) return null;
    const current = env.browser.permission();
    if (current === "granted" || current === "denied") return current;
    return await env.browser.requestPermission();
  } catch {
    return null;
  }
}
