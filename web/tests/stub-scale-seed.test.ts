// The stub's shop at size: the same seed always gives the same shop; every
// barcode and GSTIN checks; every bill adds up as the counter prices it and
// falls in the shop's last year; and the lists and the server's bill series
// read the seeded bills as they read any other.
import { describe, expect, it } from "vitest";

import { computeBillPricing } from "@/lib/billing/bill-pricing";
import { isValidEan13 } from "@/lib/printing/barcode-values";
import { isValidGstinChecksum } from "@/lib/vocabulary/gst-states";
import { GSTIN_PATTERN } from "@/lib/vocabulary/input-limits";
import { startOfDayInZone } from "../../stub-server/src/day-clock";
import { createFixture, FIXTURE_TIME_ZONE } from "../../stub-server/src/fixture";
import { SCALE_SIZES, seedScaleShop, type ScaleSize } from "../../stub-server/src/scale-seed";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const NOW = Date.parse("2026-12-15T06:30:00.000Z");
const DAY_MS = 86_400_000;

function seeded(size: ScaleSize, seed?: number) {
  const data = createFixture();
  const before = { products: data.products.length, items: data.items.length, customers: data.customers.length, sales: data.sales.length };
  const summary = seedScaleShop(data, size, NOW, seed);
  return {
    data,
    summary,
    products: data.products.slice(before.products),
    items: data.items.slice(before.items),
    customers: data.customers.slice(before.customers),
    bills: data.sales.slice(before.sales),
  };
}

describe("the stub's shop at size", () => {
  function expectCounts(size: ScaleSize, shop: ReturnType<typeof seeded>) {
    const { summary, products, items, customers, bills } = shop;
    expect([items.length, customers.length, bills.length]).toEqual([SCALE_SIZES[size].items, SCALE_SIZES[size].customers, SCALE_SIZES[size].bills]);
    expect(customers.filter((customer) => customer.gstin !== null).length).toBe(SCALE_SIZES[size].customers * 0.6);
    expect(summary).toMatchObject({ items: items.length, customers: customers.length, bills: bills.length, oldestBillNumber: "TT-S-000001" });
    expect(summary.sampleItems.length).toBe(20);
    // The weight a first pull is measured against: exactly the seeded records as JSON.
    expect(summary.ownDataBytes).toBe(new TextEncoder().encode(JSON.stringify(products) + JSON.stringify(items) + JSON.stringify(customers) + JSON.stringify(bills)).length);
  }

  it("has its counts, three customers in five with a GSTIN, and the same shop for the same seed", () => {
    const shopOf = ({ products, items, customers, bills }: ReturnType<typeof seeded>) => JSON.stringify({ products, items, customers, bills });
    const first = seeded("S");
    expectCounts("S", first);
    expect(shopOf(seeded("S")) === shopOf(first)).toBe(true);
    const other = seeded("S", 7);
    expect(other.bills.map((bill) => bill.totalRupees)).not.toEqual(first.bills.map((bill) => bill.totalRupees));
  });

  it("has valid codes, variants and GST rates, and bills that add up as the counter prices them within the year", () => {
    const shop = seeded("M");
    expectCounts("M", shop);
    const { data, products, items, customers, bills } = shop;
    const barcodes = items.map((item) => item.barcode);
    expect(barcodes.filter((code) => !isValidEan13(code))).toEqual([]);
    expect(new Set([...barcodes, ...data.items.slice(0, -items.length).map((item) => item.barcode)]).size).toBe(data.items.length);
    const gstins = customers.flatMap((customer) => (customer.gstin ? [customer.gstin] : []));
    expect(gstins.filter((gstin) => !GSTIN_PATTERN.test(gstin) || !isValidGstinChecksum(gstin))).toEqual([]);
    const variantsPerProduct = new Map<string, number>();
    for (const item of items) variantsPerProduct.set(item.productId ?? "", (variantsPerProduct.get(item.productId ?? "") ?? 0) + 1);
    expect(variantsPerProduct.size).toBe(products.length);
    expect([...variantsPerProduct.values()].filter((count) => count > 1).length).toBeGreaterThan(products.length / 10);
    const rateOf = new Map(items.map((item) => [item.id, (item as { gstRatePercent?: number }).gstRatePercent]));
    expect(new Set(rateOf.values())).toEqual(new Set([0, 5, 12, 18, 28]));
    expect(items.every((item) => item.quantity >= 0 && item.branchId === FIXTURE_IDS.mainBranch)).toBe(true);

    const itemsById = new Map(items.map((item) => [item.id, item]));
    const yearStart = startOfDayInZone(NOW - 364 * DAY_MS, FIXTURE_TIME_ZONE);
    // Checked all at once: one expectation per bill would take the whole test's time.
    const faults: string[] = [];
    let previous = 0;
    for (const bill of bills) {
      const at = Date.parse(bill.createdAt);
      if (at < Math.max(previous, yearStart) || at > NOW) faults.push(`${bill.billNumber} at ${bill.createdAt}`);
      previous = at;
      if (bill.items.length < 1 || bill.items.length > 8 || new Set(bill.items.map((line) => line.inventoryItemId)).size !== bill.items.length) {
        faults.push(`${bill.billNumber} has ${bill.items.length} lines`);
      }
      for (const line of bill.items) {
        if (line.priceRupees * 100 !== itemsById.get(line.inventoryItemId ?? "")?.sellPaise) faults.push(`${bill.billNumber}: ${line.name} at ${line.priceRupees}`);
      }
      const priced = computeBillPricing({
        lines: bill.items.map((line) => ({ qty: line.qty, priceRupees: line.priceRupees, catalogDiscountRupees: 0, gstRatePercent: rateOf.get(line.inventoryItemId ?? "") ?? 0 })),
        manualDiscountMode: "rupees",
        taxIncluded: bill.taxIncluded,
        invoiceKind: bill.invoiceKind,
      });
      const stored = [bill.totalRupees, bill.posted?.gstPaise, bill.taxRatePercent];
      const counter = [priced.totalRupees, String(priced.gstPaise), priced.taxRatePercent];
      if (JSON.stringify(stored) !== JSON.stringify(counter)) faults.push(`${bill.billNumber}: ${JSON.stringify(stored)} where the counter prices ${JSON.stringify(counter)}`);
    }
    expect(faults.slice(0, 5)).toEqual([]);
    // Bills spread over the year: every month has some.
    expect(new Set(bills.map((bill) => bill.createdAt.slice(0, 7))).size).toBeGreaterThanOrEqual(12);
    // A year at size M, each bill with its pricing and posted to the books, on a machine that may be loaded.
  }, 90_000);
});

describe("the stub's /scale call", () => {
  const stub = useStub();
  const call = <Data>(method: string, path: string, body?: unknown) =>
    callAs<{ data?: Data; error?: { code: string } }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
  const scale = (body: unknown) =>
    fetch(`${stub.origin}/__test/scale`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });

  it("seeds once; the lists find its bills and the server's bill numbers carry on after them; a reset takes it away", async () => {
    expect((await scale({ size: "XL" })).status).toBe(400);
    const reply = await scale({ size: "S" });
    expect(reply.status).toBe(200);
    const { data: summary } = (await reply.json()) as { data: { oldestBillNumber: string; newestBillNumber: string; sampleItems: Array<{ id: string; name: string }> } };
    expect((await scale({ size: "S" })).status).toBe(409);

    for (const number of [summary.oldestBillNumber, summary.newestBillNumber]) {
      const found = await call<{ items: Array<{ billNumber: string }> }>("GET", `/api/v1/shop/tax-invoices?q=${number}`);
      const retail = await call<{ items: Array<{ billNumber: string }> }>("GET", `/api/v1/shop/retail-invoices?q=${number}`);
      expect([...(found.body.data?.items ?? []), ...(retail.body.data?.items ?? [])].map((row) => row.billNumber)).toEqual([number]);
    }
    const [sample] = summary.sampleItems;
    const posted = await call<{ billNumber: string }>("POST", "/api/v1/shop/tax-invoices", {
      items: [{ name: sample?.name, qty: 1, priceRupees: 100, inventoryItemId: sample?.id }],
      totalRupees: 100,
    });
    expect(posted.body.data?.billNumber).toBe("TT-S-001001");

    await stub.reset();
    expect(stub.server.state.data.sales.length).toBe(createFixture().sales.length);
    expect((await scale({ size: "S" })).status).toBe(200);
  });

  it("indexes the seeded shop as it seeds it: the year of bills counts as stored then, not at the first sync's read", async () => {
    expect((await scale({ size: "S" })).status).toBe(200);
    await stub.advanceClock(60_000);
    const since = new Date(stub.server.state.now() - 1_000).toISOString();
    const changes = await call<{ saleIds: string[]; customerIds: string[]; inventoryIds: string[] }>("GET", `/api/v1/sync/changes?since=${since}&windowDays=3650`);
    expect(changes.body.data).toMatchObject({ saleIds: [], customerIds: [], inventoryIds: [] });
  });
});
