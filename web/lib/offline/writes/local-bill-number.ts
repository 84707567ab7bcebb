// Bill numbers made on this device while it bills locally, and the store-code
// rules they share with the bill-number settings. A local number such as
// "MAIN/25-26/0007" stands on the bill until the server's number replaces it;
// it has to fit the 16 characters that printers and the bill barcode allow.

import {
  DEFAULT_BILL_NUMBER_TEMPLATE,
  DEFAULT_ORG_TIME_ZONE,
  calendarDateKey,
  cleanBillCode,
  fiscalYearKey,
  formatBillNumberFromTemplate,
  storeCodeFromName,
  templatePeriodKey,
  type BillCodeSettings,
} from "../../vocabulary/bill-number-template";
import type { BillCounter } from "../../contract/server-contract";
import { readLocal, writeLocal } from "../../shell/local-storage";
import type { InvoiceKind, JsonObject, ShopMeta } from "../store/local-db-types";
import { changeShopMeta } from "../store/shop-meta-lock";

export { cleanBillCode, storeCodeFromName, storeCodeFromSettings, templateUsesCashier, type BillCodeSettings } from "../../vocabulary/bill-number-template";
export type { BillNumberScheme } from "../../vocabulary/bill-number-template";

export const LOCAL_BILL_NUMBER_TEXTS = {
  counterUnknown:
    "This computer has not received the shop's bill numbers yet, so it cannot number this bill. Connect to the internet and save the bill again.",
} as const;

/** The code of a bill refused because the shop's counter is not known here yet. */
export const BILL_COUNTER_UNKNOWN = "BILL_COUNTER_UNKNOWN";

/** A bill that cannot be numbered yet: the device has not taken in the shop's counter. */
export class BillCounterUnknownError extends Error {
  readonly code = BILL_COUNTER_UNKNOWN;

  constructor() {
    super(LOCAL_BILL_NUMBER_TEXTS.counterUnknown);
    this.name = "BillCounterUnknownError";
  }
}

/** The store part of every retail bill's number. */
export const RETAIL_STORE_CODE = "RTL";

/** The longest local bill number, in characters. */
export const LOCAL_BILL_NUMBER_MAX = 16;

const BILL_NUMBER_CODES = {
  emptyStore: "Z",
  retailStore: RETAIL_STORE_CODE,
  retailSuffix: "-RTL",
  defaultCashier: "01",
  emptyCashier: "00",
  allPeriods: "ALL",
  devicePrefix: "D",
} as const;

/** Characters a device code is drawn from: no 0/O, 1/I/L look-alikes. */
const DEVICE_CODE_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
const STORE_CODE_MAX = 4;
const CASHIER_CODE_MAX = 10;
const SEQUENCE_MIN_DIGITS = 4;
const NEW_META_WINDOW_DAYS = 3650;

/** The Indian fiscal year ("25-26") of the date, read in the organisation's time zone. */
export function currentFiscalYear(date: Date = new Date(), timeZone: string = DEFAULT_ORG_TIME_ZONE): string {
  return fiscalYearKey(date, timeZone);
}

export interface LocalBillNumberParts {
  storeCode: string | null | undefined;
  fiscalYear: string;
  sequence: number;
}

/**
 * STORE/FY/SEQ. The sequence keeps at least four digits; the store part gives
 * way (down to one character) when a long sequence would pass 16 characters.
 */
export function formatLocalBillNumber({ storeCode, fiscalYear, sequence }: LocalBillNumberParts): string {
  const whole = Number.isFinite(sequence) ? Math.trunc(sequence) : 1;
  const sequenceText = String(Math.max(1, whole)).padStart(SEQUENCE_MIN_DIGITS, "0");
  const room = Math.max(1, LOCAL_BILL_NUMBER_MAX - (fiscalYear.length + sequenceText.length + 2));
  const store = (cleanBillCode(storeCode) || BILL_NUMBER_CODES.emptyStore).slice(0, Math.min(STORE_CODE_MAX, room));
  return `${store}/${fiscalYear}/${sequenceText}`;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function cashierCodeFromSettings(settings: BillCodeSettings | JsonObject | null | undefined): string {
  const given = textOf(settings?.billCashierCode).trim();
  if (!given) return BILL_NUMBER_CODES.defaultCashier;
  const cleaned = cleanBillCode(given).slice(0, CASHIER_CODE_MAX) || BILL_NUMBER_CODES.emptyCashier;
  return cleaned.slice(0, 2);
}


/** The period a bill counter runs in: a fiscal year, a day ("20250401") or "ALL". */
export function billPeriodKey(
  scheme: string | null | undefined,
  customFormat: string | null | undefined,
  date: Date = new Date(),
  continuousReset: string = "never",
  timeZone: string = DEFAULT_ORG_TIME_ZONE,
): string {
  switch (scheme) {
    case "custom":
      return templatePeriodKey(customFormat || DEFAULT_BILL_NUMBER_TEMPLATE, date, timeZone);
    case "daily":
      return calendarDateKey(date, timeZone);
    case "continuous":
      return continuousReset === "fiscal_year" ? currentFiscalYear(date, timeZone) : BILL_NUMBER_CODES.allPeriods;
    default:
      return currentFiscalYear(date, timeZone);
  }
}

export interface BillNumberInput {
  scheme: string | null | undefined;
  customFormat?: string | null;
  storeCode?: string | null;
  cashierCode?: string | null;
  periodKey: string;
  sequence: number;
  date?: Date;
  timeZone?: string;
}

export function formatBillNumber({
  scheme,
  customFormat,
  storeCode,
  cashierCode,
  periodKey,
  sequence,
  date = new Date(),
  timeZone = DEFAULT_ORG_TIME_ZONE,
}: BillNumberInput): string {
  if (scheme === "custom") {
    return formatBillNumberFromTemplate({ template: customFormat, storeCode, cashierCode, periodKey, sequence, date, timeZone });
  }
  let fiscalYear = periodKey;
  if (scheme !== "daily" && periodKey === BILL_NUMBER_CODES.allPeriods) fiscalYear = currentFiscalYear(date, timeZone);
  return formatLocalBillNumber({ storeCode, fiscalYear, sequence });
}

export interface BillStoreCodeInput {
  kind: InvoiceKind | string | null | undefined;
  scope: string | null | undefined;
  storeCode?: string | null;
  branchCode?: string | null;
  orgName?: string | null;
}

/** The store part of a bill number for the kind and the numbering scope (one series, or one per branch). */
export function billStoreCode({ kind, scope, storeCode, branchCode, orgName }: BillStoreCodeInput): string {
  const isGlobal = scope === "global";
  if (kind === "RETAIL") {
    if (isGlobal) return BILL_NUMBER_CODES.retailStore;
    const branch = cleanBillCode(branchCode) || BILL_NUMBER_CODES.retailStore;
    return `${branch}${BILL_NUMBER_CODES.retailSuffix}`.slice(0, STORE_CODE_MAX);
  }
  const globalCode = cleanBillCode(storeCode) || storeCodeFromName(orgName);
  if (isGlobal) return globalCode;
  return cleanBillCode(branchCode) || globalCode;
}

/** "D" and one character drawn from the look-alike-free alphabet. */
export function newDeviceCode(random: () => number = Math.random): string {
  const index = Math.min(DEVICE_CODE_ALPHABET.length - 1, Math.floor(random() * DEVICE_CODE_ALPHABET.length));
  return `${BILL_NUMBER_CODES.devicePrefix}${DEVICE_CODE_ALPHABET.charAt(index)}`;
}

export function newShopMeta(orgId: string, fiscalYear: string): ShopMeta {
  return {
    orgId,
    cursor: null,
    lastSyncAt: null,
    lastError: null,
    billSeq: 0,
    billSeqRetail: 0,
    fiscalYear,
    windowDays: NEW_META_WINDOW_DAYS,
  };
}

/**
 * Whether the device has the shop's counter: taken in from the server at a
 * session's start or by a pull. A meta written by a pull before the mark
 * existed carries the shop's store code, which only a pull writes.
 */
export function billCounterKnown(meta: ShopMeta | null | undefined): boolean {
  if (!meta) return false;
  if (typeof meta.billCounterAt === "string" && meta.billCounterAt !== "") return true;
  return typeof meta.storeCode === "string" && meta.storeCode !== "";
}

function countOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? Math.trunc(value) : 0;
}

/**
 * The meta with the shop's counter taken in, or null when it already holds
 * it (nothing to write). Within one fiscal year a count only goes up: bills
 * this device made and has not pushed yet are ahead of the server's figure.
 * A counter of the device's current year replaces the counts of an older
 * year; one of another year than the device's (its clock on the other side
 * of April) leaves the counts and marks the counter known.
 */
export function withServerBillCounter(
  meta: ShopMeta | null,
  orgId: string,
  counter: BillCounter,
  now: Date = new Date(),
  timeZone: string = DEFAULT_ORG_TIME_ZONE,
): ShopMeta | null {
  const currentYear = currentFiscalYear(now, timeZone);
  const base = meta ?? newShopMeta(orgId, currentYear);
  let billSeq = countOf(base.billSeq);
  let billSeqRetail = countOf(base.billSeqRetail);
  let fiscalYear = base.fiscalYear;
  if (counter.fiscalYear === base.fiscalYear) {
    billSeq = Math.max(billSeq, countOf(counter.tax));
    billSeqRetail = Math.max(billSeqRetail, countOf(counter.retail));
  } else if (counter.fiscalYear === currentYear) {
    fiscalYear = currentYear;
    billSeq = countOf(counter.tax);
    billSeqRetail = countOf(counter.retail);
  }
  const storeCode = cleanBillCode(counter.storeCode) ? counter.storeCode : (base.storeCode ?? null);
  const unchanged =
    meta !== null &&
    billCounterKnown(meta) &&
    typeof meta.billCounterAt === "string" &&
    meta.billSeq === billSeq &&
    (meta.billSeqRetail ?? 0) === billSeqRetail &&
    meta.fiscalYear === fiscalYear &&
    (meta.storeCode ?? null) === storeCode;
  if (unchanged) return null;
  return { ...base, fiscalYear, billSeq, billSeqRetail, storeCode, billCounterAt: now.toISOString() };
}

/** Called with the organisation's id whenever its counter is taken in, so that a waiting bill goes on. */
const counterListeners = new Set<(orgId: string) => void>();

function noteCounterTaken(orgId: string): void {
  for (const listener of [...counterListeners]) listener(orgId);
}

/** Where the session's counter is noted until a bill takes it into the store (local storage, shared by the window's pages). */
export const BILL_COUNTER_NOTE_PREFIX = "vantrel.shop.billCounter.v1.";

const FISCAL_YEAR_TEXT = /^\d{2}-\d{2}$/;

/** The counter noted for the organisation, when one reads back whole. */
export function notedServerBillCounter(orgId: string): BillCounter | null {
  const text = readLocal(BILL_COUNTER_NOTE_PREFIX + orgId);
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<BillCounter> | null;
    if (!value || typeof value.fiscalYear !== "string" || !FISCAL_YEAR_TEXT.test(value.fiscalYear)) return null;
    return {
      fiscalYear: value.fiscalYear,
      tax: countOf(value.tax),
      retail: countOf(value.retail),
      storeCode: typeof value.storeCode === "string" ? value.storeCode : null,
    };
  } catch {
    return null;
  }
}

/**
 * The meta as a bill (or its preview) counts from: the stored one with the
 * noted counter taken in; null when there is neither.
 */
export function metaWithNotedCounter(meta: ShopMeta | null, orgId: string, now: Date = new Date(), timeZone: string = DEFAULT_ORG_TIME_ZONE): ShopMeta | null {
  const noted = notedServerBillCounter(orgId);
  if (!noted) return meta;
  return withServerBillCounter(meta, orgId, noted, now, timeZone) ?? meta;
}

/**
 * Notes the shop's counter from the server (the session's answer). It is
 * written at once where every page of the window reads it, not into the
 * store: a page life in the program may be too short for the store to open,
 * and a page start should not have to open it. The next bill takes it into
 * the store in its own transaction (see `metaWithNotedCounter`), keeping the
 * higher of each count. A counter no higher than the one noted leaves it.
 */
export function takeServerBillCounter(orgId: string, counter: BillCounter): void {
  const noted = notedServerBillCounter(orgId);
  const same =
    noted !== null &&
    noted.fiscalYear === counter.fiscalYear &&
    noted.storeCode === (counter.storeCode ?? null) &&
    noted.tax >= countOf(counter.tax) &&
    noted.retail >= countOf(counter.retail);
  if (!same) {
    const higher =
      noted !== null && noted.fiscalYear === counter.fiscalYear
        ? { ...counter, tax: Math.max(noted.tax, countOf(counter.tax)), retail: Math.max(noted.retail, countOf(counter.retail)) }
        : counter;
    writeLocal(BILL_COUNTER_NOTE_PREFIX + orgId, JSON.stringify(higher));
  }
  noteCounterTaken(orgId);
}

/** A pull stored the shop's counter (see the sync engine): bills waiting for it go on. */
export function noteBillCounterTaken(orgId: string): void {
  noteCounterTaken(orgId);
}

/**
 * Resolves when this page takes in the organisation's counter, or after
 * `timeoutMs` (never, for Infinity); true when it was taken in.
 */
export function billCounterTaken(orgId: string, timeoutMs: number): Promise<boolean> {
  return new Promise((resolve) => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const listener = (taken: string) => {
      if (taken !== orgId) return;
      finish(true);
    };
    const finish = (taken: boolean) => {
      counterListeners.delete(listener);
      if (timer !== null) clearTimeout(timer);
      resolve(taken);
    };
    counterListeners.add(listener);
    if (Number.isFinite(timeoutMs)) timer = setTimeout(() => finish(false), Math.max(0, timeoutMs));
  });
}

/** What taking the next number does to the meta record: its new state and the number. */
export interface LocalBillNumberStep {
  meta: ShopMeta;
  billNumber: string;
  sequence: number;
}

/**
 * The next number of the kind's series. Both counters share one stored fiscal
 * year, so when the year moves on both restart: otherwise the first retail
 * bill of April would carry on from March's retail count under the new year.
 * A tax bill takes the store code the last pull stored; before the first pull
 * it takes `shopStoreCode`, the shop's code derived as the server derives it,
 * so that the first bill of a fresh install is in the shop's one series too.
 */
export function takeLocalBillNumber(
  meta: ShopMeta,
  kind: InvoiceKind,
  fiscalYear: string,
  random: () => number = Math.random,
  shopStoreCode: string | null = null,
): LocalBillNumberStep {
  const sameYear = meta.fiscalYear === fiscalYear;
  const taxCount = sameYear ? meta.billSeq || 0 : 0;
  const retailCount = sameYear ? meta.billSeqRetail || 0 : 0;
  const sequence = (kind === "RETAIL" ? retailCount : taxCount) + 1;
  const next: ShopMeta = {
    ...meta,
    fiscalYear,
    billSeq: kind === "RETAIL" ? taxCount : sequence,
    billSeqRetail: kind === "RETAIL" ? sequence : retailCount,
    deviceCode: meta.deviceCode || newDeviceCode(random),
  };
  const storeCode = kind === "RETAIL" ? BILL_NUMBER_CODES.retailStore : meta.storeCode || shopStoreCode;
  return { meta: next, sequence, billNumber: formatLocalBillNumber({ storeCode, fiscalYear, sequence }) };
}

/**
 * Takes and stores the next local bill number of the kind; refused
 * (`BillCounterUnknownError`) while the shop's counter is not known here. The counter is
 * read and written in one transaction of the store, so neither a second bill
 * nor a sync pull writing the meta at the same moment can hand out a number
 * twice.
 */
export async function nextLocalBillNumber(
  orgId: string,
  kind: InvoiceKind = "TAX",
  now: Date = new Date(),
  timeZone: string = DEFAULT_ORG_TIME_ZONE,
  shopStoreCode: string | null = null,
): Promise<string> {
  const fiscalYear = currentFiscalYear(now, timeZone);
  let billNumber = "";
  await changeShopMeta(orgId, (stored) => {
    const meta = metaWithNotedCounter(stored, orgId, now, timeZone);
    if (!billCounterKnown(meta)) throw new BillCounterUnknownError();
    const step = takeLocalBillNumber(meta ?? newShopMeta(orgId, fiscalYear), kind, fiscalYear, Math.random, shopStoreCode);
    billNumber = step.billNumber;
    return step.meta;
  });
  return billNumber;
}
