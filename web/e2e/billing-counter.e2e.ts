// The bill editor's counter view in Chromium against the stub server: scans
// from a keyboard-wedge scanner (with nothing focused, and as a burst into the
// focused scan field, beside a cashier's typing there) and the scan field, merged lines, stock
// refusals, the live preview's totals, and the "All branches" refusal; the
// first Save after the server went quiet (mid-day and from the start) saves
// the bill; the branch's own UPI id puts its payment QR on the bill; a
// catalogue too large to hand the editor whole bills offline by code lookups.
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { billPageUrl, CAP, cartLineTexts, fieldScan, MAIN_BRANCH, ownerPage, SHIRT } from "./bill-page";
import { postToStub, useBrowser } from "./browser";
import { pullCatalogIntoLocalStore, stubRequests } from "./local-store";
import { typeAsScanner } from "./scanner-keys";
import { billBarcodeValue } from "@/lib/printing/barcode-values";

const origin = inject("stubOrigin");

const BILL_PAGE = billPageUrl(origin);

const chrome = useBrowser(origin, { resetAfter: true });
beforeEach(async () => {
  await testSurface("/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
  });
  await testSurface("/seed", {
    items: [
      { id: "item-shirt", branchId: MAIN_BRANCH, name: "Shirt", productName: "Shirt", sku: "SH-1", barcode: SHIRT, unit: "pcs", sellPaise: 50_000, costPaise: 30_000, quantity: 3, gstRatePercent: 18 },
      { id: "item-cap", branchId: MAIN_BRANCH, name: "Cap", productName: "Cap", sku: "CP-1", barcode: CAP, unit: "pcs", sellPaise: 19_900, costPaise: 10_000, quantity: 9999, gstRatePercent: 18 },
    ],
  });
});

function testSurface<Data = unknown>(path: string, body?: unknown): Promise<Data> {
  return postToStub<Data>(origin, `/__test${path}`, body);
}

/**
 * A keyboard-wedge scanner: the code's key presses back to back, then Enter,
 * with no field focused. They are dispatched inside the page so that a busy
 * machine cannot stretch the gaps between them.
 */
async function wedgeScan(page: Page, code: string): Promise<void> {
  await page.evaluate((text) => {
    (document.activeElement as HTMLElement | null)?.blur();
    for (const key of [...text, "Enter"]) {
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
    }
  }, code);
}

describe("counter billing", () => {
  it("opens the counter view asked for, scans into merged lines, refuses stock that is not there and previews the totals", async () => {
    const page = await ownerPage(chrome, origin);
    await page.evaluate(() => localStorage.setItem("tovani:invoice-billing-view", "full"));
    await page.goto(`${BILL_PAGE}?mode=counter`);
    const form = page.locator('[data-billing-view="counter"]');
    await form.waitFor({ state: "visible" });
    // The counter reached by its address is ready for the first scan.
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Scan barcode");
    await fieldScan(page, SHIRT);
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x1"]);
    await wedgeScan(page, SHIRT);
    await fieldScan(page, CAP);
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x2", "Cap x1"]);

    await wedgeScan(page, SHIRT);
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x3", "Cap x1"]);
    await wedgeScan(page, SHIRT);
    await expect.poll(() => page.getByTestId("billing-alert").textContent()).toBe("No stock left for Shirt");
    await page.getByRole("button", { name: "Increase Shirt" }).click();
    await expect.poll(() => page.getByTestId("billing-alert").textContent()).toBe("Only 3 pcs left for Shirt");
    expect(await cartLineTexts(page)).toEqual(["Shirt x3", "Cap x1"]);

    await fieldScan(page, "8909999999999");
    await expect.poll(() => page.getByTestId("billing-alert").textContent()).toBe("No product for this barcode");

    // 3 x 500 + 199 = 1699, 18 % GST 305.82, 2004.82 brought down to 2004.
    await expect.poll(() => page.getByTestId("billing-amount-due").textContent()).toBe("₹2,004.00");
    const preview = page.getByTestId("bill-preview");
    await expect.poll(() => preview.textContent()).toContain("2,004.00");
    const previewText = (await preview.textContent()) ?? "";
    expect(previewText).toContain("305.82");
    expect(previewText).toContain("-0.82");
    expect(previewText).toContain("Shirt");

    // A word rather than a code opens the search by name; Enter with one product adds it.
    await fieldScan(page, "cap");
    const search = page.getByLabel("Search products by name", { exact: true });
    await search.waitFor({ state: "visible" });
    expect(await search.inputValue()).toBe("cap");
    await page.getByRole("option", { name: "Cap" }).waitFor({ state: "visible" });
    await search.press("Enter");
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x3", "Cap x2"]);
    // A name nothing answers to says so, rather than an empty list.
    await fieldScan(page, "zzqx nothing");
    await expect.poll(() => page.getByTestId("billing-name-search").textContent()).toContain("No products found for “zzqx nothing”");
    await search.press("Escape");

    // The bill in progress outlives a reload of the tab.
    await page.reload();
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x3", "Cap x2"]);

    // The editor's keys: F10 completes the sale by UPI (quick pay) and the counter stays for the next bill; F2 goes back to the scan field.
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    // Until the offer preview after the reload has answered, checkout says "Checking offers…" and does nothing.
    await expect
      .poll(
        async () => {
          const notice = (await page.getByTestId("billing-notice").textContent()) ?? "";
          if (!notice.startsWith("Invoice")) await page.keyboard.press("F10");
          return notice;
        },
        { timeout: 15_000, interval: 500 },
      )
      .toMatch(/^Invoice \S+ saved$/);
    await expect.poll(() => cartLineTexts(page)).toEqual([]);
    await page.keyboard.press("F2");
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Scan barcode");
  });

  it("takes a scanner's burst into the focused scan field as one code, and a cashier's typing there as typed", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(`${BILL_PAGE}?mode=counter`);
    const field = page.getByLabel("Scan barcode", { exact: true });
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Scan barcode");
    await typeAsScanner(page, `${SHIRT}\n${CAP}\n`);
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x1", "Cap x1"]);
    expect(await field.inputValue()).toBe("");
    // Typed by hand, quick keys and all: every character shows, in order, before any Enter.
    await page.keyboard.type("cao");
    await page.keyboard.press("Backspace");
    await page.keyboard.type("p");
    await expect.poll(() => field.inputValue()).toBe("cap");
    await page.keyboard.press("Enter");
    const search = page.getByLabel("Search products by name", { exact: true });
    await search.waitFor({ state: "visible" });
    expect(await search.inputValue()).toBe("cap");
  });

  it("splits a bill as the cash part is typed and reads it as split afterwards; its printed barcode scanned back opens its exchange and finds it in the history", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(`${BILL_PAGE}?mode=full`);
    await page.locator('[data-billing-view="full"]').waitFor({ state: "visible" });
    await fieldScan(page, SHIRT);
    // 500 with 18 % GST.
    await expect.poll(() => page.getByTestId("billing-amount-due").textContent()).toBe("₹590.00");
    await page.getByLabel("Split cash + UPI").check();
    const cashPart = page.getByLabel("Cash part", { exact: true });
    const upiPart = page.getByLabel("UPI part", { exact: true });
    expect([await cashPart.inputValue(), await upiPart.inputValue()]).toEqual(["295.00", "295.00"]);
    await cashPart.fill("200");
    await expect.poll(() => upiPart.inputValue()).toBe("390.00");
    await page.getByTestId("billing-save").click();
    await expect.poll(() => page.getByTestId("billing-notice").textContent(), { timeout: 20_000 }).toMatch(/^Invoice \S+ saved$/);
    const billNumber = /^Invoice (\S+) saved$/.exec((await page.getByTestId("billing-notice").textContent()) ?? "")?.[1] ?? "";
    const barcode = billBarcodeValue(billNumber, "TAX", 1);

    // The receipt's barcode scanned back into the counter is that bill, not an unknown product.
    await fieldScan(page, barcode);
    const exchange = page.getByTestId("exchange-dialog");
    await expect.poll(() => exchange.textContent(), { timeout: 20_000 }).toContain("Sold 1 @");
    expect(await page.getByTestId("billing-alert").count()).toBe(0);
    await page.keyboard.press("Escape");

    // On the history, the same scan with nothing focused finds the bill; its payment reads as the split.
    await page.goto(`${origin}/shop/b/_/invoices/`);
    await page.getByTestId("invoice-row").first().waitFor({ state: "visible", timeout: 20_000 });
    await wedgeScan(page, barcode);
    await expect.poll(() => page.getByLabel("Search invoice or customer", { exact: true }).inputValue()).toBe(barcode);
    const rows = () => page.getByTestId("invoice-row").evaluateAll((found) => found.map((row) => row.getAttribute("data-bill")));
    await expect.poll(rows, { timeout: 20_000 }).toEqual([billNumber]);
    const row = page.locator(`[data-testid="invoice-row"][data-bill="${billNumber}"]`);
    expect(await row.textContent()).toContain("CASH + UPI");
    await row.getByRole("link").first().click();
    await expect.poll(() => page.getByTestId("invoice-detail").textContent(), { timeout: 20_000 }).toContain("CASH ₹200.00 + UPI ₹390.00");
  }, 90_000);

  it("refuses to bill while viewing All branches", async () => {
    await testSurface("/organization", {
      settings: { branchSharing: { enabled: true, preset: "shared", customers: "SHARED", inventory: "ISOLATED", udhaar: "ISOLATED" } },
    });
    // This PC was never prepared for offline billing, so even the desktop hub may not bill "All branches".
    // The hub's first catalogue pull (run when the page is idle) would prepare it; on a busy machine it
    // can finish before the scan, so it fails here for the whole test.
    await testSurface("/faults", { method: "GET", path: "/api/v1/sync/wholesale/pull", status: 503, code: "UNAVAILABLE", message: "down" });
    const page = await ownerPage(chrome, origin);
    // With branches shared and no branch remembered, the owner's frame opens on "All branches".
    await page.evaluate(() => {
      localStorage.removeItem("activeBranchId");
      localStorage.removeItem("activeBranchCode");
    });
    await page.goto(`${BILL_PAGE}?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    const refusal = page.getByTestId("billing-branch-refusal");
    // Until the frame has chosen, there is no branch at all; then it is "All branches".
    await refusal.waitFor({ state: "visible", timeout: 15_000 });
    await expect
      .poll(() => refusal.textContent(), { timeout: 15_000 })
      .toBe("Select a single branch from the header — billing is disabled while viewing All branches.");
    await page.getByLabel("Scan barcode", { exact: true }).waitFor({ state: "visible" });
    await fieldScan(page, SHIRT);
    await expect.poll(() => page.getByTestId("billing-alert").textContent()).toBe(
      "Select a single branch from the header — billing is disabled while viewing All branches.",
    );
    expect(await page.getByTestId("cart-line").count()).toBe(0);
  });

  it("takes the first offer that leaves something to pay, and the server's quote when it agrees", async () => {
    await testSurface("/billing-script", {
      offers: {
        applicableOffers: [
          { offerId: "everything", name: "All free", discountRupees: 500 },
          { offerId: "fifty", name: "Fifty off", discountRupees: 50 },
        ],
        offerDiscountRupees: 50,
      },
    });
    const page = await ownerPage(chrome, origin);
    await page.goto(`${BILL_PAGE}?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    await fieldScan(page, SHIRT);
    // 500 - 50 = 450, with 18 % GST 531.
    await expect.poll(() => page.getByTestId("billing-amount-due").textContent()).toBe("₹531.00");
    await expect.poll(() => page.getByRole("button", { name: "Fifty off" }).getAttribute("aria-pressed")).toBe("true");
    await expect
      .poll(async () => {
        const reply = (await fetch(`${origin}/__test/billing-script`).then((answer) => answer.json())) as {
          data: { offerRequests: { selectedOfferId?: string }[] };
        };
        return reply.data.offerRequests.some((request) => request.selectedOfferId === "fifty");
      })
      .toBe(true);

    // A quote is kept 5 s per bill summary, so the quote is scripted for a bill not yet asked about:
    // two shirts, 1000 - 50 = 950, with 18 % GST 1121.
    await testSurface("/billing-script", { quote: { billTotalRupees: 1121.01, tenderDueRupees: 1100 } });
    await page.getByRole("button", { name: "Increase Shirt" }).click();
    await expect.poll(() => page.getByTestId("billing-amount-due").textContent()).toBe("₹1,100.00");
  });
});

describe("the cash dialog at the counter", () => {
  // Quick cash off: F9 counts the cash in the dialog, F9 again completes the
  // sale, and a scan that comes at once, keys a few milliseconds apart, is the
  // next bill's first line: not the cash received, not without its first digits.
  it("hands the next scan to the scan field after an F9 sale, and F8's button says it only saves", async () => {
    const page = await ownerPage(chrome, origin);
    await page.evaluate(() => localStorage.setItem("tovani:counter:quick-cash", "false"));
    await page.goto(`${BILL_PAGE}?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    await fieldScan(page, SHIRT);
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x1"]);
    const dialog = page.getByTestId("cash-pay-dialog");

    await page.keyboard.press("F8");
    await dialog.waitFor({ state: "visible" });
    expect(await dialog.getByRole("button", { name: "Take cash & save" }).count()).toBe(1);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden" });

    // A press while the offers are still checked waits in the dialog and saves by
    // itself once they answer: then the next bill is started and F9 tried again.
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null);
    const notice = async () => ((await page.getByTestId("billing-notice").count()) > 0 ? page.getByTestId("billing-notice").textContent() : null);
    let scanned = false;
    for (let attempt = 1; attempt <= 4 && !scanned; attempt += 1) {
      if ((await cartLineTexts(page)).length === 0) await fieldScan(page, SHIRT);
      await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x1"]);
      const noticeBefore = await notice();
      await page.keyboard.press("F9");
      await dialog.getByRole("button", { name: "Take cash & print" }).waitFor({ state: "visible" });
      await dialog.getByLabel("Cash received", { exact: true }).fill("1000");
      await page.keyboard.press("F9");
      if ((await focused()) === "Scan barcode") {
        // The scan comes at once, while the sale is still being saved.
        await typeAsScanner(page, `${CAP}\n`);
        scanned = true;
      } else {
        // Refused while the offers were checked: the press saves by itself once they answer.
        await expect.poll(async () => ((await notice()) !== noticeBefore ? notice() : null), { timeout: 20_000 }).toMatch(/^Invoice \S+ saved$/);
        await dialog.waitFor({ state: "hidden" });
      }
    }
    expect(scanned).toBe(true);
    // The shirt's bill was saved, the cap is the next bill's first line.
    await expect
      .poll(async () => (await saleBodies()).filter((body) => JSON.stringify(body.items ?? []).includes('"Cap"')).length, { timeout: 20_000 })
      .toBe(0);
    // On a loaded machine the save itself can take many seconds; the cap waits for it.
    await expect
      .poll(() => cartLineTexts(page), { timeout: 60_000 })
      .toEqual(["Cap x1"])
      .catch(async (error: unknown) => {
        // What the counter said, to tell a slow save from one that never ran.
        const said = async (id: string) => ((await page.getByTestId(id).count()) > 0 ? page.getByTestId(id).textContent() : null);
        throw new Error(`${error instanceof Error ? error.message : String(error)} (alert: ${await said("billing-alert")}; notice: ${await said("billing-notice")})`);
      });
    await expect.poll(async () => (await saleBodies()).some((body) => JSON.stringify(body.items ?? []).includes('"Shirt"')), { timeout: 60_000 }).toBe(true);
    expect(await page.getByTestId("billing-alert").count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Scan barcode");
  }, 150_000);
});

const ORGANIZATION = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const OWNER_EMAIL = "owner@testtraders.test";

async function ownerCall(method: string, path: string, body?: unknown): Promise<void> {
  const { accessToken } = await testSurface<{ accessToken: string }>("/tokens", { email: OWNER_EMAIL });
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": ORGANIZATION, "X-Branch-Id": MAIN_BRANCH },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path} answered ${response.status}`);
}

/** Of these ids of a store (items, bills, returns), those the device's own store holds. */
function deviceRowIds(page: Page, storeName: "inventory" | "sales" | "returns", ids: readonly string[]): Promise<string[]> {
  return page.evaluate(
    ([name, wanted]) =>
      new Promise<string[]>((resolve, reject) => {
        const open = indexedDB.open("tovani-local-shop");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const store = open.result.transaction(name).objectStore(name);
          const found: string[] = [];
          for (const id of wanted) {
            const request = store.get(id);
            request.onsuccess = () => {
              if (request.result !== undefined) found.push(id);
            };
          }
          store.transaction.oncomplete = () => {
            open.result.close();
            resolve(found.sort());
          };
        };
      }),
    [storeName, ids] as const,
  );
}

/** Every sale body the stub received, posted or pushed. */
async function saleBodies(): Promise<Array<Record<string, unknown>>> {
  const answer = (await (await fetch(`${origin}/__test/requests`)).json()) as {
    data: { requests: Array<{ method: string; path: string; body: { items?: Array<{ kind: string; payload: Record<string, unknown> }> } & Record<string, unknown> }> };
  };
  return answer.data.requests.flatMap((request) => {
    if (request.method !== "POST") return [];
    if (request.path === "/api/v1/shop/tax-invoices") return [request.body];
    if (request.path === "/api/v1/sync/push") return (request.body.items ?? []).filter((item) => item.kind === "sale.create").map((item) => item.payload);
    return [];
  });
}

describe("saving through an outage", () => {
  // The server stops answering (every call hangs, then drops): one press of
  // Save ends in a saved bill, without a second press.
  it.each([
    { name: "mid-day", fromStart: false },
    { name: "from the start", fromStart: true },
  ])("saves the bill on the first press after the server went quiet ($name)", async ({ fromStart }) => {
    let page = await ownerPage(chrome, origin);
    await page.evaluate((branch) => localStorage.setItem("activeBranchId", branch), MAIN_BRANCH);
    const quiet = () => testSurface("/faults", { path: "/api/*", delayMs: 60_000, drop: true });
    const openFullView = async () => {
      await page.goto(`${BILL_PAGE}?mode=full`);
      await page.locator('[data-billing-view="full"]').waitFor({ state: "visible" });
    };
    // Here the stub serves the page's code on the API's host, and Chromium
    // opens at most six connections to a host: calls hanging there leave
    // whatever else the context asks of that host (the page's code, the next
    // page itself) queued behind them until they drop, a minute later. The
    // shell has its code on board and never waits on the server for it or
    // for a page, so the code is in the context's cache before the server
    // goes quiet, and the page that starts with it quiet opens in a tab of
    // its own once the tab whose calls hang is closed.
    await openFullView();
    await quiet();
    if (fromStart) {
      const context = page.context();
      await page.close();
      page = await context.newPage();
      await openFullView();
    }
    await page.getByLabel("Item name", { exact: true }).fill("Fan Belt");
    await page.getByLabel("Price", { exact: true }).fill("250");
    await page.getByRole("button", { name: "Add item", exact: true }).click();
    await expect.poll(() => cartLineTexts(page)).toEqual(["Fan Belt x1"]);

    await page.getByTestId("billing-save").click();
    await expect.poll(() => page.getByTestId("billing-notice").textContent(), { timeout: 30_000 }).toMatch(/^Invoice \S+ saved$/);
    expect(await cartLineTexts(page)).toEqual([]);
    // The word of the saved bill goes by itself, not standing over the next, empty bill.
    await expect.poll(() => page.getByTestId("billing-notice").count(), { timeout: 10_000 }).toBe(0);
    await fetch(`${origin}/__test/faults`, { method: "DELETE" });
  }, 90_000);
});

describe("a large catalogue with the server away", () => {
  // More items than the editor is handed whole: the device answers it in
  // search mode and each scan finds its item through the store's code index.
  const FILLERS = 2_050;
  const fillerBarcode = (index: number) => `77${String(index).padStart(11, "0")}`;

  it("scans by code from the local store and says the catalogue is large", async () => {
    await testSurface("/seed", {
      items: [
        { id: "item-shirt", branchId: MAIN_BRANCH, name: "Shirt", productName: "Shirt", sku: "SH-1", barcode: SHIRT, unit: "pcs", sellPaise: 50_000, costPaise: 30_000, quantity: 3, gstRatePercent: 18 },
        ...Array.from({ length: FILLERS }, (_, index) => ({
          id: `item-filler-${index}`,
          branchId: MAIN_BRANCH,
          name: `Filler ${index}`,
          productName: `Filler ${index}`,
          barcode: fillerBarcode(index),
          unit: "pcs",
          sellPaise: 1_000 + index,
          quantity: 50,
        })),
      ],
    });
    // Another device's bill of two fillers and its return of one, which this device pulls with the shop.
    await testSurface("/organization", { settings: { shop: { invoiceAdminPolicy: { allowEdit: true, allowDelete: true, editWindow: "all" } } } });
    const otherLine = { inventoryItemId: "item-filler-7", name: "Filler 7", qty: 2, priceRupees: 10 };
    await ownerCall("POST", "/api/v1/sync/push", {
      items: [{ id: "other-bill", kind: "sale.create", payload: { clientId: "other-bill", invoiceKind: "RETAIL", items: [otherLine] } }],
    });
    await ownerCall("POST", "/api/v1/sync/push", {
      items: [{ id: "other-return", kind: "return.create", payload: { clientId: "other-return", shopSaleId: "other-bill", lines: [{ lineKey: "inv:item-filler-7:10", returnQty: 1 }] } }],
    });
    const page = await ownerPage(chrome, origin);
    await page.evaluate((branch) => localStorage.setItem("activeBranchId", branch), MAIN_BRANCH);
    await pullCatalogIntoLocalStore(page, origin);
    expect([await deviceRowIds(page, "sales", ["other-bill"]), await deviceRowIds(page, "returns", ["other-return"])]).toEqual([["other-bill"], ["other-return"]]);

    // Another device deletes a filler on the server, and that bill, its return receipt with it; the sync of
    // this device's next bill takes them out of the device's store, by the delta pull, not a catalogue pull.
    const deletedAt = Math.max(0, ...(await stubRequests(origin)).map((request) => request.seq));
    await ownerCall("DELETE", "/api/v1/shop/inventory", { itemId: "item-filler-1998" });
    await ownerCall("POST", "/api/v1/shop/retail-invoices/bulk-delete", { ids: ["other-bill"] });
    await page.goto(`${BILL_PAGE}?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    await fieldScan(page, SHIRT);
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x1"]);
    await page.getByTestId("billing-save").click();
    await expect.poll(() => page.getByTestId("billing-notice").textContent(), { timeout: 20_000 }).toMatch(/^Invoice \S+ saved$/);
    const held = async () => [
      ...(await deviceRowIds(page, "inventory", ["item-filler-1997", "item-filler-1998"])),
      ...(await deviceRowIds(page, "sales", ["other-bill"])),
      ...(await deviceRowIds(page, "returns", ["other-return"])),
    ];
    await expect.poll(held, { timeout: 30_000 }).toEqual(["item-filler-1997"]);
    const pullsSince = (await stubRequests(origin)).filter((request) => request.seq > deletedAt && request.path === "/api/v1/sync/pull");
    expect(pullsSince.length).toBeGreaterThan(0);
    expect(pullsSince.filter((request) => request.query.includes("fullCatalog=1"))).toEqual([]);

    await testSurface("/faults", { path: "/api/*", drop: true });
    await page.goto(`${BILL_PAGE}?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    // A page that started without the server says so in one strip above the bill, the cut-off
    // sentence first, and not in a stack of banners (this device's copy, saved branch settings).
    const strip = page.getByTestId("frame-banner");
    await expect.poll(() => strip.textContent(), { timeout: 20_000 }).toContain("Pages show this computer's data;");
    expect(await strip.textContent()).toMatch(/^The server can't be reached — .*\. Pages show this computer's data; figures from other devices appear once the server answers again\.$/);
    expect(await page.locator('main [role="status"]').evaluateAll((banners) => banners.filter((banner) => banner.closest("[data-testid=frame-banner]") === null && /server|branch settings|this computer/i.test(banner.textContent ?? "")).length)).toBe(0);
    expect(await strip.count()).toBe(1);
    await chrome.context?.setOffline(true);
    try {
      await page.getByText("Large catalog — first scan per barcode may take a moment; repeat scans are instant.").waitFor();
      await fieldScan(page, SHIRT);
      await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x1"]);
      await fieldScan(page, fillerBarcode(1_999));
      await fieldScan(page, SHIRT);
      await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x2", "Filler 1999 x1"]);
      // A name rather than a code is searched on the device too: Enter with the one product it finds adds it.
      await fieldScan(page, "filler 1999");
      const search = page.getByLabel("Search products by name", { exact: true });
      await search.waitFor({ state: "visible" });
      await page.getByRole("option", { name: "Filler 1999" }).waitFor({ state: "visible" });
      await search.press("Enter");
      await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x2", "Filler 1999 x2"]);
      // The filler deleted on the server is found no more, by name or by code.
      await fieldScan(page, "filler 199");
      await page.getByRole("option", { name: "Filler 1997" }).waitFor({ state: "visible" });
      expect(await page.getByRole("option", { name: "Filler 1998" }).count()).toBe(0);
      await search.press("Escape");
      await fieldScan(page, fillerBarcode(1_998));
      await page.getByText("No product for this barcode").first().waitFor({ state: "visible" });
      expect(await cartLineTexts(page)).toEqual(["Shirt x2", "Filler 1999 x2"]);
    } finally {
      await chrome.context?.setOffline(false);
      await fetch(`${origin}/__test/faults`, { method: "DELETE" });
    }
  }, 90_000);
});

describe("the branch's UPI QR", () => {
  it("prints the branch's UPI id as the payment QR when the cashier has none, and the bill keeps the choice", async () => {
    await ownerCall("PATCH", `/api/v1/shop/branches/${MAIN_BRANCH}`, { defaultUpiVpa: "testtraders@okaxis" });
    await ownerCall("PATCH", `/api/v1/shop/branches/${MAIN_BRANCH}`, { defaultShowUpiQrOnInvoice: true });
    await testSurface("/organization", { settings: { shop: { brandName: "Test Traders", invoice: { paperSize: "80mm" } } } });
    const page = await ownerPage(chrome, origin);
    await page.goto(`${BILL_PAGE}?mode=full`);
    await page.locator('[data-billing-view="full"]').waitFor({ state: "visible" });
    // The full view opens with the cursor in the scan field too.
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Scan barcode");
    await fieldScan(page, CAP);
    await page.getByRole("group", { name: "Payment method" }).getByRole("button", { name: "UPI", exact: true }).click();
    const qr = page.getByTestId("bill-preview").locator("[data-receipt-upi]");
    await expect.poll(() => qr.count(), { timeout: 20_000 }).toBe(1);
    expect(await qr.locator("svg").count()).toBeGreaterThan(0);

    await page.getByTestId("billing-save").click();
    await expect.poll(() => page.getByTestId("billing-notice").textContent(), { timeout: 20_000 }).toMatch(/^Invoice \S+ saved$/);
    await expect.poll(async () => (await saleBodies()).map((body) => body.showUpiQrOnInvoice), { timeout: 60_000 }).toEqual([true]);
    // The saved bill's word goes with the next bill's first line.
    await fieldScan(page, CAP);
    await expect.poll(() => cartLineTexts(page)).toEqual(["Cap x1"]);
    await expect.poll(() => page.getByTestId("billing-notice").count()).toBe(0);
  }, 90_000);
});
