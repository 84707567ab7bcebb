// The shop's bill counter as the stub hands it to a till: with the session's
// first answer (each membership's shop), and as the pull's billSeq. It counts
// every bill of the shop's own series in the fiscal year, whichever till
// pushed it, by kind, and a bill stored under another number because its
// printed one was taken still used that number. A clash never leaves two
// stored bills with one number.
import { describe, expect, it } from "vitest";

import { billCounterSchema, sessionUserSchema, syncPullResultSchema } from "@/lib/contract/server-contract";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

// 1 June 2026 in the shop's time zone: fiscal year 26-27.
const JUNE = "2026-06-01T06:30:00.000Z";

async function owner<Data>(method: string, path: string, body?: unknown): Promise<Data> {
  const reply = await callAs<{ data: Data }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
  expect(reply.status).toBe(200);
  return reply.body.data;
}

async function sessionCounter() {
  const user = sessionUserSchema.parse(await owner("GET", "/api/v1/auth/me"));
  const counter = user.organizationMembers.find((membership) => membership.organizationId === FIXTURE_IDS.testTraders)?.billCounter;
  return billCounterSchema.parse(counter);
}

/** Bills pushed by a till, each with the number it printed. */
async function pushBills(numbers: ReadonlyArray<{ id: string; billNumber: string; kind?: "TAX" | "RETAIL" }>) {
  return owner<{ results: Array<{ id: string; status: string; billNumber?: string }> }>("POST", "/api/v1/sync/push", {
    items: numbers.map(({ id, billNumber, kind }) => ({
      id,
      kind: "sale.create",
      payload: {
        clientId: id,
        billNumber,
        invoiceKind: kind ?? "TAX",
        paymentMethod: "CASH",
        totalRupees: 100,
        items: [{ name: "Brake Pad Set", qty: 1, priceRupees: 100 }],
      },
    })),
  });
}

describe("the shop's bill counter", () => {
  it("comes with the session's answer and the pull, counting each kind of this year's series apart", async () => {
    await postTestSurface(stub, "/clock", { now: JUNE });
    const before = await sessionCounter();
    expect(before).toMatchObject({ fiscalYear: "26-27", tax: 0, retail: 0 });
    const code = before.storeCode;
    expect(code).toMatch(/^[A-Z0-9]+$/);

    await pushBills([
      ...Array.from({ length: 18 }, (_, index) => ({ id: `other-till-${index + 1}`, billNumber: `${code}/26-27/${String(index + 1).padStart(4, "0")}` })),
      { id: "other-till-retail", billNumber: "RTL/26-27/0004", kind: "RETAIL" },
      // Last year's and other series' numbers do not count for this year.
      { id: "last-year", billNumber: `${code}/25-26/0900` },
      { id: "server-number", billNumber: "INV-0777" },
    ]);
    expect(await sessionCounter()).toEqual({ fiscalYear: "26-27", tax: 18, retail: 4, storeCode: code });
    const pull = syncPullResultSchema.parse(await owner("GET", "/api/v1/sync/pull?windowDays=3650&inventoryLimit=1"));
    expect(pull.billSeq).toBe(18);
  });

  it("counts a clashing bill's printed number, and never stores two bills under one number", async () => {
    await postTestSurface(stub, "/clock", { now: JUNE });
    const { storeCode: code } = await sessionCounter();
    const taken = `${code}/26-27/0001`;
    await pushBills([{ id: "till-a-1", billNumber: taken }]);
    const { results } = await pushBills([
      { id: "till-b-1", billNumber: taken },
      { id: "till-b-2", billNumber: `${code}/26-27/0031` },
    ]);
    const renamed = results.find((result) => result.id === "till-b-1")?.billNumber;
    expect(renamed).toBeDefined();
    expect(renamed).not.toBe(taken);
    expect((await sessionCounter()).tax).toBe(31);

    const stored = stub.server.state.data.sales.filter((sale) => sale.organizationId === FIXTURE_IDS.testTraders).map((sale) => sale.billNumber.toLowerCase());
    expect(new Set(stored).size).toBe(stored.length);
  });
});
