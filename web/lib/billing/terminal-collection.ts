// Collecting a Card or UPI payment on the shop's card machine before the bill
// is saved: the server pushes the amount to the machine, and we poll the
// server until the machine reports an outcome.
//
// Money taken on the machine must never be lost track of. A completed
// collection therefore stays with the bill (and in its draft) until the bill
// is saved or the cashier says it was reversed on the machine; a request that
// was cancelled, timed out or lost its connection stays remembered too, and
// the next attempt asks about it before pushing another amount.
import { recordOf } from "@/lib/money/loose-numbers";
import { formatPaise, rupeesToPaise } from "@/lib/money/money";

export const TERMINAL_COLLECTION_TEXTS = {
  overlayTitle: "Waiting for card machine…",
  sendingHint: "Sending amount to card machine…",
  cancel: "Cancel",
  waitingSuffix: " — waiting on machine…",
  processingSuffix: " — processing…",
  notConfigured: "Configure a card machine in Invoice Settings first",
  wrongMethod: "Select Card or UPI to collect on the machine",
  invalidAmount: "The amount to collect must be above ₹0",
  cancelled: "Payment collection cancelled",
  checkMachineSuffix: " — check the machine before collecting again",
  timedOut: "Payment timed out — check the machine or try again",
  failedFallback: "Card machine payment failed",
  keptAfterCancel: "The card machine took the payment before the cancel — it is kept with this bill. Save again to finish the bill.",
  collectedTitle: "Paid on card machine",
  reverseFirst: "The bill changed after this payment. Reverse it on the machine, then confirm, before a new amount is sent.",
  confirmReversed: "I reversed it on the machine",
  earlierWaitingTitle: "Still waiting on card machine",
  cancelEarlierFirst: "Cancel it on the machine, or let the customer finish it, before a new amount is sent.",
} as const;

/** Polls of one request at most; the first after FIRST_POLL_DELAY_MS, each later one after POLL_INTERVAL_MS. */
export const TERMINAL_MAX_POLLS = 36;
export const TERMINAL_FIRST_POLL_DELAY_MS = 3_000;
export const TERMINAL_POLL_INTERVAL_MS = 10_000;

export const TERMINAL_METHODS = ["CARD", "UPI"] as const;
export type TerminalMethod = (typeof TERMINAL_METHODS)[number];

/** Attached to a sale that was paid on the machine. */
export interface TerminalPayment {
  provider: string;
  externalId: string;
  merchantTxnId: string;
  reference: string;
}

/** The server's answer to pushing an amount: what identifies the request when polling. */
export interface TerminalRequestHandle {
  displayHint: string;
  externalId: string;
  txnDate: string;
  merchantTxnId: string;
  provider: string;
}

export interface TerminalStatus {
  status: string;
  paymentMethod?: string | null;
  reference?: string | null;
  message?: string | null;
}

/** A payment the machine reported completed. Plain data, so a bill draft can store it. */
export interface CompletedTerminalCollection {
  amountPaise: number;
  /** The method chosen on the bill when the amount was pushed; with the amount, the key for reuse. */
  method: TerminalMethod;
  /** The method as the machine took it; the sale is saved with this one. */
  paymentMethod: TerminalMethod;
  terminalPayment: TerminalPayment;
}

/** A request pushed to the machine whose outcome is not known yet. */
export interface OpenTerminalRequest {
  amountPaise: number;
  method: TerminalMethod;
  request: TerminalRequestHandle;
}

/** What a bill remembers about its card-machine payment; plain data for the bill draft. */
export interface TerminalCollectionMemory {
  completed: CompletedTerminalCollection | null;
  open: OpenTerminalRequest | null;
}

export const EMPTY_TERMINAL_MEMORY: TerminalCollectionMemory = Object.freeze({ completed: null, open: null });

/** The server calls the collection makes; the page wires them to the API. */
export interface TerminalPort {
  request(amountPaise: string): Promise<TerminalRequestHandle>;
  status(request: Pick<TerminalRequestHandle, "externalId" | "txnDate" | "merchantTxnId">): Promise<TerminalStatus>;
}

export type TerminalFailureKind =
  | "not-configured"
  | "wrong-method"
  | "invalid-amount"
  | "collected-differs"
  | "earlier-waiting"
  | "cancelled"
  | "kept-after-cancel"
  | "timed-out"
  | "failed";

export class TerminalCollectionError extends Error {
  constructor(
    readonly kind: TerminalFailureKind,
    message: string,
  ) {
    super(message);
    this.name = "TerminalCollectionError";
  }
}

export type TerminalPhase = "idle" | "requesting" | "polling";

export interface TerminalCollectionState {
  /** The overlay shows while this is not "idle". */
  phase: TerminalPhase;
  hint: string;
  /** A collection is still settling, possibly after the overlay closed on Cancel; checkout waits. */
  busy: boolean;
  memory: TerminalCollectionMemory;
}

// ---------------------------------------------------------------------------
// Decisions

export function isTerminalMethod(method: unknown): method is TerminalMethod {
  return method === "CARD" || method === "UPI";
}

/** Whether saving this bill goes through the machine first. */
export function billNeedsTerminal(input: { ready: boolean; split: boolean; method: string; amountDuePaise: number }): boolean {
  return input.ready && !input.split && isTerminalMethod(input.method) && input.amountDuePaise > 0;
}

/** The amount pushed to the machine for a bill total in rupees, through the money layer's one rounding. */
export function terminalAmountPaise(totalRupees: number): number {
  return Number(rupeesToPaise(totalRupees));
}

/** What checkout shows when the collection failed: the fixed heading, and the error's own text when it has one. */
export function terminalFailureNotice(error: unknown): { title: string; description: string | null } {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return { title: TERMINAL_COLLECTION_TEXTS.failedFallback, description: message.trim() === "" ? null : message };
}

/** The collected payment on the bill in words, e.g. "₹1,250 by UPI · ref 4471". */
export function collectedPaymentText(completed: CompletedTerminalCollection): string {
  const reference = completed.terminalPayment.reference.trim();
  return `${formatPaise(completed.amountPaise)} by ${completed.paymentMethod}${reference === "" ? "" : ` · ref ${reference}`}`;
}

/** A completed payment for another amount or method than the bill now asks for. */
export function collectedPaymentDiffers(memory: TerminalCollectionMemory, amountPaise: number, method: string): boolean {
  const { completed } = memory;
  return completed !== null && (completed.amountPaise !== amountPaise || completed.method !== method);
}

/** The sale fields of a collected payment. */
export function terminalSaleFields(completed: CompletedTerminalCollection): { paymentMethod: TerminalMethod; terminalPayment: TerminalPayment } {
  return { paymentMethod: completed.paymentMethod, terminalPayment: { ...completed.terminalPayment } };
}

type StatusOutcome =
  | { kind: "completed"; paymentMethod: string | null; reference: string }
  | { kind: "failed"; message: string }
  | { kind: "pending"; hint: string };

const FAILED_STATUSES: ReadonlySet<string> = new Set(["FAILED", "EXPIRED", "CANCELLED"]);

function textOf(value: string | null | undefined): string {
  return typeof value === "string" ? value : "";
}

function classifyStatus(answer: TerminalStatus, displayHint: string): StatusOutcome {
  const status = answer.status;
  if (status === "COMPLETED") {
    return { kind: "completed", paymentMethod: answer.paymentMethod ?? null, reference: textOf(answer.reference) };
  }
  if (FAILED_STATUSES.has(status)) {
    const message = textOf(answer.message).trim();
    return { kind: "failed", message: message === "" ? `Payment ${status.toLowerCase()}` : message };
  }
  const suffix = status === "IN_QUEUE" ? TERMINAL_COLLECTION_TEXTS.waitingSuffix : TERMINAL_COLLECTION_TEXTS.processingSuffix;
  return { kind: "pending", hint: `${displayHint}${suffix}` };
}

function completedOf(open: OpenTerminalRequest, outcome: { paymentMethod: string | null; reference: string }): CompletedTerminalCollection {
  const paymentMethod = isTerminalMethod(outcome.paymentMethod) ? outcome.paymentMethod : open.method;
  return {
    amountPaise: open.amountPaise,
    method: open.method,
    paymentMethod,
    terminalPayment: {
      provider: open.request.provider,
      externalId: open.request.externalId,
      merchantTxnId: open.request.merchantTxnId,
      reference: outcome.reference,
    },
  };
}

function collectedDiffersError(completed: CompletedTerminalCollection): TerminalCollectionError {
  return new TerminalCollectionError(
    "collected-differs",
    `${TERMINAL_COLLECTION_TEXTS.collectedTitle}: ${collectedPaymentText(completed)}. ${TERMINAL_COLLECTION_TEXTS.reverseFirst}`,
  );
}

function stringField(record: Record<string, unknown>, key: string): string | null {
  return typeof record[key] === "string" ? (record[key] as string) : null;
}

function amountOf(value: unknown): number | null {
  return typeof value === "number" && Number.isSafeInteger(value) && value > 0 ? value : null;
}

function completedFrom(raw: unknown): CompletedTerminalCollection | null {
  const record = recordOf(raw);
  const payment = recordOf(record?.terminalPayment);
  if (!record || !payment) return null;
  const amountPaise = amountOf(record.amountPaise);
  const fields = ["provider", "externalId", "merchantTxnId", "reference"].map((key) => stringField(payment, key));
  const [provider, externalId, merchantTxnId, reference] = fields;
  if (amountPaise === null || !isTerminalMethod(record.method) || !isTerminalMethod(record.paymentMethod)) return null;
  if (provider === null || !externalId || merchantTxnId === null || reference === null) return null;
  return { amountPaise, method: record.method, paymentMethod: record.paymentMethod, terminalPayment: { provider, externalId, merchantTxnId, reference } };
}

function openFrom(raw: unknown): OpenTerminalRequest | null {
  const record = recordOf(raw);
  const request = recordOf(record?.request);
  if (!record || !request) return null;
  const amountPaise = amountOf(record.amountPaise);
  const [displayHint, externalId, txnDate, merchantTxnId, provider] = ["displayHint", "externalId", "txnDate", "merchantTxnId", "provider"].map(
    (key) => stringField(request, key),
  );
  if (amountPaise === null || !isTerminalMethod(record.method) || !externalId) return null;
  if (displayHint === null || txnDate === null || merchantTxnId === null || provider === null) return null;
  return { amountPaise, method: record.method, request: { displayHint, externalId, txnDate, merchantTxnId, provider } };
}

/** The memory read back from a stored draft; anything malformed reads as nothing remembered. */
export function terminalMemoryFrom(raw: unknown): TerminalCollectionMemory {
  const record = recordOf(raw);
  return { completed: completedFrom(record?.completed), open: openFrom(record?.open) };
}

// ---------------------------------------------------------------------------
// The collector of one bill editor

type Listener = () => void;

type EarlierRequest = { kind: "none" } | { kind: "paid"; completed: CompletedTerminalCollection } | { kind: "waiting"; open: OpenTerminalRequest };

/** A wait that ends early when the cancel wakes it. */
interface Wait {
  promise: Promise<void>;
  wake(): void;
}

function waitFor(ms: number): Wait {
  let wake = () => {};
  const promise = new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, ms);
    wake = () => {
      clearTimeout(timer);
      resolve();
    };
  });
  return { promise, wake };
}

export class TerminalCollector {
  private state: TerminalCollectionState;
  private readonly listeners = new Set<Listener>();
  private running: { amountPaise: number; method: TerminalMethod; promise: Promise<CompletedTerminalCollection> } | null = null;
  private cancelled = false;
  private wait: Wait | null = null;

  constructor(
    private readonly port: TerminalPort,
    memory: TerminalCollectionMemory = EMPTY_TERMINAL_MEMORY,
  ) {
    this.state = { phase: "idle", hint: "", busy: false, memory: terminalMemoryFrom(memory) };
  }

  getState = (): TerminalCollectionState => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /**
   * Collects the amount on the machine, or answers the payment already
   * collected for this amount and method. Rejects with a
   * TerminalCollectionError (or the server's error) when nothing was collected.
   */
  collectTerminalPayment = (amountPaise: number, method: string, ready: boolean): Promise<CompletedTerminalCollection> => {
    if (!ready) return Promise.reject(new TerminalCollectionError("not-configured", TERMINAL_COLLECTION_TEXTS.notConfigured));
    if (!isTerminalMethod(method)) return Promise.reject(new TerminalCollectionError("wrong-method", TERMINAL_COLLECTION_TEXTS.wrongMethod));
    if (amountOf(amountPaise) === null) {
      return Promise.reject(new TerminalCollectionError("invalid-amount", TERMINAL_COLLECTION_TEXTS.invalidAmount));
    }
    if (this.running) {
      // A second Save while the first still settles never pushes a second amount.
      if (this.running.amountPaise === amountPaise && this.running.method === method) return this.running.promise;
      return Promise.reject(new TerminalCollectionError("failed", TERMINAL_COLLECTION_TEXTS.failedFallback));
    }
    const { completed } = this.state.memory;
    if (completed) {
      if (!collectedPaymentDiffers(this.state.memory, amountPaise, method)) return Promise.resolve(completed);
      return Promise.reject(collectedDiffersError(completed));
    }
    const promise = this.run(amountPaise, method).finally(() => {
      this.running = null;
      this.wait = null;
      this.update({ phase: "idle", hint: "", busy: false });
    });
    this.running = { amountPaise, method, promise };
    return promise;
  };

  /** Closes the overlay at once; the collection asks the machine one last time and then ends. */
  cancelCollect = (): void => {
    if (!this.running) return;
    this.cancelled = true;
    this.wait?.wake();
    this.update({ phase: "idle", hint: "" });
  };

  /** The cashier reversed the collected payment on the machine: it no longer belongs to the bill. */
  confirmReversed = (): void => {
    this.update({ memory: { ...this.state.memory, completed: null } });
  };

  /** The bill was saved (or voided): nothing of its payment is remembered any more. */
  forget = (): void => {
    this.update({ memory: EMPTY_TERMINAL_MEMORY });
  };

  /** Takes over the memory of a restored draft. */
  restore = (memory: unknown): void => {
    if (this.running) return;
    this.update({ memory: terminalMemoryFrom(memory) });
  };

  private update(patch: Partial<TerminalCollectionState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  private remember(memory: Partial<TerminalCollectionMemory>): void {
    this.update({ memory: { ...this.state.memory, ...memory } });
  }

  private async run(amountPaise: number, method: TerminalMethod): Promise<CompletedTerminalCollection> {
    this.cancelled = false;
    this.update({ phase: "requesting", hint: TERMINAL_COLLECTION_TEXTS.sendingHint, busy: true });

    const earlier = await this.settleEarlierRequest(amountPaise, method);
    if (earlier.kind === "paid") return earlier.completed;
    let open = earlier.kind === "waiting" ? earlier.open : null;
    // Cancelled while asking about the earlier request: nothing new goes to the machine.
    if (this.cancelled && !open) throw new TerminalCollectionError("cancelled", TERMINAL_COLLECTION_TEXTS.cancelled);
    if (!open) {
      const request = await this.port.request(String(amountPaise));
      open = { amountPaise, method, request: { ...request } };
      this.remember({ open });
    }
    if (this.cancelled) return this.endCancelled(open);
    this.update({ phase: "polling", hint: open.request.displayHint || TERMINAL_COLLECTION_TEXTS.sendingHint });

    for (let poll = 1; poll <= TERMINAL_MAX_POLLS; poll += 1) {
      if (this.cancelled) return this.endCancelled(open);
      this.wait = waitFor(poll === 1 ? TERMINAL_FIRST_POLL_DELAY_MS : TERMINAL_POLL_INTERVAL_MS);
      await this.wait.promise;
      this.wait = null;
      if (this.cancelled) return this.endCancelled(open);
      const outcome = classifyStatus(await this.port.status(open.request), open.request.displayHint);
      if (outcome.kind === "completed") return this.complete(open, outcome);
      if (outcome.kind === "failed") {
        this.remember({ open: null });
        throw new TerminalCollectionError("failed", outcome.message);
      }
      if (!this.cancelled) this.update({ hint: outcome.hint });
    }
    // The request stays remembered: the customer may still pay on the machine.
    throw new TerminalCollectionError("timed-out", TERMINAL_COLLECTION_TEXTS.timedOut);
  }

  /**
   * An earlier request whose outcome never arrived (cancelled, timed out, lost
   * connection) may have been paid since. Ask once: a completed one is kept;
   * one still waiting for this same amount and method is polled on instead of
   * pushing the amount again, and one waiting for another amount or method
   * refuses the new amount until it has ended; anything else is dropped.
   */
  private async settleEarlierRequest(amountPaise: number, method: TerminalMethod): Promise<EarlierRequest> {
    const earlier = this.state.memory.open;
    if (!earlier) return { kind: "none" };
    const outcome = classifyStatus(await this.port.status(earlier.request), earlier.request.displayHint);
    if (outcome.kind === "completed") {
      const completed = this.keep(earlier, outcome);
      if (collectedPaymentDiffers(this.state.memory, amountPaise, method)) throw collectedDiffersError(completed);
      return { kind: "paid", completed };
    }
    if (outcome.kind === "pending") {
      if (earlier.amountPaise === amountPaise && earlier.method === method) return { kind: "waiting", open: earlier };
      // The customer may still pay that amount: a second request beside it could charge them twice.
      throw new TerminalCollectionError(
        "earlier-waiting",
        `${TERMINAL_COLLECTION_TEXTS.earlierWaitingTitle}: ${formatPaise(earlier.amountPaise)} by ${earlier.method}. ${TERMINAL_COLLECTION_TEXTS.cancelEarlierFirst}`,
      );
    }
    this.remember({ open: null });
    return { kind: "none" };
  }

  private keep(open: OpenTerminalRequest, outcome: { paymentMethod: string | null; reference: string }): CompletedTerminalCollection {
    const completed = completedOf(open, outcome);
    this.remember({ completed, open: null });
    return completed;
  }

  private complete(open: OpenTerminalRequest, outcome: { paymentMethod: string | null; reference: string }): CompletedTerminalCollection {
    const completed = this.keep(open, outcome);
    if (this.cancelled) throw new TerminalCollectionError("kept-after-cancel", TERMINAL_COLLECTION_TEXTS.keptAfterCancel);
    return completed;
  }

  /** After a cancel one last status decides whether money was taken. */
  private async endCancelled(open: OpenTerminalRequest): Promise<never> {
    let answer: TerminalStatus;
    try {
      answer = await this.port.status(open.request);
    } catch {
      throw new TerminalCollectionError("cancelled", `${TERMINAL_COLLECTION_TEXTS.cancelled}${TERMINAL_COLLECTION_TEXTS.checkMachineSuffix}`);
    }
    const outcome = classifyStatus(answer, open.request.displayHint);
    if (outcome.kind === "completed") {
      this.keep(open, outcome);
      throw new TerminalCollectionError("kept-after-cancel", TERMINAL_COLLECTION_TEXTS.keptAfterCancel);
    }
    if (outcome.kind === "failed") {
      this.remember({ open: null });
      throw new TerminalCollectionError("cancelled", TERMINAL_COLLECTION_TEXTS.cancelled);
    }
    throw new TerminalCollectionError("cancelled", `${TERMINAL_COLLECTION_TEXTS.cancelled}${TERMINAL_COLLECTION_TEXTS.checkMachineSuffix}`);
  }
}
