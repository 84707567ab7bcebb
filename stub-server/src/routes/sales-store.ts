// The organisation's bills as one store, whichever way they arrive: posted
// straight to the server, billed from a party order, or pushed by a device's
// outbox. Every list, report and ledger reads state.data.sales, so this module
// holds what the ways in share: who may bill, the bill numbers (a number a
// device printed is kept when it is still free in the organisation, since a
// tax invoice's printed number is its legal number), the customer a bill
// brings (a new mobile and name become a customer) and the lines as stored.
import { randomUUID } from "node:crypto";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import type { FixtureData, StubBranch, StubCustomer, StubSale, StubSaleLine } from "../fixture.js";
import { ApiFailure } from "../http.js";
import { ArrayKeyIndex } from "../change-index.js";
import { scopeOf, type OrganizationScope, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { paiseOf } from "../paise.js";

export const BILL_STORE_TEXTS = {
  singleBranch: "Select a single branch from the header — billing is disabled while viewing All branches.",
  notAllowed: "Not allowed to create invoices",
  addItem: "Add at least one item",
} as const;

const SERVER_BILL_DIGITS = 6;
const SELLING_ROLES: ReadonlySet<string> = new Set(rolesHolding("shop.sales"));
/** The name of a customer a bill brings with a mobile but no name. */
const UNNAMED_CUSTOMER = "Walk-in";

// Keyed by the fixture data object, which a reset replaces.
const serverBillSeqs = new WeakMap<FixtureData, Map<string, number>>();

/** "Test Traders" -> "TT": the server's bill-number prefix for the organisation. */
/** Fields of a bill's body, posted or pushed, that the bill keeps as its own columns; the rest is kept as sent. */
export const BILL_COLUMN_FIELDS: readonly string[] = [
  "clientId",
  "customerId",
  "customerName",
  "customerPhone",
  "customerGstin",
  "staffId",
  "salesBoyName",
  "invoiceKind",
  "paymentMethod",
  "discountPercent",
  "discountRupees",
  "taxRatePercent",
  "taxIncluded",
  "gstA4Meta",
  "totalRupees",
  "items",
];

export function organizationCode(name: string): string {
  const initials = name
    .split(/\s+/)
    .map((word) => word.replace(/[^A-Za-z0-9]/g, "").charAt(0).toUpperCase())
    .join("");
  return initials.slice(0, 4) || "S";
}

function numbersOf(sale: StubSale): string[] {
  const printed = sale.posted?.printedBillNumbers;
  return [sale.billNumber, ...(Array.isArray(printed) ? printed.filter((entry): entry is string => typeof entry === "string") : [])];
}

const numberKey = (organizationId: string, number: string) => `${organizationId}\n${number}`;

// Every bill's numbers, looked up per bill saved instead of walking a year of bills.
const billNumberIndexes = new WeakMap<FixtureData, ArrayKeyIndex<StubSale>>();

function billNumberIndexOf(data: FixtureData): ArrayKeyIndex<StubSale> {
  let index = billNumberIndexes.get(data);
  if (!index) {
    index = new ArrayKeyIndex(
      () => data.sales,
      (sale) => numbersOf(sale).map((number) => numberKey(sale.organizationId, number.toLowerCase())),
    );
    billNumberIndexes.set(data, index);
  }
  return index;
}

/** Lists the stored bills' numbers ahead of the first bill saved, as a server's index is there from the writes that made the shop. */
export function prepareBillNumbers(data: FixtureData): void {
  billNumberIndexOf(data).find("", () => false);
}

/** Whether a bill of the organisation already has (or was printed with) this number. */
export function billNumberTaken(state: StubState, organizationId: string, billNumber: string): boolean {
  const wanted = billNumber.trim().toLowerCase();
  const index = billNumberIndexOf(state.data);
  const found = index.find(
    numberKey(organizationId, wanted),
    (sale) => sale.organizationId === organizationId && numbersOf(sale).some((number) => number.toLowerCase() === wanted),
  );
  return found !== undefined;
}

/** Every number a bill is known by: its own and those it was printed with before. */
export function billNumbersOf(sale: StubSale): string[] {
  return numbersOf(sale);
}

function serverBillSeqsOf(data: FixtureData): Map<string, number> {
  let byOrg = serverBillSeqs.get(data);
  if (!byOrg) {
    byOrg = new Map();
    serverBillSeqs.set(data, byOrg);
  }
  return byOrg;
}

/** The organisation's next server bill number; never one a bill already has. */
export function nextServerBillNumber(state: StubState, organizationId: string, organizationName: string): string {
  const byOrg = serverBillSeqsOf(state.data);
  for (;;) {
    const seq = (byOrg.get(organizationId) ?? 0) + 1;
    byOrg.set(organizationId, seq);
    const number = `${organizationCode(organizationName)}-S-${String(seq).padStart(SERVER_BILL_DIGITS, "0")}`;
    if (!billNumberTaken(state, organizationId, number)) return number;
  }
}

/** Bills stored with the first `count` numbers of the organisation's series: the next one it hands out follows them. */
export function reserveServerBillNumbers(data: FixtureData, organizationId: string, count: number): void {
  const byOrg = serverBillSeqsOf(data);
  byOrg.set(organizationId, Math.max(byOrg.get(organizationId) ?? 0, count));
}

/**
 * The number a device's bill keeps: the one it was printed with when no other
 * bill of the organisation has it, else a server number (the printed one stays
 * findable on the bill).
 */
export function numberForDeviceBill(state: StubState, organizationId: string, organizationName: string, printed: string | null): string {
  if (printed !== null && !billNumberTaken(state, organizationId, printed)) return printed;
  return nextServerBillNumber(state, organizationId, organizationName);
}

/** The roles that sell may bill; a cashier only when its staff profile allows it. */
export function mayBill(state: StubState, scope: OrganizationScope): boolean {
  if (SELLING_ROLES.has(scope.membership.role)) return true;
  const staffId = scope.membership.linkedStaffId;
  if (staffId === null) return false;
  const staff = state.data.staff.find(
    (member) => member.id === staffId && member.organizationId === scope.organization.id && member.status === "ACTIVE",
  );
  return staff?.access?.canBill === true;
}

/** The 10-digit local mobile of a phone text (a 91 country code or a trunk 0 dropped), or "". */
export function localMobile(text: string | null | undefined): string {
  let digits = (text ?? "").replace(/\D/g, "");
  if (digits.length === 12 && digits.startsWith("91")) digits = digits.slice(2);
  else if (digits.length === 11 && digits.startsWith("0")) digits = digits.slice(1);
  return digits.length === 10 ? digits : "";
}

export interface BillCustomerFields {
  customerId?: string | null;
  customerName?: string | null;
  customerPhone?: string | null;
  customerGstin?: string | null;
}

/** A GSTIN as compared: upper case without spaces. */
function gstinKey(text: string | null | undefined): string {
  return (text ?? "").trim().toUpperCase().replace(/\s/g, "");
}

function blankToNull(value: string | null | undefined): string | null {
  const trimmed = value?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}

/**
 * The customer a bill is for: the one it names, else the one with its mobile,
 * else the one with its GSTIN (a business billed on a tax invoice often has
 * no mobile on file), else a new customer made from its mobile and name
 * (customers are created by billing). A bill with neither a known customer
 * nor a mobile is a walk-in.
 */
export function customerForBill(state: StubState, organizationId: string, fields: BillCustomerFields, now: string): StubCustomer | null {
  const customers = state.data.customers.filter((customer) => customer.organizationId === organizationId);
  const givenId = blankToNull(fields.customerId);
  const named = givenId === null ? undefined : customers.find((customer) => customer.id === givenId);
  if (named) return named;
  const mobile = localMobile(fields.customerPhone);
  const byMobile = mobile === "" ? undefined : customers.find((customer) => localMobile(customer.phone) === mobile);
  if (byMobile) return byMobile;
  const gstin = gstinKey(fields.customerGstin);
  const byGstin = gstin === "" ? undefined : customers.find((customer) => gstinKey(customer.gstin) === gstin);
  if (byGstin) return byGstin;
  if (mobile === "") return null;
  // An id another organisation uses is never taken over.
  const idFree = givenId !== null && !state.data.customers.some((customer) => customer.id === givenId);
  const customer: StubCustomer = {
    id: idFree && givenId !== null ? givenId : randomUUID(),
    organizationId,
    name: blankToNull(fields.customerName) ?? UNNAMED_CUSTOMER,
    phone: mobile,
    gstin: blankToNull(fields.customerGstin),
    createdAt: now,
  };
  state.data.customers.push(customer);
  return customer;
}

function lineKeyOf(line: { inventoryItemId?: string | null; name: string; priceRupees: number }): string {
  return line.inventoryItemId ? `inv:${line.inventoryItemId}:${line.priceRupees}` : `name:${line.name.toLowerCase()}:${line.priceRupees}`;
}

export interface BillLineInput {
  name: string;
  qty: number;
  priceRupees: number;
  inventoryItemId?: string | null;
  barcode?: string | null;
  sku?: string | null;
  unit?: string | null;
}

/** The lines as a bill stores them; the key is the one returns name a line by. */
export function saleLinesOf(items: readonly BillLineInput[]): StubSaleLine[] {
  return items.map((line) => ({
    lineKey: lineKeyOf(line),
    name: line.name,
    qty: line.qty,
    priceRupees: line.priceRupees,
    inventoryItemId: line.inventoryItemId ?? null,
    barcode: line.barcode ?? null,
    sku: line.sku ?? null,
    unit: line.unit ?? null,
  }));
}

/** The one branch billing works in; "All branches" or none is refused. */
export function billingBranch(context: RouteContext): StubBranch {
  const { branch } = scopeOf(context);
  if (branch === "all" || branch === null) throw new ApiFailure(400, "INVALID_BRANCH", BILL_STORE_TEXTS.singleBranch);
  return branch;
}

/** The stored bills of one branch. */
export function branchSales(context: RouteContext, branch: StubBranch): StubSale[] {
  return context.state.data.sales.filter((sale) => sale.organizationId === branch.organizationId && sale.branchId === branch.id);
}

/** Twelve digits in a bill barcode's series: "<d>0" for a tax bill, "0<d>" for a retail one. */
export function isReceiptBarcode(code: string): boolean {
  return /^(\d0|0\d)\d{10}$/.test(code);
}

/**
 * Whether a receipt's barcode names this bill: its kind's series and the last
 * 10 digits, zero-padded, of the number it was printed with (or has now).
 */
export function matchesReceiptBarcode(sale: StubSale, code: string): boolean {
  if (!/^\d{12}$/.test(code) || !isReceiptBarcode(code)) return false;
  const kindMatches = sale.invoiceKind === "RETAIL" ? code[0] === "0" : code[1] === "0";
  return kindMatches && numbersOf(sale).some((number) => {
    const digits = number.replace(/\D/g, "");
    return digits !== "" && digits.slice(-10).padStart(10, "0") === code.slice(2);
  });
}

/** A stored bill of the branch, or null. */
export function branchSaleById(context: RouteContext, branch: StubBranch, id: string): StubSale | null {
  return branchSales(context, branch).find((candidate) => candidate.id === id) ?? null;
}

export function returnedQty(context: RouteContext, sale: StubSale, lineKey: string): number {
  return context.state.data.saleReturns
    .filter((entry) => entry.organizationId === sale.organizationId && entry.saleId === sale.id && entry.lineKey === lineKey)
    .reduce((sum, entry) => sum + entry.qty, 0);
}

export function roundQty(qty: number): number {
  return Math.round((qty + Number.EPSILON) * 1000) / 1000;
}

function finiteNumber(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) ? number : null;
}

/** The parts of a split payment the bill was posted with (its method reads "UPI"); none for a bill paid one way. */
export function saleSplitPayments(sale: StubSale): Array<{ method: "CASH" | "UPI"; amountRupees: number }> | null {
  const pricing = sale.posted?.pricingJson;
  const splits = pricing !== null && typeof pricing === "object" && !Array.isArray(pricing) ? (pricing as Record<string, unknown>).splitPayments : null;
  if (!Array.isArray(splits)) return null;
  const parts = splits.flatMap((entry: unknown): Array<{ method: "CASH" | "UPI"; amountRupees: number }> => {
    if (entry === null || typeof entry !== "object") return [];
    const { method, amountRupees } = entry as Record<string, unknown>;
    return (method === "CASH" || method === "UPI") && typeof amountRupees === "number" && Number.isFinite(amountRupees) ? [{ method, amountRupees }] : [];
  });
  return parts.length > 0 ? parts : null;
}

/**
 * The stored bill's tax line of a line, when the bill's pricing has one per
 * line. Entries beyond the bill's lines belong to what the bill does not list
 * as lines (a membership fee bought on it, priced after the product lines).
 */
export function saleTaxLine(sale: StubSale, line: StubSaleLine): Record<string, unknown> | null {
  const pricing = sale.posted?.pricingJson;
  const taxLines = pricing !== null && typeof pricing === "object" && !Array.isArray(pricing) ? (pricing as Record<string, unknown>).taxLines : null;
  if (!Array.isArray(taxLines) || taxLines.length < sale.items.length) return null;
  const entry: unknown = taxLines[sale.items.indexOf(line)];
  return entry !== null && typeof entry === "object" && !Array.isArray(entry) ? (entry as Record<string, unknown>) : null;
}

/**
 * What one unit of a stored line refunds: what the customer paid for it, tax
 * included. The bill's tax line says so (taxable value plus its GST, after
 * every discount); without one, the price after the bill's percentage
 * discount, with the bill's rate added when prices exclude tax.
 */
export function saleLineRefundRupees(sale: StubSale, line: StubSaleLine): number {
  const taxLine = saleTaxLine(sale, line);
  const taxable = finiteNumber(taxLine?.taxableRupees);
  if (taxLine && taxable !== null && line.qty > 0) {
    const paid = taxable + (finiteNumber(taxLine.gstRupees) ?? 0);
    if (paid > 0.004) return Math.round((paid / line.qty) * 100) / 100;
  }
  const net = sale.discountPercent > 0 ? Math.round(line.priceRupees * (100 - sale.discountPercent)) / 100 : line.priceRupees;
  const rate = sale.invoiceKind === "TAX" && !sale.taxIncluded ? Math.max(0, sale.taxRatePercent) : 0;
  return rate > 0 ? Math.round(net * (100 + rate)) / 100 : net;
}

/**
 * A stored bill as the server hands it out: what it was posted or pushed with,
 * its own columns over that, and its total as a paise text. The bill's POST
 * answers it and a device's pull stores it.
 */
export function postedSaleView(sale: StubSale) {
  const { organizationId: _organization, posted, ...columns } = sale;
  return structuredClone({
    ...(posted ?? {}),
    ...columns,
    totalPaise: String(paiseOf(Math.max(0, sale.totalRupees))),
  });
}
