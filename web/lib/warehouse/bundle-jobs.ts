// Generating bundle serials on the server: the request, its answers (codes at
// once, or a background job whose status is polled), and the text each
// failure shows. A press of "Generate" carries an idempotency key that its
// retries reuse, so a retry after a time-out answers the batch the server
// already made instead of printing a second set of serials.
import { apiFetchResponse } from "@/lib/api/api-client";
import { API_HEADERS } from "@/lib/contract/server-contract";

export const BUNDLE_JOB_TEXTS = {
  jobStatusFailed: "Could not check label job status",
  jobNoCodes: "Label job finished but no codes were returned",
  jobFailed: "Label generation failed in the background",
  jobStillRunning: "Label generation is still running — check Label history in a minute, then use Reprint last batch.",
  forbidden: "Label print not allowed on this login — enable warehouse print in Staff login access.",
  sessionExpired: "Session expired — log in again, then retry Generate & print.",
  databaseBusy: "The database is busy — wait a few seconds and try Generate again.",
  serverError: "Server error",
  serverErrorTail: (message: string) => `${message} — retry in a moment. If labels were saved, use Reprint last batch.`,
  generateFailed: "Bundle generation failed — check part number and qty, then retry.",
  timedOut: "Request timed out or the server is busy — wait a few seconds, then try again or use Reprint last batch.",
  backgroundStarted: (n: number) => `Generating ${n} labels in the background…`,
  progress: (created: number, requested: number) => `Generating labels… ${created}/${requested}`,
} as const;

export const GENERATE_PATH = "/api/v1/wholesale/bundles/generate";
export const GENERATE_TIMEOUT_MS = 120_000;
export const POLL_LIMIT_MS = 120_000;
export const POLL_REQUEST_TIMEOUT_MS = 25_000;
export const IDEMPOTENCY_HEADER = "Idempotency-Key";

export const printBatchPath = (batchId: string) => `/api/v1/wholesale/bundles/print-batch/${encodeURIComponent(batchId)}`;

/** A server answer as these calls read it: the status, the envelope's data and its error message. */
export interface RawAnswer {
  status: number;
  data: unknown;
  message: string | null;
}

export type RawFetch = (path: string, init: RequestInit & { timeoutMs?: number }) => Promise<RawAnswer>;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The client's headers and time-out, without its error mapping: these calls need the status itself. */
export const fetchRawAnswer: RawFetch = async (path, init) => {
  const response = await apiFetchResponse(path, init);
  let body: unknown = null;
  try {
    body = JSON.parse(await response.text());
  } catch {
    body = null;
  }
  const envelope = isRecord(body) ? body : {};
  const error = isRecord(envelope.error) ? envelope.error : {};
  const message = typeof error.message === "string" && error.message.trim() !== "" ? error.message.trim() : null;
  return { status: response.status, data: envelope.data ?? null, message };
};

function codesOf(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((code): code is string => typeof code === "string" && code.trim() !== "") : [];
}

function countOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

export type JobOutcome = { ok: true; codes: string[] } | { ok: false; message: string };

export interface PollOptions {
  fetchAnswer?: RawFetch;
  onProgress?: (created: number, requested: number) => void;
  limitMs?: number;
  sleep?: (ms: number) => Promise<void>;
  now?: () => number;
}

const realSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Follows a background label job to its end: a busy server (503) slows the
 * polls by a fifth up to 3 s, a running job by 15 % up to 2.5 s, and after
 * the limit the job is left to the history.
 */
export async function pollWarehouseBundlePrintJob(organizationId: string, batchId: string, options: PollOptions = {}): Promise<JobOutcome> {
  const fetchAnswer = options.fetchAnswer ?? fetchRawAnswer;
  const sleep = options.sleep ?? realSleep;
  const now = options.now ?? Date.now;
  const limit = options.limitMs ?? POLL_LIMIT_MS;
  const started = now();
  let delay = 800;
  while (now() - started < limit) {
    let answer: RawAnswer;
    try {
      answer = await fetchAnswer(printBatchPath(batchId), {
        method: "GET",
        headers: { [API_HEADERS.organizationId]: organizationId },
        timeoutMs: POLL_REQUEST_TIMEOUT_MS,
      });
    } catch {
      return { ok: false, message: BUNDLE_JOB_TEXTS.jobStatusFailed };
    }
    if (answer.status === 503) {
      await sleep(delay);
      delay = Math.min(delay * 1.2, 3000);
      continue;
    }
    if (answer.status < 200 || answer.status > 299) return { ok: false, message: answer.message ?? BUNDLE_JOB_TEXTS.jobStatusFailed };
    const data = isRecord(answer.data) ? answer.data : {};
    options.onProgress?.(countOf(data.createdCount), countOf(data.requestedCount));
    if (data.status === "completed") {
      const codes = codesOf(data.codes);
      return codes.length === 0 ? { ok: false, message: BUNDLE_JOB_TEXTS.jobNoCodes } : { ok: true, codes };
    }
    if (data.status === "failed") {
      const error = typeof data.error === "string" ? data.error.trim() : "";
      return { ok: false, message: error || BUNDLE_JOB_TEXTS.jobFailed };
    }
    await sleep(delay);
    delay = Math.min(delay * 1.15, 2500);
  }
  return { ok: false, message: BUNDLE_JOB_TEXTS.jobStillRunning };
}

export interface BundleGenerateRequest {
  inventoryItemId: string;
  genericCode: string;
  qtyPerBundle: number;
  count: number;
  manufacturingDate: string;
  printedForStaffId?: string;
  supplierName?: string;
  supplierId?: string;
}

export type GenerateOutcome =
  | { kind: "codes"; codes: string[] }
  | { kind: "job"; job: string; printBatchId: string }
  /** `retryable`: the server may have saved the batch (5xx, time-out): the history is reloaded and the key kept. */
  | { kind: "error"; message: string; retryable: boolean };

/** The text a refused generate shows. */
export function generateFailureMessage(status: number, serverMessage: string | null): string {
  if (status === 403) return serverMessage ?? BUNDLE_JOB_TEXTS.forbidden;
  if (status === 401) return BUNDLE_JOB_TEXTS.sessionExpired;
  if (status === 503) return serverMessage ?? BUNDLE_JOB_TEXTS.databaseBusy;
  if (status >= 500) return BUNDLE_JOB_TEXTS.serverErrorTail(serverMessage ?? BUNDLE_JOB_TEXTS.serverError);
  return serverMessage ?? BUNDLE_JOB_TEXTS.generateFailed;
}

export async function generateBundles(
  request: BundleGenerateRequest,
  idempotencyKey: string,
  fetchAnswer: RawFetch = fetchRawAnswer,
): Promise<GenerateOutcome> {
  let answer: RawAnswer;
  try {
    answer = await fetchAnswer(GENERATE_PATH, {
      method: "POST",
      headers: { [IDEMPOTENCY_HEADER]: idempotencyKey },
      body: JSON.stringify(request),
      timeoutMs: GENERATE_TIMEOUT_MS,
    });
  } catch {
    // A time-out or a dropped connection: the server may still have saved the batch.
    return { kind: "error", message: BUNDLE_JOB_TEXTS.timedOut, retryable: true };
  }
  if (answer.status >= 200 && answer.status <= 299) {
    const data = isRecord(answer.data) ? answer.data : {};
    if (answer.status === 202 && typeof data.job === "string" && typeof data.printBatchId === "string") {
      return { kind: "job", job: data.job, printBatchId: data.printBatchId };
    }
    return { kind: "codes", codes: codesOf(data.codes) };
  }
  return { kind: "error", message: generateFailureMessage(answer.status, answer.message), retryable: answer.status >= 500 };
}

/**
 * The idempotency key of a press: kept while the same request is retried
 * after an answer that may have saved the batch, new for anything else.
 */
export class GenerateKeyKeeper {
  private kept: { fingerprint: string; key: string } | null = null;

  constructor(private readonly newKey: () => string = () => globalThis.crypto.randomUUID()) {}

  keyFor(request: BundleGenerateRequest): string {
    const fingerprint = JSON.stringify(request);
    if (this.kept?.fingerprint === fingerprint) return this.kept.key;
    this.kept = { fingerprint, key: this.newKey() };
    return this.kept.key;
  }

  /** After an answer: only a retryable failure keeps the key. */
  settle(outcome: GenerateOutcome): void {
    if (outcome.kind !== "error" || !outcome.retryable) this.kept = null;
  }
}
