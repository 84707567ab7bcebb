// The stock list of a wholesale shop in Chromium as the desktop shell (fake
// bridge) against the stub: finding, filtering, the stepper, editing, sizes,
// history, receiving barcodes; the cards of a narrow window; the list from the
// local store while the server is away; and a cashier's read-only view.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { newShellContext, postToStub, SHELL_USER_AGENT, signedInShellPage, useBrowser } from "./browser";
import { pullCatalogIntoLocalStore, stubRequests } from "./local-store";
import { BRAKE_PADS, FIXTURE_PASSWORD, MAIN_BRANCH, openStockList, OWNER_EMAIL, storedProducts } from "./stock-list";

const origin = inject("stubOrigin");

const CASHIER_EMAIL = "cashier@testtraders.test";
const CASHIER_STAFF = "f0000000-0000-4000-8000-000000000001";

const chrome = useBrowser(origin, { resetAfter: true });

async function stockOf(name: string): Promise<number | undefined> {
  return (await storedProducts(origin)).find((product) => product.name === name)?.variants[0]?.quantity;
}

const openInventory = (email: string): Promise<Page> => openStockList(chrome, origin, email);

function row(page: Page, name: string) {
  return page.locator(`[data-testid="product-row"][data-product="${name}"]`);
}

async function poll<Value>(read: () => Promise<Value>, wanted: Value, timeoutMs = 5000): Promise<void> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (JSON.stringify(value) === JSON.stringify(wanted) || Date.now() > until) {
      expect(value).toEqual(wanted);
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

describe("the wholesale stock list", () => {
  it("finds, filters, steps stock, edits a variant, adds sizes and shows history", async () => {
    const page = await openInventory(OWNER_EMAIL);
    await expect(page.getByTestId("stock-counters").textContent()).resolves.toContain("Showing 2 of 2 products");
    // Cheapest first: Engine Oil ₹450, then Brake Pad Set ₹1,250.
    const names = await page.getByTestId("product-row").evaluateAll((rows) => rows.map((element) => element.getAttribute("data-product")));
    expect(names[0]).toBe("Engine Oil 1L");

    await page.getByLabel("Search products").fill("brake 1250");
    await page.getByTestId("stock-counters").getByText("Showing 1 of 2 products").waitFor();
    await page.getByRole("button", { name: "Missing barcode" }).click();
    await page.getByTestId("stock-empty").getByText("No product matches your search").waitFor();
    await page.getByRole("button", { name: "Clear filters" }).click();
    await page.getByTestId("stock-counters").getByText("Showing 2 of 2 products").waitFor();

    // Two quick presses: the second waits for the first write and starts from its answer.
    const brake = row(page, "Brake Pad Set");
    await brake.getByRole("button", { name: "Increase stock" }).click();
    await brake.getByRole("button", { name: "Increase stock" }).click();
    await brake.getByTestId("stock-qty").getByText("42").waitFor();
    await poll(() => stockOf("Brake Pad Set"), 42);

    // A sale elsewhere meanwhile; a price edit then keeps it.
    await postToStub(origin, "/__test/seed", {
      items: [
        {
          id: BRAKE_PADS,
          branchId: MAIN_BRANCH,
          name: "Brake Pad Set",
          productId: "d1000000-0000-4000-8000-000000000001",
          productName: "Brake Pad Set",
          brand: null,
          categoryKey: "spare-parts",
          subCategoryKey: "brake",
          sku: "BPS-100",
          barcode: "8901234500011",
          unit: "set",
          sellPaise: 125_000,
          costPaise: 98_000,
          quantity: 39,
        },
      ],
    });
    await brake.getByRole("button", { name: "Actions" }).click();
    await page.getByRole("menuitem", { name: "Edit variant" }).click();
    const edit = page.getByTestId("edit-variant-dialog");
    await edit.getByLabel("Sell price ₹").fill("1300");
    await edit.getByRole("button", { name: "Save variant" }).click();
    await edit.waitFor({ state: "detached" });
    await page.getByTestId("inventory-banner").getByText(/^Variant saved — Brake Pad Set/).waitFor();
    await row(page, "Brake Pad Set").getByTestId("product-price").getByText("₹1,300").waitFor();
    expect(await stockOf("Brake Pad Set")).toBe(39);

    await row(page, "Engine Oil 1L").getByRole("button", { name: "Variant" }).click();
    const sizes = page.getByTestId("add-sizes-dialog");
    await sizes.getByLabel("New sizes (comma or line separated)").fill("XL, dixy");
    await sizes.getByRole("button", { name: "Add sizes" }).click();
    await page.getByTestId("inventory-banner").getByText("Added 2 variants to Engine Oil 1L").waitFor();
    const plug = (await storedProducts(origin)).find((product) => product.name === "Engine Oil 1L");
    expect(plug?.variants.map((variant) => variant.size ?? variant.variantLabel)).toEqual(expect.arrayContaining(["XL", "dixy"]));

    await brake.getByRole("button", { name: "Actions" }).click();
    await page.getByRole("menuitem", { name: "History & barcodes" }).click();
    const history = page.getByTestId("history-dialog");
    await history.getByText("Current stock").waitFor();
    await history.getByText("8901234500011").waitFor();
    await history.getByText("No pending stickers — print receive labels to add stock.").waitFor();
  });

  it("prints receiving barcodes as one label job without changing stock", async () => {
    const page = await openInventory(OWNER_EMAIL);
    await row(page, "Brake Pad Set").getByRole("button", { name: "Print barcodes" }).click();
    const dialog = page.getByTestId("receiving-dialog");
    await dialog.getByLabel("How many new labels").fill("3");
    await dialog.getByRole("button", { name: "Print" }).click();
    await dialog.getByTestId("receiving-result").getByText("RCV-0001: 3 labels created. Stock stayed 40. Printing does not receive stock.").waitFor();
    await dialog.getByTestId("receiving-batches").getByText("Printed 3 · Received 0 · Pending 3 · Available stock 40").waitFor();
    const jobs = await page.evaluate(() =>
      (window as unknown as { __fakeShell: { calls(): Array<{ command: string }> } }).__fakeShell
        .calls()
        .filter((call) => call.command.startsWith("print_")).length,
    );
    expect(jobs).toBe(1);
    expect(await stockOf("Brake Pad Set")).toBe(40);
  });
});

describe("a catalogue at size", () => {
  it("shows the first page with the whole list's counters, searches once typing pauses and loads the next page when scrolled, online and from the device", async () => {
    const seeded = await postToStub<{ products: number }>(origin, "/__test/scale", { size: "S" });
    const page = await openInventory(OWNER_EMAIL);
    const counters = page.getByTestId("stock-counters");
    // The fixture's two products and the seeded ones, counted though only a page of them was read.
    const total = seeded.products + 2;
    await counters.getByText(`Showing ${total} of ${total} products`).waitFor();
    const listed = () => stubRequests(origin).then((requests) => requests.filter((request) => request.path === "/api/v1/shop/products"));
    expect((await listed()).every((request) => new URLSearchParams(request.query).get("limit") === "50")).toBe(true);
    // The insights read the window's bills: they are asked once the list's first rows are in, never ahead of them.
    await page.getByText("SKUs", { exact: true }).waitFor();
    const snapshot = page.getByTestId("inventory-analytics").locator("dl");
    const serverSnapshot = await snapshot.textContent();
    // The server's best and slowest sellers of the default 30 days and of 7: the device must rank its own bills
    // alike. Each row as its name and its figures ("<n> sold · <revenue>[ · <n> in stock]").
    const sellers = async () => {
      const panel = page.getByTestId("inventory-analytics");
      const rows = (list: string) =>
        panel.getByTestId(list).locator("li").evaluateAll((items) => items.map((item) => [...item.querySelectorAll("p")].map((line) => line.textContent ?? "")));
      return { top: await rows("top-sellers"), slow: await rows("slow-movers") };
    };
    type Sellers = Awaited<ReturnType<typeof sellers>>;
    // Both name a row by the item's own name (a variant's size with it), and rank alike to the name.
    const expectSellers = (device: Sellers, server: Sellers) => {
      for (const list of ["top", "slow"] as const) expect(device[list]).toEqual(server[list]);
    };
    const serverSellers: Record<7 | 30, Sellers> = { 30: await sellers(), 7: { top: [], slow: [] } };
    expect(serverSellers[30].top.length).toBe(5);
    await page.getByRole("button", { name: "7d" }).click();
    await page.getByRole("button", { name: "7d", pressed: true }).waitFor();
    await snapshot.getByText("SKUs", { exact: true }).waitFor();
    serverSellers[7] = await sellers();
    const paths = (await stubRequests(origin)).map((request) => request.path);
    expect(paths.indexOf("/api/v1/shop/inventory/analytics")).toBeGreaterThan(paths.indexOf("/api/v1/shop/products"));
    expect(paths.indexOf("/api/v1/shop/products")).toBeGreaterThanOrEqual(0);

    // "oil" is in three of the sixteen kinds of part: more than a page of products.
    await page.getByLabel("Search products").fill("oil");
    const showing = await counters.getByText(/^Showing \d+ of /).textContent().then(async (text) => {
      for (let wait = 0; wait < 50 && text === `Showing ${total} of ${total} products`; wait += 1) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        text = await counters.getByText(/^Showing \d+ of /).textContent();
      }
      return text ?? "";
    });
    const matched = Number(/Showing (\d+) of/.exec(showing)?.[1]);
    expect(matched).toBeGreaterThan(50);
    expect(matched).toBeLessThan(total);
    const names = await page.getByTestId("product-row").evaluateAll((rows) => rows.map((element) => element.getAttribute("data-product") ?? ""));
    expect(names.length).toBeGreaterThan(0);
    for (const name of names) expect(name.toLowerCase()).toContain("oil");

    // Scrolled to the end of the first page, the list asks for the next one, and no more once all are in.
    const loadMore = page.getByTestId("stock-load-more");
    await loadMore.waitFor();
    for (let step = 0; step < 40 && (await loadMore.count()) > 0; step += 1) {
      await page.getByTestId("product-row").last().evaluate((row) => row.closest(".overflow-auto")?.scrollBy(0, 2000));
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    expect(await loadMore.count()).toBe(0);
    const searched = (await listed()).map((request) => new URLSearchParams(request.query)).filter((query) => query.get("q") === "oil");
    expect(searched.filter((query) => query.get("cursor") === null)).toHaveLength(1);
    expect(searched.filter((query) => query.get("cursor") !== null)).toHaveLength(1);
    // The last of the matches is on screen.
    const last = await page.getByTestId("product-row").last().getAttribute("data-product");
    expect(last?.toLowerCase()).toContain("oil");

    // With the server away, the device's store answers the same search a page at a time, read by its indexes.
    await pullCatalogIntoLocalStore(page, origin);
    await postToStub(origin, "/__test/faults", { path: "/api/*", drop: true });
    await page.goto(`${origin}/shop/b/_/inventory/`);
    await counters.getByText(`Showing ${total} of ${total} products`).waitFor();
    await chrome.context?.setOffline(true);
    await page.getByLabel("Search products").fill("oil");
    await counters.getByText(`Showing ${matched} of ${total} products`).waitFor();
    await loadMore.waitFor();
    for (let step = 0; step < 40 && (await loadMore.count()) > 0; step += 1) {
      await page.getByTestId("product-row").last().evaluate((row) => row.closest(".overflow-auto")?.scrollBy(0, 2000));
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    expect(await loadMore.count()).toBe(0);
    const offline = await page.getByTestId("product-row").evaluateAll((rows) => rows.map((element) => element.getAttribute("data-product") ?? ""));
    expect(offline.length).toBeGreaterThan(0);
    for (const name of offline) expect(name.toLowerCase()).toContain("oil");
    await counters.getByText(`Showing ${matched} of ${total} products`).waitFor();
    // The device's insights, from its running figures and the sold counts it keeps per day rather than every
    // item and bill: the server's snapshot, and its best and slowest sellers for both windows.
    await page.getByRole("button", { name: "7d" }).click();
    await page.getByRole("button", { name: "7d", pressed: true }).waitFor();
    await snapshot.getByText("SKUs", { exact: true }).waitFor();
    expect(await snapshot.textContent()).toBe(serverSnapshot);
    expectSellers(await sellers(), serverSellers[7]);
    await page.getByRole("button", { name: "30d" }).click();
    await page.getByRole("button", { name: "30d", pressed: true }).waitFor();
    await snapshot.getByText("SKUs", { exact: true }).waitFor();
    expectSellers(await sellers(), serverSellers[30]);
    await fetch(`${origin}/__test/faults`, { method: "DELETE" });
    await chrome.context?.setOffline(false);
  });
});

describe("a narrow window", () => {
  it("shows each product as a card with its stock, its variants behind View, and the rows' actions", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await page.setViewportSize({ width: 390, height: 844 });
    await page.goto(`${origin}/shop/b/_/inventory/`);
    const brake = page.locator('[data-testid="product-card"][data-product="Brake Pad Set"]');
    await brake.waitFor();
    expect(await page.getByTestId("product-row").count()).toBe(0);
    await brake.getByTestId("card-code").getByText("8901234500011").waitFor();
    await brake.getByTestId("product-price").getByText("₹1,250").waitFor();
    await brake.getByTestId("card-stock").getByText("Stock: 40 set").waitFor();

    await brake.getByRole("button", { name: "Increase stock" }).click();
    await brake.getByTestId("card-stock").getByText("Stock: 41 set").waitFor();
    await poll(() => stockOf("Brake Pad Set"), 41);

    await brake.getByRole("button", { name: "Actions" }).click();
    const items = await page.getByRole("menuitem").allTextContents();
    expect(items).toEqual(["History & barcodes", "Add variant", "Edit variant", "Edit product", "Delete"]);
    await page.keyboard.press("Escape");

    // Two sizes make the product a card with a View list.
    await brake.getByRole("button", { name: "Variant" }).click();
    const sizes = page.getByTestId("add-sizes-dialog");
    await sizes.getByLabel("New sizes (comma or line separated)").fill("XL");
    await sizes.getByRole("button", { name: "Add sizes" }).click();
    await sizes.waitFor({ state: "detached" });
    await brake.getByRole("button", { name: "View" }).click();
    await brake.getByTestId("card-variant").first().waitFor();
    const variants = await brake.getByTestId("card-variant").evaluateAll((rows) => rows.map((row) => row.getAttribute("data-variant")));
    expect(variants).toContain("XL");
    await brake.getByRole("button", { name: "Hide" }).waitFor();
  });
});

describe("with the server away", () => {
  it("shows the list from the local store, finds in it, and sends a stepper press to the stub once on reconnect", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await pullCatalogIntoLocalStore(page, origin);

    // Every API call now drops its connection; the pages themselves still load, as the shell's own do.
    await postToStub(origin, "/__test/faults", { path: "/api/*", drop: true });
    await page.goto(`${origin}/shop/b/_/inventory/`);
    await page.getByTestId("stock-counters").getByText("Showing 2 of 2 products").waitFor();
    // The window now knows it is offline, so no sync is tried until it is back.
    await chrome.context?.setOffline(true);
    await page.getByRole("button", { name: "7d" }).click();
    await page.getByText("Stock snapshot", { exact: true }).waitFor();
    await page.getByText("SKUs", { exact: true }).waitFor();

    await page.getByLabel("Search products").fill("brake");
    await page.getByTestId("stock-counters").getByText("Showing 1 of 2 products").waitFor();
    const brake = row(page, "Brake Pad Set");
    await brake.getByRole("button", { name: "Increase stock" }).click();
    await brake.getByTestId("stock-qty").getByText("41").waitFor();
    expect(await stockOf("Brake Pad Set")).toBe(40);

    await brake.getByRole("button", { name: "Actions" }).click();
    await page.getByRole("menuitem", { name: "History & barcodes" }).click();
    await page.getByTestId("history-dialog").getByText("Current stock").waitFor();
    await page.keyboard.press("Escape");

    const pushesBefore = (await stubRequests(origin)).filter((request) => request.path === "/api/v1/sync/push").length;
    await fetch(`${origin}/__test/faults`, { method: "DELETE" });
    await chrome.context?.setOffline(false);
    await poll(() => stockOf("Brake Pad Set"), 41, 40_000);
    const pushes = (await stubRequests(origin)).filter((request) => request.path === "/api/v1/sync/push").slice(pushesBefore);
    const carrying = pushes.filter((request) => JSON.stringify(request.body).includes(BRAKE_PADS));
    expect(carrying).toHaveLength(1);
    // Nothing sends it again: the stub's stock stays one higher.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    expect(await stockOf("Brake Pad Set")).toBe(41);
  });
});

describe("a cashier", () => {
  it("of a shop sees the read-only banner, plain quantities and no actions", async () => {
    // Cashier mode is the shop counter's; a wholesale cashier has none.
    await postToStub(origin, "/__test/organization", { businessType: "SHOPKEEPER", shopSector: "GENERAL" });
    await postToStub(origin, "/__test/seed", {
      staff: [
        {
          id: CASHIER_STAFF,
          name: "Ravi Kumar",
          role: "Cashier",
          phone: "9812345671",
          status: "ACTIVE",
          branchId: MAIN_BRANCH,
          access: { canBill: true, canViewInventoryReadOnly: true, canManageInventory: false, warehouseRole: "NONE" },
        },
      ],
    });
    chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
    const page = await chrome.context.newPage();
    await page.goto(`${origin}/login/`);
    await page.fill('input[name="email"]', CASHIER_EMAIL);
    await page.fill('input[name="password"]', FIXTURE_PASSWORD);
    await Promise.all([page.waitForURL((url) => !url.pathname.startsWith("/login")), page.click('button[type="submit"]')]);
    await page.goto(`${origin}/shop/b/_/inventory/`);
    await page.getByTestId("stock-list").waitFor();
    await page.getByTestId("inventory-read-only").getByText("Cashier mode — view only. Exit cashier mode to edit stock.").waitFor();
    await row(page, "Brake Pad Set").getByTestId("stock-qty").waitFor();
    expect(await page.getByTestId("stock-stepper").count()).toBe(0);
    expect(await page.getByRole("button", { name: "Actions" }).count()).toBe(0);
  });
});
