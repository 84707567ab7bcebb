// The stub's delta pull and change manifest at a seeded size: after one write,
// by a device's push or by a route of the server's own (a bill posted, edited
// or deleted, a return or exchange, a party order billed, items made, a stock
// count, a product renamed, a customer made or edited, a staff member added or
// changed), a delta from the cursor before it hands exactly what that write
// changed, with the items' new counts and names, and nothing of the rest of
// the shop; so do the wholesale pull's catalogue and the staff of a catalogue
// repair. Also the change journal they read, on its own.
import { describe, expect, it } from "vitest";

import { ArrayIdIndex, ArrayKeyIndex, ChangeJournal, OrderedIdIndex } from "../../stub-server/src/change-index";
import { SYNC_PULL_DELETED_LISTS, SYNC_PULL_RECORD_LISTS, syncChangesSchema, syncPullResultSchema } from "../lib/contract/server-contract";

import { counterBillBody } from "./support/counter-bill";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();
const CLOCK_STEP_MS = 1_000;

type Lists = Record<string, string[]>;

interface Manifest {
  hasChanges: boolean;
  inventoryIds: string[];
  saleIds: string[];
  returnIds: string[];
  customerIds: string[];
  staffIds: string[];
  /** Ids deleted since the cursor, by list (lists with none left out). */
  deleted: Lists;
}

interface Seeded {
  sampleItems: Array<{ id: string; name: string; sellPaise: number; quantity: number }>;
}

/** By item id, fields the pulled item must carry after a write. */
type ItemFields = Record<string, Record<string, unknown>>;

async function call<Data>(method: string, path: string, body?: unknown): Promise<Data> {
  const reply = await callAs<{ data: Data; error?: { message: string } }>(stub, {
    method,
    path,
    body,
    email: FIXTURE_EMAILS.owner,
    branchId: FIXTURE_IDS.mainBranch,
  });
  if (reply.status >= 300) throw new Error(`${method} ${path}: ${reply.status} ${reply.body.error?.message ?? ""}`);
  return reply.body.data;
}

/** The ids of every list a delta from `since` hands, of the change manifest and of the wholesale pull (its catalogue profiles) from the same cursor. */
async function delta(since: string | null): Promise<{ pulled: Lists; manifest: Manifest; cursor: string; items: Record<string, Record<string, unknown>> }> {
  type Changes = Omit<Manifest, "deleted"> & { cursor: string; deleted?: Lists };
  const query = `windowDays=3650&inventoryLimit=1000&recordsLimit=1000${since === null ? "" : `&since=${encodeURIComponent(since)}`}`;
  const answer = syncPullResultSchema.parse(await call("GET", `/api/v1/sync/pull?${query}`));
  const changesPath = `/api/v1/sync/changes?windowDays=3650${since === null ? "" : `&since=${encodeURIComponent(since)}`}`;
  const changes = await call<Changes>("GET", changesPath);
  expect(syncChangesSchema.safeParse(changes).error).toBeUndefined();
  const wholesale = await call<{ profiles: Array<{ inventoryItemId: string }>; deleted?: { inventory?: string[]; orders?: string[] } }>(
    "GET",
    `/api/v1/sync/wholesale/pull${since === null ? "" : `?since=${encodeURIComponent(since)}`}`,
  );
  // A catalogue repair asks the whole catalogue again, and the records since the cursor with it.
  const repair = syncPullResultSchema.parse(await call("GET", `/api/v1/sync/pull?${query.replace("inventoryLimit=1000", "inventoryLimit=1")}&fullCatalog=1`));
  const ids = (rows: ReadonlyArray<{ id?: unknown }>) => rows.map((row) => String(row.id)).sort();
  const pulled: Lists = {
    inventory: ids(answer.inventory),
    profiles: wholesale.profiles.map((profile) => profile.inventoryItemId).sort(),
    repairStaff: ids(repair.staff ?? []),
  };
  for (const list of SYNC_PULL_RECORD_LISTS) pulled[list] = ids(answer[list] ?? []);
  // Ids deleted since the cursor are listed as "deleted.<list>".
  for (const list of SYNC_PULL_DELETED_LISTS) pulled[`deleted.${list}`] = [...(answer.deleted?.[list] ?? [])].sort();
  pulled["deleted.profiles"] = [...(wholesale.deleted?.inventory ?? [])].sort();
  pulled["deleted.orders"] = [...(wholesale.deleted?.orders ?? [])].sort();
  const manifest: Manifest = {
    hasChanges: changes.hasChanges,
    deleted: Object.fromEntries(Object.entries(changes.deleted ?? {}).map(([list, listIds]) => [list, [...listIds].sort()])),
    inventoryIds: [...changes.inventoryIds].sort(),
    saleIds: [...changes.saleIds].sort(),
    returnIds: [...changes.returnIds].sort(),
    customerIds: [...changes.customerIds].sort(),
    staffIds: [...changes.staffIds].sort(),
  };
  if (answer.cursor === null) throw new Error("a pull without a cursor");
  const items = Object.fromEntries(answer.inventory.map((row) => [String(row.id), row as Record<string, unknown>]));
  return { pulled, manifest, cursor: answer.cursor, items };
}

function onlyChanged(changed: Partial<Lists>): { pulled: Lists; manifest: Manifest } {
  const pulled: Lists = {
    inventory: [...(changed.inventory ?? [])].sort(),
    profiles: [...(changed.inventory ?? [])].sort(),
    repairStaff: [...(changed.staff ?? [])].sort(),
  };
  for (const list of SYNC_PULL_RECORD_LISTS) pulled[list] = [...(changed[list] ?? [])].sort();
  for (const list of SYNC_PULL_DELETED_LISTS) pulled[`deleted.${list}`] = [...(changed[`deleted.${list}`] ?? [])].sort();
  pulled["deleted.profiles"] = pulled["deleted.inventory"] ?? [];
  pulled["deleted.orders"] = [...(changed["deleted.orders"] ?? [])].sort();
  const at = (list: string) => pulled[list] ?? [];
  const deleted = Object.fromEntries(SYNC_PULL_DELETED_LISTS.map((list) => [list, at(`deleted.${list}`)]).filter(([, ids]) => ids.length > 0));
  const manifest: Manifest = {
    hasChanges: ["inventory", "sales", "returns", "customers", "staff"].some((list) => at(list).length > 0) || Object.keys(deleted).length > 0,
    deleted,
    inventoryIds: at("inventory"),
    saleIds: at("sales"),
    returnIds: at("returns"),
    customerIds: at("customers"),
    staffIds: at("staff"),
  };
  return { pulled, manifest };
}

const storedItem = (id: string) => {
  const item = stub.server.state.data.items.find((candidate) => candidate.id === id);
  if (!item) throw new Error(`no item ${id}`);
  return item;
};
const saleIdsNow = () => new Set(stub.server.state.data.sales.map((sale) => sale.id));
const customerIdsNow = () => new Set(stub.server.state.data.customers.map((customer) => customer.id));
const added = (before: Set<string>, after: Set<string>) => [...after].filter((id) => !before.has(id));

describe("a delta from the stub at a seeded size", () => {
  it("hands after each write exactly what it changed, whichever route made it", async () => {
    const response = await fetch(`${stub.origin}/__test/scale`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ size: "S" }),
    });
    const seeded = ((await response.json()) as { data: Seeded }).data;
    const [first, second, third, fourth, fifth] = seeded.sampleItems;
    if (!first || !second || !third || !fourth || !fifth) throw new Error("the seeded shop has too few sample items");
    const seededCustomer = stub.server.state.data.customers.find((customer) => customer.id.startsWith("5ca1e0c3"));
    if (!seededCustomer) throw new Error("the seeded shop has no customer");
    await postTestSurface(stub, "/organization", { settings: { shop: { invoiceAdminPolicy: { allowEdit: true, allowDelete: true, editWindow: "all" } } } });

    // The device's first pull, and one more for the bills it found first then: from here nothing has changed.
    const full = await delta(null);
    expect(full.pulled.inventory.length).toBeGreaterThan(500);
    await stub.advanceClock(CLOCK_STEP_MS);
    let cursor = (await delta(full.cursor)).cursor;
    await stub.advanceClock(CLOCK_STEP_MS);
    expect(await delta(cursor)).toMatchObject(onlyChanged({}));

    let postedBill = "";
    const line = (item: { id: string; name: string; sellPaise: number }, qty: number) => ({ inventoryItemId: item.id, name: item.name, qty, priceRupees: item.sellPaise / 100 });
    // What the write in hand set on the items it changed, checked on the pulled rows.
    let newFields: ItemFields = {};
    const writes: Array<{ name: string; write: () => Promise<Partial<Lists>> }> = [
      {
        name: "a bill pushed by a device, for a new customer",
        write: async () => {
          const customersBefore = customerIdsNow();
          const payload = { clientId: "delta-bill-1", invoiceKind: "RETAIL", customerName: "Delta Buyer", customerPhone: "9000011111", items: [line(first, 2)] };
          await call("POST", "/api/v1/sync/push", { items: [{ id: "delta-bill-1", kind: "sale.create", payload }] });
          return { inventory: [first.id], sales: ["delta-bill-1"], customers: added(customersBefore, customerIdsNow()) };
        },
      },
      {
        name: "a bill posted straight to the server",
        write: async () => {
          const salesBefore = saleIdsNow();
          await call("POST", "/api/v1/shop/tax-invoices", counterBillBody("delta-bill-2", { items: [line(second, 2)], totalRupees: (2 * second.sellPaise) / 100 }));
          [postedBill = ""] = added(salesBefore, saleIdsNow());
          return { inventory: [second.id], sales: [postedBill] };
        },
      },
      {
        name: "that bill edited to another item",
        write: async () => {
          await call("PATCH", `/api/v1/shop/tax-invoices/${postedBill}`, counterBillBody("delta-bill-2", { items: [line(third, 1)], totalRupees: third.sellPaise / 100 }));
          return { inventory: [second.id, third.id], sales: [postedBill] };
        },
      },
      {
        name: "an exchange on the returns page: the bill's goods back, a replacement out of stock, sold on a bill of its own",
        write: async () => {
          const [bill] = stub.server.state.data.sales.filter((sale) => sale.id === postedBill);
          const lineKey = bill?.items[0]?.lineKey ?? "";
          const [backBefore, outBefore] = [storedItem(third.id).quantity, storedItem(fourth.id).quantity];
          const exchange = await call<{ linkedExchangeSaleId: string }>("POST", "/api/v1/shop/returns", {
            shopSaleId: postedBill,
            type: "EXCHANGE",
            lines: [{ lineKey, returnQty: 1 }],
            exchangeItems: [{ inventoryItemId: fourth.id, name: fourth.name, qty: 1, priceRupees: fourth.sellPaise / 100 }],
          });
          newFields = { [third.id]: { quantity: backBefore + 1 }, [fourth.id]: { quantity: outBefore - 1 } };
          return { inventory: [third.id, fourth.id], sales: [exchange.linkedExchangeSaleId] };
        },
      },
      {
        name: "a return of one of the device's bill's two pieces, pushed by a device",
        write: async () => {
          const lineKey = stub.server.state.data.sales.find((sale) => sale.id === "delta-bill-1")?.items[0]?.lineKey ?? "";
          const payload = { clientId: "delta-return-1", shopSaleId: "delta-bill-1", lines: [{ lineKey, returnQty: 1 }] };
          await call("POST", "/api/v1/sync/push", { items: [{ id: "delta-return-1", kind: "return.create", payload }] });
          return { inventory: [first.id], returns: ["delta-return-1"] };
        },
      },
      {
        name: "the device's bill deleted on the bills page, its return receipt with it",
        write: async () => {
          const before = storedItem(first.id).quantity;
          const answer = await call<{ deleted: number }>("POST", "/api/v1/shop/retail-invoices/bulk-delete", { ids: ["delta-bill-1"] });
          expect(answer.deleted).toBe(1);
          // The piece still out comes back; the returned one came back with its return.
          newFields = { [first.id]: { quantity: before + 1 } };
          return { inventory: [first.id], "deleted.sales": ["delta-bill-1"], "deleted.returns": ["delta-return-1"] };
        },
      },
      {
        name: "a party order billed",
        write: async () => {
          const before = storedItem(fifth.id).quantity;
          const { order } = await call<{ order: { id: string } }>("POST", "/api/v1/wholesale/orders", {
            partyName: "Delta Motors",
            lines: [{ inventoryItemId: fifth.id, productName: fifth.name, requiredQtyPcs: 2 }],
          });
          await postTestSurface(stub, `/wholesale/orders/${order.id}/progress`, { lines: [{ inventoryItemId: fifth.id, packedQtyPcs: 2 }] });
          const salesBefore = saleIdsNow();
          await call("POST", `/api/v1/wholesale/orders/${order.id}/bill`, { qtyMode: "packed" });
          newFields = { [fifth.id]: { quantity: before - 2 } };
          return { inventory: [fifth.id], sales: added(salesBefore, saleIdsNow()) };
        },
      },
      {
        name: "a party order deleted in the office",
        write: async () => {
          const { order } = await call<{ order: { id: string } }>("POST", "/api/v1/wholesale/orders", {
            partyName: "Delta Traders",
            lines: [{ inventoryItemId: third.id, productName: third.name, requiredQtyPcs: 1 }],
          });
          await stub.advanceClock(CLOCK_STEP_MS);
          cursor = (await delta(cursor)).cursor;
          await stub.advanceClock(CLOCK_STEP_MS);
          await call("DELETE", `/api/v1/wholesale/orders/${order.id}`);
          return { "deleted.orders": [order.id] };
        },
      },
      {
        name: "a product renamed on the stock list: each of its items",
        write: async () => {
          const productId = storedItem(second.id).productId;
          const ofProduct = stub.server.state.data.items.filter((item) => item.productId === productId).map((item) => item.id);
          await call("PATCH", `/api/v1/shop/products/${productId}`, { name: "Delta Renamed", brand: "Delta Brand" });
          newFields = Object.fromEntries(ofProduct.map((id) => [id, { productName: "Delta Renamed", brand: "Delta Brand" }]));
          return { inventory: ofProduct };
        },
      },
      {
        name: "items made on the server: a product, a size added to it, a product imported",
        write: async () => {
          const itemsBefore = new Set(stub.server.state.data.items.map((item) => item.id));
          const product = await call<{ id: string }>("POST", "/api/v1/shop/products", { name: "Delta Tee", variants: [{ size: "M", sellRupees: 300, quantity: 4 }] });
          await call("POST", `/api/v1/shop/products/${product.id}`, { variants: [{ size: "L", quantity: 2 }] });
          await call("POST", "/api/v1/shop/inventory/tools", { action: "bulk-import", csv: "name,qty,sell price\nDelta Cap,5,99\n" });
          const made = stub.server.state.data.items.filter((item) => !itemsBefore.has(item.id));
          expect(made.map((item) => item.productName ?? item.name).sort()).toEqual(["Delta Cap", "Delta Tee", "Delta Tee"]);
          newFields = Object.fromEntries(made.map((item) => [item.id, { quantity: item.quantity, productName: item.productName }]));
          return { inventory: made.map((item) => item.id) };
        },
      },
      {
        name: "a stock count on the stock list",
        write: async () => {
          await call("PATCH", "/api/v1/shop/inventory", { itemId: fourth.id, quantity: 7 });
          newFields = { [fourth.id]: { quantity: 7 } };
          return { inventory: [fourth.id] };
        },
      },
      {
        name: "a customer edited on the customers page",
        write: async () => {
          await call("PATCH", `/api/v1/shop/customers/${seededCustomer.id}`, { name: "Renamed Buyer" });
          return { customers: [seededCustomer.id] };
        },
      },
      {
        name: "a customer made on the customers page",
        write: async () => {
          const made = await call<{ id: string }>("POST", "/api/v1/shop/customers", { name: "Walk-in Buyer", phone: "9000022222" });
          return { customers: [made.id] };
        },
      },
      {
        name: "a staff member added on the staff page",
        write: async () => {
          const made = await call<{ id: string }>("POST", "/api/v1/staff", {
            name: "Delta Helper",
            roleKey: "SALES_STAFF",
            roleTitle: "Sales staff",
            wagePeriod: "MONTHLY",
            paymentFrequency: "MONTHLY",
            commissionType: "NONE",
          });
          return { staff: [made.id] };
        },
      },
      {
        name: "a staff member who left",
        write: async () => {
          await call("PATCH", `/api/v1/staff/${FIXTURE_IDS.clerkStaff}`, { status: "LEFT" });
          return { staff: [FIXTURE_IDS.clerkStaff] };
        },
      },
      {
        name: "badges issued to the staff without one",
        write: async () => {
          const without = stub.server.state.data.staff.filter((member) => member.organizationId === FIXTURE_IDS.testTraders && member.status === "ACTIVE" && !member.attendanceBarcode);
          await call("POST", "/api/v1/staff/attendance-barcode/bulk", {});
          return { staff: without.map((member) => member.id) };
        },
      },
      {
        name: "an expense pushed by a device",
        write: async () => {
          await call("POST", "/api/v1/sync/push", { items: [{ id: "delta-expense-1", kind: "expense.create", payload: { clientId: "delta-expense-1", amountRupees: 120, category: "Tea" } }] });
          return { expenses: ["delta-expense-1"] };
        },
      },
      {
        name: "a customer made by a device",
        write: async () => {
          await call("POST", "/api/v1/sync/push", { items: [{ id: "delta-customer-1", kind: "customer.upsert", payload: { clientId: "delta-customer-1", name: "Delta Walk-in", phone: "9000022222" } }] });
          return { customers: ["delta-customer-1"] };
        },
      },
      {
        name: "that customer deleted on the customers page",
        write: async () => {
          await call("DELETE", "/api/v1/shop/customers/delta-customer-1");
          return { "deleted.customers": ["delta-customer-1"] };
        },
      },
      {
        name: "that customer made again by a device: handed as a customer, not as deleted",
        write: async () => {
          await call("POST", "/api/v1/sync/push", { items: [{ id: "delta-customer-2", kind: "customer.upsert", payload: { clientId: "delta-customer-1", name: "Delta Walk-in", phone: "9000022222" } }] });
          return { customers: ["delta-customer-1"] };
        },
      },
      {
        name: "an item deleted on the stock page",
        write: async () => {
          await call("DELETE", "/api/v1/shop/inventory", { itemId: fifth.id });
          return { "deleted.inventory": [fifth.id] };
        },
      },
      {
        name: "a product deleted on the stock page, with its variants",
        write: async () => {
          const productId = storedItem(fourth.id).productId;
          const variants = stub.server.state.data.items.filter((item) => item.productId === productId).map((item) => item.id);
          expect(variants.length).toBeGreaterThan(0);
          await call("DELETE", `/api/v1/shop/products/${productId}`);
          return { "deleted.inventory": variants };
        },
      },
    ];
    for (const { name, write } of writes) {
      newFields = {};
      const changed = await write();
      await stub.advanceClock(CLOCK_STEP_MS);
      const answer = await delta(cursor);
      expect({ name, ...answer }).toMatchObject({ name, ...onlyChanged(changed), items: newFields });
      cursor = answer.cursor;
      await stub.advanceClock(CLOCK_STEP_MS);
    }
    // And once more with nothing written.
    expect(await delta(cursor)).toMatchObject(onlyChanged({}));
  });
});

describe("the indexes a delta reads", () => {
  it("finds the records whose last change is at or after a time, whatever order the changes came in", () => {
    const journal = new ChangeJournal();
    const changes: Array<[string, number]> = [
      ["a", 10],
      ["b", 20],
      ["c", 30],
      // A clock set back: an earlier time after later ones.
      ["d", 15],
      // A record changed again counts at its last change only, also when that is earlier.
      ["a", 40],
      ["c", 5],
      ["e", Number.NaN],
    ];
    for (const [id, at] of changes) journal.note(id, at);
    const cases: Array<[number, string[]]> = [
      [0, ["a", "b", "c", "d"]],
      [15, ["a", "b", "d"]],
      [16, ["a", "b"]],
      [40, ["a"]],
      [41, []],
    ];
    expect(cases.map(([since]) => [since, journal.since(since).sort()])).toEqual(cases);
  });

  it("follows an array of records as routes change it: appended, removed by a filtered copy, moved in place", () => {
    const store = { rows: [{ id: "a", key: "k1" }, { id: "b", key: "k2" }] };
    const appended: string[] = [];
    const byId = new ArrayIdIndex(() => store.rows, (row) => appended.push(row.id));
    const byKey = new ArrayKeyIndex(() => store.rows, (row) => [row.key]);
    const found = () => ["a", "b", "c"].map((id) => [id, byId.positionOf(id)]);
    expect(found()).toEqual([["a", 0], ["b", 1], ["c", -1]]);
    store.rows.push({ id: "c", key: "k3" });
    expect(found()).toEqual([["a", 0], ["b", 1], ["c", 2]]);
    expect(byKey.find("k3", (row) => row.key === "k3")?.id).toBe("c");
    // A removal replaces the array: the index starts over and never answers the removed record.
    store.rows = store.rows.filter((row) => row.id !== "a");
    expect(found()).toEqual([["a", -1], ["b", 0], ["c", 1]]);
    expect(byKey.find("k1", (row) => row.key === "k1")).toBeUndefined();
    // A record moved in place is looked up afresh.
    store.rows.reverse();
    expect(found()).toEqual([["a", -1], ["b", 1], ["c", 0]]);
    expect(appended).toEqual(["a", "b", "c", "b", "c", "c", "b"]);
  });

  it("hands an organisation's ids in order after a cursor, however the records were added or removed", () => {
    const store = { rows: ["m", "c", "x", "a"].map((id) => ({ id, organizationId: "one" })) };
    store.rows.push({ id: "b", organizationId: "two" });
    const ordered = new OrderedIdIndex(() => store.rows);
    const after = (organizationId: string, cursor: string | null) => [...ordered.idsAfter(organizationId, cursor)];
    expect([after("one", null), after("one", "c"), after("one", "cc"), after("one", "x"), after("two", null)]).toEqual([
      ["a", "c", "m", "x"],
      ["m", "x"],
      ["m", "x"],
      [],
      ["b"],
    ]);
    // Appended out of order, each lands in its place.
    store.rows.push({ id: "d", organizationId: "one" }, { id: "0", organizationId: "one" });
    expect(after("one", null)).toEqual(["0", "a", "c", "d", "m", "x"]);
    // A removal replaces the array: ordered afresh.
    store.rows = store.rows.filter((row) => row.id !== "c");
    expect(after("one", "a")).toEqual(["d", "m", "x"]);
  });

  it("drops stale entries once they outnumber the records, answering the same", () => {
    const journal = new ChangeJournal();
    for (let round = 0; round < 5; round += 1) for (let record = 0; record < 600; record += 1) journal.note(`r${record}`, round * 1_000 + record);
    expect(journal.since(4_000).length).toBe(600);
    expect(journal.since(4_300)).toEqual(Array.from({ length: 300 }, (_, index) => `r${300 + index}`));
    expect(journal.since(5_000)).toEqual([]);
  });
});
