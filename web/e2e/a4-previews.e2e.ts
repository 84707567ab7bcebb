// The GST A4 form previewed in a panel narrower than the page, in Chromium
// against the stub server: on the counter's bill editor and on a saved bill's
// page the whole page is scaled into its panel, its right edge (the amounts
// and the Grand Total) inside it, and "Full size" shows it at its own width.
import type { Locator, Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { billPageUrl, fieldScan, MAIN_BRANCH, ownerPage, SHIRT } from "./bill-page";
import { postToStub, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin, { resetAfter: true });
const RECENT_TAX_BILL = "e0000000-0000-4000-8000-000000000042";
/** The A4 page at 96 dpi. */
const PAGE_WIDTH_PX = 794;

beforeEach(async () => {
  await postToStub(origin, "/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
    settings: { shop: { brandName: "Test Traders", invoice: { paperSize: "A4" } } },
  });
  await postToStub(origin, "/__test/seed", {
    items: [
      { id: "item-shirt", branchId: MAIN_BRANCH, name: "Shirt", productName: "Shirt", sku: "SH-1", barcode: SHIRT, unit: "pcs", sellPaise: 50_000, costPaise: 30_000, quantity: 30, gstRatePercent: 18 },
    ],
  });
});

interface Box {
  left: number;
  right: number;
  width: number;
}

async function box(locator: Locator): Promise<Box> {
  const rect = await locator.evaluate((element) => {
    const { left, right, width } = element.getBoundingClientRect();
    return { left, right, width };
  });
  return rect;
}

/** The Grand Total's amount: the last cell of the form's grand row, the right edge of the page's content. */
function grandTotalCell(scope: Locator): Locator {
  return scope.locator("tr", { hasText: "Grand Total" }).last().locator("td").last();
}

/** The panel, the page's form and its Grand Total amount, and that neither the panel nor the page scrolls sideways. */
async function expectWholePageInside(page: Page, panel: Locator): Promise<void> {
  const total = grandTotalCell(panel);
  await total.waitFor({ state: "visible", timeout: 20_000 });
  // The scale settles on the next frame and on every size change.
  await expect
    .poll(async () => {
      const [frame, cell] = [await box(panel), await box(total)];
      return cell.left >= frame.left - 1 && cell.right <= frame.right + 1;
    }, { timeout: 10_000 })
    .toBe(true);
  const form = await box(panel.locator(".gst-a4-preview-frame").first());
  const frame = await box(panel);
  expect(form.width).toBeLessThanOrEqual(frame.width + 1);
  expect(form.width).toBeGreaterThan(frame.width * 0.8);
  expect(await panel.evaluate((element) => element.scrollWidth - element.clientWidth)).toBeLessThanOrEqual(1);
  expect(await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth)).toBeLessThanOrEqual(1);
}

async function expectFullSize(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Full size", exact: true }).click();
  const dialog = page.getByTestId("bill-preview-full-size-dialog");
  await grandTotalCell(dialog).waitFor({ state: "visible" });
  const form = await box(dialog.locator(".gst-a4-preview-frame").first());
  expect(Math.round(form.width)).toBe(PAGE_WIDTH_PX);
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
}

describe("an A4 bill's preview in a narrow panel", () => {
  it("shows the whole page, totals included, on the counter's bill editor", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(`${billPageUrl(origin)}?mode=full`);
    await page.locator('[data-billing-view="full"]').waitFor({ state: "visible" });
    await fieldScan(page, SHIRT);
    const panel = page.getByTestId("bill-preview");
    await expectWholePageInside(page, panel);
    await expectFullSize(page);
  }, 90_000);

  it("shows the whole page, totals included, on a saved bill's page", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(`${origin}/shop/b/_/invoices/_/?nativeId=${RECENT_TAX_BILL}`);
    await expect.poll(() => page.getByTestId("bill-number").textContent(), { timeout: 20_000 }).toBe("INV-0042");
    const panel = page.getByTestId("bill-preview");
    await expectWholePageInside(page, panel);
    await expectFullSize(page);
  }, 90_000);
});
