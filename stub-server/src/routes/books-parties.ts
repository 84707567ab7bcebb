// The books' party ledgers: every "AP:<name>" (supplier) and "AR:<name>"
// (customer) account the journals use is a party, its bills are the journals
// that raised it (credits to a supplier, debits to a customer) and a payment
// against a bill posts a journal and settles the bill. A payment carries the
// id of its attempt: the same id again answers the first allocation and
// posts nothing more, so a double click or a retry records one payment.
import { createHash } from "node:crypto";

import { z } from "zod";

import { ApiFailure, ok, parseBody } from "../http.js";
import type { Route, RouteContext } from "../router.js";
import { booksControls, type BooksPartyRecord } from "./books-controls.js";
import { addJournal, inEntryOrder, type BooksLedgerState, type Journal } from "./books-ledger.js";
import { guarded } from "./books.js";

export const BOOKS_PARTY_TEXTS = {
  partyNotFound: "Party not found",
  itemNotFound: "Bill not found for this party",
  overpaid: "The amount is more than the bill's balance",
  badRole: "role must be SUPPLIER or CUSTOMER",
  paymentNarration: (bill: string) => `Payment against ${bill}`,
} as const;

type Role = "SUPPLIER" | "CUSTOMER";

interface PartyAccount {
  id: string;
  code: string;
  role: Role;
  displayName: string;
}

const PARTY_CODE = /^(AR|AP):(.+)$/;

/** A stable UUID for a party account of an organisation. */
function partyIdOf(organizationId: string, code: string): string {
  const hex = createHash("sha256").update(`${organizationId}|${code}`).digest("hex");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-4${hex.slice(13, 16)}-8${hex.slice(17, 20)}-${hex.slice(20, 32)}`;
}

function partiesOf(ledger: BooksLedgerState, organizationId: string): PartyAccount[] {
  const byCode = new Map<string, PartyAccount>();
  for (const journal of ledger.journals) {
    for (const line of journal.lines) {
      const match = PARTY_CODE.exec(line.code);
      if (!match || byCode.has(line.code)) continue;
      byCode.set(line.code, { id: partyIdOf(organizationId, line.code), code: line.code, role: match[1] === "AP" ? "SUPPLIER" : "CUSTOMER", displayName: (match[2] ?? "").trim() });
    }
  }
  return [...byCode.values()].sort((a, b) => a.displayName.localeCompare(b.displayName));
}

function partyOf(context: RouteContext, ledger: BooksLedgerState, organizationId: string): PartyAccount {
  const party = partiesOf(ledger, organizationId).find((candidate) => candidate.id === context.params.id);
  if (!party) throw new ApiFailure(404, "NOT_FOUND", BOOKS_PARTY_TEXTS.partyNotFound);
  return party;
}

function recordOf(ledger: BooksLedgerState, party: PartyAccount): BooksPartyRecord {
  const controls = booksControls(ledger);
  let record = controls.parties.get(party.id);
  if (!record) {
    record = { id: party.id, code: party.code, gstin: null, pan: null, defaultTdsSectionCode: null, defaultTcsSectionCode: null, tdsExempt: false, tcsExempt: false };
    controls.parties.set(party.id, record);
  }
  return record;
}

/** The amount on the party's side of its nature: credits for a supplier, debits for a customer. */
const natureAmount = (role: Role, debit: bigint, credit: bigint) => (role === "SUPPLIER" ? credit - debit : debit - credit);

interface OpenItem {
  id: string;
  documentDate: string;
  billLabel: string;
  amountPaise: bigint;
  balancePaise: bigint;
}

function openItemsOf(ledger: BooksLedgerState, party: PartyAccount): OpenItem[] {
  const settled = booksControls(ledger).settled;
  const items: OpenItem[] = [];
  for (const journal of ledger.journals) {
    if (journal.sourceType === "PAYMENT" || journal.sourceType === "CLOSING") continue;
    const raised = journal.lines.filter((line) => line.code === party.code).reduce((sum, line) => sum + natureAmount(party.role, line.debitPaise, line.creditPaise), 0n);
    if (raised <= 0n) continue;
    items.push({ id: journal.id, documentDate: journal.entryDate, billLabel: journal.narration, amountPaise: raised, balancePaise: raised - (settled.get(journal.id) ?? 0n) });
  }
  return items;
}

const itemStatus = (item: OpenItem) => (item.balancePaise <= 0n ? "PAID" : item.balancePaise < item.amountPaise ? "PARTIAL" : "OPEN");

function ledgerLinesOf(ledger: BooksLedgerState, party: PartyAccount) {
  let balance = 0n;
  const journals: Journal[] = inEntryOrder([...ledger.journals]);
  const lines = [];
  for (const journal of journals) {
    for (const [index, line] of journal.lines.entries()) {
      if (line.code !== party.code) continue;
      balance += natureAmount(party.role, line.debitPaise, line.creditPaise);
      lines.push({
        id: `${journal.id}:${index}`,
        date: journal.entryDate,
        narration: journal.narration,
        sourceType: journal.sourceType,
        voucherType: journal.sourceType === "PAYMENT" ? "Payment" : "Journal",
        voucherNumber: journal.id,
        debitPaise: line.debitPaise.toString(),
        creditPaise: line.creditPaise.toString(),
        balancePaise: balance.toString(),
      });
    }
  }
  return { lines, balance };
}

const DAY_MS = 86_400_000;

function summaryRow(ledger: BooksLedgerState, party: PartyAccount, now: number) {
  const open = openItemsOf(ledger, party).filter((item) => item.balancePaise > 0n);
  const oldest = open.reduce((first, item) => Math.min(first, Date.parse(item.documentDate)), Number.POSITIVE_INFINITY);
  return {
    partyId: party.id,
    displayName: party.displayName,
    gstin: recordOf(ledger, party).gstin,
    balancePaise: ledgerLinesOf(ledger, party).balance.toString(),
    overdueDays: Number.isFinite(oldest) ? Math.max(0, Math.floor((now - oldest) / DAY_MS) - 30) : 0,
    openItemCount: open.length,
  };
}

const allocateSchema = z.object({
  openItemId: z.string().min(1).max(80),
  amountPaise: z.string().regex(/^\d{1,15}$/),
  settlementSourceType: z.string().min(1).max(40),
  settlementSourceId: z.string().trim().min(1).max(200),
});

const partyPatchSchema = z.object({
  pan: z
    .string()
    .trim()
    .toUpperCase()
    .regex(/^[A-Z]{5}\d{4}[A-Z]$/)
    .nullable()
    .optional(),
  defaultTdsSectionCode: z.string().trim().min(1).max(20).nullable().optional(),
  defaultTcsSectionCode: z.string().trim().min(1).max(20).nullable().optional(),
  tdsExempt: z.boolean().optional(),
  tcsExempt: z.boolean().optional(),
});

export const booksPartyRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/accounting/parties/ledger-summary",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.view");
      const role = context.request.query.get("role") ?? "SUPPLIER";
      if (role !== "SUPPLIER" && role !== "CUSTOMER") throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_PARTY_TEXTS.badRole);
      const now = context.state.now();
      return ok(partiesOf(ledger, organization.id).filter((party) => party.role === role).map((party) => summaryRow(ledger, party, now)));
    },
  },
  {
    method: "GET",
    path: "/api/v1/accounting/parties/:id/ledger",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.view");
      const party = partyOf(context, ledger, organization.id);
      const record = recordOf(ledger, party);
      const { lines, balance } = ledgerLinesOf(ledger, party);
      return ok({
        party: { id: party.id, displayName: party.displayName, role: party.role, gstin: record.gstin },
        defaults: { pan: record.pan, defaultTdsSectionCode: record.defaultTdsSectionCode, defaultTcsSectionCode: record.defaultTcsSectionCode, tdsExempt: record.tdsExempt, tcsExempt: record.tcsExempt },
        accountCode: party.code,
        balancePaise: balance.toString(),
        openingBalancePaise: "0",
        openItems: openItemsOf(ledger, party).map((item) => ({
          id: item.id,
          documentDate: item.documentDate,
          billLabel: item.billLabel,
          amountPaise: item.amountPaise.toString(),
          balancePaise: item.balancePaise.toString(),
          status: itemStatus(item),
        })),
        lines,
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/accounting/parties/:id/allocate",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.journal");
      const body = parseBody(allocateSchema, context.request.body);
      const controls = booksControls(ledger);
      const first = controls.settlements.get(body.settlementSourceId);
      if (first !== undefined) return ok(first);
      const party = partyOf(context, ledger, organization.id);
      const item = openItemsOf(ledger, party).find((candidate) => candidate.id === body.openItemId);
      if (!item) throw new ApiFailure(404, "NOT_FOUND", BOOKS_PARTY_TEXTS.itemNotFound);
      const amount = BigInt(body.amountPaise);
      if (amount <= 0n || amount > item.balancePaise) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_PARTY_TEXTS.overpaid);
      const lines =
        party.role === "SUPPLIER"
          ? [
              { code: party.code, debitPaise: amount, creditPaise: 0n },
              { code: "CASH", debitPaise: 0n, creditPaise: amount },
            ]
          : [
              { code: "CASH", debitPaise: amount, creditPaise: 0n },
              { code: party.code, debitPaise: 0n, creditPaise: amount },
            ];
      const journal = addJournal(ledger, {
        entryDate: new Date(context.state.now()).toISOString(),
        narration: BOOKS_PARTY_TEXTS.paymentNarration(item.billLabel),
        sourceType: "PAYMENT",
        sourceId: body.settlementSourceId,
        lines,
      });
      controls.settled.set(item.id, (controls.settled.get(item.id) ?? 0n) + amount);
      const answer = { allocationId: journal.id, openItemId: item.id, amountPaise: amount.toString(), balancePaise: (item.balancePaise - amount).toString(), settlementSourceId: body.settlementSourceId };
      controls.settlements.set(body.settlementSourceId, answer);
      return ok(answer, 201);
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/accounting/parties/:id",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.tds");
      const body = parseBody(partyPatchSchema, context.request.body);
      const record = recordOf(ledger, partyOf(context, ledger, organization.id));
      if (body.pan !== undefined) record.pan = body.pan;
      if (body.defaultTdsSectionCode !== undefined) record.defaultTdsSectionCode = body.defaultTdsSectionCode?.toUpperCase() ?? null;
      if (body.defaultTcsSectionCode !== undefined) record.defaultTcsSectionCode = body.defaultTcsSectionCode?.toUpperCase() ?? null;
      if (body.tdsExempt !== undefined) record.tdsExempt = body.tdsExempt;
      if (body.tcsExempt !== undefined) record.tcsExempt = body.tcsExempt;
      return ok(record);
    },
  },
];
