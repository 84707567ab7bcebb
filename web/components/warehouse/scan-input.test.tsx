// @vitest-environment jsdom
// The scan field sends its content once: by the scanner's Enter or by itself
// once the scanner goes still, whichever comes first; the other, arriving late
// on a busy page, sends nothing more. A second Enter is a retry.
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ScanInput } from "./scan-input";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
const onSubmit = vi.fn<(code: string) => void>();

function Field() {
  const [value, setValue] = useState("");
  return <ScanInput value={value} onChange={setValue} onSubmit={onSubmit} placeholder="Scan" />;
}

function input(): HTMLInputElement {
  return container.querySelector("input") as HTMLInputElement;
}

function type(text: string, gapMs: number): void {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  for (let end = 1; end <= text.length; end += 1) {
    act(() => {
      vi.advanceTimersByTime(gapMs);
      setValue.call(input(), text.slice(0, end));
      input().dispatchEvent(new Event("input", { bubbles: true }));
    });
  }
}

function enter(): void {
  act(() => {
    input().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance", "Date", "queueMicrotask"] });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  onSubmit.mockReset();
  act(() => root.render(<Field />));
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

describe("ScanInput", () => {
  it("sends what it submitted by itself once, not again on the scanner's late Enter; a second Enter retries", () => {
    type("89012", 10);
    act(() => vi.advanceTimersByTime(500));
    expect(onSubmit.mock.calls).toEqual([["89012"]]);
    enter();
    expect(onSubmit).toHaveBeenCalledTimes(1);
    enter();
    expect(onSubmit.mock.calls).toEqual([["89012"], ["89012"]]);
  });

  it("sends what Enter submitted once, not again when the scanner goes still", () => {
    type("89013", 10);
    enter();
    act(() => vi.advanceTimersByTime(500));
    expect(onSubmit.mock.calls).toEqual([["89013"]]);
  });
});
