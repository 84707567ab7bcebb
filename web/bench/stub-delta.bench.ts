// What the stub server spends on one bill's sync, at size S and at size L:
// the push of one bill, then the delta pull from the cursor before it (the
// bill's item named, as a device asks after a push), the change manifest
// from that cursor and the wholesale pull that ends the device's sync run;
// apart from the bill to bill sum, the books status a device reads after
// each run, a records page of a first pull still coming down meanwhile (from
// halfway through the bills), the bill editor's catalogue read as each
// bill starts, a scanned code looked up, a name searched in the product
// picker (the item's product name, as the counter's name search asks it), the
// product's variants the bill editor then asks for, the picker's first page
// before anything is typed, the item search the counter's search list makes
// (the item's product name), the stock page's calls as a visit after the
// bill makes them (the list's first page, the categories, the 30 and 90
// days' insights), and the dashboard's and the bill history's first
// answers. Each costs what changed or what it hands, not the shop, so L
// should be about S. The stub runs in this process; the times are whole HTTP
// requests.
// Prints the median per size and L/S; asserts nothing.
//
// Run: cd web && npx vitest bench --run bench/stub-delta.bench.ts

import { bench, describe } from "vitest";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, startStub, type RunningStub } from "@/tests/support/stub-server";

import { medianOf } from "./timings";

const SIZES = ["S", "L"] as const;
type Size = (typeof SIZES)[number];
const BILLS = 20;
const WARM_UPS = 3;
const STEPS = [
  "push",
  "delta pull",
  "changes",
  "wholesale pull",
  "bill to bill",
  "books status",
  "records page from nothing",
  "billing catalogue",
  "scanned code",
  "name search",
  "product's variants",
  "picker: first page",
  "item search",
  "stock page: products",
  "stock page: categories",
  "stock page: insights",
  "stock page: 90 days' insights",
  "dashboard",
  "bill history",
] as const;
type Step = (typeof STEPS)[number];

interface SeedSummary {
  sampleItems: Array<{ id: string; name: string; productName: string; sellPaise: number; barcode: string }>;
}

/** One route, with the owner's token kept from the start: the answer's data, or an error naming the refusal. */
async function call(stub: RunningStub, token: string, method: string, path: string, body?: unknown): Promise<{ cursor?: string }> {
  const answer = await callAs<{ data: { cursor?: string } }>(stub, {
    method,
    path,
    body,
    email: FIXTURE_EMAILS.owner,
    accessToken: token,
    branchId: FIXTURE_IDS.mainBranch,
  });
  if (answer.status >= 400) throw new Error(`${method} ${path}: ${answer.status} ${JSON.stringify(answer.body)}`);
  return answer.body.data;
}

async function measure(size: Size): Promise<Record<Step, number>> {
  const stub = await startStub();
  try {
    const seeded = await fetch(`${stub.origin}/__test/scale`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ size }),
    });
    const summary = ((await seeded.json()) as { data: SeedSummary }).data;
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    // The device's first pull: every bill is known to the server's sync from here.
    let cursor = (await call(stub, accessToken, "GET", "/api/v1/sync/pull?windowDays=3650&inventoryLimit=1&recordsLimit=1")).cursor ?? "";
    // Halfway through the bills, where a device's first pull may stand while it bills.
    const billIds = stub.server.state.data.sales.filter((sale) => sale.organizationId === FIXTURE_IDS.testTraders).map((sale) => sale.id).sort();
    const halfway = `sales:${billIds[Math.floor(billIds.length / 2)] ?? ""}`;
    let wholesaleCursor = (await call(stub, accessToken, "GET", "/api/v1/sync/wholesale/pull")).cursor ?? "";
    const timings = Object.fromEntries(STEPS.map((step) => [step, [] as number[]])) as Record<Step, number[]>;
    for (let bill = 0; bill < WARM_UPS + BILLS; bill += 1) {
      const item = summary.sampleItems[bill % summary.sampleItems.length];
      if (!item) throw new Error("the seeded shop has no sample item");
      const id = `bench-bill-${size}-${bill}`;
      const started = performance.now();
      await call(stub, accessToken, "POST", "/api/v1/sync/push", {
        items: [{ id, kind: "sale.create", payload: { clientId: id, invoiceKind: "RETAIL", items: [{ inventoryItemId: item.id, name: item.name, qty: 1, priceRupees: item.sellPaise / 100 }] } }],
      });
      const pushed = performance.now();
      const since = encodeURIComponent(cursor);
      const pull = await call(
        stub,
        accessToken,
        "GET",
        `/api/v1/sync/pull?since=${since}&windowDays=3650&inventoryLimit=1000&recordsLimit=1000&inventoryId=${item.id}`,
      );
      const pulled = performance.now();
      await call(stub, accessToken, "GET", `/api/v1/sync/changes?since=${since}&windowDays=3650`);
      const changed = performance.now();
      const wholesale = await call(stub, accessToken, "GET", `/api/v1/sync/wholesale/pull?since=${encodeURIComponent(wholesaleCursor)}`);
      const done = performance.now();
      await call(stub, accessToken, "GET", "/api/v1/books/status");
      const statusRead = performance.now();
      await call(stub, accessToken, "GET", `/api/v1/sync/pull?windowDays=3650&recordsLimit=1000&recordsCursor=${encodeURIComponent(halfway)}`);
      const recordsPaged = performance.now();
      await call(stub, accessToken, "GET", "/api/v1/shop/inventory?for=billing");
      const catalogueRead = performance.now();
      await call(stub, accessToken, "GET", `/api/v1/shop/inventory/lookup?barcode=${encodeURIComponent(item.barcode)}`);
      const scanned = performance.now();
      await call(stub, accessToken, "GET", `/api/v1/shop/picker/products?limit=100&q=${encodeURIComponent(item.productName)}`);
      const searched = performance.now();
      const productId = stub.server.state.data.items.find((stored) => stored.id === item.id)?.productId ?? item.id;
      const beforeVariants = performance.now();
      await call(stub, accessToken, "GET", `/api/v1/shop/inventory?for=billing&productId=${encodeURIComponent(productId)}`);
      const variantsRead = performance.now();
      await call(stub, accessToken, "GET", "/api/v1/shop/picker/products?limit=40");
      const pickerOpened = performance.now();
      await call(stub, accessToken, "GET", `/api/v1/shop/inventory?q=${encodeURIComponent(item.productName)}&limit=50`);
      const itemsSearched = performance.now();
      await call(stub, accessToken, "GET", "/api/v1/shop/products?limit=50");
      const stockListed = performance.now();
      await call(stub, accessToken, "GET", "/api/v1/shop/categories");
      const categoriesRead = performance.now();
      await call(stub, accessToken, "GET", "/api/v1/shop/inventory/analytics?days=30");
      const insightsRead = performance.now();
      await call(stub, accessToken, "GET", "/api/v1/shop/inventory/analytics?days=90");
      const quarterRead = performance.now();
      await call(stub, accessToken, "GET", "/api/v1/shop/dashboard?period=today&invoiceKind=ALL");
      const dashboardRead = performance.now();
      await call(stub, accessToken, "GET", "/api/v1/shop/tax-invoices?limit=25");
      const historyRead = performance.now();
      cursor = pull.cursor ?? cursor;
      wholesaleCursor = wholesale.cursor ?? wholesaleCursor;
      if (bill < WARM_UPS) continue;
      timings.push.push(pushed - started);
      timings["delta pull"].push(pulled - pushed);
      timings.changes.push(changed - pulled);
      timings["wholesale pull"].push(done - changed);
      timings["bill to bill"].push(done - started);
      timings["books status"].push(statusRead - done);
      timings["records page from nothing"].push(recordsPaged - statusRead);
      timings["billing catalogue"].push(catalogueRead - recordsPaged);
      timings["scanned code"].push(scanned - catalogueRead);
      timings["name search"].push(searched - scanned);
      timings["product's variants"].push(variantsRead - beforeVariants);
      timings["picker: first page"].push(pickerOpened - variantsRead);
      timings["item search"].push(itemsSearched - pickerOpened);
      timings["stock page: products"].push(stockListed - itemsSearched);
      timings["stock page: categories"].push(categoriesRead - stockListed);
      timings["stock page: insights"].push(insightsRead - categoriesRead);
      timings["stock page: 90 days' insights"].push(quarterRead - insightsRead);
      timings.dashboard.push(dashboardRead - quarterRead);
      timings["bill history"].push(historyRead - dashboardRead);
    }
    return Object.fromEntries(STEPS.map((step) => [step, medianOf(timings[step])])) as Record<Step, number>;
  } finally {
    await stub.close();
  }
}

describe("stub server: one bill's sync at size", () => {
  bench(
    "S and L",
    async () => {
      const figures = new Map<Size, Record<Step, number>>();
      for (const size of SIZES) figures.set(size, await measure(size));
      for (const step of STEPS) {
        const small = figures.get("S")?.[step] ?? Number.NaN;
        const large = figures.get("L")?.[step] ?? Number.NaN;
        console.log(`${step}: S ${small.toFixed(2)} ms, L ${large.toFixed(2)} ms, L/S ${(large / small).toFixed(2)} (median of ${BILLS} bills)`);
      }
    },
    { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0, throws: true },
  );
});
