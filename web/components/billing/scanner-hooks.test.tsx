// @vitest-environment jsdom
// The scanner hooks with a fake clock: a scanner's quick keys become one
// code, a person's slow ones nothing, and a scan-like input submits once.
import { act, useRef, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useHardwareScanner, useScanInputAutoSubmit } from "./scanner-hooks";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
const onScan = vi.fn<(code: string) => void>();

function Scanner({ redirect, gather = false }: { redirect: boolean; gather?: boolean }) {
  const scanInput = useRef<HTMLInputElement>(null);
  useHardwareScanner({ enabled: true, scanInput, onScan, redirectFromOtherInputs: redirect, gatherInScanInput: gather });
  return (
    <div>
      <input ref={scanInput} id="scan" />
      <input id="other" />
    </div>
  );
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance", "Date", "queueMicrotask"] });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  onScan.mockReset();
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

function type(keys: string[], gapMs: number, target: EventTarget = document.body, init: KeyboardEventInit = {}): boolean[] {
  return keys.map((key) => {
    vi.advanceTimersByTime(gapMs);
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  });
}

const chars = (text: string) => [...text, "Enter"];

describe("useHardwareScanner", () => {
  it("turns keys 5 ms apart and Enter into one code, and keeps them from the page", () => {
    act(() => root.render(<Scanner redirect={false} />));
    const consumed = type(chars("8901234500011"), 5);
    expect(onScan.mock.calls).toEqual([["8901234500011"]]);
    expect(consumed.every(Boolean)).toBe(true);
  });

  it("delivers nothing for keys 200 ms apart, nor for codes under 4 characters", () => {
    act(() => root.render(<Scanner redirect={false} />));
    type(chars("1234"), 200);
    type(chars("123"), 5);
    expect(onScan).not.toHaveBeenCalled();
  });

  it("ignores keys with Ctrl, Meta or Alt, and function keys", () => {
    act(() => root.render(<Scanner redirect={false} />));
    type(["1", "2"], 5, document.body, { ctrlKey: true });
    type(["F5", "3", "4", "5", "6", "Enter"], 5);
    expect(onScan.mock.calls).toEqual([["3456"]]);
    type([..."ab", "Enter"], 5, document.body, { altKey: true });
    expect(onScan).toHaveBeenCalledTimes(1);
  });

  it("takes another input's keys only when redirecting, and leaves the scan input's to it", () => {
    act(() => root.render(<Scanner redirect={false} />));
    const other = container.querySelector("#other") as HTMLInputElement;
    const scan = container.querySelector("#scan") as HTMLInputElement;
    type(chars("8901"), 5, other);
    type(chars("8902"), 5, scan);
    expect(onScan).not.toHaveBeenCalled();
    act(() => root.render(<Scanner redirect />));
    type(chars("8903"), 5, other);
    expect(onScan.mock.calls).toEqual([["8903"]]);
  });

  it("delivers the warehouse handheld's codes", () => {
    act(() => root.render(<Scanner redirect={false} />));
    window.dispatchEvent(new CustomEvent("warehouse-newland-scan", { detail: { barcode: " 8904 " } }));
    window.dispatchEvent(new CustomEvent("warehouse-newland-scan", { detail: { barcode: "89" } }));
    expect(onScan.mock.calls).toEqual([["8904"]]);
  });
});

describe("useHardwareScanner gathering the scan field's bursts", () => {
  /** Keys into `field` as a browser takes them: a character the page let through goes in at the cursor; Enter submits the field. */
  function typeIntoField(field: HTMLInputElement, keys: string[], gapMs: number): { held: number; submitted: string[] } {
    let held = 0;
    const submitted: string[] = [];
    for (const key of keys) {
      vi.advanceTimersByTime(gapMs);
      const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
      field.dispatchEvent(event);
      if (event.defaultPrevented) held += 1;
      else if (key === "Enter") {
        submitted.push(field.value);
        field.value = "";
      } else if (key.length === 1) field.setRangeText(key, field.selectionStart ?? 0, field.selectionEnd ?? 0, "end");
    }
    return { held, submitted };
  }

  it("takes a scanner's code into the field in one go at its Enter, whole and in order", () => {
    act(() => root.render(<Scanner redirect={false} gather />));
    const scan = container.querySelector("#scan") as HTMLInputElement;
    const changes = vi.fn();
    scan.addEventListener("input", changes);
    const { held, submitted } = typeIntoField(scan, chars("8901234500011"), 1);
    expect(submitted).toEqual(["8901234500011"]);
    // Only the first key went in as typed; the other twelve in one change.
    expect(held).toBe(12);
    expect(changes).toHaveBeenCalledTimes(1);
    expect(onScan).not.toHaveBeenCalled();
  });

  it("leaves typing by hand as typed, and shows a quick pair once the keys pause", () => {
    act(() => root.render(<Scanner redirect={false} gather />));
    const scan = container.querySelector("#scan") as HTMLInputElement;
    expect(typeIntoField(scan, [..."shirt"], 150).held).toBe(0);
    expect(scan.value).toBe("shirt");
    vi.advanceTimersByTime(150);
    typeIntoField(scan, [..."s!"], 5);
    expect(scan.value).toBe("shirts");
    act(() => vi.advanceTimersByTime(100));
    expect(scan.value).toBe("shirts!");
  });

  it("puts what was held into the scan field when a key goes elsewhere", () => {
    act(() => root.render(<Scanner redirect={false} gather />));
    const scan = container.querySelector("#scan") as HTMLInputElement;
    const other = container.querySelector("#other") as HTMLInputElement;
    typeIntoField(scan, [..."8901"], 1);
    type(["x"], 1, other);
    expect(scan.value).toBe("8901");
  });

  it("holds nothing of the scan field without being asked to", () => {
    act(() => root.render(<Scanner redirect={false} />));
    const scan = container.querySelector("#scan") as HTMLInputElement;
    expect(typeIntoField(scan, chars("8901234500011"), 1)).toEqual({ held: 0, submitted: ["8901234500011"] });
  });
});

describe("useScanInputAutoSubmit", () => {
  const onSubmit = vi.fn<(code: string) => void>();
  let setValue: (value: string) => void = () => undefined;

  function Field() {
    const [value, set] = useState("");
    setValue = set;
    useScanInputAutoSubmit({ enabled: true, value, onSubmit });
    return null;
  }

  it("submits once, 120 ms after the scanner's characters stop", () => {
    onSubmit.mockReset();
    act(() => root.render(<Field />));
    for (const [index, value] of ["8", "89", "890", "8901", "89012"].entries()) {
      act(() => {
        vi.advanceTimersByTime(index === 0 ? 0 : 10);
        setValue(value);
      });
    }
    act(() => vi.advanceTimersByTime(119));
    expect(onSubmit).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    act(() => vi.advanceTimersByTime(1000));
    expect(onSubmit.mock.calls).toEqual([["89012"]]);
  });

  it("waits out the page's lag: keys handled 400 ms after they were sent may have more queued behind them", () => {
    onSubmit.mockReset();
    act(() => root.render(<Field />));
    for (const [index, value] of ["8", "89", "890", "8901", "89012"].entries()) {
      act(() => {
        vi.advanceTimersByTime(index === 0 ? 1000 : 10);
        const key = new KeyboardEvent("keydown", { key: value.at(-1), bubbles: true });
        Object.defineProperty(key, "timeStamp", { value: performance.now() - 400 });
        window.dispatchEvent(key);
        setValue(value);
      });
    }
    act(() => vi.advanceTimersByTime(500));
    expect(onSubmit).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(20));
    expect(onSubmit.mock.calls).toEqual([["89012"]]);
  });

  it("submits nothing for slow typing", () => {
    onSubmit.mockReset();
    act(() => root.render(<Field />));
    for (const value of ["s", "sh", "shi", "shir", "shirt"]) {
      act(() => {
        vi.advanceTimersByTime(300);
        setValue(value);
      });
    }
    act(() => vi.advanceTimersByTime(1000));
    expect(onSubmit).not.toHaveBeenCalled();
  });
});
