import { beforeEach, describe, expect, it } from "vitest";

import {
  addToasts,
  notificationHref,
  notificationKind,
  NOTIFICATION_KINDS,
  readDeliveryState,
  sweepToasts,
  takeNotificationList,
  toastStackTop,
  writeDeliveryState,
  type AppNotification,
} from "./notifications";
import {
  askNotificationPermissionOnUserAction,
  NOTIFICATION_PERMISSION_ASKED_KEY,
  resetShellNotificationPermission,
  showSystemNotification,
  type ShellNotificationPlugin,
  type SystemNotificationEnv,
} from "../shell/system-notifications";

function note(id: string, readAt: string | null = null): AppNotification {
  return { id, type: "shop.inventory.low_stock", title: `Title ${id}`, body: "Body", readAt, createdAt: "2025-04-01T10:00:00.000Z" };
}

function memoryStorage(): Storage {
  const values = new Map<string, string>();
  return {
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, value),
    removeItem: (key) => void values.delete(key),
    clear: () => values.clear(),
    key: () => null,
    get length() {
      return values.size;
    },
  };
}

describe("notificationKind", () => {
  it.each([
    ["shop.inventory.low_stock", "inventory", "Inventory"],
    ["shop.inventory.expiring", "inventory", "Inventory"],
    ["shop.inventory.no_barcode", "inventory", "Inventory"],
    ["shop.udhaar.payment_due", "payment", "Payment"],
    ["shop.expense.recurring_due", "expense", "Expense"],
    ["expense.created", "expense", "Expense"],
    ["books.period.close_due", "books", "Books & GST"],
    ["gst.return.due", "books", "Books & GST"],
    ["shop.inventory.restocked", "general", "Alert"],
    ["gstx.other", "general", "Alert"],
    ["", "general", "Alert"],
  ] as const)("%s is %s (%s)", (type, kind, label) => {
    expect(notificationKind(type)).toBe(kind);
    expect(NOTIFICATION_KINDS[notificationKind(type)].label).toBe(label);
  });
});

describe("notificationHref", () => {
  it.each([
    { case: "an in-app link", metadata: { href: "/wholesale/orders/_?nativeId=o1" }, key: "main", href: "/wholesale/orders/_?nativeId=o1" },
    { case: "a shop link under the branch key", metadata: { href: "/shop/invoices" }, key: "main", href: "/shop/b/_/invoices" },
    { case: "a shop link without a key", metadata: { href: "/shop/invoices" }, key: null, href: "/shop/invoices" },
    { case: "one item", metadata: { itemIds: ["item 1/2"] }, key: null, href: "/shop/inventory?focus=item%201%2F2" },
    { case: "one item under the key", metadata: { itemIds: ["i1"] }, key: "main", href: "/shop/b/_/inventory?focus=i1" },
    { case: "two items", metadata: { itemIds: ["i1", "i2"] }, key: null, href: "/shop/inventory?filter=low-stock" },
    { case: "a link to another site, with items", metadata: { href: "//evil.example/x", itemIds: ["i1"] }, key: null, href: "/shop/inventory?focus=i1" },
    { case: "a backslash link", metadata: { href: "/\\evil.example" }, key: null, href: null },
    { case: "a script link", metadata: { href: "javascript:alert(1)" }, key: null, href: null },
    { case: "a relative link", metadata: { href: "shop/invoices" }, key: null, href: null },
    { case: "one id that is not text", metadata: { itemIds: [7] }, key: null, href: null },
    { case: "no ids", metadata: { itemIds: [] }, key: null, href: null },
    { case: "no metadata", metadata: null, key: "main", href: null },
  ])("$case", ({ metadata, key, href }) => {
    expect(notificationHref(metadata, key)).toBe(href);
  });
});

describe("taking polled lists", () => {
  it("records the session's first list silently, then shows each unread newcomer once", () => {
    const first = takeNotificationList({ delivered: [], primed: false }, [note("b"), note("a")]);
    expect(first.fresh).toEqual([]);
    expect(first.state).toEqual({ delivered: ["a", "b"], primed: true });

    const second = takeNotificationList(first.state, [note("d"), note("c", "2025-04-01T11:00:00Z"), note("b"), note("a")]);
    expect(second.fresh.map((entry) => entry.id)).toEqual(["d"]);
    expect(second.unreadCount).toBe(3);

    const third = takeNotificationList(second.state, [note("d"), note("b"), note("a")]);
    expect(third.fresh).toEqual([]);
  });

  it("keeps the delivered ids in session storage, which marks the backlog as recorded for the next page", () => {
    const storage = memoryStorage();
    expect(readDeliveryState(storage, "org-1")).toEqual({ delivered: [], primed: false });
    writeDeliveryState(storage, "org-1", { delivered: [], primed: true });
    // A new page of the same window: an empty backlog is still a recorded one.
    const nextPage = readDeliveryState(storage, "org-1");
    expect(nextPage.primed).toBe(true);
    expect(takeNotificationList(nextPage, [note("x")]).fresh.map((entry) => entry.id)).toEqual(["x"]);
    expect(readDeliveryState(storage, "org-2").primed).toBe(false);
  });

  it("keeps the last 200 ids and reads unreadable storage as nothing recorded", () => {
    const list = Array.from({ length: 250 }, (_, index) => note(`n${249 - index}`));
    const { state } = takeNotificationList({ delivered: [], primed: false }, list);
    expect(state.delivered).toHaveLength(200);
    expect(state.delivered[0]).toBe("n50");
    expect(state.delivered.at(-1)).toBe("n249");

    const broken = { getItem: () => "{not json" };
    expect(readDeliveryState(broken, "org-1")).toEqual({ delivered: [], primed: false });
    const throwing = {
      getItem: () => {
        throw new Error("denied");
      },
    };
    expect(readDeliveryState(throwing, "org-1")).toEqual({ delivered: [], primed: false });
  });
});

describe("toasts", () => {
  it("keeps the four newest of five, each for 7 s", () => {
    const fresh = takeNotificationList({ delivered: [], primed: true }, ["5", "4", "3", "2", "1"].map((id) => note(id))).fresh;
    const stack = addToasts([], fresh, 1_000);
    expect(stack.map((toast) => toast.notification.id)).toEqual(["2", "3", "4", "5"]);
    expect(sweepToasts(stack, 7_999)).toBe(stack);
    expect(sweepToasts(stack, 8_000)).toEqual([]);
  });
});

describe("where the toasts stand", () => {
  // The stack is a column from x 900 to 1252, usually from y 64.
  const box = (left: number, right: number, top: number, bottom: number) => ({ left, right, top, bottom });
  it.each([
    { name: "no actions", actions: [], top: 64 },
    { name: "an action under the column moves the stack below it", actions: [box(1000, 1120, 90, 122)], top: 130 },
    { name: "an action beside the column", actions: [box(500, 880, 90, 122)], top: 64 },
    { name: "an action scrolled above the stack's place", actions: [box(1000, 1120, 20, 60)], top: 64 },
    { name: "the lowest of several actions decides", actions: [box(1000, 1120, 90, 122), box(1130, 1240, 90, 160)], top: 168 },
  ])("$name", ({ actions, top }) => {
    expect(toastStackTop(64, 900, 1252, actions)).toBe(top);
  });
});

describe("asking for notification permission", () => {
  function world(permission: NotificationPermission) {
    const asked: string[] = [];
    return {
      asked,
      env: {
        browser: {
          permission: () => permission,
          requestPermission: async () => {
            asked.push("requestPermission");
            return permission;
          },
          show: () => undefined,
        },
      },
    };
  }

  it("asks once per window session from the user's action while undecided, never once decided", async () => {
    const storage = memoryStorage();
    const open = world("default");
    await askNotificationPermissionOnUserAction(open.env, storage);
    await askNotificationPermissionOnUserAction(open.env, storage);
    expect(open.asked).toEqual(["requestPermission"]);
    expect(storage.getItem(NOTIFICATION_PERMISSION_ASKED_KEY)).toBe("1");

    for (const decided of ["granted", "denied"] as const) {
      const answered = world(decided);
      expect(await askNotificationPermissionOnUserAction(answered.env, memoryStorage())).toBe(decided);
      expect(answered.asked).toEqual([]);
    }
  });
});

describe("system notifications", () => {
  interface Calls {
    browser: string[];
    shell: string[];
    opened: string[];
  }

  function env(browserPermission: NotificationPermission | null, shellGranted: boolean | null): { env: SystemNotificationEnv; calls: Calls } {
    const calls: Calls = { browser: [], shell: [], opened: [] };
    const shell: ShellNotificationPlugin | null =
      shellGranted === null
        ? null
        : {
            isPermissionGranted: async () => {
              calls.shell.push("isPermissionGranted");
              return false;
            },
            requestPermission: async () => {
              calls.shell.push("requestPermission");
              return shellGranted ? "granted" : "denied";
            },
            sendNotification: async ({ title }) => {
              calls.shell.push(`send ${title}`);
            },
          };
    return {
      calls,
      env: {
        browser:
          browserPermission === null
            ? null
            : {
                permission: () => browserPermission,
                requestPermission: async () => browserPermission,
                show: (title, options, onClick) => {
                  calls.browser.push(`${title} #${options.tag}`);
                  onClick(() => calls.browser.push("closed"));
                },
              },
        shell,
        focusWindow: () => undefined,
        openLink: (href) => void calls.opened.push(href),
      },
    };
  }

  beforeEach(() => resetShellNotificationPermission());

  it("uses the browser's notifications when granted; a click opens the link and closes it", async () => {
    const { env: world, calls } = env("granted", true);
    await showSystemNotification({ id: "n1", title: "Low stock", body: "Rice" }, "/shop/inventory?focus=i1", world);
    expect(calls.browser).toEqual(["Low stock #n1", "closed"]);
    expect(calls.opened).toEqual(["/shop/inventory?focus=i1"]);
    expect(calls.shell).toEqual([]);
  });

  it("asks the shell's plugin once, and sends only when granted", async () => {
    const granted = env("default", true);
    await showSystemNotification({ id: "n1", title: "A", body: "" }, null, granted.env);
    await showSystemNotification({ id: "n2", title: "B", body: "" }, null, granted.env);
    expect(granted.calls.shell).toEqual(["isPermissionGranted", "requestPermission", "send A", "send B"]);

    resetShellNotificationPermission();
    const denied = env(null, false);
    await showSystemNotification({ id: "n3", title: "C", body: "" }, null, denied.env);
    await showSystemNotification({ id: "n4", title: "D", body: "" }, null, denied.env);
    expect(denied.calls.shell).toEqual(["isPermissionGranted", "requestPermission"]);
  });

  it("ignores a plugin that fails", async () => {
    const world: SystemNotificationEnv = {
      browser: null,
      shell: {
        isPermissionGranted: async () => true,
        requestPermission: async () => "granted",
        sendNotification: async () => {
          throw "The desktop notification service is not available";
        },
      },
      focusWindow: () => undefined,
      openLink: () => undefined,
    };
    await expect(showSystemNotification({ id: "n1", title: "A", body: "" }, null, world)).resolves.toBeUndefined();
  });
});
