// A new till of a shop whose other computer has billed already, in Chromium
// against the stub server as the desktop program (the shell's bridge faked).
// The other computer pushed TT/<year>/0001-0018 the way its outbox does (the
// series worked out as every till works it out, not taken from the server).
//
// Billing at once: the new till signs in while its first pull is held up at
// the server, and bills straight away. The bill's preview and the saved bill
// carry 0019, the number after the shop's last, and once pushed the server
// keeps that number: no two of its bills share one.
//
// Unreachable: the server is an older one that sends no counter with the
// session, and the pull never gets through, so the till has no counter; with
// the server then out of reach a bill is refused with the plain word and kept
// on screen; with the server back, saving it again numbers it 0019.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { billPageUrl, cartLineTexts, fieldScan, MAIN_BRANCH, ownerPage, OWNER_EMAIL } from "./bill-page";
import { postToStub, useBrowser } from "./browser";
import { fiscalYearKey, storeCodeFromSettings } from "@/lib/vocabulary/bill-number-template";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin, { resetAfter: true });

const ORGANIZATION = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const OTHER_TILL_BILLS = 18;
const BRAKE_PADS_BARCODE = "8901234500011";
const COUNTER_UNKNOWN =
  "This computer has not received the shop's bill numbers yet, so it cannot number this bill. Connect to the internet and save the bill again.";
const POLL = { timeout: 30_000, interval: 250 };

interface SessionCounter {
  fiscalYear: string;
  storeCode: string;
}

async function ownerCall<Data>(method: string, path: string, body?: unknown): Promise<{ status: number; text: string; data: Data }> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: OWNER_EMAIL });
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: {
      Authorization: `Bearer ${accessToken}`,
      "Content-Type": "application/json",
      "X-Organization-Id": ORGANIZATION,
      "X-Branch-Id": MAIN_BRANCH,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, text, data: (JSON.parse(text) as { data: Data }).data };
}

/**
 * The shop's series this year: the tax invoice settings' store code (else
 * one made of the shop's name), as every till numbers with, and the fiscal
 * year in the shop's time zone.
 */
async function shopSeries(): Promise<SessionCounter> {
  const me = await ownerCall<{ organizationMembers: Array<{ organizationId: string; organization: { name: string; settings: Record<string, unknown> | null } }> }>(
    "GET",
    "/api/v1/auth/me",
  );
  const organization = me.data.organizationMembers.find((membership) => membership.organizationId === ORGANIZATION)?.organization;
  if (!organization) throw new Error("the owner is no member of the shop");
  const shop = (organization.settings?.shop ?? {}) as { invoice?: Record<string, unknown>; taxInvoice?: Record<string, unknown> };
  return {
    fiscalYear: fiscalYearKey(new Date(), "Asia/Kolkata"),
    storeCode: storeCodeFromSettings({ ...shop.invoice, ...shop.taxInvoice }, organization.name),
  };
}

function numberOf(series: SessionCounter, sequence: number): string {
  return `${series.storeCode}/${series.fiscalYear}/${String(sequence).padStart(4, "0")}`;
}

/** The other computer's bills, pushed as its outbox pushes them. */
async function otherTillBills(series: SessionCounter): Promise<void> {
  const items = Array.from({ length: OTHER_TILL_BILLS }, (_, index) => {
    const id = `7e57c0de-0000-4000-8000-${String(index + 1).padStart(12, "0")}`;
    return {
      id,
      kind: "sale.create",
      payload: {
        clientId: id,
        billNumber: numberOf(series, index + 1),
        invoiceKind: "TAX",
        branchId: MAIN_BRANCH,
        paymentMethod: "CASH",
        totalRupees: 100,
        items: [{ name: "Fan Belt", qty: 1, priceRupees: 100 }],
      },
    };
  });
  const pushed = await ownerCall<{ results: Array<{ status: string }> }>("POST", "/api/v1/sync/push", { items });
  expect(pushed.data.results.map((result) => result.status)).toEqual(Array(OTHER_TILL_BILLS).fill("applied"));
}

/** The bills the server holds from tills: their numbers, and the number each was printed with. */
async function serverBills(): Promise<Array<{ id: string; billNumber: string | null; localBillNumber: string | null }>> {
  const response = await fetch(`${origin}/__test/sync-state?organizationId=${ORGANIZATION}`);
  return ((await response.json()) as { data: { sales: Array<{ id: string; billNumber: string | null; localBillNumber: string | null }> } }).data.sales;
}

/** The items the device's own store holds for the shop. */
function deviceItemCount(page: Page): Promise<number> {
  return page.evaluate(
    (orgId) =>
      new Promise<number>((resolve, reject) => {
        const open = indexedDB.open("tovani-local-shop");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const count = open.result.transaction("inventory").objectStore("inventory").index("ordered").count(IDBKeyRange.bound([orgId], [orgId, []], true, true));
          count.onsuccess = () => {
            open.result.close();
            resolve(count.result);
          };
          count.onerror = () => reject(count.error);
        };
      }),
    ORGANIZATION,
  );
}

async function reconnect(): Promise<void> {
  await fetch(`${origin}/__test/faults`, { method: "DELETE" });
}

function notice(page: Page): Promise<string | null> {
  return page.getByTestId("billing-notice").count().then((count) => (count > 0 ? page.getByTestId("billing-notice").textContent() : null));
}

function alertText(page: Page): Promise<string | null> {
  return page.getByTestId("billing-alert").count().then((count) => (count > 0 ? page.getByTestId("billing-alert").textContent() : null));
}

describe("a new till's first bill", () => {
  it("follows the shop's last number while the till's first pull is still coming", async () => {
    // A shop with a year's trade, and a catalogue pull the server is slow to answer.
    await postToStub(origin, "/__test/scale", { size: "S" });
    const series = await shopSeries();
    await otherTillBills(series);
    await postToStub(origin, "/__test/faults", { path: "/api/v1/sync/pull", delayMs: 25_000, times: 4 });
    await postToStub(origin, "/__test/faults", { path: "/api/v1/sync/wholesale/pull", delayMs: 25_000, times: 4 });

    const page = await ownerPage(chrome, origin);
    await page.evaluate((branch) => localStorage.setItem("activeBranchId", branch), MAIN_BRANCH);
    await page.goto(`${billPageUrl(origin)}?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    await fieldScan(page, BRAKE_PADS_BARCODE);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Brake Pad Set x1"]);
    const next = numberOf(series, OTHER_TILL_BILLS + 1);
    await expect.poll(() => page.getByTestId("bill-preview").textContent(), POLL).toContain(next);
    // No page of a pull has reached the device yet: the counter came with the sign-in.
    expect(await deviceItemCount(page)).toBe(0);

    await page.getByTestId("billing-save").click();
    await expect.poll(() => notice(page), POLL).toBe(`Invoice ${next} saved`);

    await reconnect();
    await expect.poll(async () => (await serverBills()).length, { ...POLL, timeout: 90_000 }).toBe(OTHER_TILL_BILLS + 1);
    const bills = await serverBills();
    const mine = bills.find((bill) => bill.localBillNumber === next);
    expect(mine?.billNumber).toBe(next);
    const numbers = bills.map((bill) => bill.billNumber);
    expect(new Set(numbers).size).toBe(numbers.length);
    // A search for a number finds one bill.
    for (const sequence of [1, OTHER_TILL_BILLS + 1]) {
      const search = await ownerCall<{ items: Array<{ billNumber: string }> }>("GET", `/api/v1/shop/tax-invoices?q=${encodeURIComponent(numberOf(series, sequence))}`);
      expect(search.data.items.map((item) => item.billNumber), search.text).toEqual([numberOf(series, sequence)]);
    }
  }, 180_000);

  it("waits with a plain word while the server is out of reach before the counter is known, and follows the shop's last once it is back", async () => {
    const series = await shopSeries();
    await otherTillBills(series);
    // An older server: its session answers carry no counter, and the till's pulls never get through.
    const me = await ownerCall<{ organizationMembers: Array<Record<string, unknown>> }>("GET", "/api/v1/auth/me");
    const olderAnswer = { data: { ...me.data, organizationMembers: me.data.organizationMembers.map(({ billCounter: _counter, ...membership }) => membership) } };
    await postToStub(origin, "/__test/faults", { method: "GET", path: "/api/v1/auth/me", status: 200, body: JSON.stringify(olderAnswer), contentType: "application/json" });
    await postToStub(origin, "/__test/faults", { path: "/api/v1/sync/*", drop: true });

    const page = await ownerPage(chrome, origin);
    await page.evaluate((branch) => localStorage.setItem("activeBranchId", branch), MAIN_BRANCH);
    await reconnect();
    await postToStub(origin, "/__test/faults", { path: "/api/*", drop: true });

    await page.goto(`${billPageUrl(origin)}?mode=full`);
    await page.getByTestId("billing-save").waitFor();
    await page.getByLabel("Item name", { exact: true }).fill("Fan Belt");
    await page.getByLabel("Price", { exact: true }).fill("250");
    await page.getByRole("button", { name: "Add item", exact: true }).click();
    await page.getByTestId("cart-line").first().waitFor();
    // A press while the offers are still being checked runs once they answer.
    await page.getByTestId("billing-save").click();
    await expect.poll(() => alertText(page), { ...POLL, timeout: 90_000 }).toBe(`Failed to save invoice: ${COUNTER_UNKNOWN}`);
    expect(await page.getByTestId("cart-line").count()).toBe(1);
    expect(await notice(page)).toBeNull();

    await reconnect();
    const next = numberOf(series, OTHER_TILL_BILLS + 1);
    await page.getByTestId("billing-save").click();
    await expect.poll(() => notice(page), POLL).toBe(`Invoice ${next} saved`);
    await expect.poll(async () => (await serverBills()).map((bill) => bill.billNumber), { ...POLL, timeout: 90_000 }).toContain(next);
    const numbers = (await serverBills()).map((bill) => bill.billNumber);
    expect(new Set(numbers).size).toBe(numbers.length);
  }, 180_000);
});
