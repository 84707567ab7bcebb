// Ordering and de-duplication of print work on the page's one event loop:
// one chain per printer so two jobs never interleave their bytes on a
// printer, one chain for the browser's print dialog, and a short memory of
// receipts so a double click or a save handler plus a manual reprint prints
// the bill once.

export const RECEIPT_DEDUPE_MS = 4_000;

export type DedupedRun<Value> =
  | { status: "ran"; value: Value }
  | { status: "skipped"; reason: "in_flight" | "dedupe" };

export interface RunDedupedOptions {
  dedupeMs?: number;
  bypassDedupe?: boolean;
}

const inFlightKeys = new Set<string>();
const completedAt = new Map<string, number>();

/**
 * Runs `task` unless a run of the same key is in flight, or (without
 * `bypassDedupe`) one completed within `dedupeMs`. Only a successful run is
 * remembered, so a failed print can be retried at once.
 */
export async function runDeduped<Value>(
  key: string,
  task: () => Promise<Value>,
  { dedupeMs = RECEIPT_DEDUPE_MS, bypassDedupe = false }: RunDedupedOptions = {},
): Promise<DedupedRun<Value>> {
  if (inFlightKeys.has(key)) return { status: "skipped", reason: "in_flight" };
  const last = completedAt.get(key);
  if (!bypassDedupe && last !== undefined && Date.now() - last < dedupeMs) return { status: "skipped", reason: "dedupe" };
  inFlightKeys.add(key);
  try {
    const value = await task();
    completedAt.set(key, Date.now());
    return { status: "ran", value };
  } finally {
    inFlightKeys.delete(key);
  }
}

export interface ReceiptDedupeKeyInput {
  billNumber?: string | null;
  totalPaise?: string | number | bigint | null;
  duplicateCopy?: boolean;
  scope?: string;
  /** The bill's own id before it has a number: two unsaved bills never share a key. */
  clientId?: string | null;
}

function blankToNull(value: string | number | bigint | null | undefined): string | null {
  if (value === null || value === undefined) return null;
  const text = String(value).trim();
  return text === "" ? null : text;
}

export function receiptPrintDedupeKey({
  billNumber,
  totalPaise,
  duplicateCopy = false,
  scope,
  clientId,
}: ReceiptDedupeKeyInput): string {
  const number = blankToNull(billNumber) ?? blankToNull(clientId) ?? "draft";
  const total = blankToNull(totalPaise) ?? "0";
  return `${blankToNull(scope) ?? "receipt"}:${number}:${total}:${duplicateCopy ? "duplicate" : "original"}`;
}

// ---------------------------------------------------------------------------
// Per-printer queues

const printerChains = new Map<string, Promise<unknown>>();

/** The queue key of a printer: "<kind>:<printerName>:<host>", absent parts empty. */
export function printerQueueKey(kind: string, printerName?: string | null, host?: string | null): string {
  return `${kind}:${printerName ?? ""}:${host ?? ""}`;
}

/**
 * Runs `job` after every earlier job of the same printer has settled. A
 * failure reaches only its own caller; the chain goes on. The key is dropped
 * once its last job settles, so the map never grows with old printers.
 */
export function enqueuePrinterJob<Value>(key: string, job: () => Promise<Value>): Promise<Value> {
  const previous = printerChains.get(key) ?? Promise.resolve();
  const run = previous.then(job, job);
  const tail = run.then(
    () => undefined,
    () => undefined,
  );
  printerChains.set(key, tail);
  void tail.then(() => {
    if (printerChains.get(key) === tail) printerChains.delete(key);
  });
  return run;
}

/** How many printers have work waiting or running (for tests and diagnostics). */
export function activePrinterQueueCount(): number {
  return printerChains.size;
}

// ---------------------------------------------------------------------------
// The browser's print dialog

let dialogChain: Promise<unknown> = Promise.resolve();

/** Only one print dialog at a time: each waits for the earlier one to settle. */
export function runExclusivePrint<Value>(task: () => Value | Promise<Value>): Promise<Value> {
  const run = dialogChain.then(task, task);
  dialogChain = run.then(
    () => undefined,
    () => undefined,
  );
  return run;
}

// ---------------------------------------------------------------------------
// The page's one off-screen capture root

let captureChain: Promise<unknown> = Promise.resolve();

/**
 * One bill at a time in the off-screen capture root: receipts for two
 * printers, or a silent PDF beside a thermal receipt, would otherwise render
 * into the same root, and one could capture (or remove) the other's bill.
 */
export function runExclusiveCapture<Value>(task: () => Value | Promise<Value>): Promise<Value> {
  const run = captureChain.then(task, task);
  captureChain = run.then(
    () => undefined,
    () => undefined,
  );
  return run;
}
