// Held bills and exchanges on the bill editor in Chromium against the stub
// server: a bill held, the editor cleared, the hold resumed into a bill
// already started (asked first, lines merged); the holds served from this
// device's copy while the server is away; an exchange started from a stored
// bill, taking back no more than the bill has left to return; and an exchange
// saved online and with the server away from the start: what the preview and
// the bill page say, and stock moved once per piece on the server and here.
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { billPageUrl, CAP, cartLineTexts, fieldScan, MAIN_BRANCH, openBillPage, ownerPage, SHIRT } from "./bill-page";
import { postToStub, useBrowser } from "./browser";
import { pullCatalogIntoLocalStore, stubRequests } from "./local-store";

const origin = inject("stubOrigin");


const chrome = useBrowser(origin, { resetAfter: true });
beforeEach(async () => {
  await postToStub(origin, "/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
  });
  await postToStub(origin, "/__test/seed", {
    items: [
      { id: "item-shirt", branchId: MAIN_BRANCH, name: "Shirt", productName: "Shirt", sku: "SH-1", barcode: SHIRT, unit: "pcs", sellPaise: 50_000, costPaise: 30_000, quantity: 50 },
      { id: "item-cap", branchId: MAIN_BRANCH, name: "Cap", productName: "Cap", sku: "CP-1", barcode: CAP, unit: "pcs", sellPaise: 19_900, costPaise: 10_000, quantity: 9999 },
    ],
  });
});

const notice = (page: Page) => page.getByTestId("billing-notice").textContent();
const alert = (page: Page) => page.getByTestId("billing-alert").textContent();
const POLL = { timeout: 30_000 };
const SYNC_POLL = { timeout: 90_000, interval: 500 };

/** Every API call drops its connection from now on; the pages themselves still load. */
async function serverAway(away: boolean): Promise<void> {
  if (away) await postToStub(origin, "/__test/faults", { path: "/api/*", drop: true });
  else await fetch(`${origin}/__test/faults`, { method: "DELETE" });
}

describe("held bills", () => {
  it("holds a bill, clears the editor, and resumes it into a new bill after asking, scanning fast on a loaded counter PC", async () => {
    // A loaded counter PC: the page's CPU four times slower, the catalogue's answer late and each lookup slow.
    const page = await ownerPage(chrome, origin);
    const cpu = await page.context().newCDPSession(page);
    await cpu.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    await postToStub(origin, "/__test/faults", { method: "GET", path: "/api/v1/shop/inventory", delayMs: 5_000 });
    await postToStub(origin, "/__test/faults", { method: "GET", path: "/api/v1/shop/inventory/lookup", delayMs: 400 });
    await page.goto(`${billPageUrl(origin)}?mode=full`);
    await page.locator('[data-billing-view="full"]').waitFor({ state: "visible" });
    // Scanned before the catalogue is there, the shirt is looked up; the same
    // code typed again meanwhile is still in the field when the first is in.
    const scanField = page.getByLabel("Scan barcode", { exact: true });
    await fieldScan(page, SHIRT);
    await scanField.fill(SHIRT);
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x1"]);
    await scanField.press("Enter");
    await fieldScan(page, CAP);
    expect((await stubRequests(origin)).filter((request) => request.path === "/api/v1/shop/inventory/lookup").length).toBeGreaterThan(0);
    await serverAway(false);
    await page.getByLabel("Customer name", { exact: true }).fill("Ravi Traders");
    await page.getByLabel("Discount ₹", { exact: true }).fill("25");
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x2", "Cap x1"]);

    await page.getByRole("button", { name: "Hold", exact: true }).click();
    await expect.poll(() => notice(page)).toBe("Hold #1Resume it from Held bills on this page when ready.");
    await expect.poll(() => cartLineTexts(page)).toEqual([]);
    expect(await page.getByLabel("Customer name", { exact: true }).inputValue()).toBe("");
    const card = page.getByTestId("held-bill");
    await expect.poll(() => card.getByTestId("held-bill-line").allTextContents()).toEqual(["Shirt", "Cap"]);

    // The next customer's bill has begun (one code scanned twice without a
    // pause): resuming asks, then merges by the cart's rule.
    await fieldScan(page, SHIRT);
    await fieldScan(page, SHIRT);
    const questions: string[] = [];
    page.once("dialog", (dialog) => {
      questions.push(dialog.message());
      void dialog.accept();
    });
    await page.getByRole("button", { name: "Resume Hold #1" }).click();
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x4", "Cap x1"]);
    expect(questions).toEqual(["This will add the held items to your current bill. Continue?"]);
    expect(await page.getByLabel("Customer name", { exact: true }).inputValue()).toBe("Ravi Traders");
    expect(await page.getByLabel("Discount ₹", { exact: true }).inputValue()).toBe("25");
    await expect.poll(() => card.count()).toBe(0);

    // The server resumed it: it is not listed after a reload either.
    const log = (await fetch(`${origin}/__test/requests`).then((answer) => answer.json())) as { data: { requests: { method: string; path: string; body: unknown }[] } };
    const posted = log.data.requests.find((request) => request.method === "POST" && request.path === "/api/v1/shop/held-bills")?.body as { cartJson: unknown[] };
    expect(posted.cartJson).toHaveLength(2);
    expect(log.data.requests.some((request) => request.method === "PATCH" && (request.body as { action?: string }).action === "resume")).toBe(true);
  });
});

describe("held bills while the server is away", () => {
  it("keeps serving the holds last read, resumes one from its lines, refuses a new hold plainly, and tells the server of the resume once", async () => {
    const page = await openBillPage(chrome, origin, "full");
    await fieldScan(page, SHIRT);
    await page.getByLabel("Customer name", { exact: true }).fill("Midday Hold");
    await page.getByRole("button", { name: "Hold", exact: true }).click();
    await expect.poll(() => notice(page)).toBe("Hold #1Resume it from Held bills on this page when ready.");

    // The server goes away; a new opening of the bill page (on the branch this
    // device last billed in) still shows the hold.
    await page.evaluate((branch) => localStorage.setItem("activeBranchId", branch), MAIN_BRANCH);
    await serverAway(true);
    await page.reload();
    const card = page.getByTestId("held-bill");
    await expect.poll(() => card.getByTestId("held-bill-line").allTextContents(), POLL).toEqual(["Shirt"]);

    await page.getByLabel("Item name", { exact: true }).fill("Loose Cap");
    await page.getByLabel("Price", { exact: true }).fill("199");
    await page.getByRole("button", { name: "Add item", exact: true }).click();
    await page.getByRole("button", { name: "Hold", exact: true }).click();
    await expect
      .poll(() => alert(page), POLL)
      .toBe("Holding a bill needs the server, which cannot be reached right now. Save the bill instead, or hold it once the server is back.");
    expect(await cartLineTexts(page)).toEqual(["Loose Cap x1"]);

    page.once("dialog", (dialog) => void dialog.accept());
    await page.getByRole("button", { name: "Resume Hold #1" }).click();
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Loose Cap x1", "Shirt x1"]);
    expect(await page.getByLabel("Customer name", { exact: true }).inputValue()).toBe("Midday Hold");
    await page.reload();
    await page.locator('[data-billing-view="full"]').waitFor({ state: "visible" });
    await new Promise((resolve) => setTimeout(resolve, 2_000));
    expect(await card.count()).toBe(0);

    // Back: the server hears of the resume once, and its list no longer has the hold.
    // (The stub logs the calls it dropped too: only those after its return count.)
    const since = Math.max(0, ...(await stubRequests(origin)).map((request) => request.seq));
    await serverAway(false);
    await page.reload();
    const resumes = async () =>
      (await stubRequests(origin)).filter(
        (request) => request.seq > since && request.method === "PATCH" && (request.body as { action?: string }).action === "resume",
      ).length;
    await expect.poll(resumes, POLL).toBe(1);
    await new Promise((resolve) => setTimeout(resolve, 2_000));
    expect(await resumes()).toBe(1);
    expect(await card.count()).toBe(0);
  }, 120_000);
});

describe("exchanges", () => {
  it("starts an exchange from a stored bill within what it has left to return", async () => {
    const page = await openBillPage(chrome, origin, "full");
    await fieldScan(page, SHIRT);
    await page.getByRole("button", { name: "Exchange", exact: true }).click();
    const dialog = page.getByTestId("exchange-dialog");
    // The bill number starts from the prefix of the number this device gives the
    // next bill (store code, fiscal year, sequence: "TT/26-27/0001").
    await expect.poll(() => dialog.getByLabel("Bill prefix").inputValue()).toMatch(/^[A-Z0-9]{1,4}\/\d{2}-\d{2}\/$/);
    expect(await dialog.getByLabel("Bill number").getAttribute("placeholder")).toMatch(/^\d{4}$/);
    await dialog.getByLabel("Bill prefix").fill("");
    await dialog.getByRole("button", { name: "Find bill" }).click();
    await expect.poll(() => dialog.getByTestId("exchange-error").textContent()).toBe("Enter a bill number");

    await dialog.getByLabel("Bill prefix").fill("inv");
    await dialog.getByLabel("Bill number").fill("99");
    await dialog.getByRole("button", { name: "Find bill" }).click();
    await expect.poll(() => dialog.getByTestId("exchange-error").textContent()).toBe("No invoice found for this bill number.");

    await dialog.getByLabel("Bill number").fill("0041");
    await dialog.getByRole("button", { name: "Find bill" }).click();
    const rows = dialog.getByTestId("exchange-line");
    await expect.poll(() => rows.count()).toBe(2);
    expect(await rows.nth(1).textContent()).toContain("Sold 3 @ ₹531.00 · 1 already returned · 2 returnable");

    await dialog.getByLabel("Qty back Engine Oil 1L").fill("5");
    expect(await dialog.getByLabel("Qty back Engine Oil 1L").inputValue()).toBe("2");
    await rows.nth(0).getByRole("button", { name: "All" }).click();
    await expect.poll(() => dialog.getByTestId("exchange-value").textContent()).toBe("₹4,012.00 on this bill");
    await dialog.getByRole("button", { name: "Add to invoice" }).click();

    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x1", "Brake Pad Set x2", "Engine Oil 1L x2"]);
    // The preview is the exchange document naming the bill the goods came from.
    await expect.poll(() => page.getByTestId("bill-preview").textContent()).toContain("INV-0041");
  });
});

const BRAKE_BARCODE = "8901234500011";
const BRAKE_ID = "d0000000-0000-4000-8000-000000000001";
const OIL_ID = "d0000000-0000-4000-8000-000000000002";
const ORGANIZATION = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";

async function serverStock(): Promise<number[]> {
  const answer = (await (await fetch(`${origin}/__test/sync-state?organizationId=${ORGANIZATION}`)).json()) as {
    data: { items: Array<{ id: string; quantity: number }> };
  };
  return [BRAKE_ID, OIL_ID].map((id) => answer.data.items.find((item) => item.id === id)?.quantity ?? Number.NaN);
}

function deviceStock(page: Page): Promise<number[]> {
  return page.evaluate(
    (ids) =>
      new Promise<number[]>((resolve) => {
        const open = indexedDB.open("tovani-local-shop");
        open.onsuccess = () => {
          const request = open.result.transaction("inventory").objectStore("inventory").getAll();
          request.onsuccess = () => {
            const rows = request.result.map((row: { data: { id: string; quantity: number } }) => row.data);
            open.result.close();
            resolve(ids.map((id) => rows.find((row: { id: string }) => row.id === id)?.quantity ?? Number.NaN));
          };
        };
      }),
    [BRAKE_ID, OIL_ID],
  );
}

/** The preview's text with its white space folded. */
async function previewText(page: Page): Promise<string> {
  return ((await page.getByTestId("bill-preview").textContent()) ?? "").replace(/\s+/g, " ");
}

describe("an exchange saved from the bill editor", () => {
  it.each([
    { name: "online", away: false },
    { name: "with the server unreachable from the start", away: true },
  ])("says what came back, what went out and the balance, and moves each piece once ($name)", async ({ away }) => {
    await postToStub(origin, "/__test/organization", { settings: { shop: { brandName: "Test Traders", invoice: { paperSize: "80mm" } } } });
    const page = await ownerPage(chrome, origin);
    await pullCatalogIntoLocalStore(page, origin);
    const [brakeBefore, oilBefore] = await serverStock();
    if (away) await serverAway(true);
    await page.goto(`${billPageUrl(origin)}?mode=full`);
    await page.locator('[data-billing-view="full"]').waitFor({ state: "visible" });

    // Engine oil comes back from INV-0041 at what it was billed at: ₹450 and 18 % GST.
    await page.getByRole("button", { name: "Exchange", exact: true }).click();
    const dialog = page.getByTestId("exchange-dialog");
    await dialog.getByLabel("Bill prefix").fill("INV-");
    await dialog.getByLabel("Bill number").fill("0041");
    await dialog.getByRole("button", { name: "Find bill" }).click();
    await dialog.getByLabel("Qty back Engine Oil 1L").fill("1");
    await dialog.getByRole("button", { name: "Add to invoice" }).click();
    const returned = page.locator('[data-testid="cart-line"][data-returned="true"]');
    await expect.poll(() => returned.textContent(), POLL).toMatch(/^Returned\s*Engine Oil 1L.*−₹531\.00$/);
    // Nothing goes out yet: the money goes back.
    await expect.poll(() => page.getByTestId("billing-refund").textContent(), POLL).toBe("₹531.00");

    // A brake pad set (₹1,250) goes out: ₹719 to pay.
    await fieldScan(page, BRAKE_BARCODE);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Brake Pad Set x1", "Engine Oil 1L x1"]);
    await expect.poll(() => page.getByTestId("billing-amount-due").textContent(), POLL).toBe("₹719.00");
    const asPrinted = /Brake Pad Set.*Return.*Engine Oil 1L.*Return value\s*₹531\.00\s*Items total\s*₹1,250\.00\s*Total\s*₹719\.00/;
    await expect.poll(() => previewText(page), POLL).toMatch(asPrinted);

    await page.getByTestId("billing-save").click();
    // The return is confirmed with its own number beside the bill's.
    await expect.poll(() => notice(page), POLL).toMatch(/^Invoice \S+ savedReturn \S+ recorded — the exchange invoice lists the goods taken back$/);
    const billNumber = /^Invoice (\S+) saved/.exec((await notice(page)) ?? "")?.[1] ?? "";

    if (away) {
      // Here at once: the brake pad set out once, the oil back once.
      await expect.poll(() => deviceStock(page), POLL).toEqual([brakeBefore - 1, oilBefore + 1]);
      await serverAway(false);
    }
    await expect.poll(() => serverStock(), SYNC_POLL).toEqual([brakeBefore - 1, oilBefore + 1]);
    await new Promise((resolve) => setTimeout(resolve, 2_000));
    expect(await serverStock()).toEqual([brakeBefore - 1, oilBefore + 1]);
    await expect.poll(() => deviceStock(page), SYNC_POLL).toEqual([brakeBefore - 1, oilBefore + 1]);

    // The bill's own page reads the exchange as it was printed.
    const found = (await (
      await fetch(`${origin}/__test/sync-state?organizationId=${ORGANIZATION}`)
    ).json()) as { data: { sales: Array<{ id: string; billNumber: string | null; localBillNumber: string | null }> } };
    const sale = found.data.sales.find((row) => row.billNumber === billNumber || row.localBillNumber === billNumber);
    expect(sale, billNumber).toBeDefined();
    await page.goto(`${origin}/shop/b/_/invoices/_/?nativeId=${sale?.id ?? ""}`);
    await expect.poll(() => previewText(page), POLL).toMatch(asPrinted);
  }, 180_000);
});
