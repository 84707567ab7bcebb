// The stock list in the browser tests: the stub fixture's owner and the items
// these tests work on, the products the stub holds, and the list opened for
// someone signed in.
import type { Page } from "playwright-core";

import { FIXTURE_PASSWORD, MAIN_BRANCH, OWNER_EMAIL } from "./bill-page";
import { signedInShellPage, stubProducts, type TestBrowser } from "./browser";

export { FIXTURE_PASSWORD, MAIN_BRANCH, OWNER_EMAIL };
export const BRAKE_PADS = "d0000000-0000-4000-8000-000000000001";

export interface StoredProduct {
  name: string;
  variants: Array<{ id: string; quantity: number; sellPaise: number; size: string | null; variantLabel: string | null }>;
}

export function storedProducts(origin: string): Promise<StoredProduct[]> {
  return stubProducts<StoredProduct>(origin);
}

/**
 * A new page with `email` signed in, on the stock list once it shows;
 * `prepare` runs on the signed-in page before the list is opened.
 */
export async function openStockList(
  use: TestBrowser,
  origin: string,
  email: string,
  prepare?: (page: Page) => Promise<void>,
): Promise<Page> {
  const page = await signedInShellPage(use, origin, email, FIXTURE_PASSWORD);
  await prepare?.(page);
  await page.goto(`${origin}/shop/b/_/inventory/`);
  await page.getByTestId("stock-list").waitFor();
  return page;
}
