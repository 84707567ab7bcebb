// Cost of one outbox push of 50 bills from a desktop-shell page to the stub
// server in the same process: the batch marked SYNCING, the POST, the
// server applying 50 sales, and every bill settled (its local sale takes the
// server's number, its item turns DONE). Also a whole forced run with the same
// load (push, drain, wholesale pull). Prints medians; asserts nothing.
//
// Run: cd web && npx vitest bench --run bench/sync-push.bench.ts

import { IDBFactory } from "fake-indexeddb";
import { bench, describe, vi } from "vitest";

import type * as SyncEngineModule from "@/lib/offline/sync/sync-engine";
import type * as OutboxModule from "@/lib/offline/sync/outbox";
import { installBrowserLikeFetch, installPageHost, SHELL_USER_AGENT } from "@/tests/support/page-host";
import { FIXTURE_EMAILS, FIXTURE_IDS, startStub, type RunningStub } from "@/tests/support/stub-server";

const handoffs = vi.hoisted(() => ({ accessToken: null as string | null }));
vi.mock("@/lib/api/api-handoffs", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-handoffs")>()),
  getValidAccessToken: async () => handoffs.accessToken,
}));

const BILLS_PER_PUSH = 50;
const ORG = FIXTURE_IDS.testTraders;
const ENGINE_OIL = "d0000000-0000-4000-8000-000000000002";

interface Fixture {
  stub: RunningStub;
  engine: typeof SyncEngineModule;
  outbox: typeof OutboxModule;
}

let fixture: Promise<Fixture> | null = null;
let ready: Fixture | null = null;
let billCounter = 0;

async function buildFixture(): Promise<Fixture> {
  const stub = await startStub();
  handoffs.accessToken = (await stub.tokens(FIXTURE_EMAILS.owner)).accessToken;
  const oil = stub.server.state.data.items.find((item) => item.id === ENGINE_OIL);
  if (oil) oil.quantity = 1_000_000_000;
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
  installPageHost({
    url: "vantrel://app.localhost/dashboard/index.html",
    userAgent: SHELL_USER_AGENT,
    shellInvoke: async (command) => (command === "save_shop_db" || command === "append_shop_changes" ? { path: "/tmp/shop.db" } : command === "list_shop_orgs" ? [] : null),
  });
  installBrowserLikeFetch();
  vi.stubGlobal("indexedDB", new IDBFactory());
  const client = await import("@/lib/api/api-client");
  client.setActiveOrganizationId(ORG);
  return { stub, engine: await import("@/lib/offline/sync/sync-engine"), outbox: await import("@/lib/offline/sync/outbox") };
}

function prepared(): Fixture {
  if (!ready) throw new Error("benchmark fixture not built");
  return ready;
}

/** Fifty bills made on this device: local sales and their outbox items. */
async function queueBills(): Promise<void> {
  const { engine, outbox } = prepared();
  for (let index = 0; index < BILLS_PER_PUSH; index += 1) {
    billCounter += 1;
    const id = `bench-sale-${billCounter}`;
    const items = [{ inventoryItemId: ENGINE_OIL, name: "Engine Oil 1L", qty: 2, priceRupees: 450 }];
    const billNumber = `MAIN/25-26/${String(billCounter).padStart(5, "0")}`;
    await engine.saveLocalSale(ORG, {
      id,
      organizationId: ORG,
      branchId: FIXTURE_IDS.mainBranch,
      billNumber,
      invoiceKind: "TAX",
      items,
      itemsJson: items,
      createdAt: new Date().toISOString(),
      status: "COMPLETED",
      _pendingSync: true,
    });
    await outbox.enqueueOutbox(ORG, "sale.create", { clientId: id, billNumber, invoiceKind: "TAX", items }, id);
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((left, right) => left - right);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? (sorted[middle] ?? 0) : ((sorted[middle - 1] ?? 0) + (sorted[middle] ?? 0)) / 2;
}

function benchOptions(name: string) {
  const durations: number[] = [];
  return {
    time: 0,
    iterations: 10,
    warmupTime: 0,
    warmupIterations: 1,
    throws: true,
    durations,
    setup: async () => {
      fixture ??= buildFixture();
      ready = await fixture;
    },
    teardown: (_task: unknown, mode?: "run" | "warmup") => {
      if (mode !== "run") {
        durations.length = 0;
        return;
      }
      console.log(`${name}: median ${median(durations).toFixed(1)} ms over ${durations.length} runs`);
    },
  };
}

/** Queues the bills (not timed), then times `work`. */
function measured(options: { durations: number[] }, work: () => Promise<unknown>): () => Promise<void> {
  return async () => {
    await queueBills();
    const started = performance.now();
    await work();
    options.durations.push(performance.now() - started);
  };
}

describe(`sync push of ${BILLS_PER_PUSH} bills to the stub server`, () => {
  const pushOptions = benchOptions("one push of 50 bills");
  bench("one push (mark, POST, settle)", measured(pushOptions, () => prepared().engine.pushOutbox(ORG)), pushOptions);

  const runOptions = benchOptions("forced run with 50 bills");
  bench(
    "forced run (push, drain, wholesale pull)",
    measured(runOptions, () => prepared().engine.runSync(ORG, { force: true })),
    runOptions,
  );
});
