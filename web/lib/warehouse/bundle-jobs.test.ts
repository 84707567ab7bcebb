import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { generateBundles, generateFailureMessage, GenerateKeyKeeper, pollWarehouseBundlePrintJob, type RawAnswer, type RawFetch } from "./bundle-jobs";

/** A status endpoint answering from a script; the last answer repeats. */
function scripted(answers: RawAnswer[]): RawFetch {
  let calls = 0;
  return async () => {
    calls += 1;
    return answers[Math.min(calls - 1, answers.length - 1)] as RawAnswer;
  };
}

const busy: RawAnswer = { status: 503, data: null, message: "busy" };
const running: RawAnswer = { status: 200, data: { status: "running", requestedCount: 40, createdCount: 10, codes: [] }, message: null };

describe("polling a label job", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  /** The waits between polls, read off the fake clock. */
  async function waitsOf(fetcher: RawFetch, polls: number): Promise<number[]> {
    const sleeps: number[] = [];
    const sleep = (ms: number) => {
      sleeps.push(Math.round(ms));
      return new Promise<void>((resolve) => setTimeout(resolve, ms));
    };
    const outcome = pollWarehouseBundlePrintJob("org", "pb", { fetchAnswer: fetcher, sleep, now: () => Date.now() });
    for (let index = 0; index < polls; index += 1) await vi.advanceTimersByTimeAsync(3000);
    void outcome;
    return sleeps.slice(0, polls);
  }

  it("backs off by a fifth on a busy server and by 15 % while running, up to their caps", async () => {
    expect(await waitsOf(scripted([busy, busy, busy, running]), 4)).toEqual([800, 960, 1152, 1382]);
    const runningWaits = await waitsOf(scripted([running]), 12);
    expect(runningWaits.slice(0, 3)).toEqual([800, 920, 1058]);
    expect(Math.max(...runningWaits)).toBe(2500);
    expect(await waitsOf(scripted([busy]), 14).then((waits) => Math.max(...waits))).toBe(3000);
  });

  it("gives the job to the history after 120 s", async () => {
    const outcome = pollWarehouseBundlePrintJob("org", "pb", { fetchAnswer: scripted([running]), now: () => Date.now() });
    await vi.advanceTimersByTimeAsync(121_000);
    await expect(outcome).resolves.toEqual({ ok: false, message: "Label generation is still running — check Label history in a minute, then use Reprint last batch." });
  });

  it("reports progress and finishes with the codes", async () => {
    const progress: Array<[number, number]> = [];
    const done: RawAnswer = { status: 200, data: { status: "completed", requestedCount: 40, createdCount: 40, codes: ["10001", "10002"] }, message: null };
    const outcome = pollWarehouseBundlePrintJob("org", "pb", { fetchAnswer: scripted([running, done]), onProgress: (created, requested) => progress.push([created, requested]) });
    await vi.advanceTimersByTimeAsync(1000);
    await expect(outcome).resolves.toEqual({ ok: true, codes: ["10001", "10002"] });
    expect(progress).toEqual([
      [10, 40],
      [40, 40],
    ]);
  });

  it.each([
    [{ status: 200, data: { status: "completed", codes: [] }, message: null }, "Label job finished but no codes were returned"],
    [{ status: 200, data: { status: "failed", error: "  Out of serials  " }, message: null }, "Out of serials"],
    [{ status: 200, data: { status: "failed", error: "" }, message: null }, "Label generation failed in the background"],
    [{ status: 404, data: null, message: "Print batch not found" }, "Print batch not found"],
    [{ status: 500, data: null, message: null }, "Could not check label job status"],
  ])("fails on %o", async (answer, message) => {
    await expect(pollWarehouseBundlePrintJob("org", "pb", { fetchAnswer: scripted([answer]) })).resolves.toEqual({ ok: false, message });
  });

  it("sends the organisation header", async () => {
    const seen: Array<RequestInit & { timeoutMs?: number }> = [];
    const fetcher: RawFetch = async (_path, init) => {
      seen.push(init);
      return { status: 200, data: { status: "completed", codes: ["1"] }, message: null };
    };
    await pollWarehouseBundlePrintJob("org-7", "pb", { fetchAnswer: fetcher });
    expect(seen[0]?.headers).toEqual({ "X-Organization-Id": "org-7" });
    expect(seen[0]?.timeoutMs).toBe(25_000);
  });
});

describe("generating", () => {
  const request = { inventoryItemId: "i", genericCode: "BP-10", qtyPerBundle: 10, count: 3, manufacturingDate: "2026-12-14" };

  it.each([
    [403, null, "Label print not allowed on this login — enable warehouse print in Staff login access."],
    [403, "No print role", "No print role"],
    [401, "x", "Session expired — log in again, then retry Generate & print."],
    [503, null, "The database is busy — wait a few seconds and try Generate again."],
    [500, null, "Server error — retry in a moment. If labels were saved, use Reprint last batch."],
    [502, "Gateway down", "Gateway down — retry in a moment. If labels were saved, use Reprint last batch."],
    [400, null, "Bundle generation failed — check part number and qty, then retry."],
  ])("status %s with %s reads %s", (status, message, text) => {
    expect(generateFailureMessage(status, message)).toBe(text);
  });

  it("tells codes, a job, a time-out and a refusal apart", async () => {
    const answer = (raw: RawAnswer): RawFetch => async () => raw;
    await expect(generateBundles(request, "k", answer({ status: 200, data: { codes: ["1", "2"] }, message: null }))).resolves.toEqual({ kind: "codes", codes: ["1", "2"] });
    await expect(generateBundles(request, "k", answer({ status: 202, data: { job: "j", printBatchId: "pb" }, message: null }))).resolves.toEqual({ kind: "job", job: "j", printBatchId: "pb" });
    await expect(generateBundles(request, "k", async () => Promise.reject(new Error("timed out")))).resolves.toMatchObject({ kind: "error", retryable: true });
    await expect(generateBundles(request, "k", answer({ status: 400, data: null, message: "Bad qty" }))).resolves.toEqual({ kind: "error", message: "Bad qty", retryable: false });
  });

  it("keeps the press's key for a retry of the same request only after a retryable failure", () => {
    let next = 0;
    const keeper = new GenerateKeyKeeper(() => `key-${++next}`);
    const first = keeper.keyFor(request);
    keeper.settle({ kind: "error", message: "t", retryable: true });
    expect(keeper.keyFor(request)).toBe(first);
    keeper.settle({ kind: "codes", codes: ["1"] });
    expect(keeper.keyFor(request)).not.toBe(first);
    const third = keeper.keyFor({ ...request, count: 4 });
    expect(third).toBe("key-3");
  });
});
