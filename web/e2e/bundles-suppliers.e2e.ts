// Bundles & labels and Suppliers in the desktop shell (the fake bridge)
// against the stub: serial labels generated and printed on the label printer,
// a batch reprinted from the history and corrected, and the supplier
// directory, a supplier's filtered history, a ledger day and the supplier
// correction of a fresh bundle.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { fakeShellCalls, postToStub, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin);

const OWNER_EMAIL = "owner@testtraders.test";
const FIXTURE_PASSWORD = "stub-password-1";

function poll<Value>(read: () => Promise<Value> | Value) {
  return expect.poll(read, { timeout: 20_000 });
}

async function ownerOn(path: string, labelPrinterName: string | null = "Godown Labels"): Promise<Page> {
  await postToStub(origin, "/__test/wholesale-bundles", { packaging: { bundleSuppliersEnabled: true, bundlePackedByEnabled: true } });
  const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
  // The godown's label printer on this device: TSPL through the spooler.
  await page.evaluate((printerName) => {
    window.localStorage.setItem(
      "orvane.printer.directConfig",
      JSON.stringify({
        receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter Receipt", port: 9100, autoCut: true, openCashDrawer: false, browserWhenQr: false, matchPreview: false },
        label: { mode: "direct", language: "TSPL", connection: "windows_spooler", ...(printerName ? { printerName } : {}), port: 9100 },
      }),
    );
  }, labelPrinterName);
  await page.goto(`${origin}${path}`);
  return page;
}

async function labelJobs(page: Page): Promise<string[]> {
  const calls = await fakeShellCalls(page, "print_raw_spooler");
  return calls.filter((args) => args.printerName === "Godown Labels").map((args) => Buffer.from(String(args.dataBase64), "base64").toString("latin1"));
}

async function ownerApi<Data>(path: string, init: RequestInit = {}): Promise<Data> {
  const tokens = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: OWNER_EMAIL });
  const response = await fetch(`${origin}${path}`, {
    ...init,
    headers: { Authorization: `Bearer ${tokens.accessToken}`, "X-Organization-Id": "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f", "Content-Type": "application/json" },
  });
  return ((await response.json()) as { data: Data }).data;
}

describe("bundles & labels", () => {
  it("generates and prints serial labels, reprints a batch from the history and edits it", async () => {
    const page = await ownerOn("/warehouse/packaging/");
    await page.getByRole("heading", { name: "Bundles & labels" }).waitFor();
    await page.getByLabel("Product", { exact: true }).selectOption({ label: "Brake Pad Set" });
    await poll(() => page.getByTestId("preview-code").textContent()).toBe("Scan: BPS-100-010-048291");
    await page.getByLabel("How many labels").fill("3");
    await page.getByLabel("Supplier (optional)").selectOption({ label: "Kaveri Spares" });

    await page.getByRole("button", { name: "Generate & print · 3 labels" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Print", exact: true }).click();
    await poll(() => page.getByTestId("packaging-notice").textContent()).toBe("Generated and sent 3 serial labels to print. Saved in label history.");
    const [printed] = await labelJobs(page);
    const serials = [...(printed ?? "").matchAll(/BARCODE [^\n]*"(\d{5,})"/g)].map((match) => match[1]);
    expect(new Set(serials).size).toBe(3);
    expect(printed).toContain("BRAKE PAD SET");

    const history = await ownerApi<{ bundles: Array<{ bundleCode: string; supplierName: string | null; batchNo: string | null; labelMeta: unknown }> }>("/api/v1/wholesale/bundles?take=300&hours=24");
    const made = history.bundles.filter((bundle) => serials.includes(bundle.bundleCode));
    expect(made.map((bundle) => bundle.supplierName)).toEqual(["Kaveri Spares", "Kaveri Spares", "Kaveri Spares"]);

    const newest = page.getByTestId("bundle-batch").first();
    await newest.getByRole("button", { name: "Use this batch" }).click();
    await poll(() => page.getByTestId("packaging-notice").textContent()).toBe("3 saved labels ready to reprint.");
    await page.getByRole("button", { name: "Reprint last batch" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Print", exact: true }).click();
    await poll(() => page.getByTestId("packaging-notice").textContent()).toBe("Sent 3 labels to print (reprint).");
    await poll(async () => (await labelJobs(page)).length).toBe(2);

    await newest.getByRole("button", { name: "Edit batch" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Batch / lot no. (not on sticker)").fill("LOT-7");
    await dialog.getByLabel("M.R.P (reprint & records)").fill("199.90");
    await dialog.getByLabel("₹ whole bundle (BOX)").check();
    await dialog.getByRole("button", { name: "Save" }).click();
    await poll(() => page.getByTestId("packaging-notice").textContent()).toBe("Batch details updated.");
    const edited = await ownerApi<{ bundles: Array<{ bundleCode: string; batchNo: string | null; labelMeta: unknown }> }>("/api/v1/wholesale/bundles?take=300&hours=24");
    const batch = edited.bundles.filter((bundle) => serials.includes(bundle.bundleCode));
    expect(batch.map((bundle) => bundle.batchNo)).toEqual(["LOT-7", "LOT-7", "LOT-7"]);
    expect(batch[0]?.labelMeta).toEqual({ mrpPaisePerPc: "1999", mrpInputMode: "per_bundle" });
  });
});

describe("bundle labels on a device without a label printer named", () => {
  it("shows the whole label without print advice, and asks for the label printer before generating", async () => {
    const page = await ownerOn("/warehouse/packaging/", null);
    await page.getByRole("heading", { name: "Bundles & labels" }).waitFor();
    await page.getByLabel("Product", { exact: true }).selectOption({ label: "Brake Pad Set" });
    await poll(() => page.getByTestId("preview-code").textContent()).toBe("Scan: BPS-100-010-048291");
    // Looked at, as a user would: the browser may not lay out a framed page that
    // is off screen, and the page may still grow above the preview as lists load.
    const preview = page.frameLocator('[data-testid="label-html-preview"] iframe');
    await expect
      .poll(async () => {
        await page.getByTestId("label-html-preview").scrollIntoViewIfNeeded();
        return preview.locator(".row").first().isVisible();
      }, { timeout: 30_000 })
      .toBe(true);
    expect(await preview.locator(".print-hint").count()).toBe(0);
    // The frame is sized to its page once the label has loaded; what counts is where it settles.
    const overflow = () => preview.locator("html").evaluate((html) => ({ wide: html.scrollWidth > window.innerWidth, tall: html.scrollHeight > window.innerHeight }));
    await expect.poll(overflow, { timeout: 10_000 }).toEqual({ wide: false, tall: false });

    // A PC that has printed no batch says so before it asks for a printer.
    await page.getByRole("button", { name: "Reprint last batch" }).click();
    await poll(() => page.getByTestId("packaging-notice").textContent()).toBe("No batch yet — use Generate & print first, or pick a batch from history.");
    expect(await page.getByRole("dialog").count()).toBe(0);

    const bundleCount = async () => (await ownerApi<{ bundles: unknown[] }>("/api/v1/wholesale/bundles?take=300&hours=24")).bundles.length;
    const before = await bundleCount();
    await page.getByLabel("How many labels").fill("2");
    await page.getByRole("button", { name: "Generate & print · 2 labels" }).click();
    const ask = page.getByRole("dialog");
    await ask.getByRole("heading", { name: "Choose the label printer" }).waitFor();
    // Nothing is generated or sent before the printer is named.
    expect(await labelJobs(page)).toEqual([]);
    expect(await bundleCount()).toBe(before);
    await ask.getByLabel("Label printer").selectOption("Godown Labels");
    await ask.getByRole("button", { name: "Use this printer" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Print", exact: true }).click();
    await poll(() => page.getByTestId("packaging-notice").textContent()).toBe("Generated and sent 2 serial labels to print. Saved in label history.");
    await poll(async () => (await labelJobs(page)).length).toBe(1);
    const spooled = (await fakeShellCalls(page, "print_raw_spooler")).map((args) => args.printerName);
    expect(spooled).toEqual(["Godown Labels"]);
  });
});

describe("suppliers", () => {
  it("adds, edits and deletes a supplier, and filters a supplier's history", async () => {
    const page = await ownerOn("/warehouse/suppliers/");
    await page.getByRole("heading", { name: "Suppliers", exact: true }).waitFor();
    await poll(() => page.getByTestId("directory-size").textContent()).toBe("2");

    await page.getByRole("button", { name: "Add supplier" }).click();
    let dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Save" }).click();
    await poll(() => dialog.getByRole("alert").textContent()).toBe("Please fill in supplier name");
    await dialog.getByLabel("Name").fill("Road Runner Traders");
    await dialog.getByLabel("Phone").fill("9876543210");
    await dialog.getByRole("button", { name: "Save" }).click();
    await page.getByText("Supplier added", { exact: true }).waitFor();
    await poll(() => page.getByTestId("directory-size").textContent()).toBe("3");

    await page.getByRole("button", { name: "Edit Road Runner Traders" }).click();
    dialog = page.getByRole("dialog");
    await dialog.getByLabel("Notes").fill("Cash only");
    await dialog.getByRole("button", { name: "Save" }).click();
    await page.getByText("Supplier updated", { exact: true }).waitFor();

    expect(await page.getByRole("button", { name: "Delete Mehta Brake Works" }).isDisabled()).toBe(true);
    await page.getByRole("button", { name: "Delete Road Runner Traders" }).click();
    dialog = page.getByRole("dialog");
    const remove = dialog.getByRole("button", { name: "Delete", exact: true });
    expect(await remove.isDisabled()).toBe(true);
    await dialog.getByLabel("Type the supplier name to confirm you mean to delete it").fill("Road Runner Traders");
    await remove.click();
    await page.getByText("Supplier removed", { exact: true }).waitFor();
    await poll(() => page.getByTestId("directory-size").textContent()).toBe("2");

    await page.getByPlaceholder("Search product name or SKU…").fill("spark");
    await poll(() => page.getByTestId("supplier-table").locator("tbody tr").count()).toBe(1);
    await page.getByPlaceholder("Search product name or SKU…").fill("");
    await page.getByTestId("supplier-table").getByText("Mehta Brake Works").click();
    const view = page.getByTestId("supplier-view");
    await poll(() => view.getByTestId("supplier-bundle-row").count()).toBe(3);
    await view.getByLabel("Dates").selectOption({ label: "5 days" });
    await view.getByLabel("Product").fill("spark plug");
    await poll(() => view.getByTestId("history-caption").textContent()).toContain("1 of 3 label(s) · Print or received date · Last 5 days · Product “spark plug”");
  });

  it("drills into a ledger day and changes the supplier of a fresh bundle, but not of an aged one", async () => {
    const page = await ownerOn("/warehouse/suppliers/");
    await page.getByRole("tab", { name: "Ledger" }).click();
    const table = page.getByTestId("ledger-table");
    await table.getByRole("button", { name: "View" }).first().waitFor();
    await table.getByRole("button", { name: "View" }).first().click();
    const day = page.getByTestId("ledger-day");
    await day.getByText("10001").waitFor();
    await day.getByRole("button", { name: "Edit" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Supplier (optional)").selectOption({ label: "Kaveri Spares" });
    await dialog.getByRole("button", { name: "Save supplier" }).click();
    await day.getByText("No bundles for this day and supplier.").waitFor();
    const lookup = await ownerApi<{ bundle: { supplierName: string } }>("/api/v1/wholesale/lookup?code=10001");
    expect(lookup.bundle.supplierName).toBe("Kaveri Spares");

    // The bundle printed 30 hours ago shows no way to change it.
    await page.getByRole("tab", { name: "Directory" }).click();
    await page.getByTestId("supplier-table").getByText("Mehta Brake Works").click();
    const aged = page.getByTestId("supplier-view").getByTestId("supplier-bundle-row").filter({ hasText: "10002" });
    await aged.waitFor();
    expect(await aged.getByRole("button", { name: "Change" }).count()).toBe(0);
    expect(await aged.getByRole("checkbox").count()).toBe(0);
  });
});
