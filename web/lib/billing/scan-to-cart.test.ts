import { describe, expect, it, vi } from "vitest";

import type { CartLine } from "./cart";
import { newSaleClientId } from "./random-ids";
import {
  LocalBarcodeMap,
  type ScanItem,
  ScanLookupError,
  type ScanToCartDeps,
  addScannedItem,
  barcodeLookupPath,
  createScanToCart,
} from "./scan-to-cart";
import { groupVariantsByProduct, productGroupIndex, productKeyOf, searchProductGroupIndex, searchProductGroups, variantsOfProduct } from "./product-groups";

const item = (id: string, barcode: string, extra: Partial<ScanItem> = {}): ScanItem => ({
  id,
  name: `Item ${id}`,
  barcode,
  sellPaise: "10000",
  quantity: 10,
  ...extra,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

function harness(overrides: Partial<ScanToCartDeps> = {}) {
  const map = new LocalBarcodeMap();
  let cart: CartLine[] = [];
  const messages: string[] = [];
  const searches: string[] = [];
  const bills: string[] = [];
  const deps: ScanToCartDeps = {
    barcodeMap: () => map,
    inventoryEnabled: () => true,
    branchRefusal: () => null,
    lookup: async () => null,
    addItem: (found) => {
      const result = addScannedItem(cart, found, map);
      cart = result.lines;
      return result.error;
    },
    showMessage: (message) => messages.push(message),
    openNameSearch: (query) => searches.push(query),
    openBill: (code) => bills.push(code),
    refocusScanInput: vi.fn(),
    ...overrides,
  };
  return { scan: createScanToCart(deps), map, cart: () => cart, messages, searches, bills, deps };
}

describe("scanToCart", () => {
  it("adds lines in scan order when lookups answer 1, 3, 2", async () => {
    const answers = new Map([1, 2, 3].map((n) => [`89000000000${n}`, deferred<ScanItem | null>()]));
    const { scan, cart } = harness({ lookup: (code) => answers.get(code)?.promise ?? Promise.resolve(null) });
    const scans = [1, 2, 3].map((n) => scan(`89000000000${n}`));
    answers.get("890000000001")?.resolve(item("a", "890000000001"));
    answers.get("890000000003")?.resolve(item("c", "890000000003"));
    await Promise.resolve();
    answers.get("890000000002")?.resolve(item("b", "890000000002"));
    await Promise.all(scans);
    expect(cart().map((line) => line.inventoryItemId)).toEqual(["a", "b", "c"]);
    expect(cart()[0]).toMatchObject({ priceRupees: 100, qty: 1, barcode: "890000000001" });
  });

  it("finds local codes under their prefix-stripped form and aliases, case-insensitively, without asking the server", async () => {
    const lookup = vi.fn(async () => null);
    const { scan, map, cart } = harness({ lookup });
    map.remember(item("a", "AB8901234567", { barcodeAliases: ["Old-Code-7", " "] }));
    for (const code of ["ab8901234567", "8901234567", "*OLD-CODE-7*"]) await scan(code);
    expect(lookup).not.toHaveBeenCalled();
    expect(cart()).toHaveLength(1);
    expect(cart()[0]?.qty).toBe(3);
  });

  it("opens the name search for text that is not a code, and says so for an unknown code", async () => {
    const lookup = vi.fn(async () => null);
    const { scan, messages, searches, deps } = harness({ lookup });
    expect(await scan("blue shirt")).toEqual({ kind: "name-search", query: "blue shirt" });
    expect(lookup).not.toHaveBeenCalled();
    expect(await scan("8901111111111")).toMatchObject({ kind: "not-found" });
    expect(searches).toEqual(["blue shirt"]);
    expect(messages).toEqual(["No product for this barcode"]);
    expect(deps.refocusScanInput).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a reason of its own", "Server unavailable", "No product for this barcode: Server unavailable"],
    ["the same text as the server's", "No product for this barcode", "No product for this barcode"],
    ["the server's text with more to say", "No product for this barcode in this branch", "No product for this barcode in this branch"],
  ])("says a failed lookup once, with %s", async (_case, reason, said) => {
    const lookup = vi.fn<(code: string) => Promise<ScanItem | null>>().mockRejectedValueOnce(new ScanLookupError(reason));
    const { scan, messages } = harness({ lookup });
    await scan("8901111111111");
    expect(messages).toEqual([said]);
  });

  it.each([
    ["no product has it", async (): Promise<ScanItem | null> => null],
    ["the lookup fails (the server away)", async (): Promise<ScanItem | null> => Promise.reject(new ScanLookupError("Server unavailable"))],
  ] as const)("opens a printed bill's own barcode as that bill's return or exchange when %s", async (_case, lookup) => {
    const { scan, messages, bills, cart } = harness({ lookup });
    // A tax bill of series 1 (prefix 10) and a retail one (01).
    expect(await scan("100000000041")).toEqual({ kind: "bill", code: "100000000041" });
    expect(await scan("010000000007")).toEqual({ kind: "bill", code: "010000000007" });
    expect(bills).toEqual(["100000000041", "010000000007"]);
    expect(messages).toEqual([]);
    expect(cart()).toEqual([]);
  });

  it("adds a product whose code happens to look like a bill's barcode", async () => {
    const { scan, bills, cart } = harness({ lookup: async (code) => item("upc", code) });
    expect(await scan("012345678905")).toMatchObject({ kind: "added" });
    expect(bills).toEqual([]);
    expect(cart()).toHaveLength(1);
  });

  it("reports a failed lookup and goes on with the next scan", async () => {
    const lookup = vi
      .fn<(code: string) => Promise<ScanItem | null>>()
      .mockRejectedValueOnce(new ScanLookupError("Server unavailable"))
      .mockResolvedValueOnce(item("b", "8902222222222"));
    const { scan, messages, cart } = harness({ lookup });
    const first = scan("8901111111111");
    const second = scan("8902222222222");
    expect(await first).toMatchObject({ kind: "not-found" });
    expect(await second).toMatchObject({ kind: "added" });
    expect(messages[0]).toMatch(/^No product for this barcode/);
    expect(messages[0]).toContain("Server unavailable");
    expect(cart()).toHaveLength(1);
  });

  it("refuses without a branch and when stock is used up", async () => {
    const refused = harness({ branchRefusal: () => "Select a branch from the header before adding items or checkout." });
    expect(await refused.scan("8901")).toMatchObject({ kind: "refused" });
    const { scan, map, messages, cart } = harness();
    map.remember(item("a", "8901234", { name: "Shirt", quantity: 1 }));
    await scan("8901234");
    expect(await scan("8901234")).toMatchObject({ kind: "stock" });
    expect(messages).toEqual(["No stock left for Shirt"]);
    expect(cart()[0]?.qty).toBe(1);
    const off = harness({ inventoryEnabled: () => false, lookup: vi.fn(async () => null) });
    expect(await off.scan("8901234")).toEqual({ kind: "refused", message: "Turn on Inventory in Manage Organization → Features." });
    expect(off.messages).toEqual(["Turn on Inventory in Manage Organization → Features."]);
    expect(off.deps.lookup).not.toHaveBeenCalled();
    expect(await off.scan("  ")).toEqual({ kind: "ignored" });
  });

  it("URL-encodes the scanned code", () => {
    expect(barcodeLookupPath("A&B#1/2?x")).toBe("/api/v1/shop/inventory/lookup?barcode=A%26B%231%2F2%3Fx");
  });
});

describe("product groups", () => {
  const items = [
    { productId: "p2", productName: "Shirt", size: "M" },
    { productId: "p2", productName: "Shirt", size: "L" },
    { product: { id: "p1", name: "Blue Jeans" } },
    { name: "Loose Tea" },
  ];

  it("groups variants by product, sorted by name, and searches every word", () => {
    const groups = groupVariantsByProduct(items);
    expect(groups).toEqual([
      { productId: "p1", productName: "Blue Jeans", variantCount: 1 },
      { productId: "name:loose tea", productName: "Loose Tea", variantCount: 1 },
      { productId: "p2", productName: "Shirt", variantCount: 2 },
    ]);
    expect(searchProductGroups(groups, "JEANS blue").map((group) => group.productId)).toEqual(["p1"]);
    expect(searchProductGroups(groups, "  ")).toEqual([]);
    expect(searchProductGroups(groups, "e", 2)).toHaveLength(2);
    expect(variantsOfProduct(items, "p2")).toHaveLength(2);
    expect(productKeyOf({ name: "Loose Tea" })).toBe("name:loose tea");
  });

  // A catalogue with names equal but for case, a product whose items disagree on its name, and more matches than asked for.
  const catalogue = [
    ...items,
    { productId: "p3", productName: "shirt" },
    { productId: "p4", productName: "Shirt " },
    { productId: "p5", productName: "Denim Shirt" },
    { productId: "p5", productName: "Denim Shirt (old name)" },
    { productId: "p6", productName: "Éclair Shirt" },
    ...Array.from({ length: 40 }, (_, index) => ({ productId: `t${index}`, productName: `Tea ${40 - index}` })),
  ];

  it.each([["shirt"], ["SHIRT"], ["  blue   jeans "], ["tea"], ["tea 1"], ["old"], ["nothing"], [""]])(
    "a prepared catalogue finds for %j what grouping and sorting it whole finds",
    (query) => {
      for (const maximum of [150, 3]) {
        expect(searchProductGroupIndex(productGroupIndex(catalogue), query, maximum)).toEqual(searchProductGroups(groupVariantsByProduct(catalogue), query, maximum));
      }
    },
  );

  it("a prepared catalogue sorts only what a search finds, never the whole catalogue", () => {
    const large = Array.from({ length: 2_000 }, (_, index) => ({ productId: `p${index}`, productName: `Part ${index}` }));
    const compare = vi.spyOn(String.prototype, "localeCompare");
    try {
      // Made each time the name search opens.
      const index = productGroupIndex(large);
      expect(searchProductGroupIndex(index, "part 1999").map((group) => group.productId)).toEqual(["p1999"]);
      // Every word anywhere in the name: "19" is in Part 19, 119, 190-199, 1019, 1119 and so on.
      const matches = large.filter((item) => item.productName.slice(5).includes("19")).length;
      expect(searchProductGroupIndex(index, "part 19")).toHaveLength(matches);
      // Its 139 matches sorted: far fewer comparisons than sorting the 2,000 products takes.
      expect(compare.mock.calls.length).toBeLessThan(1_500);
    } finally {
      compare.mockRestore();
    }
  });
});

describe("sale client ids", () => {
  it("are random UUIDs, also without randomUUID", () => {
    const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    expect(newSaleClientId()).toMatch(uuid);
    const original = globalThis.crypto.randomUUID;
    Object.defineProperty(globalThis.crypto, "randomUUID", { value: undefined, configurable: true });
    try {
      const ids = new Set(Array.from({ length: 50 }, () => newSaleClientId()));
      expect(ids.size).toBe(50);
      for (const id of ids) expect(id).toMatch(uuid);
    } finally {
      Object.defineProperty(globalThis.crypto, "randomUUID", { value: original, configurable: true });
    }
  });
});
