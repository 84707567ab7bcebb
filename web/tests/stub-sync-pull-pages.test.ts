// The stub's sync pull in pages: the inventory and the other records each
// come a page at a time, every record once per pull, every answer in the
// shape the device reads; callers that do not page the records still get
// them whole, once.
import { describe, expect, it } from "vitest";

import { SYNC_PULL_RECORD_LISTS, syncPullResultSchema } from "../lib/contract/server-contract";

import { markCustomerChanged, markRecordsDeleted } from "../../stub-server/src/routes/sync";

import { addBulkShop } from "./support/stub-bulk";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const ORG = FIXTURE_IDS.testTraders;
const stub = useStub();

type Answer = Record<string, unknown> & { cursor: string };

async function pull(query: string): Promise<{ status: number; data: Answer; message?: string }> {
  const reply = await callAs<{ data: Answer; error?: { message: string } }>(stub, {
    method: "GET",
    path: `/api/v1/sync/pull?${query}`,
    email: FIXTURE_EMAILS.owner,
    branchId: FIXTURE_IDS.mainBranch,
  });
  if (reply.status === 200) expect(syncPullResultSchema.safeParse(reply.body.data).error).toBeUndefined();
  return { status: reply.status, data: reply.body.data, message: reply.body.error?.message };
}

const rowsOf = (answer: Answer, list: string) => (answer[list] as Array<{ id: string }>).map((row) => String(row.id));
const recordCount = (answer: Answer) => SYNC_PULL_RECORD_LISTS.reduce((total, list) => total + rowsOf(answer, list).length, 0);

function shopIds(list: "items" | "sales" | "customers"): string[] {
  return (stub.server.state.data[list] as Array<{ id: string; organizationId: string }>)
    .filter((row) => row.organizationId === ORG)
    .map((row) => row.id)
    .sort();
}

describe("the sync pull in pages", () => {
  it("hands every item and record once, inventory pages without records and records pages without inventory", async () => {
    addBulkShop(stub.server.state, ORG, { items: 1_200, customers: 700, bills: 1_600 });
    const base = "windowDays=3650&fullCatalog=1&inventoryLimit=1000";
    const first = await pull(`${base}&recordsLimit=1000`);
    const answers = [first.data];
    for (let next = first.data.inventoryNextCursor as string | null; next; ) {
      const page = await pull(`${base}&inventoryCursor=${encodeURIComponent(next)}`);
      expect(recordCount(page.data)).toBe(0);
      answers.push(page.data);
      next = page.data.inventoryHasMore === true ? (page.data.inventoryNextCursor as string) : null;
    }
    const inventoryAnswers = answers.length;
    for (let next = first.data.recordsNextCursor as string | null; next; ) {
      const page = await pull(`windowDays=3650&recordsLimit=1000&recordsCursor=${encodeURIComponent(next)}`);
      expect([rowsOf(page.data, "inventory").length, page.data.inventoryHasMore]).toEqual([0, false]);
      answers.push(page.data);
      next = page.data.recordsHasMore === true ? (page.data.recordsNextCursor as string) : null;
    }

    expect(inventoryAnswers).toBe(2);
    expect(answers.length - inventoryAnswers).toBeGreaterThanOrEqual(2);
    expect(answers.every((answer) => recordCount(answer) <= 1000)).toBe(true);
    for (const [list, ids] of [["inventory", shopIds("items")], ["sales", shopIds("sales")], ["customers", shopIds("customers")]] as const) {
      expect(answers.flatMap((answer) => rowsOf(answer, list)).sort()).toEqual(ids);
    }
    // The first answer announces what the whole pull hands, which a device counts its progress of; later pages say nothing of it.
    const deletedCount = (answer: Answer) => Object.values((answer.deleted ?? {}) as Record<string, string[]>).reduce((total, ids) => total + ids.length, 0);
    expect([first.data.inventoryTotal, first.data.recordsTotal]).toEqual([
      answers.reduce((total, answer) => total + rowsOf(answer, "inventory").length, 0),
      answers.reduce((total, answer) => total + recordCount(answer) + deletedCount(answer), 0),
    ]);
    expect(answers.slice(1).filter((answer) => answer.inventoryTotal !== undefined || answer.recordsTotal !== undefined)).toEqual([]);
  });

  it.each([
    { caller: "a full pull that does not page the records", query: "windowDays=3650&fullCatalog=1&inventoryLimit=2" },
    { caller: "a plain delta pull", query: "windowDays=3650" },
  ])("answers $caller with every record at once", async ({ query }) => {
    const { billIds } = addBulkShop(stub.server.state, ORG, { bills: 1_100 });
    const first = await pull(query);
    expect(rowsOf(first.data, "sales")).toEqual(expect.arrayContaining(billIds));
    expect([first.data.recordsHasMore, first.data.recordsNextCursor]).toEqual([false, null]);
    if (first.data.inventoryHasMore === true) {
      const second = await pull(`${query}&inventoryCursor=${encodeURIComponent(String(first.data.inventoryNextCursor))}`);
      expect([rowsOf(second.data, "inventory").length, recordCount(second.data)]).toEqual([2, 0]);
    }

  });

  it("names the ids deleted since the cursor after the records, in the same pages, each once", async () => {
    const { itemIds, customerIds } = addBulkShop(stub.server.state, ORG, { items: 30, customers: 5 });
    const since = (await pull("windowDays=3650")).data.cursor;
    await stub.advanceClock(1_000);
    const deleted = new Set([...itemIds.slice(0, 25), ...customerIds.slice(0, 2)]);
    stub.server.state.data.items = stub.server.state.data.items.filter((item) => !deleted.has(item.id));
    stub.server.state.data.customers = stub.server.state.data.customers.filter((customer) => !deleted.has(customer.id));
    markRecordsDeleted(stub.server.state, ORG, "inventory", itemIds.slice(0, 25));
    markRecordsDeleted(stub.server.state, ORG, "customers", customerIds.slice(0, 2));
    // A deleted id stored again is a record, not a deletion.
    const [again = ""] = customerIds.slice(1, 2);
    stub.server.state.data.customers.push({ ...(stub.server.state.data.customers.find((customer) => customer.organizationId === ORG) as (typeof stub.server.state.data.customers)[number]), id: again });
    markCustomerChanged(stub.server.state, ORG, again);

    const query = `since=${encodeURIComponent(since)}&windowDays=3650&recordsLimit=10`;
    const pages = [(await pull(query)).data];
    for (let next = pages[0]?.recordsNextCursor as string | null; next; ) {
      const page = await pull(`${query}&recordsCursor=${encodeURIComponent(next)}`);
      pages.push(page.data);
      next = page.data.recordsHasMore === true ? (page.data.recordsNextCursor as string) : null;
    }
    const deletedOf = (answer: Answer, list: string) => ((answer.deleted as Record<string, string[]> | undefined)?.[list] ?? []);
    expect(pages.length).toBeGreaterThanOrEqual(3);
    expect(pages.every((page) => recordCount(page) + Object.values((page.deleted as Record<string, string[]>) ?? {}).flat().length <= 10)).toBe(true);
    expect(pages.flatMap((page) => deletedOf(page, "inventory"))).toEqual(itemIds.slice(0, 25));
    expect(pages.flatMap((page) => deletedOf(page, "customers"))).toEqual(customerIds.slice(0, 1));
    expect(pages.flatMap((page) => rowsOf(page, "customers"))).toContain(again);
    // A pull from nothing has nothing to remove.
    expect((await pull("windowDays=3650")).data.deleted).toBeUndefined();
  });

  it("refuses a records cursor that names no page of a pull", async () => {
    const refused = await pull("windowDays=3650&recordsLimit=1000&recordsCursor=nothing");
    expect([refused.status, refused.message]).toEqual([400, "recordsCursor is not a records page of this pull"]);
  });
});
