// The /__test surface: what tests use to steer the stub. Reset and seed the
// records, set the clock, inject faults, read the request log, and shortcuts
// that a real server would not offer (tokens without signing in, the current
// authenticator code, a published desktop update).
import { seedAttendance } from "./attendance.js";
import { z } from "zod";

import { desktopUpdateManifestSchema } from "../../../web/lib/contract/server-contract.js";
import type { StubCustomer, StubItem, StubStaff } from "../fixture.js";
import { FIXTURE_IDS } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import type { Route } from "../router.js";
import { isScaleSeeded, SCALE_SEED_TEXTS, SCALE_SIZES, seedScaleShop, type ScaleSize } from "../scale-seed.js";
import { totpCode } from "../totp.js";
import { markStaffChanged, prepareSyncIndexes, stockVersionOf, syncRecordsOf } from "./sync.js";
import { prepareBillNumbers } from "./sales-store.js";
import { prepareBillSearch } from "./bill-search.js";
import { prepareBooksStatus } from "./books.js";
import { prepareSalesByTime } from "./inventory-analytics.js";
import { prepareDashboard } from "./dashboard.js";
import { prepareStockList } from "./shop-stock.js";
import { prepareItemSearch, preparePickerProducts } from "./billing.js";
import { itemNameIndexOf, noteItemReplaced } from "../item-text-index.js";

import { TEST_SURFACE_PREFIX } from "./test-surface-prefix.js";

export { TEST_SURFACE_PREFIX };

const faultSchema = z.object({
  method: z.string().trim().toUpperCase().optional(),
  path: z.string().startsWith("/"),
  status: z.number().int().min(100).max(599).optional(),
  code: z.string().optional(),
  message: z.string().optional(),
  details: z.unknown().optional(),
  body: z.string().optional(),
  contentType: z.string().optional(),
  delayMs: z.number().int().min(0).max(120_000).optional(),
  drop: z.boolean().optional(),
  afterHandling: z.boolean().optional(),
  times: z.number().int().positive().optional(),
});

const clockSchema = z.union([
  z.object({ now: z.union([z.string().min(1), z.number()]) }),
  z.object({ advanceMs: z.number() }),
]);

const seedRecordSchema = z.looseObject({ id: z.string().min(1) });
const seedSchema = z.object({
  items: z.array(seedRecordSchema).optional(),
  customers: z.array(seedRecordSchema).optional(),
  staff: z.array(seedRecordSchema).optional(),
  attendance: z.array(seedRecordSchema).optional(),
});

const scaleSchema = z.object({
  size: z.enum(Object.keys(SCALE_SIZES) as [ScaleSize, ...ScaleSize[]]),
  seed: z.number().int().min(0).max(2 ** 32 - 1).optional(),
});

const tokenRequestSchema = z.object({
  email: z.string().min(1),
  accessExpiresIn: z.number().positive().optional(),
});

const membershipChangeSchema = z.object({
  email: z.string().min(1),
  organizationId: z.string().min(1).optional(),
  branchIds: z.array(z.string().min(1)).nullable().optional(),
  linkedStaffId: z.string().min(1).nullable().optional(),
});

const desktopUpdateSchema = z.object({ update: desktopUpdateManifestSchema.nullable() });

/** Seeded records replace those with the same id and default to Test Traders. */
function upsert<Row extends { id: string; organizationId: string }>(rows: Row[], seeded: Array<Record<string, unknown>>): Row[] {
  return seeded.map((record) => {
    const row = { organizationId: FIXTURE_IDS.testTraders, ...record } as unknown as Row;
    const index = rows.findIndex((existing) => existing.id === row.id);
    if (index === -1) rows.push(row);
    else rows[index] = row;
    return row;
  });
}

export const testSurfaceRoutes: Route[] = [
  {
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/reset`,
    access: "public",
    handle: ({ state }) => {
      state.reset();
      return ok({ reset: true });
    },
  },
  {
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/seed`,
    access: "public",
    handle: ({ state, request }) => {
      const seed = parseBody(seedSchema, request.body);
      // An item seeded in place of one is a new record where the old one stood:
      // a new list, which the kept stock list reads afresh.
      if ((seed.items ?? []).length > 0) state.data.items = [...state.data.items];
      const items = upsert<StubItem>(state.data.items, seed.items ?? []);
      // A seeded item may take another's place, which the picker's indexes cannot see by themselves.
      for (const item of items) noteItemReplaced(state.data, item);
      upsert<StubCustomer>(state.data.customers, seed.customers ?? []);
      upsert<StubStaff>(state.data.staff, seed.staff ?? []);
      // A seeded member may replace one in place, which the sync cannot see by itself.
      for (const member of seed.staff ?? []) if (typeof member.id === "string") markStaffChanged(state, String(member.organizationId ?? FIXTURE_IDS.testTraders), member.id);
      const attendance = seedAttendance(state, seed.attendance ?? [], FIXTURE_IDS.testTraders);
      return ok({ items: state.data.items.length, customers: state.data.customers.length, staff: state.data.staff.length, attendance });
    },
  },
  {
    // A year's trade of a wholesaler added to Test Traders at size S, M or L; a reset takes it away.
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/scale`,
    access: "public",
    handle: ({ state, request }) => {
      const { size, seed } = parseBody(scaleSchema, request.body);
      if (isScaleSeeded(state.data)) throw new ApiFailure(409, "CONFLICT", SCALE_SEED_TEXTS.alreadySeeded);
      const seeded = seedScaleShop(state.data, size, state.now(), seed);
      prepareStockList(state, FIXTURE_IDS.testTraders, FIXTURE_IDS.mainBranch);
      prepareSalesByTime(state, FIXTURE_IDS.testTraders);
      prepareDashboard(state, FIXTURE_IDS.testTraders, FIXTURE_IDS.mainBranch);
      itemNameIndexOf(state.data).prepare();
      preparePickerProducts(state, FIXTURE_IDS.testTraders, FIXTURE_IDS.mainBranch);
      prepareItemSearch(state, FIXTURE_IDS.testTraders);
      prepareSyncIndexes(state, FIXTURE_IDS.testTraders);
      prepareBillNumbers(state.data);
      prepareBillSearch(state, FIXTURE_IDS.testTraders);
      prepareBooksStatus(state, FIXTURE_IDS.testTraders);
      return ok(seeded);
    },
  },
  {
    // Limits a member to some branches (null: every branch); one branch locks them to it. May also link their staff profile.
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/membership`,
    access: "public",
    handle: ({ state, request }) => {
      const change = parseBody(membershipChangeSchema, request.body);
      const user = state.findUserByEmail(change.email);
      const organizationId = change.organizationId ?? FIXTURE_IDS.testTraders;
      const membership = state.data.memberships.find((row) => row.userId === user?.id && row.organizationId === organizationId);
      if (!membership) throw new ApiFailure(404, "NOT_FOUND", "Membership not found");
      if (change.branchIds !== undefined) membership.branchIds = change.branchIds === null ? null : [...change.branchIds];
      if (change.linkedStaffId !== undefined) membership.linkedStaffId = change.linkedStaffId;
      return ok({ membership: structuredClone(membership) });
    },
  },
  {
    // The catalogue as stored: every product of the organisation with its variants.
    method: "GET",
    path: `${TEST_SURFACE_PREFIX}/products`,
    access: "public",
    handle: ({ state, request }) => {
      const organizationId = request.query.get("organizationId") ?? FIXTURE_IDS.testTraders;
      const products = state.data.products
        .filter((product) => product.organizationId === organizationId)
        .map((product) => ({ ...product, variants: state.data.items.filter((item) => item.productId === product.id) }));
      return ok({ products: structuredClone(products) });
    },
  },
  {
    method: "GET",
    path: `${TEST_SURFACE_PREFIX}/clock`,
    access: "public",
    handle: ({ state }) => ok({ now: new Date(state.now()).toISOString() }),
  },
  {
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/clock`,
    access: "public",
    handle: ({ state, request }) => {
      const clock = parseBody(clockSchema, request.body);
      if ("advanceMs" in clock) {
        state.advanceClock(clock.advanceMs);
      } else {
        const epochMs = typeof clock.now === "number" ? clock.now : Date.parse(clock.now);
        if (!Number.isFinite(epochMs)) throw new ApiFailure(400, "VALIDATION_ERROR", "now is not a time");
        state.setNow(epochMs);
      }
      return ok({ now: new Date(state.now()).toISOString() });
    },
  },
  {
    method: "GET",
    path: `${TEST_SURFACE_PREFIX}/faults`,
    access: "public",
    handle: ({ state }) => ok({ faults: structuredClone(state.faults) }),
  },
  {
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/faults`,
    access: "public",
    handle: ({ state, request }) => {
      const fault = parseBody(faultSchema, request.body);
      const added = state.addFault({
        method: fault.method ?? null,
        path: fault.path,
        status: fault.status ?? null,
        code: fault.code ?? null,
        message: fault.message ?? null,
        details: fault.details,
        body: fault.body ?? null,
        contentType: fault.contentType ?? null,
        delayMs: fault.delayMs ?? 0,
        drop: fault.drop ?? false,
        afterHandling: fault.afterHandling ?? false,
        remaining: fault.times ?? null,
      });
      return ok({ id: added.id }, 201);
    },
  },
  {
    method: "DELETE",
    path: `${TEST_SURFACE_PREFIX}/faults`,
    access: "public",
    handle: ({ state }) => {
      state.faults.length = 0;
      return ok({ cleared: true });
    },
  },
  {
    // What the sync routes hold for an organisation: the bills pushed to it
    // and its items' stock, for tests of the real program to compare with
    // what the device shows.
    method: "GET",
    path: `${TEST_SURFACE_PREFIX}/sync-state`,
    access: "public",
    handle: ({ state, request }) => {
      const organizationId = request.query.get("organizationId") ?? FIXTURE_IDS.testTraders;
      const sales = syncRecordsOf(state, organizationId).sales.map((sale) => ({
        id: sale.id,
        billNumber: sale.billNumber ?? null,
        localBillNumber: sale.localBillNumber ?? null,
      }));
      const items = state.data.items
        .filter((item) => item.organizationId === organizationId)
        .map((item) => ({ id: item.id, quantity: item.quantity, stockVersion: stockVersionOf(state, organizationId, item.id) }));
      return ok({ sales, items });
    },
  },
  {
    method: "GET",
    path: `${TEST_SURFACE_PREFIX}/requests`,
    access: "public",
    handle: ({ state }) => ok({ requests: structuredClone(state.requestLog) }),
  },
  {
    method: "DELETE",
    path: `${TEST_SURFACE_PREFIX}/requests`,
    access: "public",
    handle: ({ state }) => {
      state.requestLog.length = 0;
      return ok({ cleared: true });
    },
  },
  {
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/tokens`,
    access: "public",
    handle: ({ state, request }) => {
      const { email, accessExpiresIn } = parseBody(tokenRequestSchema, request.body);
      const user = state.findUserByEmail(email);
      if (!user) throw new ApiFailure(404, "NOT_FOUND", "User not found");
      return ok(state.issueTokens(user.id, accessExpiresIn));
    },
  },
  {
    method: "GET",
    path: `${TEST_SURFACE_PREFIX}/totp`,
    access: "public",
    handle: ({ state, request }) => {
      const user = state.findUserByEmail(request.query.get("email") ?? "");
      if (!user?.totpSecret) throw new ApiFailure(404, "NOT_FOUND", "User not found");
      return ok({ code: totpCode(user.totpSecret, state.now()) });
    },
  },
  {
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/desktop-update`,
    access: "public",
    handle: ({ state, request }) => {
      state.desktopUpdate = parseBody(desktopUpdateSchema, request.body).update;
      return ok({ update: state.desktopUpdate });
    },
  },
];
