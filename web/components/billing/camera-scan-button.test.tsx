// @vitest-environment jsdom
// The camera button with an injected detector and camera; without a camera
// the photo picker opens instead.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { BarcodeReader } from "./barcode-readers";
import { CameraScanButton, readerLoadedOnFirstUse } from "./camera-scan-button";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
const onCode = vi.fn<(code: string) => void>();
const stopTrack = vi.fn();

function setCamera(available: boolean) {
  const mediaDevices = available
    ? { getUserMedia: vi.fn(async () => ({ getTracks: () => [{ stop: stopTrack }] }) as unknown as MediaStream) }
    : undefined;
  Object.defineProperty(navigator, "mediaDevices", { value: mediaDevices, configurable: true });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  onCode.mockReset();
  stopTrack.mockReset();
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

const button = () => container.querySelector('button[aria-label="Scan with camera"]') as HTMLButtonElement;

describe("CameraScanButton", () => {
  it("examines camera frames until a code is found, then stops the camera and delivers it once", async () => {
    setCamera(true);
    const detect = vi
      .fn<BarcodeReader["detect"]>()
      .mockResolvedValueOnce([])
      .mockRejectedValueOnce(new Error("detector hiccup"))
      .mockResolvedValue([{ rawValue: "8901234500011" }]);
    act(() => root.render(<CameraScanButton onCode={onCode} reader={{ detect }} />));
    await act(async () => button().click());
    expect(document.body.textContent).toContain("Point the camera at the barcode");
    await act(async () => button().click());
    expect(navigator.mediaDevices.getUserMedia).toHaveBeenCalledTimes(1);
    for (let frame = 0; frame < 4; frame += 1) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(180);
      });
    }
    expect(onCode.mock.calls).toEqual([["8901234500011"]]);
    expect(stopTrack).toHaveBeenCalled();
    expect(document.body.textContent).not.toContain("Point the camera at the barcode");
  });

  it("opens the photo picker without a camera", async () => {
    setCamera(false);
    act(() => root.render(<CameraScanButton onCode={onCode} reader={{ detect: vi.fn(async () => []) }} />));
    const picker = container.querySelector('[data-testid="camera-photo-input"]') as HTMLInputElement;
    const click = vi.spyOn(picker, "click").mockImplementation(() => undefined);
    await act(async () => button().click());
    expect(click).toHaveBeenCalledTimes(1);
    expect(picker.accept).toBe("image/*");
    expect(picker.getAttribute("capture")).toBe("environment");
  });

  it("loads the default reader with the first frame only, and again after a failed load", async () => {
    const detect = vi.fn<BarcodeReader["detect"]>().mockResolvedValue([{ rawValue: "8901234500011" }]);
    const load = vi
      .fn<() => Promise<BarcodeReader>>()
      .mockRejectedValueOnce(new Error("chunk failed"))
      .mockResolvedValue({ detect });
    const reader = readerLoadedOnFirstUse(load);
    const frame = document.createElement("canvas");
    expect(load).not.toHaveBeenCalled();
    await expect(reader.detect(frame)).rejects.toThrow("chunk failed");
    const results = await Promise.all([reader.detect(frame), reader.detect(frame), reader.detect(frame)]);
    expect(results).toEqual([[{ rawValue: "8901234500011" }], [{ rawValue: "8901234500011" }], [{ rawValue: "8901234500011" }]]);
    expect(load).toHaveBeenCalledTimes(2);
    expect(detect).toHaveBeenCalledTimes(3);
  });
});
