// Notifications in the frame: what kind each one is, where it leads, and which
// ones are new enough to be shown. Each notification is shown once per
// organisation and browser session: the ids already shown are kept in session
// storage. The first list of an organisation in a session is its backlog and
// is recorded silently.
//
// In the desktop shell every page move is a full page load. Were "the first
// list" remembered only by the page, each new page would swallow what arrived
// since the last poll of the page before; the stored ids themselves mark the
// organisation's backlog as recorded, so only the first list of the session
// is silent.
import { safeInAppPath } from "@/lib/shell/in-app-path";
import type { AppNotification } from "@/lib/contract/notification-contract";
import { shopHref } from "@/lib/shell/shop-branch";

export type { AppNotification };

export const NOTIFICATION_TIMINGS = {
  unreadPollMs: 60_000,
  unreadFreshMs: 30_000,
  listPollMs: 45_000,
  listFreshMs: 30_000,
  toastMs: 7_000,
  sweepMs: 500,
} as const;

/** Toasts on screen at once; older ones give way. */
export const MAX_NOTIFICATION_TOASTS = 4;
/** Ids remembered per organisation; the oldest are dropped first. */
export const MAX_DELIVERED_IDS = 200;
export const DELIVERED_IDS_STORAGE_PREFIX = "tv-notif-delivered:";

export const NOTIFICATIONS_ROUTE = "/notifications";
const INVENTORY_ROUTE = "/shop/inventory";
const LOW_STOCK_ROUTE = "/shop/inventory?filter=low-stock";

export const NOTIFICATION_TEXTS = {
  open: "Open",
  viewAll: "View all",
  dismiss: "Dismiss",
  regionLabel: "Notifications",
  title: "Notifications",
  subtitle: "Stock alerts, expiry reminders, and shop updates",
  markAllRead: "Mark all read",
  loading: "Loading notifications...",
  loadFailed: "Failed to load notifications",
  isNew: "New",
  emptyTitle: "No notifications yet",
  emptyBody: "Low stock, expiring items, and missing barcodes will appear here.",
  unreadButton: (count: number) => (count > 0 ? `Notifications (${count} unread)` : "Notifications"),
} as const;

// ---------------------------------------------------------------------------
// Kinds

export type NotificationKind = "inventory" | "payment" | "expense" | "books" | "general";
export type NotificationColour = "amber" | "emerald" | "orange" | "violet" | "neutral";

export const NOTIFICATION_KINDS: Readonly<Record<NotificationKind, { label: string; colour: NotificationColour }>> = {
  inventory: { label: "Inventory", colour: "amber" },
  payment: { label: "Payment", colour: "emerald" },
  expense: { label: "Expense", colour: "orange" },
  books: { label: "Books & GST", colour: "violet" },
  general: { label: "Alert", colour: "neutral" },
};

/** Inventory types each carry their own icon. */
export const INVENTORY_NOTIFICATION_TYPES = ["shop.inventory.low_stock", "shop.inventory.expiring", "shop.inventory.no_barcode"] as const;

export function notificationKind(type: string | null | undefined): NotificationKind {
  const text = typeof type === "string" ? type : "";
  if ((INVENTORY_NOTIFICATION_TYPES as readonly string[]).includes(text)) return "inventory";
  if (text === "shop.udhaar.payment_due") return "payment";
  if (text === "shop.expense.recurring_due" || text === "expense.created") return "expense";
  if (text.startsWith("books.") || text.startsWith("gst.")) return "books";
  return "general";
}

// ---------------------------------------------------------------------------
// Links

function withBranch(href: string, branchKey: string | null | undefined): string {
  return branchKey ? shopHref(href, branchKey) : href;
}

/**
 * Where a notification leads: its own in-app link; else the one inventory
 * item it names, or the low-stock list for several; else nowhere. The link
 * comes from the server's record, so it must pass the in-app check: a link
 * to another site is no link at all.
 */
export function notificationHref(metadata: unknown, branchKey?: string | null): string | null {
  if (typeof metadata !== "object" || metadata === null || Array.isArray(metadata)) return null;
  const record = metadata as Record<string, unknown>;
  const ownLink = safeInAppPath(record.href);
  if (ownLink !== null) return withBranch(ownLink, branchKey);
  const itemIds = record.itemIds;
  if (!Array.isArray(itemIds)) return null;
  if (itemIds.length === 1 && typeof itemIds[0] === "string" && itemIds[0] !== "") {
    return withBranch(`${INVENTORY_ROUTE}?focus=${encodeURIComponent(itemIds[0])}`, branchKey);
  }
  if (itemIds.length > 1) return withBranch(LOW_STOCK_ROUTE, branchKey);
  return null;
}

// ---------------------------------------------------------------------------
// Delivered ids

export interface DeliveryState {
  /** Ids already shown (or recorded as backlog), oldest first. */
  delivered: string[];
  /** The organisation's backlog has been recorded this session. */
  primed: boolean;
}

type ReadableStorage = Pick<Storage, "getItem"> | null | undefined;
type WritableStorage = Pick<Storage, "setItem"> | null | undefined;

function deliveredKey(orgId: string): string {
  return `${DELIVERED_IDS_STORAGE_PREFIX}${orgId}`;
}

/** The organisation's delivery state from session storage; unreadable storage counts as nothing recorded. */
export function readDeliveryState(storage: ReadableStorage, orgId: string): DeliveryState {
  let text: string | null = null;
  try {
    text = storage?.getItem(deliveredKey(orgId)) ?? null;
  } catch {
    text = null;
  }
  if (text === null) return { delivered: [], primed: false };
  try {
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return { delivered: [], primed: false };
    return { delivered: parsed.filter((id): id is string => typeof id === "string").slice(-MAX_DELIVERED_IDS), primed: true };
  } catch {
    return { delivered: [], primed: false };
  }
}

export function writeDeliveryState(storage: WritableStorage, orgId: string, state: DeliveryState): void {
  try {
    storage?.setItem(deliveredKey(orgId), JSON.stringify(state.delivered.slice(-MAX_DELIVERED_IDS)));
  } catch {
    // Not retried: this page's memory still keeps each one from showing twice.
  }
}

export interface NotificationToast {
  notification: AppNotification;
  expiresAt: number;
}

export interface ListOutcome {
  state: DeliveryState;
  /** Shown now, oldest first. */
  fresh: AppNotification[];
  unreadCount: number;
}

/** The unread entries of a list: the count the frame shows once it has the list. */
export function unreadCountOf(list: readonly AppNotification[]): number {
  return list.filter((entry) => entry.readAt === null).length;
}

/**
 * Takes one polled list (newest first). The backlog list records every id;
 * a later list yields the unread entries not shown before.
 */
export function takeNotificationList(state: DeliveryState, list: readonly AppNotification[]): ListOutcome {
  const unreadCount = unreadCountOf(list);
  if (!state.primed) {
    const ids = [...state.delivered, ...list.map((entry) => entry.id).reverse()];
    return { state: { delivered: uniqueTail(ids), primed: true }, fresh: [], unreadCount };
  }
  const known = new Set(state.delivered);
  const fresh = list.filter((entry) => entry.readAt === null && !known.has(entry.id)).reverse();
  return {
    state: { delivered: uniqueTail([...state.delivered, ...fresh.map((entry) => entry.id)]), primed: true },
    fresh,
    unreadCount,
  };
}

function uniqueTail(ids: readonly string[]): string[] {
  const seen = new Set<string>();
  const kept: string[] = [];
  for (let index = ids.length - 1; index >= 0 && kept.length < MAX_DELIVERED_IDS; index -= 1) {
    const id = ids[index] as string;
    if (seen.has(id)) continue;
    seen.add(id);
    kept.push(id);
  }
  return kept.reverse();
}

// ---------------------------------------------------------------------------
// Toast stack

/** The stack after new toasts arrive: at most the four newest, each shown for 7 s. */
export function addToasts(stack: readonly NotificationToast[], fresh: readonly AppNotification[], now: number): NotificationToast[] {
  const added = fresh.map((notification) => ({ notification, expiresAt: now + NOTIFICATION_TIMINGS.toastMs }));
  return [...stack, ...added].slice(-MAX_NOTIFICATION_TOASTS);
}

export function sweepToasts(stack: readonly NotificationToast[], now: number): NotificationToast[] {
  const kept = stack.filter((toast) => toast.expiresAt > now);
  return kept.length === stack.length ? (stack as NotificationToast[]) : kept;
}

export function dismissToast(stack: readonly NotificationToast[], id: string): NotificationToast[] {
  return stack.filter((toast) => toast.notification.id !== id);
}

/** A creation time as a local date and time in the Indian English form. */
export function formatNotificationTime(createdAt: string, timeZone?: string): string {
  const time = Date.parse(createdAt);
  if (Number.isNaN(time)) return createdAt;
  return new Date(time).toLocaleString("en-IN", timeZone ? { timeZone } : undefined);
}

// ---------------------------------------------------------------------------
// Where the toasts stand

/** Marks the page's primary actions (the page header's buttons); toasts keep clear of them. */
export const PAGE_PRIMARY_ACTIONS_ATTRIBUTE = "data-page-primary-actions";
/** Space kept between the page's actions and the first toast, in CSS pixels. */
export const TOAST_ACTIONS_GAP_PX = 8;

export interface ScreenBox {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/**
 * The top of the toast stack: its usual place, or just below every primary
 * action it would otherwise cover (the stack is a column at the window's right
 * edge, from `columnLeft` to `columnRight`).
 */
export function toastStackTop(usualTop: number, columnLeft: number, columnRight: number, actions: readonly ScreenBox[]): number {
  let top = usualTop;
  for (const box of actions) {
    const sideBySide = box.right <= columnLeft || box.left >= columnRight;
    const above = box.bottom <= usualTop;
    if (!sideBySide && !above && box.bottom + TOAST_ACTIONS_GAP_PX > top) top = box.bottom + TOAST_ACTIONS_GAP_PX;
  }
  return top;
}
