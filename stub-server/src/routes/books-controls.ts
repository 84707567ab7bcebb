// The books' controls kept beside each organisation's ledger: month locks,
// the maker-checker policy and its waiting journals, the party records and
// the payments already recorded against bills. Keyed by the ledger itself, so
// a reset of the stub starts them afresh with it.
import { ApiFailure } from "../http.js";

/** A journal line in paise (the ledger's own shape, repeated so the ledger can import this module). */
export interface ControlledLine {
  code: string;
  debitPaise: bigint;
  creditPaise: bigint;
}

/** Any organisation's ledger: the controls only need its identity. */
type LedgerKey = object;

export type LockKind = "SOFT" | "HARD";

export interface ApprovalRequest {
  id: string;
  requestType: "MANUAL_JOURNAL";
  status: "PENDING" | "APPROVED" | "REJECTED";
  amountPaise: bigint;
  createdAt: string;
  makerRole: string;
  makerUserId: string;
  narration: string;
  entryDate: string;
  lines: ControlledLine[];
  note: string | null;
  journalId: string | null;
}

export interface BooksPartyRecord {
  id: string;
  code: string;
  gstin: string | null;
  pan: string | null;
  defaultTdsSectionCode: string | null;
  defaultTcsSectionCode: string | null;
  tdsExempt: boolean;
  tcsExempt: boolean;
}

export interface BooksControls {
  locks: Map<string, LockKind>;
  makerChecker: { enabled: boolean; journalThresholdPaise: bigint; allowSelfApprove: boolean };
  approvals: ApprovalRequest[];
  parties: Map<string, BooksPartyRecord>;
  /** Paise settled per open item (the bill's journal id). */
  settled: Map<string, bigint>;
  /** The first answer per settlement source id, so a repeated payment records nothing new. */
  settlements: Map<string, unknown>;
  nextId: number;
}

const controlsOf = new WeakMap<LedgerKey, BooksControls>();

export function booksControls(ledger: LedgerKey): BooksControls {
  let controls = controlsOf.get(ledger);
  if (!controls) {
    controls = {
      locks: new Map(),
      makerChecker: { enabled: false, journalThresholdPaise: 5_000_000n, allowSelfApprove: false },
      approvals: [],
      parties: new Map(),
      settled: new Map(),
      settlements: new Map(),
      nextId: 1,
    };
    controlsOf.set(ledger, controls);
  }
  return controls;
}

const IST_OFFSET_MS = 330 * 60_000;

/** "2026-11" for an instant, in IST. */
export function monthKeyOf(epochMs: number): string {
  const local = new Date(epochMs + IST_OFFSET_MS);
  return `${local.getUTCFullYear()}-${String(local.getUTCMonth() + 1).padStart(2, "0")}`;
}

/** A hard-locked month takes no journal dated in it. */
export function refuseIfHardLocked(ledger: LedgerKey, entryDate: string): void {
  const key = monthKeyOf(Date.parse(entryDate));
  if (booksControls(ledger).locks.get(key) === "HARD") throw new ApiFailure(409, "PERIOD_LOCKED", `The period ${key} is hard-locked`);
}

/**
 * Maker-checker: a manual journal above the threshold waits for an approver
 * when its maker may not approve it himself: he lacks "accounts.approve", or
 * the policy is on and self-approval is off. Answers the waiting request, or
 * null when the journal may post now.
 */
export function holdForApproval(
  ledger: LedgerKey,
  entry: { narration: string; entryDate: string; lines: ControlledLine[] },
  maker: { userId: string; role: string; mayApprove: boolean },
  nowIso: string,
): ApprovalRequest | null {
  const controls = booksControls(ledger);
  const policy = controls.makerChecker;
  const amount = entry.lines.reduce((sum, line) => sum + line.debitPaise, 0n);
  if (amount <= policy.journalThresholdPaise) return null;
  if (maker.mayApprove && (!policy.enabled || policy.allowSelfApprove)) return null;
  const request: ApprovalRequest = {
    id: `apr-${String(controls.nextId++).padStart(6, "0")}`,
    requestType: "MANUAL_JOURNAL",
    status: "PENDING",
    amountPaise: amount,
    createdAt: nowIso,
    makerRole: maker.role,
    makerUserId: maker.userId,
    narration: entry.narration,
    entryDate: entry.entryDate,
    lines: entry.lines,
    note: null,
    journalId: null,
  };
  controls.approvals.push(request);
  return request;
}
