// Every counter route of the contract asked of the stub server and of this
// device's local API on one catalogue (the stub's, pulled into the local
// store as a shop does before it works offline): both answers must fit the
// route's one schema, and a route either side does not answer fails. The
// bill editor reads these answers the same whichever side gave them.
import { beforeEach, describe, expect, it } from "vitest";
import type { z } from "zod";

import {
  LOCAL_ROUTE_PATHS,
  barcodeLookupAnswerSchema,
  billingInventoryAnswerSchema,
  billingStaffAnswerSchema,
  catalogCategoriesAnswerSchema,
  customerLookupAnswerSchema,
  inventorySearchAnswerSchema,
  pickerProductVariantsSchema,
  pickerProductsPageSchema,
  pickerVariantAnswerSchema,
  productBillingVariantsSchema,
} from "../lib/contract/local-routes-contract";
import type * as LocalApi from "../lib/offline/local-api";

import { installSyncedShellPage } from "./support/session-page";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const SHELL_PAGE = "vantrel://app.localhost/billing/index.html";
const BRAKE_PADS = "d0000000-0000-4000-8000-000000000001";

interface ContractRow {
  name: string;
  path: string;
  schema: z.ZodType;
  /** The whole envelope is the answer (read with `apiFetchEnvelope`), not only its data. */
  envelope?: boolean;
  /** What both answers must hold beyond their shape, so that an empty answer cannot pass. */
  holds: (answer: never) => void;
}

type Items = { id: string }[];
const ids = (items: Items) => items.map((item) => item.id).sort();

const ROWS: ContractRow[] = [
  {
    name: "billing catalogue",
    path: `${LOCAL_ROUTE_PATHS.inventory}?for=billing`,
    schema: billingInventoryAnswerSchema,
    envelope: true,
    holds: (answer: { data: Items; meta: { totalCount: number } }) => {
      expect(ids(answer.data)).toContain(BRAKE_PADS);
      expect(answer.meta.totalCount).toBe(answer.data.length);
    },
  },
  {
    name: "billing search by name",
    path: `${LOCAL_ROUTE_PATHS.inventory}?q=brake`,
    schema: inventorySearchAnswerSchema,
    envelope: true,
    holds: (answer: { data: Items }) => expect(ids(answer.data)).toEqual([BRAKE_PADS]),
  },
  {
    name: "a product's billing variants",
    path: `${LOCAL_ROUTE_PATHS.inventory}?for=billing&productId=${FIXTURE_IDS.brakePadProduct}`,
    schema: productBillingVariantsSchema,
    holds: (answer: Items) => expect(ids(answer)).toEqual([BRAKE_PADS]),
  },
  {
    name: "paginated catalogue",
    path: `${LOCAL_ROUTE_PATHS.inventory}?paginated=1&limit=1`,
    schema: inventorySearchAnswerSchema,
    envelope: true,
    holds: (answer: { data: Items; meta: { hasMore: boolean } }) => expect([answer.data.length, answer.meta.hasMore]).toEqual([1, true]),
  },
  {
    name: "barcode lookup",
    path: `${LOCAL_ROUTE_PATHS.barcodeLookup}?barcode=8901234500011`,
    schema: barcodeLookupAnswerSchema,
    holds: (answer: { id: string; sellPaise: string }) => expect([answer.id, answer.sellPaise]).toEqual([BRAKE_PADS, "125000"]),
  },
  {
    name: "picker products",
    path: `${LOCAL_ROUTE_PATHS.pickerProducts}?q=brake`,
    schema: pickerProductsPageSchema,
    holds: (answer: { items: { name: string }[] }) => expect(answer.items.map((item) => item.name)).toEqual(["Brake Pad Set"]),
  },
  {
    name: "picker variants of a product",
    path: LOCAL_ROUTE_PATHS.pickerProductVariants(FIXTURE_IDS.brakePadProduct),
    schema: pickerProductVariantsSchema,
    holds: (answer: Items) => expect(ids(answer)).toEqual([BRAKE_PADS]),
  },
  {
    name: "picker variant",
    path: LOCAL_ROUTE_PATHS.pickerVariant(BRAKE_PADS),
    schema: pickerVariantAnswerSchema,
    holds: (answer: { productId: string; variant: { id: string } }) =>
      expect([answer.productId, answer.variant.id]).toEqual([FIXTURE_IDS.brakePadProduct, BRAKE_PADS]),
  },
  {
    name: "categories",
    path: LOCAL_ROUTE_PATHS.categories,
    schema: catalogCategoriesAnswerSchema,
    holds: (answer: { categories: { key: string }[] }) => expect(answer.categories.map((category) => category.key)).toContain("spare-parts"),
  },
  {
    name: "billing staff",
    path: LOCAL_ROUTE_PATHS.billingStaff,
    schema: billingStaffAnswerSchema,
    holds: (answer: Items) => expect(answer.length).toBeGreaterThan(0),
  },
  {
    name: "customer by phone",
    path: `${LOCAL_ROUTE_PATHS.customerLookup}?phone=9876543210`,
    schema: customerLookupAnswerSchema,
    holds: (answer: { name: string } | null) => expect(answer?.name).toBe("Sharma Motors"),
  },
];

const stub = useStub();
let localApi: typeof LocalApi;

beforeEach(async () => {
  await installSyncedShellPage(stub, SHELL_PAGE);
  localApi = await import("../lib/offline/local-api");
});

async function serverAnswer(row: ContractRow): Promise<unknown> {
  const reply = await callAs<{ data?: unknown; meta?: unknown }>(stub, {
    method: "GET",
    path: row.path,
    email: FIXTURE_EMAILS.owner,
    branchId: FIXTURE_IDS.mainBranch,
  });
  expect(reply.status, `the stub answers ${row.path}`).toBe(200);
  return row.envelope ? reply.body : reply.body.data;
}

async function localAnswer(row: ContractRow): Promise<unknown> {
  expect(localApi.localRouteOf(row.path, "GET"), `the local API has a route for ${row.path}`).not.toBeNull();
  return localApi.handleLocalApi(row.path);
}

// The first row also loads the page's modules, which takes long on a busy machine.
describe("one answer shape per counter route", { timeout: 30_000 }, () => {
  it.each(ROWS)("$name: the stub and the local API answer the route's schema", async (row) => {
    for (const [side, answer] of [
      ["stub", await serverAnswer(row)],
      ["local API", await localAnswer(row)],
    ] as const) {
      const parsed = row.schema.safeParse(answer);
      expect(parsed.success ? null : parsed.error.issues, `${side} answer of ${row.path}`).toBeNull();
      row.holds(answer as never);
    }
  });

  it("every local catalogue route is in the table, each row served by its own route", async () => {
    const served = ROWS.map((row) => localApi.localRouteOf(row.path, "GET"));
    const catalogueRoutes = localApi
      .localRouteKeys()
      .filter((key) => /^GET \^\\\/api\\\/v1\\\/shop\\\/(picker|categories|billing-staff|customers\\\/lookup|inventory(\\\/lookup)?(\$|\(\?:))/.test(key));
    expect(catalogueRoutes.length).toBeGreaterThanOrEqual(7);
    for (const key of catalogueRoutes) expect(served, `${key} has a contract row`).toContain(key);
  });
});
