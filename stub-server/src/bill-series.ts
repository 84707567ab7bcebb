// Where a shop's own bill series stand: the highest sequence printed on any
// bill of each kind in each fiscal year, in the "STORE/FY/SEQ" numbers the
// tills give. A till that starts numbering takes its next number from here,
// so the figure counts every bill the shop holds (pushed by any till, seeded,
// or printed with a number that another bill already had), not only those
// pushed since the server started.
//
// Kept as bills are appended rather than found by walking a year of bills at
// every sign-in; a replaced or shortened list (a reset, a deleted bill) is
// read afresh. A deleted bill's number stays used: the figure never goes down
// while the list only grows, and a list read afresh counts what it holds.
import type { BillCounter } from "../../web/lib/contract/server-contract.js";
import { DEFAULT_ORG_TIME_ZONE, fiscalYearKey, storeCodeFromSettings } from "../../web/lib/vocabulary/bill-number-template.js";
import type { FixtureData, StubOrganization, StubSale } from "./fixture.js";
import { billNumbersOf } from "./routes/sales-store.js";

/** A till's number: a store code, the fiscal year ("26-27") and a sequence of at least four digits. */
const SERIES_NUMBER = /^[A-Z0-9-]{1,8}\/(\d{2}-\d{2})\/(\d{4,})$/i;

export interface SeriesCounter {
  tax: number;
  retail: number;
}

interface SeriesIndex {
  array: readonly StubSale[] | null;
  indexed: number;
  /** "org\nFY\nKIND" -> the highest sequence. */
  highest: Map<string, number>;
}

const indexes = new WeakMap<FixtureData, SeriesIndex>();

function seriesKey(organizationId: string, fiscalYear: string, kind: "TAX" | "RETAIL"): string {
  return `${organizationId}\n${fiscalYear}\n${kind}`;
}

/** The fiscal year and sequence of a number in a till's series; null for any other number. */
export function seriesPlaceOf(billNumber: string): { fiscalYear: string; sequence: number } | null {
  const match = SERIES_NUMBER.exec(billNumber.trim());
  if (!match) return null;
  const sequence = Number(match[2]);
  return Number.isSafeInteger(sequence) ? { fiscalYear: match[1] ?? "", sequence } : null;
}

function noteSale(index: SeriesIndex, sale: StubSale): void {
  const kind = sale.invoiceKind === "RETAIL" ? "RETAIL" : "TAX";
  // A bill renamed on arrival still used the number it was printed with.
  for (const number of billNumbersOf(sale)) {
    const place = seriesPlaceOf(number);
    if (!place) continue;
    const key = seriesKey(sale.organizationId, place.fiscalYear, kind);
    if (place.sequence > (index.highest.get(key) ?? 0)) index.highest.set(key, place.sequence);
  }
}

function indexOf(data: FixtureData): SeriesIndex {
  let index = indexes.get(data);
  if (!index) {
    index = { array: null, indexed: 0, highest: new Map() };
    indexes.set(data, index);
  }
  const sales = data.sales;
  if (sales !== index.array || sales.length < index.indexed) {
    index.array = sales;
    index.indexed = 0;
    index.highest = new Map();
  }
  for (; index.indexed < sales.length; index.indexed += 1) {
    const sale = sales[index.indexed];
    if (sale) noteSale(index, sale);
  }
  return index;
}

/** The highest sequence of each kind the organisation's bills carry in the fiscal year (0 for none). */
export function seriesCounter(data: FixtureData, organizationId: string, fiscalYear: string): SeriesCounter {
  const { highest } = indexOf(data);
  return {
    tax: highest.get(seriesKey(organizationId, fiscalYear, "TAX")) ?? 0,
    retail: highest.get(seriesKey(organizationId, fiscalYear, "RETAIL")) ?? 0,
  };
}

/**
 * The shop's store code that a till numbers its tax bills with: the tax
 * invoice settings' store code, else their bill prefix, else a code made of
 * the shop's name.
 */
export function shopStoreCode(organization: StubOrganization): string {
  const shop = organization.settings.shop;
  const shopRecord = isRecord(shop) ? shop : {};
  const invoice = isRecord(shopRecord.invoice) ? shopRecord.invoice : {};
  const taxInvoice = isRecord(shopRecord.taxInvoice) ? shopRecord.taxInvoice : {};
  return storeCodeFromSettings({ ...invoice, ...taxInvoice }, organization.name);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The shop's counter as a session starts: this fiscal year's (in the shop's time zone) and its store code. */
export function billCounterView(data: FixtureData, organization: StubOrganization, now: number): BillCounter {
  const fiscalYear = fiscalYearKey(new Date(now), organization.timezone || DEFAULT_ORG_TIME_ZONE);
  return { fiscalYear, ...seriesCounter(data, organization.id, fiscalYear), storeCode: shopStoreCode(organization) };
}
