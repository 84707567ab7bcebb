// The bill editor's reads against the stub server: the branch's billing
// inventory with its meta (a catalogue over the counter's limit in search
// mode, no items handed), a barcode looked up exactly as scanned (URL-encoded
// codes with "&", "#", "/" and "?"), the product picker's pages and variants,
// "All branches" refused, and the offers preview and quote as scripted.
import { beforeEach, describe, expect, it } from "vitest";

import { barcodeLookupPath } from "../lib/billing/scan-to-cart";
import { BILLING_FULL_CATALOG_MAX_ITEMS, billingInventoryAnswerSchema } from "../lib/contract/local-routes-contract";

import { addBulkShop } from "./support/stub-bulk";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const stub = useStub();

beforeEach(async () => {
  await testSurface("/seed", {
    items: [
      { id: "tee-s", branchId: MAIN_BRANCH, name: "Tee S", productId: "tee", productName: "Tee", sku: "T-S", barcode: "A&B#1/2?x", unit: "pcs", sellPaise: 30_000, costPaise: 1, quantity: 5 },
      { id: "tee-m", branchId: MAIN_BRANCH, name: "Tee M", productId: "tee", productName: "Tee", sku: "T-M", barcode: "A&B", unit: "pcs", sellPaise: 32_000, costPaise: 1, quantity: 5, barcodeAliases: ["OLD-7"] },
    ],
  });
});

interface Reply {
  status: number;
  body: { data?: Record<string, unknown>; meta?: Record<string, unknown>; error?: { code: string; message: string } };
}

function call(method: string, path: string, body?: unknown, branchId: string = MAIN_BRANCH): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId });
}

function testSurface(path: string, body: unknown): Promise<void> {
  return postTestSurface(stub, path, body);
}

describe("billing reads", () => {
  it("lists the branch's billing inventory with its meta, and refuses All branches", async () => {
    const reply = await call("GET", "/api/v1/shop/inventory?for=billing");
    const items = reply.body.data as unknown as { id: string }[];
    expect(items.map((item) => item.id).sort()).toEqual(["d0000000-0000-4000-8000-000000000001", "d0000000-0000-4000-8000-000000000002", "tee-m", "tee-s"]);
    expect(reply.body.meta).toEqual({ searchMode: false, totalCount: 4 });
    const all = await call("GET", "/api/v1/shop/inventory?for=billing", undefined, "all");
    expect([all.status, all.body.error?.message]).toEqual([
      400,
      "Select a single branch from the header — billing is disabled while viewing All branches.",
    ]);
  });

  it("bills a catalogue over the counter's limit in search mode: no items handed, a scan and a name still found", async () => {
    // The fixture's two items and the two seeded above are in the branch already: the catalogue at the limit, then one over.
    addBulkShop(stub.server.state, FIXTURE_IDS.testTraders, { items: BILLING_FULL_CATALOG_MAX_ITEMS - 4 });
    expect((await call("GET", "/api/v1/shop/inventory?for=billing")).body.meta).toEqual({ searchMode: false, totalCount: BILLING_FULL_CATALOG_MAX_ITEMS });
    stub.server.state.data.items.push({ ...stub.server.state.data.items.at(-1)!, id: "one-over" });

    const over = await call("GET", "/api/v1/shop/inventory?for=billing");
    expect(billingInventoryAnswerSchema.parse(over.body)).toEqual({ data: [], meta: { totalCount: 0, searchMode: true } });
    expect(((await call("GET", barcodeLookupPath("A&B"))).body.data as { id?: string }).id).toBe("tee-m");
    expect((await call("GET", "/api/v1/shop/inventory?q=tee%20m")).body.data).toEqual([expect.objectContaining({ id: "tee-m" })]);
  });

  it("looks up exactly the scanned code, aliases included", async () => {
    const found = async (code: string) => ((await call("GET", barcodeLookupPath(code))).body.data as { id?: string } | undefined)?.id;
    expect(await found("A&B#1/2?x")).toBe("tee-s");
    expect(await found("A&B")).toBe("tee-m");
    expect(await found("old-7")).toBe("tee-m");
    const missing = await call("GET", barcodeLookupPath("A"));
    expect([missing.status, missing.body.error?.message]).toEqual([404, "No product for this barcode"]);
    // A code edited after it was looked up: the new code finds the item, the old one no longer does.
    const tee = stub.server.state.data.items.find((item) => item.id === "tee-s")!;
    tee.barcode = "NEW-1";
    expect([await found("new-1"), await found("A&B#1/2?x")]).toEqual(["tee-s", undefined]);
  });

  it("pages picker products and lists a product's variants", async () => {
    const first = await call("GET", "/api/v1/shop/picker/products?q=tee&limit=1");
    expect(first.body.data).toEqual({
      items: [{ id: "tee", name: "Tee", brand: null, variantCount: 2, hasVariants: true }],
      hasMore: false,
      nextCursor: null,
    });
    const variants = await call("GET", "/api/v1/shop/picker/products/tee/variants");
    expect((variants.body.data as unknown as { id: string }[]).map((item) => item.id)).toEqual(["tee-s", "tee-m"]);
  });

  it("answers the offers preview and the quote as scripted", async () => {
    const body = { items: [{ name: "Tee", qty: 1, unitPriceRupees: 300 }] };
    expect((await call("POST", "/api/v1/shop/offers/preview", body)).body.data?.applicableOffers).toEqual([]);
    expect((await call("POST", "/api/v1/shop/invoices/quote", body)).body.data).toEqual({ quote: null });
    await testSurface("/billing-script", {
      offers: { applicableOffers: [{ offerId: "o1", name: "Ten off", discountRupees: 10 }], offerDiscountRupees: 10 },
      quote: { billTotalRupees: 344, tenderDueRupees: 344, loyaltyRedeemValueRupees: 0 },
    });
    expect((await call("POST", "/api/v1/shop/offers/preview", body)).body.data?.offerDiscountRupees).toBe(10);
    expect((await call("POST", "/api/v1/shop/invoices/quote", body)).body.data?.quote).toMatchObject({ billTotalRupees: 344 });
  });
});
