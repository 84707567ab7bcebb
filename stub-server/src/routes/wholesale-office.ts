// The wholesale office: the party directory with each party's ledger and
// orders, the office's report exports, and the organisation's wholesale
// settings (operations, packaging, label templates; the invoice record is
// read here and written by the shop settings routes).
//
// The return-to-supplier PIN is a secret shared by the floor: the stub keeps
// only a salted scrypt hash beside the fixture data, answers only whether one
// is set, and never writes the PIN into the organisation's settings, where
// other routes would read it back.
import { randomBytes, randomUUID, scryptSync, timingSafeEqual } from "node:crypto";

import { isOrgManager, roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { warehouseRoleCan, type StaffAccess } from "../../../web/lib/access/staff-access.js";
import { labelTemplateSchema } from "../../../web/lib/printing/label-template-model.js";
import {
  normalizePartyName,
  PARTY_LIST_LIMIT,
  PARTY_NAME_MAX,
  PARTY_NAME_MIN,
  PARTY_TEXTS,
  type WholesaleParty,
} from "../../../web/lib/wholesale/parties.js";
import {
  DEFAULT_OPERATIONS_SETTINGS,
  isBarcodeIdentity,
  isStockIssueTrigger,
  packagingSettingsOf,
  RETURN_PIN_PATTERN,
  WHOLESALE_SETTINGS_PATHS,
} from "../../../web/lib/wholesale/wholesale-settings.js";
import { ACCESS_TEXTS } from "../access.js";
import { FIXTURE_IDS, type FixtureData, type StubOrganization } from "../fixture.js";
import { ApiFailure, ok, type Answer } from "../http.js";
import { scopeOf, type OrganizationScope, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { receiveDayOf, receiveSummaryOf } from "./shop-stock.js";
import { reportBounds } from "../../../web/lib/reports/report-dates.js";
import { isReceivedStatus } from "../../../web/lib/warehouse/bundle-totals.js";
import { canPlacePartyOrders, roleManagesOrders, staffAccessOf } from "./wholesale-access.js";
import { organizationBundles, packerCodesOf } from "./warehouse-bundles.js";
import { challan, orderStoreOf, organizationOrderEvents } from "./wholesale-orders.js";
import { cartonCountsOf, isTraceScope, requireTrace, tableFile, traceBundleCount, traceExport } from "./warehouse-trace.js";

export const WHOLESALE_OFFICE_TEXTS = {
  nameRequired: `displayName must be ${PARTY_NAME_MIN} to ${PARTY_NAME_MAX} characters`,
  invalidPhone: "phone must be 10 digits",
  invalidGstin: "gstin must be 15 letters and digits",
  invalidState: "stateCode must be two digits",
  nameMismatch: "Confirmation does not match the party name",
  invalidBody: "Request body must be a JSON object",
  invalidPin: "supplierReturnPin must be 4 to 6 digits, or null",
  invalidIdentity: "barcodeIdentity must be part_pack or part_number_only",
  invalidTrigger: "stockIssueTrigger must be manual, on_load, on_order_complete or on_invoice",
  invalidFlag: (name: string) => `${name} must be true or false`,
  invalidTemplates: "labelTemplates items must be valid label templates",
  invalidScope: "scope must be summary, ops, receive, orders, challan, trace-facets, trace-preview, all or order",
  invalidFormat: "format must be json, csv, xlsx or pdf",
  invalidDate: "from and to must be dates (YYYY-MM-DD)",
} as const;

interface StoredLedgerLine {
  id: string;
  date: string;
  narration: string | null;
  voucherType: string | null;
  voucherNumber: string | null;
  debitPaise: number;
  creditPaise: number;
}

interface StoredOrder {
  id: string;
  orderNumber: string;
  status: string;
  createdAt: string;
  billNumber: string | null;
  lines: { productName: string; requiredQtyPcs: number; packedQtyPcs: number; loadedQtyPcs: number }[];
  dispatches: { loadedAt: string; cartonCode: string; truckNumber: string | null }[];
}

interface StoredParty extends WholesaleParty {
  organizationId: string;
  openingBalancePaise: number;
  ledger: StoredLedgerLine[];
  orders: StoredOrder[];
}

interface OpsEvent {
  organizationId: string;
  at: string;
  staffId: string;
  staffName: string;
  packerCode: string | null;
  bundlesAdded: number;
  pcsPacked: number;
  cartonsLoaded: number;
}

interface ReceiveLine {
  organizationId: string;
  inventoryItemId: string;
  productName: string;
  currentStock: number;
  printed: number;
  received: number;
  printedToday: number;
  receivedToday: number;
}

interface OfficeStore {
  parties: StoredParty[];
  opsEvents: OpsEvent[];
  receiving: ReceiveLine[];
  /** Salted scrypt hashes of the return PINs, by organisation. */
  returnPins: Map<string, string>;
}

/** Fixture parties of Test Traders. */
export const WHOLESALE_OFFICE_FIXTURE = {
  mehtaMotorsId: "5d1b7a8e-2c3f-4a6b-9e0d-1f2a3b4c5d6e",
  sharmaSparesId: "6e2c8b9f-3d4a-4b7c-8f1e-2a3b4c5d6e7f",
  mehtaOrderId: "7f3d9c0a-4e5b-4c8d-9a2f-3b4c5d6e7f80",
} as const;

function initialStore(): OfficeStore {
  const organizationId = FIXTURE_IDS.testTraders;
  return {
    parties: [
      {
        id: WHOLESALE_OFFICE_FIXTURE.mehtaMotorsId,
        organizationId,
        displayName: "Mehta Motors",
        phone: "9876501234",
        gstin: "27AAPFM1234C1Z5",
        stateCode: "27",
        openingBalancePaise: 500000,
        ledger: [
          { id: "l1", date: "2026-11-02", narration: "Sale", voucherType: "Invoice", voucherNumber: "WS-101", debitPaise: 123450, creditPaise: 0 },
          { id: "l2", date: "2026-11-09", narration: "Receipt by NEFT", voucherType: "Receipt", voucherNumber: "RC-7", debitPaise: 0, creditPaise: 300000 },
          { id: "l3", date: "2026-11-15", narration: null, voucherType: null, voucherNumber: null, debitPaise: 99, creditPaise: 0 },
        ],
        orders: [
          {
            id: WHOLESALE_OFFICE_FIXTURE.mehtaOrderId,
            orderNumber: "PO-0042",
            status: "LOADED",
            createdAt: "2026-11-01T10:15:00.000Z",
            billNumber: "WS-101",
            lines: [
              { productName: "Brake Pad Set", requiredQtyPcs: 40, packedQtyPcs: 40, loadedQtyPcs: 30 },
              { productName: "Spark Plug", requiredQtyPcs: 100, packedQtyPcs: 80, loadedQtyPcs: 80 },
            ],
            dispatches: [{ loadedAt: "2026-11-02T08:30:00.000Z", cartonCode: "CTN-0007", truckNumber: "MH12AB1234" }],
          },
        ],
      },
      {
        id: WHOLESALE_OFFICE_FIXTURE.sharmaSparesId,
        organizationId,
        displayName: "Sharma Spares",
        phone: null,
        gstin: null,
        stateCode: null,
        openingBalancePaise: 0,
        ledger: [],
        orders: [],
      },
    ],
    opsEvents: [
      { organizationId, at: "2026-11-02T06:00:00.000Z", staffId: FIXTURE_IDS.packerStaff, staffName: "Suresh Yadav", packerCode: "P07", bundlesAdded: 12, pcsPacked: 120, cartonsLoaded: 2 },
      { organizationId, at: "2026-11-20T06:00:00.000Z", staffId: FIXTURE_IDS.packerStaff, staffName: "Suresh Yadav", packerCode: "P07", bundlesAdded: 5, pcsPacked: 50, cartonsLoaded: 1 },
      { organizationId, at: "2026-11-20T07:00:00.000Z", staffId: FIXTURE_IDS.cashierStaff, staffName: "Ravi Kumar", packerCode: null, bundlesAdded: 3, pcsPacked: 30, cartonsLoaded: 0 },
    ],
    receiving: [
      { organizationId, inventoryItemId: "d0000000-0000-4000-8000-000000000001", productName: "Brake Pad Set", currentStock: 24, printed: 30, received: 24, printedToday: 6, receivedToday: 4 },
    ],
    returnPins: new Map(),
  };
}

const stores = new WeakMap<FixtureData, OfficeStore>();

function storeOf(state: StubState): OfficeStore {
  let store = stores.get(state.data);
  if (!store) {
    store = initialStore();
    stores.set(state.data, store);
  }
  return store;
}

// ---- who may do what ----

function forbidden(): ApiFailure {
  return new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
}

function isOwnerOrPartner(scope: OrganizationScope): boolean {
  return scope.membership.role === "OWNER" || scope.membership.role === "PARTNER";
}

/** Operations, packaging and the return PIN: the owner, a partner or a warehouse manager. */
function mayManageWarehouseSettings(state: StubState, scope: OrganizationScope): boolean {
  return isOwnerOrPartner(scope) || warehouseRoleCan(staffAccessOf(state, scope)?.warehouseRole, "manage");
}

function requireThat(allowed: boolean): void {
  if (!allowed) throw forbidden();
}

// The server's own reading of the party rights: a manager role or the
// wholesale order permission, else the linked staff profile's switches.
function canManageParties(access: StaffAccess | null, role: string): boolean {
  return roleManagesOrders(role) || access?.canManageParties === true;
}

function canViewParties(access: StaffAccess | null, role: string): boolean {
  return canManageParties(access, role) || access?.canViewParties === true || access?.canViewPartyLedger === true;
}

function partyViewer(context: RouteContext): OrganizationScope {
  const scope = scopeOf(context);
  requireThat(canViewParties(staffAccessOf(context.state, scope), scope.membership.role));
  return scope;
}

function partySearcher(context: RouteContext): OrganizationScope {
  const scope = scopeOf(context);
  const access = staffAccessOf(context.state, scope);
  requireThat(canViewParties(access, scope.membership.role) || canPlacePartyOrders(access, scope.membership.role));
  return scope;
}

function partyAdder(context: RouteContext): OrganizationScope {
  const scope = scopeOf(context);
  const access = staffAccessOf(context.state, scope);
  requireThat(canManageParties(access, scope.membership.role) || canPlacePartyOrders(access, scope.membership.role));
  return scope;
}

function partyManager(context: RouteContext): OrganizationScope {
  const scope = scopeOf(context);
  requireThat(canManageParties(staffAccessOf(context.state, scope), scope.membership.role));
  return scope;
}

// ---- parties ----

function bodyRecord(body: unknown): Record<string, unknown> {
  if (typeof body !== "object" || body === null || Array.isArray(body)) {
    throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidBody);
  }
  return body as Record<string, unknown>;
}

function optionalText(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== "string") return "\u0000";
  const trimmed = value.trim();
  return trimmed === "" ? null : trimmed;
}

function partyFields(body: unknown): Pick<WholesaleParty, "displayName" | "phone" | "gstin" | "stateCode"> {
  const record = bodyRecord(body);
  const displayName = typeof record.displayName === "string" ? record.displayName.trim().replace(/\s+/g, " ") : "";
  if (displayName.length < PARTY_NAME_MIN || displayName.length > PARTY_NAME_MAX) {
    throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.nameRequired);
  }
  const phone = optionalText(record.phone);
  if (phone !== null && !/^\d{10}$/.test(phone)) throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidPhone);
  const gstin = optionalText(record.gstin)?.toUpperCase() ?? null;
  if (gstin !== null && !/^[0-9A-Z]{15}$/.test(gstin)) throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidGstin);
  const stateCode = optionalText(record.stateCode);
  if (stateCode !== null && !/^\d{2}$/.test(stateCode)) throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidState);
  return { displayName, phone, gstin, stateCode };
}

function partyView(party: StoredParty): WholesaleParty {
  return { id: party.id, displayName: party.displayName, phone: party.phone, gstin: party.gstin, stateCode: party.stateCode };
}

function findParty(context: RouteContext, organizationId: string): StoredParty {
  const id = context.params.id ?? "";
  const party = storeOf(context.state).parties.find((candidate) => candidate.id === id && candidate.organizationId === organizationId);
  if (!party) throw new ApiFailure(404, "NOT_FOUND", PARTY_TEXTS.partyNotFound);
  return party;
}

function listParties(context: RouteContext): Answer {
  const { organization } = partySearcher(context);
  const q = (context.request.query.get("q") ?? "").trim().toLowerCase();
  const wanted = Number.parseInt(context.request.query.get("limit") ?? "", 10);
  const limit = Number.isFinite(wanted) && wanted > 0 ? Math.min(wanted, 200) : PARTY_LIST_LIMIT;
  const parties = storeOf(context.state)
    .parties.filter((party) => party.organizationId === organization.id)
    .filter((party) => q === "" || [party.displayName, party.phone ?? "", party.gstin ?? ""].some((field) => field.toLowerCase().includes(q)))
    .sort((a, b) => a.displayName.localeCompare(b.displayName))
    .slice(0, limit)
    .map(partyView);
  return ok({ parties });
}

function createParty(context: RouteContext): Answer {
  const { organization } = partyAdder(context);
  const party: StoredParty = {
    id: randomUUID(),
    organizationId: organization.id,
    ...partyFields(context.request.body),
    openingBalancePaise: 0,
    ledger: [],
    orders: [],
  };
  storeOf(context.state).parties.push(party);
  return ok({ party: partyView(party) }, 201);
}

function updateParty(context: RouteContext): Answer {
  const { organization } = partyManager(context);
  const party = findParty(context, organization.id);
  Object.assign(party, partyFields(context.request.body));
  return ok({ party: partyView(party) });
}

function deleteParty(context: RouteContext): Answer {
  const { organization } = partyManager(context);
  const party = findParty(context, organization.id);
  const record = bodyRecord(context.request.body ?? {});
  const typed = typeof record.confirmDisplayName === "string" ? record.confirmDisplayName : "";
  if (normalizePartyName(typed) !== normalizePartyName(party.displayName)) {
    throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.nameMismatch);
  }
  const store = storeOf(context.state);
  store.parties = store.parties.filter((candidate) => candidate !== party);
  return ok({ deleted: true, id: party.id });
}

function orderTotals(order: StoredOrder) {
  const sum = (pick: (line: StoredOrder["lines"][number]) => number) => order.lines.reduce((total, line) => total + pick(line), 0);
  return {
    requiredQtyPcs: sum((line) => line.requiredQtyPcs),
    packedQtyPcs: sum((line) => line.packedQtyPcs),
    loadedQtyPcs: sum((line) => line.loadedQtyPcs),
  };
}

/** The party's orders: those placed on the order pages for this party, and the fixture's own. */
function partyOrdersOf(state: StubState, party: StoredParty): StoredOrder[] {
  const placed: StoredOrder[] = [...orderStoreOf(state).orders.values()]
    .filter((order) => order.organizationId === party.organizationId && order.partyId === party.id)
    .map((order) => ({
      id: order.id,
      orderNumber: order.orderNumber,
      status: order.status,
      createdAt: order.createdAt,
      billNumber: null,
      lines: order.lines.map(({ productName, requiredQtyPcs, packedQtyPcs, loadedQtyPcs }) => ({ productName, requiredQtyPcs, packedQtyPcs, loadedQtyPcs })),
      dispatches: [],
    }));
  return [...placed, ...party.orders].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
}

function partyHistory(context: RouteContext): Answer {
  const { organization } = partyViewer(context);
  const party = findParty(context, organization.id);
  let balance = party.openingBalancePaise;
  const lines = [...party.ledger]
    .sort((a, b) => a.date.localeCompare(b.date))
    .map((line) => {
      balance += line.debitPaise - line.creditPaise;
      return { ...line, balancePaise: balance };
    });
  const orders = partyOrdersOf(context.state, party).map((order) => ({
    id: order.id,
    orderNumber: order.orderNumber,
    status: order.status,
    createdAt: order.createdAt,
    ...orderTotals(order),
    lines: order.lines.map(({ productName, requiredQtyPcs, loadedQtyPcs }) => ({ productName, requiredQtyPcs, loadedQtyPcs })),
    dispatches: order.dispatches,
  }));
  return ok({ party: partyView(party), ledger: { openingBalancePaise: party.openingBalancePaise, lines }, orders });
}

// ---- reports ----

type Table = { headers: string[]; rows: (string | number)[][] };

const DATE_PARAM = /^\d{4}-\d{2}-\d{2}$/;

function dateParam(context: RouteContext, name: string): string | null {
  const value = context.request.query.get(name)?.trim() ?? "";
  if (value === "") return null;
  if (!DATE_PARAM.test(value)) throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidDate);
  return value;
}

/** The day of an event on the organisation's calendar (Asia/Kolkata). */
function eventDay(at: string, organization: StubOrganization): string {
  return new Intl.DateTimeFormat("en-CA", { timeZone: organization.timezone || "Asia/Kolkata" }).format(new Date(at));
}

function opsReport(context: RouteContext, organization: StubOrganization) {
  const from = dateParam(context, "from");
  const to = dateParam(context, "to");
  const byStaff = new Map<string, { staffId: string; staffName: string; packerCode: string | null; bundlesAdded: number; pcsPacked: number; cartonsLoaded: number }>();
  for (const event of storeOf(context.state).opsEvents) {
    if (event.organizationId !== organization.id) continue;
    const day = eventDay(event.at, organization);
    if ((from && day < from) || (to && day > to)) continue;
    const row = byStaff.get(event.staffId) ?? { staffId: event.staffId, staffName: event.staffName, packerCode: event.packerCode, bundlesAdded: 0, pcsPacked: 0, cartonsLoaded: 0 };
    row.bundlesAdded += event.bundlesAdded;
    row.pcsPacked += event.pcsPacked;
    row.cartonsLoaded += event.cartonsLoaded;
    byStaff.set(event.staffId, row);
  }
  // The board's own scans count too: each bundle or pack scanned into a
  // packaging, and each packaging loaded, by whoever did it.
  const packerCodes = packerCodesOf(context.state);
  for (const event of organizationOrderEvents(context.state, organization.id)) {
    const adds = event.eventType === "BUNDLE_ADDED_TO_CARTON";
    if (!adds && event.eventType !== "CARTON_LOADED") continue;
    const day = eventDay(event.createdAt, organization);
    if ((from && day < from) || (to && day > to)) continue;
    const staff = event.actorStaffId ? context.state.data.staff.find((candidate) => candidate.id === event.actorStaffId) : undefined;
    const staffId = staff?.id ?? event.actorUserId ?? "";
    const row = byStaff.get(staffId) ?? {
      staffId,
      staffName: staff?.name ?? event.actorName ?? "",
      packerCode: staff ? (staff.packerCode ?? packerCodes.get(staff.id) ?? null) : null,
      bundlesAdded: 0,
      pcsPacked: 0,
      cartonsLoaded: 0,
    };
    if (adds) {
      row.bundlesAdded += 1;
      row.pcsPacked += event.qtyPcs ?? 0;
    } else {
      row.cartonsLoaded += 1;
    }
    byStaff.set(staffId, row);
  }
  const rows = [...byStaff.values()];
  const totals = rows.reduce(
    (sum, row) => ({ bundlesAdded: sum.bundlesAdded + row.bundlesAdded, pcsPacked: sum.pcsPacked + row.pcsPacked, cartonsLoaded: sum.cartonsLoaded + row.cartonsLoaded }),
    { bundlesAdded: 0, pcsPacked: 0, cartonsLoaded: 0 },
  );
  return { rows, totals };
}

function receiveReport(context: RouteContext, organization: StubOrganization) {
  const lines = storeOf(context.state).receiving.filter((line) => line.organizationId === organization.id);
  const today = lines.reduce(
    (sum, line) => ({ printed: sum.printed + line.printedToday, received: sum.received + line.receivedToday, pending: 0 }),
    { printed: 0, received: 0, pending: 0 },
  );
  today.pending = Math.max(0, today.printed - today.received);
  // The day's receiving labels printed from the inventory pages, and their receipts, count too.
  const bounds = reportBounds({ period: "today" }, new Date(context.state.now()), organization.timezone);
  const labelled = receiveDayOf(context.state, organization.id, bounds.start, bounds.end);
  today.printed += labelled.printed;
  today.received += labelled.received;
  today.pending += labelled.pending;
  // So do the bundles printed on Bundles & labels and received by the floor's receiving scans.
  const within = (at: string | null) => at !== null && Date.parse(at) >= bounds.start && Date.parse(at) <= bounds.end;
  const bundles = organizationBundles(context.state, organization.id).filter((bundle) => bundle.status !== "VOID");
  for (const bundle of bundles) {
    if (within(bundle.createdAt)) {
      today.printed += 1;
      if (bundle.status === "INCOMPLETE") today.pending += 1;
    }
    if (bundle.receivedAt !== null && within(bundle.receivedAt)) today.received += 1;
  }
  const items = lines.map((line) => ({
    inventoryItemId: line.inventoryItemId,
    productName: line.productName,
    currentStock: line.currentStock,
    printed: line.printed,
    received: line.received,
    pending: Math.max(0, line.printed - line.received),
  }));
  // Receiving labels printed from the inventory pages count here too.
  for (const printed of receiveSummaryOf(context.state, organization.id)) {
    const known = items.find((item) => item.inventoryItemId === printed.inventoryItemId);
    if (known) {
      known.printed += printed.printed;
      known.received += printed.received;
      known.pending += printed.pending;
      continue;
    }
    const item = context.state.data.items.find((candidate) => candidate.id === printed.inventoryItemId);
    items.push({
      inventoryItemId: printed.inventoryItemId,
      productName: item?.productName ?? item?.name ?? "",
      currentStock: item?.quantity ?? 0,
      printed: printed.printed,
      received: printed.received,
      pending: printed.pending,
    });
  }
  for (const bundle of bundles) {
    let item = items.find((candidate) => candidate.inventoryItemId === bundle.inventoryItemId);
    if (!item) {
      const stock = context.state.data.items.find((candidate) => candidate.id === bundle.inventoryItemId);
      item = { inventoryItemId: bundle.inventoryItemId, productName: bundle.productName, currentStock: stock?.quantity ?? 0, printed: 0, received: 0, pending: 0 };
      items.push(item);
    }
    item.printed += 1;
    if (bundle.status === "INCOMPLETE") item.pending += 1;
    else if (isReceivedStatus(bundle.status)) item.received += 1;
  }
  return { today, items };
}

function ordersTable(context: RouteContext, organization: StubOrganization): Table {
  const rows: (string | number)[][] = [];
  for (const party of storeOf(context.state).parties) {
    if (party.organizationId !== organization.id) continue;
    for (const order of partyOrdersOf(context.state, party)) {
      const totals = orderTotals(order);
      rows.push([order.orderNumber, party.displayName, order.status, order.createdAt.slice(0, 10), totals.requiredQtyPcs, totals.loadedQtyPcs, order.billNumber ?? ""]);
    }
  }
  return { headers: ["Order", "Party", "Status", "Created", "Required pcs", "Loaded pcs", "Bill number"], rows };
}

function reportExport(context: RouteContext): Answer {
  // One order's challan is the order pages' download, under that module's own rules.
  if (context.request.query.get("scope") === "challan") return challan(context);
  // The trace page's scopes answer to the trace right, under their own module.
  if (isTraceScope(context.request.query.get("scope"))) return traceExport(context);
  const scope = scopeOf(context);
  const access = staffAccessOf(context.state, scope);
  const role = scope.membership.role;
  const which = context.request.query.get("scope") ?? "";
  const officeReports = roleHasPermission(role, "wholesale.reports.export") || isOrgManager(role) || access?.canViewTraceabilityReports === true || access?.canViewWholesaleSalesReports === true;
  // The trace page opens with the summary, so the trace right reads it too.
  if (which === "summary" && !officeReports) requireTrace(context);
  else requireThat(officeReports);
  const { organization } = scope;
  const format = context.request.query.get("format") ?? "json";
  if (format !== "json" && format !== "csv" && format !== "xlsx" && format !== "pdf") throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidFormat);
  let data: unknown;
  let table: Table;
  let fileStem: string;
  switch (which) {
    case "summary": {
      const placed = [...orderStoreOf(context.state).orders.values()].filter((order) => order.organizationId === organization.id).length;
      const seeded = storeOf(context.state).parties.filter((party) => party.organizationId === organization.id).reduce((sum, party) => sum + party.orders.length, 0);
      const orderCount = placed + seeded;
      const bundleCount = traceBundleCount(context);
      const cartonCounts = cartonCountsOf(context);
      data = { bundleCount, orderCount, cartonCounts };
      const packs = Object.entries(cartonCounts).sort(([left], [right]) => left.localeCompare(right));
      table = {
        headers: ["Registered bundles", "Party orders", ...packs.map(([status]) => `Packaging ${status}`)],
        rows: [[bundleCount, orderCount, ...packs.map(([, count]) => count)]],
      };
      fileStem = "wholesale-summary";
      break;
    }
    case "ops": {
      const report = opsReport(context, organization);
      data = report;
      table = {
        headers: ["Staff", "Packer code", "Bundles", "Pcs", "Packaging loaded"],
        rows: report.rows.map((row) => [row.staffName, row.packerCode ?? "", row.bundlesAdded, row.pcsPacked, row.cartonsLoaded]),
      };
      fileStem = "warehouse-ops";
      break;
    }
    case "receive": {
      const report = receiveReport(context, organization);
      data = report;
      table = {
        headers: ["Product", "Available stock", "Printed", "Received", "Pending"],
        rows: report.items.map((item) => [item.productName, item.currentStock, item.printed, item.received, item.pending]),
      };
      fileStem = "receiving-labels";
      break;
    }
    case "orders": {
      table = ordersTable(context, organization);
      data = { rows: table.rows.map((row) => Object.fromEntries(table.headers.map((header, index) => [header, row[index]]))) };
      fileStem = "party-orders";
      break;
    }
    default:
      throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidScope);
  }
  if (format === "json") return ok(data);
  return tableFile({ title: fileStem, ...table }, format, fileStem);
}

// ---- settings ----

function wholesaleSettingsOf(organization: StubOrganization): Record<string, unknown> {
  const current = organization.settings.wholesale;
  if (typeof current === "object" && current !== null && !Array.isArray(current)) return current as Record<string, unknown>;
  const created: Record<string, unknown> = {};
  organization.settings.wholesale = created;
  return created;
}

function storedRecord(organization: StubOrganization, key: string): Record<string, unknown> {
  const value = wholesaleSettingsOf(organization)[key];
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function operationsView(context: RouteContext, organization: StubOrganization) {
  const stored = storedRecord(organization, "operations");
  return {
    barcodeIdentity: isBarcodeIdentity(stored.barcodeIdentity) ? stored.barcodeIdentity : DEFAULT_OPERATIONS_SETTINGS.barcodeIdentity,
    stockIssueTrigger: isStockIssueTrigger(stored.stockIssueTrigger) ? stored.stockIssueTrigger : DEFAULT_OPERATIONS_SETTINGS.stockIssueTrigger,
    supplierReturnPinConfigured: storeOf(context.state).returnPins.has(organization.id),
  };
}

function hashPin(pin: string): string {
  const salt = randomBytes(16);
  return `${salt.toString("hex")}:${scryptSync(pin, salt, 32).toString("hex")}`;
}

export function returnPinConfigured(state: StubState, organizationId: string): boolean {
  return storeOf(state).returnPins.has(organizationId);
}

/** Whether the PIN is the organisation's return PIN; compared in constant time against the stored hash. */
export function returnPinMatches(state: StubState, organizationId: string, pin: string): boolean {
  const stored = storeOf(state).returnPins.get(organizationId);
  return stored !== undefined && pinMatchesHash(pin, stored);
}

/** A "salt:hash" pair made by the PIN hashing here. */
export function pinMatchesHash(pin: string, stored: string): boolean {
  const [saltHex, hashHex] = stored.split(":");
  if (!saltHex || !hashHex) return false;
  const expected = Buffer.from(hashHex, "hex");
  const actual = scryptSync(pin, Buffer.from(saltHex, "hex"), expected.length);
  return timingSafeEqual(actual, expected);
}

export { hashPin as hashReturnPin };

function patchOperations(context: RouteContext): Answer {
  const scope = scopeOf(context);
  const body = bodyRecord(context.request.body);
  // The barcode encoding changes every printed label of the team: the owner's and partners' call alone.
  if ("barcodeIdentity" in body) requireThat(isOwnerOrPartner(scope));
  else requireThat(mayManageWarehouseSettings(context.state, scope));
  const { organization } = scope;
  const next = { ...storedRecord(organization, "operations") };
  if ("barcodeIdentity" in body) {
    if (!isBarcodeIdentity(body.barcodeIdentity)) throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidIdentity);
    next.barcodeIdentity = body.barcodeIdentity;
  }
  if ("stockIssueTrigger" in body) {
    if (!isStockIssueTrigger(body.stockIssueTrigger)) throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidTrigger);
    next.stockIssueTrigger = body.stockIssueTrigger;
  }
  let pinChange: string | null | undefined;
  if ("supplierReturnPin" in body) {
    const pin = body.supplierReturnPin;
    if (pin !== null && (typeof pin !== "string" || !RETURN_PIN_PATTERN.test(pin))) {
      throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidPin);
    }
    pinChange = pin;
  }
  // Checked in full before anything is stored, so a refused body changes nothing.
  wholesaleSettingsOf(organization).operations = next;
  const pins = storeOf(context.state).returnPins;
  if (pinChange === null) pins.delete(organization.id);
  else if (pinChange !== undefined) pins.set(organization.id, hashPin(pinChange));
  return ok({ operations: operationsView(context, organization) });
}

function patchPackaging(context: RouteContext): Answer {
  const scope = scopeOf(context);
  requireThat(mayManageWarehouseSettings(context.state, scope));
  const body = bodyRecord(context.request.body);
  const next = packagingSettingsOf(storedRecord(scope.organization, "packaging"));
  for (const flag of ["bundleSuppliersEnabled", "bundlePackedByEnabled"] as const) {
    if (!(flag in body)) continue;
    if (typeof body[flag] !== "boolean") throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidFlag(flag));
    next[flag] = body[flag];
  }
  wholesaleSettingsOf(scope.organization).packaging = next;
  return ok({ packaging: next });
}

function patchLabelTemplates(context: RouteContext): Answer {
  const scope = scopeOf(context);
  requireThat(isOwnerOrPartner(scope));
  const body = bodyRecord(context.request.body);
  const items = body.items === undefined ? [] : body.items;
  if (!Array.isArray(items) || !items.every((item) => labelTemplateSchema.safeParse(item).success)) {
    throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_OFFICE_TEXTS.invalidTemplates);
  }
  const next = { ...storedRecord(scope.organization, "labelTemplates"), ...body, items };
  wholesaleSettingsOf(scope.organization).labelTemplates = next;
  return ok({ labelTemplates: next });
}

function settingsRead(key: string, view: (context: RouteContext, organization: StubOrganization) => unknown) {
  return (context: RouteContext): Answer => {
    const { organization } = scopeOf(context);
    return ok({ [key]: view(context, organization) });
  };
}

export const wholesaleOfficeRoutes: Route[] = [
  { method: "GET", path: "/api/v1/wholesale/parties", access: "organization", handle: listParties },
  { method: "POST", path: "/api/v1/wholesale/parties", access: "organization", handle: createParty },
  { method: "PATCH", path: "/api/v1/wholesale/parties/:id", access: "organization", handle: updateParty },
  { method: "DELETE", path: "/api/v1/wholesale/parties/:id", access: "organization", handle: deleteParty },
  { method: "GET", path: "/api/v1/wholesale/parties/:id/history", access: "organization", handle: partyHistory },
  { method: "GET", path: "/api/v1/wholesale/reports/export", access: "organization", handle: reportExport },
  { method: "GET", path: WHOLESALE_SETTINGS_PATHS.invoice, access: "organization", handle: settingsRead("invoice", (_c, org) => storedRecord(org, "invoice")) },
  { method: "GET", path: WHOLESALE_SETTINGS_PATHS.operations, access: "organization", handle: settingsRead("operations", operationsView) },
  { method: "PATCH", path: WHOLESALE_SETTINGS_PATHS.operations, access: "organization", handle: patchOperations },
  {
    method: "GET",
    path: WHOLESALE_SETTINGS_PATHS.packaging,
    access: "organization",
    handle: settingsRead("packaging", (_c, org) => packagingSettingsOf(storedRecord(org, "packaging"))),
  },
  { method: "PATCH", path: WHOLESALE_SETTINGS_PATHS.packaging, access: "organization", handle: patchPackaging },
  {
    method: "GET",
    path: WHOLESALE_SETTINGS_PATHS.labelTemplates,
    access: "organization",
    handle: settingsRead("labelTemplates", (_c, org) => storedRecord(org, "labelTemplates")),
  },
  { method: "PATCH", path: WHOLESALE_SETTINGS_PATHS.labelTemplates, access: "organization", handle: patchLabelTemplates },
];
