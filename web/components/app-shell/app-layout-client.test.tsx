// @vitest-environment jsdom
// The signed-in frame's renders: what mounts after the page's first picture
// renders on its own, not the frame around the page a second time.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { AFTER_PAINT_LIMIT_MS } from "@/lib/shell/after-paint";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** Renders of each part of the frame, by name. */
const renders = new Map<string, number>();
function counted(name: string, body: React.ReactNode = null) {
  return function Counted({ children }: { children?: React.ReactNode }) {
    renders.set(name, (renders.get(name) ?? 0) + 1);
    return (
      <>
        {body}
        {children}
      </>
    );
  };
}

vi.mock("next/navigation", () => ({
  usePathname: () => "/dashboard/index.html",
  useSearchParams: () => new URLSearchParams(),
  useRouter: () => ({ push: () => undefined, replace: () => undefined }),
}));
// Every overlay loaded on demand stands for itself.
vi.mock("next/dynamic", () => ({ default: () => counted("overlay", <i data-overlay="" />) }));
vi.mock("./sidebar", () => ({ AppSidebar: counted("sidebar") }));
vi.mock("./top-bar", () => ({ TopBar: counted("top bar") }));
vi.mock("./mobile-bottom-nav", () => ({ MobileBottomNav: counted("bottom nav") }));
vi.mock("./notification-toasts", () => ({ NotificationToasts: counted("overlay", <i data-overlay="" />) }));
vi.mock("./banners", () => {
  const banner = counted("banner");
  return {
    BulkDeleteBanner: banner,
    FrameBanners: banner,
  };
});
vi.mock("./route-gates", () => ({ RouteGate: counted("gate"), WarehouseGate: counted("gate") }));
vi.mock("./sync-scheduler", () => ({ SyncScheduler: counted("scheduler") }));
vi.mock("./use-auth-guard", () => ({ useAuthGuard: () => ({ loading: false }) }));
vi.mock("./use-navigation-groups", () => ({
  useNavigationGroups: () => ({ core: [], modules: [], tools: [] }),
  useBooksFixQueueCount: () => 0,
}));
vi.mock("./warehouse-frame", () => ({ WarehouseFrame: counted("warehouse frame") }));
vi.mock("@/components/cashier", () => ({
  CashierBanner: counted("cashier banner"),
  CashierGate: counted("gate"),
  useCashierMode: () => ({ active: false }),
}));
vi.mock("@/components/shortcuts/global-shortcuts", () => ({ GlobalShortcuts: counted("shortcuts") }));
vi.mock("@/components/shortcuts/palette-shortcut", () => ({ CommandPaletteShortcut: counted("shortcuts") }));
vi.mock("@/components/invoices/pending-invoice-deletes", () => ({ PendingInvoiceDeletes: counted("banner") }));
vi.mock("@/components/wholesale/unsent-order-draft-sender", () => ({ UnsentOrderDraftSender: counted("banner") }));

/** The window's width as its media query answers it. */
let narrowWindow = false;
window.matchMedia = (media: string) =>
  ({ media, get matches() { return narrowWindow; }, addEventListener: () => undefined, removeEventListener: () => undefined }) as unknown as MediaQueryList;

const { AppLayoutClient } = await import("./app-layout-client");
const { useAuthStore } = await import("@/lib/session/auth-store");
const { useCommandPaletteStore, useShortcutsDialogStore } = await import("@/lib/frame/shortcut-stores");
const { useDevModeDialogStore } = await import("@/lib/session/dev-mode");

function Page() {
  renders.set("page", (renders.get("page") ?? 0) + 1);
  return <h1>Dashboard</h1>;
}

beforeEach(() => {
  renders.clear();
  narrowWindow = false;
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
  useAuthStore.setState({ status: "authenticated", initialized: true, sessionVerified: true, activeBusinessType: "WHOLESALE" });
});

afterEach(() => {
  vi.useRealTimers();
  useAuthStore.setState(useAuthStore.getInitialState(), true);
  for (const store of [useCommandPaletteStore, useShortcutsDialogStore, useDevModeDialogStore]) store.setState({ open: false });
});

describe("the signed-in frame", () => {
  it("renders once: the overlays mounted after the first picture, or when first asked for, render on their own", async () => {
    const container = document.createElement("div");
    const root = createRoot(container);
    await act(async () => root.render(<AppLayoutClient>{<Page />}</AppLayoutClient>));
    expect(container.querySelector("h1")?.textContent).toBe("Dashboard");
    expect(container.querySelectorAll("[data-overlay]")).toHaveLength(0);

    // The toasts; the palette, the help, Developer Mode and the tour wait until asked for.
    await act(async () => vi.advanceTimersByTime(AFTER_PAINT_LIMIT_MS));
    expect(container.querySelectorAll("[data-overlay]")).toHaveLength(1);
    for (const [at, store] of [useCommandPaletteStore, useShortcutsDialogStore, useDevModeDialogStore].entries()) {
      act(() => store.getState().setOpen(true));
      expect(container.querySelectorAll("[data-overlay]")).toHaveLength(2 + at);
      // Closed again, it stays mounted (its closing is its own to draw).
      act(() => store.getState().setOpen(false));
      expect(container.querySelectorAll("[data-overlay]")).toHaveLength(2 + at);
    }
    expect(Object.fromEntries(["sidebar", "top bar", "bottom nav", "page", "shortcuts"].map((name) => [name, renders.get(name) ?? 0]))).toEqual({
      sidebar: 1,
      "top bar": 1,
      // Hidden on a wide window: not rendered there.
      "bottom nav": 0,
      page: 1,
      shortcuts: 2,
    });
    act(() => root.unmount());
  });

  it("draws the bar of narrow windows in a narrow window, in its first render, and not the sidebar of wide ones", async () => {
    narrowWindow = true;
    const container = document.createElement("div");
    const root = createRoot(container);
    await act(async () => root.render(<AppLayoutClient>{<Page />}</AppLayoutClient>));
    expect(renders.get("bottom nav")).toBe(1);
    expect(renders.get("sidebar")).toBeUndefined();
    act(() => root.unmount());
  });
});
