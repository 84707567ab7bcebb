// The stub's staff routes: who may read and write, the full profile record,
// status changes, login access roles and unguessable badge barcodes.
import { describe, expect, it } from "vitest";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply {
  status: number;
  body: { data?: unknown; error?: { code: string; message: string } };
}

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email });
}

/** The partner's membership, given another role for the test. */
function partnerAs(role: "ACCOUNTANT" | "VIEWER" | "PARTNER"): string {
  const membership = stub.server.state.data.memberships.find(
    (entry) => entry.userId === FIXTURE_IDS.partner && entry.organizationId === FIXTURE_IDS.testTraders,
  );
  if (!membership) throw new Error("partner membership missing");
  membership.role = role;
  return FIXTURE_EMAILS.partner;
}

const NEW_MEMBER = {
  name: "Asha Rao",
  phone: "9876543210",
  email: "asha@testtraders.test",
  roleKey: "SALES_STAFF",
  roleTitle: "Sales Staff",
  cashierCode: null,
  packerCode: null,
  branchId: null,
  wageRupees: 20000.5,
  wagePeriod: "MONTHLY",
  paymentFrequency: "MONTHLY",
  overtimeRateRupees: null,
  commissionType: "FIXED_PER_SALE",
  commissionPercent: null,
  commissionAmountRupees: 25,
  joinedAt: "2026-03-02",
  notes: null,
  imageUrl: null,
  access: { warehouseRole: "NONE", canUseWarehouse: false },
};

const STAFF = "/api/v1/staff";
const ravi = `${STAFF}/${FIXTURE_IDS.cashierStaff}`;

describe("staff rights", () => {
  it.each([
    ["OWNER", (): string => FIXTURE_EMAILS.owner, true, true],
    ["ACCOUNTANT", () => partnerAs("ACCOUNTANT"), true, true],
    ["PARTNER", () => partnerAs("PARTNER"), true, false],
    ["VIEWER", () => partnerAs("VIEWER"), true, false],
    ["CASHIER", (): string => FIXTURE_EMAILS.cashier, false, false],
  ] as const)("%s", async (_role, who, reads, writes) => {
    const email = who();
    const expectStatus = (reply: Reply, allowed: boolean, okStatus = 200) => expect(reply.status).toBe(allowed ? okStatus : 403);
    expectStatus(await call("GET", STAFF, undefined, email), reads);
    expectStatus(await call("GET", `${STAFF}/login-access-roles`, undefined, email), reads);
    expectStatus(await call("POST", STAFF, NEW_MEMBER, email), writes, 201);
    expectStatus(await call("PATCH", ravi, { status: "LEFT" }, email), writes);
    expectStatus(await call("PATCH", ravi, { ...NEW_MEMBER, status: "ACTIVE", access: { canBill: true, canManageInventory: true } }, email), writes);
    expectStatus(await call("PATCH", `${STAFF}/login-access-roles`, { roles: {} }, email), writes);
    expectStatus(await call("POST", `${STAFF}/attendance-barcode/bulk`, { regenerate: true }, email), writes);
    expectStatus(await call("POST", `${STAFF}/attendance-barcode/bulk`, {}, email), writes);
    if (!writes) {
      const stored = stub.server.state.data.staff.find((entry) => entry.id === FIXTURE_IDS.cashierStaff);
      expect(stored).toMatchObject({ status: "ACTIVE", name: "Ravi Kumar", attendanceBarcode: null });
    }
  });
});

describe("staff profiles", () => {
  it("stores a new member in paise and answers the full record with the invite", async () => {
    const created = await call("POST", STAFF, NEW_MEMBER);
    expect(created.status).toBe(201);
    expect(created.body.data).toMatchObject({
      name: "Asha Rao",
      roleKey: "SALES_STAFF",
      roleTitle: "Sales Staff",
      wagePaise: 2000050,
      commissionType: "FIXED_PER_SALE",
      commissionAmountPaise: 2500,
      commissionPercent: null,
      joinedAt: "2026-03-02",
      status: "ACTIVE",
      attendanceBarcode: null,
      loginInvite: { status: "sent" },
    });
    expect((created.body.data as { cashierCode: string }).cashierCode).toMatch(/^C\d+$/);
  });

  it.each([
    ["a percentage kind without its value", { commissionType: "PERCENT", commissionPercent: null }],
    ["a percentage above 100", { commissionType: "PERCENT", commissionPercent: 150 }],
    ["a fixed kind without an amount", { commissionAmountRupees: null }],
    ["a code with symbols", { cashierCode: "A-1" }],
    ["a bad date", { joinedAt: "02/03/2026" }],
    ["an unknown designation", { roleKey: "BOSS" }],
    ["a photo that is too long", { imageUrl: `data:image/jpeg;base64,${"A".repeat(700_001)}` }],
  ])("refuses %s", async (_name, changes) => {
    expect((await call("POST", STAFF, { ...NEW_MEMBER, ...changes })).status).toBe(400);
  });

  it("marks a member left and rehires them", async () => {
    expect((await call("PATCH", ravi, { status: "LEFT" })).body.data).toMatchObject({ status: "LEFT", name: "Ravi Kumar" });
    const active = await call("GET", `${STAFF}?status=ACTIVE`);
    expect((active.body.data as Array<{ id: string }>).map((member) => member.id)).not.toContain(FIXTURE_IDS.cashierStaff);
    expect((await call("PATCH", ravi, { status: "ACTIVE" })).body.data).toMatchObject({ status: "ACTIVE" });
  });

  it("reports this month's sales and commission", async () => {
    const list = await call("GET", `${STAFF}?withPerformance=1&year=2000&month=1`);
    const member = (list.body.data as Array<Record<string, unknown>>).find((entry) => entry.id === FIXTURE_IDS.cashierStaff);
    expect(member?.performance).toEqual({ eligibleSalesPaise: 0, invoiceCount: 0, commissionPaise: 0 });
    const sale = stub.server.state.data.sales.find((entry) => entry.staffId === FIXTURE_IDS.cashierStaff && entry.status === "COMPLETED");
    if (!sale) throw new Error("fixture sale missing");
    const month = new Intl.DateTimeFormat("en-CA", { timeZone: "Asia/Kolkata", year: "numeric", month: "numeric" }).formatToParts(new Date(sale.createdAt));
    const part = (type: string) => month.find((entry) => entry.type === type)?.value;
    const current = await call("GET", `${STAFF}?withPerformance=1&year=${part("year")}&month=${part("month")}`);
    type Row = { id: string; performance?: { eligibleSalesPaise: number; invoiceCount: number; commissionPaise: number } };
    const performance = (current.body.data as Row[]).find((entry) => entry.id === FIXTURE_IDS.cashierStaff)?.performance;
    expect(performance?.invoiceCount).toBeGreaterThan(0);
    expect(performance?.commissionPaise).toBe(Math.round((performance?.eligibleSalesPaise ?? 0) * 0.02));
  });
});

describe("login access roles and barcodes", () => {
  it("saves the roles and custom labels into the organisation settings", async () => {
    const roles = { PACKER: { canUseWarehouse: true, warehouseRole: "PACKER", canViewOwnAttendance: true } };
    expect((await call("PATCH", `${STAFF}/login-access-roles`, { roles, customRoleLabels: { CUSTOM_1: " Loader ", CUSTOM_2: "" } })).status).toBe(200);
    expect((await call("GET", `${STAFF}/login-access-roles`)).body.data).toEqual({ roles, customRoleLabels: { CUSTOM_1: "Loader" } });
    expect((await call("PATCH", `${STAFF}/login-access-roles`, { roles: { PACKER: { warehouseRole: "BOSS" } } })).status).toBe(400);
  });

  it("issues random SA- codes unique in the organisation, and new ones on regenerate", async () => {
    const codes = () => stub.server.state.data.staff.filter((entry) => entry.organizationId === FIXTURE_IDS.testTraders).map((entry) => entry.attendanceBarcode);
    const members = codes().length;
    expect(members).toBeGreaterThan(1);
    expect((await call("POST", `${STAFF}/attendance-barcode/bulk`, {})).body.data).toEqual({ count: members });
    expect((await call("POST", `${STAFF}/attendance-barcode/bulk`, {})).body.data).toEqual({ count: 0 });
    const first = codes();
    for (const code of first) expect(code).toMatch(/^SA-[A-Z2-9]{12}$/);
    expect(new Set(first).size).toBe(first.length);
    expect((await call("POST", `${STAFF}/attendance-barcode/bulk`, { regenerate: true })).body.data).toEqual({ count: members });
    const second = codes();
    second.forEach((code, index) => expect(code).not.toBe(first[index]));
  });
});
