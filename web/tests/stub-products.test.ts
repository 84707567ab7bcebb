// The stub's catalogue: creating a product with its variants (part numbers
// numbered from the stem, barcodes and SKUs filled where asked), the right to
// manage inventory, the similar-name check and the next part number.
import { describe, expect, it } from "vitest";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply {
  status: number;
  body: { data?: Record<string, unknown> & { variants?: Record<string, unknown>[] }; error?: { code: string; message: string } };
}

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner, branchId: string = FIXTURE_IDS.mainBranch) {
  return callAs<Reply["body"]>(stub, { method, path, body, email, branchId }) as Promise<Reply>;
}

function variant(overrides: Record<string, unknown> = {}) {
  return { size: null, variantLabel: null, color: null, barcode: null, sku: null, quantity: 0, attributes: {}, reorderLevel: 0, sellRupees: 100, costRupees: null, ...overrides };
}

function product(overrides: Record<string, unknown> = {}) {
  return { name: "Visor KLB", itemKind: "PRODUCT", hasVariants: true, autoBarcode: true, autoSku: true, attributes: {}, variants: [variant()], ...overrides };
}

describe("creating products on the stub", () => {
  it("numbers the variants of a letters-only prefix after the highest part used, keeping a row's own part", async () => {
    const parts = (reply: Reply) => reply.body.data?.variants?.map((item) => [(item.attributes as Record<string, string>).partNumber, item.barcode, item.sku]);
    const first = await call("POST", "/api/v1/shop/products", product({
      autoSku: false,
      attributes: { partNumber: "KLB" },
      variants: [
        variant({ barcode: "KLB", sku: "KLB", attributes: { packPcs: "10", partNumber: "KLB" } }),
        variant({ barcode: "KLB-AW", sku: "KLB-AW", attributes: { packPcs: "10", partNumber: "KLB-AW", partNumberSuffix: "AW" } }),
        variant({ barcode: "KLB", sku: "KLB", sellRupees: 120, attributes: { packPcs: "10", partNumber: "KLB" } }),
      ],
    }));
    expect(first.status).toBe(201);
    expect(parts(first)).toEqual([["KLB01", "KLB01", "KLB01"], ["KLB-AW", "KLB-AW", "KLB-AW"], ["KLB02", "KLB02", "KLB02"]]);
    expect((await call("GET", "/api/v1/wholesale/part-numbers/next?stem=KLB")).body.data).toEqual({ auto: true, next: "KLB03" });
    expect((await call("GET", "/api/v1/wholesale/part-numbers/next?stem=KLT-89")).body.data).toEqual({ auto: false, next: null });
  });

  it("fills blank barcodes and SKUs, stores services unlimited, and copies the product onto its inventory rows", async () => {
    const reply = await call("POST", "/api/v1/shop/products", product({ name: "Wash", itemKind: "SERVICE", brand: "Shine", categoryKey: "care", variants: [variant({ quantity: 3 })] }));
    const item = reply.body.data?.variants?.[0] ?? {};
    expect(item).toMatchObject({ quantity: 9999, productName: "Wash", brand: "Shine", categoryKey: "care", productId: reply.body.data?.id });
    expect(String(item.barcode)).toMatch(/^2\d{12}$/);
    expect(String(item.sku)).toMatch(/^SKU-\d{5}$/);
    const inventory = await callAs<{ data: Record<string, unknown>[] }>(stub, { method: "GET", path: "/api/v1/shop/inventory", email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
    expect(inventory.body.data.find((row) => row.id === item.id)).toMatchObject({ productName: "Wash", categoryKey: "care" });
  });

  it.each([
    ["a blank variant", product({ variants: [variant(), variant({ sellRupees: null })] }), 400, "Each variant needs a name, size, colour, price or code"],
    ["a barcode sent twice", product({ variants: [variant({ barcode: "X1" }), variant({ barcode: "X1", sellRupees: 5 })] }), 400, "Barcode X1 is used by more than one variant"],
    ["a barcode of another product", product({ variants: [variant({ barcode: "8901234500011" })] }), 409, "Barcode 8901234500011 is already used by Brake Pad Set"],
  ])("refuses %s", async (_name, body, status, message) => {
    const reply = await call("POST", "/api/v1/shop/products", body);
    expect([reply.status, reply.body.error?.message]).toEqual([status, message]);
  });

  it("lets only members who manage inventory create products: a cashier needs it on the staff profile", async () => {
    const refused = await call("POST", "/api/v1/shop/products", product(), FIXTURE_EMAILS.cashier);
    expect([refused.status, refused.body.error?.message]).toEqual([403, "Not allowed to manage inventory"]);
    await postTestSurface(stub, "/seed", {
      staff: [{ id: FIXTURE_IDS.cashierStaff, name: "Ravi Kumar", role: "Cashier", phone: null, status: "ACTIVE", branchId: FIXTURE_IDS.mainBranch, access: { canBill: true, canManageInventory: true } }],
    });
    expect((await call("POST", "/api/v1/shop/products", product(), FIXTURE_EMAILS.cashier)).status).toBe(201);
  });

  it("creates one product for a repeated idempotency key", async () => {
    const send = () =>
      callAs<Reply["body"]>(stub, { method: "POST", path: "/api/v1/shop/products", body: product({ name: "Once" }), email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch, headers: { "Idempotency-Key": "k-1" } });
    await send();
    await send();
    const similar = await call("GET", "/api/v1/shop/products/similar?name=once");
    expect(similar.body.data).toHaveLength(1);
  });

  it("finds products of a similar name with their variants", async () => {
    const similar = await call("GET", `/api/v1/shop/products/similar?name=${encodeURIComponent("brake pad")}`);
    expect(similar.body.data).toEqual([
      expect.objectContaining({ productId: FIXTURE_IDS.brakePadProduct, name: "Brake Pad Set", variantCount: 1, totalQuantity: 40, sellPaise: "125000", variantSummary: ["Brake Pad Set"] }),
    ]);
  });
});
