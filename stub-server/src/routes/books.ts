// The books routes over the organisation's ledger: manual journals, the
// reports (books and accounting), the shop-bill import, the fix queue with
// the credit-note backfill, exports, the year-end close, and the overview's
// reads of the GST area answered from the same journals. Reads need
// "accounts.view", writes their own keys; all need the accounts module.
import { z } from "zod";

import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { paiseTextAsRupees, TRIAL_BALANCE_AMOUNT_COLUMNS, TRIAL_BALANCE_FILE_HEADERS, trialBalanceGroupRows, trialBalanceLedgerRows } from "../../../web/lib/books/trial-balance-rows.js";
import { rupeesToPaise } from "../../../web/lib/money/money.js";
import { csvRows, spreadsheetCellText } from "../../../web/lib/vocabulary/spreadsheet-cells.js";
import type { FixtureData, StubOrganization, StubReturnReceipt, StubSale } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { tablePdf } from "../text-pdf.js";
import { buildWorkbook } from "../workbook.js";
import {
  addJournal,
  balanceSheet,
  cashFlow,
  checkedLines,
  closingLines,
  dayBook,
  fiscalYearLabel,
  integrity,
  journalsIn,
  ledgerLines,
  ledgerOf,
  netProfitOf,
  partyAgeing,
  profitAndLoss,
  trialBalance,
  type BooksLedgerState,
  type DateRange,
  type LedgerLine,
} from "./books-ledger.js";
import { holdForApproval } from "./books-controls.js";
import { saleTaxLine } from "./sales-store.js";
import { syncedRecordIds, syncRecordsOf } from "./sync.js";
import { booksTallyOf, saleIsBooksSource, type BooksCounts } from "../books-tally.js";

export const BOOKS_STUB_TEXTS = {
  moduleOff: "Books are not enabled for this organization",
  billNotPosted: (returnNumber: string, bill: string) => `Return ${returnNumber}: bill ${bill} is not in the books yet`,
  forbidden: "Insufficient permissions",
  unknownReport: "Unknown report",
  badDate: "from and to must be ISO times",
  badPeriod: "gstPeriod must be MMYYYY",
  badPeriodKey: "periodKey must be YYYY-MM",
  unknownAction: "Unknown action",
  codeRequired: "code is required",
  exportNotFound: "Export not found",
  wrongYear: (label: string) => `Only the fiscal year ${label} can be closed now`,
  alreadyClosed: (label: string) => `Fiscal year ${label} is already closed`,
} as const;

const IST_OFFSET_MS = 330 * 60_000;

/** Whether the organisation has the accounts module, switched on either way. */
export function accountsOn(organization: StubOrganization): boolean {
  const modules = organization.settings.modules;
  const fromSettings = typeof modules === "object" && modules !== null && (modules as Record<string, unknown>).accounts === true;
  return organization.enabledModules.accounts === true || fromSettings;
}

/** The organisation's ledger, once the module and the right are checked. */
export function guarded(context: RouteContext, permission: string): { ledger: BooksLedgerState; organization: StubOrganization } {
  const { organization, membership } = scopeOf(context);
  if (!accountsOn(organization)) throw new ApiFailure(403, "MODULE_DISABLED", BOOKS_STUB_TEXTS.moduleOff);
  if (!roleHasPermission(membership.role, permission)) throw new ApiFailure(403, "FORBIDDEN", BOOKS_STUB_TEXTS.forbidden);
  return { ledger: ledgerOf(context.state.data, organization.id), organization };
}

function instantParam(context: RouteContext, name: string): number | null {
  const value = context.request.query.get(name);
  if (value === null || value === "") return null;
  const at = Date.parse(value);
  if (!Number.isFinite(at)) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_STUB_TEXTS.badDate);
  return at;
}

function rangeOf(context: RouteContext): DateRange {
  return { from: instantParam(context, "from"), to: instantParam(context, "to") };
}

/** The month of an MMYYYY period in IST, as instants. */
export function monthRange(gstPeriod: string): DateRange {
  const match = /^(0[1-9]|1[0-2])(\d{4})$/.exec(gstPeriod.trim());
  if (!match) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_STUB_TEXTS.badPeriod);
  const month = Number(match[1]) - 1;
  const year = Number(match[2]);
  return { from: Date.UTC(year, month, 1) - IST_OFFSET_MS, to: Date.UTC(year, month + 1, 1) - IST_OFFSET_MS };
}

export function periodKeyRange(periodKey: string | null): DateRange {
  if (periodKey === null || periodKey === "") return { from: null, to: null };
  const match = /^(\d{4})-(0[1-9]|1[0-2])$/.exec(periodKey.trim());
  if (!match) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_STUB_TEXTS.badPeriodKey);
  return monthRange(`${match[2]}${match[1]}`);
}

function gstPeriodRange(context: RouteContext): DateRange {
  const period = context.request.query.get("gstPeriod") ?? context.request.query.get("period");
  return period ? monthRange(period) : { from: null, to: null };
}

function previousMonth(gstPeriod: string): string {
  const month = Number(gstPeriod.slice(0, 2));
  const year = Number(gstPeriod.slice(2));
  return month === 1 ? `12${year - 1}` : `${String(month - 1).padStart(2, "0")}${year}`;
}

// ---------------------------------------------------------------------------
// Shop records waiting for the ledger

interface ShopSource {
  key: string;
  kind: "sale" | "purchase" | "expense";
  id: string;
  label: string;
  createdAt: string;
  record: Record<string, unknown>;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function numberOf(value: unknown): number | null {
  if (typeof value === "number" && Number.isFinite(value)) return value;
  if (typeof value === "string" && value.trim() !== "" && Number.isFinite(Number(value))) return Number(value);
  return null;
}

/** What a person recognises a purchase or expense by (its number, description or category); the id's first 8 characters only without any. */
function recordLabel(record: Record<string, unknown>, fields: readonly string[]): string {
  for (const field of fields) {
    const value = record[field];
    if (typeof value === "string" && value.trim() !== "") return value.trim();
  }
  return String(record.id ?? "").slice(0, 8);
}

/** What still waits for the ledger, by kind ("1 shop bill, 2 expenses"); empty when nothing does. */
export function unpostedText(sources: readonly { kind: "sale" | "purchase" | "expense" }[]): string {
  const count = (kind: string) => sources.filter((source) => source.kind === kind).length;
  const part = (n: number, one: string, many: string) => (n === 0 ? null : `${n} ${n === 1 ? one : many}`);
  return [part(count("sale"), "shop bill", "shop bills"), part(count("purchase"), "purchase", "purchases"), part(count("expense"), "expense", "expenses")].filter((text) => text !== null).join(", ");
}

/**
 * What keeps the shop's records from being wholly in the books: records not
 * posted and returns without their credit note; "" when nothing waits.
 */
export function booksWaitingText(state: StubState, organizationId: string): string {
  const unposted = unpostedText(unpostedSources(state, organizationId));
  const notes = returnsWithoutNote(state, organizationId).length;
  return [unposted === "" ? null : `${unposted} not posted yet`, notes === 0 ? null : returnsWithoutNoteTitle(notes)].filter((text) => text !== null).join("; ");
}

export const returnsWithoutNoteTitle = (count: number) => `${count} return(s) without a credit note`;

/**
 * The shop's bills (posted, pushed or billed from a party order) with their
 * stored pricing, and synced purchases and expenses; with `skip`, those it
 * names are left out before anything is made of them (a year's posted bills
 * are passed over, not copied).
 */
function shopSources(state: StubState, organizationId: string, skip: (key: string) => boolean = () => false): ShopSource[] {
  const synced = syncRecordsOf(state, organizationId);
  const sources: ShopSource[] = [];
  for (const sale of state.data.sales) {
    if (sale.organizationId !== organizationId || !saleIsBooksSource(sale) || skip(`sale:${sale.id}`)) continue;
    sources.push({
      key: `sale:${sale.id}`,
      kind: "sale",
      id: sale.id,
      label: sale.billNumber,
      createdAt: sale.createdAt,
      record: { ...sale.posted, totalRupees: sale.totalRupees, paymentMethod: sale.paymentMethod, invoiceKind: sale.invoiceKind },
    });
  }
  for (const record of synced.purchases) sources.push({ key: `purchase:${record.id}`, kind: "purchase", id: record.id, label: recordLabel(record, ["purchaseNumber", "billNumber", "supplierName"]), createdAt: record.createdAt, record });
  for (const record of synced.expenses) sources.push({ key: `expense:${record.id}`, kind: "expense", id: record.id, label: recordLabel(record, ["description", "category"]), createdAt: record.createdAt, record });
  return sources;
}

export function unpostedSources(state: StubState, organizationId: string): ShopSource[] {
  const ledger = ledgerOf(state.data, organizationId);
  const posted = (key: string) => ledger.postedSources.has(key);
  return shopSources(state, organizationId, posted).filter((source) => !posted(source.key));
}

/** Posts a shop record's key to the books once; the books' running figures follow. */
export function markSourcePosted(state: StubState, organizationId: string, key: string): void {
  const ledger = ledgerOf(state.data, organizationId);
  if (ledger.postedSources.has(key)) return;
  ledger.postedSources.add(key);
  booksTallyOf(state.data).sourcePosted(organizationId, key);
}

/** What waits for the books and what they hold, from the running figures (not a walk of the shop). */
export function booksCountsOf(state: StubState, organizationId: string): BooksCounts {
  return booksTallyOf(state.data).countsOf(organizationId, (list) => syncedRecordIds(state, organizationId, list));
}

/** Counts the organisation's books figures ahead of the first books status, as a server keeps them from the writes that made the shop. */
export function prepareBooksStatus(state: StubState, organizationId: string): void {
  booksCountsOf(state, organizationId);
}

const BANK_METHODS: ReadonlySet<string> = new Set(["UPI", "CARD", "BANK", "BANK_TRANSFER", "CHEQUE", "NEFT", "RTGS", "IMPS"]);
const CREDIT_METHODS: ReadonlySet<string> = new Set(["CREDIT", "UDHAAR", "PAY_LATER"]);

function paymentAccount(method: unknown, creditAccount: "AR" | "AP"): string {
  const upper = typeof method === "string" ? method.toUpperCase() : "CASH";
  if (CREDIT_METHODS.has(upper)) return creditAccount;
  return BANK_METHODS.has(upper) ? "BANK" : "CASH";
}

function paise(rupees: unknown): bigint {
  const value = numberOf(rupees);
  return value === null ? 0n : rupeesToPaise(value);
}

function line(code: string, debitPaise: bigint, creditPaise: bigint): LedgerLine {
  return { code, debitPaise, creditPaise };
}

/** Priced line by line (the bill editor's pricing): a percent discount is inside the lines. */
function isLinePriced(pricing: Record<string, unknown>): boolean {
  return pricing.afterCatalogDiscountRupees !== undefined || (numberOf(pricing.catalogDiscountRupees) ?? 0) > 0 || (Array.isArray(pricing.taxLines) && pricing.taxLines.length > 0);
}

/**
 * What came off a bill after its tax, as its pricing records it: a rupee
 * discount on the taxed amount (or a discount on the total) and redeemed
 * points. The bill's taxable value and GST stand as charged; this is discount allowed.
 */
function afterTaxDiscountPaise(pricing: Record<string, unknown>): bigint {
  let discount = 0n;
  if (isLinePriced(pricing)) {
    if (pricing.manualDiscountMode === "rupees") discount = paise(pricing.storeDiscountRupees ?? pricing.manualDiscountRupees);
  } else if (pricing.discountBasis === "total") {
    discount = paise(pricing.discountRupees);
  }
  return discount + paise(pricing.loyaltyRedeemValueRupees);
}

/**
 * A sale's journal from its stored pricing, or the reason it cannot be posted.
 * The bill's own heads (taxable value, CGST, SGST, IGST, round-off) are
 * credited as it recorded them; what it was paid, what came off after tax and
 * the goods it took back (an exchange, whose return's credit note pays them
 * out of the same account) make up the debit side.
 */
export function saleJournalLines(record: Record<string, unknown>, label: string): LedgerLine[] | string {
  const pricing = isRecord(record.pricingJson) ? record.pricingJson : {};
  const total = paise(record.totalRupees);
  const taxable = paise(pricing.taxableRupees ?? pricing.subtotalRupees);
  const cgst = paise(pricing.cgstRupees);
  const sgst = paise(pricing.sgstRupees);
  const igst = paise(pricing.igstRupees);
  const roundOff = paise(pricing.roundOffRupees);
  const discount = afterTaxDiscountPaise(pricing);
  const returned = paise(pricing.exchangeReturnRupees);
  const parts = taxable + cgst + sgst + igst + roundOff;
  const settled = total + discount + returned;
  if (parts <= 0n || total < 0n || parts !== settled) {
    return `Bill ${label}: its parts add up to ${parts} paise, not its total of ${settled} paise`;
  }
  const lines = [line(paymentAccount(record.paymentMethod, "AR"), total + returned, 0n), line("DISCOUNT", discount, 0n), line("SALES", 0n, taxable)];
  if (cgst > 0n) lines.push(line("GST_OUT_CGST", 0n, cgst));
  if (sgst > 0n) lines.push(line("GST_OUT_SGST", 0n, sgst));
  if (igst > 0n) lines.push(line("GST_OUT_IGST", 0n, igst));
  if (roundOff > 0n) lines.push(line("ROUND_OFF", 0n, roundOff));
  if (roundOff < 0n) lines.push(line("ROUND_OFF", -roundOff, 0n));
  return lines.filter((entry) => entry.debitPaise !== 0n || entry.creditPaise !== 0n);
}

function amountOf(record: Record<string, unknown>): bigint {
  const paiseText = record.totalPaise ?? record.amountPaise;
  if (typeof paiseText === "string" && /^\d+$/.test(paiseText.trim())) return BigInt(paiseText.trim());
  return paise(record.totalRupees ?? record.amountRupees ?? record.amount);
}

function purchaseJournalLines(record: Record<string, unknown>, label: string): LedgerLine[] | string {
  const total = amountOf(record);
  if (total <= 0n) return `Purchase ${label}: no amount to post`;
  const cgst = paise(record.cgstRupees);
  const sgst = paise(record.sgstRupees);
  const igst = paise(record.igstRupees);
  const net = total - cgst - sgst - igst;
  if (net < 0n) return `Purchase ${label}: its tax is more than its total`;
  const lines = [line("PURCHASE", net, 0n), line("GST_IN_CGST", cgst, 0n), line("GST_IN_SGST", sgst, 0n), line("GST_IN_IGST", igst, 0n)];
  lines.push(line(paymentAccount(record.paymentMethod ?? record.paymentMode, "AP"), 0n, total));
  return lines.filter((entry) => entry.debitPaise !== 0n || entry.creditPaise !== 0n);
}

function expenseJournalLines(record: Record<string, unknown>, label: string): LedgerLine[] | string {
  const total = amountOf(record);
  if (total <= 0n) return `Expense ${label}: no amount to post`;
  return [line("EXPENSE", total, 0n), line(paymentAccount(record.paymentMethod ?? record.paymentMode, "AP"), 0n, total)];
}

/**
 * Posts one stored bill to the books as the shop-bill import posts it (its
 * journal from its stored pricing, dated when it was billed), once. Answers
 * why it could not be posted, or null.
 */
export function postStoredSale(data: FixtureData, sale: StubSale): string | null {
  const key = `sale:${sale.id}`;
  const ledger = ledgerOf(data, sale.organizationId);
  if (ledger.postedSources.has(key) || !saleIsBooksSource(sale)) return null;
  const lines = saleJournalLines({ ...sale.posted, totalRupees: sale.totalRupees, paymentMethod: sale.paymentMethod, invoiceKind: sale.invoiceKind }, sale.billNumber);
  if (typeof lines === "string") return lines;
  addJournal(ledger, { entryDate: sale.createdAt, narration: `${NARRATIONS.sale} ${sale.billNumber}`, sourceType: "SALE", sourceId: sale.id, lines });
  ledger.postedSources.add(key);
  booksTallyOf(data).sourcePosted(sale.organizationId, key);
  return null;
}

const SOURCE_TYPES = { sale: "SALE", purchase: "PURCHASE", expense: "EXPENSE" } as const;
const NARRATIONS = { sale: "Sale", purchase: "Purchase", expense: "Expense" } as const;

export function importShopBills(state: StubState, organizationId: string) {
  const ledger = ledgerOf(state.data, organizationId);
  const posted = { sale: 0, purchase: 0, expense: 0 };
  const errors: string[] = [];
  for (const source of unpostedSources(state, organizationId)) {
    const lines =
      source.kind === "sale"
        ? saleJournalLines(source.record, source.label)
        : source.kind === "purchase"
          ? purchaseJournalLines(source.record, source.label)
          : expenseJournalLines(source.record, source.label);
    if (typeof lines === "string") {
      errors.push(lines);
      continue;
    }
    try {
      addJournal(ledger, {
        entryDate: new Date(Date.parse(source.createdAt) || state.now()).toISOString(),
        narration: `${NARRATIONS[source.kind]} ${source.label}`,
        sourceType: SOURCE_TYPES[source.kind],
        sourceId: source.id,
        lines,
      });
    } catch (failure) {
      errors.push(`${source.label}: ${failure instanceof Error ? failure.message : String(failure)}`);
      continue;
    }
    markSourcePosted(state, organizationId, source.key);
    posted[source.kind] += 1;
  }
  return { salesPosted: posted.sale, purchasesPosted: posted.purchase, expensesPosted: posted.expense, errors };
}

// ---------------------------------------------------------------------------
// Credit notes

/** Returns of the organisation that have no credit note yet; pushed returns are return receipts too. */
export function returnsWithoutNote(state: StubState, organizationId: string): StubReturnReceipt[] {
  const ledger = ledgerOf(state.data, organizationId);
  return state.data.returnReceipts.filter((receipt) => receipt.organizationId === organizationId && !ledger.creditNotes.has(receipt.id));
}

interface TaxHeads {
  cgst: bigint;
  sgst: bigint;
  igst: bigint;
}

/** One returned line's part of a credit note: what it gives back, at its bill line's rate. */
export interface ReturnedLineTax extends TaxHeads {
  ratePercent: number;
  /** The goods' value without tax. */
  taxable: bigint;
  lineKey: string | null;
  qty: number;
}

/** A share of a stored paise amount, to the paisa. */
function shareOf(rupees: unknown, fraction: number): bigint {
  const value = numberOf(rupees);
  return value === null ? 0n : BigInt(Math.round(value * 100 * fraction));
}

/**
 * The GST each returned line gives back: its share of its bill line's tax
 * line, or, for a bill without tax lines, the bill's rate taken out of the
 * refund (split as the bill was: IGST, or CGST and SGST with the odd paisa
 * on CGST). A retail bill's lines give back no tax.
 */
export function returnedLineTaxes(sale: StubSale, receipt: StubReturnReceipt): ReturnedLineTax[] {
  const taxed = sale.invoiceKind === "TAX";
  const pricing = isRecord(sale.posted?.pricingJson) ? sale.posted.pricingJson : {};
  const interState = (numberOf(pricing.igstRupees) ?? 0) > 0 || pricing.supplyType === "INTER";
  const rows: ReturnedLineTax[] = [];
  for (const returned of receipt.lines) {
    if (returned.isExchangeIn) continue;
    const value = BigInt(returned.lineRefundPaise);
    const row: ReturnedLineTax = { ratePercent: 0, taxable: value, cgst: 0n, sgst: 0n, igst: 0n, lineKey: returned.lineKey, qty: returned.returnQty };
    rows.push(row);
    if (!taxed) continue;
    const line = sale.items.find((candidate) => candidate.lineKey === returned.lineKey);
    if (!line || line.qty <= 0) continue;
    const taxLine = saleTaxLine(sale, line);
    if (taxLine) {
      const fraction = returned.returnQty / line.qty;
      row.ratePercent = numberOf(taxLine.taxRatePercent) ?? sale.taxRatePercent;
      row.cgst = shareOf(taxLine.cgstRupees, fraction);
      row.sgst = shareOf(taxLine.sgstRupees, fraction);
      row.igst = shareOf(taxLine.igstRupees, fraction);
    } else {
      const rate = Math.max(0, sale.taxRatePercent);
      row.ratePercent = rate;
      if (rate > 0) {
        const gst = BigInt(Math.round((returned.lineRefundPaise * rate) / (100 + rate)));
        if (interState) {
          row.igst = gst;
        } else {
          row.cgst = (gst + 1n) / 2n;
          row.sgst = gst - row.cgst;
        }
      }
    }
    row.taxable = value - row.cgst - row.sgst - row.igst;
  }
  return rows;
}

/** The GST a return gives back, all its lines together. */
function returnTaxHeads(sale: StubSale, receipt: StubReturnReceipt): TaxHeads {
  const heads: TaxHeads = { cgst: 0n, sgst: 0n, igst: 0n };
  for (const row of returnedLineTaxes(sale, receipt)) {
    heads.cgst += row.cgst;
    heads.sgst += row.sgst;
    heads.igst += row.igst;
  }
  return heads;
}

/**
 * A return's credit note: the goods' value comes off sales and its GST off the
 * output tax, against the account the refund left from (for an exchange, the
 * replacement's own bill takes the money in).
 */
export function creditNoteLines(sale: StubSale, receipt: StubReturnReceipt): LedgerLine[] | string {
  const value = BigInt(receipt.returnValuePaise);
  if (value <= 0n) return `Return ${receipt.returnNumber}: no value to credit`;
  const heads = returnTaxHeads(sale, receipt);
  const taxable = value - heads.cgst - heads.sgst - heads.igst;
  if (taxable < 0n) return `Return ${receipt.returnNumber}: its tax is more than its value`;
  const lines = [
    line("SALES", taxable, 0n),
    line("GST_OUT_CGST", heads.cgst, 0n),
    line("GST_OUT_SGST", heads.sgst, 0n),
    line("GST_OUT_IGST", heads.igst, 0n),
    line(paymentAccount(receipt.refundMethod, "AR"), 0n, value),
  ];
  return lines.filter((entry) => entry.debitPaise !== 0n || entry.creditPaise !== 0n);
}

/**
 * Books a credit note for every return without one, once each. A return whose
 * bill is not in the books yet waits for the bill: its note would take back
 * sales the books never had.
 */
export function createCreditNotes(state: StubState, organizationId: string): { created: number; errors: string[] } {
  const ledger = ledgerOf(state.data, organizationId);
  const errors: string[] = [];
  let created = 0;
  for (const receipt of returnsWithoutNote(state, organizationId)) {
    const sale = state.data.sales.find((candidate) => candidate.id === receipt.shopSaleId && candidate.organizationId === organizationId);
    if (!sale || !ledger.postedSources.has(`sale:${sale.id}`)) {
      errors.push(BOOKS_STUB_TEXTS.billNotPosted(receipt.returnNumber, sale?.billNumber ?? receipt.shopSaleId));
      continue;
    }
    const lines = creditNoteLines(sale, receipt);
    if (typeof lines === "string") {
      errors.push(lines);
      continue;
    }
    try {
      addJournal(ledger, {
        entryDate: new Date(Date.parse(receipt.createdAt) || state.now()).toISOString(),
        narration: `Credit note ${receipt.returnNumber} against ${sale.billNumber}`,
        sourceType: "CREDIT_NOTE",
        sourceId: receipt.id,
        lines,
      });
    } catch (failure) {
      errors.push(`${receipt.returnNumber}: ${failure instanceof Error ? failure.message : String(failure)}`);
      continue;
    }
    ledger.creditNotes.add(receipt.id);
    booksTallyOf(state.data).creditNoteBooked(organizationId, receipt.id);
    created += 1;
  }
  return { created, errors };
}

// ---------------------------------------------------------------------------
// Fix queue and status figures

export function gstinOf(organization: StubOrganization): string | null {
  const shop = organization.settings.shop;
  if (!isRecord(shop) || !isRecord(shop.taxInvoice)) return null;
  const gstin = shop.taxInvoice.gstin;
  return typeof gstin === "string" && gstin.trim() !== "" ? gstin.trim() : null;
}

export function fixQueueOf(state: StubState, organization: StubOrganization) {
  const items: { id: string; title: string; detail: string; severity: string; actionHref: string | null; actionLabel: string | null }[] = [];
  const counts = booksCountsOf(state, organization.id);
  const sales = counts.unposted.sale;
  if (sales > 0) {
    items.push({
      id: "unposted_sales",
      title: `${sales} shop bill(s) not in the books`,
      detail: "Import shop bills so the trial balance and GST registers include them.",
      severity: "blocker",
      actionHref: "/books?area=accounts&section=trial-balance",
      actionLabel: "Open Accounts check",
    });
  }
  const returns = counts.returnsWithoutNote;
  if (returns > 0) {
    items.push({
      id: "return_note",
      title: returnsWithoutNoteTitle(returns),
      detail: "Each goods return needs a credit note for GST.",
      severity: "warning",
      actionHref: "/shop/invoices",
      actionLabel: "Open bills",
    });
  }
  if (gstinOf(organization) === null) {
    items.push({
      id: "gstin_missing",
      title: "GSTIN missing",
      detail: "Add your GSTIN under Invoice settings before filing returns.",
      severity: "blocker",
      actionHref: "/shop/invoices/settings",
      actionLabel: "Invoice settings",
    });
  }
  return { items, count: items.length };
}

/** The status's figures that come from the ledger: what waits to be posted and what needs fixing. */
export function booksStatusFigures(state: StubState, organization: StubOrganization) {
  const { unposted, posted } = booksCountsOf(state, organization.id);
  return {
    unpostedBooks: { unpostedSales: unposted.sale, unpostedPurchases: unposted.purchase, unpostedExpenses: unposted.expense },
    unpostedTotal: unposted.sale + unposted.purchase + unposted.expense,
    fixQueueCount: accountsOn(organization) ? fixQueueOf(state, organization).count : 0,
    booksBackfill: { salesPosted: posted.sale, purchasesPosted: posted.purchase, expensesPosted: posted.expense },
  };
}

// ---------------------------------------------------------------------------
// Fiscal years

/** The instants of a fiscal year "25-26": 1 April 2025 to 1 April 2026, IST. */
export function fiscalYearRange(label: string): DateRange {
  const start = 2000 + Number(label.slice(0, 2));
  return { from: Date.UTC(start, 3, 1) - IST_OFFSET_MS, to: Date.UTC(start + 1, 3, 1) - IST_OFFSET_MS };
}

function openPeriodCount(ledger: BooksLedgerState, label: string, now: number): number {
  if (ledger.closedYears.has(label)) return 0;
  const range = fiscalYearRange(label);
  const until = Math.min(now, (range.to as number) - 1);
  const local = new Date(until + IST_OFFSET_MS);
  const months = (local.getUTCFullYear() - (2000 + Number(label.slice(0, 2)))) * 12 + local.getUTCMonth() - 3 + 1;
  return Math.max(0, Math.min(12, months));
}

// ---------------------------------------------------------------------------
// Exports

/** Every field quoted and escaped as the app's own CSVs are; the `amountColumns` hold figures and stay as they are. */
export function csvOf(header: readonly string[], rows: readonly (readonly string[])[], amountColumns: readonly number[] = []): string {
  return csvRows([header, ...rows], { quoteAll: true, amountColumns });
}

export type ExportFormat = "CSV" | "XLSX" | "PDF";

export const EXPORT_CONTENT_TYPES: Readonly<Record<ExportFormat, string>> = {
  CSV: "text/csv; charset=utf-8",
  XLSX: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  PDF: "application/pdf",
};

/**
 * A table as the file its format names: a CSV, a workbook (texts escaped as
 * in the CSV, amounts as numbers) or a laid-out PDF.
 */
export function tableFile(format: ExportFormat, title: string, header: readonly string[], rows: readonly (readonly string[])[], amountColumns: readonly number[]): Buffer {
  if (format === "CSV") return Buffer.from(csvOf(header, rows, amountColumns), "utf8");
  if (format === "PDF") return tablePdf({ title, header, rows, numericColumns: amountColumns });
  const cells = rows.map((row) => row.map((cell, column) => (amountColumns.includes(column) && /^-?\d{1,15}(\.\d{1,2})?$/.test(cell) ? Number(cell) : spreadsheetCellText(cell))));
  return buildWorkbook(title.replace(/[\\/?*[\]:]/g, " ").slice(0, 31), [[...header], ...cells]);
}

export const DAY_BOOK_FILE_HEADER = ["Date", "Source", "Narration", "Debit", "Credit"];
export const DAY_BOOK_AMOUNT_COLUMNS = [3, 4];

export function dayBookFileRow(voucher: { entryDate: string; sourceType: string; narration: string; totalDebitPaise: string; totalCreditPaise: string }): string[] {
  return [voucher.entryDate, voucher.sourceType, voucher.narration, paiseTextAsRupees(voucher.totalDebitPaise), paiseTextAsRupees(voucher.totalCreditPaise)];
}

const EXPORT_TYPES: ReadonlySet<string> = new Set(["GROUP_SUMMARY", "TRIAL_BALANCE"]);
const EXPORT_FORMATS: ReadonlySet<string> = new Set(["PDF", "XLSX", "CSV"]);

const journalSchema = z.object({
  narration: z.string().trim().min(1).max(500),
  lines: z
    .array(z.object({ code: z.string().trim().min(1).max(140), debitRupees: z.number().finite().min(0).default(0), creditRupees: z.number().finite().min(0).default(0) }))
    .min(2)
    .max(200),
  entryDate: z.iso.datetime({ offset: true }).optional(),
});

const exportSchema = z.object({
  exportType: z.string().min(1).max(60),
  format: z.string().min(1).max(10),
  templateId: z.string().max(60).optional(),
  parameters: z.record(z.string(), z.unknown()).optional(),
});

const closeSchema = z.object({ action: z.literal("close"), fiscalYearLabel: z.string().regex(/^\d{2}-\d{2}$/), postClosingJournal: z.boolean().optional() });

/** The posting queue's import of unposted shop bills (its retry and dismiss live with the queue). */
export function importUnpostedBills(context: RouteContext) {
  const { organization } = guarded(context, "accounts.journal");
  const body = isRecord(context.request.body) ? context.request.body : {};
  if (body.action !== "sync-unposted") throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_STUB_TEXTS.unknownAction);
  return ok(importShopBills(context.state, organization.id));
}

/** One finished export job's file (the job list lives with the export queue). */
export function downloadExport(context: RouteContext) {
  const { ledger } = guarded(context, "report.export");
  const job = ledger.exports.get(context.request.query.get("download") ?? "");
  if (!job) throw new ApiFailure(404, "NOT_FOUND", BOOKS_STUB_TEXTS.exportNotFound);
  return { status: 200, raw: job.body, headers: { "Content-Type": EXPORT_CONTENT_TYPES[job.format], "Content-Disposition": `attachment; filename="${job.fileName}"` } };
}

export const booksRoutes: Route[] = [
  {
    method: "POST",
    path: "/api/v1/books/journals",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.journal");
      const body = parseBody(journalSchema, context.request.body);
      const lines = checkedLines(body.lines);
      const entryDate = body.entryDate ?? new Date(context.state.now()).toISOString();
      const { membership } = scopeOf(context);
      const held = holdForApproval(ledger, { narration: body.narration, entryDate, lines }, { userId: membership.userId, role: membership.role, mayApprove: roleHasPermission(membership.role, "accounts.approve") }, new Date(context.state.now()).toISOString());
      if (held) return ok({ id: null, status: "PENDING_APPROVAL", approvalRequestId: held.id, entryDate }, 202);
      const journal = addJournal(ledger, {
        entryDate,
        narration: body.narration,
        sourceType: "MANUAL",
        sourceId: null,
        lines,
      });
      return ok({ id: journal.id, entryDate: journal.entryDate }, 201);
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/reports",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.view");
      const range = rangeOf(context);
      switch (context.request.query.get("report")) {
        case "trial-balance":
          return ok(trialBalance(ledger, range));
        case "pnl":
          return ok(profitAndLoss(ledger, range));
        case "balance-sheet":
          return ok(balanceSheet(ledger, range.to));
        case "integrity":
          return ok(integrity(ledger, range.to));
        case "ledger": {
          const code = context.request.query.get("code")?.trim().toUpperCase() ?? "";
          if (code === "") throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_STUB_TEXTS.codeRequired);
          // "limit": only the newest lines (a page shows the last few of a year's).
          const limit = Number(context.request.query.get("limit") ?? "");
          return ok(ledgerLines(ledger, code, range, Number.isInteger(limit) && limit > 0 ? limit : null));
        }
        default:
          throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_STUB_TEXTS.unknownReport);
      }
    },
  },
  {
    method: "GET",
    path: "/api/v1/accounting/reports",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.view");
      const report = context.request.query.get("report");
      if (report === "party-ageing") return ok(partyAgeing(ledger, context.state.now()));
      const range = gstPeriodRange(context);
      switch (report) {
        case "day-book":
          return ok(dayBook(ledger, range));
        case "cash-flow":
          return ok(cashFlow(ledger, range));
        case "comparative-pnl": {
          const period = context.request.query.get("gstPeriod") ?? "";
          const current = netProfitOf(journalsIn(ledger, monthRange(period)));
          const prior = netProfitOf(journalsIn(ledger, monthRange(previousMonth(period))));
          const variance = current - prior;
          const percent = prior === 0n ? null : Math.round((Number(variance) / Math.abs(Number(prior))) * 1000) / 10;
          return ok({
            current: { netProfitPaise: current.toString() },
            prior: { netProfitPaise: prior.toString() },
            variancePaise: variance.toString(),
            variancePercent: percent,
          });
        }
        default:
          throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_STUB_TEXTS.unknownReport);
      }
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/fix-queue",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.view");
      return ok(fixQueueOf(context.state, organization));
    },
  },
  {
    method: "POST",
    path: "/api/v1/books/returns/credit-notes/backfill",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.journal");
      return ok(createCreditNotes(context.state, organization.id));
    },
  },
  {
    method: "GET",
    path: "/api/v1/accounting/period-close",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.period_lock");
      const now = context.state.now();
      const label = fiscalYearLabel(now);
      return ok({
        fiscalYearLabel: label,
        netProfitPaise: netProfitOf(journalsIn(ledger, fiscalYearRange(label))).toString(),
        openPeriodCount: openPeriodCount(ledger, label, now),
        closed: ledger.closedYears.has(label),
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/accounting/period-close",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.period_lock");
      const body = parseBody(closeSchema, context.request.body);
      const now = context.state.now();
      const label = body.fiscalYearLabel;
      // Only a year that has begun can be closed; the years before it too.
      if (fiscalYearRange(label).from! > now) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_STUB_TEXTS.wrongYear(fiscalYearLabel(now)));
      if (ledger.closedYears.has(label)) throw new ApiFailure(409, "PERIOD_LOCKED", BOOKS_STUB_TEXTS.alreadyClosed(label));
      const range = fiscalYearRange(label);
      let journalId: string | null = null;
      if (body.postClosingJournal !== false) {
        const lines = closingLines(journalsIn(ledger, range));
        if (lines.length > 0) {
          const at = Math.min(now, (range.to as number) - 1000);
          journalId = addJournal(ledger, { entryDate: new Date(at).toISOString(), narration: `Year-end close ${label}`, sourceType: "CLOSING", sourceId: null, lines }).id;
        }
      }
      ledger.closedYears.add(label);
      return ok({ fiscalYearLabel: label, closed: true, closingJournalId: journalId });
    },
  },
  {
    method: "POST",
    path: "/api/v1/exports",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "report.export");
      const body = parseBody(exportSchema, context.request.body);
      const id = `exp-${String(ledger.nextId++).padStart(6, "0")}`;
      if (!EXPORT_TYPES.has(body.exportType) || !EXPORT_FORMATS.has(body.format)) {
        return ok({ id, status: "FAILED", errorMessage: `Export type ${body.exportType} as ${body.format} is not available`, fileName: null });
      }
      const periodKey = typeof body.parameters?.periodKey === "string" ? body.parameters.periodKey : null;
      const trial = trialBalance(ledger, periodKeyRange(periodKey));
      const groups = body.exportType === "GROUP_SUMMARY";
      const stem = groups ? "trial-balance-groups" : "trial-balance-ledgers";
      const fileName = `${stem}${periodKey ? `-${periodKey}` : ""}.${body.format.toLowerCase()}`;
      const title = `Trial balance${groups ? " by group" : ""}${periodKey ? ` ${periodKey}` : ""}`;
      const format = body.format as ExportFormat;
      const file = groups
        ? tableFile(format, title, TRIAL_BALANCE_FILE_HEADERS.groups, trialBalanceGroupRows(trial.groupTree), TRIAL_BALANCE_AMOUNT_COLUMNS.groups)
        : tableFile(format, title, TRIAL_BALANCE_FILE_HEADERS.ledgers, trialBalanceLedgerRows(trial.rows), TRIAL_BALANCE_AMOUNT_COLUMNS.ledgers);
      ledger.exports.set(id, { id, fileName, format, body: file, createdAt: context.state.now() });
      return ok({ id, status: "COMPLETED", fileName, errorMessage: null });
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/day-book-export",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "report.export");
      const vouchers = dayBook(ledger, periodKeyRange(context.request.query.get("periodKey")));
      const csv = csvOf(DAY_BOOK_FILE_HEADER, vouchers.map(dayBookFileRow), DAY_BOOK_AMOUNT_COLUMNS);
      return { status: 200, raw: csv, headers: { "Content-Type": "text/csv; charset=utf-8" } };
    },
  },
  {
    method: "GET",
    path: "/api/v1/accounting/compliance/findings",
    access: "organization",
    handle: (context) => {
      guarded(context, "accounts.view");
      return ok({ findings: [], organizationOpenCount: 0 });
    },
  },
];


