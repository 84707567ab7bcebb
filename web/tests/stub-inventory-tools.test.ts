// The stub's inventory tools: who may run each action, the import read again
// with its failed rows, a retried import or receive counted once, bulk
// prices and barcodes, the chart and codes, and a merge that refuses rows
// of other sizes.
import { describe, expect, it } from "vitest";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

const BRAKE_PADS = "d0000000-0000-4000-8000-000000000001";
const ENGINE_OIL = "d0000000-0000-4000-8000-000000000002";
const TOOLS = "/api/v1/shop/inventory/tools";

interface Reply {
  status: number;
  body: { data?: Record<string, unknown>; error?: { code: string; message: string } };
}

function call(body: unknown, options: { email?: string; path?: string; method?: string; headers?: Record<string, string> } = {}): Promise<Reply> {
  return callAs<Reply["body"]>(stub, {
    method: options.method ?? "POST",
    path: options.path ?? TOOLS,
    body,
    email: options.email ?? FIXTURE_EMAILS.owner,
    branchId: FIXTURE_IDS.mainBranch,
    headers: options.headers,
  });
}

function items() {
  return stub.server.state.data.items.filter((item) => item.organizationId === FIXTURE_IDS.testTraders);
}

function item(id: string) {
  return items().find((candidate) => candidate.id === id);
}

/** Gives the fixture's cashier another role for one test. */
function cashierBecomes(role: "ACCOUNTANT" | "CASHIER") {
  const membership = stub.server.state.data.memberships.find((entry) => entry.userId === FIXTURE_IDS.cashier && entry.organizationId === FIXTURE_IDS.testTraders);
  if (membership) membership.role = role;
}

const ACTIONS: ReadonlyArray<[string, unknown]> = [
  ["bulk-import", { action: "bulk-import", csv: "name,qty\nWidget,1\n" }],
  ["bulk-barcodes", { action: "bulk-barcodes", onlyMissing: true }],
  ["bulk-prices", { action: "bulk-prices", mode: "add", value: 1, category: null }],
  ["receive-stock", { action: "receive-stock", lines: [{ itemId: BRAKE_PADS, addQty: 1, costRupees: null }] }],
  ["merge", { action: "merge", keepItemId: BRAKE_PADS, mergeItemIds: [ENGINE_OIL], combineStock: true }],
  ["save-cost-code-tiers", { action: "save-cost-code-tiers", tiers: { A: 100 } }],
  ["apply-cost-codes", { action: "apply-cost-codes", skipExisting: true }],
  ["label switch", { settings: { shop: { showCostCodeOnLabel: true } } }],
];

const OWNER_ONLY = new Set(["merge", "save-cost-code-tiers", "label switch"]);

describe("who may use the tools", () => {
  it.each([
    ["OWNER", FIXTURE_EMAILS.owner, null],
    ["PARTNER", FIXTURE_EMAILS.partner, null],
    ["ACCOUNTANT", FIXTURE_EMAILS.cashier, "ACCOUNTANT"],
    ["CASHIER", FIXTURE_EMAILS.cashier, "CASHIER"],
  ] as const)("%s", async (role, email, cashierRole) => {
    if (cashierRole) cashierBecomes(cashierRole);
    for (const [action, body] of ACTIONS) {
      const switchCall = action === "label switch";
      const reply = await call(body, { email, ...(switchCall ? { method: "PATCH", path: "/api/v1/organizations" } : {}) });
      const allowed = role === "OWNER" || role === "PARTNER" || (role === "ACCOUNTANT" && !OWNER_ONLY.has(action));
      expect({ action, refused: reply.status === 403 }).toEqual({ action, refused: !allowed });
    }
  });

  it("a partner may flip only the label switch of the organisation's settings", async () => {
    const reply = await call({ settings: { shop: { showCostCodeOnLabel: true, brandName: "X" } } }, { email: FIXTURE_EMAILS.partner, method: "PATCH", path: "/api/v1/organizations" });
    expect(reply.status).toBe(403);
    const switched = await call({ settings: { shop: { showCostCodeOnLabel: true } } }, { email: FIXTURE_EMAILS.partner, method: "PATCH", path: "/api/v1/organizations" });
    expect(switched.body.data).toMatchObject({ settings: { shop: { showCostCodeOnLabel: true } } });
  });
});

describe("import", () => {
  it("creates products from the sent CSV, sizes of one name as one product, and reports each failed row", async () => {
    const before = items().length;
    const csv = "name,size,qty,sell price,barcode,box pcs,part no\nTee,M,3,499,,6,klt-1\nTee,L,2,499,,,\n,S,1,1,,,\nCap,,1.5,50,,,\nBolt,,1,5,8901234500011,,\n";
    const reply = await call({ action: "bulk-import", csv });
    expect(reply.body.data).toEqual({
      created: 1,
      errors: [
        "Row 4: name is required",
        "Row 5: qty must be a whole number of 0 or more",
        "Row 6: barcode 8901234500011 is already used by another item",
      ],
    });
    const created = items().slice(before);
    expect(created.map((entry) => [entry.productName, entry.size, entry.quantity, entry.sellPaise, entry.attributes])).toEqual([
      ["Tee", "M", 3, 49_900, { partNumber: "KLT-1", packPcs: "6" }],
      ["Tee", "L", 2, 49_900, {}],
    ]);
    expect(new Set(created.map((entry) => entry.productId)).size).toBe(1);
  });

  it("refuses a text with an unclosed quote and creates nothing", async () => {
    const before = items().length;
    const reply = await call({ action: "bulk-import", csv: 'name,qty\nA,1\n"B,2\n' });
    expect(reply.status).toBe(400);
    expect(items().length).toBe(before);
  });

  it.each([
    ["bulk-import", { action: "bulk-import", csv: "name,qty\nWidget,1\n" }, () => items().length],
    ["receive-stock", { action: "receive-stock", lines: [{ itemId: BRAKE_PADS, addQty: 5, costRupees: 990 }] }, () => item(BRAKE_PADS)?.quantity],
  ])("a retried %s with the same key writes once", async (_action, body, measure) => {
    const before = measure() as number;
    const headers = { "Idempotency-Key": "tools-same-content" };
    const first = await call(body, { headers });
    const again = await call(body, { headers });
    expect(again.body).toEqual(first.body);
    expect((measure() as number) - before).toBe(_action === "bulk-import" ? 1 : 5);
  });
});

describe("bulk stock actions", () => {
  it("changes prices in one category and fills missing barcodes", async () => {
    const prices = await call({ action: "bulk-prices", mode: "increase_percent", value: 10, category: "spare-parts" });
    expect(prices.body.data).toEqual({ updated: 1 });
    expect(item(BRAKE_PADS)?.sellPaise).toBe(137_500);
    expect(item(ENGINE_OIL)?.sellPaise).toBe(45_000);
    const oil = item(ENGINE_OIL);
    if (oil) oil.barcode = "";
    const barcodes = await call({ action: "bulk-barcodes", onlyMissing: true });
    expect(barcodes.body.data).toEqual({ updated: 1 });
    expect(item(ENGINE_OIL)?.barcode).toMatch(/^2\d{12}$/);
  });

  it("receives every line or none", async () => {
    const refused = await call({ action: "receive-stock", lines: [{ itemId: BRAKE_PADS, addQty: 2 }, { itemId: "d0000000-0000-4000-8000-00000000ffff", addQty: 1 }] });
    expect(refused.status).toBe(404);
    expect(item(BRAKE_PADS)?.quantity).toBe(40);
  });

  it("saves the chart into the settings and applies the nearest code", async () => {
    const saved = await call({ action: "save-cost-code-tiers", tiers: { a: 900.4, B: 0, LONGER: 10 } });
    expect(saved.body.data).toEqual({ tiers: { A: 900, LONG: 10 } });
    const applied = await call({ action: "apply-cost-codes", skipExisting: true });
    expect(applied.body.data).toMatchObject({ updated: 2 });
    expect((item(BRAKE_PADS) as { costCodeLetter?: string }).costCodeLetter).toBe("A");
    const cleared = await call({ action: "save-cost-code-tiers", tiers: null });
    expect(cleared.body.data).toEqual({ tiers: null });
  });
});

describe("merge", () => {
  it("refuses rows of another size and merges true duplicates with their stock", async () => {
    const brake = item(BRAKE_PADS);
    if (!brake) throw new Error("fixture changed");
    const twin = { ...brake, id: "d0000000-0000-4000-8000-0000000000aa", barcode: "TWIN", quantity: 4 };
    const otherSize = { ...brake, id: "d0000000-0000-4000-8000-0000000000bb", barcode: "BIG", size: "XL", quantity: 7 };
    stub.server.state.data.items.push(twin, otherSize);
    const refused = await call({ action: "merge", keepItemId: BRAKE_PADS, mergeItemIds: [otherSize.id], combineStock: true });
    expect(refused.status).toBe(400);
    expect(item(otherSize.id)).toBeDefined();
    const merged = await call({ action: "merge", keepItemId: BRAKE_PADS, mergeItemIds: [twin.id], combineStock: true });
    expect(merged.body.data).toEqual({ mergedCount: 1, stockAdded: 4 });
    expect(item(twin.id)).toBeUndefined();
    expect(item(BRAKE_PADS)?.quantity).toBe(44);
  });
});
