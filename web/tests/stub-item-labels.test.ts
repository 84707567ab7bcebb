// The stub's answers behind item labels: one item with its product's texts and
// the shop's branding, a picker row by its item, and the shop default of the
// label fields, which only an organisation manager may change.
import { describe, expect, it } from "vitest";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();
const ENGINE_OIL = "d0000000-0000-4000-8000-000000000002";

describe("the stub's item label routes", () => {
  it("answers one item with its texts and the branding, and 404 for an unknown one", async () => {
    await postTestSurface(stub, "/organization", { businessType: "SHOPKEEPER" });
    const found = await callAs<{ data: { item: Record<string, unknown>; branding: Record<string, unknown> } }>(stub, {
      method: "GET",
      path: `/api/v1/shop/inventory/${ENGINE_OIL}`,
      email: FIXTURE_EMAILS.owner,
      branchId: FIXTURE_IDS.mainBranch,
    });
    expect(found.status).toBe(200);
    expect(found.body.data.item).toMatchObject({ id: ENGINE_OIL, name: "Engine Oil 1L", barcode: "8901234500028", sellPaise: "45000", unit: expect.any(String) });
    expect(found.body.data.branding).toEqual({ shopName: "Test Traders", brandName: expect.any(String), logoUrl: null });
    const missing = await callAs(stub, { method: "GET", path: "/api/v1/shop/inventory/d0000000-0000-4000-8000-0000000000ff", email: FIXTURE_EMAILS.owner });
    expect(missing.status).toBe(404);
  });

  it("answers a picker row by its item", async () => {
    const row = await callAs<{ data: { productId: string; variant: { id: string; barcode: string } } }>(stub, {
      method: "GET",
      path: `/api/v1/shop/picker/variants/${ENGINE_OIL}`,
      email: FIXTURE_EMAILS.owner,
      branchId: FIXTURE_IDS.mainBranch,
    });
    expect(row.status).toBe(200);
    expect(row.body.data.variant).toMatchObject({ id: ENGINE_OIL, barcode: "8901234500028" });
    expect(typeof row.body.data.productId).toBe("string");
  });

  it("saves the label fields' shop default for the owner and refuses a partner", async () => {
    const body = { settings: { shop: { barcodeLabel: { small: { showSku: true }, full: { showMrp: false } } } } };
    const partner = await callAs(stub, { method: "PATCH", path: "/api/v1/organizations", body, email: FIXTURE_EMAILS.partner });
    expect(partner.status).toBe(403);
    const owner = await callAs<{ data: { settings: { shop: Record<string, unknown> } } }>(stub, { method: "PATCH", path: "/api/v1/organizations", body, email: FIXTURE_EMAILS.owner });
    expect(owner.status).toBe(200);
    expect(owner.body.data.settings.shop.barcodeLabel).toEqual(body.settings.shop.barcodeLabel);
  });
});
