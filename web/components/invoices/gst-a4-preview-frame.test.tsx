// @vitest-environment jsdom
// The GST A4 preview is fitted to its page when its bill changes and when its
// panel's size does; the size observer's word that nothing moved since the
// last fit (its first word always says so) fits nothing again, each fit being
// a long run of layout reads.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const fills = vi.hoisted(() => ({ count: 0 }));
vi.mock("@/lib/invoices/gst-a4-page-fill", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/lib/invoices/gst-a4-page-fill")>();
  return {
    ...actual,
    fillGstA4Page: (container: HTMLElement) => {
      fills.count += 1;
      return actual.fillGstA4Page(container);
    },
  };
});

const { GstA4PreviewFrame } = await import("./gst-a4-preview-frame");

let observed: () => void = () => undefined;
let frames: FrameRequestCallback[] = [];

beforeEach(() => {
  fills.count = 0;
  frames = [];
  vi.stubGlobal(
    "ResizeObserver",
    class {
      constructor(callback: () => void) {
        observed = callback;
      }
      observe() {}
      disconnect() {}
    },
  );
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => undefined);
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe("the GST A4 preview frame", () => {
  it("fits the page as its bill comes and on the next frame, not again for the observer's first word, and again when the panel's size changes", async () => {
    const panel = document.createElement("div");
    document.body.appendChild(panel);
    const root = createRoot(panel);
    await act(async () => root.render(<GstA4PreviewFrame html="<div class='gst-a4-invoice-root'></div>" />));
    expect(fills.count).toBe(1);
    await act(async () => frames.splice(0).forEach((frame) => frame(0)));
    expect(fills.count).toBe(2);

    await act(async () => observed());
    expect(fills.count).toBe(2);

    Object.defineProperty(panel, "clientWidth", { configurable: true, value: 360 });
    await act(async () => observed());
    expect(fills.count).toBe(3);
    await act(async () => observed());
    expect(fills.count).toBe(3);

    await act(async () => root.unmount());
    panel.remove();
  });
});
