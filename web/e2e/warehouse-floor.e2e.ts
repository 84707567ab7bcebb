// The godown's floor round trip in the desktop shell (the fake bridge) against
// the stub: serial labels printed on Bundles & labels are received into stock
// (a second scan says already received and changes nothing), one bundle is
// packed into a slip on the Scan & pack board and traced there, and another goes back to its
// supplier once returns are unlocked with the organisation's PIN; and a
// packer's code checked on the device before it is saved.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { postToStub, signedInShellPage, stubProducts, useBrowser } from "./browser";
import { expectBundleInSlip } from "./trace-checks";
import { BRAKE, OWNER, ownerApi, PASSWORD } from "./warehouse-stub";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin);

const PIN_KEY = "warehouse-supplier-return-pin";
const ROUND_TRIP_TIMEOUT_MS = 120_000;

function poll<Value>(read: () => Promise<Value> | Value) {
  return expect.poll(read, { timeout: 20_000 });
}

const api = ownerApi(origin);

async function brakeStock(): Promise<number> {
  const products = await stubProducts<{ variants: Array<{ id: string; quantity: number }> }>(origin);
  const item = products.flatMap((product) => product.variants).find((variant) => variant.id === BRAKE.id);
  if (!item) throw new Error("fixture brake pads missing");
  return item.quantity;
}

async function printSerials(page: Page, count: number): Promise<string[]> {
  await page.goto(`${origin}/warehouse/packaging/`);
  await page.getByRole("heading", { name: "Bundles & labels" }).waitFor();
  await page.getByLabel("Product", { exact: true }).selectOption({ label: BRAKE.name });
  await poll(() => page.getByTestId("preview-code").textContent()).toContain("BPS-100-010");
  await page.getByLabel("How many labels").fill(String(count));
  await page.getByLabel("Supplier (optional)").selectOption({ label: "Mehta Brake Works" });
  await page.getByRole("button", { name: `Generate & print · ${count} labels` }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Print", exact: true }).click();
  await poll(() => page.getByTestId("packaging-notice").textContent()).toBe(`Generated and sent ${count} serial labels to print. Saved in label history.`);
  const history = await api<{ bundles: Array<{ bundleCode: string; productName: string; status: string }> }>("GET", "/api/v1/wholesale/bundles?take=300&hours=24");
  // The fixture's own pending bundle is older than the two just printed.
  return history.bundles.filter((bundle) => bundle.status === "INCOMPLETE" && bundle.productName === BRAKE.name).slice(0, count).map((bundle) => bundle.bundleCode);
}

async function scanInto(page: Page, placeholder: string, text: string): Promise<void> {
  const field = page.getByPlaceholder(placeholder);
  await field.fill(text);
  await field.press("Enter");
}

describe("the floor round trip", () => {
  it("receives printed labels once, packs one bundle into a slip and returns another to its supplier", async () => {
    await postToStub(origin, "/__test/wholesale-bundles", { packaging: { bundleSuppliersEnabled: true, bundlePackedByEnabled: true } });
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    await page.evaluate(() => {
      window.localStorage.setItem("orvane.warehouse.language", "en");
      window.localStorage.setItem(
        "orvane.printer.directConfig",
        JSON.stringify({
          receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter Receipt", port: 9100, autoCut: true, openCashDrawer: false, browserWhenQr: false, matchPreview: false },
          label: { mode: "direct", language: "TSPL", connection: "windows_spooler", printerName: "Godown Labels", port: 9100 },
        }),
      );
    });

    const serials = await printSerials(page, 2);
    expect(serials).toHaveLength(2);
    const [packed, returned] = serials as [string, string];
    const before = await brakeStock();

    // Receiving: both labels in one scan, then the first one again.
    await page.goto(`${origin}/warehouse/receive/`);
    await page.getByRole("heading", { name: "Receive stock" }).waitFor();
    await scanInto(page, "Scan label barcode…", `${packed}, ${returned}`);
    const result = page.getByTestId("receive-result");
    await poll(() => result.textContent()).toContain("Received +1");
    expect(await result.textContent()).toContain(returned);
    expect(await result.textContent()).toContain(`Current stock: ${before + 20}`);
    await page.getByTestId("receive-recent").getByText(`+10 ${packed} · Brake Pad Set · Mehta Brake Works`).waitFor();
    expect(await brakeStock()).toBe(before + 20);

    await scanInto(page, "Scan label barcode…", packed);
    await poll(() => result.textContent()).toContain("Already received");
    expect(await result.textContent()).toContain("Stock was not changed.");
    expect(await brakeStock()).toBe(before + 20);

    // Offline the field is disabled and says why; nothing is sent.
    const receiveCalls: string[] = [];
    page.on("request", (request) => {
      if (request.url().includes("/wholesale/warehouse/receive")) receiveCalls.push(request.url());
    });
    await chrome.context!.setOffline(true);
    await page.getByText("No connection. Receiving stays on the server — scan again when you are online.").waitFor();
    expect(await page.getByPlaceholder("Scan label barcode…").isDisabled()).toBe(true);
    expect(await result.count()).toBe(0);
    await chrome.context!.setOffline(false);
    await poll(() => page.getByPlaceholder("Scan label barcode…").isDisabled()).toBe(false);
    expect(receiveCalls).toHaveLength(0);

    // Packing: the received bundle goes into a slip's pack on the board.
    const slip = await api<{ order: { id: string; orderNumber: string } }>("POST", "/api/v1/wholesale/orders", {
      partyName: "Floor Trip Traders",
      lines: [{ inventoryItemId: BRAKE.id, productName: BRAKE.name, requiredQtyPcs: 10 }],
    });
    await page.goto(`${origin}/warehouse/index.html?order=${encodeURIComponent(slip.order.id)}`);
    await scanInto(page, "Scan bundle barcode", packed);
    await page.getByRole("status").filter({ hasText: /^Added$/ }).waitFor();
    const orders = await api<{ orders: Array<{ id: string; lines: Array<{ packedQtyPcs: number }> }> }>("GET", "/api/v1/wholesale/orders");
    expect(orders.orders.find((order) => order.id === slip.order.id)?.lines[0]?.packedQtyPcs).toBe(10);

    // Tracing: the lookup and the bundle browser find the bundle in that slip, with its packing in the timeline.
    await expectBundleInSlip(page, packed, slip.order.orderNumber);

    // Returning: first-time PIN setup unlocks the session; a packed bundle is refused.
    await page.goto(`${origin}/warehouse/returns/supplier/`);
    await page.getByRole("heading", { name: "Create org return PIN" }).waitFor();
    await page.getByLabel("New PIN (4–6 digits)").fill("2580");
    await page.getByLabel("Confirm PIN").fill("2581");
    await page.getByRole("button", { name: "Create PIN & unlock" }).click();
    await page.getByRole("alert").filter({ hasText: "PIN and confirmation must match" }).waitFor();
    await page.getByLabel("Confirm PIN").fill("2580");
    await page.getByRole("button", { name: "Create PIN & unlock" }).click();
    await page.getByText("Return session unlocked").waitFor();

    // Lock forgets the PIN; unlocking takes it again.
    await page.getByRole("button", { name: "Lock" }).click();
    expect(await page.evaluate((key) => window.sessionStorage.getItem(key), PIN_KEY)).toBeNull();
    await page.getByLabel("PIN", { exact: true }).fill("1111");
    await page.getByRole("button", { name: "Unlock returns" }).click();
    await page.getByRole("alert").filter({ hasText: "Invalid PIN" }).waitFor();
    await page.getByLabel("PIN", { exact: true }).fill("2580");
    await page.getByRole("button", { name: "Unlock returns" }).click();
    await page.getByText("Return session unlocked").waitFor();

    const panel = page.getByTestId("return-result");
    await scanInto(page, "Scan serial…", packed);
    await poll(() => panel.textContent()).toContain("Status: in packaging");
    // The refused code leaves the field, so the next scan is not typed onto it.
    expect(await page.getByPlaceholder("Scan serial…").inputValue()).toBe("");
    await scanInto(page, "Scan serial…", returned);
    await poll(() => panel.textContent()).toContain("Returned to Mehta Brake Works");
    expect(await panel.textContent()).toContain(`10 pcs returned to vendor · On hand now ${before + 10}`);
    expect(await brakeStock()).toBe(before + 10);

    // A received bundle printed without a supplier, with suppliers switched
    // off: the refusal offers the directory, and the choice returns it.
    const bare = await api<{ codes: string[] }>("POST", "/api/v1/wholesale/bundles/generate", { inventoryItemId: BRAKE.id, genericCode: "BPS-100", qtyPerBundle: 10, count: 1 });
    const [bareCode] = bare.codes as [string];
    await api("POST", "/api/v1/wholesale/warehouse/receive", { barcode: bareCode });
    await postToStub(origin, "/__test/wholesale-bundles", { packaging: { bundleSuppliersEnabled: false, bundlePackedByEnabled: true } });
    await page.reload();
    await page.getByText("Return session unlocked").waitFor();
    expect(await page.getByLabel("Supplier (optional override)").count()).toBe(0);
    await scanInto(page, "Scan serial…", bareCode);
    await poll(() => panel.textContent()).toContain("This bundle has no supplier — choose one");
    await page.getByText("Choose the supplier above, then scan the bundle again.").waitFor();
    await page.getByLabel("Supplier to return to").selectOption({ label: "Mehta Brake Works" });
    await scanInto(page, "Scan serial…", bareCode);
    await poll(() => panel.textContent()).toContain("Returned to Mehta Brake Works");
    expect(await brakeStock()).toBe(before + 10);
  }, ROUND_TRIP_TIMEOUT_MS);
});

describe("packers", () => {
  it("checks a pack code on the device and saves it upper-cased", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    await page.goto(`${origin}/warehouse/packers/`);
    await page.getByRole("heading", { name: "Packers" }).waitFor();
    const requests: string[] = [];
    page.on("request", (request) => {
      if (request.method() === "PATCH" && request.url().includes("/api/v1/wholesale/packers/")) requests.push(request.postData() ?? "");
    });
    await page.getByRole("button", { name: "Edit pack code for Suresh Yadav" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Pack code (PKG.BY on label)").fill("pk 1");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.getByRole("alert").filter({ hasText: "Use letters and numbers only" }).waitFor();
    expect(requests).toHaveLength(0);
    await dialog.getByLabel("Pack code (PKG.BY on label)").fill("pk7");
    await dialog.getByRole("button", { name: "Save" }).click();
    // The toast's title; its announcement for screen readers carries the same words.
    await page.getByText("Pack code saved", { exact: true }).waitFor();
    await page.getByRole("row", { name: /Suresh Yadav/ }).getByText("PK7").waitFor();
    expect(requests).toEqual(['{"packerCode":"PK7"}']);
  });
});
