// The GST area in Chromium against the stub: a synced TAX sale is imported
// into the ledger, reaches the GSTR-1 register once the tax register is
// synced, its preparation is built, reviewed and frozen, and the GSTR-1 JSON
// downloads holding the register's totals.
import { readFile } from "node:fs/promises";

import { describe, expect, inject, it } from "vitest";

import { formatPaise } from "@/lib/money/money";

import { billPageUrl, fieldScan, ownerPage } from "./bill-page";
import { postToStub, useBrowser } from "./browser";
import { repeatedReads, stubRequests } from "./local-store";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin, { resetAfter: true });

const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const OIL = "8901000000093";

async function ownerFetch<Data>(path: string, init: RequestInit = {}): Promise<Data> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: "owner@testtraders.test" });
  const response = await fetch(`${origin}${path}`, {
    ...init,
    headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": ORG, "X-Branch-Id": BRANCH, "Content-Type": "application/json" },
  });
  return ((await response.json()) as { data: Data }).data;
}

async function pushTaxSale(id: string): Promise<void> {
  await ownerFetch("/api/v1/sync/push", {
    method: "POST",
    body: JSON.stringify({
      items: [
        {
          id,
          kind: "sale.create",
          payload: {
            clientId: id,
            invoiceKind: "TAX",
            paymentMethod: "UPI",
            totalRupees: 1250,
            items: [{ name: "Brake Pad Set", qty: 1, priceRupees: 1250, inventoryItemId: "d0000000-0000-4000-8000-000000000001" }],
            pricingJson: { subtotalRupees: 1250, taxableRupees: 1059.32, cgstRupees: 95.34, sgstRupees: 95.34, roundOffRupees: 0 },
          },
        },
      ],
    }),
  });
}

type Row = { id: string; taxablePaise: string; cgstPaise: string; sgstPaise: string; invoiceValuePaise: string };

describe("the GST area", () => {
  it("takes a synced TAX sale to the GSTR-1 register, freezes its preparation and downloads the JSON", async () => {
    await pushTaxSale("e2e-gst-sale");
    const page = await ownerPage(chrome, origin);
    page.on("dialog", (dialog) => void dialog.accept());

    await page.goto(`${origin}/books/index.html?area=accounts&section=trial-balance`);
    await page.getByTestId("import-shop-bills").first().click();
    await page.getByText(/^Added \d+ bills? to your money book/).first().waitFor();

    // One visit reads each endpoint once: the return summary carries the period's totals.
    const before = (await stubRequests(origin)).length;
    await page.goto(`${origin}/books/index.html?area=gst&section=registers`);
    await page.getByTestId("register-from-shop").waitFor();
    await page.getByTestId("totals-documents").waitFor();
    await page.getByTestId("settlement").waitFor();
    expect(await repeatedReads(origin, before, "/api/v1/gst/")).toEqual({});
    await page.getByTestId("sync-tax-register").click();
    await page.getByText(/^Tax register synced — \d+ sales, \d+ purchases linked\.$/).first().waitFor();
    await expect.poll(() => page.getByTestId("register-from-shop").count(), { timeout: 15_000 }).toBe(0);

    const status = await ownerFetch<{ currentPeriod: string }>("/api/v1/books/status");
    const key = `${status.currentPeriod.slice(2)}-${status.currentPeriod.slice(0, 2)}`;
    const summary = await ownerFetch<{ rows: Row[] }>(`/api/v1/gst/registers?periodKey=${key}&register=gstr1-summary`);
    const total = summary.rows.find((row) => row.id === "total")!;
    expect(BigInt(total.cgstPaise)).toBeGreaterThanOrEqual(9534n);
    await expect.poll(() => page.getByTestId("register-total-cgstPaise").textContent()).toBe(formatPaise(total.cgstPaise));
    // Printed through the window, the register prints alone: none of the app's frame, the books navigation or the toolbar.
    await page.emulateMedia({ media: "print" });
    const printed = await page.evaluate(() => document.body.innerText);
    expect(printed).toContain(formatPaise(total.cgstPaise));
    for (const frame of ["Dashboard", "Search", "Print", "Sync tax register"]) expect(printed).not.toContain(frame);
    await page.emulateMedia({ media: null });

    await page.goto(`${origin}/books/index.html?area=gst&section=return-prep`);
    for (const [action, state] of [
      ["draft", "DRAFT"],
      ["review", "REVIEWED"],
      ["freeze", "FROZEN"],
    ] as const) {
      await page.getByTestId(`prep-${action}-GSTR1`).click();
      await expect.poll(() => page.getByTestId("prep-status-GSTR1").textContent(), { timeout: 15_000 }).toBe(`Status: ${state}`);
    }
    await expect.poll(() => page.getByTestId("prep-file-GSTR1").count()).toBe(1);

    await page.goto(`${origin}/books/index.html?area=gst&section=export`);
    const [file] = await Promise.all([page.waitForEvent("download"), page.getByTestId("download-GSTR1").click()]);
    expect(file.suggestedFilename()).toBe(`GSTR1_27AAPFU0939F1ZV_${status.currentPeriod}.json`);
    // The portal's return format: every B2B invoice and B2CS row together hold the register's totals.
    type Detail = { txval: number; camt: number; samt: number };
    const payload = JSON.parse(await readFile((await file.path())!, "utf8")) as { fp: string; b2b?: { inv: { itms: { itm_det: Detail }[] }[] }[]; b2cs?: Detail[] };
    const details = [...(payload.b2b ?? []).flatMap((party) => party.inv.flatMap((inv) => inv.itms.map((item) => item.itm_det))), ...(payload.b2cs ?? [])];
    const paiseSum = (pick: (detail: Detail) => number) => String(Math.round(details.reduce((sum, detail) => sum + pick(detail) * 100, 0)));
    expect([payload.fp, paiseSum((detail) => detail.txval), paiseSum((detail) => detail.camt), paiseSum((detail) => detail.samt)]).toEqual([status.currentPeriod, total.taxablePaise, total.cgstPaise, total.sgstPaise]);
  }, 120_000);

  it("bills a buyer registered in another state IGST: the bill's A4, its record, the books and the GSTR-1", async () => {
    // Shop GSTIN 27 (Maharashtra), buyer GSTIN 29 (Karnataka).
    await postToStub(origin, "/__test/organization", {
      businessType: "SHOPKEEPER",
      enabledModules: { shop_sales: true, shop_inventory: true, accounts: true },
      settings: { shop: { brandName: "Test Traders", taxInvoice: { gstin: "27AAPFU0939F1ZV", paperSize: "A4" } } },
    });
    await postToStub(origin, "/__test/seed", {
      items: [{ id: "item-oil", branchId: BRANCH, name: "Engine Oil", productName: "Engine Oil", sku: "EO-9", barcode: OIL, unit: "pcs", sellPaise: 45_000, costPaise: 30_000, quantity: 30, gstRatePercent: 18 }],
    });
    const page = await ownerPage(chrome, origin);
    await page.goto(`${billPageUrl(origin)}?mode=full`);
    await page.locator('[data-billing-view="full"]').waitFor({ state: "visible" });
    await fieldScan(page, OIL);
    await page.getByLabel("Customer GSTIN", { exact: true }).fill("29AAACR5055K1Z3");
    const preview = page.getByTestId("bill-preview");
    // 450 + 18 % IGST 81 = 531: no CGST or SGST row, dashes in the summary's CGST and SGST cells.
    await expect.poll(() => preview.locator(".tax-row").allTextContents(), { timeout: 15_000 }).toEqual([expect.stringMatching(/^Add : IGST@\s*18\.00 %81\.00$/)]);
    const form = (await preview.textContent()) ?? "";
    expect(form).toContain("Place of Supply : State (29) — Karnataka");
    expect(await preview.locator(".inv-hsn tbody td").allTextContents()).toEqual(["00", "18%", "450.00", "—", "—", "81.00", "81.00"]);
    await expect.poll(() => page.getByTestId("billing-amount-due").textContent()).toBe("₹531.00");

    // One press of Save & print; a press while the offers are still being checked saves when they answer.
    await page.getByTestId("billing-save-print").click();
    // The record the server keeps: the newest tax bill.
    const record = async () => {
      const [newest] = (await ownerFetch<{ items: { id: string }[] }>("/api/v1/shop/tax-invoices?limit=1")).items;
      const sale = newest ? (await ownerFetch<{ sale: { customerGstin?: string; pricingJson?: Record<string, unknown> } }>(`/api/v1/shop/tax-invoices/${newest.id}`)).sale : null;
      const pricing = sale?.pricingJson;
      return pricing ? [sale.customerGstin, pricing.supplyType, pricing.igstRupees, pricing.cgstRupees, pricing.sgstRupees] : null;
    };
    await expect.poll(record, { timeout: 20_000 }).toEqual(["29AAACR5055K1Z3", "INTER", 81, 0, 0]);

    await page.goto(`${origin}/books/index.html?area=accounts&section=trial-balance`);
    await page.getByTestId("import-shop-bills").first().click();
    await page.getByText(/^Added \d+ bills? to your money book/).first().waitFor();
    await page.goto(`${origin}/books/index.html?area=gst&section=registers`);
    await page.getByTestId("sync-tax-register").click();
    await page.getByText(/^Tax register synced — \d+ sales, \d+ purchases linked\.$/).first().waitFor();
    const status = await ownerFetch<{ currentPeriod: string }>("/api/v1/books/status");
    const key = `${status.currentPeriod.slice(2)}-${status.currentPeriod.slice(0, 2)}`;
    const summary = await ownerFetch<{ rows: (Row & { igstPaise: string })[] }>(`/api/v1/gst/registers?periodKey=${key}&register=gstr1-summary`);
    const b2b = summary.rows.find((row) => row.id === "b2b")!;
    expect([b2b.igstPaise, b2b.cgstPaise, b2b.sgstPaise]).toEqual(["8100", "0", "0"]);
    await expect.poll(() => page.getByTestId("register-b2b-igstPaise").textContent(), { timeout: 15_000 }).toBe(formatPaise("8100"));
    await page.goto(`${origin}/books/index.html?area=gst&section=export`);
    const [file] = await Promise.all([page.waitForEvent("download"), page.getByTestId("download-GSTR1").click()]);
    // The B2B invoice to the Karnataka buyer: its place of supply and its IGST by rate.
    const payload = JSON.parse(await readFile((await file.path())!, "utf8")) as { b2b?: { ctin: string; inv: { pos: string; itms: { itm_det: { rt: number; iamt: number; camt: number } }[] }[] }[] };
    const invoice = payload.b2b?.find((party) => party.ctin === "29AAACR5055K1Z3")?.inv[0];
    expect([invoice?.pos, invoice?.itms.map((item) => [item.itm_det.rt, item.itm_det.iamt, item.itm_det.camt])]).toEqual(["29", [[18, 81, 0]]]);
  }, 120_000);

  it("records a fixed asset, refuses portal text that is not JSON without a request, and resolves an audit finding", async () => {
    // A bill not yet in the books gives the control scan a finding.
    await pushTaxSale("e2e-audit-sale");
    const page = await ownerPage(chrome, origin);
    await page.goto(`${origin}/books/index.html?area=accounts&section=fixed-assets&period=042025`);
    const form = page.getByTestId("record-asset");
    await form.getByRole("button", { name: "Record asset" }).click();
    await page.getByText("Enter what you bought (e.g. AC, fridge, furniture)").first().waitFor();
    await form.getByLabel("What did you buy?").fill("Display fridge");
    await form.getByLabel("Purchase amount ₹").fill("38500.25");
    await form.getByRole("button", { name: "Record asset" }).click();
    await page.getByText("Asset added to register and posted to books").first().waitFor();
    await expect.poll(() => page.getByTestId("asset-register").textContent()).toContain("Display fridge");

    await page.goto(`${origin}/books/index.html?area=accounts&section=input-reconciliation&period=042025`);
    await page.getByLabel("GSTR-2B JSON").fill("not json");
    const posts: string[] = [];
    page.on("request", (request) => {
      if (request.method() === "POST" && request.url().includes("/api/v1/reconciliation/gstr2b")) posts.push(request.url());
    });
    await page.getByTestId("import-gstr2b").click();
    await page.getByText("GSTR-2B import failed").first().waitFor();
    expect(posts).toEqual([]);

    await page.goto(`${origin}/books/index.html?area=accounts&section=audit&period=042025`);
    await page.getByTestId("run-audit").click();
    await page.getByText(/^Audit scan completed — \d+ finding\(s\)\.$/).first().waitFor();
    const finding = page.getByTestId("audit-finding").first();
    await finding.getByRole("button", { name: "Resolve" }).click();
    await finding.getByLabel("Resolution note").fill("ok");
    expect(await finding.getByTestId("mark-resolved").isDisabled()).toBe(true);
    await finding.getByLabel("Resolution note").fill("Posted the bills");
    await finding.getByTestId("mark-resolved").click();
    await page.getByText("Finding updated.").first().waitFor();
    await expect.poll(() => page.getByTestId("audit-section").textContent()).toContain("Posted the bills");
  }, 120_000);
});
