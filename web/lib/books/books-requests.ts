// What the ledger, setup and tax sections send: rupee boxes turned into paise
// texts (never through float sums), the typed codes cleaned, and every
// refusal decided here before any request leaves.
import { rupeesToPaise } from "../money/money";

export const BOOKS_REQUEST_TEXTS = {
  selectBill: "Select a bill",
  validAmount: "Enter a valid amount",
  hsnDigits: "Enter 4–8 digits (numbers only).",
  tdsBase: "Enter a valid base amount in rupees",
  certificateNo: "Certificate number required",
  certificateAmount: "Enter valid certificate amount",
  dismissReason: "Give a reason of at least 3 characters",
  rejectNote: "Give a reason of at least 3 characters",
  manualPayment: "MANUAL_PAYMENT",
} as const;

const DECIMAL = /^(\d+(\.\d*)?|\.\d+)$/;

/** A rupee box as paise text when it holds a number above 0 ("150.25" -> "15025"); null otherwise. */
export function positivePaiseText(text: string): string | null {
  const cleaned = text.replace(/,/g, "").trim();
  if (!DECIMAL.test(cleaned)) return null;
  const paise = rupeesToPaise(cleaned);
  return paise > 0n ? paise.toString() : null;
}

export interface AllocationRequest {
  openItemId: string;
  amountPaise: string;
  settlementSourceType: typeof BOOKS_REQUEST_TEXTS.manualPayment;
  settlementSourceId: string;
}

/**
 * A payment against a bill. The source id names this attempt: the caller
 * keeps it while the payment is retried, so the server records it once.
 */
export function allocationRequest(openItemId: string, amountText: string, settlementSourceId: string): AllocationRequest | { error: string } {
  if (openItemId.trim() === "") return { error: BOOKS_REQUEST_TEXTS.selectBill };
  const amountPaise = positivePaiseText(amountText);
  if (amountPaise === null) return { error: BOOKS_REQUEST_TEXTS.validAmount };
  return { openItemId, amountPaise, settlementSourceType: BOOKS_REQUEST_TEXTS.manualPayment, settlementSourceId };
}

export const newSettlementSourceId = (nowMs: number) => `manual:${nowMs}`;

/** The digits of a typed HSN/SAC code when there are 4 to 8 of them ("6109-10" -> "610910"). */
export function cleanHsnCode(text: string): string | null {
  const digits = text.replace(/\D/g, "");
  return digits.length >= 4 && digits.length <= 8 ? digits : null;
}

/** The e-way distance in km: a non-number (blank included) sends the default 50. */
export function ewayDistanceKm(text: string): number {
  const value = Number(text.trim());
  return text.trim() !== "" && Number.isFinite(value) ? value : 50;
}

/** The e-way threshold in rupees: a non-number sends 50000. */
export function ewayThresholdRupees(text: string): number {
  const value = Number(text.trim());
  return text.trim() !== "" && Number.isFinite(value) ? value : 50_000;
}

export const vehicleNumber = (text: string): string | null => (text.trim() === "" ? null : text.trim().toUpperCase());

export interface TdsRecordRequest {
  action: "record";
  sectionCode: string;
  basePaise: string;
  eventDate: string;
  postJournal: true;
  narration?: string;
}

export function tdsRecordRequest(sectionCode: string, baseText: string, narration: string, now: Date): TdsRecordRequest | { error: string } {
  const basePaise = positivePaiseText(baseText);
  if (basePaise === null) return { error: BOOKS_REQUEST_TEXTS.tdsBase };
  const note = narration.trim();
  return { action: "record", sectionCode: sectionCode.trim(), basePaise, eventDate: now.toISOString(), postJournal: true, ...(note !== "" ? { narration: note } : {}) };
}

export interface CertificateRequest {
  action: "certificate";
  sectionCode: string;
  certificateNo: string;
  formType: "16A";
  periodKey: string;
  amountPaise: string;
  issuedAt: string;
}

export function certificateRequest(sectionCode: string, certificateNo: string, amountText: string, periodKey: string, now: Date): CertificateRequest | { error: string } {
  const number = certificateNo.trim();
  if (number === "") return { error: BOOKS_REQUEST_TEXTS.certificateNo };
  const amountPaise = positivePaiseText(amountText);
  if (amountPaise === null) return { error: BOOKS_REQUEST_TEXTS.certificateAmount };
  return { action: "certificate", sectionCode: sectionCode.trim(), certificateNo: number, formType: "16A", periodKey, amountPaise, issuedAt: now.toISOString() };
}

export interface MakerCheckerPolicy {
  enabled: boolean;
  allowSelfApprove: boolean;
  journalThresholdPaise: string;
}

/** The policy as saved: the threshold box in whole rupees to paise text; a non-number is refused. */
export function makerCheckerRequest(enabled: boolean, allowSelfApprove: boolean, thresholdText: string): MakerCheckerPolicy | { error: string } {
  const cleaned = thresholdText.replace(/,/g, "").trim();
  if (!/^\d+$/.test(cleaned)) return { error: BOOKS_REQUEST_TEXTS.validAmount };
  return { enabled, allowSelfApprove, journalThresholdPaise: rupeesToPaise(cleaned).toString() };
}

/** Reasons and notes that must say something: at least 3 characters once trimmed. */
export const reasonIsEnough = (text: string) => text.trim().length >= 3;

export interface HsnRowRef {
  entityType: string;
  entityId: string;
  hsnSac: string | null;
  suggestion: { code: string; description?: string; confidence?: number } | null;
}

export interface HsnDecision {
  action: "decision";
  entityType: string;
  entityId: string;
  decisionAction: "ACCEPT" | "REJECT" | "CHANGE";
  previousCode: string | null;
  newCode?: string;
  suggestedCode: string | null;
  confidence: number | null;
  reason: string;
}

export const HSN_REASONS = {
  CHANGE: "User entered HSN/SAC manually",
  ACCEPT: "User confirmed HSN/SAC suggestion",
  REJECT: "User declined HSN/SAC suggestion",
} as const;

/** The decision sent for a row: the typed code (cleaned) for CHANGE, the suggestion for ACCEPT, none for REJECT. */
export function hsnDecision(row: HsnRowRef, decisionAction: HsnDecision["decisionAction"], typed = ""): HsnDecision | { error: string } {
  const base = {
    action: "decision" as const,
    entityType: row.entityType,
    entityId: row.entityId,
    decisionAction,
    previousCode: row.hsnSac,
    suggestedCode: row.suggestion?.code ?? null,
    confidence: row.suggestion?.confidence ?? null,
    reason: HSN_REASONS[decisionAction],
  };
  if (decisionAction === "REJECT") return base;
  const code = decisionAction === "CHANGE" ? cleanHsnCode(typed) : (row.suggestion?.code ?? null);
  if (code === null) return { error: BOOKS_REQUEST_TEXTS.hsnDigits };
  return { ...base, newCode: code };
}

/** A line of the e-invoice list: sandbox IRNs are marked, never shown as legal ones. */
export function einvoiceLine(entry: { shopSale?: { billNumber?: string | null } | null; status: string; irn?: string | null; errorMessage?: string | null; provider?: string | null }): string {
  const sandbox = entry.provider === "SANDBOX" || entry.provider === "GSP_STUB";
  const parts = [`${entry.shopSale?.billNumber || "Sale"} · ${entry.status}`];
  if (entry.irn) parts.push(`${entry.irn.slice(0, 16)}…${sandbox ? " (sandbox)" : ""}`);
  if (entry.status === "PENDING" && entry.errorMessage) parts.push(entry.errorMessage);
  return parts.join(" · ");
}

/** A line of the IRP attempt log, sandbox attempts marked. */
export function attemptLine(entry: { operation: string; provider: string; status: string; errorMessage?: string | null }, time: string): string {
  const provider = entry.provider === "SANDBOX" ? "Sandbox" : entry.provider === "GSP_STUB" ? "GSP test connection (sandbox)" : entry.provider;
  return `${entry.operation} · ${provider} · ${entry.status}${entry.errorMessage ? ` — ${entry.errorMessage}` : ""} · ${time}`;
}

/** The e-invoice tools' chosen bill: its number as found, else the sale's first 8 characters. */
export function foundBillLine(sale: { id: string; billNumber: string | null } | null, texts: { foundBill: (label: string) => string; findFirst: string }): string {
  return sale ? texts.foundBill(sale.billNumber || sale.id.slice(0, 8)) : texts.findFirst;
}
