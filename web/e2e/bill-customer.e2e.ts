// The customer on the bill in Chromium against the stub server: a saved
// customer's mobile links them (name, GSTIN, benefits), another mobile lets
// them go again with their name and GSTIN; Save & print pressed while the
// mobile is still being looked up prints and saves that customer.
import { beforeEach, describe, expect, inject, it } from "vitest";

import { openBillPage } from "./bill-page";
import { postToStub, useBrowser } from "./browser";

const origin = inject("stubOrigin");

// The lookup waits 350 ms after the last key; a busy machine adds to that.
const POLL = { timeout: 10_000 };

const chrome = useBrowser(origin, { resetAfter: true });
beforeEach(async () => {
  await postToStub(origin, "/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, shop_membership: true, shop_loyalty: true, shop_wallet: true, shop_gift_cards: true },
  });
});

describe("customer on the bill", () => {
  it("links the saved customer of a typed mobile and lets them go when another mobile is typed", async () => {
    const page = await openBillPage(chrome, origin, "full");
    const name = page.getByLabel("Customer name", { exact: true });
    const phone = page.getByLabel("Mobile number", { exact: true });
    const gstin = page.getByLabel("Customer GSTIN", { exact: true });

    await phone.pressSequentially("9123456780");
    await expect.poll(() => name.inputValue(), POLL).toBe("Kiran Rao");
    expect(await gstin.inputValue()).toBe("29ABCDE1234F1Z5");
    expect(await page.getByLabel("Billing address", { exact: true }).inputValue()).toBe("12 MG Road, Bengaluru");
    expect(await page.getByTestId("bill-customer-linked").textContent()).toBe("Linked: Kiran Rao");
    const panel = page.getByTestId("engagement-panel");
    await expect.poll(() => panel.textContent(), POLL).toContain("120 pts");
    expect(await panel.textContent()).toContain("1 gift card");
    await expect.poll(() => page.getByTestId("membership-panel").textContent(), POLL).toContain("Yearly member #1001");

    await phone.fill("9000000001");
    await expect.poll(() => name.inputValue(), POLL).toBe("");
    expect(await gstin.inputValue()).toBe("");
    expect(await page.getByTestId("bill-customer-linked").count()).toBe(0);
    expect(await panel.count()).toBe(0);
    // Nobody has that number: the cashier is taken to the name field.
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label")), POLL).toBe("Customer name");

    const log = (await (await fetch(`${origin}/__test/requests`)).json()) as { data: { requests: { path: string; query: string }[] } };
    const requests = log.data.requests;
    const lookups = requests.filter((request) => request.path === "/api/v1/shop/customers/lookup").map((request) => request.query);
    expect(lookups).toEqual(["?phone=9123456780", "?phone=9000000001"]);
  });

  it("prints and saves the customer of a mobile still being looked up when Save & print is pressed", async () => {
    // A shop in Maharashtra on A4; Kiran Rao is registered in Karnataka. The lookup answers 3 s late.
    await postToStub(origin, "/__test/organization", {
      settings: {
        shop: {
          brandName: "Test Traders",
          invoice: { paperSize: "A4", gstin: "27ABCDE1234F1Z0", defaultTaxRatePercent: 18 },
          printers: { receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter Receipt" } },
        },
      },
    });
    await postToStub(origin, "/__test/faults", { method: "GET", path: "/api/v1/shop/customers/lookup", delayMs: 3_000 });
    const page = await openBillPage(chrome, origin, "full");
    // Every A4 form the page draws off screen for a print is kept, across the move to the saved bill's page.
    await page.evaluate(() => {
      new MutationObserver(() => {
        const mount = document.getElementById("thermal-receipt-capture-mount");
        const form = mount?.querySelector(".gst-a4-invoice-root");
        if (!form?.textContent) return;
        const kept = JSON.parse(sessionStorage.getItem("test.printedForms") ?? "[]") as string[];
        if (!kept.includes(form.textContent)) sessionStorage.setItem("test.printedForms", JSON.stringify([...kept, form.textContent]));
      }).observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    await page.getByLabel("Item name", { exact: true }).fill("Brake Pad Set");
    await page.getByLabel("Price", { exact: true }).fill("1250");
    await page.getByRole("button", { name: "Add item" }).click();
    await page.getByTestId("cart-line").waitFor();
    const rate = page.getByLabel("Tax rate % (fallback)", { exact: true });
    if ((await rate.inputValue()) !== "18") await rate.fill("18");

    await page.getByLabel("Mobile number", { exact: true }).pressSequentially("9123456780");
    await page.getByTestId("billing-save-print").click();
    // The press waits for the lookup: nothing is saved as a walk-in meanwhile.
    await expect.poll(() => page.getByTestId("billing-alert").textContent(), POLL).toBe("Looking up the customer for this mobile…");

    // The full view prints the saved bill and opens its page.
    await expect.poll(() => page.getByTestId("bill-number").textContent().catch(() => null), { timeout: 30_000 }).toMatch(/\S/);
    const billNumber = (await page.getByTestId("bill-number").textContent())!;
    const forms = (await page.evaluate(() => JSON.parse(sessionStorage.getItem("test.printedForms") ?? "[]"))) as string[];
    const printed = forms.find((text) => text.includes(billNumber));
    expect(printed, "the printed A4 form").toBeDefined();
    expect(printed).toContain("Kiran Rao");
    expect(printed).toContain("29ABCDE1234F1Z5");
    expect(printed).toContain("State (29) — Karnataka");
    expect(printed).toContain("Add : IGST");
    expect(printed).not.toContain("Walk-in Customer");
    expect(printed).not.toContain("Add : CGST");

    // The record the server gets names the same customer, GSTIN and tax.
    const sent = async () => {
      const log = (await (await fetch(`${origin}/__test/requests`)).json()) as { data: { requests: { method: string; path: string; body: unknown }[] } };
      return log.data.requests
        .filter((request) => request.method === "POST" && (request.path === "/api/v1/shop/tax-invoices" || request.path === "/api/v1/sync/push"))
        .map((request) => JSON.stringify(request.body))
        .find((body) => body.includes("Brake Pad Set"));
    };
    await expect.poll(sent, { timeout: 30_000 }).toBeDefined();
    const body = (await sent())!;
    expect(body).toContain('"customerId":"');
    expect(body).toContain('"customerGstin":"29ABCDE1234F1Z5"');
    expect(body).toContain('"placeOfSupply":"29"');
    expect(body).toContain('"igstRupees":225');
    expect(body).toContain('"cgstRupees":0');
  }, 120_000);
});
