// The stub's stock list: products grouped with their variants, stock and
// variant writes that never undo a sale, who may write, and receiving labels
// that never change stock.
import { describe, expect, it } from "vitest";

import { ChangeLog } from "../../stub-server/src/change-index";
import { KeptStockList } from "../../stub-server/src/kept-stock-list";
import { stockListBuiltLast, stockListLookedLast } from "../../stub-server/src/routes/shop-stock";
import { categoryLookup, NO_PRODUCT_QUERY, productListEntry, productListSummary, type ShopProduct } from "@/lib/inventory/product-list";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

const BRAKE_PADS = "d0000000-0000-4000-8000-000000000001";

interface Reply<Data = Record<string, unknown>> {
  status: number;
  body: { data?: Data; error?: { code: string; message: string } };
}

function call<Data = Record<string, unknown>>(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner) {
  return callAs<Reply<Data>["body"]>(stub, { method, path, body, email, branchId: FIXTURE_IDS.mainBranch }) as Promise<Reply<Data>>;
}

function stockOf(itemId: string): number | undefined {
  return stub.server.state.data.items.find((item) => item.id === itemId)?.quantity;
}

describe("the product list", () => {
  it("groups the branch's items under their products with stock totals", async () => {
    const reply = await call<{ items: Array<{ id: string; name: string; totalQuantity: number; variants: Array<{ id: string; sellPaise: string }> }> }>(
      "GET",
      "/api/v1/shop/products",
    );
    expect(reply.status).toBe(200);
    const brake = reply.body.data?.items.find((product) => product.id === FIXTURE_IDS.brakePadProduct);
    expect(brake).toMatchObject({ name: "Brake Pad Set", totalQuantity: 40, variants: [{ id: BRAKE_PADS, sellPaise: "125000" }] });
  });
});

describe("the product list kept between writes", () => {
  type Page = { items: Array<{ name: string; totalQuantity: number }>; matched: number; summary: { lowStock: number; products: number } };
  const page = async (query: string) => (await call<Page>("GET", `/api/v1/shop/products?${query}`)).body.data as Page;

  it("shows each write at once: a stock change, a rename and a removal", async () => {
    expect((await page("q=brake")).items).toMatchObject([{ name: "Brake Pad Set", totalQuantity: 40 }]);
    const low = (await page("quick=low")).matched;
    expect((await call("PATCH", "/api/v1/shop/inventory", { itemId: BRAKE_PADS, quantity: 1, reorderLevel: 5 })).status).toBe(200);
    expect((await page("q=brake")).items).toMatchObject([{ name: "Brake Pad Set", totalQuantity: 1 }]);
    expect((await page("quick=low")).matched).toBe(low + 1);
    await call("PATCH", `/api/v1/shop/products/${FIXTURE_IDS.brakePadProduct}`, { name: "Disc Pads" });
    expect((await page("q=disc")).items.map((product) => product.name)).toEqual(["Disc Pads"]);
    await call("DELETE", `/api/v1/shop/products/${FIXTURE_IDS.brakePadProduct}`);
    expect((await page("q=disc")).items).toEqual([]);
  });

  // A catalogue of `count` seeded items beside the fixture's, each a product of its own.
  async function seedCatalogue(count: number): Promise<void> {
    const items = Array.from({ length: count }, (_, index) => ({
      id: `seeded-${index}`,
      branchId: FIXTURE_IDS.mainBranch,
      name: `Seeded ${index}`,
      barcode: `77${String(index).padStart(11, "0")}`,
      unit: "pcs",
      sellPaise: 1_000 + ((index * 37) % 500),
      costPaise: 500,
      quantity: 10 + (index % 7),
      reorderLevel: 3,
    }));
    expect((await fetch(`${stub.origin}/__test/seed`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ items }) })).status).toBe(200);
  }

  it.each([60, 720])(
    "builds again only the products a write changed, in a catalogue of %i, and lists what a list built from nothing lists",
    async (count) => {
      await seedCatalogue(count);
      const state = stub.server.state;
      const built = () => stockListBuiltLast(state, FIXTURE_IDS.testTraders, FIXTURE_IDS.mainBranch);
      const looked = () => stockListLookedLast(state, FIXTURE_IDS.testTraders, FIXTURE_IDS.mainBranch);
      await page("limit=50");
      expect(built()).toBe(count + 2);
      // A stock move and a price edit: the cheaper item moves to the top of the
      // list, and the read looks at those two products only, not the catalogue.
      expect((await call("PATCH", "/api/v1/shop/inventory", { itemId: "seeded-5", quantity: 1 })).status).toBe(200);
      expect((await call("PATCH", "/api/v1/shop/inventory", { itemId: "seeded-9", sellRupees: 0.01 })).status).toBe(200);
      const kept = await page("limit=50");
      expect([built(), looked()]).toEqual([2, 2]);
      expect(kept.items[0]).toMatchObject({ name: "Seeded 9" });
      expect(kept.summary.lowStock).toBe(1);
      // A write that changes no product (each call here first asks the stub for a token) builds none and looks at none.
      await page("limit=50&quick=low");
      expect([built(), looked()]).toEqual([0, 0]);
      // A new category label makes every product's search text again: the list built from nothing.
      expect((await call("POST", "/api/v1/shop/categories", { label: "Seasonal" })).status).toBe(201);
      expect(await page("limit=50")).toEqual(kept);
      expect(built()).toBe(count + 2);
    },
  );

  it("shows stock that comes back from a return or a deleted bill, and an item seeded in place of another", async () => {
    const oil = "d0000000-0000-4000-8000-000000000002";
    const oilStock = async () => (await page("q=oil")).items[0]?.totalQuantity;
    const before = await oilStock();
    const lineKey = `inv:${oil}:450`;
    expect((await call("POST", "/api/v1/shop/returns", { shopSaleId: FIXTURE_IDS.storedBill, type: "RETURN", lines: [{ lineKey, returnQty: 1 }] })).status).toBe(201);
    expect(await oilStock()).toBe((before ?? 0) + 1);
    expect((await call("PATCH", "/api/v1/shop/tax-invoices/settings", { invoiceAdminPolicy: { allowEdit: true, editWindow: "all" } })).status).toBe(200);
    expect((await call("POST", "/api/v1/shop/tax-invoices/bulk-delete", { ids: [FIXTURE_IDS.storedBill] })).body.data).toEqual({ deleted: 1, errors: [] });
    // What was still out with the customer comes back.
    expect(stockOf(oil)).toBeGreaterThan((before ?? 0) + 1);
    expect(await oilStock()).toBe(stockOf(oil));
    const seeded = { id: oil, branchId: FIXTURE_IDS.mainBranch, name: "Gear Oil", unit: "pcs", sellPaise: 45_000, costPaise: 100, quantity: 7 };
    expect((await fetch(`${stub.origin}/__test/seed`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ items: [seeded] }) })).status).toBe(200);
    expect((await page("q=gear")).items).toMatchObject([{ name: "Gear Oil", totalQuantity: 7 }]);
  });

  it("works a kept read out once between writes, again after one and after a reset", () => {
    const state = stub.server.state;
    let built = 0;
    const read = () => state.kept("count", () => (built += 1));
    read();
    read();
    expect(built).toBe(1);
    state.noteWrite();
    read();
    state.reset();
    read();
    expect(built).toBe(3);
  });
});

describe("the category list", () => {
  type Categories = { categories: Array<{ key: string; isCustom?: boolean }> };
  const listed = async () => ((await call<Categories>("GET", "/api/v1/shop/categories")).body.data?.categories ?? []).filter((entry) => !entry.isCustom).map((entry) => entry.key);
  // What the route named when it went through every item of the branch on each request.
  const fromEveryItem = () => [
    ...new Set(
      stub.server.state.data.items
        .filter((item) => item.organizationId === FIXTURE_IDS.testTraders && item.branchId === FIXTURE_IDS.mainBranch)
        .map((item) => item.categoryKey || (item as { category?: string }).category || "")
        .filter(Boolean),
    ),
  ];

  // A category a write brings in is named after those named before it.
  const sorted = (keys: string[]) => [...keys].sort();

  it("names the branch's item categories after each write, looking only at what the write changed", async () => {
    const looked = () => stockListLookedLast(stub.server.state, FIXTURE_IDS.testTraders, FIXTURE_IDS.mainBranch);
    expect(await listed()).toEqual(fromEveryItem());
    expect((await call("PATCH", `/api/v1/shop/products/${FIXTURE_IDS.brakePadProduct}`, { name: "Brake Pad Set", categoryKey: "brakes" })).status).toBe(200);
    const renamed = await listed();
    expect(renamed).toContain("brakes");
    expect(sorted(renamed)).toEqual(sorted(fromEveryItem()));
    expect(looked()).toBe(1);
    expect((await call("POST", `/api/v1/shop/products/${FIXTURE_IDS.brakePadProduct}`, { variants: [{ size: "XL" }] })).status).toBe(201);
    expect(await listed()).toEqual(renamed);
    expect((await call("DELETE", `/api/v1/shop/products/${FIXTURE_IDS.brakePadProduct}`)).status).toBe(200);
    expect(await listed()).not.toContain("brakes");
    expect(await listed()).toEqual(fromEveryItem());
  });
});

describe("the kept list's parts", () => {
  interface Record {
    id: string;
    brand: string;
    category: string | null;
    quantity: number;
    barcode: string;
  }
  const build = (key: string, items: readonly Record[]) =>
    productListEntry(
      {
        key,
        id: key,
        name: key,
        brand: items[0]?.brand ?? null,
        description: null,
        categoryKey: items[0]?.category ?? null,
        subCategoryKey: null,
        supplierName: null,
        unit: "pcs",
        hasVariants: items.length > 1,
        variantAxis: null,
        isLegacy: false,
        discountKind: null,
        discountValue: null,
        gstRatePercent: null,
        totalQuantity: items.reduce((sum, item) => sum + item.quantity, 0),
        lowStockCount: items.filter((item) => item.quantity < 3).length,
        variants: items.map((item) => ({ id: item.id, size: null, color: null, variantLabel: null, sku: null, barcode: item.barcode || null, unit: "pcs", sellPaise: "100", costPaise: null, quantity: item.quantity, reorderLevel: 3 })),
      } satisfies ShopProduct,
      categoryLookup([]),
    );

  it("keeps the unfiltered list's figures equal to figures counted afresh as products change, come and go", () => {
    const groups = new Map<string, Record[]>();
    for (let index = 0; index < 40; index += 1) {
      groups.set(`p${index}`, [{ id: `i${index}`, brand: index % 3 === 0 ? "Acme" : "Zen", category: index % 4 === 0 ? null : `c${index % 4}`, quantity: 10, barcode: `b${index}` }]);
    }
    const list = new KeptStockList<Record, object>();
    const source = { groups, productOf: () => undefined, labels: "", build };
    const sameAsAfresh = () => expect(list.summary(NO_PRODUCT_QUERY)).toEqual(productListSummary(list.readSome(source, []), NO_PRODUCT_QUERY));
    list.read(source);
    sameAsAfresh();
    const changes: Array<[string, Record[] | null]> = [
      ["p1", [{ id: "i1", brand: "Zen", category: "c1", quantity: 1, barcode: "" }]],
      ["p0", null],
      ["p40", [{ id: "i40", brand: "Only", category: "c9", quantity: 5, barcode: "b40" }, { id: "i41", brand: "Only", category: "c9", quantity: 2, barcode: "b41" }]],
      ["p40", null],
      ["p3", [{ id: "i3", brand: "Acme", category: null, quantity: 0, barcode: "b3" }]],
    ];
    for (const [key, items] of changes) {
      if (items) groups.set(key, items);
      else groups.delete(key);
      list.readSome(source, [key]);
      sameAsAfresh();
    }
  });

  it.each([
    ["the ids since a position, repeats kept", 4, [["a", "b", "a"], 0], ["a", "b", "a"]],
    ["none past the end", 4, [["a"], 1], []],
    ["a position the log dropped: read everything again", 2, [["a", "b", "c"], 1], null],
    ["a position before the drop's start", 2, [["a", "b", "c"], 0], null],
    ["the ids after a drop, from its start", 2, [["a", "b", "c"], 2], ["c"]],
  ] as const)("a change log: %s", (_, most, [ids, from], expected) => {
    const log = new ChangeLog(most);
    for (const id of ids) log.note(id);
    expect(log.since(from)).toEqual(expected);
    expect(log.end).toBe(ids.length);
  });
});

describe("stock writes", () => {
  it("sets an absolute quantity, and a later price edit keeps a sale made after the form opened", async () => {
    expect((await call("PATCH", "/api/v1/shop/inventory", { itemId: BRAKE_PADS, quantity: 41 })).status).toBe(200);
    expect((await call("PATCH", "/api/v1/shop/inventory", { itemId: BRAKE_PADS, quantity: 42 })).status).toBe(200);
    expect(stockOf(BRAKE_PADS)).toBe(42);
    // A sale elsewhere takes two pieces while the variant form is open.
    const item = stub.server.state.data.items.find((candidate) => candidate.id === BRAKE_PADS);
    if (item) item.quantity = 40;
    const saved = await call("PATCH", "/api/v1/shop/inventory", {
      itemId: BRAKE_PADS,
      size: null,
      color: null,
      barcode: "8901234500011",
      barcodeAliases: [],
      sku: "BPS-100",
      reorderLevel: 0,
      sellRupees: 1300,
      costRupees: 980,
      costCodeLetter: null,
      useProductDiscount: true,
      useProductGst: true,
    });
    expect(saved.status).toBe(200);
    expect(saved.body.data).toMatchObject({ quantity: 40, sellPaise: "130000" });
  });

  it.each([
    [{ itemId: BRAKE_PADS, quantity: -1 }, 400],
    [{ itemId: BRAKE_PADS, quantity: 1.5 }, 400],
    [{ itemId: "d0000000-0000-4000-8000-00000000ffff", quantity: 1 }, 404],
  ])("refuses %j", async (body, status) => {
    expect((await call("PATCH", "/api/v1/shop/inventory", body)).status).toBe(status);
    expect(stockOf(BRAKE_PADS)).toBe(40);
  });

  it("keeps an old barcode scanning as an alias and refuses one another item uses", async () => {
    const changed = await call("PATCH", "/api/v1/shop/inventory", { itemId: BRAKE_PADS, barcode: "NEWCODE1" });
    expect(changed.body.data).toMatchObject({ barcode: "NEWCODE1", barcodeAliases: ["8901234500011"] });
    const taken = await call("PATCH", "/api/v1/shop/inventory", { itemId: BRAKE_PADS, barcode: "8901234500028" });
    expect(taken.status).toBe(409);
  });

  it("adds sizes, edits and deletes a product; a cashier without the right is refused every write", async () => {
    const added = await call<{ variants: Array<{ size: string | null; variantLabel: string | null }> }>(
      "POST",
      `/api/v1/shop/products/${FIXTURE_IDS.sparkPlugProduct}`,
      { variants: [{ size: "XL", quantity: 3 }, { variantLabel: "dixy" }] },
    );
    expect(added.status).toBe(201);
    expect(added.body.data?.variants.map((entry) => entry.size ?? entry.variantLabel)).toEqual(["XL", "dixy"]);
    const writes: Array<[string, string, unknown]> = [
      ["PATCH", "/api/v1/shop/inventory", { itemId: BRAKE_PADS, quantity: 1 }],
      ["DELETE", "/api/v1/shop/inventory", { itemId: BRAKE_PADS }],
      ["PATCH", `/api/v1/shop/products/${FIXTURE_IDS.brakePadProduct}`, { name: "X" }],
      ["DELETE", `/api/v1/shop/products/${FIXTURE_IDS.brakePadProduct}`, undefined],
      ["POST", "/api/v1/shop/categories", { label: "Filters" }],
      ["POST", "/api/v1/wholesale/inventory/barcodes/generate", { inventoryItemId: BRAKE_PADS, quantity: 1 }],
    ];
    for (const [method, path, body] of writes) {
      const refused = await call(method, path, body, FIXTURE_EMAILS.cashier);
      expect(refused.status, `${method} ${path}`).toBe(403);
    }
    const renamed = await call("PATCH", `/api/v1/shop/products/${FIXTURE_IDS.brakePadProduct}`, { name: " Brake Pads ", discountKind: "PERCENT", discountValue: 5 });
    expect(renamed.body.data).toMatchObject({ name: "Brake Pads", discountKind: "PERCENT", discountValue: 5 });
    expect((await call("DELETE", `/api/v1/shop/products/${FIXTURE_IDS.brakePadProduct}`)).status).toBe(200);
    expect(stockOf(BRAKE_PADS)).toBeUndefined();
  });
});

describe("receiving labels", () => {
  it("prints, reprints, lists and cancels labels without changing stock", async () => {
    const generated = await call<{ barcodes: string[]; batch: { id: string; batchCode: string }; counts: { printed: number }; currentStock: number }>(
      "POST",
      "/api/v1/wholesale/inventory/barcodes/generate",
      { inventoryItemId: BRAKE_PADS, quantity: 3 },
    );
    expect(generated.body.data).toMatchObject({ counts: { printed: 3 }, currentStock: 40 });
    const batch = generated.body.data?.batch.id ?? "";
    const reprint = await call<{ barcodes: string[]; currentStock: number }>("POST", `/api/v1/wholesale/inventory/barcodes/batches/${batch}/reprint`, {});
    expect(reprint.body.data).toEqual({ barcodes: generated.body.data?.barcodes, currentStock: 40 });
    const first = generated.body.data?.barcodes[0] ?? "";
    expect((await call("POST", "/api/v1/wholesale/inventory/barcodes/cancel", { barcode: first })).status).toBe(200);
    expect((await call("POST", "/api/v1/wholesale/inventory/barcodes/cancel", { barcode: first })).status).toBe(409);
    const pending = await call<{ units: Array<{ barcode: string }> }>("GET", `/api/v1/wholesale/inventory/barcodes/batches/${batch}?status=PRINTED`);
    expect(pending.body.data?.units).toHaveLength(2);
    const batches = await call<{ batches: unknown[] }>("GET", `/api/v1/wholesale/inventory/barcodes/batches?inventoryItemId=${BRAKE_PADS}`);
    expect(batches.body.data?.batches).toEqual([expect.objectContaining({ printed: 3, pending: 2, received: 0, currentStock: 40 })]);
    const summary = await call<{ items: unknown[] }>("GET", "/api/v1/wholesale/inventory/barcodes/summary");
    expect(summary.body.data?.items).toEqual([{ inventoryItemId: BRAKE_PADS, printed: 3, received: 0, pending: 2 }]);
    const history = await call<{ receiveLabels: { counts: { pending: number } } }>("GET", `/api/v1/shop/inventory/${BRAKE_PADS}/history`);
    expect(history.body.data?.receiveLabels.counts.pending).toBe(2);
    expect(stockOf(BRAKE_PADS)).toBe(40);
  });
});
