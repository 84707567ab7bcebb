// The hand-offs the root provider fills: what each loads when first asked.
import { describe, expect, it, vi } from "vitest";

const loaded = vi.hoisted(() => ({ localApi: false }));
vi.mock("../offline/local-api/local-api", () => {
  loaded.localApi = true;
  return {};
});
// The device's store holds one bill not yet on the server.
vi.mock("../offline/store/local-db", async (original) => ({
  ...(await original<typeof import("../offline/store/local-db")>()),
  getLocalDb: () => ({
    getById: async (_store: string, id: string) =>
      id === "till-1" ? { id, invoiceKind: "TAX", billNumber: "MAIN/26-27/0001", _pendingSync: true, items: [{ name: "Belt", qty: 1, priceRupees: 349 }] } : null,
  }),
}));

const { tryLoadLocalSaleDetail } = await import("../api/api-handoffs");
const { installLocalApiHandoffs } = await import("./app-handoffs");

describe("the local API's hand-offs", () => {
  it("read a bill made on this device for its page without loading the local API's answers", async () => {
    installLocalApiHandoffs();
    expect(await tryLoadLocalSaleDetail("/api/v1/shop/tax-invoices/till-1")).toMatchObject({
      sale: { id: "till-1", billNumber: "MAIN/26-27/0001", items: [{ name: "Belt" }], itemsJson: [{ name: "Belt" }] },
    });
    expect(await tryLoadLocalSaleDetail("/api/v1/shop/tax-invoices/on-the-server")).toBeNull();
    expect(loaded.localApi).toBe(false);
  });
});
