// Every action a user takes answers in the app's own toast, in Chromium
// against the stub server with the fake shell: a test receipt, a duplicate
// print, a bill's PDF (naming the file and the Downloads folder), an
// exchange receipt (the replacement's only variant taken without a second
// pick), the customers' export, a wallet top-up, the badge PDF and saving
// role access; cancelling a bill asks in the app's own dialog, never the
// webview's confirm box.
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { fieldScan, ownerPage } from "./bill-page";
import { postToStub, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin, { resetAfter: true });

const RECENT_TAX_BILL = "e0000000-0000-4000-8000-000000000042";
/** The fixture's bottle of engine oil, on the main branch. */
const ENGINE_OIL = "8901234500028";

beforeEach(async () => {
  await postToStub(origin, "/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, shop_membership: true, shop_wallet: true, staff: true },
    settings: {
      shop: {
        brandName: "Test Traders",
        invoice: { paperSize: "80mm" },
        printers: { receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter Receipt" } },
      },
    },
  });
});

/** The first load of a page of the export takes a few seconds on a busy machine. */
function poll<Value>(read: () => Promise<Value> | Value) {
  return expect.poll(read, { timeout: 20_000 });
}

/** The toast's title and description, once it shows. */
async function toast(page: Page, title: string, description?: string): Promise<void> {
  const shown = page.locator("li").filter({ hasText: title }).last();
  await shown.waitFor({ timeout: 20_000 });
  if (description !== undefined) expect(await shown.textContent()).toContain(description);
}

describe("an answer to every action", () => {
  it("confirms each action in a toast and asks before cancelling a bill in the app's own dialog", async () => {
    const page = await ownerPage(chrome, origin);
    const nativeDialogs: string[] = [];
    page.on("dialog", (dialog) => {
      nativeDialogs.push(dialog.message());
      void dialog.dismiss();
    });

    // Cancel bill: the app's dialog; keeping the bill keeps its line.
    await page.goto(`${origin}/shop/b/_/invoices/new/?mode=counter`);
    await page.locator('[data-billing-view="counter"]').waitFor({ state: "visible" });
    await fieldScan(page, ENGINE_OIL);
    const cartLines = page.getByTestId("cart-line");
    await poll(() => cartLines.count()).toBe(1);
    await page.getByRole("button", { name: "Cancel bill", exact: true }).click();
    const ask = page.getByTestId("confirm-dialog");
    await poll(() => ask.textContent()).toContain("Cancel this bill? All items and details will be cleared.");
    await ask.getByRole("button", { name: "Keep bill" }).click();
    await ask.waitFor({ state: "detached" });
    expect(await cartLines.count()).toBe(1);
    await page.getByRole("button", { name: "Cancel bill", exact: true }).click();
    await ask.getByRole("button", { name: "Cancel bill" }).click();
    await page.getByText("Bill cancelled", { exact: true }).waitFor();
    await poll(() => cartLines.count()).toBe(0);

    // The bill page: a duplicate print, the PDF, and an exchange.
    await page.goto(`${origin}/shop/b/_/invoices/_/?nativeId=${RECENT_TAX_BILL}`);
    await poll(() => page.getByTestId("bill-number").textContent()).toBe("INV-0042");
    await page.getByRole("button", { name: "Duplicate", exact: true }).click();
    await toast(page, "Duplicate copy sent to print");
    const [pdf] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "PDF", exact: true }).click()]);
    expect(pdf.suggestedFilename()).toBe("INV-0042.pdf");
    await toast(page, "PDF downloaded", "INV-0042.pdf saved in your Downloads folder");

    await page.getByRole("button", { name: "Return", exact: true }).click();
    const dialog = page.getByTestId("return-dialog");
    await dialog.getByLabel("Qty Brake Pad Set").fill("1");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: /Exchange/ }).click();
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: /Search products|Pick/ }).first().click();
    await dialog.getByRole("option", { name: /Engine Oil 1L/ }).click();
    // The oil has one variant: picking the product adds it, once.
    await poll(() => dialog.getByTestId("replacement-line").count()).toBe(1);
    expect(await dialog.getByLabel("Qty Engine Oil 1L").inputValue()).toBe("1");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: "Create exchange receipt" }).click();
    await toast(page, "Exchange receipt created");
    // The dialog stays on the receipt's number, offering its paper, until it is done with.
    await poll(() => dialog.getByTestId("return-made-number").textContent()).toMatch(/^Receipt EX-\S+$/);
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });

    // Customers: the export names its file and folder; a wallet top-up says how much.
    await page.goto(`${origin}/shop/b/_/customers/`);
    await page.getByTestId("customer-row").first().waitFor({ timeout: 20_000 });
    const [csv] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export CSV" }).click()]);
    expect(csv.suggestedFilename()).toBe("shop-customers.csv");
    await toast(page, "Customers exported", "shop-customers.csv saved in your Downloads folder");
    await page.getByTestId("customer-row").filter({ hasText: "Kiran Rao" }).getByRole("link", { name: "View profile" }).click();
    await page.getByRole("button", { name: "Top up", exact: true }).click();
    await page.getByLabel("Amount (₹)").fill("250");
    await page.getByRole("button", { name: "Add to wallet" }).click();
    await toast(page, "Wallet topped up by ₹250");

    // Staff: the badge PDF names its file and folder; saving role access says so.
    await page.goto(`${origin}/staff/?tab=people`);
    await page.getByTestId("staff-row").first().waitFor({ timeout: 20_000 });
    const generate = page.getByRole("button", { name: /^Generate \d+ barcodes?$/ });
    if (await generate.count()) {
      await generate.click();
      await page.getByRole("button", { name: "Regenerate all" }).waitFor();
    }
    const [badges] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "PDF all" }).click()]);
    expect(badges.suggestedFilename()).toBe("staff-attendance-barcodes.pdf");
    await toast(page, "Badges PDF downloaded", "staff-attendance-barcodes.pdf saved in your Downloads folder");
    await page.getByRole("button", { name: "Login access roles" }).click();
    await page.getByRole("heading", { name: "Login access by role" }).waitFor();
    await page.getByRole("button", { name: "Save role access" }).click();
    await toast(page, "Role access saved");

    // Settings: a test receipt reaches the shell's printer and says so.
    await page.goto(`${origin}/shop/b/_/invoices/settings/`);
    await page.getByRole("heading", { name: "Tax invoice settings" }).waitFor({ timeout: 20_000 });
    await page.getByRole("tab", { name: "Printing" }).click();
    await page.getByRole("button", { name: "Refresh" }).click();
    await poll(() => page.getByLabel("Printer (this device)", { exact: true }).locator("option").count()).toBeGreaterThan(1);
    await page.getByRole("button", { name: "Test receipt" }).click();
    await toast(page, "Test receipt sent");

    expect(nativeDialogs).toEqual([]);
  }, 180_000);
});
