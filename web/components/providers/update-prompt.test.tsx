// @vitest-environment jsdom
// The shell's update check waits for the page's first picture, and then still
// blocks the page on a required update.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { AFTER_PAINT_LIMIT_MS } from "@/lib/shell/after-paint";
import { UPDATE_TEXTS } from "@/lib/shell/update-check";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const checks = vi.hoisted(() => ({ versionReads: 0, installedReads: 0 }));

vi.mock("next/navigation", () => ({ usePathname: () => "/dashboard/" }));
vi.mock("@/lib/shell/native-bridge", async (original) => ({
  ...(await original<typeof import("@/lib/shell/native-bridge")>()),
  isNativeShell: () => true,
  isShellRuntime: () => true,
  getDesktopCurrentVersion: async () => {
    checks.installedReads += 1;
    return "1.0.2";
  },
}));
vi.mock("@/lib/api/page-carry", async (original) => ({
  ...(await original<typeof import("@/lib/api/page-carry")>()),
  carriedRead: async () => {
    checks.versionReads += 1;
    const info = { latest: "2.0.0", minRequired: "2.0.0" };
    return { desktop: info, android: info };
  },
}));

const { UpdatePrompt } = await import("./update-prompt");

afterEach(() => vi.useRealTimers());

describe("the update prompt", () => {
  it("checks once the first picture is on screen, and blocks the page on a required update", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "requestAnimationFrame", "cancelAnimationFrame"] });
    const container = document.createElement("div");
    const root = createRoot(container);
    await act(async () => root.render(<UpdatePrompt />));
    expect(checks).toEqual({ versionReads: 0, installedReads: 0 });

    await act(async () => vi.advanceTimersByTime(AFTER_PAINT_LIMIT_MS));
    expect(checks).toEqual({ versionReads: 1, installedReads: 1 });
    expect(container.textContent).toContain(UPDATE_TEXTS.requiredTitle);
    act(() => root.unmount());
  });
});
