// The bill editor in the browser tests: the stub fixture's shop owner, the
// items the tests seed for billing, a new bill opened in either view, and
// what a cashier does there.
import type { Page } from "playwright-core";

import { signedInShellPage, type TestBrowser } from "./browser";

export const OWNER_EMAIL = "owner@testtraders.test";
export const FIXTURE_PASSWORD = "stub-password-1";
export const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
export const SHIRT = "8901000000017";
export const CAP = "8901000000024";

export function billPageUrl(origin: string): string {
  return `${origin}/shop/b/_/invoices/new/`;
}

/** A new page of the test's context with the owner signed in, on the dashboard. */
export function ownerPage(use: TestBrowser, origin: string): Promise<Page> {
  return signedInShellPage(use, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
}

/** The owner on a new bill in `view`, once the editor shows it. */
export async function openBillPage(use: TestBrowser, origin: string, view: "counter" | "full"): Promise<Page> {
  const page = await ownerPage(use, origin);
  await page.goto(`${billPageUrl(origin)}?mode=${view}`);
  await page.locator(`[data-billing-view="${view}"]`).waitFor({ state: "visible" });
  return page;
}

/** A code typed into the scan field and entered. */
export async function fieldScan(page: Page, code: string): Promise<void> {
  const field = page.getByLabel("Scan barcode", { exact: true });
  await field.fill(code);
  await field.press("Enter");
}

/** The cart's lines as "name xqty", top to bottom. */
export function cartLineTexts(page: Page): Promise<string[]> {
  return page
    .getByTestId("cart-line")
    .evaluateAll((rows) =>
      rows.map((row) => `${row.querySelector('[data-testid="cart-line-name"]')?.textContent} x${row.querySelector('[data-testid="cart-line-qty"]')?.textContent}`),
    );
}
