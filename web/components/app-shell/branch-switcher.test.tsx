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
// The menu stands for itself: what is counted is the switcher's own renders (each draws its button anew).
const drawn: string[] = [];
vi.mock("@/components/ui/popover", () => ({
  Popover: ({ children }: { children: React.ReactNode }) => children,
  PopoverContent: () => null,
  PopoverTrigger: ({ children }: { children: React.ReactNode }) => {
    drawn.push(document.body.textContent ?? "");
    return children;
  },
}));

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
});
