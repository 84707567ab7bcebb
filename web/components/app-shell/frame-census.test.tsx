// @vitest-environment jsdom
// What the frame's top bar and sidebar (and the floor's frame) mount in a page's first render. Every
// page change in the desktop program is a new document, so each component and
// element mounted here is paid on every page: closed menus, dialogs and
// tooltips wait until they are asked for, and the parts of one window width
// are not drawn in the other.
import { BarChart3, FileText, LayoutDashboard, Package, Settings, Users } from "lucide-react";
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// React's developer-tools hook, installed before React loads: it hears of every
// commit, and each newly mounted component is named from its function.
const census = vi.hoisted(() => {
  const mounted: string[] = [];
  type Fiber = { tag: number; type: unknown; child: Fiber | null; sibling: Fiber | null; alternate: Fiber | null };
  // Function, class, forwardRef and simple memo components.
  const TYPED = new Set([0, 1, 11, 15]);
  const nameOf = (fiber: Fiber): string | null => {
    if (!TYPED.has(fiber.tag)) return null;
    const type: unknown = fiber.tag === 11 ? (fiber.type as { render?: unknown }).render : fiber.type;
    if (typeof type !== "function") return null;
    const named = type as { displayName?: string; name?: string };
    return named.displayName ?? named.name ?? "?";
  };
  const mount = (fiber: Fiber | null) => {
    for (let at = fiber; at; at = at.sibling) {
      const name = nameOf(at);
      if (name) mounted.push(name);
      mount(at.child);
    }
  };
  // A fiber without a counterpart in the last commit is new; a subtree whose children are the last commit's was not touched.
  const update = (fiber: Fiber) => {
    if (!fiber.alternate) return mount(fiber.child);
    if (fiber.child === fiber.alternate.child) return;
    for (let at = fiber.child; at; at = at.sibling) {
      if (!at.alternate) {
        const name = nameOf(at);
        if (name) mounted.push(name);
        mount(at.child);
      } else update(at);
    }
  };
  (globalThis as Record<string, unknown>).__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    isDisabled: false,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => undefined,
    onScheduleFiberRoot: () => undefined,
    onCommitFiberUnmount: () => undefined,
    onPostCommitFiberRoot: () => undefined,
    onCommitFiberRoot: (_id: number, root: { current: Fiber }) => update(root.current),
  };
  return { mounted };
});

vi.mock("next/navigation", () => ({
  usePathname: () => "/dashboard/index.html",
  useSearchParams: () => new URLSearchParams(),
  useRouter: () => ({ push: () => undefined, replace: () => undefined }),
}));
vi.mock("next/link", () => ({ default: ({ prefetch: _prefetch, ...props }: React.ComponentProps<"a"> & { prefetch?: boolean }) => <a {...props} /> }));
vi.mock("./use-notifications", () => ({ useUnreadNotificationCount: () => 0 }));
vi.mock("@/lib/session/use-shop-branch", () => ({
  useShopBranchConfigQuery: () => ({
    data: {
      settings: { enabled: true },
      canViewAllBranches: false,
      lockedBranchId: null,
      branches: [
        { id: "b-main", code: "MAIN", name: "Main shop", isDefault: true },
        { id: "b-east", code: "EAST", name: "East shop", isDefault: false },
      ],
    },
  }),
  useShopBranchKey: () => ({ branchKey: "_", shopPath: () => "/shop", parseBranchKeyFromPath: () => null }),
}));
vi.mock("@/lib/session/auth-store", async (importActual) => ({
  ...(await importActual<typeof import("@/lib/session/auth-store")>()),
  // The organisation list as the server would answer it, without a server.
  readOrganizationList: () => new Promise(() => undefined),
}));
vi.mock("@/hooks/use-wholesale-packaging-flags", () => ({
  useWholesalePackagingFlags: () => ({ bundleSuppliersEnabled: false, bundlePackedByEnabled: false, isLoading: false }),
}));
vi.mock("@/lib/frame/cashier-exit-pin", async (importActual) => ({
  ...(await importActual<typeof import("@/lib/frame/cashier-exit-pin")>()),
  // Whether a PIN exists, as a server still thinking about it.
  fetchExitPinConfigured: () => new Promise(() => undefined),
}));

/** The window's width as its media query answers it. */
let narrowWindow = false;
window.matchMedia = (media: string) =>
  ({ media, get matches() { return narrowWindow; }, addEventListener: () => undefined, removeEventListener: () => undefined }) as unknown as MediaQueryList;

const { TopBar } = await import("./top-bar");
const { AppSidebar } = await import("./sidebar");
const { WarehouseFrame } = await import("./warehouse-frame");
const { useAuthStore } = await import("@/lib/session/auth-store");
const { useSidebarStore } = await import("@/lib/frame/sidebar-store");
const { setCashierPreview } = await import("@/lib/access/cashier-access");

const item = (key: string, label: string, icon: typeof Package) => ({ key, label, icon, href: `/${key}` });
const GROUPS = {
  core: [item("dashboard", "Dashboard", LayoutDashboard), item("invoices", "Bills", FileText), item("customers", "Customers", Users)],
  modules: [item("inventory", "Inventory", Package), item("reports", "Reports", BarChart3)],
  tools: [item("settings", "Settings", Settings)],
  showProjects: false,
};

/** Closed overlays: their roots, portals, presence, focus and positioning helpers. */
const OVERLAY_PARTS = /^(?!PopoverOnPress$).*(Popover|Tooltip|Dialog|Sheet|Popper|Presence|Portal|FocusScope|DismissableLayer)/;

let container: HTMLDivElement;
let root: Root;
beforeEach(() => {
  census.mounted.length = 0;
  narrowWindow = false;
  useSidebarStore.setState({ collapsed: false });
  useAuthStore.setState({
    status: "authenticated",
    initialized: true,
    sessionVerified: true,
    role: "OWNER",
    activeBusinessType: "SHOPKEEPER",
    activeOrganizationId: "org-1",
    activeOrganizationName: "Test Traders",
    user: null,
  });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  setCashierPreview(false);
  container.remove();
  useAuthStore.setState(useAuthStore.getInitialState(), true);
});

async function drawFrame(): Promise<void> {
  const client = new QueryClient();
  const frame = (children: ReactNode) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  await act(async () =>
    root.render(
      frame(
        <>
          <AppSidebar groups={GROUPS} cashierModeActive={false} wholesale={false} booksFixQueueCount={0} />
          <TopBar />
        </>,
      ),
    ),
  );
}

describe("the frame's first render", () => {
  it.each([
    { window: "wide", narrow: false, collapsed: false },
    { window: "wide, sidebar collapsed", narrow: false, collapsed: true },
    { window: "narrow", narrow: true, collapsed: false },
  ])("mounts no closed menu, dialog or tooltip ($window)", async ({ narrow, collapsed }) => {
    narrowWindow = narrow;
    useSidebarStore.setState({ collapsed });
    await drawFrame();
    expect(census.mounted.filter((name) => OVERLAY_PARTS.test(name))).toEqual([]);
    // One branch button: the one of this window's width.
    expect(container.querySelectorAll("[data-testid=branch-switcher]")).toHaveLength(1);
    expect(container.querySelectorAll("[data-testid=cashier-mode-switch]")).toHaveLength(collapsed ? 0 : 1);
  });

  it("stays small: components and elements of the top bar and sidebar on a wide window", async () => {
    await drawFrame();
    // Measured when the closed menus, the exit-PIN dialog and the narrow bar's parts left: 66 components and 123
    // elements (before: 107 and 139); 45 components once the icons were drawn as plain SVG (two components each
    // before) and the counter switch became one button (eight components before); 39 once a sidebar entry was
    // drawn by its list (in the shell its link is a plain anchor too). A new part of the frame may raise these,
    // knowingly.
    expect(census.mounted.length).toBeLessThanOrEqual(42);
    expect(container.querySelectorAll("*").length).toBeLessThanOrEqual(128);
  });

  it("names a collapsed sidebar's entry beside it while it is pointed at or focused", async () => {
    useSidebarStore.setState({ collapsed: true });
    await drawFrame();
    const entry = container.querySelector<HTMLAnchorElement>("[data-nav-key=inventory]");
    expect(entry?.getAttribute("aria-label")).toBe("Inventory");
    expect(document.querySelector("[role=tooltip]")).toBeNull();

    const item = entry?.closest("li");
    await act(async () => item?.dispatchEvent(new PointerEvent("pointerover", { bubbles: true })));
    expect(document.querySelector("[role=tooltip]")?.textContent).toBe("Inventory");
    await act(async () => item?.dispatchEvent(new PointerEvent("pointerout", { bubbles: true })));
    expect(document.querySelector("[role=tooltip]")).toBeNull();

    await act(async () => entry?.focus());
    expect(document.querySelector("[role=tooltip]")?.textContent).toBe("Inventory");
    await act(async () => entry?.blur());
    expect(document.querySelector("[role=tooltip]")).toBeNull();
  });

  it("mounts the exit-PIN dialog when the owner leaves the counter preview, open", async () => {
    setCashierPreview(true);
    await drawFrame();
    expect(document.querySelector("[data-testid=cashier-exit-pin-dialog]")).toBeNull();
    await act(async () => container.querySelector<HTMLButtonElement>("[data-testid=cashier-mode-switch]")?.click());
    expect(document.querySelector("[role=dialog][data-testid=cashier-exit-pin-dialog]")).not.toBeNull();
  });
});

describe("the floor's frame in its first render", () => {
  it.each([
    { window: "wide", narrow: false },
    { window: "narrow", narrow: true },
  ])("draws the menu of the window's width alone, and no closed dialog ($window)", async ({ narrow }) => {
    narrowWindow = narrow;
    await act(async () => root.render(<WarehouseFrame>{<h1>Floor</h1>}</WarehouseFrame>));
    // A narrow window's menu is a drawer whose root and trigger come with its bar; the logout question waits until asked.
    const overlays = census.mounted.filter((name) => OVERLAY_PARTS.test(name));
    expect(overlays.filter((name) => !narrow || !/^(Dialog|Presence)/.test(name))).toEqual([]);
    expect(container.querySelectorAll("aside")).toHaveLength(narrow ? 0 : 1);
    const openMenu = container.querySelector<HTMLButtonElement>("button[aria-label='Open menu']");
    expect(openMenu === null).toBe(!narrow);
    if (!openMenu) return;
    await act(async () => openMenu.click());
    expect(document.querySelector("[role=dialog]")?.textContent).toContain("Log out");
  });
});
