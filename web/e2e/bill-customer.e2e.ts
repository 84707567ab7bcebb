// The customer on the bill in Chromium against the stub server: a saved
// customer's mobile links them (name, GSTIN, benefits), another mobile lets
// them go again with their name and GSTIN.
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
});
