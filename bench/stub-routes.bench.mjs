// How long the stub takes to answer its list and report routes over a year of
// a shop: the stub seeded at a size (S, M or L; its /__test/scale call), then
// each route asked right after a write (so nothing worked out for an earlier
// read is kept) and once more, with the stub's own time on each from its
// request log. Prints figures; asserts nothing.
//
//   node bench/stub-routes.bench.mjs [S|M|L] ...   (default L)
import { availableParallelism, loadavg } from "node:os";

import { startStub, surface } from "./bench-stub.mjs";

const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const OWNER = "owner@testtraders.test";
/** What the stub must answer a year within. */
const LIMIT_MS = 1000;

async function api(stub, token, method, path, body) {
  const started = performance.now();
  const response = await fetch(`${stub.origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json", "X-Organization-Id": ORG, "X-Branch-Id": BRANCH },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, ms: performance.now() - started, bytes: text.length, text };
}

/** The current month as MMYYYY and YYYY-MM in India's time. */
function periods() {
  const local = new Date(Date.now() + 330 * 60_000);
  const month = String(local.getUTCMonth() + 1).padStart(2, "0");
  const year = local.getUTCFullYear();
  return { gst: `${month}${year}`, key: `${year}-${month}` };
}

function routes(seeded) {
  const { gst, key } = periods();
  const customer = encodeURIComponent(seeded.sampleCustomerName ?? "Patil");
  return [
    ["GET", "/api/v1/shop/customers?limit=50"],
    ["GET", "/api/v1/shop/customers?limit=50&sort=spend"],
    ["GET", `/api/v1/shop/customers?limit=50&q=${customer}`],
    ["GET", "/api/v1/shop/customers/lookup?phone=9800000042"],
    ["GET", "/api/v1/shop/customers/export"],
    ["GET", "/api/v1/shop/tax-invoices?limit=50"],
    ["GET", `/api/v1/shop/tax-invoices?limit=50&search=${encodeURIComponent(seeded.oldestTaxBillNumber)}`],
    ["GET", "/api/v1/shop/tax-invoices?limit=50&search=s-0"],
    ["GET", `/api/v1/shop/retail-invoices?limit=50&search=${customer}`],
    ["GET", `/api/v1/shop/sales/lookup?bill=${encodeURIComponent(seeded.newestBillNumber)}`],
    ["GET", "/api/v1/shop/returns"],
    ["GET", "/api/v1/shop/dashboard?period=today&invoiceKind=TAX"],
    ["GET", "/api/v1/shop/dashboard?period=month&invoiceKind=ALL"],
    ["GET", "/api/v1/shop/dashboard/cashier-summary"],
    ["GET", "/api/v1/shop/inventory?paginated=1&limit=50"],
    ["GET", "/api/v1/shop/inventory?limit=50&q=brake"],
    ["GET", "/api/v1/shop/inventory/analytics?days=30"],
    ["GET", "/api/v1/shop/products?limit=50"],
    ["GET", "/api/v1/shop/activity"],
    ["GET", "/api/v1/search?q=brake"],
    ["GET", "/api/v1/books/status"],
    ["GET", "/api/v1/books/fix-queue"],
    ["GET", "/api/v1/books/posting-queue"],
    ["GET", "/api/v1/books/reports?report=trial-balance"],
    ["GET", "/api/v1/books/reports?report=pnl"],
    ["GET", "/api/v1/books/reports?report=balance-sheet"],
    ["GET", "/api/v1/books/reports?report=integrity"],
    ["GET", "/api/v1/books/reports?report=ledger&code=SALES&limit=20"],
    ["GET", "/api/v1/books/reports?report=ledger&code=SALES"],
    ["GET", `/api/v1/accounting/reports?report=day-book&gstPeriod=${gst}`],
    ["GET", `/api/v1/accounting/reports?report=cash-flow&gstPeriod=${gst}`],
    ["GET", `/api/v1/accounting/reports?report=comparative-pnl&gstPeriod=${gst}`],
    ["GET", "/api/v1/accounting/reports?report=party-ageing"],
    ["GET", "/api/v1/accounting/parties/ledger-summary"],
    ["GET", `/api/v1/gst/registers?periodKey=${key}&register=gstr1-summary&totals=1`],
    ["GET", `/api/v1/gst/registers?periodKey=${key}&register=full`],
    ["GET", `/api/v1/gst/previews?period=${gst}&returnType=GSTR1`],
    ["GET", `/api/v1/gst/previews?period=${gst}&returnType=GSTR3B`],
    ["GET", `/api/v1/accounting/compliance/preflight?period=${gst}&returnType=GSTR1`],
    ["POST", "/api/v1/books/gst-returns", { period: gst, returnType: "GSTR1", format: "JSON", acknowledgeComplianceWarnings: true }],
    ["POST", "/api/v1/books/gst-returns", { period: gst, returnType: "GSTR1", format: "XLSX", acknowledgeComplianceWarnings: true }],
    ["GET", "/api/v1/sync/pull?windowDays=3650&inventoryLimit=1000&fullCatalog=1&recordsLimit=1000"],
    ["GET", "/api/v1/wholesale/parties"],
    ["POST", "/api/v1/books/posting-queue", { action: "sync-unposted" }],
  ];
}

/** A small write, so that the next read works out its answer afresh. */
const WRITE = ["POST", "/api/v1/books/journals", { narration: "Bench", lines: [{ code: "CASH", debitRupees: 1, creditRupees: 0 }, { code: "CAPITAL", debitRupees: 0, creditRupees: 1 }] }];

async function measure(size) {
  const stub = await startStub();
  try {
    await surface(stub, "POST", "/reset");
    const seedStarted = performance.now();
    const seeded = await surface(stub, "POST", "/scale", { size });
    const seedMs = performance.now() - seedStarted;
    const { accessToken } = await surface(stub, "POST", "/tokens", { email: OWNER });
    console.log(`\nSize ${size}: ${seeded.items} items, ${seeded.customers} customers, ${seeded.bills} bills (seeded in ${(seedMs / 1000).toFixed(1)} s)`);
    // A loaded machine stretches every figure: the load is printed beside them.
    console.log(`  machine load ${loadavg()[0].toFixed(1)} on ${availableParallelism()} cores`);
    console.log("  after a write   again    stub    status  bytes    route");
    let slowest = 0;
    for (const [method, path, body] of routes(seeded)) {
      await api(stub, accessToken, ...WRITE);
      const first = await api(stub, accessToken, method, path, body);
      const again = await api(stub, accessToken, method, path, body);
      const log = await surface(stub, "GET", "/requests");
      const handled = (log.requests ?? log).filter((entry) => entry.method === method && `${entry.path}${entry.query ? `?${entry.query}` : ""}`.startsWith(path.split("?")[0]));
      const stubMs = handled.at(-2)?.handledMs;
      slowest = Math.max(slowest, first.ms);
      const flag = first.ms > LIMIT_MS ? "  OVER 1 s" : "";
      console.log(
        `  ${first.ms.toFixed(0).padStart(8)} ms ${again.ms.toFixed(0).padStart(6)} ms ${stubMs === undefined ? "     -" : `${stubMs.toFixed(0).padStart(5)} ms`}  ${String(first.status).padStart(4)}  ${String(first.bytes).padStart(9)}  ${method} ${path}${flag}`,
      );
    }
    console.log(`  slowest answer after a write: ${slowest.toFixed(0)} ms (limit ${LIMIT_MS} ms); machine load now ${loadavg()[0].toFixed(1)}`);
  } finally {
    stub.kill();
  }
}

const sizes = process.argv.slice(2).filter((arg) => /^[SML]$/.test(arg));
for (const size of sizes.length > 0 ? sizes : ["L"]) await measure(size);
