// The shop's stored bills reach a prepared desktop with its pull, wherever they
// were made: the fixture's bills, a bill posted at another till before the
// device was prepared and one posted after it. Offline, the device's bill
// history, bill page and dashboard then show the shop's bills, not only its own.
// A staff change made on the server reaches it the same way.
import { beforeEach, describe, expect, it } from "vitest";

import { pulledSaleSchema } from "../lib/contract/local-routes-contract";
import type * as LocalApi from "../lib/offline/local-api/local-api";
import type * as SyncEngine from "../lib/offline/sync/sync-engine";

import { installSyncedShellPage } from "./support/session-page";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const SHELL_PAGE = "vantrel://app.localhost/billing/index.html";
const ORG = FIXTURE_IDS.testTraders;
const BRAKE_PADS = "d0000000-0000-4000-8000-000000000001";

const stub = useStub();
let localApi: typeof LocalApi;
let engine: typeof SyncEngine;

/** A bill of one brake pad set saved at another till of the shop, straight to the server. */
async function billFromOtherTill(clientId: string): Promise<{ id: string; billNumber: string; createdAt: string }> {
  const reply = await callAs<{ data: { id: string; billNumber: string; createdAt: string } }>(stub, {
    method: "POST",
    path: "/api/v1/shop/tax-invoices",
    email: FIXTURE_EMAILS.owner,
    branchId: FIXTURE_IDS.mainBranch,
    body: {
      clientId,
      invoiceKind: "TAX",
      paymentMethod: "UPI",
      taxRatePercent: 0,
      taxIncluded: false,
      totalRupees: 1250,
      gstRupees: 0,
      items: [{ name: "Brake Pad Set", qty: 1, priceRupees: 1250, inventoryItemId: BRAKE_PADS }],
    },
  });
  expect(reply.status).toBe(201);
  return reply.body.data;
}

async function prepareDevice(): Promise<void> {
  ({ engine } = await installSyncedShellPage(stub, SHELL_PAGE));
  await (await import("../lib/offline/session/branch-config")).fetchShopBranchConfig(ORG);
  localApi = await import("../lib/offline/local-api/local-api");
}

/** The device's own bill history, as its local API answers it without the server. */
async function localHistoryIds(): Promise<string[]> {
  const page = (await localApi.handleLocalApi("/api/v1/shop/tax-invoices?limit=100")) as { items: { id: string }[] };
  return page.items.map((row) => row.id);
}

const dayOf = (iso: string, shiftDays: number) => new Date(Date.parse(iso) + shiftDays * 86_400_000).toISOString().slice(0, 10);

describe("the shop's stored bills in a device's pull", () => {
  let earlier: { id: string; billNumber: string; createdAt: string };

  beforeEach(async () => {
    earlier = await billFromOtherTill("other-till-bill-1");
  });

  it("a full pull hands every stored bill in the pulled shape, and the device answers them offline", async () => {
    const pull = await callAs<{ data: { sales: { id: string; items: { inventoryItemId?: string | null }[] }[] } }>(stub, {
      method: "GET",
      path: "/api/v1/sync/pull?windowDays=3650&fullCatalog=1&inventoryLimit=1000",
      email: FIXTURE_EMAILS.owner,
      branchId: FIXTURE_IDS.mainBranch,
    });
    expect(pull.status).toBe(200);
    const problems = pull.body.data.sales.map((sale) => {
      const parsed = pulledSaleSchema.safeParse(sale);
      return parsed.success ? null : { id: sale.id, issues: parsed.error.issues };
    });
    expect(problems.filter((problem) => problem !== null)).toEqual([]);
    expect(pull.body.data.sales.map((sale) => sale.id)).toEqual(expect.arrayContaining([FIXTURE_IDS.recentTaxBill, earlier.id]));

    await prepareDevice();
    expect(await localHistoryIds()).toEqual(expect.arrayContaining([FIXTURE_IDS.recentTaxBill, earlier.id]));
    const detail = (await localApi.handleLocalApi(`/api/v1/shop/tax-invoices/${earlier.id}`)) as {
      sale: { billNumber: string; totalPaise: string; items: { inventoryItemId: string; qty: number }[] };
    };
    expect([detail.sale.billNumber, detail.sale.totalPaise, detail.sale.items.map((line) => [line.inventoryItemId, line.qty])]).toEqual([
      earlier.billNumber,
      "125000",
      [[BRAKE_PADS, 1]],
    ]);
    const dashboard = (await localApi.handleLocalApi(
      `/api/v1/shop/dashboard?period=range&from=${dayOf(earlier.createdAt, -1)}&to=${dayOf(earlier.createdAt, 1)}`,
    )) as { invoiceCount: number; recentInvoices: { id: string }[] };
    expect(dashboard.recentInvoices.map((row) => row.id)).toContain(earlier.id);
    expect(dashboard.invoiceCount).toBeGreaterThanOrEqual(2);
  });

  it("a bill posted after the device was prepared reaches it with the next sync, once", async () => {
    await prepareDevice();
    const later = await billFromOtherTill("other-till-bill-2");
    expect(await localHistoryIds()).not.toContain(later.id);

    // The shop's changes come with the scheduler's pull-only runs; a second finds nothing new.
    await engine.runSync(ORG, { force: true, pullOnly: true });
    await engine.runSync(ORG, { force: true, pullOnly: true });
    const ids = await localHistoryIds();
    expect(ids.filter((id) => id === later.id || id === earlier.id).sort()).toEqual([earlier.id, later.id].sort());
    const returnable = (await localApi.handleLocalApi(`/api/v1/shop/returns/returnable/${later.id}`)) as {
      lines: { inventoryItemId: string; remainingQty: number }[];
    };
    expect(returnable.lines.map((line) => [line.inventoryItemId, line.remainingQty])).toEqual([[BRAKE_PADS, 1]]);
  });
});

describe("a staff change in a device's pull", () => {
  it("a staff member who left, changed on the server after the device was prepared, leaves the device's counter with the next sync", async () => {
    await prepareDevice();
    const billingStaff = async () => ((await localApi.handleLocalApi("/api/v1/shop/billing-staff")) as { id: string }[]).map((member) => member.id);
    expect(await billingStaff()).toContain(FIXTURE_IDS.clerkStaff);

    const left = await callAs(stub, {
      method: "PATCH",
      path: `/api/v1/staff/${FIXTURE_IDS.clerkStaff}`,
      email: FIXTURE_EMAILS.owner,
      branchId: FIXTURE_IDS.mainBranch,
      body: { status: "LEFT" },
    });
    expect(left.status).toBe(200);
    // Nothing else changed: the change list alone tells the run to pull.
    await engine.runSync(ORG, { force: true, pullOnly: true });
    expect(await billingStaff()).not.toContain(FIXTURE_IDS.clerkStaff);
    const listed = (await localApi.handleLocalApi("/api/v1/staff")) as { id: string; status: string }[];
    expect(listed.find((member) => member.id === FIXTURE_IDS.clerkStaff)?.status).toBe("LEFT");
  });
});
