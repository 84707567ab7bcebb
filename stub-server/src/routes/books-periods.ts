// The books' period work: month locks (a hard-locked month refuses journals
// dated in it), the new fiscal year's opening with its confirmation and one
// adjustment, the monthly close that queues the CA pack's files and serves
// them as one ZIP, and the certification that gates the rollout stages.
import { createHash } from "node:crypto";

import { z } from "zod";

import { paiseTextAsRupees, TRIAL_BALANCE_AMOUNT_COLUMNS, TRIAL_BALANCE_FILE_HEADERS, trialBalanceLedgerRows } from "../../../web/lib/books/trial-balance-rows.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import type { Route, RouteContext } from "../router.js";
import { buildZip } from "../zip.js";
import { booksControls, type LockKind } from "./books-controls.js";
import { addJournal, checkedLines, dayBook, fiscalYearLabel, integrity, profitAndLoss, trialBalance, type BooksLedgerState } from "./books-ledger.js";
import { csvOf, DAY_BOOK_AMOUNT_COLUMNS, DAY_BOOK_FILE_HEADER, dayBookFileRow, fiscalYearRange, booksWaitingText, guarded, monthRange } from "./books.js";

export const BOOKS_PERIOD_TEXTS = {
  hardLocked: "This period is hard-locked and cannot change",
  badPeriodKey: "periodKey must be a month of the current fiscal year",
  notReady: "This month is not ready for review",
  noJobs: "jobs must name export jobs",
  jobNotFound: (id: string) => `Export ${id} not found`,
  notRun: "Run certification before promoting",
  blockers: "Resolve blockers before promoting",
  needsPass: "PRODUCTION requires a PASS certification",
  badStage: "targetStage must be the next rollout stage",
  badAdjustment: "Enter valid debit and credit amounts",
  wrongYear: "fiscalYear must be the target fiscal year",
} as const;

const IST_OFFSET_MS = 330 * 60_000;
const STAGES = ["SHADOW", "CANARY", "PRODUCTION"] as const;
type Stage = (typeof STAGES)[number];

interface CertificationRun {
  status: "PASS" | "WARN" | "FAIL";
  createdAt: string;
  checksJson: { id: string; ok: boolean; label: string; severity: "blocker" | "warning"; detail: string }[];
  summaryJson: { blockerCount: number; evidenceChecksum: string };
  slosJson: { totalRunMs: number; withinBudget: boolean };
}

interface PeriodWork {
  confirmedYears: Set<string>;
  /** Months ("MMYYYY") closed with their GST figures frozen. */
  frozenGstPeriods: Set<string>;
  stage: Stage;
  latest: CertificationRun | null;
}

const workOf = new WeakMap<BooksLedgerState, PeriodWork>();

function periodWork(ledger: BooksLedgerState): PeriodWork {
  let work = workOf.get(ledger);
  if (!work) {
    work = { confirmedYears: new Set(), frozenGstPeriods: new Set(), stage: "SHADOW", latest: null };
    workOf.set(ledger, work);
  }
  return work;
}

/** The months of the fiscal year of `now`, April first, as "YYYY-MM". */
function fiscalMonths(now: number): { label: string; keys: string[] } {
  const label = fiscalYearLabel(now);
  const start = 2000 + Number(label.slice(0, 2));
  const keys = Array.from({ length: 12 }, (_, index) => {
    const month = (3 + index) % 12;
    const year = start + (3 + index >= 12 ? 1 : 0);
    return `${year}-${String(month + 1).padStart(2, "0")}`;
  });
  return { label, keys };
}

const lockStatus = (kind: LockKind | undefined) => (kind === "HARD" ? "HARD_LOCKED" : kind === "SOFT" ? "SOFT_LOCKED" : "OPEN");

function closeSteps(context: RouteContext, ledger: BooksLedgerState, organizationId: string, gstPeriod: string) {
  // A return without its credit note is a sale the books still count: the step is not done.
  const waiting = booksWaitingText(context.state, organizationId);
  const pending = booksControls(ledger).approvals.filter((request) => request.status === "PENDING").length;
  const trial = trialBalance(ledger, monthRange(gstPeriod));
  const frozen = periodWork(ledger).frozenGstPeriods.has(gstPeriod);
  const steps = [
    { id: "posted", label: "Shop records in the ledger", detail: waiting === "" ? "Every shop bill, purchase and expense is posted" : waiting, status: waiting === "" ? "done" : "blocked" },
    { id: "approvals", label: "Approvals decided", detail: pending === 0 ? "No journal waits for approval" : `${pending} journal(s) wait for approval`, status: pending === 0 ? "done" : "blocked" },
    { id: "balanced", label: "Trial balance balances", detail: trial.balanced ? "Debits equal credits" : "Debits and credits differ", status: trial.balanced ? "done" : "blocked" },
    { id: "gst-freeze", label: "GST figures frozen", detail: frozen ? "Frozen when the month was closed" : "Frozen when the month is closed", status: frozen ? "done" : "pending" },
  ];
  return { readyForReview: steps.every((step) => step.status !== "blocked"), steps };
}

function certify(context: RouteContext, ledger: BooksLedgerState, organizationId: string): CertificationRun {
  const started = Date.now();
  const checks = integrity(ledger, null).checks.map((check: { id: string; ok: boolean; label: string; detail: string }) => ({ ...check, severity: "blocker" as const }));
  const waiting = booksWaitingText(context.state, organizationId);
  const pending = booksControls(ledger).approvals.filter((request) => request.status === "PENDING").length;
  checks.push({ id: "unposted", ok: waiting === "", label: "Shop records posted", severity: "blocker", detail: waiting === "" ? "Every shop bill, purchase and expense is in the ledger" : waiting });
  const warnings = [{ id: "approvals", ok: pending === 0, label: "No journal waits for approval", severity: "warning" as const, detail: pending === 0 ? "Nothing waits" : `${pending} waiting` }];
  const all = [...checks, ...warnings];
  const blockerCount = all.filter((check) => !check.ok && check.severity === "blocker").length;
  const warningCount = all.filter((check) => !check.ok && check.severity === "warning").length;
  const evidence = createHash("sha256")
    .update(JSON.stringify(ledger.journals.map((journal) => [journal.id, journal.entryDate, journal.lines.map((line) => [line.code, line.debitPaise.toString(), line.creditPaise.toString()])])))
    .digest("hex");
  const totalRunMs = Date.now() - started;
  return {
    status: blockerCount > 0 ? "FAIL" : warningCount > 0 ? "WARN" : "PASS",
    createdAt: new Date(context.state.now()).toISOString(),
    checksJson: all,
    summaryJson: { blockerCount, evidenceChecksum: evidence },
    slosJson: { totalRunMs, withinBudget: totalRunMs < 5_000 },
  };
}

const lockSchema = z.object({ periodKey: z.string().regex(/^\d{4}-(0[1-9]|1[0-2])$/), lockKind: z.enum(["SOFT", "HARD"]) });
const openingSchema = z.discriminatedUnion("action", [
  z.object({ action: z.literal("confirm"), fiscalYear: z.string() }),
  z.object({
    action: z.literal("adjust"),
    fiscalYear: z.string(),
    lines: z.array(z.object({ code: z.string().trim().min(1).max(140), debitRupees: z.number().finite().min(0).default(0), creditRupees: z.number().finite().min(0).default(0) })).length(1),
  }),
]);
const closeSchema = z.object({ gstPeriod: z.string().regex(/^(0[1-9]|1[0-2])\d{4}$/), freezeGst: z.boolean().optional() });
const certificationSchema = z.discriminatedUnion("action", [z.object({ action: z.literal("run") }), z.object({ action: z.literal("promote"), targetStage: z.enum(STAGES) })]);

function exportEntry(ledger: BooksLedgerState, createdAt: number, fileName: string, body: string): string {
  const id = `exp-${String(ledger.nextId++).padStart(6, "0")}`;
  ledger.exports.set(id, { id, fileName, format: "CSV", body: Buffer.from(body, "utf8"), createdAt });
  return id;
}

export const booksPeriodRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/accounting/periods",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.view");
      const { label, keys } = fiscalMonths(context.state.now());
      const locks = booksControls(ledger).locks;
      return ok(keys.map((periodKey) => ({ periodKey, fiscalYear: label, status: lockStatus(locks.get(periodKey)) })));
    },
  },
  {
    method: "POST",
    path: "/api/v1/accounting/periods",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.period_lock");
      const body = parseBody(lockSchema, context.request.body);
      if (!fiscalMonths(context.state.now()).keys.includes(body.periodKey)) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_PERIOD_TEXTS.badPeriodKey);
      const locks = booksControls(ledger).locks;
      if (locks.get(body.periodKey) === "HARD") throw new ApiFailure(409, "PERIOD_LOCKED", BOOKS_PERIOD_TEXTS.hardLocked);
      locks.set(body.periodKey, body.lockKind);
      return ok({ periodKey: body.periodKey, status: lockStatus(body.lockKind) });
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/fiscal-year-opening",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.view");
      const target = fiscalYearLabel(context.state.now());
      const range = fiscalYearRange(target);
      const start = range.from as number;
      const previous = fiscalYearLabel(start - 1);
      const trial = trialBalance(ledger, { from: null, to: start });
      const lines = trial.rows.filter((row) => row.type === "ASSET" || row.type === "LIABILITY" || row.type === "EQUITY");
      const net = (code: string) => {
        const row = lines.find((candidate) => candidate.code === code);
        return row ? (BigInt(row.debitPaise) - BigInt(row.creditPaise)).toString() : "0";
      };
      const capital = lines.find((row) => row.code === "CAPITAL");
      return ok({
        targetFiscalYear: target,
        previousFiscalYear: previous,
        asOfDate: new Date(start + IST_OFFSET_MS).toISOString().slice(0, 10),
        confirmed: periodWork(ledger).confirmedYears.has(target),
        highlights: { cashPaise: net("CASH"), bankPaise: net("BANK"), inventoryPaise: net("INVENTORY"), capitalPaise: capital ? (BigInt(capital.creditPaise) - BigInt(capital.debitPaise)).toString() : "0" },
        lines: lines.map((row) => ({ code: row.code, name: row.name, debitPaise: row.debitPaise, creditPaise: row.creditPaise })),
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/books/fiscal-year-opening",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.journal");
      const body = parseBody(openingSchema, context.request.body);
      const target = fiscalYearLabel(context.state.now());
      if (body.fiscalYear !== target) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_PERIOD_TEXTS.wrongYear);
      if (body.action === "confirm") {
        periodWork(ledger).confirmedYears.add(target);
        return ok({ fiscalYear: target, confirmed: true });
      }
      // One adjustment line, balanced against capital so the opening stays whole.
      const line = body.lines[0]!;
      if ((line.debitRupees > 0) === (line.creditRupees > 0)) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_PERIOD_TEXTS.badAdjustment);
      const lines = checkedLines([line, { code: "CAPITAL", debitRupees: line.creditRupees, creditRupees: line.debitRupees }]);
      const journal = addJournal(ledger, { entryDate: new Date(fiscalYearRange(target).from as number).toISOString(), narration: `Opening adjustment FY ${target}`, sourceType: "MANUAL", sourceId: null, lines });
      return ok({ journalId: journal.id }, 201);
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/monthly-close",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.view");
      return ok(closeSteps(context, ledger, organization.id, context.request.query.get("period") ?? ""));
    },
  },
  {
    method: "POST",
    path: "/api/v1/books/monthly-close",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "report.export");
      const body = parseBody(closeSchema, context.request.body);
      if (!closeSteps(context, ledger, organization.id, body.gstPeriod).readyForReview) throw new ApiFailure(409, "NOT_READY", BOOKS_PERIOD_TEXTS.notReady);
      const range = monthRange(body.gstPeriod);
      const tb = trialBalance(ledger, range);
      const pnl = profitAndLoss(ledger, range) as { netProfitPaise?: string };
      const days = dayBook(ledger, range);
      const now = context.state.now();
      const exportJobIds = [
        exportEntry(ledger, now, `trial-balance-${body.gstPeriod}.csv`, csvOf(TRIAL_BALANCE_FILE_HEADERS.ledgers, trialBalanceLedgerRows(tb.rows), TRIAL_BALANCE_AMOUNT_COLUMNS.ledgers)),
        exportEntry(ledger, now, `day-book-${body.gstPeriod}.csv`, csvOf(DAY_BOOK_FILE_HEADER, days.map(dayBookFileRow), DAY_BOOK_AMOUNT_COLUMNS)),
        exportEntry(ledger, now, `profit-and-loss-${body.gstPeriod}.csv`, csvOf(["Figure", "Amount"], [["Net profit", paiseTextAsRupees(pnl.netProfitPaise ?? "0")]], [1])),
      ];
      if (body.freezeGst === true) periodWork(ledger).frozenGstPeriods.add(body.gstPeriod);
      return ok({ gstPeriod: body.gstPeriod, gstFrozen: body.freezeGst === true, exportJobIds }, 201);
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/ca-pack-zip",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "report.export");
      const ids = (context.request.query.get("jobs") ?? "").split(",").map((id) => id.trim()).filter((id) => id !== "");
      if (ids.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_PERIOD_TEXTS.noJobs);
      const entries = ids.map((id) => {
        const job = ledger.exports.get(id);
        if (!job) throw new ApiFailure(404, "NOT_FOUND", BOOKS_PERIOD_TEXTS.jobNotFound(id));
        return { name: job.fileName, data: job.body };
      });
      return { status: 200, raw: buildZip(entries), headers: { "Content-Type": "application/zip", "Content-Disposition": 'attachment; filename="ca-pack.zip"' } };
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/certification",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.view");
      const work = periodWork(ledger);
      return ok({ latest: work.latest, rollout: { stage: work.stage } });
    },
  },
  {
    method: "POST",
    path: "/api/v1/books/certification",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "settings.manage");
      const body = parseBody(certificationSchema, context.request.body);
      const work = periodWork(ledger);
      if (body.action === "run") {
        work.latest = certify(context, ledger, organization.id);
        return ok({ latest: work.latest, rollout: { stage: work.stage } });
      }
      if (work.latest === null) throw new ApiFailure(409, "NOT_CERTIFIED", BOOKS_PERIOD_TEXTS.notRun);
      if (STAGES[STAGES.indexOf(work.stage) + 1] !== body.targetStage) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_PERIOD_TEXTS.badStage);
      if (work.latest.status === "FAIL") throw new ApiFailure(409, "NOT_CERTIFIED", BOOKS_PERIOD_TEXTS.blockers);
      if (body.targetStage === "PRODUCTION" && work.latest.status !== "PASS") throw new ApiFailure(409, "NOT_CERTIFIED", BOOKS_PERIOD_TEXTS.needsPass);
      work.stage = body.targetStage;
      return ok({ rollout: { stage: work.stage } });
    },
  },
];

