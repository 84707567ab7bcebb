import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { AFTER_PAINT_LIMIT_MS, afterNextPaint, type PaintHost } from "./after-paint";

/** A page whose frames come when the test draws one. */
function paintedPage(): PaintHost & { draw(): void } {
  const callbacks = new Map<number, () => void>();
  let next = 1;
  return {
    requestAnimationFrame: (callback) => {
      callbacks.set(next, callback);
      return next++;
    },
    cancelAnimationFrame: (handle) => void callbacks.delete(handle),
    draw: () => {
      const due = [...callbacks.values()];
      callbacks.clear();
      for (const callback of due) callback();
    },
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("afterNextPaint", () => {
  it("runs the work in the task after the next frame, not before it nor in the frame itself, and once", async () => {
    const page = paintedPage();
    const work = vi.fn();
    afterNextPaint(work, page);
    await vi.advanceTimersByTimeAsync(100);
    expect(work).not.toHaveBeenCalled();
    page.draw();
    expect(work).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(0);
    expect(work).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(AFTER_PAINT_LIMIT_MS);
    page.draw();
    expect(work).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a page that draws no frame (a hidden window)", paintedPage()],
    ["a host without frames", {} as PaintHost],
  ])("runs the work after the limit on %s", async (_case, host) => {
    const work = vi.fn();
    afterNextPaint(work, host);
    await vi.advanceTimersByTimeAsync(AFTER_PAINT_LIMIT_MS - 1);
    expect(work).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(work).toHaveBeenCalledTimes(1);
  });

  it("runs nothing once cancelled, before or after the frame", async () => {
    const page = paintedPage();
    const early = vi.fn();
    afterNextPaint(early, page)();
    const late = vi.fn();
    const cancelLate = afterNextPaint(late, page);
    page.draw();
    cancelLate();
    await vi.advanceTimersByTimeAsync(AFTER_PAINT_LIMIT_MS);
    expect(early).not.toHaveBeenCalled();
    expect(late).not.toHaveBeenCalled();
  });
});
