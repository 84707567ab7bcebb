// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

import { ToastProvider, useToast } from "./toast-provider";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Announcer({ onReady }: { onReady: (toast: ReturnType<typeof useToast>["toast"]) => void }) {
  onReady(useToast().toast);
  return null;
}

describe("useToast", () => {
  it("refuses to work outside its provider", () => {
    const root = createRoot(document.createElement("div"));
    const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => act(() => root.render(<Announcer onReady={() => undefined} />))).toThrow("useToast must be used within ToastProvider");
    quiet.mockRestore();
  });

  it("shows a toast and takes it away after its time", () => {
    vi.useFakeTimers();
    const container = document.createElement("div");
    document.body.appendChild(container);
    const root = createRoot(container);
    let toast: ReturnType<typeof useToast>["toast"] = () => undefined;
    act(() =>
      root.render(
        <ToastProvider>
          <Announcer onReady={(given) => (toast = given)} />
        </ToastProvider>,
      ),
    );
    act(() => toast({ title: "Local shop data error", description: "Disk full", variant: "destructive", durationMs: 1000 }));
    expect(document.body.textContent).toContain("Local shop data error");
    expect(document.body.textContent).toContain("Disk full");
    act(() => vi.advanceTimersByTime(1500));
    expect(document.body.textContent).not.toContain("Local shop data error");
    act(() => root.unmount());
    container.remove();
    vi.useRealTimers();
  });
});
