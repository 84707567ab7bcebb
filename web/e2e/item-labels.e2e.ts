// Item labels in Chromium as the desktop shell (fake bridge) against the stub,
// with Test Traders made a shop: one item's label from its row and a batch of
// two items and the label page asked to print each reach the shell as one
// label job; the owner saves the label fields as the shop default (a partner's
// refusal is the stub tests', the hidden button the popover's).
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { postToStub, useBrowser } from "./browser";
import { openStockList, OWNER_EMAIL } from "./stock-list";

const origin = inject("stubOrigin");

const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const BRAKE_BARCODE = "8901234500011";
const OIL_BARCODE = "8901234500028";
const ENGINE_OIL = "d0000000-0000-4000-8000-000000000002";

const chrome = useBrowser(origin, { resetAfter: true });

beforeEach(async () => {
  await postToStub(origin, "/__test/organization", { businessType: "SHOPKEEPER" });
});

function openInventory(email: string): Promise<Page> {
  // This device's label printer: a ZPL printer on the spooler.
  return openStockList(chrome, origin, email, (page) =>
    page.evaluate(() => {
      localStorage.setItem(
        "orvane.printer.directConfig",
        JSON.stringify({
          receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter" },
          label: { mode: "direct", language: "ZPL", connection: "windows_spooler", printerName: "Labels" },
        }),
      );
    }),
  );
}

/** The label jobs the shell was asked to print, as ZPL text. */
async function labelJobs(page: Page): Promise<string[]> {
  const calls = await page.evaluate(() => (window as unknown as { __fakeShell: { calls(): Array<{ command: string; args: Record<string, unknown> }> } }).__fakeShell.calls());
  return calls.filter((call) => call.command === "print_raw_spooler").map((call) => Buffer.from(String(call.args.dataBase64), "base64").toString("latin1"));
}

function barcodesOf(zpl: string): string[] {
  return [...zpl.matchAll(/\^B[CE]N[^^]*\^FD([^^]*)\^FS/g)].map((match) => match[1] ?? "");
}

async function waitForJobs(page: Page, count: number): Promise<string[]> {
  await expect.poll(async () => (await labelJobs(page)).length, { timeout: 10_000 }).toBe(count);
  return labelJobs(page);
}

async function pick(page: Page, rowIndex: number, product: string) {
  const row = page.getByTestId("batch-label-row").nth(rowIndex);
  await row.getByRole("button", { name: /Search products|Pick/ }).click();
  await page.getByRole("option", { name: product }).click();
  const select = row.locator("select");
  await expect.poll(async () => select.locator("option").count()).toBeGreaterThan(1);
  const value = await select.locator("option").nth(1).getAttribute("value");
  await select.selectOption(value ?? "");
}

describe("item labels of a shop", () => {
  it("prints one item's label from its row as one job", async () => {
    const page = await openInventory(OWNER_EMAIL);
    await page.locator('[data-testid="product-row"][data-product="Engine Oil 1L"]').getByRole("button", { name: "Print label" }).click();
    const dialog = page.getByTestId("label-dialog");
    await dialog.getByTestId("label-preview").waitFor();
    await dialog.getByRole("button", { name: "5", exact: true }).click();
    await dialog.getByRole("button", { name: "Print 5" }).click();
    await page.getByText("Labels sent to printer").first().waitFor();
    const [job, ...extra] = await waitForJobs(page, 1);
    expect(extra).toEqual([]);
    expect(barcodesOf(job ?? "")).toEqual(Array(5).fill(OIL_BARCODE));
  });

  it("prints from the label page asked with print=1, once", async () => {
    const page = await openInventory(OWNER_EMAIL);
    const nativeId = Buffer.from(ENGINE_OIL.replace(/-/g, ""), "hex").toString("base64url");
    await page.goto(`${origin}/shop/b/_/inventory/label/_/?nativeId=${nativeId}&size=full&copies=2&print=1`);
    await page.getByText("2 copies — one label per sticker sheet").waitFor();
    const [job] = await waitForJobs(page, 1);
    expect(barcodesOf(job ?? "")).toEqual([OIL_BARCODE, OIL_BARCODE]);
    await page.waitForTimeout(1500);
    expect(await labelJobs(page)).toHaveLength(1);
  });

  it("prints a batch of two items as one job and closes", async () => {
    const page = await openInventory(OWNER_EMAIL);
    await page.getByTestId("inventory-print-barcodes").click();
    const dialog = page.getByTestId("batch-label-dialog");
    await expect(dialog.getByTestId("batch-label-summary").textContent()).resolves.toBe("Add rows above");
    await pick(page, 0, "Brake Pad Set");
    await dialog.getByRole("button", { name: "Add item" }).click();
    await pick(page, 1, "Engine Oil 1L");
    await dialog.getByLabel("Copies 2").fill("2");
    await expect.poll(() => dialog.getByTestId("batch-label-summary").textContent()).toBe("3 labels across 2 items");
    await dialog.getByTestId("batch-label-print").click();
    await page.getByText("3 labels across 2 items.").first().waitFor();
    await dialog.waitFor({ state: "detached" });
    const [job, ...extra] = await waitForJobs(page, 1);
    expect(extra).toEqual([]);
    expect(barcodesOf(job ?? "")).toEqual([BRAKE_BARCODE, OIL_BARCODE, OIL_BARCODE]);
  });

  it("saves the field choices as the shop default for the owner", async () => {
    const page = await openInventory(OWNER_EMAIL);
    await page.getByTestId("inventory-print-barcodes").click();
    await page.getByRole("button", { name: "Label field settings" }).click();
    const settings = page.getByTestId("label-field-settings");
    await settings.getByRole("checkbox", { name: "SKU" }).click();
    await expect(settings.getByTestId("label-field-count").textContent()).resolves.toBe("5 fields enabled for small labels.");
    await settings.getByRole("button", { name: "Save as shop default" }).click();
    await page.getByText("Label defaults saved").first().waitFor();

    const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: OWNER_EMAIL });
    const record = await fetch(`${origin}/api/v1/organizations`, { headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": ORG } });
    const saved = ((await record.json()) as { data: { settings: { shop: { barcodeLabel: { small: Record<string, boolean> } } } } }).data;
    expect(saved.settings.shop.barcodeLabel.small).toMatchObject({ showSku: true, showPrice: true, showColor: false });
  });
});
