// The books workspace in Chromium against the stub's ledger: a TAX bill made
// while the server is out of reach syncs, is counted unposted, is imported
// into the ledger, and the trial balance's CSV holds the screen's totals; a
// manual journal posts to the paisa; old links open their sections; with the
// server unreachable a stored status keeps the workspace open and without one
// "Books unavailable" shows.
import { readFile } from "node:fs/promises";

import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { parseCsv } from "@/tests/support/csv-parse";

import { ownerPage } from "./bill-page";
import { postToStub, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin, { resetAfter: true });

const BOOKS = `${origin}/books/index.html`;

function poll<Value>(read: () => Promise<Value> | Value, timeout = 30_000) {
  return expect.poll(read, { timeout });
}

function cutOff(): Promise<unknown> {
  return postToStub(origin, "/__test/faults", { path: "/api/*", drop: true });
}

async function reconnect(): Promise<void> {
  await fetch(`${origin}/__test/faults`, { method: "DELETE" });
}

async function openBooks(page: Page, query: string): Promise<void> {
  await page.goto(`${BOOKS}${query}`);
  await page.getByTestId("books-workspace").or(page.getByTestId("books-unavailable")).first().waitFor({ timeout: 30_000 });
}

/** A new window of the same device (its storage and sign-in, not the window's own session storage) in place of `page`. */
async function anotherWindow(page: Page): Promise<Page> {
  const opened = await page.context().newPage();
  await page.close();
  return opened;
}

async function downloadText(page: Page, testId: string): Promise<string> {
  const [file] = await Promise.all([page.waitForEvent("download"), page.getByTestId(testId).click()]);
  return readFile((await file.path())!, "utf8");
}

async function serverStatus(): Promise<{ unpostedBooks: { unpostedSales: number } }> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: "owner@testtraders.test" });
  const response = await fetch(`${origin}/api/v1/books/status`, {
    headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f" },
  });
  return ((await response.json()) as { data: { unpostedBooks: { unpostedSales: number } } }).data;
}

function rupeesText(paise: bigint): string {
  return `₹${(Number(paise) / 100).toLocaleString("en-IN", { maximumFractionDigits: 2 })}`;
}

describe("the books workspace", () => {
  it("counts a bill made offline as unposted once it syncs, imports it, and exports the balanced trial balance", async () => {
    const page = await ownerPage(chrome, origin);
    await poll(() => page.getByTestId("sync-status-chip").textContent(), 60_000).toContain("Synced");

    await cutOff();
    await page.goto(`${origin}/shop/b/_/invoices/new/index.html?mode=full`);
    await page.getByTestId("billing-save").waitFor();
    await page.getByLabel("Item name", { exact: true }).fill("Offline Belt");
    await page.getByLabel("Price", { exact: true }).fill("250");
    await page.getByRole("button", { name: "Add item", exact: true }).click();
    await page.getByTestId("cart-line").first().waitFor();
    // Until the offer preview has answered, checkout says "Checking offers…" and does nothing.
    await poll(async () => {
      await page.getByTestId("billing-save").click();
      await page.waitForTimeout(500);
      return page.getByTestId("cart-line").count();
    }).toBe(0);

    await reconnect();
    // Synced: the server itself now counts the bill as waiting for the ledger.
    await poll(async () => {
      await page.getByTestId("sync-status-chip").click().catch(() => undefined);
      return (await serverStatus()).unpostedBooks.unpostedSales;
    }, 90_000).toBe(1);

    await openBooks(page, "?area=accounts&section=trial-balance");
    await poll(() => page.getByTestId("books-unposted-banner").textContent()).toContain("Unposted to ledger: 1 sale.");
    await page.getByTestId("trial-balance-empty").waitFor();
    await page.getByTestId("import-shop-bills").click();
    await page.getByText("Added 1 bill to your money book (existing shop data kept).").first().waitFor();
    await poll(() => page.getByTestId("trial-balance-title").textContent()).toBe("Trial balance · balanced");
    await poll(() => page.getByTestId("books-unposted-banner").count()).toBe(0);

    const csv = parseCsv(await downloadText(page, "trial-balance-csv"));
    await page.getByText("trial-balance-ledgers.csv saved in your Downloads folder").first().waitFor();
    expect(csv[0]).toEqual(["Code", "Account", "Type", "Debit", "Credit"]);
    // The file's amounts are rupees with two decimals, as the screen shows them.
    const paiseOf = (cell: string | undefined) => BigInt(Math.round(Number(cell ?? "0") * 100));
    expect(csv.slice(1).every((row) => /^-?\d+\.\d{2}$/.test(row[3] ?? "") && /^-?\d+\.\d{2}$/.test(row[4] ?? ""))).toBe(true);
    const debit = csv.slice(1).reduce((sum, row) => sum + paiseOf(row[3]), 0n);
    const credit = csv.slice(1).reduce((sum, row) => sum + paiseOf(row[4]), 0n);
    expect(debit).toBe(credit);
    expect(debit).toBe(25_000n);
    expect(await page.getByTestId("trial-balance-total-debit").textContent()).toBe(rupeesText(debit));
    expect(await page.getByTestId("trial-balance-total-credit").textContent()).toBe(rupeesText(credit));
    expect(csv.map((row) => row[0])).toContain("SALES");

    // The server's PDF and Excel files say where they went, as the CSV does;
    // so do the profit and loss account's and the balance sheet's CSVs.
    for (const [button, said] of [
      ["PDF (groups)", /^trial-balance-groups\S*\.pdf saved in your Downloads folder$/],
      ["Excel (ledgers)", /^trial-balance-ledgers\S*\.xlsx saved in your Downloads folder$/],
    ] as const) {
      await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: button }).click()]);
      await page.getByText(said).first().waitFor();
    }
    await openBooks(page, "?area=accounts&section=financials");
    for (const [testId, name] of [["pnl-csv", "profit-and-loss.csv"], ["balance-sheet-csv", "balance-sheet.csv"]] as const) {
      await downloadText(page, testId);
      await page.getByText(`${name} saved in your Downloads folder`).first().waitFor();
    }
  }, 180_000);

  it("posts a manual journal of 0.10 and 0.20 against 0.30", async () => {
    const page = await ownerPage(chrome, origin);
    await openBooks(page, "?area=accounts&section=journals");
    const entry = page.getByTestId("journal-entry");
    await entry.getByLabel("Narration").fill("Till float");
    await entry.getByRole("button", { name: "+ Add line" }).click();
    const lines = entry.getByTestId("journal-line");
    await lines.nth(0).getByLabel("Debit ₹").fill("0.10");
    await lines.nth(1).getByLabel("Account code").fill("BANK");
    await lines.nth(1).getByLabel("Debit ₹").fill("0.20");
    await expect.poll(() => entry.getByTestId("journal-totals").textContent()).toBe("Dr 0.30 / Cr 0.00 — not balanced");
    expect(await entry.getByTestId("post-journal").isDisabled()).toBe(true);
    await lines.nth(2).getByLabel("Account code").fill("sales");
    await lines.nth(2).getByLabel("Credit ₹").fill("0.30");
    await expect.poll(() => entry.getByTestId("journal-totals").textContent()).toBe("Dr 0.30 / Cr 0.30");
    // An extra line: left empty it blocks nothing; an amount without a code is named by its line, and the line can go.
    await entry.getByRole("button", { name: "+ Add line" }).click();
    expect(await entry.getByTestId("post-journal").isDisabled()).toBe(false);
    await lines.nth(3).getByLabel("Debit ₹").fill("1");
    await entry.getByText("Line 4: enter an account code").waitFor();
    expect(await entry.getByTestId("post-journal").isDisabled()).toBe(true);
    await entry.getByRole("button", { name: "Remove line 4" }).click();
    await poll(() => lines.count()).toBe(3);
    await entry.getByRole("button", { name: "+ Add line" }).click();
    await entry.getByTestId("post-journal").click();
    await page.getByText("Journal posted").first().waitFor();
    await poll(() => page.getByTestId("voucher-list").textContent()).toContain("Till float");
    await poll(() => entry.getByTestId("journal-line").count()).toBe(2);

    await openBooks(page, "?area=accounts&section=trial-balance");
    await poll(() => page.getByTestId("trial-balance-total-debit").textContent()).toBe("₹0.3");
  });

  it("opens old links in their sections and lights the sidebar's area", async () => {
    const page = await ownerPage(chrome, origin);
    for (const [query, area, section] of [
      ["?tab=pnl", "accounts", "financials"],
      ["?area=ledgers", "accounts", "parties"],
      ["?area=reconciliation", "accounts", "purchase-reconciliation"],
      ["?area=accounts&section=gstr2b", "accounts", "input-reconciliation"],
      ["?area=nowhere", "overview", "trial-balance"],
    ] as const) {
      await openBooks(page, query);
      const workspace = page.getByTestId("books-workspace");
      expect([await workspace.getAttribute("data-area"), await workspace.getAttribute("data-section")]).toEqual([area, section]);
    }
    await openBooks(page, "?area=ledgers");
    await page.locator('[data-tour="nav-books_accounts"][aria-current="page"]').first().waitFor();
    expect(await page.locator('[data-tour="nav-books_overview"][aria-current="page"]').count()).toBe(0);

    // A bare /books takes its place and period into the address.
    await openBooks(page, "");
    await poll(() => new URL(page.url()).searchParams.get("area")).toBe("overview");
    expect(new URL(page.url()).searchParams.get("period")).toMatch(/^(0[1-9]|1[0-2])\d{4}$/);

    await page.goto(`${origin}/books/opening-balances/index.html`);
    const link = page.getByRole("link", { name: "Continue in Books opening tab" });
    const target = new URL((await link.getAttribute("href")) ?? "", origin);
    expect([target.pathname.replace(/\/$/, ""), target.search]).toEqual(["/books", "?area=setup&section=periods"]);
  });

  it("opens from the stored status while the server is unreachable, and shows Books unavailable without one", async () => {
    const first = await ownerPage(chrome, origin);
    await openBooks(first, "?area=overview");
    await first.getByTestId("books-overview").waitFor();

    // Each step opens a new window of the device: a page of the same window
    // takes a status read within the minute from the last page without
    // asking, until a request of its own goes unanswered.
    await cutOff();
    const stored = await anotherWindow(first);
    await openBooks(stored, "?area=accounts&section=trial-balance");
    expect(await stored.getByTestId("books-workspace").count()).toBe(1);

    // The same device without a stored status.
    await stored.evaluate(() => {
      for (const key of Object.keys(localStorage)) if (key.startsWith("vantrel.books.status.v1.")) localStorage.removeItem(key);
    });
    const page = await anotherWindow(stored);
    await openBooks(page, "?area=overview");
    await page.getByTestId("books-unavailable").waitFor();
    await page.getByText("Books unavailable").first().waitFor();
    await page.context().setOffline(true);
    await page.getByRole("button", { name: "Retry" }).click();
    await page.getByText("You are offline and no saved Books status is on this device. Open Books once while online, then you can view cached data offline.").first().waitFor();
    await page.context().setOffline(false);
    await reconnect();
  });
});
