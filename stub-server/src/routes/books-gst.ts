// The GST area over the organisation's ledger: the tax register (one tax
// document per posted TAX sale or purchase and per credit note of a return
// against a TAX sale, linked by the integration sync),
// the GSTR-1/2 summaries, the full register and settlement, return
// preparations with their sandbox filing, the pre-flight check and the
// return files (JSON, PDF and XLSX of the same figures). Reads need
// "accounts.view", writes their own keys; all need the accounts module.
import { z } from "zod";

import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import type { FixtureData, StubOrganization } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { journalsIn, ledgerOf, type BooksLedgerState, type DateRange, type Journal } from "./books-ledger.js";
import { accountsOn, booksStatusFigures, monthRange } from "./books.js";
import { syncRecordsOf } from "./sync.js";
import { pdfOf, xlsxOf } from "./books-gst-files.js";
import { storedSale } from "./bill-search.js";
import { buyerGstinOf, gstr1File, gstr1Sheets } from "./gstr1-file.js";
import { buildWorkbookSheets } from "../workbook.js";
import { paiseTextAsRupees } from "../../../web/lib/books/trial-balance-rows.js";
import { gstAutopilotRunOf } from "./books-tax.js";

export const GST_STUB_TEXTS = {
  moduleOff: "Books are not enabled for this organization",
  forbidden: "Insufficient permissions",
  badPeriodKey: "periodKey must be YYYY-MM",
  badRegister: "register must be gstr1-summary, gstr2-summary or full",
  unknownReturn: "Unknown return type",
  unknownAction: "Unknown action",
  notFound: "Not found",
  noPreparation: "Build a draft first",
  wrongState: (from: string, action: string) => `A ${from} preparation cannot be ${action}`,
  hasBlockers: "Resolve the compliance blockers before freezing",
  ackRequired: "A portal acknowledgement with its ARN is required",
  notFilable: "Only a frozen GSTR-1 or GSTR-3B can be filed",
  alreadyFiled: (label: string, arn: string) => `${label} for this period is already filed (ARN ${arn})`,
  gstinMissing: "GSTIN missing — add it under Invoice settings → Tax invoice",
  unpostedSales: (n: number) => `${n} shop sale(s) not posted to the books`,
  unpostedPurchases: (n: number) => `${n} purchase(s) not posted to the books`,
  notFrozen: (label: string) => `${label} has no frozen preparation for this period`,
  blocked: (n: number) => `Compliance warning: ${n} blocker(s) found in pre-flight`,
  warned: (n: number) => `Compliance warning: ${n} warning(s) found in pre-flight`,
} as const;

const RETURN_LABELS: Readonly<Record<string, string>> = {
  GSTR1: "GSTR-1",
  GSTR2: "GSTR-2",
  GSTR3B: "GSTR-3B",
  GSTR1A: "GSTR-1A",
  GSTR2A: "GSTR-2A",
  GSTR2B: "GSTR-2B",
  GSTR9: "GSTR-9",
};

// ---------------------------------------------------------------------------
// State

export interface TaxDocument {
  id: string;
  journalId: string;
  direction: "OUTWARD" | "INWARD";
  /** A credit note gives back tax of an outward invoice: its (positive) figures come off the totals. */
  kind: "INVOICE" | "CREDIT_NOTE";
  /** The bill, return or purchase it was posted from. */
  sourceId: string | null;
  documentNumber: string;
  documentDate: string;
  b2b: boolean;
  taxablePaise: bigint;
  cgstPaise: bigint;
  sgstPaise: bigint;
  igstPaise: bigint;
  invoiceValuePaise: bigint;
}

export interface StubPreparation {
  id: string;
  periodKey: string;
  artifactType: string;
  status: "DRAFT" | "REVIEWED" | "FROZEN" | "FILED_RECORD";
  parentPreparationId: string | null;
  validationIssuesJson: { severity: string; code: string; message: string }[];
  snapshotJson: unknown;
  filedAt: string | null;
  filedAckJson: { arn: string; sandbox: boolean } | null;
}

interface FilingAttempt {
  id: string;
  periodKey: string;
  operation: string;
  status: string;
  sandbox: boolean;
  requestJson: { artifactType: string };
  responseJson: { arn: string; sandbox: boolean } | null;
  errorMessage: string | null;
  createdAt: string;
}

interface ReturnExport {
  id: string;
  returnType: string;
  gstin: string | null;
  period: string;
  format: string;
  createdAt: string;
  payloadJson: unknown;
}

export interface GstState {
  documents: Map<string, TaxDocument>;
  preparations: StubPreparation[];
  filings: FilingAttempt[];
  exports: ReturnExport[];
  nextId: number;
}

const gstStates = new WeakMap<FixtureData, Map<string, GstState>>();

export function gstStateOf(data: FixtureData, organizationId: string): GstState {
  let byOrg = gstStates.get(data);
  if (!byOrg) {
    byOrg = new Map();
    gstStates.set(data, byOrg);
  }
  let state = byOrg.get(organizationId);
  if (!state) {
    state = { documents: new Map(), preparations: [], filings: [], exports: [], nextId: 1 };
    byOrg.set(organizationId, state);
  }
  return state;
}

/** Ids the web app may carry in static pages: UUID shaped, counted per organisation. */
function nextId(state: GstState, prefix: string): string {
  const n = String(state.nextId++).padStart(12, "0");
  return `${prefix}000000-0000-4000-8000-${n}`;
}

// ---------------------------------------------------------------------------
// Guards and periods

/** Each return's preparation status for a period, as the books overview lists them. */
export function returnStatusesOf(data: FixtureData, organizationId: string, periodKey: string): { returnType: string; status: string }[] {
  return gstStateOf(data, organizationId)
    .preparations.filter((prep) => prep.periodKey === periodKey)
    .map((prep) => ({ returnType: prep.artifactType, status: prep.status }));
}

function guarded(context: RouteContext, permission: string): { ledger: BooksLedgerState; organization: StubOrganization; gst: GstState } {
  const { organization, membership } = scopeOf(context);
  if (!accountsOn(organization)) throw new ApiFailure(403, "MODULE_DISABLED", GST_STUB_TEXTS.moduleOff);
  if (!roleHasPermission(membership.role, permission)) throw new ApiFailure(403, "FORBIDDEN", GST_STUB_TEXTS.forbidden);
  return { ledger: ledgerOf(context.state.data, organization.id), organization, gst: gstStateOf(context.state.data, organization.id) };
}

const PERIOD_KEY = /^(\d{4})-(0[1-9]|1[0-2])$/;
const GST_PERIOD = /^(0[1-9]|1[0-2])(\d{4})$/;

/** YYYY-MM from either notation, or a validation failure. */
function periodKeyOf(text: string | null | undefined): string {
  const value = (text ?? "").trim();
  if (PERIOD_KEY.test(value)) return value;
  const gst = GST_PERIOD.exec(value);
  if (gst) return `${gst[2]}-${gst[1]}`;
  throw new ApiFailure(400, "VALIDATION_ERROR", GST_STUB_TEXTS.badPeriodKey);
}

const gstPeriodOf = (periodKey: string) => `${periodKey.slice(5, 7)}${periodKey.slice(0, 4)}`;
const rangeOf = (periodKey: string): DateRange => monthRange(gstPeriodOf(periodKey));

function queryPeriod(context: RouteContext): string {
  const query = context.request.query;
  return periodKeyOf(query.get("periodKey") ?? query.get("period"));
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function gstinOf(organization: StubOrganization): string | null {
  const shop = organization.settings.shop;
  if (!isRecord(shop) || !isRecord(shop.taxInvoice)) return null;
  const gstin = shop.taxInvoice.gstin;
  return typeof gstin === "string" && /^[0-9A-Z]{15}$/.test(gstin.trim()) ? gstin.trim() : null;
}

// ---------------------------------------------------------------------------
// Tax documents

interface SourceFacts {
  tax: boolean;
  number: string;
  b2b: boolean;
  /** What the bill printed as its value: its total, with what goods taken back in exchange paid of it. */
  invoiceValuePaise: bigint;
}

function paiseOfRupees(value: unknown): bigint {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) ? BigInt(Math.round(number * 100)) : 0n;
}

/** Whether a posted sale was a TAX bill (and to a registered buyer), from its shop record (found by id, not by a walk of the year's bills). */
function saleFacts(state: StubState, organizationId: string, saleId: string): SourceFacts | null {
  const sale = storedSale(state, saleId);
  if (!sale || sale.organizationId !== organizationId) return null;
  const pricing = isRecord(sale.posted?.pricingJson) ? sale.posted.pricingJson : {};
  return {
    tax: sale.invoiceKind === "TAX",
    number: sale.billNumber,
    b2b: buyerGstinOf(sale) !== null,
    invoiceValuePaise: paiseOfRupees(sale.totalRupees) + paiseOfRupees(pricing.exchangeReturnRupees),
  };
}

const sumOf = (journal: Journal, code: string, side: "debitPaise" | "creditPaise") =>
  journal.lines.filter((line) => line.code === code).reduce((total, line) => total + line[side], 0n);

/** The tax document a posted journal stands for: its stored paise, per head. */
function documentOf(state: StubState, organizationId: string, journal: Journal): Omit<TaxDocument, "id"> | null {
  if (journal.sourceType === "SALE" && journal.sourceId) {
    const facts = saleFacts(state, organizationId, journal.sourceId);
    if (!facts?.tax) return null;
    const taxable = sumOf(journal, "SALES", "creditPaise") - sumOf(journal, "SALES", "debitPaise");
    const cgst = sumOf(journal, "GST_OUT_CGST", "creditPaise");
    const sgst = sumOf(journal, "GST_OUT_SGST", "creditPaise");
    const igst = sumOf(journal, "GST_OUT_IGST", "creditPaise");
    // The value the bill printed, round-off included (not the journal's debits, which carry the round-off and discount as their own lines).
    return { journalId: journal.id, sourceId: journal.sourceId, direction: "OUTWARD", kind: "INVOICE", documentNumber: facts.number, documentDate: journal.entryDate, b2b: facts.b2b, taxablePaise: taxable, cgstPaise: cgst, sgstPaise: sgst, igstPaise: igst, invoiceValuePaise: facts.invoiceValuePaise };
  }
  if (journal.sourceType === "CREDIT_NOTE" && journal.sourceId) {
    const receipt = state.data.returnReceipts.find((candidate) => candidate.id === journal.sourceId && candidate.organizationId === organizationId);
    const facts = receipt ? saleFacts(state, organizationId, receipt.shopSaleId) : null;
    if (!receipt || !facts?.tax) return null;
    const taxable = sumOf(journal, "SALES", "debitPaise") - sumOf(journal, "SALES", "creditPaise");
    const cgst = sumOf(journal, "GST_OUT_CGST", "debitPaise");
    const sgst = sumOf(journal, "GST_OUT_SGST", "debitPaise");
    const igst = sumOf(journal, "GST_OUT_IGST", "debitPaise");
    const value = journal.lines.reduce((total, line) => total + line.creditPaise, 0n);
    return { journalId: journal.id, direction: "OUTWARD", kind: "CREDIT_NOTE", sourceId: journal.sourceId, documentNumber: receipt.returnNumber, documentDate: journal.entryDate, b2b: facts.b2b, taxablePaise: taxable, cgstPaise: cgst, sgstPaise: sgst, igstPaise: igst, invoiceValuePaise: value };
  }
  if (journal.sourceType === "PURCHASE" && journal.sourceId) {
    const record = syncRecordsOf(state, organizationId).purchases.find((candidate) => candidate.id === journal.sourceId);
    if (record && record.invoiceKind === "RETAIL") return null;
    const taxable = sumOf(journal, "PURCHASE", "debitPaise");
    const cgst = sumOf(journal, "GST_IN_CGST", "debitPaise");
    const sgst = sumOf(journal, "GST_IN_SGST", "debitPaise");
    const igst = sumOf(journal, "GST_IN_IGST", "debitPaise");
    const value = journal.lines.reduce((total, line) => total + line.creditPaise, 0n);
    const number = typeof record?.billNumber === "string" ? record.billNumber : journal.sourceId;
    return { journalId: journal.id, direction: "INWARD", kind: "INVOICE", sourceId: journal.sourceId, documentNumber: number, documentDate: journal.entryDate, b2b: true, taxablePaise: taxable, cgstPaise: cgst, sgstPaise: sgst, igstPaise: igst, invoiceValuePaise: value };
  }
  return null;
}

/** Links every posted TAX sale and purchase not yet in the tax register. */
export function syncTaxRegister(state: StubState, organizationId: string) {
  const ledger = ledgerOf(state.data, organizationId);
  const gst = gstStateOf(state.data, organizationId);
  const linked = new Set([...gst.documents.values()].map((doc) => doc.journalId));
  let sales = 0;
  let purchases = 0;
  for (const journal of ledger.journals) {
    if (linked.has(journal.id)) continue;
    const doc = documentOf(state, organizationId, journal);
    if (!doc) continue;
    const id = nextId(gst, "7a");
    gst.documents.set(id, { id, ...doc });
    if (doc.direction === "OUTWARD") sales += 1;
    else purchases += 1;
  }
  return { salesSynced: sales, purchasesSynced: purchases, partiesBridged: 0, errors: [] as string[] };
}

interface PeriodDocuments {
  documents: Omit<TaxDocument, "id">[];
  dataSource: "tax_register" | "shop_invoices";
  taxDocumentCount: number;
}

/** The period's tax documents; while the register holds none, the posted shop invoices stand in. */
function periodDocuments(state: StubState, organizationId: string, periodKey: string): PeriodDocuments {
  const range = rangeOf(periodKey);
  const inRange = (date: string) => {
    const at = Date.parse(date);
    return (range.from === null || at >= range.from) && (range.to === null || at < range.to);
  };
  const registered = [...gstStateOf(state.data, organizationId).documents.values()].filter((doc) => inRange(doc.documentDate));
  if (registered.length > 0) return { documents: registered, dataSource: "tax_register", taxDocumentCount: registered.length };
  const journals = journalsIn(ledgerOf(state.data, organizationId), range);
  const fromShop = journals.map((journal) => documentOf(state, organizationId, journal)).filter((doc): doc is Omit<TaxDocument, "id"> => doc !== null);
  return { documents: fromShop, dataSource: "shop_invoices", taxDocumentCount: 0 };
}

interface Heads {
  count: number;
  taxable: bigint;
  cgst: bigint;
  sgst: bigint;
  igst: bigint;
  value: bigint;
}

/** The documents' figures added up; a credit note's come off, unless `asListed` (a row of the notes themselves). */
function headsOf(documents: readonly Omit<TaxDocument, "id">[], asListed = false): Heads {
  const heads: Heads = { count: 0, taxable: 0n, cgst: 0n, sgst: 0n, igst: 0n, value: 0n };
  for (const doc of documents) {
    const sign = doc.kind === "CREDIT_NOTE" && !asListed ? -1n : 1n;
    heads.count += 1;
    heads.taxable += sign * doc.taxablePaise;
    heads.cgst += sign * doc.cgstPaise;
    heads.sgst += sign * doc.sgstPaise;
    heads.igst += sign * doc.igstPaise;
    heads.value += sign * doc.invoiceValuePaise;
  }
  return heads;
}

function summaryRow(id: string, kind: string, label: string, indent: number, heads: Heads) {
  return {
    id,
    kind,
    label,
    indent,
    count: heads.count,
    taxablePaise: heads.taxable.toString(),
    sgstPaise: heads.sgst.toString(),
    cgstPaise: heads.cgst.toString(),
    igstPaise: heads.igst.toString(),
    cessPaise: "0",
    totalTaxPaise: (heads.cgst + heads.sgst + heads.igst).toString(),
    invoiceValuePaise: heads.value.toString(),
    deductFromTotal: false,
  };
}

export function registerSummary(state: StubState, organizationId: string, periodKey: string, returnType: "GSTR1" | "GSTR2") {
  const period = periodDocuments(state, organizationId, periodKey);
  const direction = returnType === "GSTR1" ? "OUTWARD" : "INWARD";
  const documents = period.documents.filter((doc) => doc.direction === direction);
  const invoices = documents.filter((doc) => doc.kind !== "CREDIT_NOTE");
  const notes = documents.filter((doc) => doc.kind === "CREDIT_NOTE");
  const rows =
    returnType === "GSTR1"
      ? [
          summaryRow("total", "total", "Total outward supplies", 0, headsOf(documents)),
          summaryRow("taxable", "group", "Taxable outward supplies", 1, headsOf(invoices)),
          summaryRow("b2b", "breakdown", "B2B", 2, headsOf(invoices.filter((doc) => doc.b2b))),
          summaryRow("b2c", "breakdown", "B2C", 2, headsOf(invoices.filter((doc) => !doc.b2b))),
          ...(notes.length > 0 ? [{ ...summaryRow("cdn", "group", "Credit notes", 1, headsOf(notes, true)), deductFromTotal: true }] : []),
        ]
      : [
          summaryRow("total", "total", "Total inward supplies", 0, headsOf(documents)),
          summaryRow("itc", "group", "Purchases with input tax", 1, headsOf(documents)),
        ];
  return { returnType, periodKey, rows, meta: { dataSource: period.dataSource === "shop_invoices" ? "shop_invoices" : "tax_register", taxDocumentCount: period.taxDocumentCount } };
}

const heads3 = (heads: Heads) => ({ IGST: heads.igst.toString(), CGST: heads.cgst.toString(), SGST: heads.sgst.toString() });

export function fullRegister(state: StubState, organizationId: string, periodKey: string) {
  const period = periodDocuments(state, organizationId, periodKey);
  const outward = headsOf(period.documents.filter((doc) => doc.direction === "OUTWARD"));
  const inward = headsOf(period.documents.filter((doc) => doc.direction === "INWARD"));
  const net = { igst: outward.igst - inward.igst, cgst: outward.cgst - inward.cgst, sgst: outward.sgst - inward.sgst };
  return {
    register: "full",
    // The overview's figures, kept beside the summary.
    documentCount: period.documents.length,
    netPayable: { igstPaise: net.igst.toString(), cgstPaise: net.cgst.toString(), sgstPaise: net.sgst.toString() },
    summary: {
      documentCount: period.documents.length,
      dataSource: period.dataSource,
      outwardTaxablePaise: outward.taxable.toString(),
      inwardTaxablePaise: inward.taxable.toString(),
      liability: heads3(outward),
      itcAvailable: heads3(inward),
      netPayable: { IGST: net.igst.toString(), CGST: net.cgst.toString(), SGST: net.sgst.toString() },
    },
  };
}

/** Input tax set off head by head; what is left of the liability is paid in cash. */
export function settlement(state: StubState, organizationId: string, periodKey: string) {
  const period = periodDocuments(state, organizationId, periodKey);
  const outward = headsOf(period.documents.filter((doc) => doc.direction === "OUTWARD"));
  const inward = headsOf(period.documents.filter((doc) => doc.direction === "INWARD"));
  const cash = (liability: bigint, itc: bigint) => (liability > itc ? liability - itc : 0n).toString();
  return {
    periodKey,
    summary: { eligibleItc: (inward.igst + inward.cgst + inward.sgst).toString() },
    cashRequiredPaise: { IGST: cash(outward.igst, inward.igst), CGST: cash(outward.cgst, inward.cgst), SGST: cash(outward.sgst, inward.sgst) },
  };
}

// ---------------------------------------------------------------------------
// Pre-flight and preparations

interface CheckItem {
  code: string;
  severity: "BLOCKER" | "WARNING";
  message: string;
  deepLinkRoute: string;
}

export function preflightOf(state: StubState, organization: StubOrganization, periodKey: string, returnType: string) {
  const checklist: CheckItem[] = [];
  if (gstinOf(organization) === null) checklist.push({ code: "GSTIN_MISSING", severity: "BLOCKER", message: GST_STUB_TEXTS.gstinMissing, deepLinkRoute: "/shop/invoices/settings" });
  const unposted = booksStatusFigures(state, organization).unpostedBooks;
  const queue = "/books?area=accounts&section=posting-queue";
  if (unposted.unpostedSales > 0) checklist.push({ code: "UNPOSTED_SALES", severity: "WARNING", message: GST_STUB_TEXTS.unpostedSales(unposted.unpostedSales), deepLinkRoute: queue });
  if (unposted.unpostedPurchases > 0) checklist.push({ code: "UNPOSTED_PURCHASES", severity: "WARNING", message: GST_STUB_TEXTS.unpostedPurchases(unposted.unpostedPurchases), deepLinkRoute: queue });
  if (returnType === "GSTR3B") {
    const frozen = gstStateOf(state.data, organization.id).preparations.some(
      (prep) => prep.periodKey === periodKey && prep.artifactType === "GSTR3B" && (prep.status === "FROZEN" || prep.status === "FILED_RECORD"),
    );
    if (!frozen) checklist.push({ code: "NOT_FROZEN", severity: "WARNING", message: GST_STUB_TEXTS.notFrozen("GSTR-3B"), deepLinkRoute: "/books?area=gst&section=return-prep" });
  }
  const pick = (severity: string) => checklist.filter((item) => item.severity === severity).map((item) => ({ code: item.code, message: item.message }));
  return { period: gstPeriodOf(periodKey), returnType, blockers: pick("BLOCKER"), warnings: pick("WARNING"), checklist };
}

function validationIssues(state: StubState, organization: StubOrganization, periodKey: string, artifactType: string) {
  const items = preflightOf(state, organization, periodKey, artifactType === "GSTR3B" ? "GSTR1" : artifactType).checklist;
  return items.map((item) => ({ severity: item.severity, code: item.code, message: item.message }));
}

const APPLICABLE = [
  { artifact: "GSTR1", optional: false, applicable: true, reason: "Outward supplies of a regular taxpayer" },
  { artifact: "GSTR3B", optional: false, applicable: true, reason: "Monthly summary return with tax payment" },
  { artifact: "GSTR1A", optional: true, applicable: true, reason: "Amendments to this month's GSTR-1 before GSTR-3B" },
  { artifact: "GSTR9", optional: false, applicable: false, reason: "Annual return — due after the financial year ends" },
] as const;

function preparationOf(gst: GstState, periodKey: string, artifactType: string): StubPreparation | undefined {
  return gst.preparations.find((prep) => prep.periodKey === periodKey && prep.artifactType === artifactType);
}

function snapshotOf(state: StubState, organizationId: string, periodKey: string, artifactType: string) {
  if (artifactType === "GSTR3B") return { register: fullRegister(state, organizationId, periodKey).summary, settlement: settlement(state, organizationId, periodKey) };
  return registerSummary(state, organizationId, periodKey, artifactType === "GSTR2" ? "GSTR2" : "GSTR1");
}

const preparationSchema = z.discriminatedUnion("action", [
  z.object({ action: z.enum(["draft", "review", "freeze"]), periodKey: z.string(), artifactType: z.string().min(1).max(20), parentPreparationId: z.string().max(80).optional() }),
  z.object({
    action: z.literal("record-filed"),
    periodKey: z.string(),
    artifactType: z.string().min(1).max(20),
    ack: z.object({ arn: z.string().trim().min(5).max(40), filedAt: z.string().max(40).optional() }),
  }),
]);

function applyPreparation(context: RouteContext, organization: StubOrganization, gst: GstState, body: z.infer<typeof preparationSchema>): StubPreparation {
  const periodKey = periodKeyOf(body.periodKey);
  if (!Object.prototype.hasOwnProperty.call(RETURN_LABELS, body.artifactType)) throw new ApiFailure(400, "VALIDATION_ERROR", GST_STUB_TEXTS.unknownReturn);
  const existing = preparationOf(gst, periodKey, body.artifactType);
  const state = context.state;
  if (body.action === "draft") {
    if (existing && existing.status === "FILED_RECORD") throw new ApiFailure(409, "INVALID_STATE", GST_STUB_TEXTS.wrongState(existing.status, "re-drafted"));
    const prep: StubPreparation = existing ?? {
      id: nextId(gst, "7b"),
      periodKey,
      artifactType: body.artifactType,
      status: "DRAFT",
      parentPreparationId: null,
      validationIssuesJson: [],
      snapshotJson: null,
      filedAt: null,
      filedAckJson: null,
    };
    prep.status = "DRAFT";
    prep.parentPreparationId = body.parentPreparationId ?? null;
    prep.validationIssuesJson = validationIssues(state, organization, periodKey, body.artifactType);
    prep.snapshotJson = snapshotOf(state, organization.id, periodKey, body.artifactType);
    prep.filedAckJson = null;
    if (!existing) gst.preparations.push(prep);
    return prep;
  }
  if (!existing) throw new ApiFailure(409, "INVALID_STATE", GST_STUB_TEXTS.noPreparation);
  if (body.action === "review") {
    if (existing.status !== "DRAFT") throw new ApiFailure(409, "INVALID_STATE", GST_STUB_TEXTS.wrongState(existing.status, "reviewed"));
    existing.status = "REVIEWED";
    return existing;
  }
  if (body.action === "freeze") {
    if (existing.status !== "DRAFT" && existing.status !== "REVIEWED") throw new ApiFailure(409, "INVALID_STATE", GST_STUB_TEXTS.wrongState(existing.status, "frozen"));
    if (existing.validationIssuesJson.some((issue) => issue.severity === "BLOCKER")) throw new ApiFailure(409, "GST_COMPLIANCE_BLOCKED", GST_STUB_TEXTS.hasBlockers);
    existing.status = "FROZEN";
    return existing;
  }
  if (body.action !== "record-filed") throw new ApiFailure(400, "VALIDATION_ERROR", GST_STUB_TEXTS.unknownAction);
  // Only a filing acknowledged by the portal itself makes a return filed.
  if (existing.status !== "FROZEN") throw new ApiFailure(409, "INVALID_STATE", GST_STUB_TEXTS.wrongState(existing.status, "recorded as filed"));
  existing.status = "FILED_RECORD";
  existing.filedAt = body.ack.filedAt ?? new Date(state.now()).toISOString();
  existing.filedAckJson = { arn: body.ack.arn, sandbox: false };
  return existing;
}

// ---------------------------------------------------------------------------
// Return files

const RETURN_TYPES = Object.keys(RETURN_LABELS);

export function returnPayload(state: StubState, organization: StubOrganization, periodKey: string, returnType: string) {
  const gstin = gstinOf(organization);
  const fp = gstPeriodOf(periodKey);
  if (returnType === "GSTR3B" || returnType === "GSTR9") {
    const full = fullRegister(state, organization.id, periodKey).summary;
    return { gstin, fp, returnType, outwardTaxablePaise: full.outwardTaxablePaise, liability: full.liability, itcAvailable: full.itcAvailable, netPayable: full.netPayable, settlement: settlement(state, organization.id, periodKey) };
  }
  if (returnType === "GSTR1" || returnType === "GSTR1A") {
    const outward = periodDocuments(state, organization.id, periodKey).documents.filter((doc) => doc.direction === "OUTWARD");
    return gstr1File(state, organization, gstin, fp, outward);
  }
  const inward = returnType === "GSTR2" || returnType === "GSTR2A" || returnType === "GSTR2B";
  const summary = registerSummary(state, organization.id, periodKey, inward ? "GSTR2" : "GSTR1");
  const total = summary.rows.find((row) => row.id === "total")!;
  const { id: _id, kind: _kind, indent: _indent, deductFromTotal: _deduct, label: _label, ...totals } = total;
  return { gstin, fp, returnType, totals, rows: summary.rows.filter((row) => row.id !== "total") };
}

/** Label and figure lines of a payload: every paise amount of it, in order. */
function payloadLines(payload: Record<string, unknown>, prefix = ""): [string, string | number][] {
  const lines: [string, string | number][] = [];
  for (const [key, value] of Object.entries(payload)) {
    if (isRecord(value)) lines.push(...payloadLines(value, `${prefix}${key}.`));
    else if (Array.isArray(value)) value.forEach((entry, index) => isRecord(entry) && lines.push(...payloadLines(entry, `${prefix}${key}[${String(entry.label ?? index)}].`)));
    else if (typeof value === "number") lines.push([`${prefix}${key}`, value]);
    else if (value !== null && value !== undefined) lines.push([`${prefix}${key}`, String(value)]);
  }
  return lines;
}

const returnSchema = z.object({
  period: z.string(),
  returnType: z.string(),
  format: z.enum(["JSON", "PDF", "XLSX"]).default("JSON"),
  acknowledgeComplianceWarnings: z.boolean().optional(),
});

// ---------------------------------------------------------------------------
// Previews

function previewOf(state: StubState, organization: StubOrganization, periodKey: string, returnType: string): unknown {
  if (returnType === "GSTR1" || returnType === "GSTR2") return registerSummary(state, organization.id, periodKey, returnType);
  const columns = [
    { key: "label", label: "Particulars", align: "left" },
    { key: "value", label: "Amount (₹)", align: "right" },
  ];
  if (returnType === "GSTR3B") {
    const full = fullRegister(state, organization.id, periodKey).summary;
    const cash = settlement(state, organization.id, periodKey).cashRequiredPaise;
    // Rupees with two decimals, as a person reads them (the figures are kept in paise).
    const row = (label: string, value: string, rowType?: string) => ({ cells: { label, value: paiseTextAsRupees(value) }, rowType, bold: rowType === "total", indent: rowType ? 0 : 1 });
    return {
      title: "GSTR-3B",
      subtitle: `Period ${gstPeriodOf(periodKey)}`,
      sections: [
        { title: "3.1 Outward supplies", columns, rows: [row("Taxable value", full.outwardTaxablePaise), row("IGST", full.liability.IGST), row("CGST", full.liability.CGST), row("SGST", full.liability.SGST)] },
        { title: "4 Eligible ITC", columns, rows: [row("IGST", full.itcAvailable.IGST), row("CGST", full.itcAvailable.CGST), row("SGST", full.itcAvailable.SGST)] },
        { title: "Cash required", columns, rows: [row("IGST", cash.IGST), row("CGST", cash.CGST), row("SGST", cash.SGST)] },
      ],
    };
  }
  return {
    title: RETURN_LABELS[returnType],
    subtitle: `Period ${gstPeriodOf(periodKey)}`,
    sections: [{ title: RETURN_LABELS[returnType], columns, rows: [] }],
    note: returnType === "GSTR2A" || returnType === "GSTR2B" ? "Import the portal's statement to see it here." : undefined,
  };
}

// ---------------------------------------------------------------------------
// Routes

export const booksGstRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/gst/registers",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.view");
      const periodKey = queryPeriod(context);
      const register = context.request.query.get("register") ?? "full";
      if (register === "gstr1-summary" || register === "gstr2-summary") {
        const summary = registerSummary(context.state, organization.id, periodKey, register === "gstr1-summary" ? "GSTR1" : "GSTR2");
        // The registers screen shows the summary and the period's totals together: one read carries both.
        if (context.request.query.get("totals") !== "1") return ok(summary);
        return ok({ ...summary, totals: fullRegister(context.state, organization.id, periodKey).summary });
      }
      if (register === "full") return ok(fullRegister(context.state, organization.id, periodKey));
      throw new ApiFailure(400, "VALIDATION_ERROR", GST_STUB_TEXTS.badRegister);
    },
  },
  {
    method: "GET",
    path: "/api/v1/gst/settlement",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.view");
      return ok(settlement(context.state, organization.id, queryPeriod(context)));
    },
  },
  {
    method: "POST",
    path: "/api/v1/accounting/integration",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.manage_coa");
      return ok(syncTaxRegister(context.state, organization.id));
    },
  },
  {
    method: "GET",
    path: "/api/v1/compliance/applicability",
    access: "organization",
    handle: (context) => {
      const { gst, ledger } = guarded(context, "accounts.gst_export");
      const periodKey = queryPeriod(context);
      const run = gstAutopilotRunOf(ledger);
      return ok({
        periodKey,
        // The autopilot's last run, when it ran for this period.
        autopilot: run !== null && run.periodKey === periodKey ? { ranAt: run.ranAt, outcome: run.outcome, actions: run.actions } : null,
        profile: { filingFrequency: "MONTHLY", registrationType: "REGULAR" },
        applicability: APPLICABLE,
        preparations: gst.preparations.filter((prep) => prep.periodKey === periodKey).map((prep) => ({ ...prep, returnType: prep.artifactType })),
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/compliance/preparation",
    access: "organization",
    handle: (context) => {
      const { gst } = guarded(context, "accounts.gst_export");
      const periodKey = queryPeriod(context);
      return ok({ preparations: gst.preparations.filter((prep) => prep.periodKey === periodKey).map((prep) => ({ ...prep, returnType: prep.artifactType })) });
    },
  },
  {
    method: "POST",
    path: "/api/v1/compliance/preparation",
    access: "organization",
    handle: (context) => {
      const { organization, gst } = guarded(context, "accounts.gst_export");
      const body = parseBody(preparationSchema, context.request.body);
      return ok({ preparation: applyPreparation(context, organization, gst, body) });
    },
  },
  {
    method: "GET",
    path: "/api/v1/gst/filing",
    access: "organization",
    handle: (context) => {
      const { gst } = guarded(context, "accounts.gst_export");
      const periodKey = queryPeriod(context);
      return ok(gst.filings.filter((attempt) => attempt.periodKey === periodKey).slice().reverse());
    },
  },
  {
    method: "POST",
    path: "/api/v1/gst/filing",
    access: "organization",
    handle: (context) => {
      const { gst } = guarded(context, "accounts.gst_export");
      const body = parseBody(z.object({ action: z.literal("submit"), periodKey: z.string(), artifactType: z.string() }), context.request.body);
      const periodKey = periodKeyOf(body.periodKey);
      const prep = preparationOf(gst, periodKey, body.artifactType);
      // One period's return is filed once: a second press must not mint a second ARN.
      if (prep?.status === "FILED_RECORD") {
        throw new ApiFailure(409, "INVALID_STATE", GST_STUB_TEXTS.alreadyFiled(RETURN_LABELS[body.artifactType] ?? body.artifactType, prep.filedAckJson?.arn ?? ""));
      }
      const filable = (body.artifactType === "GSTR1" || body.artifactType === "GSTR3B") && prep?.status === "FROZEN" && !prep.validationIssuesJson.some((issue) => issue.severity === "BLOCKER");
      if (!filable || !prep) throw new ApiFailure(409, "INVALID_STATE", GST_STUB_TEXTS.notFilable);
      const attemptId = nextId(gst, "7c");
      // The sandbox answers with an ARN of its own, and the return is filed with it.
      const arn = `SB${periodKey.replace("-", "")}${attemptId.slice(-6)}`;
      const attempt: FilingAttempt = {
        id: attemptId,
        periodKey,
        operation: "SUBMIT",
        status: "SUBMITTED",
        sandbox: true,
        requestJson: { artifactType: body.artifactType },
        responseJson: { arn, sandbox: true },
        errorMessage: null,
        createdAt: new Date(context.state.now()).toISOString(),
      };
      gst.filings.push(attempt);
      prep.status = "FILED_RECORD";
      prep.filedAt = attempt.createdAt;
      prep.filedAckJson = { arn, sandbox: true };
      return ok({ attempt, arn, sandbox: true });
    },
  },
  {
    method: "GET",
    path: "/api/v1/accounting/compliance/preflight",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.view");
      const returnType = context.request.query.get("returnType") ?? "GSTR1";
      return ok(preflightOf(context.state, organization, queryPeriod(context), returnType));
    },
  },
  {
    method: "GET",
    path: "/api/v1/gst/previews",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.view");
      const returnType = context.request.query.get("returnType") ?? "";
      if (!RETURN_TYPES.includes(returnType)) throw new ApiFailure(400, "VALIDATION_ERROR", GST_STUB_TEXTS.unknownReturn);
      return ok(previewOf(context.state, organization, queryPeriod(context), returnType));
    },
  },
  {
    method: "POST",
    path: "/api/v1/books/gst-returns",
    access: "organization",
    handle: (context) => {
      const { organization, gst } = guarded(context, "accounts.gst_export");
      const body = parseBody(returnSchema, context.request.body);
      if (!RETURN_TYPES.includes(body.returnType)) throw new ApiFailure(400, "VALIDATION_ERROR", GST_STUB_TEXTS.unknownReturn);
      const periodKey = periodKeyOf(body.period);
      const check = preflightOf(context.state, organization, periodKey, body.returnType === "GSTR3B" ? "GSTR3B" : "GSTR1");
      const acknowledged = body.acknowledgeComplianceWarnings === true;
      if (!acknowledged && check.blockers.length > 0) throw new ApiFailure(422, "GST_COMPLIANCE_BLOCKED", GST_STUB_TEXTS.blocked(check.blockers.length));
      if (!acknowledged && check.warnings.length > 0) throw new ApiFailure(422, "GST_COMPLIANCE_WARNINGS", GST_STUB_TEXTS.warned(check.warnings.length));
      const payload = returnPayload(context.state, organization, periodKey, body.returnType);
      const period = gstPeriodOf(periodKey);
      const gstin = gstinOf(organization);
      const title = `${RETURN_LABELS[body.returnType]} · ${gstin ?? "GSTIN"} · ${period}`;
      const lines = payloadLines(payload as Record<string, unknown>);
      const xlsx = () => {
        if (!("version" in payload)) return xlsxOf(body.returnType, lines);
        // The GSTR-1 file as the portal's spreadsheet lays it out: a sheet per section, a row per invoice, note or rate.
        const names = new Map(context.state.data.customers.filter((customer) => customer.organizationId === organization.id && customer.gstin).map((customer) => [customer.gstin!.toUpperCase(), customer.name]));
        return buildWorkbookSheets(gstr1Sheets(payload, (ctin) => names.get(ctin) ?? ""));
      };
      const file =
        body.format === "PDF"
          ? { fileBase64: pdfOf(title, lines).toString("base64"), contentType: "application/pdf" }
          : body.format === "XLSX"
            ? { fileBase64: xlsx().toString("base64"), contentType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" }
            : { fileBase64: null, contentType: "application/json" };
      const record: ReturnExport = { id: nextId(gst, "7d"), returnType: body.returnType, gstin, period, format: body.format, createdAt: new Date(context.state.now()).toISOString(), payloadJson: payload };
      gst.exports.push(record);
      return ok({ id: record.id, returnType: body.returnType, gstin, period, payload, ...file, complianceWarnings: acknowledged ? [...check.blockers, ...check.warnings] : [] });
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/gst-returns",
    access: "organization",
    handle: (context) => {
      const { gst } = guarded(context, "accounts.view");
      const exports = gst.exports
        .slice()
        .reverse()
        .map(({ payloadJson: _payload, ...rest }) => rest);
      return ok({ exports });
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/gst-returns/:id",
    access: "organization",
    handle: (context) => {
      const { gst } = guarded(context, "accounts.view");
      const record = gst.exports.find((entry) => entry.id === context.params.id);
      if (!record) throw new ApiFailure(404, "NOT_FOUND", GST_STUB_TEXTS.notFound);
      return ok(record);
    },
  },
];
