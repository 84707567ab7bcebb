// @vitest-environment jsdom
// The branch switcher on a page whose branch configuration an earlier page
// kept: it shows the stored branch in its first render and renders once.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const CONFIG = {
  settings: { enabled: true },
  canViewAllBranches: false,
  lockedBranchId: null,
  branches: [
    { id: "b-main", code: "MAIN", name: "Main shop", isDefault: true },
    { id: "b-east", code: "EAST", name: "East shop", isDefault: false },
  ],
};

vi.mock("next/navigation", () => ({ useRouter: () => ({ push: () => undefined }) }));
vi.mock("@tanstack/react-query", () => ({ useQueryClient: () => ({ invalidateQueries: () => undefined }) }));
vi.mock("@/lib/session/use-shop-branch", () => ({ useShopBranchConfigQuery: () => ({ data: CONFIG }) }));
vi.mock("./use-page-route", () => ({ usePageRoute: () => "/dashboard" }));
// What is counted is the switcher's own renders (each draws its button anew).
const drawn: string[] = [];
vi.mock("@/components/ui/button", () => ({
  Button: (props: React.ComponentProps<"button">) => {
    drawn.push(document.body.textContent ?? "");
    return <button type="button" {...props} />;
  },
}));
// The menu's root, counted as it renders (its positioning and focus helpers come with it).
const menuRoots = vi.hoisted(() => ({ rendered: 0 }));
vi.mock("@/components/ui/popover", async (importActual) => {
  const actual = await importActual<typeof import("@/components/ui/popover")>();
  return {
    ...actual,
    Popover: (props: React.ComponentProps<typeof actual.Popover>) => {
      menuRoots.rendered += 1;
      return <actual.Popover {...props} />;
    },
  };
});

const { BranchSwitcher } = await import("./branch-switcher");
const { setActiveBranchId } = await import("@/lib/api/api-client");

let container: HTMLDivElement | null = null;
afterEach(() => {
  container?.remove();
  container = null;
});

describe("branch switcher", () => {
  it("draws the stored branch from its first render and does not render again after mounting", async () => {
    setActiveBranchId("b-east");
    container = document.createElement("div");
    document.body.append(container);
    const root = createRoot(container);
    await act(async () => {
      root.render(<BranchSwitcher />);
    });
    expect(container.textContent).toContain("East shop");
    expect(drawn).toEqual([""]);
    await act(async () => root.unmount());
  });

  it("mounts its menu on the first press, open, and not before", async () => {
    container = document.createElement("div");
    document.body.append(container);
    const root = createRoot(container);
    await act(async () => root.render(<BranchSwitcher />));
    const button = container.querySelector<HTMLButtonElement>("[data-testid=branch-switcher]");
    expect(button?.getAttribute("aria-haspopup")).toBe("dialog");
    expect(button?.getAttribute("aria-expanded")).toBe("false");
    expect(document.querySelector("[role=dialog]")).toBeNull();
    expect(menuRoots.rendered).toBe(0);

    await act(async () => button?.click());
    expect(menuRoots.rendered).toBeGreaterThan(0);
    const menu = document.querySelector("[role=dialog]");
    expect(menu?.textContent).toContain("Main shop");
    expect(menu?.textContent).toContain("East shop");
    expect(container.querySelector("[data-testid=branch-switcher]")?.getAttribute("aria-expanded")).toBe("true");
    await act(async () => root.unmount());
  });
});
