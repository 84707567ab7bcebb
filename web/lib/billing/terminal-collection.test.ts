// Collecting on the card machine against scripted machine statuses, on fake
// timers: when the polls happen, what each outcome says, and that money the
// machine took is never dropped (reused on a second Save, kept across a
// cancel, a time-out and an edit of the bill, carried through a draft).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  billNeedsTerminal,
  TERMINAL_COLLECTION_TEXTS as TEXTS,
  TerminalCollector,
  terminalFailureNotice,
  terminalMemoryFrom,
  terminalSaleFields,
  type TerminalPort,
  type TerminalStatus,
} from "./terminal-collection";

const START = Date.UTC(2026, 0, 5, 6, 30);

/** A server whose requests play the given statuses, one per poll, the last repeating. */
function scriptedMachine(...scripts: TerminalStatus[][]) {
  const requests: Array<{ amountPaise: string; at: number }> = [];
  const polls: Array<{ externalId: string; at: number }> = [];
  const port: TerminalPort = {
    request: vi.fn(async (amountPaise: string) => {
      const index = requests.length;
      requests.push({ amountPaise, at: Date.now() - START });
      return { displayHint: `Tap card for request ${index + 1}`, externalId: `ext-${index + 1}`, txnDate: "2026-01-05", merchantTxnId: `M${index + 1}`, provider: "paytm" };
    }),
    status: vi.fn(async (request) => {
      const script = scripts[Number(request.externalId.slice(4)) - 1] ?? [];
      const seen = polls.filter((poll) => poll.externalId === request.externalId).length;
      polls.push({ externalId: request.externalId, at: Date.now() - START });
      const answer = script[Math.min(seen, script.length - 1)];
      if (!answer) throw new Error("no status scripted");
      return answer;
    }),
  };
  return { port, requests, polls };
}

const inQueue: TerminalStatus = { status: "IN_QUEUE" };
const paidByUpi: TerminalStatus = { status: "COMPLETED", paymentMethod: "UPI", reference: "RRN-4471" };

/** The collection's promise, settled into a plain result so timers can run while it is pending. */
function settle<T>(promise: Promise<T>) {
  const result: { value?: T; error?: Error; done: boolean } = { done: false };
  promise.then(
    (value) => Object.assign(result, { value, done: true }),
    (error: Error) => Object.assign(result, { error, done: true }),
  );
  return result;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
});
afterEach(() => {
  vi.useRealTimers();
});

describe("collecting a payment", () => {
  it("pushes the amount once and polls at 3 s and 13 s until the machine completes, with the machine's method", async () => {
    const machine = scriptedMachine([inQueue, paidByUpi]);
    const collector = new TerminalCollector(machine.port);
    const hints: string[] = [];
    collector.subscribe(() => hints.push(`${collector.getState().phase}: ${collector.getState().hint}`));

    const result = settle(collector.collectTerminalPayment(125_050, "CARD", true));
    await vi.advanceTimersByTimeAsync(13_000);

    expect(result.error).toBeUndefined();
    expect(machine.requests).toEqual([{ amountPaise: "125050", at: 0 }]);
    expect(machine.polls.map((poll) => poll.at)).toEqual([3_000, 13_000]);
    const completed = result.value!;
    expect(terminalSaleFields(completed)).toEqual({
      paymentMethod: "UPI",
      terminalPayment: { provider: "paytm", externalId: "ext-1", merchantTxnId: "M1", reference: "RRN-4471" },
    });
    expect(hints).toEqual(
      expect.arrayContaining([
        `requesting: ${TEXTS.sendingHint}`,
        "polling: Tap card for request 1",
        `polling: Tap card for request 1${TEXTS.waitingSuffix}`,
      ]),
    );
    expect(collector.getState()).toMatchObject({ phase: "idle", busy: false, memory: { completed, open: null } });
  });

  it("says the machine is processing for any status other than waiting in the queue", async () => {
    const machine = scriptedMachine([{ status: "PENDING" }, paidByUpi]);
    const collector = new TerminalCollector(machine.port);
    void collector.collectTerminalPayment(500, "UPI", true);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(collector.getState().hint).toBe(`Tap card for request 1${TEXTS.processingSuffix}`);
    await vi.advanceTimersByTimeAsync(10_000);
  });

  it.each([
    ["FAILED with a message", { status: "FAILED", message: "Card declined by issuer" }, "Card declined by issuer"],
    ["EXPIRED without one", { status: "EXPIRED" }, "Payment expired"],
    ["CANCELLED on the machine", { status: "CANCELLED", message: " " }, "Payment cancelled"],
  ])("fails on %s and forgets the request", async (_name, answer, message) => {
    const machine = scriptedMachine([inQueue, answer]);
    const collector = new TerminalCollector(machine.port);
    const result = settle(collector.collectTerminalPayment(9_900, "CARD", true));
    await vi.advanceTimersByTimeAsync(13_000);
    expect(result.error?.message).toBe(message);
    expect(collector.getState().memory).toEqual({ completed: null, open: null });
  });

  it.each([
    ["no ready machine", 500, "CARD", false, TEXTS.notConfigured],
    ["cash", 500, "CASH", true, TEXTS.wrongMethod],
    ["a split or credit method", 500, "CREDIT", true, TEXTS.wrongMethod],
    ["nothing to collect", 0, "UPI", true, TEXTS.invalidAmount],
    ["a fraction of a paisa", 10.5, "UPI", true, TEXTS.invalidAmount],
  ])("refuses %s without calling the server", async (_name, amount, method, ready, message) => {
    const machine = scriptedMachine([paidByUpi]);
    await expect(new TerminalCollector(machine.port).collectTerminalPayment(amount, method, ready)).rejects.toThrow(message);
    expect(machine.port.request).not.toHaveBeenCalled();
  });

  it.each([
    [new Error("Card declined by issuer"), "Card declined by issuer"],
    [new Error("  "), null],
    [undefined, null],
  ])("heads a failure with the fixed text and adds the error's own (%s)", (error, description) => {
    expect(terminalFailureNotice(error)).toEqual({ title: "Card machine payment failed", description });
  });

  it("asks for the machine only for an unsplit Card or UPI bill with an amount due", () => {
    const cases: Array<[Parameters<typeof billNeedsTerminal>[0], boolean]> = [
      [{ ready: true, split: false, method: "UPI", amountDuePaise: 100 }, true],
      [{ ready: false, split: false, method: "CARD", amountDuePaise: 100 }, false],
      [{ ready: true, split: true, method: "CARD", amountDuePaise: 100 }, false],
      [{ ready: true, split: false, method: "CASH", amountDuePaise: 100 }, false],
      [{ ready: true, split: false, method: "CARD", amountDuePaise: 0 }, false],
    ];
    expect(cases.map(([input]) => billNeedsTerminal(input))).toEqual(cases.map(([, expected]) => expected));
  });
});

describe("a time-out", () => {
  it("gives up after 36 polls (353 s of waiting), and the retry asks about that request before pushing again", async () => {
    const machine = scriptedMachine([inQueue, ...Array<TerminalStatus>(36).fill(inQueue), paidByUpi]);
    const collector = new TerminalCollector(machine.port);

    const first = settle(collector.collectTerminalPayment(40_000, "UPI", true));
    await vi.advanceTimersByTimeAsync(353_000);
    expect(first.error?.message).toBe("Payment timed out — check the machine or try again");
    expect(machine.polls).toHaveLength(36);
    expect(machine.polls.at(-1)?.at).toBe(353_000);
    expect(collector.getState().memory.open?.request.externalId).toBe("ext-1");

    // The customer pays on the machine meanwhile: the retry finds it on its first look.
    const retry = settle(collector.collectTerminalPayment(40_000, "UPI", true));
    await vi.advanceTimersByTimeAsync(3_000);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(retry.value?.terminalPayment.externalId).toBe("ext-1");
    expect(machine.requests).toHaveLength(1);
  });

  it("polls on an earlier request still waiting for the same amount instead of pushing a second one", async () => {
    const machine = scriptedMachine([inQueue, inQueue, inQueue, paidByUpi]);
    const collector = new TerminalCollector(machine.port);
    const first = settle(collector.collectTerminalPayment(40_000, "UPI", true));
    await vi.advanceTimersByTimeAsync(3_000);
    collector.cancelCollect();
    await vi.advanceTimersByTimeAsync(0);
    expect(first.error?.message).toBe(`${TEXTS.cancelled}${TEXTS.checkMachineSuffix}`);

    const retry = settle(collector.collectTerminalPayment(40_000, "UPI", true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(retry.value?.terminalPayment.reference).toBe("RRN-4471");
    expect(machine.requests).toHaveLength(1);
  });

  it("refuses a new amount while an earlier request for another amount still waits, and pushes it once that one ended", async () => {
    const machine = scriptedMachine([inQueue, inQueue, inQueue, { status: "CANCELLED", message: "Cancelled on terminal" }], [paidByUpi]);
    const collector = new TerminalCollector(machine.port);
    const first = settle(collector.collectTerminalPayment(40_000, "UPI", true));
    await vi.advanceTimersByTimeAsync(3_000);
    collector.cancelCollect();
    await vi.advanceTimersByTimeAsync(0);
    expect(first.error?.message).toBe(`${TEXTS.cancelled}${TEXTS.checkMachineSuffix}`);

    // The bill changed: the first request may still be paid on the machine, so nothing new goes out.
    const changed = settle(collector.collectTerminalPayment(45_000, "UPI", true));
    await vi.advanceTimersByTimeAsync(0);
    expect(changed.error).toMatchObject({ kind: "earlier-waiting" });
    expect(changed.error?.message).toContain("₹400 by UPI");
    expect(machine.requests).toHaveLength(1);
    expect(collector.getState().memory.open?.request.externalId).toBe("ext-1");

    // Cancelled on the machine: the new amount is pushed.
    const again = settle(collector.collectTerminalPayment(45_000, "UPI", true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(again.value?.terminalPayment.externalId).toBe("ext-2");
    expect(machine.requests.map((request) => request.amountPaise)).toEqual(["40000", "45000"]);
  });

  it("drops an earlier request the machine declined and pushes a fresh one", async () => {
    const machine = scriptedMachine([inQueue, { status: "FAILED", message: "Timed out on terminal" }], [paidByUpi]);
    const collector = new TerminalCollector(machine.port);
    const first = settle(collector.collectTerminalPayment(40_000, "UPI", true));
    await vi.advanceTimersByTimeAsync(3_000);
    collector.cancelCollect();
    await vi.advanceTimersByTimeAsync(0);
    expect(first.error?.message).toBe(TEXTS.cancelled);

    const retry = settle(collector.collectTerminalPayment(40_000, "UPI", true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(retry.value?.terminalPayment.externalId).toBe("ext-2");
    expect(machine.requests).toHaveLength(2);
  });

  it("keeps a request whose poll lost the connection, so the retry asks about it first", async () => {
    const machine = scriptedMachine([inQueue, paidByUpi]);
    const collector = new TerminalCollector(machine.port);
    vi.mocked(machine.port.status).mockRejectedValueOnce(new Error("Network request failed"));
    const first = settle(collector.collectTerminalPayment(2_000, "CARD", true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(first.error?.message).toBe("Network request failed");

    const retry = settle(collector.collectTerminalPayment(2_000, "CARD", true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(retry.value?.terminalPayment.externalId).toBe("ext-1");
    expect(machine.requests).toHaveLength(1);
  });
});

describe("a cancel", () => {
  it("closes the overlay at once and, during the 10 s wait, ends with one last poll and no payment", async () => {
    const machine = scriptedMachine([inQueue]);
    const collector = new TerminalCollector(machine.port);
    const result = settle(collector.collectTerminalPayment(7_500, "CARD", true));
    await vi.advanceTimersByTimeAsync(8_000);
    expect(machine.polls).toHaveLength(1);

    collector.cancelCollect();
    expect(collector.getState().phase).toBe("idle");
    expect(collector.getState().busy).toBe(true);
    await vi.advanceTimersByTimeAsync(0);

    expect(result.error?.message).toMatch(/^Payment collection cancelled/);
    expect(result.error?.message).toBe(`${TEXTS.cancelled}${TEXTS.checkMachineSuffix}`);
    expect(machine.polls.map((poll) => poll.at)).toEqual([3_000, 8_000]);
    expect(collector.getState()).toMatchObject({ busy: false, memory: { completed: null } });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(machine.polls).toHaveLength(2);
  });

  it("pushes no new amount when cancelled while asking about an earlier request", async () => {
    const machine = scriptedMachine([inQueue]);
    const collector = new TerminalCollector(machine.port);
    vi.mocked(machine.port.status).mockRejectedValueOnce(new Error("Network request failed"));
    const first = settle(collector.collectTerminalPayment(2_000, "CARD", true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(first.error?.message).toBe("Network request failed");

    let answerEarlier: (status: TerminalStatus) => void = () => {};
    vi.mocked(machine.port.status).mockImplementationOnce(() => new Promise((resolve) => (answerEarlier = resolve)));
    const retry = settle(collector.collectTerminalPayment(2_500, "CARD", true));
    await vi.advanceTimersByTimeAsync(0);
    collector.cancelCollect();
    answerEarlier({ status: "EXPIRED" });
    await vi.advanceTimersByTimeAsync(0);
    expect(retry.error?.message).toBe(TEXTS.cancelled);
    expect(machine.requests).toHaveLength(1);
    expect(collector.getState().phase).toBe("idle");
  });

  it("keeps the payment when the machine completed it as the cashier cancelled, and a second Save reuses it", async () => {
    const machine = scriptedMachine([inQueue, paidByUpi]);
    const collector = new TerminalCollector(machine.port);
    const result = settle(collector.collectTerminalPayment(7_500, "UPI", true));
    await vi.advanceTimersByTimeAsync(5_000);
    collector.cancelCollect();
    await vi.advanceTimersByTimeAsync(0);

    expect(result.error?.message).toBe(TEXTS.keptAfterCancel);
    expect(collector.getState().memory.completed?.terminalPayment.reference).toBe("RRN-4471");
    await expect(collector.collectTerminalPayment(7_500, "UPI", true)).resolves.toMatchObject({ amountPaise: 7_500, paymentMethod: "UPI" });
    expect(machine.requests).toHaveLength(1);
  });
});

describe("a completed payment stays with the bill", () => {
  async function collected(amountPaise = 30_000, method = "CARD") {
    const machine = scriptedMachine([paidByUpi], [paidByUpi]);
    const collector = new TerminalCollector(machine.port);
    const result = settle(collector.collectTerminalPayment(amountPaise, method, true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(result.value).toBeDefined();
    return { machine, collector };
  }

  it("reuses it for a second Save of the same amount and method, even while the first is settling", async () => {
    const machine = scriptedMachine([inQueue, paidByUpi]);
    const collector = new TerminalCollector(machine.port);
    const first = collector.collectTerminalPayment(30_000, "CARD", true);
    expect(collector.collectTerminalPayment(30_000, "CARD", true)).toBe(first);
    await vi.advanceTimersByTimeAsync(13_000);
    await expect(collector.collectTerminalPayment(30_000, "CARD", true)).resolves.toEqual(await first);
    expect(machine.requests).toHaveLength(1);
  });

  it.each([
    ["the bill total changed", 31_000, "CARD"],
    ["the method changed", 30_000, "UPI"],
  ])("pushes nothing new when %s until the cashier confirms the reversal", async (_name, amount, method) => {
    const { machine, collector } = await collected();
    const refused = collector.collectTerminalPayment(amount, method, true);
    await expect(refused).rejects.toMatchObject({ kind: "collected-differs" });
    await expect(refused).rejects.toThrow("Paid on card machine: ₹300 by UPI · ref RRN-4471.");
    expect(machine.requests).toHaveLength(1);

    collector.confirmReversed();
    const fresh = settle(collector.collectTerminalPayment(amount, method, true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(fresh.value?.terminalPayment.externalId).toBe("ext-2");
    expect(machine.requests.map((request) => request.amountPaise)).toEqual(["30000", String(amount)]);
  });

  it("is carried by the bill draft as plain data and taken back into a new editor", async () => {
    const { collector } = await collected();
    const draft = JSON.parse(JSON.stringify(collector.getState().memory)) as unknown;
    const machine = scriptedMachine([paidByUpi]);
    const restored = new TerminalCollector(machine.port, terminalMemoryFrom(draft));
    await expect(restored.collectTerminalPayment(30_000, "CARD", true)).resolves.toMatchObject({ paymentMethod: "UPI" });
    await expect(restored.collectTerminalPayment(12_000, "CARD", true)).rejects.toMatchObject({ kind: "collected-differs" });
    expect(machine.port.request).not.toHaveBeenCalled();
  });

  it("reads a malformed draft as nothing remembered", () => {
    for (const raw of [null, "x", { completed: { amountPaise: "300", method: "CARD" } }, { open: { amountPaise: 5, method: "CASH", request: {} } }]) {
      expect(terminalMemoryFrom(raw)).toEqual({ completed: null, open: null });
    }
  });

  it("is forgotten once the bill is saved", async () => {
    const { machine, collector } = await collected();
    collector.forget();
    const next = settle(collector.collectTerminalPayment(30_000, "CARD", true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(next.value?.terminalPayment.externalId).toBe("ext-2");
    expect(machine.requests).toHaveLength(2);
  });
});
