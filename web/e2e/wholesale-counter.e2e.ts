// The bill editor in the fixture organisation as delivered (a wholesale
// business, whose stock is the wholesale inventory module; nothing switched on
// behind the UI), in Chromium against the stub server: a counter bill scanned,
// searched, held, resumed and paid by counted cash; and a full-view tax bill
// with a split that follows a discount, a courier shipment, the GST A4
// extras and a staff UPI account's payment QR.
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { CAP, cartLineTexts, fieldScan, MAIN_BRANCH, OWNER_EMAIL, openBillPage, SHIRT } from "./bill-page";
import { postToStub, useBrowser } from "./browser";
import { typeAsScanner } from "./scanner-keys";

const origin = inject("stubOrigin");
const TEST_TRADERS = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const RAVI = "f0000000-0000-4000-8000-000000000001";
const POLL = { timeout: 15_000 };

const chrome = useBrowser(origin, { resetAfter: true });
beforeEach(async () => {
  await postToStub(origin, "/__test/seed", {
    items: [
      { id: "item-shirt", branchId: MAIN_BRANCH, name: "Shirt", productName: "Shirt", sku: "SH-1", barcode: SHIRT, unit: "pcs", sellPaise: 50_000, costPaise: 30_000, quantity: 50, gstRatePercent: 18 },
      { id: "item-cap", branchId: MAIN_BRANCH, name: "Cap", productName: "Cap", sku: "CP-1", barcode: CAP, unit: "pcs", sellPaise: 19_900, costPaise: 10_000, quantity: 9999, gstRatePercent: 18 },
    ],
  });
});

interface LoggedRequest {
  method: string;
  path: string;
  query: string;
  body: unknown;
}

async function requests(): Promise<LoggedRequest[]> {
  const log = (await fetch(`${origin}/__test/requests`).then((answer) => answer.json())) as { data: { requests: LoggedRequest[] } };
  return log.data.requests;
}

/** The sales that reached the server: posted directly, or saved on this device and pushed by the sync. */
async function postedSales(): Promise<Record<string, unknown>[]> {
  const sales: Record<string, unknown>[] = [];
  for (const request of await requests()) {
    if (request.method !== "POST") continue;
    if (request.path === "/api/v1/shop/tax-invoices") sales.push(request.body as Record<string, unknown>);
    if (request.path === "/api/v1/sync/push") {
      for (const item of (request.body as { items: { kind: string; payload: Record<string, unknown> }[] }).items) {
        if (item.kind === "sale.create") sales.push(item.payload);
      }
    }
  }
  return sales;
}

async function ownerCall<Data>(method: string, pathname: string, body?: unknown): Promise<Data> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: OWNER_EMAIL });
  const answer = await fetch(`${origin}${pathname}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": TEST_TRADERS, "X-Branch-Id": MAIN_BRANCH },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(answer.ok).toBe(true);
  return ((await answer.json()) as { data: Data }).data;
}

const alert = async (page: Page) => (await page.getByTestId("billing-alert").allTextContents())[0] ?? null;
const notice = (page: Page) => page.getByTestId("billing-notice").textContent();
const focusedLabel = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null);
const rupees = (text: string | null) => Number((text ?? "").replace(/[^\d.]/g, ""));

describe("a wholesaler's counter", () => {
  it("scans, searches, holds and resumes, then takes counted cash in the dialog and completes the sale", async () => {
    const page = await openBillPage(chrome, origin, "counter");
    // Quick cash off: the cashier counts the cash.
    await page.getByLabel("Quick cash", { exact: true }).uncheck();

    await fieldScan(page, SHIRT);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Shirt x1"]);
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await typeAsScanner(page, `${SHIRT}\n`);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Shirt x2"]);
    // A name rather than a code opens the search; Enter with one product adds it.
    await fieldScan(page, "cap");
    const search = page.getByLabel("Search products by name", { exact: true });
    await page.getByRole("option", { name: "Cap" }).waitFor({ state: "visible" });
    await search.press("Enter");
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Shirt x2", "Cap x1"]);
    await page.getByRole("button", { name: "Increase Cap" }).click();
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Shirt x2", "Cap x2"]);
    await expect.poll(() => focusedLabel(page), POLL).toBe("Scan barcode");
    // The saved customer of a typed mobile.
    await page.getByLabel("Mobile number", { exact: true }).pressSequentially("9876543210");
    await expect.poll(() => page.getByLabel("Customer name", { exact: true }).inputValue(), POLL).toBe("Sharma Motors");

    // Held: the counter is clear and ready for the next scan; resumed: the bill is back.
    await page.getByRole("button", { name: "Hold", exact: true }).click();
    await expect.poll(() => notice(page), POLL).toMatch(/^Hold #1/);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual([]);
    await expect.poll(() => focusedLabel(page), POLL).toBe("Scan barcode");
    await page.getByRole("button", { name: "Resume Hold #1" }).click();
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Shirt x2", "Cap x2"]);
    expect(await page.getByLabel("Customer name", { exact: true }).inputValue()).toBe("Sharma Motors");

    // Switching views: back at the counter the cursor is in the scan field.
    await page.getByRole("button", { name: "Full", exact: true }).click();
    await page.locator('[data-billing-view="full"]').waitFor();
    await page.getByLabel("Customer name", { exact: true }).focus();
    await page.getByRole("button", { name: "Counter", exact: true }).click();
    await expect.poll(() => focusedLabel(page), POLL).toBe("Scan barcode");

    // "CASH · print" opens the cash dialog; short cash is refused there, enough cash completes the sale.
    const due = rupees(await page.getByTestId("billing-amount-due").textContent());
    expect(due).toBeGreaterThan(1000);
    const dialog = page.getByTestId("cash-pay-dialog");
    await expect
      .poll(
        async () => {
          if (!(await dialog.isVisible())) await page.getByRole("button", { name: "CASH · print", exact: true }).click();
          return dialog.isVisible();
        },
        POLL,
      )
      .toBe(true);
    expect(await postedSales()).toHaveLength(0);
    const cash = dialog.getByLabel("Cash received", { exact: true });
    await cash.fill("1000");
    await dialog.getByRole("button", { name: "Take cash & print" }).click();
    await expect.poll(() => dialog.getByTestId("cash-pay-alert").textContent(), POLL).toMatch(/^Cash received is ₹1,000\.00 but ₹[\d,.]+ is due/);
    await dialog.getByRole("button", { name: "₹2,000.00" }).click();
    await expect.poll(() => dialog.getByTestId("cash-pay-change").textContent()).toMatch(/^Change ₹/);
    // Checking offers may hold the first press back; the sale posts once.
    await expect
      .poll(
        async () => {
          const shown = (await notice(page)) ?? "";
          if (!/^Invoice \S+ saved$/.test(shown) && (await dialog.isVisible())) await cash.press("Enter");
          return shown;
        },
        { timeout: 20_000, interval: 700 },
      )
      .toMatch(/^Invoice \S+ saved$/);
    await expect.poll(() => dialog.isVisible()).toBe(false);
    await expect.poll(() => cartLineTexts(page)).toEqual([]);
    await expect.poll(async () => (await postedSales()).length, { timeout: 30_000 }).toBe(1);
    const sales = await postedSales();
    expect(sales[0]).toMatchObject({ paymentMethod: "CASH", paidRupees: 2000, customerName: "Sharma Motors", customerPhone: "9876543210" });
    expect((sales[0]?.items as { name: string; qty: number }[]).map((item) => `${item.name} x${item.qty}`)).toEqual(["Shirt x2", "Cap x2"]);
    expect(await alert(page)).toBeNull();
  }, 120_000);

  it("saves a full-view tax bill whose split follows a discount, with a courier shipment, the A4 extras and the chosen staff UPI account's QR", async () => {
    await ownerCall("POST", "/api/v1/shop/staff-upi", { staffId: RAVI, branchId: null, upiVpa: "ravi@okbank", label: "Ravi main", isDefault: true });
    await ownerCall("POST", "/api/v1/shop/staff-upi", { staffId: RAVI, branchId: null, upiVpa: "ravi.shop@okbank", label: "Ravi shop", isDefault: false });
    const accounts = await ownerCall<{ id: string; upiVpa: string }[]>("GET", `/api/v1/shop/staff-upi?staffId=${RAVI}`);
    const shopAccount = accounts.find((account) => account.upiVpa === "ravi.shop@okbank")?.id;
    expect(shopAccount).toBeTruthy();

    const page = await openBillPage(chrome, origin, "full");
    await fieldScan(page, SHIRT);
    await fieldScan(page, SHIRT);
    await expect.poll(() => cartLineTexts(page), POLL).toEqual(["Shirt x2"]);
    await page.getByLabel("Sales person", { exact: true }).selectOption({ label: "Ravi Kumar" });
    await page.getByLabel("Customer name", { exact: true }).fill("Meena Stores");
    await page.getByLabel("Mobile number", { exact: true }).fill("9000000002");

    // Split: both halves of the amount due, and again after a ₹100 discount.
    const dueText = () => page.getByTestId("billing-amount-due").textContent();
    await expect.poll(dueText, POLL).toBe("₹1,180.00");
    await page.getByLabel("Split cash + UPI", { exact: true }).check();
    const cashPart = page.getByLabel("Cash part", { exact: true });
    const upiPart = page.getByLabel("UPI part", { exact: true });
    expect([await cashPart.inputValue(), await upiPart.inputValue()]).toEqual(["590.00", "590.00"]);
    await page.getByLabel("Discount ₹", { exact: true }).fill("100");
    await expect.poll(dueText, POLL).toBe("₹1,080.00");
    await expect.poll(async () => [await cashPart.inputValue(), await upiPart.inputValue()], POLL).toEqual(["540.00", "540.00"]);

    // The staff member's second UPI account: asked for by id, its QR on the bill.
    const account = page.getByLabel("UPI account", { exact: true });
    await account.waitFor(POLL);
    await account.selectOption(shopAccount ?? "");
    const preview = page.getByTestId("bill-preview");
    // The payment QR with its account's caption, on the receipt or the A4 page the tax bill's paper uses.
    const paymentQr = async () => (await preview.locator("[data-receipt-upi], .inv-qr").allTextContents()).join(" ");
    await expect.poll(paymentQr, POLL).toContain("Ravi shop");
    expect(await preview.locator("[data-receipt-upi] svg, .inv-qr svg").count()).toBeGreaterThan(0);
    const lookups = (await requests()).filter((request) => request.path === "/api/v1/shop/staff-upi" && request.method === "GET").map((request) => request.query);
    expect(lookups.some((query) => query.includes(`staffUpiId=${shopAccount}`) && query.includes(`staffId=${RAVI}`))).toBe(true);

    // The GST A4 extras of a new tax bill.
    await page.getByLabel("GR/RR No.", { exact: true }).fill(" GR-7781 ");
    await page.getByLabel("Transport", { exact: true }).fill("Shree Roadways");
    await page.getByLabel("Vehicle No.", { exact: true }).fill("MH12AB1234");
    await page.getByLabel("Station", { exact: true }).fill("Pune");
    await page.getByLabel("Customer PAN", { exact: true }).fill("abcde1234f");
    await page.getByLabel("Place of supply (state code)", { exact: true }).fill("27");

    // The courier shipment: its own checks first, then its fields on the sale.
    await page.getByLabel("Ship by courier", { exact: true }).check();
    await page.getByLabel("Ship-to address", { exact: true }).fill("4 Station Road, Pune");
    await page.getByLabel("PIN code", { exact: true }).fill("411001");
    await page.getByLabel("Order source", { exact: true }).fill("Phone");
    const save = page.getByTestId("billing-save");
    await expect
      .poll(
        async () => {
          const shown = (await alert(page)) ?? "";
          if (shown !== "Delivery service is required") await save.click();
          return shown;
        },
        { timeout: 20_000, interval: 700 },
      )
      .toBe("Delivery service is required");
    await page.getByLabel("Delivery service", { exact: true }).fill("Surface");
    await page.getByLabel("Courier service", { exact: true }).fill("BlueLine");
    await page.getByLabel("Expected delivery", { exact: true }).fill("2030-05-04");
    await save.click();
    await expect.poll(() => notice(page), POLL).toMatch(/^Invoice \S+ saved$/);

    await expect.poll(async () => (await postedSales()).length, { timeout: 30_000 }).toBe(1);
    const sales = await postedSales();
    const sale = sales[0] ?? {};
    expect(sale).toMatchObject({
      paymentMethod: "UPI",
      totalRupees: 1080,
      splitPayments: [
        { method: "CASH", amountRupees: 540 },
        { method: "UPI", amountRupees: 540 },
      ],
      showUpiQrOnInvoice: true,
      checkoutStaffUpiId: shopAccount,
      staffId: RAVI,
      gstA4Meta: { grRrNo: "GR-7781", transport: "Shree Roadways", vehicleNo: "MH12AB1234", station: "Pune", customerPan: "ABCDE1234F", placeOfSupplyStateCode: "27" },
      courierShipment: {
        enabled: true,
        address: "4 Station Road, Pune",
        pinCode: "411001",
        deliveryService: "Surface",
        orderSource: "Phone",
        courierService: "BlueLine",
      },
    });
    expect((sale.pricingJson as { gstA4Meta?: unknown }).gstA4Meta).toEqual(sale.gstA4Meta);
    expect(new Date(String((sale.courierShipment as { expectedDeliveryAt: string }).expectedDeliveryAt)).getDate()).toBe(4);
  }, 120_000);
});
