// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { PaintHost } from "./after-paint";
import { useAfterFirstPaint } from "./use-after-first-paint";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const frames: Array<() => void> = [];
const host: PaintHost = { requestAnimationFrame: (callback) => frames.push(callback), cancelAnimationFrame: () => undefined };

function Frame() {
  return useAfterFirstPaint(host) ? <dialog>palette</dialog> : <main>content</main>;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("what waits for the first paint", () => {
  it("is left out of the page's first picture and comes in the task after it", () => {
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(<Frame />));
    expect(container.innerHTML).toBe("<main>content</main>");
    act(() => frames.splice(0).forEach((frame) => frame()));
    expect(container.innerHTML).toBe("<main>content</main>");
    act(() => vi.advanceTimersByTime(0));
    expect(container.innerHTML).toBe("<dialog>palette</dialog>");
    act(() => root.unmount());
  });
});
