// The signed-in frame against the stub server: the session guard sends a
// signed-out visitor to sign in with the way back, and the notifications of
// the organisation reach the top bar's badge and, across a full page load of
// the desktop shell, the toasts; the frame draws the parts of the window's
// width as the window changes, and a collapsed sidebar names what is pointed
// at; a request cut off by a page change leaves the next page trusting the
// server; the outline shown before the first render pulses only once it has
// stood a second, and the sync chip's icon turns only while a run is under way;
// the chip says Offline within seconds of the server going while a page is open.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { newShellContext, postToStub, SHELL_USER_AGENT, signedInShellPage, useBrowser } from "./browser";
import { PAGE_CARRY_KEYS } from "@/lib/api/page-carry";
import { NOTIFICATION_TIMINGS } from "@/lib/frame/notifications";

const origin = inject("stubOrigin");

const OWNER_EMAIL = "owner@testtraders.test";
const FIXTURE_PASSWORD = "stub-password-1";
const TEST_TRADERS_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const DELIVERED_KEY = `tv-notif-delivered:${TEST_TRADERS_ID}`;
/** Time for a page to act on something it has received; only absences are awaited this way. */
const SETTLE_MS = 1000;

const chrome = useBrowser(origin);

interface SeededNotification {
  id: string;
  type: string;
  title: string;
  body?: string;
  metadata?: Record<string, unknown>;
}

async function seedNotifications(notifications: SeededNotification[]): Promise<void> {
  await postToStub(origin, "/__test/notifications", { notifications });
}

/** Counts the page's requests for notification permission, the browser leaving the question open. */
function countPermissionRequests(): void {
  const counted = window as unknown as { permissionRequests: number };
  counted.permissionRequests = 0;
  Object.defineProperty(Notification, "permission", { configurable: true, get: () => "default" });
  Notification.requestPermission = () => {
    counted.permissionRequests += 1;
    return Promise.resolve("default");
  };
}

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

function overlap(a: Box | null, b: Box | null): boolean {
  if (!a || !b) return false;
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

function signedInPage(): Promise<Page> {
  return signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
}

describe("the session guard", () => {
  it.each([
    { host: "a browser", shell: false },
    { host: "the desktop shell", shell: true },
  ])("sends a signed-out visitor of /wholesale/orders in $host to sign in, with the way back", async ({ shell }) => {
    chrome.context = shell ? await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT }) : await chrome.browser.newContext();
    const page = await chrome.context.newPage();
    await page.goto(`${origin}/wholesale/orders/`);
    await page.waitForURL((url) => url.pathname.startsWith("/login"));
    const landed = new URL(page.url());
    expect(landed.pathname).toMatch(/^\/login\/?(index\.html)?$/);
    expect(landed.search).toBe("?callbackUrl=%2Fwholesale%2Forders");
  });
});

describe("links in the desktop shell", () => {
  it("load no other page in the background, since every move in the shell loads its page whole", async () => {
    const page = await signedInPage();
    const background: string[] = [];
    page.on("request", (request) => {
      // Another page's document or its router payload; the dashboard's own chunks and images may still come.
      const url = new URL(request.url());
      const pageLoad = url.searchParams.has("_rsc") || url.pathname.endsWith("/") || /\.(html|txt)$/.test(url.pathname);
      if (url.origin === origin && !url.pathname.startsWith("/api/") && !url.pathname.startsWith("/dashboard") && pageLoad) background.push(url.pathname);
    });
    await page.getByRole("link", { name: "Inventory" }).first().waitFor();
    await page.waitForTimeout(SETTLE_MS * 2);
    expect(background).toEqual([]);
    // The links still go where they say.
    await page.getByRole("link", { name: "Inventory" }).first().click();
    await page.waitForURL((url) => url.pathname.includes("/inventory"));
  });
});

describe("the frame's parts", () => {
  it("follow the window's width, and a collapsed sidebar names an entry pointed at", async () => {
    const page = await signedInPage();
    const search = page.getByRole("button", { name: "Search…" });
    const bottomBar = page.getByRole("navigation", { name: "Main", exact: true });
    await search.waitFor();
    // A wide window draws the wide bar's search (with its words) and no bar of narrow windows, hidden or not.
    expect(await search.textContent()).toContain("Search…");
    expect(await bottomBar.count()).toBe(0);

    const sidebar = page.getByRole("complementary", { name: "Main navigation" });
    expect(await sidebar.count()).toBe(1);

    await page.setViewportSize({ width: 600, height: 800 });
    await bottomBar.waitFor();
    await expect.poll(() => search.textContent()).toBe("");
    await expect.poll(() => sidebar.count()).toBe(0);
    await page.setViewportSize({ width: 1280, height: 800 });
    await expect.poll(() => bottomBar.count()).toBe(0);
    await expect.poll(() => search.textContent()).toContain("Search…");
    await sidebar.waitFor();

    await page.getByRole("button", { name: "Hide sidebar" }).click();
    const inventory = sidebar.getByRole("link", { name: "Inventory", exact: true });
    expect(await page.getByRole("tooltip").count()).toBe(0);
    await inventory.hover();
    const hint = page.getByRole("tooltip");
    await hint.waitFor();
    expect(await hint.textContent()).toBe("Inventory");
    // Beside the entry, not over it.
    const [entryBox, hintBox] = [await inventory.boundingBox(), await hint.boundingBox()];
    expect(hintBox!.x).toBeGreaterThanOrEqual(entryBox!.x + entryBox!.width);
    await page.mouse.move(900, 500);
    await expect.poll(() => hint.count()).toBe(0);
  });
});

describe("notifications in the frame", () => {
  it("shows 10 unread notifications as 9+ on the top bar and in the sidebar", async () => {
    await seedNotifications(
      Array.from({ length: 10 }, (_, index) => ({ id: `n${index}`, type: "shop.inventory.low_stock", title: `Low stock ${index}` })),
    );
    const page = await signedInPage();
    const badge = page.getByTestId("notifications-badge");
    await badge.waitFor();
    expect(await badge.textContent()).toBe("9+");
    expect(await page.getByTestId("nav-badge-notifications").textContent()).toBe("9+");
  });

  it("toasts a notification that arrived while the shell moved between pages, once, and not the backlog", async () => {
    await seedNotifications([{ id: "backlog", type: "shop.inventory.low_stock", title: "Old news" }]);
    const page = await signedInPage();
    // The session's first list is the backlog: recorded, not shown.
    await page.waitForFunction((key) => sessionStorage.getItem(key)?.includes("backlog") === true, DELIVERED_KEY);
    expect(await page.getByTestId("notification-toasts").count()).toBe(0);
    // The first page also chose the branch, which leaves what it read behind;
    // the next page reads the list again and carries it on.
    await page.goto(`${origin}/dashboard/index.html`);
    await page.waitForLoadState("networkidle");
    await page.waitForTimeout(SETTLE_MS);

    await seedNotifications([
      { id: "fresh", type: "shop.inventory.expiring", title: "Milk expires tomorrow", metadata: { href: "//evil.example/steal" } },
    ]);
    await chrome.context?.addInitScript(countPermissionRequests);
    await page.clock.install();
    // A page move of the shell is a full page load; the list the last page
    // read a moment ago is carried, so the new notification comes with the
    // list's next poll, on its interval across pages.
    await page.goto(`${origin}/notifications/index.html`);
    await page.getByRole("heading", { name: "Notifications" }).waitFor();
    await page.waitForTimeout(SETTLE_MS);
    expect(await page.getByTestId("notification-toasts").count()).toBe(0);
    await page.clock.fastForward(NOTIFICATION_TIMINGS.listPollMs);
    const toasts = page.getByTestId("notification-toasts");
    await toasts.waitFor();
    // The toast stands clear of the page's "Mark all read".
    const markAll = page.getByRole("button", { name: "Mark all read" });
    await expect.poll(async () => overlap(await toasts.boundingBox(), await markAll.boundingBox())).toBe(false);
    expect(await markAll.boundingBox()).not.toBeNull();
    // Notification permission is asked from the user's action only, never on load.
    const permissionRequests = () => page.evaluate(() => (window as unknown as { permissionRequests: number }).permissionRequests);
    expect(await permissionRequests()).toBe(0);
    await page.getByRole("heading", { name: "Notifications" }).click();
    expect(await permissionRequests()).toBe(1);
    expect(await toasts.textContent()).toContain("Milk expires tomorrow");
    expect(await toasts.textContent()).not.toContain("Old news");
    // A link to another site is no link: the toast offers the list instead.
    expect(await toasts.getByRole("button", { name: "View all" }).count()).toBe(1);
    expect(await toasts.getByRole("button", { name: "Open" }).count()).toBe(0);

    await page.reload();
    await page.getByTestId("notification-row").first().waitFor();
    await page.waitForTimeout(SETTLE_MS);
    expect(await page.getByTestId("notification-toasts").count()).toBe(0);
  });
});

describe("a page change while a request is under way", () => {
  it("leaves the next page trusting the server and the answers carried to it", async () => {
    const page = await signedInPage();
    const chip = page.getByTestId("sync-status-chip");
    await expect.poll(() => chip.textContent(), { timeout: 30_000 }).toContain("Synced");
    // What the next page finds carried at its start, before any request of its own.
    await chrome.context!.addInitScript((key) => {
      (window as unknown as { carriedAtStart: string | null }).carriedAtStart = sessionStorage.getItem(key);
    }, PAGE_CARRY_KEYS.window);
    // The server holds its answers: the sync run the chip starts is cut off by the page change.
    await postToStub(origin, "/__test/faults", { path: "/api/v1/*", delayMs: 8_000, times: 50 });
    try {
      await chip.click();
      await expect.poll(() => chip.textContent()).toContain("Syncing");
      await page.getByRole("link", { name: "Inventory" }).first().click();
      await page.waitForURL((url) => url.pathname.includes("/inventory"));
      const carried = await page.evaluate(() => (window as unknown as { carriedAtStart: string | null }).carriedAtStart);
      expect(JSON.parse(carried ?? "{}")).toMatchObject({ serverReachable: true });
    } finally {
      await fetch(`${origin}/__test/faults`, { method: "DELETE" });
    }
  });
});

describe("the frame's outline", () => {
  // Painted in software, each step of a pulse repaints the bounds of every
  // placeholder, most of the window, on the page's own thread: the outline a
  // page change shows until its first render stays still unless it stands.
  it("pulses only once it has stood a second", async () => {
    chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
    const page = await chrome.context.newPage();
    // With the page's scripts held back, the outline drawn in the page stays.
    await page.route("**/_next/static/**", (route) => (route.request().resourceType() === "script" ? route.abort() : route.fallback()));
    await page.goto(`${origin}/dashboard/`);
    const placeholders = page.locator('[aria-busy="true"] [aria-hidden="true"]');
    expect(await placeholders.count()).toBeGreaterThan(4);
    const motions = await placeholders.evaluateAll((elements) => [
      ...new Set(elements.map((element) => `${getComputedStyle(element).animationName} after ${getComputedStyle(element).animationDelay}`)),
    ]);
    expect(motions).toEqual(["pulse after 1s"]);
  });
});

describe("the sync chip", () => {
  it("says Offline within seconds of the server going while a page stands open, and Synced again once it is back", async () => {
    const page = await signedInPage();
    let lastAsked = Date.now();
    page.on("request", (request) => {
      if (new URL(request.url()).pathname.startsWith("/api/")) lastAsked = Date.now();
    });
    const chip = page.getByTestId("sync-status-chip");
    await expect.poll(() => chip.textContent(), { timeout: 30_000 }).toContain("Synced");
    // The page's start work done, it stands open asking nothing of its own (its polls come each minute or so).
    await expect.poll(() => Date.now() - lastAsked, { timeout: 30_000, interval: 200 }).toBeGreaterThan(2_000);
    // Nothing is clicked: the frame asks the server whether it is there.
    await postToStub(origin, "/__test/faults", { path: "/api/*", drop: true });
    try {
      await expect.poll(() => chip.textContent(), { timeout: 8_000, interval: 250 }).toContain("Offline");
    } finally {
      await fetch(`${origin}/__test/faults`, { method: "DELETE" });
    }
    await expect.poll(() => chip.textContent(), { timeout: 15_000 }).toContain("Synced");
  });

  // Painted in software, a turning icon repaints the window several times a
  // second: the chip's turns only while a run is under way, and in steps.
  it("turns its icon in steps while a sync run is under way, and holds it still once synced", async () => {
    const page = await signedInPage();
    const chip = page.getByTestId("sync-status-chip");
    const motion = () =>
      chip.locator("svg").evaluate((icon) => {
        const style = getComputedStyle(icon);
        return style.animationName === "none" ? "still" : `${style.animationName} ${style.animationTimingFunction}`;
      });
    await expect.poll(() => chip.textContent(), { timeout: 30_000 }).toContain("Synced");
    expect(await motion()).toBe("still");
    // The server holds the next sync request a moment: the run is under way meanwhile.
    await postToStub(origin, "/__test/faults", { path: "/api/v1/sync/*", delayMs: 2_000, times: 1 });
    try {
      await chip.click();
      await expect.poll(() => chip.textContent()).toContain("Syncing");
      expect(await motion()).toMatch(/^spin steps\(8/);
      await expect.poll(() => chip.textContent(), { timeout: 30_000 }).toContain("Synced");
      expect(await motion()).toBe("still");
    } finally {
      await fetch(`${origin}/__test/faults`, { method: "DELETE" });
    }
  });
});
