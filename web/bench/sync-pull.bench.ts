// A first catalogue pull of a larger shop, from a desktop-shell page (with its
// own empty store) to the stub server in the same process: the pages asked,
// the bytes pulled against the bytes of the shop's own rows (each handed row
// counted once), the time to the whole catalogue and to the last bill, the
// heap used afterwards, and the bytes of the next delta pull. The stub runs on
// the same thread, so the times include its work. Prints figures; asserts
// nothing.
//
// Run: cd web && PULL_BENCH_SIZE=M npx vitest bench --run bench/sync-pull.bench.ts
// Sizes (items / customers / bills): S 500 / 200 / 1,000; M 5,000 / 2,000 / 20,000;
// L 20,000 / 10,000 / 100,000 (the heap then holds the whole in-memory store).

import { IDBFactory } from "fake-indexeddb";
import { bench, describe, vi } from "vitest";

import { installBrowserLikeFetch, installPageHost, SHELL_USER_AGENT } from "@/tests/support/page-host";
import { addBulkShop } from "@/tests/support/stub-bulk";
import { FIXTURE_EMAILS, FIXTURE_IDS, startStub } from "@/tests/support/stub-server";

const handoffs = vi.hoisted(() => ({ accessToken: null as string | null }));
vi.mock("@/lib/api/api-handoffs", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-handoffs")>()),
  getValidAccessToken: async () => handoffs.accessToken,
}));

const ORG = FIXTURE_IDS.testTraders;
const SIZES = {
  S: { items: 500, customers: 200, bills: 1_000 },
  M: { items: 5_000, customers: 2_000, bills: 20_000 },
  L: { items: 20_000, customers: 10_000, bills: 100_000 },
} as const;
const size = (process.env.PULL_BENCH_SIZE ?? "S") as keyof typeof SIZES;

interface PullFigures {
  pages: { first: number; inventory: number; records: number };
  bytesPulled: number;
  /** Each row handed, counted once, as JSON. */
  shopBytes: number;
  catalogueMs: number | null;
  totalMs: number;
  /** Bytes of the delta pull right after, with nothing changed meanwhile. */
  nextDeltaBytes: number;
}

async function firstPull(): Promise<PullFigures> {
  const stub = await startStub();
  try {
    addBulkShop(stub.server.state, ORG, SIZES[size]);
    handoffs.accessToken = (await stub.tokens(FIXTURE_EMAILS.owner)).accessToken;
    vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
    vi.resetModules();
    installPageHost({
      url: "vantrel://app.localhost/dashboard/index.html",
      userAgent: SHELL_USER_AGENT,
      shellInvoke: async (command) => (command === "save_shop_db" ? { path: "/tmp/shop.db" } : command === "list_shop_orgs" ? [] : null),
    });
    installBrowserLikeFetch();
    vi.stubGlobal("indexedDB", new IDBFactory());
    (await import("@/lib/api/api-client")).setActiveOrganizationId(ORG);
    const engine = await import("@/lib/offline/sync/sync-engine");
    const db = (await import("@/lib/offline/store/local-db")).getLocalDb();

    const figures: PullFigures = { pages: { first: 0, inventory: 0, records: 0 }, bytesPulled: 0, shopBytes: 0, catalogueMs: null, totalMs: 0, nextDeltaBytes: 0 };
    const seenRows = new Set<string>();
    const start = performance.now();
    const pageFetch = globalThis.fetch;
    vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = new URL(String(input));
      if (url.pathname !== "/api/v1/sync/pull") return pageFetch(input, init);
      if (url.searchParams.has("recordsCursor")) {
        figures.pages.records += 1;
        figures.catalogueMs ??= (await db.getMeta(ORG))?.catalogSynced === true ? performance.now() - start : null;
      } else if (url.searchParams.has("inventoryCursor")) figures.pages.inventory += 1;
      else figures.pages.first += 1;
      const response = await pageFetch(input, init);
      const body = await response.text();
      figures.bytesPulled += Buffer.byteLength(body);
      const data = (JSON.parse(body) as { data: Record<string, unknown> }).data;
      for (const [list, rows] of Object.entries(data)) {
        if (!Array.isArray(rows)) continue;
        for (const row of rows as Array<{ id: string }>) {
          const key = `${list}:${row.id}`;
          if (seenRows.has(key)) continue;
          seenRows.add(key);
          figures.shopBytes += Buffer.byteLength(JSON.stringify(row));
        }
      }
      return new Response(body, { status: response.status, headers: response.headers });
    });
    await engine.pullFullCatalog(ORG);
    figures.totalMs = performance.now() - start;
    const pulledByCatalogue = figures.bytesPulled;
    const catalogPages = { ...figures.pages };
    await engine.pullDelta(ORG);
    figures.nextDeltaBytes = figures.bytesPulled - pulledByCatalogue;
    figures.bytesPulled = pulledByCatalogue;
    figures.pages = catalogPages;
    return figures;
  } finally {
    vi.unstubAllGlobals();
    vi.unstubAllEnvs();
    await stub.close();
  }
}

const mb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;

describe(`first catalogue pull, shop ${size}`, () => {
  bench(
    `pull ${SIZES[size].items} items, ${SIZES[size].customers} customers, ${SIZES[size].bills} bills`,
    async () => {
      const figures = await firstPull();
      const { pages } = figures;
      console.log(
        [
          `shop ${size}: pages ${pages.first} first + ${pages.inventory} inventory + ${pages.records} records`,
          `pulled ${mb(figures.bytesPulled)} for ${mb(figures.shopBytes)} of rows (${(figures.bytesPulled / figures.shopBytes).toFixed(2)}x)`,
          `catalogue in ${figures.catalogueMs === null ? "-" : `${(figures.catalogueMs / 1000).toFixed(1)} s`}, all in ${(figures.totalMs / 1000).toFixed(1)} s`,
          `the next delta ${mb(figures.nextDeltaBytes)}`,
          `heap afterwards ${mb(process.memoryUsage().heapUsed)}`,
        ].join("; "),
      );
    },
    { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 },
  );
});
