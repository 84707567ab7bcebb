// A bill made at the counter while the server is out of reach, for a new
// customer, in Chromium against the stub server: once the server is back the
// bill reaches it under the number it was printed with, and the invoice
// history, the dashboard, the reports hub and the customer pages show that
// bill and its customer.
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { formatPaise } from "@/lib/money/money";

import { billPageUrl, cartLineTexts, fieldScan, MAIN_BRANCH, ownerPage } from "./bill-page";
import { postToStub, useBrowser } from "./browser";
import { pullCatalogIntoLocalStore } from "./local-store";

const origin = inject("stubOrigin");
const ORGANIZATION = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
/** The fixture's Brake Pad Set, ₹1,250, 40 in stock. */
const BRAKE_PADS_BARCODE = "8901234500011";
const NEW_MOBILE = "9812345670";
const NEW_NAME = "Meera Auto Works";
const POLL = { timeout: 20_000 };
const SYNC_POLL = { timeout: 60_000, interval: 500 };

const chrome = useBrowser(origin, { resetAfter: true });

beforeEach(async () => {
  await postToStub(origin, "/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
  });
});

async function ownerApi<Data>(path: string): Promise<Data> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: "owner@testtraders.test" });
  const response = await fetch(`${origin}${path}`, {
    headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": ORGANIZATION, "X-Branch-Id": MAIN_BRANCH },
  });
  expect(response.status, path).toBe(200);
  return ((await response.json()) as { data: Data }).data;
}

async function pushedBills(): Promise<Array<{ id: string; billNumber: string | null; localBillNumber: string | null }>> {
  const answer = (await (await fetch(`${origin}/__test/sync-state?organizationId=${ORGANIZATION}`)).json()) as {
    data: { sales: Array<{ id: string; billNumber: string | null; localBillNumber: string | null }> };
  };
  return answer.data.sales;
}

/** The first rupee amount of a text ("₹3,850.50" -> 3850.5). */
function firstRupees(text: string | null): number {
  const match = /₹([\d,]+(?:\.\d+)?)/.exec(text ?? "");
  return match ? Number((match[1] ?? "").replace(/,/g, "")) : Number.NaN;
}

/** The dashboard's "Today's sales" tile, in rupees, once it has counted. */
async function todaysSales(page: Page): Promise<number> {
  await page.goto(`${origin}/dashboard/`);
  const tile = page.getByTestId("sales-tiles").locator("a").filter({ hasText: "Today's sales" });
  await expect.poll(async () => firstRupees(await tile.textContent()), POLL).not.toBeNaN();
  return firstRupees(await tile.textContent());
}

/** The reports hub's sales for this month, in rupees. */
async function monthsSales(page: Page): Promise<number> {
  await page.goto(`${origin}/shop/b/_/reports/`);
  const summary = page.getByTestId("summary-sales");
  await expect.poll(async () => firstRupees(await summary.textContent()), POLL).not.toBeNaN();
  return firstRupees(await summary.textContent());
}

function historyBills(page: Page): Promise<string[]> {
  return page.getByTestId("invoice-row").evaluateAll((rows) => rows.map((row) => row.getAttribute("data-bill") ?? ""));
}

describe("a bill made at the counter with the server away", () => {
  it("reaches the server once it is back, under its printed number, and shows in the history, dashboard, reports and customers", async () => {
    const page = await ownerPage(chrome, origin);
    await pullCatalogIntoLocalStore(page, origin);
    const dashboardBefore = await todaysSales(page);
    const reportsBefore = await monthsSales(page);

    // Every API call now drops its connection; the pages themselves still load, as the shell's own do.
    await page.evaluate((branch) => localStorage.setItem("activeBranchId", branch), MAIN_BRANCH);
    // The counter is open when the connection goes: from then on every API call drops, and the window knows it is offline.
    const inventoryRead = page.waitForResponse((response) => response.url().includes("/api/v1/shop/inventory?for=billing"));
    await page.goto(`${billPageUrl(origin)}?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    await inventoryRead;
    await postToStub(origin, "/__test/faults", { path: "/api/*", drop: true });
    await chrome.context!.setOffline(true);

    await fieldScan(page, BRAKE_PADS_BARCODE);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Brake Pad Set x1"]);
    await page.getByLabel("Mobile number", { exact: true }).fill(NEW_MOBILE);
    await page.getByLabel("Customer name", { exact: true }).fill(NEW_NAME);
    await page.getByTestId("billing-save").click();
    await expect.poll(() => page.getByTestId("billing-notice").textContent(), POLL).toMatch(/^Invoice \S+ saved$/);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual([]);
    expect(await pushedBills()).toEqual([]);

    await fetch(`${origin}/__test/faults`, { method: "DELETE" });
    await chrome.context!.setOffline(false);
    await expect.poll(async () => (await pushedBills()).length, SYNC_POLL).toBe(1);
    const [pushed] = await pushedBills();
    // The server kept the number the device printed.
    expect(pushed?.billNumber).toBe(pushed?.localBillNumber);
    const billNumber = pushed?.billNumber ?? "";
    expect(billNumber).not.toBe("");

    // The history finds it by that number.
    await page.goto(`${origin}/shop/b/_/invoices/`);
    await expect.poll(() => historyBills(page), POLL).toContain(billNumber);
    const row = page.locator(`[data-testid="invoice-row"][data-bill="${billNumber}"]`);
    expect(await row.textContent()).toContain(NEW_NAME);

    // The dashboard's "Today's sales" and the reports hub's month grow by the bill.
    const listed = await ownerApi<{ items: Array<{ id: string; totalPaise: string }> }>(`/api/v1/shop/tax-invoices?q=${encodeURIComponent(billNumber)}`);
    expect(listed.items.map((item) => item.id)).toEqual([pushed?.id]);
    const billRupees = Number(listed.items[0]?.totalPaise) / 100;
    expect(billRupees).toBeGreaterThanOrEqual(1250);
    await expect.poll(() => todaysSales(page), POLL).toBe(dashboardBefore + billRupees);
    // The month's figure may come from the server or the device's copy, which holds fewer of the month's older bills: it grows by at least the bill.
    await expect.poll(() => monthsSales(page), POLL).toBeGreaterThanOrEqual(reportsBefore + billRupees);

    // The new mobile and name are a customer now, with this bill.
    await page.goto(`${origin}/shop/b/_/customers/`);
    await page.getByLabel("Search name, phone, GSTIN or membership #").fill(NEW_MOBILE);
    const customer = page.getByTestId("customer-row").filter({ hasText: NEW_NAME });
    await expect.poll(() => customer.count(), POLL).toBe(1);
    expect(await customer.textContent()).toContain(NEW_MOBILE);
    // One bill, its amount, and the bill itself behind "View bills".
    expect(await customer.textContent()).toContain(`1${formatPaise(listed.items[0]?.totalPaise ?? "0")}`);
    await customer.getByText("View bills").click();
    await page.getByText("Filtered by customer").waitFor();
    await expect.poll(() => historyBills(page), POLL).toEqual([billNumber]);
  }, 180_000);
});
