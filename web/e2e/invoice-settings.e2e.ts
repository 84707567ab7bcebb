// The invoice settings page in Chromium against the stub server with the fake
// shell: the owner's edits reach the live preview and are saved in order, the
// printers card lists the shell's printers and its tests reach the shell with
// the expected bytes, the card machine shows for shops only, and a cashier
// who heads the branch may set only the retail series' next number; the stub
// refuses direct saves from everybody but a manager.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { newShellContext, postToStub, SHELL_USER_AGENT, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");

const OWNER_EMAIL = "owner@testtraders.test";
const CASHIER_EMAIL = "cashier@testtraders.test";
const PARTNER_EMAIL = "partner@testtraders.test";
const PASSWORD = "stub-password-1";
const TEST_TRADERS_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const MERCHANT_KEY = "mk-live-settings-5521";
const SETTINGS_PAGE = `${origin}/shop/b/_/invoices/settings/`;

const chrome = useBrowser(origin);

interface LoggedRequest {
  method: string;
  path: string;
  body: unknown;
}

interface ShellCall {
  command: string;
  args: Record<string, unknown>;
}

async function requests(): Promise<LoggedRequest[]> {
  const answer = (await fetch(`${origin}/__test/requests`).then((response) => response.json())) as { data: { requests: LoggedRequest[] } };
  return answer.data.requests;
}

async function clearRequests(): Promise<void> {
  await fetch(`${origin}/__test/requests`, { method: "DELETE" });
}

function writes(log: readonly LoggedRequest[]): string[] {
  return log.filter((request) => request.method !== "GET" && request.method !== "OPTIONS").map((request) => `${request.method} ${request.path}`);
}

async function openSettings(email = OWNER_EMAIL): Promise<Page> {
  const page = await signedInShellPage(chrome, origin, email, PASSWORD);
  await page.goto(SETTINGS_PAGE);
  await page.getByRole("heading", { name: "Tax invoice settings" }).waitFor();
  return page;
}

/** Retail bills opened on this device, as the Developer Mode unlock leaves them. */
async function unlockRetail(page: Page): Promise<void> {
  await page.evaluate((organizationId) => {
    sessionStorage.setItem(`tovani:dev-mode:${organizationId}`, JSON.stringify({ code: "e2e", expiresAt: Date.now() + 3_600_000 }));
  }, TEST_TRADERS_ID);
}

async function openTab(page: Page, name: string): Promise<void> {
  await page.getByRole("tab", { name }).click();
}

async function shellCalls(page: Page, command: string): Promise<ShellCall[]> {
  const calls = (await page.evaluate(() => (window as unknown as { __fakeShell: { calls(): unknown } }).__fakeShell.calls())) as ShellCall[];
  return calls.filter((call) => call.command === command);
}

function bytesOf(call: ShellCall | undefined): string {
  return Buffer.from(String(call?.args.dataBase64 ?? ""), "base64").toString("latin1");
}

async function toast(page: Page, text: string): Promise<void> {
  await page.getByText(text, { exact: true }).first().waitFor();
}

describe("the invoice settings page", () => {
  it("previews the owner's edits, switches kinds and saves in order, the device copy of the printers written after", async () => {
    const page = await openSettings();
    const preview = page.getByTestId("invoice-settings-preview");
    await page.getByLabel("Display name").fill("Sharma Fabrics House");
    await expect.poll(() => preview.textContent()).toContain("Sharma Fabrics House");
    await page.getByLabel("Your GSTIN").fill("27AAPFU0939F1Z");
    await page.getByRole("button", { name: "Save settings" }).click();
    await page.getByText("GSTIN must be exactly 15 characters (you entered 14)").waitFor();
    expect(writes(await requests()).filter((line) => line.includes("/settings"))).toEqual([]);

    await page.getByLabel("Your GSTIN").fill("27AAPFU0939F1ZV");
    await clearRequests();
    await page.getByRole("button", { name: "Save settings" }).click();
    await toast(page, "Tax invoice settings saved");
    const saveLog = writes(await requests());
    expect(saveLog.slice(0, 2)).toEqual(["PATCH /api/v1/shop/tax-invoices/settings", "PATCH /api/v1/wholesale/settings/invoice"]);
    const deviceCopy = await page.evaluate(() => localStorage.getItem("orvane.printer.directConfig"));
    expect(JSON.parse(deviceCopy ?? "null")).toMatchObject({ receipt: { mode: "auto" }, label: { language: "TSPL" } });

    // Without retail bills on this device the retail page leads back to the tax one.
    await page.goto(`${SETTINGS_PAGE}retail/`);
    await page.waitForURL(/\/invoices\/settings\/(index\.html)?$/);
    await page.getByRole("heading", { name: "Tax invoice settings" }).waitFor();
    await unlockRetail(page);
    await page.getByTestId("invoice-kind-switch").click();
    await page.getByRole("heading", { name: "Retail invoice settings" }).waitFor();
    expect(await page.getByLabel("Header title").inputValue()).toBe("Retail Bill · Bill of Supply");
    await page.getByTestId("invoice-kind-switch").click();
    await page.getByRole("heading", { name: "Tax invoice settings" }).waitFor();
    expect(await page.getByLabel("Display name").inputValue()).toBe("Sharma Fabrics House");

    // On "Invoice & checkout" the checkout rules go first.
    await openTab(page, "Invoice & checkout");
    await page.getByRole("switch", { name: "Phone number mandatory" }).click();
    await clearRequests();
    await page.getByRole("button", { name: "Save settings" }).click();
    await toast(page, "Invoice & checkout settings saved");
    expect(writes(await requests()).slice(0, 2)).toEqual(["PATCH /api/v1/shop/checkout-settings", "PATCH /api/v1/shop/tax-invoices/settings"]);
  });

  it("stops a save at the step that failed, reports no success and keeps the edits", async () => {
    const page = await openSettings();
    await page.getByLabel("Your GSTIN").fill("27AAPFU0939F1ZV");
    await page.getByLabel("Display name").fill("Kept Name");
    await postToStub(origin, "/__test/faults", { method: "PATCH", path: "/api/v1/wholesale/settings/invoice", status: 500, times: 1 });
    await clearRequests();
    await page.getByRole("button", { name: "Save settings" }).click();
    await page.getByText(/^Invoice settings saved, but saving the GST A4 columns failed: /).waitFor();
    expect(await page.getByText("Tax invoice settings saved", { exact: true }).count()).toBe(0);
    expect(await page.getByLabel("Display name").inputValue()).toBe("Kept Name");
    expect(writes(await requests()).slice(0, 2)).toEqual(["PATCH /api/v1/shop/tax-invoices/settings", "PATCH /api/v1/wholesale/settings/invoice"]);

    // A failed checkout save stops the sequence before the settings are sent.
    await page.getByRole("button", { name: "Save settings" }).click();
    await toast(page, "Tax invoice settings saved");
    await openTab(page, "Invoice & checkout");
    await page.getByRole("switch", { name: "Collect billing address" }).click();
    await postToStub(origin, "/__test/faults", { method: "PATCH", path: "/api/v1/shop/checkout-settings", status: 500, times: 1 });
    await clearRequests();
    await page.getByRole("button", { name: "Save settings" }).click();
    await page.getByText("Could not save checkout settings").waitFor();
    expect(writes(await requests())).toEqual(["PATCH /api/v1/shop/checkout-settings"]);
    expect(await page.getByRole("switch", { name: "Collect billing address" }).getAttribute("aria-checked")).toBe("true");
  });

  it("lists the shell's printers on Refresh and sends each test to the shell with the expected bytes", async () => {
    await postToStub(origin, "/__test/shop-settings", { shop: { fargoCardPrintEnabled: true } });
    const page = await openSettings();
    await openTab(page, "Printing");
    await page.getByRole("button", { name: "Refresh" }).click();
    const receiptPrinter = page.getByLabel("Printer (this device)", { exact: true });
    await expect.poll(() => receiptPrinter.locator("option").allTextContents()).toEqual([
      "System default (automatic)",
      "Counter Receipt (default)",
      "Godown Labels",
    ]);

    await page.getByRole("button", { name: "Test receipt" }).click();
    await toast(page, "Test receipt sent");
    await page.getByRole("button", { name: "Test label" }).click();
    await toast(page, "Test label sent");
    await page.getByLabel("Card printer name (this device)").selectOption("Godown Labels");
    await page.getByRole("button", { name: "Test card badge" }).click();
    await toast(page, "Test card sent");

    const [receipt, label, card] = await shellCalls(page, "print_raw_spooler");
    expect(receipt?.args.printerName).toBe("Counter Receipt");
    const receiptText = bytesOf(receipt);
    // 48 columns: the tax kind prints on A4, so the roll is the 80 mm default.
    expect(receiptText).toContain("\x1bE\x01Test Traders\n\x1bE\x00TEST RECEIPT\n");
    expect(receiptText).toContain(`TOTAL${" ".repeat(48 - 13)}Rs.35.00`);
    expect(receiptText.endsWith("\x1dV\x01")).toBe(true);
    expect(label?.args.printerName).toBe("Counter Receipt");
    expect(bytesOf(label)).toMatch(/^SIZE[\s\S]*Test Traders[\s\S]*PRINT/);
    expect(card?.args.printerName).toBe("Godown Labels");
    expect(bytesOf(card)).toContain('"STAFF-TEST-001"');
  });

  it("shows the card machine to a shop and not to a wholesaler", async () => {
    let page = await openSettings();
    expect(await page.getByRole("tab", { name: "Card machine" }).count()).toBe(0);
    await chrome.context?.close();
    await postToStub(origin, "/__test/organization", { businessType: "SHOPKEEPER" });
    page = await openSettings();
    await page.getByLabel("Your GSTIN").fill("27AAPFU0939F1ZV");
    // Saved first: with unsaved edits a tab change would ask what to do with them.
    await page.getByRole("button", { name: "Save settings" }).click();
    await toast(page, "Tax invoice settings saved");
    await openTab(page, "Card machine");
    await page.getByRole("button", { name: "Paytm EDC" }).click();
    await page.fill('input[name="mid"]', "MID-TT-01");
    await page.fill('input[name="clientId"]', "POS-TT");
    await page.fill('input[name="merchantKey"]', MERCHANT_KEY);
    await clearRequests();
    await page.getByRole("button", { name: "Save settings" }).click();
    // The typed key went out in the save only: the field is empty and nothing on the page keeps it.
    await expect.poll(() => page.getAttribute('input[name="merchantKey"]', "placeholder")).toBe("********");
    expect(await page.inputValue('input[name="merchantKey"]')).toBe("");
    const kept = await page.evaluate(() => JSON.stringify([{ ...localStorage }, { ...sessionStorage }]));
    expect(kept).not.toContain(MERCHANT_KEY);

    // Saved again without retyping, the stored key travels as the mask.
    await page.fill('input[name="terminalId"]', "TID-7");
    await page.getByRole("button", { name: "Save settings" }).click();
    const taxSaves = async () =>
      (await requests()).filter((request) => request.method === "PATCH" && request.path === "/api/v1/shop/tax-invoices/settings");
    await expect.poll(async () => (await taxSaves()).length).toBe(2);
    const saves = (await requests()).filter((request) => request.method === "PATCH" && request.path === "/api/v1/shop/tax-invoices/settings");
    expect(saves.map((request) => (request.body as { invoice: { paymentTerminal: unknown } }).invoice.paymentTerminal)).toEqual([
      expect.objectContaining({ provider: "paytm", merchantKey: "[redacted]", mid: "MID-TT-01" }),
      expect.objectContaining({ provider: "paytm", merchantKey: "[redacted]", hasMerchantKey: true }),
    ]);
    expect(JSON.stringify(await requests())).not.toContain(MERCHANT_KEY);
  });

  it("lets the cashier who heads the branch set the next retail number but not the tax one", async () => {
    chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
    const page = await chrome.context.newPage();
    await page.goto(`${origin}/login/`);
    await page.fill('input[name="email"]', CASHIER_EMAIL);
    await page.fill('input[name="password"]', PASSWORD);
    await Promise.all([page.waitForURL((url) => !url.pathname.startsWith("/login")), page.click('button[type="submit"]')]);
    await page.goto(SETTINGS_PAGE);
    await page.getByRole("heading", { name: "Tax invoice settings" }).waitFor();
    await page.getByText("Only the owner can change invoice settings.").waitFor();
    expect(await page.getByRole("button", { name: "Save settings" }).isDisabled()).toBe(true);
    expect(await page.getByLabel("Display name").isDisabled()).toBe(true);

    await openTab(page, "Bill numbering");
    expect(await page.getByRole("button", { name: "Set", exact: true }).isDisabled()).toBe(true);

    await unlockRetail(page);
    await page.getByTestId("invoice-kind-switch").click();
    await page.getByRole("heading", { name: "Retail invoice settings" }).waitFor();
    await openTab(page, "Bill numbering");
    await page.getByText("Tax bill numbering can only be changed by the owner.", { exact: false }).waitFor();
    await page.getByLabel("Set next number (retail series)").fill("25");
    await page.getByRole("button", { name: "Set", exact: true }).click();
    await page.getByText("Next retail number set to 25").waitFor();
  });

  it("refuses a partner's and a cashier's direct settings PATCH", async () => {
    for (const email of [PARTNER_EMAIL, CASHIER_EMAIL]) {
      const tokens = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email });
      const response = await fetch(`${origin}/api/v1/shop/tax-invoices/settings`, {
        method: "PATCH",
        headers: {
          "Content-Type": "application/json",
          Authorization: `Bearer ${tokens.accessToken}`,
          "X-Organization-Id": TEST_TRADERS_ID,
          "X-Branch-Id": MAIN_BRANCH,
        },
        body: JSON.stringify({ invoice: { displayName: "Taken over" } }),
      });
      expect(response.status).toBe(403);
    }
  });
});
