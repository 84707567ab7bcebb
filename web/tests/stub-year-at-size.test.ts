// A seeded year on the stub, as the books and the lists meet it: the year's
// bills are in the books as the shop-bill import posts a pushed bill (the
// trial balance, the GST registers and the GSTR-1 file hold them), today's
// wait to be added, and the customers list reads each bill once, not once
// per customer.
import { describe, expect, it } from "vitest";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

function call<Data>(method: string, path: string, body?: unknown) {
  return callAs<{ data: Data }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
}

async function seed(): Promise<{ bills: number }> {
  const reply = await fetch(`${stub.origin}/__test/scale`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ size: "S" }) });
  expect(reply.status).toBe(200);
  return ((await reply.json()) as { data: { bills: number } }).data;
}

/** An IST month as YYYY-MM and MMYYYY, some months before now. */
function monthBack(months: number): { key: string; gst: string } {
  const local = new Date(Date.now() + 330 * 60_000);
  const at = new Date(Date.UTC(local.getUTCFullYear(), local.getUTCMonth() - months, 15));
  const month = String(at.getUTCMonth() + 1).padStart(2, "0");
  return { key: `${at.getUTCFullYear()}-${month}`, gst: `${month}${at.getUTCFullYear()}` };
}

describe("a seeded year on the stub", () => {
  it("is in the books and the GST registers as pushed bills are posted, today's bills waiting to be added", async () => {
    const { bills } = await seed();
    const sales = stub.server.state.data.sales.filter((sale) => sale.id.startsWith("5ca1e0d4"));
    expect(sales).toHaveLength(bills);

    const status = (await call<{ unpostedBooks: { unpostedSales: number }; booksBackfill: { salesPosted: number } }>("GET", "/api/v1/books/status")).body.data;
    const todayStart = Date.now() - ((Date.now() + 330 * 60_000) % 86_400_000);
    const today = sales.filter((sale) => Date.parse(sale.createdAt) >= todayStart).length;
    expect(status.unpostedBooks.unpostedSales).toBe(today);
    expect(status.booksBackfill.salesPosted).toBe(bills - today);

    // The trial balance holds the year and balances; its sales are the posted bills' taxable values.
    const trial = (await call<{ balanced: boolean; rows: { code: string; creditPaise: string }[] }>("GET", "/api/v1/books/reports?report=trial-balance")).body.data;
    expect(trial.balanced).toBe(true);
    const posted = sales.filter((sale) => Date.parse(sale.createdAt) < todayStart);
    const taxable = posted.reduce((sum, sale) => sum + Math.round(Number((sale.posted?.pricingJson as { taxableRupees: number }).taxableRupees) * 100), 0);
    expect(Number(trial.rows.find((row) => row.code === "SALES")?.creditPaise)).toBe(taxable);

    // A past month's GSTR-1: its tax bills, each B2B one with the value it printed.
    const month = monthBack(2);
    const summary = (await call<{ rows: { id: string; count: number; taxablePaise: string }[] }>("GET", `/api/v1/gst/registers?periodKey=${month.key}&register=gstr1-summary`)).body.data;
    const inMonth = posted.filter((sale) => sale.invoiceKind === "TAX" && new Date(Date.parse(sale.createdAt) + 330 * 60_000).toISOString().slice(0, 7) === month.key);
    expect(summary.rows.find((row) => row.id === "total")?.count).toBe(inMonth.length);
    const file = (await call<{ payload: { b2b?: { inv: { inum: string; val: number }[] }[] } }>("POST", "/api/v1/books/gst-returns", { period: month.gst, returnType: "GSTR1", format: "JSON", acknowledgeComplianceWarnings: true })).body.data.payload;
    const invoices = (file.b2b ?? []).flatMap((party) => party.inv);
    expect(invoices.length).toBe(inMonth.filter((sale) => sale.customerGstin !== null).length);
    for (const invoice of invoices.slice(0, 20)) expect(invoice.val).toBe(sales.find((sale) => sale.billNumber === invoice.inum)?.totalRupees);

    // Today's bills are added as any day's are.
    const imported = (await call<{ salesPosted: number; errors: string[] }>("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" })).body.data;
    expect(imported).toEqual(expect.objectContaining({ salesPosted: today, errors: [] }));
  });

  it("lists its customers with their bills reading each bill once, not once per customer", async () => {
    await seed();
    const data = stub.server.state.data;
    let reads = 0;
    const bills = data.sales;
    data.sales = new Proxy(bills, {
      get(target, property, receiver) {
        if (typeof property === "string" && /^\d+$/.test(property)) reads += 1;
        return Reflect.get(target, property, receiver);
      },
    });
    // A write first: nothing worked out for an earlier read is kept.
    await call("POST", "/api/v1/books/journals", { narration: "Till", lines: [{ code: "CASH", debitRupees: 1, creditRupees: 0 }, { code: "CAPITAL", debitRupees: 0, creditRupees: 1 }] });
    reads = 0;
    const page = (await call<{ items: { id: string; _count: { sales: number }; totalSpendPaise: string }[] }>("GET", "/api/v1/shop/customers?limit=50&sort=spend")).body.data.items;
    const customers = data.customers.filter((customer) => customer.organizationId === FIXTURE_IDS.testTraders).length;
    expect(reads).toBeLessThanOrEqual(3 * bills.length);
    expect(reads).toBeLessThan(customers * bills.length);
    // The figures are each customer's own.
    for (const row of page.slice(0, 5)) {
      const own = bills.filter((sale) => sale.customerId === row.id && sale.status === "COMPLETED");
      expect([row._count.sales, row.totalSpendPaise]).toEqual([own.length, String(own.reduce((sum, sale) => sum + Math.round(sale.totalRupees * 100), 0))]);
    }
  });
});
