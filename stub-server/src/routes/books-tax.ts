// The books' tax tools: HSN/SAC codes per item (with the catalogue's
// suggestions, decisions saved on the product), TDS/TCS events that post
// their liability, certificates, the GST autopilot, and e-invoices and e-way
// bills through a sandbox invoice registration portal. Sandbox numbers are
// marked with their provider everywhere, so they never pass for legal ones.
import { createHash } from "node:crypto";

import { z } from "zod";

import { ApiFailure, ok, parseBody } from "../http.js";
import type { Route, RouteContext } from "../router.js";
import { addJournal, type BooksLedgerState } from "./books-ledger.js";
import { gstinOf, guarded } from "./books.js";

export const BOOKS_TAX_TEXTS = {
  missing: "HSN/SAC code missing",
  tooShort: "HSN/SAC code must have 4 to 8 digits",
  badCode: "HSN/SAC code must be 4 to 8 digits",
  itemNotFound: "Item not found",
  unknownSection: (code: string) => `Unknown TDS/TCS section ${code}`,
  saleNotFound: "Bill not found",
  notB2b: "Only B2B tax invoices can be registered",
  noIrn: "No IRN to cancel for this bill",
  disabled: "Autopilot is disabled",
  noGstin: "no valid gstin",
  unknownView: "Unknown view",
} as const;

const CATALOGUE_VERSION = "2026.04";

/** The catalogue's suggestion for an item name: a small keyword table. */
const CATALOGUE: readonly { words: RegExp; code: string; description: string; confidence: number }[] = [
  { words: /brake/i, code: "87083000", description: "Brakes and servo-brakes; parts thereof", confidence: 0.92 },
  { words: /oil|lubric/i, code: "27101980", description: "Lubricating oils", confidence: 0.88 },
  { words: /spark\s*plug/i, code: "85111000", description: "Sparking plugs", confidence: 0.95 },
  { words: /shirt|t-shirt|tee/i, code: "6109", description: "T-shirts, singlets and other vests, knitted", confidence: 0.81 },
];

const SECTIONS = [
  { sectionCode: "194J", kind: "TDS", rateBps: 1000, description: "Fees for professional or technical services", thresholdPaise: "3000000" },
  { sectionCode: "194C", kind: "TDS", rateBps: 100, description: "Payments to contractors (individual / HUF)", thresholdPaise: "3000000" },
  { sectionCode: "194H", kind: "TDS", rateBps: 200, description: "Commission or brokerage", thresholdPaise: "1500000" },
  { sectionCode: "194Q", kind: "TDS", rateBps: 10, description: "Purchase of goods above ₹50 lakh", thresholdPaise: "500000000" },
  { sectionCode: "206C(1H)", kind: "TCS", rateBps: 10, description: "Sale of goods above ₹50 lakh", thresholdPaise: "500000000" },
  { sectionCode: "206C(1)", kind: "TCS", rateBps: 100, description: "Sale of scrap", thresholdPaise: null },
] as const;

interface TdsEvent {
  id: string;
  kind: "TDS" | "TCS";
  sectionCode: string;
  status: "POSTED" | "RECORDED";
  sourceEntityType: string | null;
  party: { displayName: string } | null;
  basePaise: bigint;
  amountPaise: bigint;
  periodKey: string;
  narration: string | null;
  journalId: string | null;
}

interface EInvoiceRecord {
  shopSaleId: string;
  billNumber: string;
  status: "ISSUED" | "PENDING" | "CANCELLED";
  provider: "SANDBOX" | "GSP_STUB";
  irn: string | null;
  ackNo: string | null;
  signedQr: string | null;
  errorMessage: string | null;
  ewbNo: string | null;
}

interface TaxState {
  automation: { tdsOnPayments: boolean; tcsOnSales: boolean; promptBeforePost: true };
  events: TdsEvent[];
  certificates: { id: string; formType: string; certificateNo: string; sectionCode: string; amountPaise: bigint; periodKey: string; issuedAt: string }[];
  autopilot: Record<(typeof AUTOPILOT_KEYS)[number], boolean>;
  lastRun: { ranAt: string; periodKey: string; outcome: string; actions: string[] } | null;
  irp: { provider: "SANDBOX" | "GSP_STUB"; eWayThresholdRupees: number; autoIssueOnSale: boolean };
  einvoices: Map<string, EInvoiceRecord>;
  attempts: { id: string; operation: string; provider: string; status: string; errorMessage: string | null; createdAt: string }[];
  decisions: unknown[];
  nextId: number;
}

const AUTOPILOT_KEYS = ["enabled", "autoDraft", "autoFreezeWhenClean", "autoExportJson", "block3bOn2bIssues", "notifyOnExceptions", "autoFileSandbox"] as const;

const taxStates = new WeakMap<BooksLedgerState, TaxState>();

function taxOf(ledger: BooksLedgerState): TaxState {
  let state = taxStates.get(ledger);
  if (!state) {
    state = {
      automation: { tdsOnPayments: false, tcsOnSales: false, promptBeforePost: true },
      events: [],
      certificates: [],
      autopilot: { enabled: false, autoDraft: true, autoFreezeWhenClean: false, autoExportJson: false, block3bOn2bIssues: true, notifyOnExceptions: true, autoFileSandbox: false },
      lastRun: null,
      irp: { provider: "SANDBOX", eWayThresholdRupees: 50_000, autoIssueOnSale: false },
      einvoices: new Map(),
      attempts: [],
      decisions: [],
      nextId: 1,
    };
    taxStates.set(ledger, state);
  }
  return state;
}

/** The GST autopilot's last run, which the books status and the return preparation show. */
export function gstAutopilotRunOf(ledger: BooksLedgerState): TaxState["lastRun"] {
  return structuredClone(taxOf(ledger).lastRun);
}

const IST_OFFSET_MS = 330 * 60_000;
const monthKey = (epochMs: number) => new Date(epochMs + IST_OFFSET_MS).toISOString().slice(0, 7);

// ---------------------------------------------------------------------------
// HSN/SAC

function hsnRows(context: RouteContext, organizationId: string) {
  return context.state.data.products
    .filter((product) => product.organizationId === organizationId)
    .map((product) => {
      const code = product.hsnSac?.trim() ?? "";
      const issues = code === "" ? [{ message: BOOKS_TAX_TEXTS.missing }] : /^\d{4,8}$/.test(code) ? [] : [{ message: BOOKS_TAX_TEXTS.tooShort }];
      const match = CATALOGUE.find((entry) => entry.words.test(product.name));
      return {
        entityType: "inventory_item",
        entityId: product.id,
        label: product.name,
        hsnSac: code === "" ? null : code,
        issues,
        suggestion: match ? { code: match.code, description: match.description, confidence: match.confidence } : null,
      };
    });
}

const decisionSchema = z.object({
  action: z.literal("decision"),
  entityType: z.literal("inventory_item"),
  entityId: z.string().min(1).max(80),
  decisionAction: z.enum(["ACCEPT", "REJECT", "CHANGE"]),
  previousCode: z.string().max(20).nullable().optional(),
  newCode: z.string().max(20).nullable().optional(),
  suggestedCode: z.string().max(20).nullable().optional(),
  confidence: z.number().min(0).max(1).nullable().optional(),
  reason: z.string().max(200).optional(),
});

// ---------------------------------------------------------------------------
// TDS / TCS

const periodKeyOf = (context: RouteContext) => {
  const key = context.request.query.get("periodKey") ?? "";
  return /^\d{4}-(0[1-9]|1[0-2])$/.test(key) ? key : monthKey(context.state.now());
};

const tdsPostSchema = z.discriminatedUnion("action", [
  z.object({
    action: z.literal("record"),
    sectionCode: z.string().trim().min(1).max(20),
    basePaise: z.string().regex(/^\d{1,15}$/),
    eventDate: z.iso.datetime({ offset: true }),
    postJournal: z.boolean().optional(),
    narration: z.string().trim().max(300).optional(),
  }),
  z.object({
    action: z.literal("certificate"),
    sectionCode: z.string().trim().min(1).max(20),
    certificateNo: z.string().trim().min(1).max(60),
    formType: z.string().max(10),
    periodKey: z.string().regex(/^\d{4}-(0[1-9]|1[0-2])$/),
    amountPaise: z.string().regex(/^\d{1,15}$/),
    issuedAt: z.iso.datetime({ offset: true }),
  }),
]);

const automationPatch = z.object({ tdsOnPayments: z.boolean().optional(), tcsOnSales: z.boolean().optional() }).strict();

// ---------------------------------------------------------------------------
// IRP

function saleOf(context: RouteContext, organizationId: string, saleId: string) {
  const sale = context.state.data.sales.find((candidate) => candidate.id === saleId && candidate.organizationId === organizationId);
  if (!sale) throw new ApiFailure(404, "NOT_FOUND", BOOKS_TAX_TEXTS.saleNotFound);
  return sale;
}

function attempt(tax: TaxState, context: RouteContext, operation: string, status: string, errorMessage: string | null = null) {
  tax.attempts.unshift({ id: `irp-${tax.nextId++}`, operation, provider: tax.irp.provider, status, errorMessage, createdAt: new Date(context.state.now()).toISOString() });
}

/** The sale's e-invoice as the bill documents read it: the provider goes with it, so a sandbox IRN prints as one. */
export function saleEinvoiceOf(ledger: BooksLedgerState, saleId: string): { irn: string | null; ackNo: string | null; signedQr: string | null; provider: string } | null {
  const record = taxOf(ledger).einvoices.get(saleId);
  if (!record || record.status !== "ISSUED") return null;
  return { irn: record.irn, ackNo: record.ackNo, signedQr: record.signedQr, provider: record.provider };
}

const saleIdSchema = z.object({ saleId: z.string().min(1).max(80) });
const ewaySchema = z.object({ saleId: z.string().min(1).max(80), distanceKm: z.number().finite().min(0).max(4000), vehicleNo: z.string().trim().max(20).nullable() });
const cancelSchema = z.object({ kind: z.literal("einvoice"), saleId: z.string().min(1).max(80), reason: z.string().trim().min(1).max(200) });
const irpConfigSchema = z.object({ provider: z.enum(["SANDBOX", "GSP_STUB"]).optional(), eWayThresholdRupees: z.number().finite().min(0).optional(), autoIssueOnSale: z.boolean().optional() });

export const booksTaxRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/gst/hsn-sac",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.view");
      return ok({ packageVersion: CATALOGUE_VERSION, rows: hsnRows(context, organization.id) });
    },
  },
  {
    method: "POST",
    path: "/api/v1/gst/hsn-sac",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.manage_coa");
      const body = parseBody(decisionSchema, context.request.body);
      const product = context.state.data.products.find((candidate) => candidate.id === body.entityId && candidate.organizationId === organization.id);
      if (!product) throw new ApiFailure(404, "NOT_FOUND", BOOKS_TAX_TEXTS.itemNotFound);
      if (body.decisionAction !== "REJECT") {
        const code = (body.newCode ?? "").trim();
        if (!/^\d{4,8}$/.test(code)) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_TAX_TEXTS.badCode);
        product.hsnSac = code;
      }
      taxOf(ledger).decisions.push({ ...body, decidedAt: new Date(context.state.now()).toISOString() });
      return ok({ entityId: product.id, hsnSac: product.hsnSac });
    },
  },
  {
    method: "GET",
    path: "/api/v1/tds/automation",
    access: "organization",
    handle: (context) => ok(taxOf(guarded(context, "accounts.view").ledger).automation),
  },
  {
    method: "PATCH",
    path: "/api/v1/tds/automation",
    access: "organization",
    handle: (context) => {
      const tax = taxOf(guarded(context, "accounts.tds").ledger);
      Object.assign(tax.automation, parseBody(automationPatch, context.request.body));
      return ok(tax.automation);
    },
  },
  {
    method: "GET",
    path: "/api/v1/tds",
    access: "organization",
    handle: (context) => {
      const tax = taxOf(guarded(context, "accounts.view").ledger);
      const periodKey = periodKeyOf(context);
      const events = tax.events.filter((event) => event.periodKey === periodKey);
      const text = (paise: bigint) => paise.toString();
      switch (context.request.query.get("view")) {
        case "sections":
          return ok({ packageVersion: CATALOGUE_VERSION, sections: SECTIONS });
        case "events":
          return ok(events.map((event) => ({ ...event, basePaise: text(event.basePaise), amountPaise: text(event.amountPaise) })));
        case "certificates":
          return ok(tax.certificates.filter((certificate) => certificate.periodKey === periodKey).map((certificate) => ({ ...certificate, amountPaise: text(certificate.amountPaise) })));
        case "summary": {
          const sum = (kind: string, field: "basePaise" | "amountPaise") => events.filter((event) => event.kind === kind).reduce((total, event) => total + event[field], 0n);
          const bySection = new Map<string, { sectionCode: string; kind: string; amountPaise: bigint }>();
          for (const event of events) {
            const key = `${event.sectionCode}|${event.kind}`;
            const row = bySection.get(key) ?? { sectionCode: event.sectionCode, kind: event.kind, amountPaise: 0n };
            row.amountPaise += event.amountPaise;
            bySection.set(key, row);
          }
          return ok({
            eventCount: events.length,
            tds: { basePaise: text(sum("TDS", "basePaise")), amountPaise: text(sum("TDS", "amountPaise")) },
            tcs: { basePaise: text(sum("TCS", "basePaise")), amountPaise: text(sum("TCS", "amountPaise")) },
            bySection: [...bySection.values()].map((row) => ({ ...row, amountPaise: text(row.amountPaise) })),
            byParty: events
              .filter((event) => event.party !== null)
              .map((event) => ({ partyId: event.party?.displayName ?? "", partyName: event.party?.displayName ?? "", sectionCode: event.sectionCode, kind: event.kind, basePaise: text(event.basePaise), amountPaise: text(event.amountPaise) })),
          });
        }
        default:
          throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_TAX_TEXTS.unknownView);
      }
    },
  },
  {
    method: "POST",
    path: "/api/v1/tds",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.tds");
      const tax = taxOf(ledger);
      const body = parseBody(tdsPostSchema, context.request.body);
      const section = SECTIONS.find((candidate) => candidate.sectionCode === body.sectionCode.toUpperCase());
      if (!section) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_TAX_TEXTS.unknownSection(body.sectionCode));
      if (body.action === "certificate") {
        const certificate = { id: `cert-${tax.nextId++}`, formType: body.formType, certificateNo: body.certificateNo, sectionCode: section.sectionCode, amountPaise: BigInt(body.amountPaise), periodKey: body.periodKey, issuedAt: body.issuedAt };
        tax.certificates.unshift(certificate);
        return ok({ ...certificate, amountPaise: body.amountPaise }, 201);
      }
      const base = BigInt(body.basePaise);
      if (base <= 0n) throw new ApiFailure(400, "VALIDATION_ERROR", "basePaise must be above 0");
      const amount = (base * BigInt(section.rateBps) + 5_000n) / 10_000n;
      const at = Date.parse(body.eventDate);
      let journalId: string | null = null;
      if (body.postJournal !== false && amount > 0n) {
        // TDS withheld lowers what is owed to suppliers; TCS collected is owed by customers. Either is a liability until deposited.
        const lines =
          section.kind === "TDS"
            ? [
                { code: "AP", debitPaise: amount, creditPaise: 0n },
                { code: "TDS_PAYABLE", debitPaise: 0n, creditPaise: amount },
              ]
            : [
                { code: "AR", debitPaise: amount, creditPaise: 0n },
                { code: "TCS_PAYABLE", debitPaise: 0n, creditPaise: amount },
              ];
        journalId = addJournal(ledger, { entryDate: new Date(at).toISOString(), narration: body.narration || `${section.kind} u/s ${section.sectionCode}`, sourceType: "MANUAL", sourceId: null, lines }).id;
      }
      const event: TdsEvent = { id: `tds-${tax.nextId++}`, kind: section.kind, sectionCode: section.sectionCode, status: journalId ? "POSTED" : "RECORDED", sourceEntityType: null, party: null, basePaise: base, amountPaise: amount, periodKey: monthKey(at), narration: body.narration ?? null, journalId };
      tax.events.unshift(event);
      return ok({ ...event, basePaise: base.toString(), amountPaise: amount.toString() }, 201);
    },
  },
  {
    method: "GET",
    path: "/api/v1/gst/automation",
    access: "organization",
    handle: (context) => {
      const tax = taxOf(guarded(context, "accounts.view").ledger);
      return ok({ config: tax.autopilot, status: { lastRun: tax.lastRun } });
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/gst/automation",
    access: "organization",
    handle: (context) => {
      const tax = taxOf(guarded(context, "settings.manage").ledger);
      const patch = parseBody(z.object(Object.fromEntries(AUTOPILOT_KEYS.map((key) => [key, z.boolean().optional()]))).strict(), context.request.body) as Partial<TaxState["autopilot"]>;
      Object.assign(tax.autopilot, patch);
      return ok({ config: tax.autopilot, status: { lastRun: tax.lastRun } });
    },
  },
  {
    method: "POST",
    path: "/api/v1/gst/automation/run",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "settings.manage");
      const tax = taxOf(ledger);
      const body = parseBody(z.object({ periodKey: z.string().regex(/^\d{4}-(0[1-9]|1[0-2])$/) }), context.request.body);
      if (!tax.autopilot.enabled) return ok({ skipped: true, message: BOOKS_TAX_TEXTS.disabled });
      if (gstinOf(organization) === null) return ok({ skipped: true, reason: BOOKS_TAX_TEXTS.noGstin });
      const actions = [
        ...(tax.autopilot.autoDraft ? [`Drafted GSTR-1 for ${body.periodKey}`, `Drafted GSTR-3B for ${body.periodKey}`] : []),
        ...(tax.autopilot.autoFreezeWhenClean ? ["Froze return preparation"] : []),
        ...(tax.autopilot.autoExportJson ? ["Exported GSTR-1 JSON", "Exported GSTR-3B JSON"] : []),
      ];
      tax.lastRun = { ranAt: new Date(context.state.now()).toISOString(), periodKey: body.periodKey, outcome: "completed", actions };
      return ok({ skipped: false, periodKey: body.periodKey, outcome: "completed", actions });
    },
  },
  {
    method: "GET",
    path: "/api/v1/gst/irp/config",
    access: "organization",
    handle: (context) => ok(taxOf(guarded(context, "accounts.einvoice").ledger).irp),
  },
  {
    method: "POST",
    path: "/api/v1/gst/irp/config",
    access: "organization",
    handle: (context) => {
      const tax = taxOf(guarded(context, "accounts.einvoice").ledger);
      Object.assign(tax.irp, parseBody(irpConfigSchema, context.request.body));
      return ok(tax.irp);
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/sales/lookup",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.einvoice");
      const bill = (context.request.query.get("bill") ?? "").trim().toUpperCase();
      const sale = context.state.data.sales.find((candidate) => candidate.organizationId === organization.id && candidate.billNumber.toUpperCase() === bill);
      if (!sale) throw new ApiFailure(404, "NOT_FOUND", BOOKS_TAX_TEXTS.saleNotFound);
      return ok({ id: sale.id, billNumber: sale.billNumber });
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/einvoice",
    access: "organization",
    handle: (context) => {
      const tax = taxOf(guarded(context, "accounts.einvoice").ledger);
      return ok([...tax.einvoices.values()].map((record) => ({ shopSaleId: record.shopSaleId, shopSale: { billNumber: record.billNumber }, status: record.status, provider: record.provider, irn: record.irn, ewbNo: record.ewbNo, errorMessage: record.errorMessage })));
    },
  },
  {
    method: "POST",
    path: "/api/v1/books/einvoice",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.einvoice");
      const tax = taxOf(ledger);
      const { saleId } = parseBody(saleIdSchema, context.request.body);
      const sale = saleOf(context, organization.id, saleId);
      if (sale.invoiceKind !== "TAX" || !sale.customerGstin) {
        attempt(tax, context, "GENERATE_IRN", "FAILED", BOOKS_TAX_TEXTS.notB2b);
        throw new ApiFailure(422, "NOT_B2B", BOOKS_TAX_TEXTS.notB2b);
      }
      const existing = tax.einvoices.get(sale.id);
      if (existing?.status === "ISSUED") return ok(existing);
      const irn = createHash("sha256").update(`${tax.irp.provider}|${organization.id}|${sale.id}|${sale.billNumber}`).digest("hex");
      const record: EInvoiceRecord = {
        shopSaleId: sale.id,
        billNumber: sale.billNumber,
        status: "ISSUED",
        provider: tax.irp.provider,
        irn,
        ackNo: `SBX${String(Date.parse(sale.createdAt) || context.state.now()).slice(-12)}`,
        signedQr: `${tax.irp.provider}:${irn}`,
        errorMessage: null,
        ewbNo: existing?.ewbNo ?? null,
      };
      tax.einvoices.set(sale.id, record);
      attempt(tax, context, "GENERATE_IRN", "SUCCESS");
      return ok(record, 201);
    },
  },
  {
    method: "POST",
    path: "/api/v1/books/eway",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.einvoice");
      const tax = taxOf(ledger);
      const body = parseBody(ewaySchema, context.request.body);
      const sale = saleOf(context, organization.id, body.saleId);
      const record = tax.einvoices.get(sale.id) ?? { shopSaleId: sale.id, billNumber: sale.billNumber, status: "PENDING" as const, provider: tax.irp.provider, irn: null, ackNo: null, signedQr: null, errorMessage: "IRN not generated yet", ewbNo: null };
      record.ewbNo = `${tax.irp.provider === "SANDBOX" ? "39" : "38"}${String(parseInt(createHash("sha256").update(sale.id).digest("hex").slice(0, 10), 16)).padStart(10, "0").slice(0, 10)}`;
      tax.einvoices.set(sale.id, record);
      attempt(tax, context, "GENERATE_EWAY", "SUCCESS");
      return ok({ ewbNo: record.ewbNo, provider: record.provider, distanceKm: body.distanceKm, vehicleNo: body.vehicleNo }, 201);
    },
  },
  {
    method: "POST",
    path: "/api/v1/gst/irp/cancel",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.einvoice");
      const tax = taxOf(ledger);
      const body = parseBody(cancelSchema, context.request.body);
      const record = tax.einvoices.get(saleOf(context, organization.id, body.saleId).id);
      if (!record || record.status !== "ISSUED") throw new ApiFailure(409, "CONFLICT", BOOKS_TAX_TEXTS.noIrn);
      record.status = "CANCELLED";
      attempt(tax, context, "CANCEL_IRN", "SUCCESS");
      return ok(record);
    },
  },
  {
    method: "GET",
    path: "/api/v1/gst/irp/attempts",
    access: "organization",
    handle: (context) => ok(taxOf(guarded(context, "accounts.einvoice").ledger).attempts.slice(0, 50)),
  },
];
