// The customer pages, the dashboard and the reports hub in Chromium against
// the stub server: list, search, profile, edit, a refused delete and the CSV
// export; the dashboard for an owner and for a cashier without party-order
// rights; the reports period sent as a range, and each period's figures
// those of the bills the lists show.
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { billPageUrl, cartLineTexts, fieldScan, FIXTURE_PASSWORD, OWNER_EMAIL, ownerPage } from "./bill-page";
import { newShellContext, postToStub, SHELL_USER_AGENT, signedInShellPage, useBrowser } from "./browser";
import { pullCatalogIntoLocalStore } from "./local-store";

const origin = inject("stubOrigin");
const POLL = { timeout: 10_000 };
const CUSTOMERS = `${origin}/shop/b/_/customers/`;
const CASHIER_EMAIL = "cashier@testtraders.test";
/** The fixture's Brake Pad Set, ₹1,250. */
const BRAKE_PADS_BARCODE = "8901234500011";

const chrome = useBrowser(origin, { resetAfter: true });

beforeEach(async () => {
  await postToStub(origin, "/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: {
      shop_sales: true,
      shop_inventory: true,
      shop_membership: true,
      shop_loyalty: true,
      shop_wallet: true,
      shop_gift_cards: true,
      wholesale_orders: true,
    },
  });
});

interface LoggedRequest {
  method: string;
  path: string;
  query: string;
}

async function requests(path: string): Promise<LoggedRequest[]> {
  const log = (await (await fetch(`${origin}/__test/requests`)).json()) as { data: { requests: LoggedRequest[] } };
  return log.data.requests.filter((request) => request.path === path);
}

function rowNames(page: Page): Promise<string[]> {
  return page.getByTestId("customer-row").evaluateAll((rows) => rows.map((row) => row.querySelector("td span")?.textContent ?? ""));
}

/** A tax invoice for one Brake Pad Set to Kiran Rao, named by the GSTIN alone (no mobile), saved. */
async function billKiranByGstin(page: Page): Promise<void> {
  await page.goto(`${billPageUrl(origin)}?mode=full`);
  await page.locator('[data-billing-view="full"]').waitFor({ state: "visible" });
  await fieldScan(page, BRAKE_PADS_BARCODE);
  await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Brake Pad Set x1"]);
  await page.getByLabel("Customer name", { exact: true }).fill("Kiran Rao");
  await page.getByLabel("Customer GSTIN", { exact: true }).fill("29abcde1234f1z5");
  // Until the offer preview has answered, checkout says "Checking offers…" and does nothing.
  await expect
    .poll(
      async () => {
        const shown = page.getByTestId("billing-notice");
        const notice = (await shown.count()) > 0 ? ((await shown.textContent()) ?? "") : "";
        if (!notice.startsWith("Invoice")) await page.getByTestId("billing-save").click();
        return notice;
      },
      { timeout: 20_000, interval: 1_000 },
    )
    .toMatch(/^Invoice \S+ saved$/);
}

describe("customers", () => {
  it("lists, searches, opens a profile, edits it, and refuses to delete a customer with bills", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(CUSTOMERS);
    // Last bill first; customers without bills follow in id order.
    await expect.poll(() => rowNames(page), POLL).toEqual(["Gupta Auto Parts · 9876501234", "Sharma Motors · 9876543210", "Kiran Rao · 9123456780"]);
    // Gupta Auto Parts' row counts its bill.
    const guptaCells = await page.getByTestId("customer-row").filter({ hasText: "Gupta Auto Parts" }).locator("td").allTextContents();
    expect(guptaCells).toEqual(expect.arrayContaining(["1", "₹2,150"]));
    // Its last bill's day reads as every back-office page says a day.
    expect(guptaCells.some((cell) => /^\d{1,2} [A-Z][a-z]{2} \d{4}$/.test(cell))).toBe(true);
    expect(await page.getByTestId("customer-count").textContent()).toBe("3 customers");
    const sharmaRow = page.getByTestId("customer-row").filter({ hasText: "Sharma Motors" });
    expect(await sharmaRow.textContent()).toContain("Maharashtra");

    await page.getByLabel("Search name, phone, GSTIN or membership #").fill("  kiran ");
    await expect.poll(() => rowNames(page), POLL).toEqual(["Kiran Rao · 9123456780"]);
    expect(await page.getByTestId("customer-row").first().textContent()).toContain("Yearly #1001");
    const searches = (await requests("/api/v1/shop/customers")).map((request) => new URLSearchParams(request.query));
    expect(searches.at(-1)?.get("q")).toBe("kiran");
    expect(searches.at(-1)?.get("all")).toBeNull();
    expect(searches[0]?.get("all")).toBe("1");
    expect(searches[0]?.get("membership")).toBe("all");

    await page.getByRole("link", { name: "View profile" }).click();
    await page.getByRole("heading", { name: "Kiran Rao · 9123456780" }).waitFor();
    const cards = page.getByTestId("engagement-card");
    await expect.poll(() => cards.count(), POLL).toBe(4);
    await expect.poll(() => cards.nth(0).textContent(), POLL).toContain("#1001");
    await expect.poll(() => cards.nth(1).textContent(), POLL).toContain("120 pts");
    expect(await cards.nth(1).textContent()).toContain("Redeem");
    expect(await cards.nth(2).textContent()).toContain("₹500");
    expect(await cards.nth(3).textContent()).toContain("•••• 5/A1");

    await page.getByRole("button", { name: "Edit customer" }).click();
    await page.getByLabel("Name", { exact: true }).fill("Kiran Rao Jr");
    await page.getByLabel("Phone (optional)").fill("98-7654 abc 3210 99");
    expect(await page.getByLabel("Phone (optional)").inputValue()).toBe("9876543210");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByRole("heading", { name: "Kiran Rao Jr · 9876543210" }).waitFor();

    await page.goto(CUSTOMERS);
    await expect.poll(() => rowNames(page), POLL).toContain("Sharma Motors · 9876543210");
    await page.getByTestId("customer-row").filter({ hasText: "Sharma Motors" }).getByRole("link", { name: "View profile" }).click();
    await page.getByRole("heading", { name: "Sharma Motors · 9876543210" }).waitFor();
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    await page.getByRole("button", { name: "Delete customer" }).click();
    await expect
      .poll(() => page.getByRole("alert").first().textContent(), POLL)
      .toBe("This customer has invoices, udhaar, membership, wallet, or loyalty balance and cannot be removed.");
    expect(page.url()).toContain("/customers/_/");
  });

  it("enrols a customer with a bill and lands on the retail bill that sold the membership", async () => {
    const page = await ownerPage(chrome, origin);
    // A membership is sold on a retail bill, which this device may open once unlocked for retail bills.
    await page.evaluate(
      (organizationId) => sessionStorage.setItem(`tovani:dev-mode:${organizationId}`, JSON.stringify({ code: "e2e", expiresAt: Date.now() + 3_600_000 })),
      "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f",
    );
    await page.goto(CUSTOMERS);
    await page.getByTestId("customer-row").filter({ hasText: "Sharma Motors" }).getByRole("link", { name: "View profile" }).click();
    await page.getByRole("heading", { name: "Sharma Motors · 9876543210" }).waitFor();
    await page.getByRole("button", { name: "Enroll" }).click();
    await page.getByLabel("Fee (₹, optional)").fill("499");
    await page.getByRole("button", { name: "Create bill & enroll" }).click();
    await page.waitForURL(/\/invoices\/retail\/_\/index\.html\?nativeId=/, POLL);
    const sold = await requests("/api/v1/shop/engagement/membership/sell");
    expect(sold).toHaveLength(1);
    // The bill page shows the bill itself, with the membership line, not "Invoice not found.".
    await expect.poll(() => page.locator("body").textContent(), POLL).toContain("Silver membership");
    expect(await page.locator("body").textContent()).not.toContain("Invoice not found.");
    await expect.poll(() => page.getByTestId("bill-number").textContent(), POLL).toMatch(/^RB-\d{4}$/);
  }, 120_000);

  it("counts a tax invoice billed to a business by its GSTIN alone on that customer", async () => {
    // A plain shop: no programme adds a line or a discount to the bill.
    await postToStub(origin, "/__test/organization", { enabledModules: { shop_sales: true, shop_inventory: true } });
    const page = await ownerPage(chrome, origin);
    await pullCatalogIntoLocalStore(page, origin);
    // Kiran Rao's GSTIN, typed in lower case, and no mobile: the bill is still Kiran's.
    await billKiranByGstin(page);
    await page.goto(CUSTOMERS);
    const kiran = page.getByTestId("customer-row").filter({ hasText: "Kiran Rao" });
    // The "Invoices" and "Amount" cells: one bill of ₹1,250 once the device has sent it.
    const figures = async () => (await kiran.locator("td").allTextContents()).slice(3, 5);
    await expect.poll(figures, { timeout: 30_000 }).toEqual(["1", "₹1,250"]);

    // With every server call dropped (the pages themselves still load, as the shell's own do) the device's
    // copy answers, with the bill made meanwhile.
    await postToStub(origin, "/__test/faults", { path: "/api/*", drop: true });
    await billKiranByGstin(page);
    await page.goto(CUSTOMERS);
    await expect.poll(figures, { timeout: 30_000 }).toEqual(["2", "₹2,500"]);
    await fetch(`${origin}/__test/faults`, { method: "DELETE" });
  }, 120_000);

  it("saves the export as shop-customers.csv", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(CUSTOMERS);
    await page.getByTestId("customer-row").first().waitFor();
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export CSV" }).click()]);
    expect(download.suggestedFilename()).toBe("shop-customers.csv");
  });
});

describe("dashboard", () => {
  it("shows an owner the party-order counters and panel", async () => {
    const page = await ownerPage(chrome, origin);
    const counters = page.getByTestId("party-order-counter");
    await expect.poll(() => counters.allTextContents(), POLL).toEqual(["2", "1", "1"]);
    expect(await page.getByTestId("party-orders").textContent()).toContain("PO-101 · Sharma Motors");
    expect(await page.getByTestId("quick-tiles").textContent()).toContain("New bill");
    await expect.poll(() => page.getByTestId("sales-tiles").textContent(), POLL).toContain("Today's sales");
  });

  it("shows a cashier without party-order rights neither counters nor the panel", async () => {
    // In a wholesale business the cashier works in the office pages, not in cashier mode.
    await postToStub(origin, "/__test/organization", {
      businessType: "WHOLESALE",
      enabledModules: { shop_sales: true, wholesale_inventory: true, wholesale_orders: true },
    });
    chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
    const page = await chrome.context.newPage();
    await page.goto(`${origin}/login/`);
    await page.fill('input[name="email"]', CASHIER_EMAIL);
    await page.fill('input[name="password"]', FIXTURE_PASSWORD);
    // A cashier may land on another page first; the dashboard is opened directly.
    await Promise.all([page.waitForURL((url) => !url.pathname.startsWith("/login")), page.click('button[type="submit"]')]);
    await page.goto(`${origin}/dashboard/`);
    await page.getByRole("heading", { name: "Dashboard" }).waitFor();
    await page.getByTestId("sales-tiles").waitFor();
    expect(await page.getByTestId("party-orders").count()).toBe(0);
    // Nor a tile or link to a page it may not open: the reports and trace are not the cashier's.
    expect(await page.getByTestId("more-links").count()).toBe(0);
    expect(await page.getByTestId("party-order-counter").count()).toBe(0);
    expect(await requests("/api/v1/wholesale/orders")).toEqual([]);
  });
});

describe("reports", () => {
  it("sends a range as from/to without period, and a preset as period", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    // Today's bills as the dashboard and the tax invoice list show them; the
    // retail bill of today is in no list this device opens (it is locked).
    const salesTile = page.getByTestId("sales-tiles").locator("p.text-2xl").first();
    await expect.poll(() => salesTile.textContent(), POLL).not.toBe("…");
    const todaysSales = await salesTile.textContent();
    // Signing in lands on the dashboard, whose own reads come before the reports page's.
    const before = (await requests("/api/v1/shop/dashboard")).length;
    await page.goto(`${origin}/shop/b/_/reports/`);
    await page.getByTestId("period-summary").waitFor();
    await page.getByRole("button", { name: "Range", exact: true }).click();
    await page.getByRole("button", { name: "Today", exact: true }).click();
    await expect
      .poll(async () => (await requests("/api/v1/shop/dashboard")).map((request) => request.query), POLL)
      // This device is not unlocked for retail bills: it lists, and so counts, tax invoices only.
      .toEqual(expect.arrayContaining([expect.stringMatching(/^\?period=today&invoiceKind=TAX$/)]));
    const queries = (await requests("/api/v1/shop/dashboard")).slice(before).map((request) => new URLSearchParams(request.query));
    const range = queries.find((query) => query.has("from"));
    expect(range?.get("period")).toBeNull();
    expect(range?.get("from")).toMatch(/^\d{4}-\d{2}-01$/);
    expect(range?.get("to")).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    // The dashboard left behind may still finish a read of its own after the
    // count above, so the reports page's first preset is found by its period.
    const monthAt = queries.findIndex((query) => query.get("period") === "month");
    expect(monthAt).toBeGreaterThanOrEqual(0);
    expect(monthAt).toBeLessThan(queries.findIndex((query) => query.has("from")));
    await page.getByTestId("inventory-analytics").waitFor();

    // Locked, the device lists no retail bill, so the summary offers none.
    expect(await page.getByLabel("Invoice type").locator("option").allTextContents()).toEqual(["Tax invoices"]);
    // Every period holds today's two tax bills and nothing the lists do not show.
    for (const preset of ["Today", "This week", "This month"]) {
      await page.getByRole("button", { name: preset, exact: true }).click();
      const tile = page.getByTestId("summary-sales");
      await expect.poll(async () => [await tile.locator("p").nth(1).textContent(), (await tile.locator("p").nth(2).textContent())?.split(" · ")[0]], POLL).toEqual([
        todaysSales,
        "2 invoices",
      ]);
    }
  });
});
