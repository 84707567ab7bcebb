// "Add to books": what waits for the ledger (shop bills, the month's retail
// summary, approvals) and the failed postings, which are retried or
// dismissed with a reason. Counter bills of a month post as one summary
// journal, and each bill it covers counts as posted so it is never posted
// twice.
import { z } from "zod";

import { FIXTURE_IDS } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import type { Route, RouteContext } from "../router.js";
import { booksControls } from "./books-controls.js";
import { addJournal, ledgerOf, type LedgerLine } from "./books-ledger.js";
import { booksCountsOf, guarded, importUnpostedBills, markSourcePosted, monthRange, saleJournalLines, unpostedSources } from "./books.js";

export const BOOKS_QUEUE_TEXTS = {
  notFound: "Outbox item not found",
  reason: "A dismiss needs a reason of at least 3 characters",
  nothingToSummarise: "No retail bills to summarise for this period",
  summaryNarration: (period: string) => `B2C retail summary ${period}`,
  bridgeFailed: "The shop record could not be posted",
} as const;

export interface BooksOutboxItem {
  id: string;
  kind: string;
  status: "PENDING" | "FAILED" | "DISMISSED" | "POSTED";
  attempts: number;
  createdAt: string;
  lastError: string | null;
  reason: string | null;
}

const outboxes = new WeakMap<object, BooksOutboxItem[]>();

export function booksOutbox(ledger: object): BooksOutboxItem[] {
  let items = outboxes.get(ledger);
  if (!items) {
    items = [];
    outboxes.set(ledger, items);
  }
  return items;
}

function retailSourcesIn(context: RouteContext, organizationId: string, gstPeriod: string) {
  const range = monthRange(gstPeriod);
  return unpostedSources(context.state, organizationId).filter((source) => {
    if (source.kind !== "sale" || source.record.invoiceKind === "TAX") return false;
    const at = Date.parse(source.createdAt);
    return at >= (range.from as number) && at < (range.to as number);
  });
}

/** The summary journal's lines: every bill's lines added up per account and side. */
function summaryLines(sources: ReturnType<typeof retailSourcesIn>): { lines: LedgerLine[]; totalPaise: bigint } | string {
  const sums = new Map<string, { debitPaise: bigint; creditPaise: bigint }>();
  let totalPaise = 0n;
  for (const source of sources) {
    const lines = saleJournalLines(source.record, source.label);
    if (typeof lines === "string") return lines;
    // The first line is the bill's total received (cash, bank or udhaar).
    totalPaise += lines[0]?.debitPaise ?? 0n;
    for (const line of lines) {
      const sum = sums.get(line.code) ?? { debitPaise: 0n, creditPaise: 0n };
      sum.debitPaise += line.debitPaise;
      sum.creditPaise += line.creditPaise;
      sums.set(line.code, sum);
    }
  }
  const lines = [...sums.entries()].map(([code, sum]) => {
    const net = sum.debitPaise - sum.creditPaise;
    return { code, debitPaise: net > 0n ? net : 0n, creditPaise: net < 0n ? -net : 0n };
  });
  return { lines: lines.filter((line) => line.debitPaise !== 0n || line.creditPaise !== 0n), totalPaise };
}

const outboxActionSchema = z.discriminatedUnion("action", [
  z.object({ action: z.literal("retry"), outboxId: z.string().min(1).max(80) }),
  z.object({ action: z.literal("dismiss"), outboxId: z.string().min(1).max(80), reason: z.string().trim().max(500) }),
]);

const QUEUE_PATH = "/api/v1/books/posting-queue";

/** Retry or dismiss one failed posting; any other action is the import of unposted shop bills. */
function postingQueueWrite(context: RouteContext) {
  const body = context.request.body;
  const action = typeof body === "object" && body !== null ? (body as { action?: unknown }).action : undefined;
  if (action !== "retry" && action !== "dismiss") return importUnpostedBills(context);
  const { ledger } = guarded(context, "accounts.journal");
  const parsed = parseBody(outboxActionSchema, body);
  const item = booksOutbox(ledger).find((candidate) => candidate.id === parsed.outboxId);
  if (!item) throw new ApiFailure(404, "NOT_FOUND", BOOKS_QUEUE_TEXTS.notFound);
  if (parsed.action === "dismiss") {
    if (parsed.reason.length < 3) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_QUEUE_TEXTS.reason);
    item.status = "DISMISSED";
    item.reason = parsed.reason;
  } else {
    item.status = "PENDING";
    item.attempts += 1;
    item.lastError = null;
  }
  return ok(item);
}

const b2cSchema = z.object({ gstPeriod: z.string().regex(/^(0[1-9]|1[0-2])\d{4}$/) });

export const booksQueueRoutes: Route[] = [
  { method: "POST", path: QUEUE_PATH, access: "organization", handle: postingQueueWrite },
  {
    method: "GET",
    path: QUEUE_PATH,
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.view");
      // Counted from the running figures the writes keep, not by a walk of the year's bills.
      const unposted = booksCountsOf(context.state, organization.id).unposted;
      const count = (kind: "sale" | "purchase" | "expense") => unposted[kind];
      const outbox = booksOutbox(ledger);
      const view = ({ reason: _reason, ...item }: BooksOutboxItem) => item;
      return ok({
        pendingServerOutbox: outbox.filter((item) => item.status === "PENDING").length,
        failedServerOutbox: outbox.filter((item) => item.status === "FAILED").length,
        unpostedTotal: unposted.sale + unposted.purchase + unposted.expense,
        pendingApprovals: booksControls(ledger).approvals.filter((request) => request.status === "PENDING").length,
        unpostedSources: { unpostedSales: count("sale"), unpostedPurchases: count("purchase"), unpostedExpenses: count("expense") },
        outboxPending: outbox.filter((item) => item.status === "PENDING").map(view),
        outboxFailed: outbox.filter((item) => item.status === "FAILED").map(view),
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/b2c-summary",
    access: "organization",
    handle: (context) => {
      const { organization } = guarded(context, "accounts.view");
      const period = context.request.query.get("period") ?? "";
      const sources = retailSourcesIn(context, organization.id, period);
      const summary = summaryLines(sources);
      return ok({ salesCount: sources.length, totalPaise: typeof summary === "string" ? "0" : summary.totalPaise.toString(), posted: sources.length === 0 });
    },
  },
  {
    method: "POST",
    path: "/api/v1/books/b2c-summary",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.journal");
      const body = parseBody(b2cSchema, context.request.body);
      const sources = retailSourcesIn(context, organization.id, body.gstPeriod);
      if (sources.length === 0) throw new ApiFailure(409, "NOTHING_TO_POST", BOOKS_QUEUE_TEXTS.nothingToSummarise);
      const summary = summaryLines(sources);
      if (typeof summary === "string") throw new ApiFailure(422, "UNPOSTABLE", summary);
      const range = monthRange(body.gstPeriod);
      const latest = Math.max(...sources.map((source) => Date.parse(source.createdAt)).filter(Number.isFinite), range.from as number);
      const journal = addJournal(ledger, { entryDate: new Date(latest).toISOString(), narration: BOOKS_QUEUE_TEXTS.summaryNarration(body.gstPeriod), sourceType: "SALE", sourceId: null, lines: summary.lines });
      for (const source of sources) markSourcePosted(context.state, organization.id, source.key);
      return ok({ journalId: journal.id, salesCount: sources.length, totalPaise: summary.totalPaise.toString() }, 201);
    },
  },
];

const outboxSeedSchema = z.object({ kind: z.string().min(1).max(60), lastError: z.string().max(300).nullable().default(null) });

/** Test hook: a failed posting in the test organisation's outbox. */
export const booksQueueTestRoutes: Route[] = [
  {
    method: "POST",
    path: "/__test/books-outbox",
    access: "public",
    handle: ({ state, request }) => {
      const body = parseBody(outboxSeedSchema, request.body);
      const outbox = booksOutbox(ledgerOf(state.data, FIXTURE_IDS.testTraders));
      const item: BooksOutboxItem = { id: `obx-${outbox.length + 1}`, kind: body.kind, status: "FAILED", attempts: 1, createdAt: new Date(state.now()).toISOString(), lastError: body.lastError, reason: null };
      outbox.push(item);
      return ok(item, 201);
    },
  },
];
