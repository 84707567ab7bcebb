import { afterEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";

import { lazySchema } from "./lazy-schema";
import { billingInventoryAnswerSchema, pulledSaleSchema } from "./local-routes-contract";
import { loginAnswerSchema, syncPushAnswerSchema } from "./server-contract";
import { receiveBodySchema } from "./warehouse-floor-contract";

const SALE = {
  id: "s1",
  billNumber: "TI-7",
  invoiceKind: "TAX",
  status: "COMPLETED",
  totalRupees: 12.5,
  items: [{ inventoryItemId: "i1", qty: 1, priceRupees: 12.5 }],
  branchId: "b1",
  totalPaise: "1250",
  paymentMethod: "CASH",
  createdAt: "2026-12-16T05:00:00.000Z",
};

// Each route's schema takes what it took before and refuses, at the same
// place, what it refused: a builder that made another route's schema, or a
// strict object loose (or the other way round), fails a row.
const ROUTES = [
  {
    route: "the counter's catalogue",
    schema: billingInventoryAnswerSchema,
    accepts: {
      data: [{ id: "i1", name: "Pen", sellPaise: "1250", costPaise: null, shelf: "A1" }],
      meta: { totalCount: 1, searchMode: false, served: "device" },
    },
    // The item is loose (the stored record travels along), the meta is not.
    gives: { data: [{ id: "i1", name: "Pen", sellPaise: "1250", costPaise: null, shelf: "A1" }], meta: { totalCount: 1, searchMode: false } },
    refuses: { data: [{ id: "i1", name: "Pen", sellPaise: "12.50" }], meta: { totalCount: 1, searchMode: false } },
    at: ["data", 0, "sellPaise"],
  },
  {
    route: "a pulled bill (the bill's page schema extended)",
    schema: pulledSaleSchema,
    accepts: SALE,
    gives: SALE,
    refuses: { ...SALE, invoiceKind: "GIFT" },
    at: ["invoiceKind"],
  },
  {
    route: "a sign-in's code step",
    schema: loginAnswerSchema,
    accepts: { requiresTotp: true, mfaToken: "m1" },
    gives: { requiresTotp: true, mfaToken: "m1" },
    refuses: { requiresTotp: false, mfaToken: "m1" },
    at: [],
  },
  {
    route: "a sync push's answer",
    schema: syncPushAnswerSchema,
    accepts: { results: [{ id: "o1", status: "applied", billNumber: "TI-8" }], affected: { sales: ["s1"] } },
    gives: { results: [{ id: "o1", status: "applied", billNumber: "TI-8" }], affected: { sales: ["s1"] } },
    refuses: { results: [{ id: "o1" }] },
    at: ["results", 0, "status"],
  },
  {
    route: "a receive request (strict)",
    schema: receiveBodySchema,
    accepts: { barcodes: ["B1", "B2"] },
    gives: { barcodes: ["B1", "B2"] },
    refuses: { barcode: "B1", note: "extra" },
    at: [],
  },
] as const;

describe("the contract's schemas, built on first use", () => {
  it.each(ROUTES)("$route: takes and refuses what the route's schema does", ({ schema, accepts, gives, refuses, at }) => {
    expect(schema.parse(accepts)).toEqual(gives);
    const refused = schema.safeParse(refuses);
    expect(refused.success).toBe(false);
    expect(refused.error?.issues[0]?.path).toEqual(at);
  });

  afterEach(() => {
    vi.doUnmock("zod");
    vi.resetModules();
  });

  it("loading the contract builds none of its schemas; a parse builds what that route needs", async () => {
    const built: string[] = [];
    vi.resetModules();
    vi.doMock("zod", async (importOriginal) => {
      const zod = await importOriginal<typeof import("zod")>();
      const counted = new Proxy(zod.z, {
        get(target, key, receiver) {
          const value: unknown = Reflect.get(target, key, receiver);
          if (typeof value !== "function") return value;
          return (...args: unknown[]) => {
            built.push(String(key));
            return Reflect.apply(value, target, args);
          };
        },
      });
      return { ...zod, z: counted };
    });
    const [server, local] = await Promise.all([import("./server-contract"), import("./local-routes-contract")]);
    await Promise.all([
      import("./cashier-search-contract"),
      import("./notification-contract"),
      import("./warehouse-access-contract"),
      import("./warehouse-floor-contract"),
      import("../settings/settings-contract"),
      // Not the contract, but loaded by every page as well: the store's snapshot reader.
      import("../offline/store/local-db-snapshot"),
    ]);
    expect(built).toEqual([]);

    expect(server.refreshRequestSchema.parse({ refreshToken: "r1" })).toEqual({ refreshToken: "r1" });
    expect(built).toEqual(["string", "object"]);
    expect(local.LOCAL_ROUTE_PATHS.inventory).toBe("/api/v1/shop/inventory");
  });
});

describe("lazySchema", () => {
  it("builds once, on first use, and stands in for the schema it built", () => {
    const build = vi.fn(() => z.object({ name: z.string().min(1) }));
    const schema = lazySchema(build);
    const list = lazySchema(() => z.array(schema).min(1));
    expect(build).not.toHaveBeenCalled();

    expect(list.parse([{ name: "Pen", extra: 1 }])).toEqual([{ name: "Pen" }]);
    expect(schema.shape).toBe(schema.shape);
    expect(schema.extend({ code: z.string() }).parse({ name: "Pen", code: "P1" })).toEqual({ name: "Pen", code: "P1" });
    expect(schema).toBeInstanceOf(z.ZodObject);
    expect(Object.keys(schema)).toContain("def");
    expect(build).toHaveBeenCalledTimes(1);
  });

  it("keeps refusing with the built schema's exact message", () => {
    const schema = lazySchema(() => z.string().regex(/^\d+$/, "Whole paise only"));
    expect(schema.safeParse("1.5").error?.issues.map((issue) => issue.message)).toEqual(["Whole paise only"]);
  });
});
