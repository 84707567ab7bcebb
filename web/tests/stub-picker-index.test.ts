// The product picker's search through the stub's name index answers what a
// read of every item answers, page for page, on a shop at size: for
// prefixes, several words, codes, case, one-letter words and no match, and
// after items are added, renamed, put in another's place and deleted; a
// search reads only the items its rarest word piece lists; and a product's
// variants, read through the product index, are the branch's items of it.
import { beforeEach, describe, expect, it } from "vitest";

import { itemSearchReadLast, pickerLetterSearchLookedLast, pickerProductsLookedLast, pickerSearchReadLast } from "../../stub-server/src/routes/billing";
import type { StubItem } from "../../stub-server/src/fixture";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

interface PickerPage {
  items: Array<{ id: string; name: string; brand: string | null; variantCount: number; hasVariants: boolean }>;
  nextCursor: string | null;
  hasMore: boolean;
}

/** The picker's answer for a query, every page of `limit` followed to its end. */
async function pickerPages(q: string, limit: number): Promise<PickerPage[]> {
  const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
  const pages: PickerPage[] = [];
  let cursor: string | null = null;
  do {
    const query: URLSearchParams = new URLSearchParams({ q, limit: String(limit), ...(cursor ? { cursor } : {}) });
    const reply: { status: number; body: { data: PickerPage } } = await callAs<{ data: PickerPage }>(stub, {
      method: "GET",
      path: `/api/v1/shop/picker/products?${query}`,
      email: FIXTURE_EMAILS.owner,
      accessToken,
      branchId: FIXTURE_IDS.mainBranch,
    });
    expect(reply.status).toBe(200);
    pages.push(reply.body.data);
    cursor = reply.body.data.nextCursor;
  } while (cursor !== null && pages.length < 50);
  return pages;
}

/** The answer as the picker worked it out before its index: every item of the branch read and matched. */
function fullReadPages(q: string, limit: number): PickerPage[] {
  const words = q.toLowerCase().split(/\s+/).filter(Boolean);
  const groups = new Map<string, { id: string; name: string; brand: string | null; variantCount: number }>();
  for (const item of stub.server.state.data.items as Array<StubItem & Record<string, unknown>>) {
    if (item.organizationId !== FIXTURE_IDS.testTraders || item.branchId !== FIXTURE_IDS.mainBranch) continue;
    const name = (typeof item.productName === "string" && item.productName) || item.name;
    if (!words.every((word) => name.toLowerCase().includes(word))) continue;
    const productId = (typeof item.productId === "string" && item.productId) || item.id;
    const group = groups.get(productId);
    if (group) group.variantCount += 1;
    else groups.set(productId, { id: productId, name, brand: (typeof item.brand === "string" && item.brand) || null, variantCount: 1 });
  }
  const sorted = [...groups.values()].sort((left, right) => left.name.localeCompare(right.name) || left.id.localeCompare(right.id));
  const pages: PickerPage[] = [];
  for (let start = 0; pages.length === 0 || start < sorted.length; start += limit) {
    const items = sorted.slice(start, start + limit);
    const hasMore = start + limit < sorted.length;
    pages.push({ items: items.map((group) => ({ ...group, hasVariants: group.variantCount > 1 })), hasMore, nextCursor: hasMore ? (items.at(-1)?.id ?? null) : null });
    if (!hasMore) break;
  }
  return pages;
}

// Seeded names read "<brand> <kind> <product number>", e.g. "Gripwell Brake Shoe 17".
const QUERIES = [
  "", // nothing typed: every product, from the products kept in the picker's order
  "gr", // a two-letter prefix
  "grip",
  "Gripwell", // a whole word, in the name's case
  "GRIPWELL BRAKE", // several words, upper case
  "oil filter 1", // three words, one a digit
  "shoe grip", // words out of the name's order
  "ke sh", // pieces inside words
  "17",
  "a", // one letter: nothing to look up, walked in the kept products' order
  "q", // one letter few names hold: walked further for a page
  "e r", // one-letter words only
  "a tyre", // one letter beside a word
  "8905000000017", // an EAN: the picker matches names only
  "SK-000017",
  "zzqx", // no match
  "  tyre   tube ", // spaces around and between
];

async function expectSameAnswers(queries: readonly string[], limit = 40): Promise<void> {
  for (const q of queries) expect(await pickerPages(q, limit), q).toEqual(fullReadPages(q, limit));
}

/** A product's variants as the picker and the bill editor ask them, against the branch's items read whole (ids, in order; null: not found). */
async function expectSameVariants(productIds: readonly string[]): Promise<void> {
  const get = async (path: string) => {
    const reply = await callAs<{ data?: Array<{ id: string }> }>(stub, { method: "GET", path, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
    return reply.status === 200 ? (reply.body.data ?? []).map((item) => item.id) : reply.status;
  };
  for (const productId of productIds) {
    const whole = stub.server.state.data.items
      .filter((item) => item.organizationId === FIXTURE_IDS.testTraders && item.branchId === FIXTURE_IDS.mainBranch)
      .filter((item) => ((typeof item.productId === "string" && item.productId) || item.id) === productId)
      .map((item) => item.id);
    expect(await get(`/api/v1/shop/picker/products/${encodeURIComponent(productId)}/variants`), productId).toEqual(whole.length > 0 ? whole : 404);
    expect(await get(`/api/v1/shop/inventory?for=billing&productId=${encodeURIComponent(productId)}`), productId).toEqual(whole);
  }
}

describe("the product picker's name index", () => {
  beforeEach(async () => {
    await postTestSurface(stub, "/scale", { size: "S" });
  });

  it("answers every query as a read of every item, page for page", async () => {
    await expectSameAnswers(QUERIES);
    await expectSameAnswers(["brake", "oil"], 7);
    await expectSameAnswers([""], 100);
    await expectSameAnswers(["a", "o b"], 7);
    // One letter most names hold looks at about a page of products, not the catalogue.
    await pickerPages("e", 10);
    expect(pickerLetterSearchLookedLast(stub.server.state, FIXTURE_IDS.testTraders, FIXTURE_IDS.mainBranch)).toBeLessThan(40);
    // A rare word reads its few items, not the catalogue of 500.
    await pickerPages("gripwell brake", 100);
    expect(pickerSearchReadLast(stub.server.state)).toBeLessThan(120);
    expect(pickerSearchReadLast(stub.server.state)).toBeGreaterThan(0);
  });

  it("answers as a read of every item after items are added, renamed, replaced and deleted", async () => {
    const call = (method: string, path: string, body?: unknown) =>
      callAs<{ data?: Record<string, unknown> }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
    // Seeded items, one per product.
    const items = () => {
      const seen = new Set<string>();
      return stub.server.state.data.items.filter((item) => {
        if (!item.productId?.startsWith("5ca1e0a1") || seen.has(item.productId)) return false;
        seen.add(item.productId);
        return true;
      });
    };
    await expectSameAnswers(["gripwell", "tyre"]);

    const [first, second, third, fourth] = items();
    const names = [first, second, third, fourth].map((item) => item?.productName ?? "");
    const afterEach = ["", "a", "q", "z e", "quartzline", "quartz", "lever", "seat cov", "gripwell", ...names];
    const products = [first, second, third, fourth].map((item) => item?.productId ?? "");
    await expectSameVariants(products);

    const added = await call("POST", "/api/v1/shop/products", { name: "Quartzline Tyre Valve", unit: "pcs", variants: [{ sellRupees: 40, quantity: 3 }] });
    expect(added.status).toBe(201);
    await expectSameAnswers(afterEach);
    expect((await call("PATCH", `/api/v1/shop/products/${first?.productId}`, { name: "Quartzline Brake Lever" })).status).toBe(200);
    await expectSameAnswers(afterEach);
    // The seeded record takes the stored one's place, under another product of its own.
    await postTestSurface(stub, "/seed", { items: [{ ...second, productName: "Quartzline Seat Cover", productId: "quartz-seat" }] });
    await expectSameAnswers(afterEach);
    await expectSameVariants([...products, "quartz-seat"]);
    expect((await call("DELETE", `/api/v1/shop/products/${third?.productId}`)).status).toBe(200);
    await expectSameAnswers(afterEach);
    expect((await call("DELETE", "/api/v1/shop/inventory", { itemId: fourth?.id })).status).toBe(200);
    await expectSameVariants([...products, "quartz-seat", String(added.body.data?.id)]);

    await expectSameAnswers([""]);
    // A stock change of one item: the products before anything is typed are looked at for its product alone.
    expect((await call("PATCH", "/api/v1/shop/inventory", { itemId: items()[5]?.id, quantity: 3 })).status).toBe(200);
    // (A cursor that names no product starts from the first page, as before.)
    const firstPage = await callAs<{ data: PickerPage }>(stub, { method: "GET", path: "/api/v1/shop/picker/products?cursor=no-such", email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
    expect(pickerProductsLookedLast(stub.server.state, FIXTURE_IDS.testTraders, FIXTURE_IDS.mainBranch)).toBe(1);
    expect(firstPage.body.data).toEqual(fullReadPages("", 40)[0]);
    await expectSameAnswers([""]);

    const quartz = await pickerPages("quartzline", 40);
    expect(quartz[0]?.items.map((product) => product.name)).toEqual(["Quartzline Brake Lever", "Quartzline Seat Cover", "Quartzline Tyre Valve"]);
    await expectSameAnswers([...QUERIES, ...afterEach]);

    // An item named apart from its product's other items: a one-letter search lists the product
    // under the first item that holds the letters, in that name's place, with only the items that do.
    const sixth = items()[6] as StubItem;
    await postTestSurface(stub, "/seed", { items: [{ ...sixth, id: "picker-odd-name", productName: "Zzyzx Quill Adapter", barcode: "8905999999999", sku: "SK-ODD" }] });
    await expectSameAnswers(["", "q", "z", "a", "x q", "zzyzx", ...names], 12);
    await expectSameAnswers(["q", "a"], 40);
  });
});

interface SearchPage {
  ids: string[];
  nextCursor: string | null;
  hasMore: boolean;
}

/** The item search's answer (`inventory?q=`), every page of `limit` followed to its end; from `cursor` when given. */
async function searchPages(q: string, limit: number, cursor: string | null = null): Promise<SearchPage[]> {
  const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
  const pages: SearchPage[] = [];
  let next = cursor;
  do {
    const query: URLSearchParams = new URLSearchParams({ q, limit: String(limit), ...(next ? { cursor: next } : {}) });
    const reply: { status: number; body: { data: Array<{ id: string }>; meta: { nextCursor: string | null; hasMore: boolean } } } = await callAs(stub, {
      method: "GET",
      path: `/api/v1/shop/inventory?${query}`,
      email: FIXTURE_EMAILS.owner,
      accessToken,
      branchId: FIXTURE_IDS.mainBranch,
    });
    expect(reply.status).toBe(200);
    pages.push({ ids: reply.body.data.map((item) => item.id), ...reply.body.meta });
    next = reply.body.meta.nextCursor;
  } while (next !== null && pages.length < 60);
  return pages;
}

/** The item search as it was before its index: every item of the branch read, the query looked for in each of its texts. */
function fullSearchPages(q: string, limit: number, cursor: string | null = null): SearchPage[] {
  const query = q.trim().toLowerCase();
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  const found = (stub.server.state.data.items as Array<StubItem & Record<string, unknown>>)
    .filter((item) => item.organizationId === FIXTURE_IDS.testTraders && item.branchId === FIXTURE_IDS.mainBranch)
    .filter((item) =>
      [item.name, item.barcode, item.sku, item.size, item.color, item.variantLabel, text(item.productName) || item.name, item.brand].some((value) =>
        text(value).toLowerCase().includes(query),
      ),
    );
  const pages: SearchPage[] = [];
  let start = cursor ? found.findIndex((item) => item.id === cursor) + 1 : 0;
  for (;;) {
    const ids = found.slice(start, start + limit).map((item) => item.id);
    const hasMore = start + limit < found.length;
    pages.push({ ids, hasMore, nextCursor: hasMore ? (ids.at(-1) ?? null) : null });
    if (!hasMore) return pages;
    start += limit;
  }
}

describe("the item search's index", () => {
  beforeEach(async () => {
    await postTestSurface(stub, "/scale", { size: "S" });
  });

  const data = () => stub.server.state.data.items.filter((item) => item.productId?.startsWith("5ca1e0a1"));

  async function expectSameSearches(queries: readonly string[], limit: number): Promise<void> {
    for (const q of queries) expect(await searchPages(q, limit), q).toEqual(fullSearchPages(q, limit));
  }

  it("finds what a read of every item finds, in any of an item's texts, page for page, and reads only the items the rarest piece lists", async () => {
    const sample = data()[17] as StubItem;
    const variant = data().find((item) => item.variantLabel) as StubItem;
    const queries = [
      "gripwell", // a brand, and the names that carry it
      "GRIPWELL BRAKE", // upper case, with a space
      "brake shoe 1",
      sample.barcode, // a whole EAN
      sample.barcode.slice(3, 9), // digits inside codes
      sample.sku.toLowerCase(),
      "sk-0004",
      String(variant.variantLabel), // a size
      "e", // one character: nothing to look up, the items walked only as far as the page
      "7",
      "zzqx", // no match
      "  tyre  ", // spaces around
    ];
    await expectSameSearches(queries, 40);
    await expectSameSearches(["gripwell", "brake"], 7);
    // A cursor resumes after its item; one that names no item found starts from the first page, as before.
    expect(await searchPages("brake", 5, data().find((item) => item.name.toLowerCase().includes("brake"))?.id ?? null)).toEqual(
      fullSearchPages("brake", 5, data().find((item) => item.name.toLowerCase().includes("brake"))?.id ?? null),
    );
    expect(await searchPages("brake", 5, "no-such")).toEqual(fullSearchPages("brake", 5));
    await searchPages(sample.sku, 50);
    expect(itemSearchReadLast(stub.server.state, FIXTURE_IDS.testTraders)).toBeLessThan(20);
  });

  it("finds what a read of every item finds after codes change and items are added, renamed, replaced and deleted", async () => {
    const call = (method: string, path: string, body?: unknown) =>
      callAs<{ data?: Record<string, unknown> }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
    const [first, second, third, fourth] = data();
    const queries = ["quartz", "4400123", "zz-code", "gripwell", "lever", String(first?.barcode), String(second?.sku), "e"];
    expect((await call("PATCH", "/api/v1/shop/inventory", { itemId: first?.id, barcode: "4400123456789" })).status).toBe(200);
    await expectSameSearches(queries, 40);
    expect((await call("POST", "/api/v1/shop/products", { name: "Quartzline Tyre Valve", unit: "pcs", variants: [{ sellRupees: 40, quantity: 3 }] })).status).toBe(201);
    await expectSameSearches(queries, 40);
    expect((await call("PATCH", `/api/v1/shop/products/${third?.productId}`, { name: "Quartzline Brake Lever" })).status).toBe(200);
    await expectSameSearches(queries, 40);
    await postTestSurface(stub, "/seed", { items: [{ ...second, sku: "ZZ-CODE-1", productName: "Quartzline Seat Cover" }] });
    await expectSameSearches(queries, 40);
    expect((await call("DELETE", "/api/v1/shop/inventory", { itemId: fourth?.id })).status).toBe(200);
    expect((await call("PATCH", "/api/v1/shop/inventory", { itemId: third?.id, barcode: "4400123000001" })).status).toBe(200);
    await expectSameSearches(queries, 40);
  });
});
