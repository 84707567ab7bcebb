// Held bills and exchanges on the bill editor in Chromium against the stub
// server: a bill held, the editor cleared, the hold resumed into a bill
// already started (asked first, lines merged); and an exchange started from a
// stored bill, taking back no more than the bill has left to return.
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { CAP, cartLineTexts, fieldScan, MAIN_BRANCH, openBillPage, SHIRT } from "./bill-page";
import { postToStub, useBrowser } from "./browser";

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

describe("held bills", () => {
  it("holds a bill, clears the editor, and resumes it into a new bill after asking", async () => {
    const page = await openBillPage(chrome, origin, "full");
    await fieldScan(page, SHIRT);
    await fieldScan(page, SHIRT);
    await fieldScan(page, CAP);
    await page.getByLabel("Customer name", { exact: true }).fill("Ravi Traders");
    await page.getByLabel("Discount ₹", { exact: true }).fill("25");
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x2", "Cap x1"]);

    await page.getByRole("button", { name: "Hold", exact: true }).click();
    await expect.poll(() => notice(page)).toBe("Hold #1Resume from Pause (history) in the header when ready.");
    await expect.poll(() => cartLineTexts(page)).toEqual([]);
    expect(await page.getByLabel("Customer name", { exact: true }).inputValue()).toBe("");
    const card = page.getByTestId("held-bill");
    await expect.poll(() => card.getByTestId("held-bill-line").allTextContents()).toEqual(["Shirt", "Cap"]);

    // The next customer's bill has begun: resuming asks, then merges by the cart's rule.
    await fieldScan(page, SHIRT);
    const questions: string[] = [];
    page.once("dialog", (dialog) => {
      questions.push(dialog.message());
      void dialog.accept();
    });
    await page.getByRole("button", { name: "Resume Hold #1" }).click();
    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x3", "Cap x1"]);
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
    expect(await rows.nth(1).textContent()).toContain("Sold 3 @ ₹450.00 · 1 already returned · 2 returnable");

    await dialog.getByLabel("Qty back Engine Oil 1L").fill("5");
    expect(await dialog.getByLabel("Qty back Engine Oil 1L").inputValue()).toBe("2");
    await rows.nth(0).getByRole("button", { name: "All" }).click();
    await expect.poll(() => dialog.getByTestId("exchange-value").textContent()).toBe("₹3,400.00 on this bill");
    await dialog.getByRole("button", { name: "Add to invoice" }).click();

    await expect.poll(() => cartLineTexts(page)).toEqual(["Shirt x1", "Brake Pad Set x2", "Engine Oil 1L x2"]);
    // The preview is the exchange document naming the bill the goods came from.
    await expect.poll(() => page.getByTestId("bill-preview").textContent()).toContain("INV-0041");
  });
});
