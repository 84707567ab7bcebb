// The end of a desktop session in Chromium against the stub server, with the
// fake shell: when the server no longer takes the session, the sync banner
// offers a sign-in that leads back to the page; a logout while a bill waits to
// upload asks first, with the number of bills, and the bill stays on the device.
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { fieldScan, ownerPage, billPageUrl, cartLineTexts, FIXTURE_PASSWORD, OWNER_EMAIL } from "./bill-page";
import { postToStub, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const POLL = { timeout: 30_000 };
/** The fixture's Brake Pad Set. */
const BRAKE_PADS_BARCODE = "8901234500011";
const ORGANIZATION = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";

const chrome = useBrowser(origin, { resetAfter: true });

beforeEach(async () => {
  await postToStub(origin, "/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
  });
});

const syncChip = (page: Page) => page.getByTestId("sync-status-chip");

/** The bills in the page's outbox that have not reached the server. */
function waitingBills(page: Page, orgId: string): Promise<number> {
  return page.evaluate(
    (org) =>
      new Promise<number>((resolve) => {
        const open = indexedDB.open("tovani-local-shop");
        open.onsuccess = () => {
          const request = open.result.transaction("outbox").objectStore("outbox").getAll();
          request.onsuccess = () => {
            const items = request.result as Array<{ orgId: string; kind: string; status: string }>;
            open.result.close();
            resolve(items.filter((item) => item.orgId === org && item.kind === "sale.create" && item.status !== "DONE").length);
          };
        };
      }),
    orgId,
  );
}

describe("the end of a session", () => {
  it("offers a sign-in when the server forgot the session, and comes back to the page after it", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(`${origin}/shop/b/_/invoices/`);
    await postToStub(origin, "/__test/faults", { path: "/api/v1/sync/*", status: 401, code: "UNAUTHORIZED", message: "Authentication required" });
    await syncChip(page).click();
    const banner = page.getByTestId("sync-banner");
    await expect
      .poll(() => banner.textContent(), POLL)
      .toContain("Please sign in to continue. Counter billing still works from the copy on this device.");
    await fetch(`${origin}/__test/faults`, { method: "DELETE" });
    await banner.getByRole("button", { name: "Sign in" }).click();
    await page.waitForURL(/\/login\/.*callbackUrl=/, POLL);
    await page.fill('input[name="email"]', OWNER_EMAIL);
    await page.fill('input[name="password"]', FIXTURE_PASSWORD);
    await Promise.all([page.waitForURL(/\/shop\/b\/[^/]+\/invoices\//, POLL), page.click('button[type="submit"]')]);
  }, 120_000);

  it("asks before a logout while a bill waits to upload, saying how many; the bill stays", async () => {
    const page = await ownerPage(chrome, origin);
    // The server takes no pushes: the bill stays waiting on this device.
    await postToStub(origin, "/__test/faults", { path: "/api/v1/sync/push", drop: true });
    await page.goto(`${billPageUrl(origin)}?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    await fieldScan(page, BRAKE_PADS_BARCODE);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Brake Pad Set x1"]);
    // Until the offer preview of the cart has answered, a save only says "Checking offers…": press again until it saved.
    const notice = page.getByTestId("billing-notice");
    await expect
      .poll(async () => {
        if ((await notice.count()) === 0) await page.getByTestId("billing-save").click();
        return (await notice.count()) > 0 ? notice.textContent() : null;
      }, { ...POLL, interval: 1_000 })
      .toMatch(/^Invoice \S+ saved$/);
    await expect.poll(() => waitingBills(page, ORGANIZATION), POLL).toBe(1);

    await page.goto(`${origin}/settings/profile/`);
    await page.getByRole("button", { name: "Logout" }).click();
    const question = page.getByTestId("confirm-dialog");
    await expect
      .poll(() => question.textContent(), POLL)
      .toContain("1 bill has not synced yet. It stays on this device and uploads after you sign in again. Log out now?");
    await question.getByRole("button", { name: "Stay signed in" }).click();
    await question.waitFor({ state: "detached" });
    expect(page.url()).toContain("/settings/profile");

    await page.getByRole("button", { name: "Logout" }).click();
    await question.getByRole("button", { name: "Log out" }).click();
    // Read the address rather than wait for one navigation: the move to the
    // login page may replace another move that was on its way.
    await expect.poll(() => page.url(), POLL).toMatch(/\/login\//);
    await page.waitForLoadState();
    expect(await waitingBills(page, ORGANIZATION)).toBe(1);
  }, 120_000);

  // The desktop program asks the server again before it takes a session for
  // ended; after the member's own logout there is nothing to ask, and with the
  // server down the asking held the page on "Loading workspace…" for its retries.
  it("goes from a logout straight to the sign-in form with the server down, without asking it again", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(`${origin}/settings/profile/`);
    const logout = page.getByRole("button", { name: "Logout" });
    await logout.waitFor({ state: "visible" });
    await postToStub(origin, "/__test/faults", { path: "/api/*", delayMs: 60_000, drop: true });
    const log = async () =>
      ((await (await fetch(`${origin}/__test/requests`)).json()) as { data: { requests: Array<{ seq: number; path: string; headers?: { referer?: string } }> } }).data
        .requests;
    const before = (await log()).at(-1)?.seq ?? 0;
    await logout.click();
    await expect.poll(() => page.url(), POLL).toMatch(/\/login\//);
    await page.getByRole("button", { name: /sign in/i }).first().waitFor({ state: "visible", timeout: 10_000 });
    // The sign-in page may ask who is signed in; the page that was left must not have asked first.
    const askedOnTheWay = (await log()).filter(
      (entry) => entry.seq > before && entry.path.startsWith("/api/v1/auth/me") && !(entry.headers?.referer ?? "").includes("/login"),
    );
    expect(askedOnTheWay.map((entry) => entry.headers?.referer ?? "")).toEqual([]);
    await fetch(`${origin}/__test/faults`, { method: "DELETE" });
  }, 60_000);
});
