// The invoice history and the bill page in Chromium against the stub server,
// with the fake shell: an owner finds a bill, downloads its PDF and
// spreadsheet, reprints a duplicate to the receipt printer, takes part of it
// back, exchanges another part, and deletes a bill with the minute's undo; a
// cashier sees only their own bills and cannot delete.
import { BarcodeFormat } from "@zxing/library";
import ExcelJS from "exceljs";
import { readFile } from "node:fs/promises";
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, inject, it } from "vitest";

import { decodeRasterStream } from "@/tests/support/escpos-raster";
import { readPdf } from "@/tests/support/pdf-reader";

import { ownerPage } from "./bill-page";
import { fakeShellCalls, newShellContext, postToStub, SHELL_USER_AGENT, useBrowser } from "./browser";
import { readRaster } from "./code-reading";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin, { resetAfter: true });

const HISTORY = `${origin}/shop/b/_/invoices/`;
const RECENT_TAX_BILL = "e0000000-0000-4000-8000-000000000042";
const CASHIER_BILL = "e0000000-0000-4000-8000-000000000043";

beforeEach(async () => {
  await postToStub(origin, "/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
    settings: {
      shop: {
        brandName: "Test Traders",
        invoice: { paperSize: "80mm" },
        printers: { receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter Receipt" } },
        invoiceAdminPolicy: { allowEdit: true, editWindow: 30 },
      },
    },
  });
});

/** The first load of a page of the export takes a few seconds on a busy machine. */
function poll<Value>(read: () => Promise<Value> | Value) {
  return expect.poll(read, { timeout: 20_000 });
}

function billNumbers(page: Page): Promise<string[]> {
  return page.getByTestId("invoice-row").evaluateAll((rows) => rows.map((row) => row.getAttribute("data-bill") ?? ""));
}

async function download(page: Page, button: string): Promise<Uint8Array> {
  const [file] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: button, exact: true }).click()]);
  return new Uint8Array(await readFile((await file.path())!));
}

async function requestsTo(path: string): Promise<Array<{ method: string; body: unknown }>> {
  const log = (await fetch(`${origin}/__test/requests`).then((response) => response.json())) as {
    data: { requests: Array<{ method: string; path: string; body: unknown }> };
  };
  return log.data.requests.filter((request) => request.path === path);
}

describe("the invoice pages", () => {
  it("lets an owner search, filter, open a bill, download it, send it to the chat app and reprint it", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(HISTORY);
    await poll(() => billNumbers(page)).toEqual(["INV-0043", "INV-0042", "INV-0041", "INV-0040"]);

    await page.getByLabel("Search invoice or customer").fill("gupta");
    await poll(() => billNumbers(page)).toEqual(["INV-0042"]);
    await page.getByLabel("Search invoice or customer").fill("");
    await poll(() => billNumbers(page)).toHaveLength(4);
    await page.getByRole("button", { name: "Sharma Motors · 9876543210" }).click();
    await page.getByText("Filtered by customer").waitFor();
    await poll(() => billNumbers(page)).toEqual(["INV-0041"]);
    await page.getByRole("button", { name: "Clear filter" }).click();
    await poll(() => billNumbers(page)).toHaveLength(4);

    await page.locator('[data-bill="INV-0042"]').getByRole("link", { name: "INV-0042" }).click();
    await poll(() => page.getByTestId("bill-number").textContent()).toBe("INV-0042");
    expect(page.url()).toContain("/invoices/_/");

    const pdf = await readPdf(await download(page, "PDF"));
    expect(pdf.pages).toHaveLength(1);
    expect(pdf.title).toBe("INV-0042");
    expect(pdf.pages[0]!.text).toContain("INV-0042");

    const workbook = new ExcelJS.Workbook();
    await workbook.xlsx.load((await download(page, "Excel")).buffer as ArrayBuffer);
    const sheet = workbook.getWorksheet("Invoice")!;
    expect(sheet.getRow(1).values).toEqual([undefined, "Invoice", "INV-0042"]);
    expect(sheet.getRow(sheet.rowCount).values).toEqual([undefined, "Total", undefined, undefined, 2150]);

    // Without the shop's chat integration the chat app's link opens in a window of its own.
    await chrome.context!.route("https://wa.me/**", (route) => route.fulfill({ status: 200, contentType: "text/plain", body: "chat" }));
    const [chat] = await Promise.all([chrome.context!.waitForEvent("page"), page.getByTestId("whatsapp-action").click()]);
    await chat.waitForLoadState();
    const link = new URL(chat.url());
    expect(`${link.origin}${link.pathname}`).toBe("https://wa.me/919876501234");
    expect(link.searchParams.get("text")).toBe(
      "*Test Traders*\nBill #INV-0042\nCustomer: Gupta Auto Parts\nTotal: ₹2,150\nPayment: CASH\n\nThank you for your purchase!\n\n📎 Invoice PDF (INV-0042.pdf) — please attach it here.",
    );
    await chat.close();
    expect(await page.getByTestId("bill-number").textContent()).toBe("INV-0042");

    await page.getByRole("button", { name: "Duplicate", exact: true }).click();
    await poll(() => fakeShellCalls(page, "print_raw_spooler").then((calls) => calls.length))
      .toBe(1);
    const [job] = await fakeShellCalls(page, "print_raw_spooler");
    expect(job.printerName).toBe("Counter Receipt");
    const raster = decodeRasterStream(new Uint8Array(Buffer.from(String(job.dataBase64), "base64")));
    expect(raster.height).toBeGreaterThan(200);
    expect(readRaster(raster, BarcodeFormat.CODE_128)).toBe("100000000042");

  }, 120_000);

  it("returns 1.5 of 2 and exchanges the rest against a bill, never beyond what remains", async () => {
    const page = await ownerPage(chrome, origin);
    await page.goto(`${origin}/shop/b/_/invoices/_/?nativeId=${RECENT_TAX_BILL}`);
    await poll(() => page.getByTestId("bill-number").textContent()).toBe("INV-0042");
    // 1.5 of the 2 bottles of oil come back; 3 is never offered for the 1 brake pad set.
    await page.getByRole("button", { name: "Return", exact: true }).click();
    const dialog = page.getByTestId("return-dialog");
    await dialog.getByLabel("Qty Brake Pad Set").fill("3");
    expect(await dialog.getByLabel("Qty Brake Pad Set").inputValue()).toBe("1");
    await dialog.getByLabel("Qty Brake Pad Set").fill("");
    await dialog.getByLabel("Qty Engine Oil 1L").fill("1.5");
    await poll(() => dialog.getByTestId("return-running").textContent()).toBe("Returning 1 line worth ₹675");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: /Return only/ }).click();
    await dialog.getByRole("button", { name: "Continue" }).click();
    await poll(() => dialog.getByTestId("settlement").textContent()).toBe("Refund to customer: ₹675");
    await dialog.getByRole("button", { name: "Create return receipt" }).click();
    // The dialog says the return's number and offers its credit note.
    await poll(() => dialog.getByTestId("return-made-number").textContent()).toMatch(/^Receipt RET-\S+$/);
    const returnNumber = (await dialog.getByTestId("return-made-number").textContent())!.replace(/^Receipt /, "");
    await dialog.getByRole("button", { name: "Print credit note" }).click();
    await poll(() => fakeShellCalls(page, "print_raw_spooler").then((calls) => calls.length)).toBe(1);
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
    const panel = page.getByTestId("returns-panel");
    // The desktop writes the return locally first: the bill shows it at once
    // and the outbox carries it to the server.
    await poll(() => panel.textContent()).toMatch(/Returned: .+ × 1\.5/);
    // The refund's tax, as the books post its credit note: 18 % taken out of ₹675, CGST with the odd paisa.
    await poll(() => panel.getByTestId("return-tax").first().textContent()).toBe(
      `Credit note ${returnNumber} · Taxable value ₹572.03 · CGST ₹51.49 · SGST ₹51.48`,
    );

    // The brake pad set is exchanged for a bottle of oil: the customer gets the difference back.
    await page.getByRole("button", { name: "Return", exact: true }).click();
    await dialog.getByLabel("Qty Brake Pad Set").fill("1");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: /Exchange/ }).click();
    await dialog.getByRole("button", { name: "Continue" }).click();
    await poll(() => dialog.getByRole("alert").textContent()).toBe("Add the replacement product to continue");
    await dialog.getByRole("button", { name: /Search products|Pick/ }).first().click();
    await dialog.getByRole("option", { name: /Engine Oil 1L/ }).click();
    await dialog.locator("select").first().selectOption({ index: 1 });
    await poll(() => dialog.getByTestId("replacement-line").count()).toBe(1);
    await dialog.getByRole("button", { name: "Continue" }).click();
    await poll(() => dialog.getByTestId("settlement").textContent()).toBe("Refund to customer: ₹800");
    await dialog.getByRole("button", { name: "Create exchange receipt" }).click();
    await poll(() => dialog.getByTestId("return-made-number").textContent()).toMatch(/^Receipt EX-\S+$/);
    const exchangeNumber = (await dialog.getByTestId("return-made-number").textContent())!.replace(/^Receipt /, "");
    expect(await dialog.getByRole("button", { name: "Print exchange invoice" }).count()).toBe(1);
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
    await poll(() => panel.locator("li").count()).toBe(2);
    // The exchange reads as the dialog said, written here before the server has it
    // (this device never stored the bill: its lines and prices come from the dialog's).
    const exchangeRow = panel.locator("li").filter({ hasText: "Replacement:" });
    const rowLines = () => exchangeRow.locator("p").allTextContents();
    const asTheDialogSaid = [
      "Returned: Brake Pad Set × 1",
      "Replacement: Engine Oil 1L × 1",
      "Refunded ₹800",
      // The goods taken back are credited with their tax, 18 % out of ₹1,250.
      `Credit note ${exchangeNumber} · Taxable value ₹1,059.32 · CGST ₹95.34 · SGST ₹95.34`,
    ];
    // (Its replacement bill's line follows once the server's receipt is here, which may already be.)
    await poll(async () => (await rowLines()).slice(0, asTheDialogSaid.length)).toEqual(asTheDialogSaid);
    const pushed = async () =>
      JSON.stringify((await requestsTo("/api/v1/sync/push")).map((request) => request.body));
    await poll(pushed).toContain('"type":"EXCHANGE"');
    // After the sync the device's record is the server's receipt, and it reads the same.
    const localExchange = () =>
      page.evaluate(
        () =>
          new Promise<unknown>((resolve) => {
            const open = indexedDB.open("tovani-local-shop");
            open.onsuccess = () => {
              const request = open.result.transaction("returns").objectStore("returns").getAll();
              request.onsuccess = () => {
                const rows = request.result.map((row: { data: Record<string, unknown> }) => row.data);
                const exchange = rows.find((row: Record<string, unknown>) => row.type === "EXCHANGE");
                open.result.close();
                resolve(exchange ? { pending: exchange._pendingSync === true, paid: exchange.refundAmountPaise, lines: (exchange.lines as unknown[]).length } : null);
              };
            };
          }),
      );
    await poll(localExchange).toEqual({ pending: false, paid: "80000", lines: 2 });
    await page.reload();
    // The server sold the oil on a bill of its own: the row now also names it, with the oil's tax (18 % out of ₹450).
    await poll(rowLines).toEqual([...asTheDialogSaid, expect.stringMatching(/^Replacement sold on bill \S+ · Taxable value ₹381\.36 · CGST ₹34\.32 · SGST ₹34\.32$/)]);
    const sent = await pushed();
    expect(sent).toContain('"returnQty":1.5');
    expect(sent).toContain(`"shopSaleId":"${RECENT_TAX_BILL}"`);
    expect(sent).toContain('"lineKey":"inv:d0000000-0000-4000-8000-000000000002:450"');
    expect(sent).toContain('"inventoryItemId":"d0000000-0000-4000-8000-000000000002"');
  }, 120_000);

  it("prints a return as its credit note: titled so, numbered with the return, stating the refund", async () => {
    // This shop prints on A4: a bill is the A4 tax invoice, a return's paper is still its credit note.
    await postToStub(origin, "/__test/organization", {
      settings: { shop: { invoice: { paperSize: "A4" }, printers: { receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter Receipt" } } } },
    });
    const page = await ownerPage(chrome, origin);
    await page.goto(`${origin}/shop/b/_/invoices/_/?nativeId=${RECENT_TAX_BILL}`);
    await poll(() => page.getByTestId("bill-number").textContent()).toBe("INV-0042");
    await page.getByRole("button", { name: "Return", exact: true }).click();
    const dialog = page.getByTestId("return-dialog");
    await dialog.getByLabel("Qty Engine Oil 1L").fill("1");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: /Return only/ }).click();
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: "Create return receipt" }).click();
    await poll(() => dialog.getByTestId("return-made-number").textContent()).toMatch(/^Receipt RET-\S+$/);
    const returnNumber = (await dialog.getByTestId("return-made-number").textContent())!.replace(/^Receipt /, "");
    await dialog.getByRole("button", { name: "Print credit note" }).click();
    await poll(() => fakeShellCalls(page, "print_pdf_silent").then((calls) => calls.length)).toBe(1);
    const [job] = await fakeShellCalls(page, "print_pdf_silent");
    const pdf = await readPdf(Uint8Array.from(Buffer.from(String(job.pdfBase64), "base64")));
    expect(pdf.title).toBe(returnNumber);
    expect(pdf.pages[0]!.text).toContain(`Credit Note ${returnNumber}`);
    expect(pdf.pages[0]!.text).toContain("Refund Rs. 450.00");
    // From the bill's returns, the same paper again.
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
    const panel = page.getByTestId("returns-panel");
    await poll(() => panel.getByTestId("return-tax").first().textContent()).toBe(`Credit note ${returnNumber} · Taxable value ₹381.36 · CGST ₹34.32 · SGST ₹34.32`);

    // The brake pad set is exchanged for another bottle of oil. The server sells the oil on a bill
    // of its own; once the device has the server's receipt, the exchange invoice names that bill
    // and states the tax the books post for it.
    await page.getByRole("button", { name: "Return", exact: true }).click();
    await dialog.getByLabel("Qty Brake Pad Set").fill("1");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: /Exchange/ }).click();
    await dialog.getByRole("button", { name: /Search products|Pick/ }).first().click();
    await dialog.getByRole("option", { name: /Engine Oil 1L/ }).click();
    await poll(() => dialog.getByTestId("replacement-line").count()).toBe(1);
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: "Create exchange receipt" }).click();
    await poll(() => dialog.getByTestId("return-made-number").textContent()).toMatch(/^Receipt EX-\S+$/);
    const exchangeNumber = (await dialog.getByTestId("return-made-number").textContent())!.replace(/^Receipt /, "");
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });
    const exchangeRow = panel.locator("li").filter({ hasText: "Replacement:" });
    await poll(() => exchangeRow.getByTestId("exchange-sale-tax").textContent()).toMatch(/^Replacement sold on bill \S+ · Taxable value ₹[\d,.]+ · CGST ₹[\d.]+ · SGST ₹[\d.]+$/);
    const stated = (await exchangeRow.getByTestId("exchange-sale-tax").textContent())!;
    const replacementBill = stated.replace(/^Replacement sold on bill (\S+) · .*$/, "$1");
    await exchangeRow.getByRole("button", { name: "Print exchange invoice" }).click();
    await poll(() => fakeShellCalls(page, "print_pdf_silent").then((calls) => calls.length)).toBe(2);
    const exchangeJob = (await fakeShellCalls(page, "print_pdf_silent"))[1]!;
    const exchangePdf = await readPdf(Uint8Array.from(Buffer.from(String(exchangeJob.pdfBase64), "base64")));
    const text = exchangePdf.pages[0]!.text;
    expect(text).toContain(`Exchange Invoice ${exchangeNumber}`);
    expect(text).toContain(`Sold on bill ${replacementBill}`);
    // The oil's ₹450 at its 18 %, as the panel states it and the books post its sale.
    expect(stated).toBe(`Replacement sold on bill ${replacementBill} · Taxable value ₹381.36 · CGST ₹34.32 · SGST ₹34.32`);
    expect(text).toContain("Taxable value Rs. 381.36 CGST Rs. 34.32 SGST Rs. 34.32");
  }, 120_000);

  it("deletes bills only after the minute's undo has passed, across a page load", async () => {
    const page = await ownerPage(chrome, origin);
    await page.clock.install();
    await page.goto(HISTORY);
    await poll(() => billNumbers(page)).toHaveLength(4);
    // The two bills of the last 30 days can be picked; the older two cannot.
    expect(await page.getByTestId("invoice-row").locator('button[role="checkbox"]').count()).toBe(2);

    const pick = async () => {
      await page.getByLabel("Bill # INV-0042").click();
      await page.getByRole("button", { name: "Delete permanently" }).click();
      const confirm = page.getByRole("button", { name: "Delete 1 bill" });
      await page.getByPlaceholder("confirm").fill("confirmed");
      expect(await confirm.isDisabled()).toBe(true);
      await page.getByPlaceholder("confirm").fill("Confirm ");
      await confirm.click();
    };

    await pick();
    await page.getByText(/Deleting 1 tax invoice in \d+s — undo to keep/).waitFor();
    await poll(() => billNumbers(page)).toEqual(["INV-0043", "INV-0041", "INV-0040"]);
    await page.getByRole("button", { name: "Undo delete" }).click();
    await poll(() => billNumbers(page)).toHaveLength(4);
    await page.clock.fastForward(61_000);
    expect(await requestsTo("/api/v1/shop/tax-invoices/bulk-delete")).toEqual([]);

    await pick();
    await page.clock.fastForward(20_000);
    // A page load in between: the next page takes the delete up and still offers the undo.
    await page.reload();
    await page.getByRole("button", { name: "Undo delete" }).waitFor();
    await page.clock.fastForward(41_000);
    await expect.poll(async () => (await requestsTo("/api/v1/shop/tax-invoices/bulk-delete")).map((request) => request.body)).toEqual([{ ids: [RECENT_TAX_BILL] }]);
    // The page's own timers (the list's refresh) run only as its clock moves on.
    await poll(async () => {
      await page.clock.runFor(500);
      return billNumbers(page);
    }).toEqual(["INV-0043", "INV-0041", "INV-0040"]);
    await page.clock.fastForward(120_000);
    expect(await requestsTo("/api/v1/shop/tax-invoices/bulk-delete")).toHaveLength(1);
  });

  it("shows a cashier only the bills they ran, and the server refuses them a delete", async () => {
    chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
    const page = await chrome.context.newPage();
    await page.goto(`${origin}/login/`);
    await page.fill('input[name="email"]', "cashier@testtraders.test");
    await page.fill('input[name="password"]', "stub-password-1");
    // A cashier lands on the till rather than the dashboard.
    await Promise.all([page.waitForURL(/\/shop\//), page.click('button[type="submit"]')]);
    await page.goto(HISTORY);
    await page.getByRole("heading", { name: "My bills" }).waitFor();
    await poll(() => billNumbers(page)).toEqual(["INV-0043"]);
    expect(await page.getByLabel("Search bill number").count()).toBe(1);
    await page.getByTestId("counter-summary").waitFor();
    const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: "cashier@testtraders.test" });
    const refused = await fetch(`${origin}/api/v1/shop/tax-invoices/bulk-delete`, {
      method: "POST",
      headers: {
        Authorization: `Bearer ${accessToken}`,
        "Content-Type": "application/json",
        "X-Organization-Id": "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f",
        "X-Branch-Id": "b1c2d3e4-0001-4000-8000-000000000001",
      },
      body: JSON.stringify({ ids: [CASHIER_BILL] }),
    });
    expect(refused.status).toBe(403);
  });
});
