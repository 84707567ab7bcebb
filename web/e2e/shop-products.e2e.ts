// Shop pages under the right branch, and adding products from the inventory
// page, in Chromium as the desktop shell (fake bridge) against the stub server.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { postToStub, signedInShellPage, stubProducts, useBrowser } from "./browser";

const origin = inject("stubOrigin");

const FIXTURE_PASSWORD = "stub-password-1";
const OWNER_EMAIL = "owner@testtraders.test";
const CASHIER_EMAIL = "cashier@testtraders.test";
const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const GODOWN_BRANCH = "b1c2d3e4-0002-4000-8000-000000000002";
const INVENTORY_PAGE = /\/shop\/b\/_\/inventory\/(index\.html)?$/;

const chrome = useBrowser(origin, { resetAfter: true });

interface StoredProduct {
  name: string;
  variants: Array<{ barcode: string; sku: string; sellPaise: number; branchId: string; attributes: Record<string, string> }>;
}

const storedProducts = () => stubProducts<StoredProduct>(origin);

/** Records every branch announcement of each page the context loads. */
async function recordBranchEvents(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const heard: unknown[] = [];
    (window as unknown as { branchEvents: unknown[] }).branchEvents = heard;
    window.addEventListener("orvane:branch-changed", (event) => heard.push((event as CustomEvent).detail));
  });
}

async function activeBranch(page: Page): Promise<[string | null, string | null]> {
  return page.evaluate(() => [localStorage.getItem("activeBranchId"), localStorage.getItem("activeBranchCode")]);
}

describe("the shop's branch", () => {
  it("opens the owner's shop home on the inventory page of the default branch, announced once", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await recordBranchEvents(page);
    await page.goto(`${origin}/shop/b/_/`);
    await page.waitForURL(INVENTORY_PAGE);
    await page.getByRole("heading", { name: "Inventory" }).waitFor();
    await expect(activeBranch(page)).resolves.toEqual([MAIN_BRANCH, "main"]);
    await page.waitForTimeout(500);
    await expect(page.evaluate(() => (window as unknown as { branchEvents: unknown[] }).branchEvents)).resolves.toEqual([{ branchId: MAIN_BRANCH }]);
  });

  it("puts an unbranched shop address under the branch, keeping its query", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await page.evaluate(() => localStorage.removeItem("activeBranchCode"));
    await page.goto(`${origin}/shop/inventory/?view=low`);
    await page.waitForURL((url) => INVENTORY_PAGE.test(url.pathname) && url.search === "?view=low");
    await page.getByRole("heading", { name: "Inventory" }).waitFor();
    await expect(activeBranch(page)).resolves.toEqual([MAIN_BRANCH, "main"]);
  });

  it("puts a cashier locked to the godown in the godown, where creating a product is refused", async () => {
    await postToStub(origin, "/__test/membership", { email: CASHIER_EMAIL, branchIds: [GODOWN_BRANCH] });
    const page = await signedInShellPage(chrome, origin, CASHIER_EMAIL, FIXTURE_PASSWORD);
    await page.goto(`${origin}/shop/b/_/inventory/`);
    await page.getByRole("heading", { name: "Inventory" }).waitFor();
    await expect(activeBranch(page)).resolves.toEqual([GODOWN_BRANCH, "godown"]);

    await page.getByTestId("inventory-add").click();
    const form = page.getByTestId("catalog-form");
    await form.getByLabel("Product name").fill("Locked out");
    await form.getByLabel("MRP / pc ₹ 1").fill("10");
    await form.getByRole("button", { name: "Save to catalog" }).click();
    await form.getByRole("alert").getByText("You don't have permission to manage inventory.").waitFor();
    expect(await storedProducts()).not.toContainEqual(expect.objectContaining({ name: "Locked out" }));
  });
});

describe("adding products", () => {
  it("adds a two-row catalogue product and the stub holds the parts sent", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await page.goto(`${origin}/shop/b/_/inventory/`);
    await page.getByTestId("inventory-add").click();
    const form = page.getByTestId("catalog-form");
    await form.getByLabel("Product name").fill("HLV SPLENDOR O/M");
    await form.getByLabel("Base part number").fill("klt 89");
    await form.getByRole("button", { name: "Box 12" }).click();
    await form.getByLabel("Colour / variant 1").fill("Black");
    await form.getByLabel("Part suffix 1").fill("a");
    await form.getByLabel("MRP / pc ₹ 1").fill("450");
    await form.getByLabel("Colour / variant 2").fill("Red");
    await form.getByLabel("Part suffix 2").fill("b");
    await form.getByLabel("MRP / pc ₹ 2").fill("460");
    await form.getByText("KLT89-A · barcode KLT89-A").waitFor();
    await form.getByRole("button", { name: "Save to catalog" }).click();
    await page
      .getByTestId("inventory-banner")
      .getByText('Saved "HLV SPLENDOR O/M" with 2 variant(s) to the catalog — ready for manufacturing labels.')
      .waitFor();

    const saved = (await storedProducts()).find((product) => product.name === "HLV SPLENDOR O/M");
    expect(saved?.variants.map((variant) => [variant.barcode, variant.sku, variant.sellPaise, variant.attributes.packPcs, variant.branchId])).toEqual([
      ["KLT89-A", "KLT89-A", 45_000, "12", MAIN_BRANCH],
      ["KLT89-B", "KLT89-B", 46_000, "12", MAIN_BRANCH],
    ]);
  });

  it("warns a shop of a similar name and saves once the owner continues", async () => {
    await postToStub(origin, "/__test/organization", { businessType: "SHOPKEEPER", shopSector: "GENERAL" });
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await page.goto(`${origin}/shop/b/_/inventory/`);
    await page.getByTestId("inventory-add").click();
    const form = page.getByTestId("product-form");
    await form.getByLabel("Product name").fill("Brake pad");
    await form.getByTestId("similar-warning").getByText("Brake Pad Set — 1 variant(s)").waitFor();
    await form.getByLabel("Sell price ₹").fill("999");
    await form.getByRole("button", { name: "Save product with 1 variant(s)" }).click();
    const confirm = page.getByTestId("similar-confirm");
    await confirm.getByText("1 variant(s) · 40 in stock · added 6/1/2025").waitFor();
    await confirm.getByRole("button", { name: "Continue and save" }).click();
    await page.getByTestId("inventory-banner").getByText('Saved "Brake pad" with 1 variant(s) — barcodes are ready to print.').waitFor();

    const saved = (await storedProducts()).filter((product) => product.name === "Brake pad");
    expect(saved).toHaveLength(1);
    expect(saved[0]?.variants).toEqual([expect.objectContaining({ sellPaise: 99_900, branchId: MAIN_BRANCH })]);

    // A later edit of the product says it was saved, by its new name, and no banner names it as it was.
    await page.locator(`[data-testid=product-row][data-product="Brake pad"]`).getByRole("button", { name: "Actions" }).first().click();
    await page.getByRole("menuitem", { name: "Edit product" }).click();
    const edit = page.getByTestId("edit-product-dialog");
    await edit.getByLabel("Product name").fill("Brake pad front");
    await edit.getByRole("button", { name: "Save product" }).click();
    await edit.waitFor({ state: "detached" });
    await expect.poll(() => page.getByTestId("inventory-banner").locator("span").textContent()).toBe("Product saved — Brake pad front");
  });
});
