// A first catalogue pull of a shop larger than one page, in Chromium against
// the stub server: the desktop's pages are documents of their own, so moving
// to the bill editor ends the pull between two of its pages. The editor opens
// and bills meanwhile, and the bill's own sync goes on with the pull from the
// page it stopped at, never from the start, until the device holds the whole
// catalogue.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { billPageUrl, cartLineTexts, fieldScan, MAIN_BRANCH, ownerPage } from "./bill-page";
import { postToStub, useBrowser } from "./browser";
import { stubRequests } from "./local-store";

const origin = inject("stubOrigin");
const ORGANIZATION = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const BRAKE_PADS_BARCODE = "8901234500011";
const BULK_ITEMS = 2_100;
const REPAIR_CATALOG = "Repair full catalog from cloud";
const POLL = { timeout: 30_000, interval: 250 };

const chrome = useBrowser(origin, { resetAfter: true });

function bulkItems(count: number): Array<Record<string, unknown>> {
  return Array.from({ length: count }, (_, index) => ({
    id: `x-item-${String(index).padStart(6, "0")}`,
    branchId: MAIN_BRANCH,
    name: `Bulk item ${index}`,
    sku: `BULK-${index}`,
    barcode: String(2_000_000_000_000 + index),
    unit: "pc",
    sellPaise: 10_000,
    costPaise: 8_000,
    quantity: 50,
  }));
}

/** The items the stub holds for the shop. */
async function stubItemCount(): Promise<number> {
  const answer = (await (await fetch(`${origin}/__test/sync-state?organizationId=${ORGANIZATION}`)).json()) as { data: { items: unknown[] } };
  return answer.data.items.length;
}

interface DeviceCatalog {
  items: number;
  catalogSynced: boolean;
  inventoryCursor: string | null;
  pulling: boolean;
}

/** The device's own store: how many items it holds and where its catalogue pull stands. */
function deviceCatalog(page: Page): Promise<DeviceCatalog> {
  return page.evaluate(
    (orgId) =>
      new Promise<DeviceCatalog>((resolve, reject) => {
        const open = indexedDB.open("tovani-local-shop");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction(["inventory", "meta"]);
          const count = tx.objectStore("inventory").index("ordered").count(IDBKeyRange.bound([orgId], [orgId, []], true, true));
          const meta = tx.objectStore("meta").get(orgId);
          tx.oncomplete = () => {
            open.result.close();
            const row = meta.result as { catalogSynced?: boolean; catalogPull?: { inventoryCursor: string | null } | null } | undefined;
            resolve({
              items: count.result,
              catalogSynced: row?.catalogSynced === true,
              inventoryCursor: row?.catalogPull?.inventoryCursor ?? null,
              pulling: Boolean(row?.catalogPull),
            });
          };
        };
      }),
    ORGANIZATION,
  );
}

describe("a first catalogue pull across page changes", () => {
  it("is not started over when the page changes, and the bill editor bills meanwhile", async () => {
    await postToStub(origin, "/__test/seed", { items: bulkItems(BULK_ITEMS) });
    const shopItems = await stubItemCount();
    expect(shopItems).toBeGreaterThan(BULK_ITEMS);
    const page = await ownerPage(chrome, origin);
    await page.evaluate((branch) => localStorage.setItem("activeBranchId", branch), MAIN_BRANCH);
    // A busy server: the first page comes at once, the second is still on its way when the page changes.
    await postToStub(origin, "/__test/faults", { path: "/api/v1/sync/pull", delayMs: 1, times: 1 });
    await postToStub(origin, "/__test/faults", { path: "/api/v1/sync/pull", delayMs: 20_000, times: 1 });

    await page.goto(`${origin}/settings/storage/`);
    const repair = page.getByRole("button", { name: REPAIR_CATALOG });
    await expect.poll(() => repair.isEnabled(), POLL).toBe(true);
    await repair.click();
    // The first page is written (items and the shop's settings) before the next is asked.
    await expect.poll(async () => (await deviceCatalog(page)).inventoryCursor, POLL).not.toBeNull();
    const cut = await deviceCatalog(page);
    expect(cut.catalogSynced).toBe(false);
    const cutAt = Math.max(...(await stubRequests(origin)).map((request) => request.seq));

    await page.goto(`${billPageUrl(origin)}?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    await fieldScan(page, BRAKE_PADS_BARCODE);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Brake Pad Set x1"]);
    await page.getByTestId("billing-save").click();
    await expect.poll(() => page.getByTestId("billing-notice").textContent(), POLL).toMatch(/^Invoice \S+ saved$/);
    expect(await page.getByText("Something went wrong").count()).toBe(0);

    // The bill's sync finishes the pull from where it stopped.
    await expect.poll(() => deviceCatalog(page), { ...POLL, timeout: 60_000 }).toEqual({
      items: shopItems,
      catalogSynced: true,
      inventoryCursor: null,
      pulling: false,
    });
    const pulls = (await stubRequests(origin)).filter((request) => request.seq > cutAt && request.path === "/api/v1/sync/pull");
    const queries = pulls.map((request) => new URLSearchParams(request.query));
    const catalogPages = queries.filter((query) => query.get("fullCatalog") === "1");
    expect(catalogPages[0]?.get("inventoryCursor")).toBe(cut.inventoryCursor);
    expect(catalogPages.filter((query) => !query.has("inventoryCursor"))).toEqual([]);
  });
});
