// The inventory tools of a wholesale shop in Chromium as the desktop shell
// against the stub: an import with a bad row, the template and the barcode
// export as downloaded files, a bulk price change, a receive, and a merge of
// a duplicate row after its confirmation; and the variant form's cost-code Gen.
import { readFile } from "node:fs/promises";

import type { Download, Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { importTemplate } from "@/lib/inventory/inventory-import";
import { autoCostCode } from "@/lib/money/cost-code";

import { postToStub, useBrowser } from "./browser";
import { BRAKE_PADS, MAIN_BRANCH, openStockList, OWNER_EMAIL, storedProducts } from "./stock-list";

const origin = inject("stubOrigin");

const BRAKE_TWIN = "d0000000-0000-4000-8000-0000000000aa";
const HEAD_LAMP = "d0000000-0000-4000-8000-0000000000b1";

const chrome = useBrowser(origin, { resetAfter: true });

async function variantOf(id: string) {
  return (await storedProducts(origin)).flatMap((product) => product.variants).find((variant) => variant.id === id);
}

async function openTools(): Promise<Page> {
  const page = await openStockList(chrome, origin, OWNER_EMAIL);
  await page.getByRole("button", { name: "More options" }).click();
  await page.getByRole("menuitem", { name: "Import & tools" }).click();
  await page.getByTestId("inventory-tools").waitFor();
  return page;
}

async function downloaded(page: Page, click: () => Promise<void>): Promise<{ name: string; bytes: Buffer }> {
  const [download] = (await Promise.all([page.waitForEvent("download"), click()])) as [Download, void];
  const file = await download.path();
  return { name: download.suggestedFilename(), bytes: await readFile(file) };
}

function tools(page: Page) {
  return page.getByTestId("inventory-tools");
}

async function openTab(page: Page, name: string): Promise<void> {
  await tools(page).getByRole("tab", { name }).click();
}

describe("the inventory tools", () => {
  it("imports with a bad row, downloads the template and the export, changes prices, receives and merges", async () => {
    // A second Brake Pad Set row of the same size: a true duplicate for the merge.
    await postToStub(origin, "/__test/seed", {
      items: [
        {
          id: BRAKE_TWIN,
          branchId: MAIN_BRANCH,
          name: "Brake Pad Set",
          productId: "d1000000-0000-4000-8000-000000000001",
          productName: "Brake Pad Set",
          brand: null,
          categoryKey: "spare-parts",
          subCategoryKey: "brake",
          sku: "BPS-100B",
          barcode: "=2+3",
          unit: "set",
          sellPaise: 125_000,
          costPaise: 98_000,
          quantity: 6,
        },
        // A category of the shop's own, outside the sector's list.
        {
          id: HEAD_LAMP,
          branchId: MAIN_BRANCH,
          name: "Head Lamp",
          productId: "d1000000-0000-4000-8000-0000000000b1",
          productName: "Head Lamp",
          brand: null,
          categoryKey: "electricals",
          subCategoryKey: "lighting",
          sku: "HL-1",
          barcode: null,
          unit: "pc",
          sellPaise: 45_000,
          costPaise: 30_000,
          quantity: 4,
        },
      ],
    });
    const page = await openTools();

    // Upload: a price that is not a number refuses the whole file, and says that nothing was imported.
    await tools(page).getByTestId("tools-upload-text").fill("name,qty,sell price\nWidget Z,3,12O\n");
    await tools(page).getByTestId("tools-import").click();
    await expect.poll(() => tools(page).getByRole("alert").textContent()).toContain(
      "Nothing was imported — mend these rows and import the file again. · Row 2: sell price must be a number",
    );
    expect((await storedProducts(origin)).map((product) => product.name)).not.toContain("Widget Z");

    // Upload: one row without a name is reported, the others are created.
    await tools(page).getByTestId("tools-upload-text").fill("name;qty;sell price\nWidget A;3;120\n;2;5\nWidget B;1;80\n");
    await tools(page).getByTestId("tools-import").click();
    await tools(page).getByTestId("tools-status").getByText("Imported 2 product(s). 1 row(s) failed.").waitFor();
    await expect(tools(page).getByRole("alert").textContent()).resolves.toContain("Row 3: name is required");
    await expect(tools(page).getByTestId("tools-upload-text").inputValue()).resolves.toBe("name,qty,sell price\nWidget A,3,120\n,2,5\nWidget B,1,80\n");
    expect((await storedProducts(origin)).map((product) => product.name)).toEqual(expect.arrayContaining(["Widget A", "Widget B"]));

    const template = await downloaded(page, () => tools(page).getByTestId("tools-template").click());
    const expected = importTemplate(["AUTOMOTIVE"]);
    expect(template.name).toBe(expected.fileName);
    expect(template.bytes.equals(Buffer.from(expected.text, "utf8"))).toBe(true);
    expect([...template.bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    // The download says where the file went, as the other downloads do.
    await tools(page).getByTestId("tools-status").getByText(`${expected.fileName} saved in your Downloads folder`).waitFor();

    // Export: only rows with a barcode; the formula-like barcode is marked.
    await openTab(page, "Export");
    const exported = await downloaded(page, () => tools(page).getByTestId("tools-export-button").click());
    expect(exported.name).toBe("inventory-barcodes.csv");
    const lines = exported.bytes.toString("utf8").split("\n");
    expect(lines[0]).toBe("name,size,barcode,price,quantity,category,subCategory,expiryDate");
    expect(lines).toContain('Brake Pad Set,,8901234500011,"₹1,250",40,Spare parts,Brake,');
    expect(lines).toContain(`Brake Pad Set,,"'=2+3","₹1,250",6,Spare parts,Brake,`);
    await tools(page).getByTestId("tools-status").getByText(`Exported ${lines.length - 1} barcode(s) to CSV.`).waitFor();

    // Prices: add ₹10 to the spare parts only.
    await openTab(page, "Prices");
    await tools(page).getByLabel("Change").selectOption("add");
    await tools(page).getByLabel("Value").fill("10");
    await tools(page).getByLabel("Category (optional)").selectOption("spare-parts");
    await tools(page).getByTestId("tools-prices-submit").click();
    await tools(page).getByTestId("tools-status").getByText(/^Updated prices on \d+ item\(s\)\.$/).waitFor();
    expect((await variantOf(BRAKE_PADS))?.sellPaise).toBe(126_000);
    // A category the items use is offered though the sector does not list it.
    await tools(page).getByLabel("Category (optional)").selectOption({ label: "Electricals" });
    await tools(page).getByTestId("tools-prices-submit").click();
    // The one item of that category, and none of the others.
    await tools(page).getByTestId("tools-status").getByText("Updated prices on 1 item(s).").waitFor();
    expect((await variantOf(BRAKE_PADS))?.sellPaise).toBe(126_000);

    // Receive five brake pad sets.
    await openTab(page, "Receive");
    const line = tools(page).getByTestId("tools-receive-line").first();
    await line.getByLabel("Product").selectOption(BRAKE_PADS);
    await line.getByLabel("Add qty").fill("5");
    await tools(page).getByTestId("tools-receive-submit").click();
    await tools(page).getByTestId("tools-status").getByText("Received stock for 1 item(s).").waitFor();
    expect((await variantOf(BRAKE_PADS))?.quantity).toBe(45);

    // Merge the twin into the first row after the confirmation that names it.
    await openTab(page, "Merge");
    await tools(page).getByLabel("Duplicate group").selectOption({ label: "Brake Pad Set (2 rows)" });
    await tools(page).getByLabel("No size · qty 45 · 8901234500011").check();
    const confirmed = new Promise<string>((resolve) => {
      page.once("dialog", (dialog) => {
        resolve(dialog.message());
        void dialog.accept();
      });
    });
    await tools(page).getByTestId("tools-merge-submit").click();
    expect(await confirmed).toContain("Permanently merge 1 duplicate row(s) into the kept product? This cannot be undone.\n\nRows to delete:\n• Brake Pad Set · No size · qty 6 · =2+3");
    await tools(page).getByTestId("tools-status").getByText("Merged 1 duplicate(s). Combined 6 extra units into stock.").waitFor();
    expect(await variantOf(BRAKE_TWIN)).toBeUndefined();
    expect((await variantOf(BRAKE_PADS))?.quantity).toBe(51);

    // The variant form's Gen: no chart is saved, so the automatic code of the purchase price.
    await page.keyboard.press("Escape");
    await tools(page).waitFor({ state: "detached" });
    await page.locator('[data-testid="product-row"][data-product="Brake Pad Set"]').getByRole("button", { name: "Actions" }).click();
    await page.getByRole("menuitem", { name: "Edit variant" }).click();
    const edit = page.getByTestId("edit-variant-dialog");
    await edit.getByLabel("Purchase cost ₹").fill("980");
    await edit.getByTestId("variant-cost-code-gen").click();
    await expect(edit.getByLabel("Cost code").inputValue()).resolves.toBe(autoCostCode(980));
  });
});
