// @vitest-environment jsdom
// The frame's overlays load their code when first asked for: a page that never
// opens the palette never fetches it, and Ctrl+K pressed before the palette's
// code is here still opens it, once it arrives.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { AFTER_PAINT_LIMIT_MS } from "@/lib/shell/after-paint";
import { useCommandPaletteStore } from "@/lib/frame/shortcut-stores";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** The palette's code, held back until the test hands it over. */
const paletteCode = vi.hoisted(() => {
  let arrive!: () => void;
  const arrived = new Promise<void>((resolve) => (arrive = resolve));
  return { asked: false, arrived, arrive };
});

vi.mock("next/navigation", () => ({
  usePathname: () => "/dashboard/index.html",
  useRouter: () => ({ push: () => undefined, replace: () => undefined }),
}));
// next/dynamic as the browser has it: the loader runs when the component first renders.
vi.mock("next/dynamic", async () => {
  const { createElement, lazy, Suspense } = await import("react");
  return {
    default: (load: () => Promise<React.ComponentType>) => {
      const Lazy = lazy(() => load().then((component) => ({ default: component })));
      return function Dynamic() {
        return createElement(Suspense, { fallback: null }, createElement(Lazy));
      };
    },
  };
});
vi.mock("./notification-toasts", () => ({ NotificationToasts: () => <i data-toasts="" /> }));
vi.mock("@/components/shortcuts/command-palette", async () => {
  paletteCode.asked = true;
  await paletteCode.arrived;
  const { useCommandPaletteStore: store } = await import("@/lib/frame/shortcut-stores");
  return { CommandPalette: () => (store((state) => state.open) ? <div data-testid="command-palette" /> : null) };
});

vi.mock("@/components/shortcuts/org-product-tour", () => ({ OrgProductTour: () => <i data-tour="" /> }));

const { FrameOverlays } = await import("./frame-overlays");
const { CommandPaletteShortcut } = await import("@/components/shortcuts/palette-shortcut");

afterEach(() => {
  vi.useRealTimers();
  useCommandPaletteStore.setState({ open: false });
  window.history.replaceState(null, "", "/");
});

describe("the frame's overlays", () => {
  it("fetch the palette's code on its key, and open it when the code arrives", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    const container = document.createElement("div");
    document.body.append(container);
    const root = createRoot(container);
    await act(async () =>
      root.render(
        <>
          <CommandPaletteShortcut />
          <FrameOverlays />
        </>,
      ),
    );
    await act(async () => vi.advanceTimersByTime(AFTER_PAINT_LIMIT_MS));
    expect(container.querySelector("[data-toasts]")).not.toBeNull();
    // On screen and settled, the page has not asked for the palette's code.
    expect(paletteCode.asked).toBe(false);
    vi.useRealTimers();

    await act(async () => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", code: "KeyK", ctrlKey: true, bubbles: true }));
    });
    expect(paletteCode.asked).toBe(true);
    expect(container.querySelector("[data-testid=command-palette]")).toBeNull();

    paletteCode.arrive();
    await vi.waitFor(async () => {
      await act(async () => undefined);
      expect(container.querySelector("[data-testid=command-palette]")).not.toBeNull();
    });
    act(() => root.unmount());
    container.remove();
  });

  it.each([
    { search: "", tour: false },
    { search: "?setup=1", tour: true },
  ])("mount the owner's tour only when the address asks for it ($search)", async ({ search, tour }) => {
    window.history.replaceState(null, "", `/dashboard/index.html${search}`);
    const container = document.createElement("div");
    const root = createRoot(container);
    await act(async () => root.render(<FrameOverlays />));
    await vi.waitFor(async () => {
      await act(async () => undefined);
      expect(container.querySelector("[data-toasts]")).not.toBeNull();
    });
    if (tour) await vi.waitFor(() => expect(container.querySelector("[data-tour]")).not.toBeNull());
    else expect(container.querySelector("[data-tour]")).toBeNull();
    act(() => root.unmount());
  });
});
