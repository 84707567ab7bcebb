import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { PrintError, toPrintError } from "./print-errors";
import {
  activePrinterQueueCount,
  enqueuePrinterJob,
  receiptPrintDedupeKey,
  runDeduped,
  runExclusivePrint,
} from "./print-queue";

function deferred<Value = void>() {
  let resolve!: (value: Value) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<Value>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe("toPrintError classes a failure by its text", () => {
  it.each([
    ["Invoice preview not found — refresh and try again", "preview_not_found"],
    ["Desktop print is not available.", "no_transport"],
    ["Print Bridge is not connected. Open Shop → Invoice settings → Direct printers and complete setup on this PC.", "no_transport"],
    ['Could not open printer "Counter" (1001)', "no_printer"],
    ["StartDocPrinter failed (5)", "no_printer"],
    ["TCP connect failed: Connection refused", "send_failed"],
  ])("%s -> %s", (text, code) => {
    for (const thrown of [new Error(text), text]) {
      const error = toPrintError(thrown);
      expect(error).toMatchObject({ name: "PrintError", code, userMessage: text, message: text });
      expect(error.cause).toBe(thrown);
    }
  });

  it("keeps a PrintError and gives a thrown non-error the general text", () => {
    const original = new PrintError("render_failed", "Add at least one item to print");
    expect(toPrintError(original)).toBe(original);
    expect(toPrintError({ odd: true })).toMatchObject({
      code: "no_printer",
      userMessage: "Printing failed. Try again or check printer setup.",
    });
  });
});

describe("receipt de-duplication", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    [{ billNumber: "T-12", totalPaise: "45000", scope: "tax" }, "tax:T-12:45000:original"],
    [{ billNumber: " ", totalPaise: "", duplicateCopy: true }, "receipt:draft:0:duplicate"],
    [{ billNumber: null, totalPaise: 100, clientId: "c-1", scope: "retail" }, "retail:c-1:100:original"],
    [{ billNumber: "T-12", totalPaise: 100, clientId: "c-1" }, "receipt:T-12:100:original"],
  ])("key of %o is %s", (input, key) => {
    expect(receiptPrintDedupeKey(input)).toBe(key);
  });

  it("skips while in flight and for 4 s after a success; a bypass or a later call runs", async () => {
    const key = `bill-${Math.random()}`;
    const gate = deferred<string>();
    const first = runDeduped(key, () => gate.promise);
    expect(await runDeduped(key, async () => "second")).toEqual({ status: "skipped", reason: "in_flight" });
    gate.resolve("printed");
    expect(await first).toEqual({ status: "ran", value: "printed" });

    vi.advanceTimersByTime(3_999);
    expect(await runDeduped(key, async () => "again")).toEqual({ status: "skipped", reason: "dedupe" });
    expect(await runDeduped(key, async () => "forced", { bypassDedupe: true })).toEqual({ status: "ran", value: "forced" });
    vi.advanceTimersByTime(4_000);
    expect(await runDeduped(key, async () => "later")).toEqual({ status: "ran", value: "later" });
  });

  it("a failed run can be retried at once", async () => {
    const key = `bill-${Math.random()}`;
    await expect(runDeduped(key, async () => Promise.reject(new Error("paper out")))).rejects.toThrow("paper out");
    expect(await runDeduped(key, async () => "retried")).toEqual({ status: "ran", value: "retried" });
  });
});

describe("printer queues", () => {
  it("runs one printer's jobs in order, other printers alongside, and a failure blocks nothing", async () => {
    const events: string[] = [];
    const firstGate = deferred();
    const first = enqueuePrinterJob("receipt:Counter:", async () => {
      events.push("counter 1 start");
      await firstGate.promise;
      events.push("counter 1 end");
      throw new Error("paper out");
    });
    const second = enqueuePrinterJob("receipt:Counter:", async () => {
      events.push("counter 2");
      return "second";
    });
    const other = enqueuePrinterJob("label:Labels:", async () => {
      events.push("labels 1");
      return "labels";
    });
    expect(await other).toBe("labels");
    expect(events).toEqual(["counter 1 start", "labels 1"]);

    firstGate.resolve();
    await expect(first).rejects.toThrow("paper out");
    expect(await second).toBe("second");
    expect(events).toEqual(["counter 1 start", "labels 1", "counter 1 end", "counter 2"]);
    await Promise.resolve();
    await Promise.resolve();
    expect(activePrinterQueueCount()).toBe(0);
  });

  it("opens one print dialog at a time", async () => {
    const gate = deferred();
    const order: string[] = [];
    const first = runExclusivePrint(async () => {
      order.push("first open");
      await gate.promise;
      order.push("first closed");
      throw new Error("dialog failed");
    });
    const second = runExclusivePrint(() => {
      order.push("second open");
    });
    await Promise.resolve();
    expect(order).toEqual(["first open"]);
    gate.resolve();
    await expect(first).rejects.toThrow("dialog failed");
    await second;
    expect(order).toEqual(["first open", "first closed", "second open"]);
  });
});
