// The stub's wholesale office routes: who may read and change parties and the
// four settings records, the party delete confirmation, the ledger in paise,
// the report exports, and a return PIN that never comes back out.
import { describe, expect, it } from "vitest";

import { WAREHOUSE_FLOOR_PATHS } from "@/lib/contract/warehouse-floor-contract";
import { BUILTIN_LABEL_TEMPLATES, cloneTemplate } from "@/lib/printing/label-template-model";

import { PACK_FIXTURE_CODES, PACK_ITEMS } from "../../stub-server/src/routes/warehouse-pack";
import { WHOLESALE_OFFICE_FIXTURE } from "../../stub-server/src/routes/wholesale-office";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

const PARTIES = "/api/v1/wholesale/parties";
const PARTY = `${PARTIES}/${WHOLESALE_OFFICE_FIXTURE.mehtaMotorsId}`;
const SETTINGS = "/api/v1/wholesale/settings";

function setCashier(role: "CASHIER" | "VIEWER", access: Record<string, unknown>): void {
  const membership = stub.server.state.data.memberships.find((candidate) => candidate.userId === FIXTURE_IDS.cashier);
  const staff = stub.server.state.data.staff.find((candidate) => candidate.id === FIXTURE_IDS.cashierStaff);
  if (!membership || !staff) throw new Error("fixture cashier missing");
  membership.role = role;
  staff.access = access;
}

const customTemplate = { ...cloneTemplate(BUILTIN_LABEL_TEMPLATES[0]!), id: "packaging-label-1", name: "Mine", builtin: false };

describe("who may do what", () => {
  const routes = [
    ["search parties", "GET", PARTIES, undefined, "searchParties"],
    ["read a history", "GET", `${PARTY}/history`, undefined, "viewParties"],
    ["add a party", "POST", PARTIES, { displayName: "New Dealer", phone: null, gstin: null, stateCode: null }, "addParties"],
    ["edit a party", "PATCH", PARTY, { displayName: "Mehta Motors Pvt", phone: null, gstin: null, stateCode: null }, "manageParties"],
    ["delete a party", "DELETE", PARTY, { confirmDisplayName: "mehta motors" }, "manageParties"],
    ["save invoice settings", "PATCH", `${SETTINGS}/invoice`, { paperSize: "A4_HALF", columns: [], showPartNumberColumn: false }, "owner"],
    ["save the stock trigger", "PATCH", `${SETTINGS}/operations`, { stockIssueTrigger: "on_load" }, "warehouseManager"],
    ["set the return PIN", "PATCH", `${SETTINGS}/operations`, { supplierReturnPin: "4321" }, "warehouseManager"],
    ["save the barcode encoding", "PATCH", `${SETTINGS}/operations`, { barcodeIdentity: "part_number_only" }, "ownerPartner"],
    ["switch a packaging flag", "PATCH", `${SETTINGS}/packaging`, { bundleSuppliersEnabled: true }, "warehouseManager"],
    ["save label designs", "PATCH", `${SETTINGS}/label-templates`, { items: [customTemplate] }, "ownerPartner"],
  ] as const;
  type Right = (typeof routes)[number][4];
  const ALL_PARTY_RIGHTS: Right[] = ["viewParties", "searchParties", "addParties", "manageParties"];
  const members: readonly [string, string, { role: "CASHIER" | "VIEWER"; access: Record<string, unknown> } | null, readonly Right[]][] = [
    ["the owner", FIXTURE_EMAILS.owner, null, ALL_PARTY_RIGHTS.concat(["owner", "ownerPartner", "warehouseManager"])],
    ["a partner", FIXTURE_EMAILS.partner, null, ALL_PARTY_RIGHTS.concat(["ownerPartner", "warehouseManager"])],
    ["a warehouse manager", FIXTURE_EMAILS.cashier, { role: "CASHIER", access: { warehouseRole: "WAREHOUSE_SUPERVISOR", canUseWarehouse: true } }, ["warehouseManager"]],
    ["a party manager", FIXTURE_EMAILS.cashier, { role: "CASHIER", access: { canManageParties: true } }, ALL_PARTY_RIGHTS],
    ["a ledger viewer", FIXTURE_EMAILS.cashier, { role: "VIEWER", access: { canViewPartyLedger: true } }, ["viewParties", "searchParties"]],
    // Picks a party on the order slip and may add one there, but neither edits nor deletes one nor reads its ledger.
    ["an order clerk", FIXTURE_EMAILS.cashier, { role: "CASHIER", access: { canPlacePartyOrders: true } }, ["searchParties", "addParties"]],
    ["a cashier", FIXTURE_EMAILS.cashier, { role: "CASHIER", access: { canBill: true } }, []],
  ];
  it.each(members.flatMap(([who, email, as, rights]) => routes.map(([what, method, path, body, right]) => [who, what, method, path, body, email, as, rights.includes(right)] as const)))(
    "%s: %s",
    async (_who, _what, method, path, body, email, as, allowed) => {
      if (as) setCashier(as.role, as.access);
      const answer = await callAs<{ error?: { code: string } }>(stub, { method, path, email, body });
      if (allowed) expect(answer.status).toBeLessThan(300);
      else expect(answer).toMatchObject({ status: 403, body: { error: { code: "FORBIDDEN" } } });
    },
  );

  it("answers every member the settings reads", async () => {
    setCashier("CASHIER", { canBill: true });
    for (const path of ["invoice", "operations", "packaging", "label-templates"]) {
      expect((await callAs(stub, { method: "GET", path: `${SETTINGS}/${path}`, email: FIXTURE_EMAILS.cashier })).status).toBe(200);
    }
  });
});

describe("parties", () => {
  const owner = FIXTURE_EMAILS.owner;

  it("deletes only when the typed name matches after trimming, collapsing spaces and lower-casing", async () => {
    const made = await callAs<{ data: { party: { id: string; displayName: string } } }>(stub, {
      method: "POST",
      path: PARTIES,
      email: owner,
      body: { displayName: "Shree Ganesh  Traders", phone: "9876543210", gstin: "27aapfm1234c1z5", stateCode: "27" },
    });
    expect(made.status).toBe(201);
    const path = `${PARTIES}/${made.body.data.party.id}`;
    const cases = [
      ["shree ganesh trader", 400],
      ["Shree Ganesh Traders Ltd", 400],
      ["  shree   GANESH traders ", 200],
    ] as const;
    for (const [typed, status] of cases) {
      expect((await callAs(stub, { method: "DELETE", path, email: owner, body: { confirmDisplayName: typed } })).status).toBe(status);
    }
  });

  it("searches name, phone and GSTIN and refuses bad fields with a clear message", async () => {
    const byPhone = await callAs<{ data: { parties: { displayName: string }[] } }>(stub, { method: "GET", path: `${PARTIES}?q=98765&limit=80`, email: owner });
    expect(byPhone.body.data.parties.map((party) => party.displayName)).toEqual(["Mehta Motors"]);
    const bad = await callAs<{ error: { message: string } }>(stub, { method: "POST", path: PARTIES, email: owner, body: { displayName: "X" } });
    expect(bad).toMatchObject({ status: 400, body: { error: { message: "displayName must be 2 to 100 characters" } } });
  });

  it("answers the ledger in integer paise with a running balance", async () => {
    const history = await callAs<{ data: { ledger: { openingBalancePaise: number; lines: { debitPaise: number; creditPaise: number; balancePaise: number }[] } } }>(stub, {
      method: "GET",
      path: `${PARTY}/history`,
      email: owner,
    });
    expect(history.body.data.ledger.openingBalancePaise).toBe(500000);
    expect(history.body.data.ledger.lines.map((line) => line.balancePaise)).toEqual([623450, 323450, 323549]);
  });
});

describe("report exports", () => {
  it("answers the ops scope in JSON within the dates, and as CSV and a workbook", async () => {
    const owner = FIXTURE_EMAILS.owner;
    const ranged = await callAs<{ data: { totals: Record<string, number> } }>(stub, {
      method: "GET",
      path: "/api/v1/wholesale/reports/export?format=json&scope=ops&from=2026-11-10&to=2026-11-30",
      email: owner,
    });
    expect(ranged.body.data.totals).toEqual({ bundlesAdded: 8, pcsPacked: 80, cartonsLoaded: 1 });
    const { accessToken } = await stub.tokens(owner);
    const headers = { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": FIXTURE_IDS.testTraders };
    const csv = await fetch(`${stub.origin}/api/v1/wholesale/reports/export?format=csv&scope=orders`, { headers });
    expect(await csv.text()).toContain("PO-0042,Mehta Motors,LOADED,2026-11-01,140,110,WS-101");
    const xlsx = await fetch(`${stub.origin}/api/v1/wholesale/reports/export?format=xlsx&scope=ops`, { headers });
    expect(Buffer.from(await xlsx.arrayBuffer()).subarray(0, 2).toString()).toBe("PK");
  });

  it("writes a name that starts like a formula into the CSV as plain text", async () => {
    const owner = FIXTURE_EMAILS.owner;
    const renamed = await callAs(stub, { method: "PATCH", path: PARTY, email: owner, body: { displayName: "=SUM(1,2)", phone: null, gstin: null, stateCode: null } });
    expect(renamed.status).toBe(200);
    const { accessToken } = await stub.tokens(owner);
    const headers = { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": FIXTURE_IDS.testTraders };
    const csv = await fetch(`${stub.origin}/api/v1/wholesale/reports/export?format=csv&scope=orders`, { headers });
    expect(await csv.text()).toContain(`PO-0042,"'=SUM(1,2)",LOADED`);
  });
});

describe("the day's scans in the reports", () => {
  type Counts = Record<string, number>;
  const supervisor = FIXTURE_EMAILS.warehouseSupervisor;
  const REPORTS = "/api/v1/wholesale/reports/export?format=json";

  async function send<T>(method: string, path: string, body: unknown, email: string = FIXTURE_EMAILS.owner): Promise<T> {
    const answer = await callAs<{ data: T }>(stub, { method, path, body, email });
    expect(answer.status, `${method} ${path}`).toBeLessThan(300);
    return answer.body.data;
  }

  async function packedBrake(): Promise<{ orderId: string; cartonId: string }> {
    const { order } = await send<{ order: { id: string } }>("POST", "/api/v1/wholesale/orders", {
      partyName: "Verma Traders",
      lines: [{ inventoryItemId: PACK_ITEMS.brake.id, productName: PACK_ITEMS.brake.name, requiredQtyPcs: 10 }],
    });
    const pack = (action: Record<string, unknown>) => send<{ carton: { id: string } }>("POST", "/api/v1/wholesale/warehouse/pack", { eventId: crypto.randomUUID(), staffId: null, ...action }, supervisor);
    const { carton } = await pack({ action: "ensure_pack_session", wholesaleOrderId: order.id, forceNew: true, inventoryItemId: PACK_ITEMS.brake.id });
    await pack({ action: "add_bundle", bundleCode: PACK_FIXTURE_CODES.brakeBundles[0], cartonId: carton.id });
    return { orderId: order.id, cartonId: carton.id };
  }

  async function today(): Promise<Counts> {
    const day = new Intl.DateTimeFormat("en-CA", { timeZone: "Asia/Kolkata" }).format(new Date(stub.server.state.now()));
    const ops = await send<{ totals: Counts; rows: { staffId: string; staffName: string }[] }>("GET", `${REPORTS}&scope=ops&from=${day}&to=${day}`, undefined);
    const receive = await send<{ today: Counts }>("GET", `${REPORTS}&scope=receive`, undefined);
    const supervisorRow = ops.rows.find((row) => row.staffId === FIXTURE_IDS.supervisorStaff);
    return { ...ops.totals, ...Object.fromEntries(Object.entries(receive.today).map(([key, value]) => [`receive.${key}`, value])), supervisorRows: supervisorRow ? 1 : 0 };
  }

  const cases: [string, () => Promise<unknown>, Counts][] = [
    ["a bundle scanned into a packaging", () => packedBrake(), { bundlesAdded: 1, pcsPacked: 5, supervisorRows: 1 }],
    [
      "a packaging loaded on the truck",
      async () => {
        const { orderId, cartonId } = await packedBrake();
        await send("POST", "/api/v1/wholesale/warehouse/pack", { eventId: crypto.randomUUID(), action: "load_carton", cartonId, wholesaleOrderId: orderId, truckNumber: null }, supervisor);
      },
      { bundlesAdded: 1, pcsPacked: 5, cartonsLoaded: 1, supervisorRows: 1 },
    ],
    [
      "bundles printed on Bundles & labels",
      () => send("POST", "/api/v1/wholesale/bundles/generate", { inventoryItemId: PACK_ITEMS.brake.id, genericCode: "BRK", qtyPerBundle: 5, count: 2 }),
      { "receive.printed": 2, "receive.pending": 2 },
    ],
    [
      "a printed bundle received by the floor's scan",
      async () => {
        const { codes } = await send<{ codes: string[] }>("POST", "/api/v1/wholesale/bundles/generate", { inventoryItemId: PACK_ITEMS.brake.id, genericCode: "BRK", qtyPerBundle: 5, count: 2 });
        await send("POST", WAREHOUSE_FLOOR_PATHS.receive, { barcode: codes[0] });
      },
      { "receive.printed": 2, "receive.received": 1, "receive.pending": 1 },
    ],
  ];
  it.each(cases)("%s counts that day", async (_what, act, expected) => {
    const before = await today();
    await act();
    const after = await today();
    const changed = Object.fromEntries(Object.keys(after).map((key) => [key, (after[key] ?? 0) - (before[key] ?? 0)]).filter(([, delta]) => delta !== 0));
    expect(changed).toEqual(expected);
  });
});

describe("the return PIN", () => {
  it("is stored only as a hash: no answer, no log and no settings record holds it", async () => {
    const owner = FIXTURE_EMAILS.owner;
    const set = await callAs<{ data: { operations: Record<string, unknown> } }>(stub, {
      method: "PATCH",
      path: `${SETTINGS}/operations`,
      email: owner,
      body: { supplierReturnPin: "908172" },
    });
    expect(set.body.data.operations).toEqual({ barcodeIdentity: "part_pack", stockIssueTrigger: "manual", supplierReturnPinConfigured: true });
    const read = await callAs(stub, { method: "GET", path: `${SETTINGS}/operations`, email: owner });
    const organization = await callAs(stub, { method: "GET", path: `/api/v1/organizations/${FIXTURE_IDS.testTraders}`, email: owner });
    const everything = JSON.stringify([set, read, organization, await stub.requests(), stub.server.state.data.organizations]);
    expect(everything).not.toContain("908172");

    const refused = await callAs(stub, { method: "PATCH", path: `${SETTINGS}/operations`, email: owner, body: { supplierReturnPin: "12ab" } });
    expect(refused.status).toBe(400);
    const cleared = await callAs<{ data: { operations: { supplierReturnPinConfigured: boolean } } }>(stub, {
      method: "PATCH",
      path: `${SETTINGS}/operations`,
      email: owner,
      body: { supplierReturnPin: null },
    });
    expect(cleared.body.data.operations.supplierReturnPinConfigured).toBe(false);
  });

  it("keeps a packaging switch's PATCH to its own flag", async () => {
    const owner = FIXTURE_EMAILS.owner;
    await callAs(stub, { method: "PATCH", path: `${SETTINGS}/packaging`, email: owner, body: { bundlePackedByEnabled: true } });
    const after = await callAs<{ data: { packaging: unknown } }>(stub, { method: "PATCH", path: `${SETTINGS}/packaging`, email: owner, body: { bundleSuppliersEnabled: true } });
    expect(after.body.data.packaging).toEqual({ bundleSuppliersEnabled: true, bundlePackedByEnabled: true });
  });
});
