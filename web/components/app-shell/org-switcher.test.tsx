// @vitest-environment jsdom
// The organisation switcher's renders and its menu: the list an earlier page
// kept is drawn in the first render and the page's own read of it renders
// nothing again; the menu mounts on the first press, and its keys and picks
// work as before.
import { act, Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { clearSharedReads, SHARED_READ_STORAGE_PREFIX } from "@/lib/api/shared-reads";
import { ORG_SWITCHER_TEXTS } from "@/lib/frame/org-switcher";
import { ORGANIZATION_LIST_PATH, useAuthStore } from "@/lib/session/auth-store";
import { clearPageStorage, TestRoot } from "@/tests/support/test-root";

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
const router = vi.hoisted(() => ({ push: vi.fn(), replace: vi.fn() }));
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
}));
// Every use of the list's schema (building it, parsing with it).
const listSchemaUses = vi.hoisted(() => ({ count: 0 }));
vi.mock("@/lib/contract/server-contract", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/lib/contract/server-contract")>();
  const counted = new Proxy(actual.organizationListAnswerSchema, {
    get: (target, key) => {
      listSchemaUses.count += 1;
      return Reflect.get(target, key) as unknown;
    },
  });
  return { ...actual, organizationListAnswerSchema: counted };
});
vi.mock("next/navigation", () => ({
  usePathname: () => "/dashboard/index.html",
  useSearchParams: () => new URLSearchParams(),
  useRouter: () => router,
}));

const { OrgSwitcher } = await import("./org-switcher");

function row(id: string, name: string) {
  return {
    id,
    name,
    role: "OWNER",
    businessType: "WHOLESALE",
    shopSector: null,
    enableStaff: true,
    enabledModules: {},
    orgSettings: null,
    timezone: "Asia/Kolkata",
    linkedStaff: null,
    canDelete: true,
    canCancelScheduledDeletion: false,
    scheduledDeletionAt: null,
  };
}
const LIST = { organizations: [row("org-1", "Test Traders"), row("org-2", "Second Shop")], activeOrganizationId: "org-1", canCreateMore: true, maxOrganizations: 3 };

let root: TestRoot;
const switcher = () => root.container.querySelector<HTMLButtonElement>("[data-testid=org-switcher]");
const menu = () => document.querySelector("[role=dialog]");
const menuButton = (text: string) => [...(menu()?.querySelectorAll("button") ?? [])].find((button) => button.textContent?.includes(text));

beforeEach(() => {
  apiFetch.mockReset();
  apiFetch.mockImplementation(async (path) => (path === ORGANIZATION_LIST_PATH ? structuredClone(LIST) : Promise.reject(new Error(`no route ${path}`))));
  useAuthStore.setState({ activeOrganizationId: "org-1", activeOrganizationName: "Test Traders" });
  // The list as the session's start work on an earlier page kept it.
  sessionStorage.setItem(SHARED_READ_STORAGE_PREFIX + ORGANIZATION_LIST_PATH, JSON.stringify({ savedAt: Date.now(), value: LIST }));
  root = new TestRoot();
});
afterEach(async () => {
  await root.unmount();
  clearPageStorage();
  useAuthStore.setState(useAuthStore.getInitialState(), true);
});

describe("the organisation switcher", () => {
  it("takes a kept list that passed sign-in's check as it is: neither its first render nor the page's read parses it again", async () => {
    for (const { checked, parses } of [
      { checked: undefined, parses: true },
      { checked: "organization-list@source", parses: false },
    ]) {
      sessionStorage.setItem(SHARED_READ_STORAGE_PREFIX + ORGANIZATION_LIST_PATH, JSON.stringify({ savedAt: Date.now(), value: LIST, checked }));
      listSchemaUses.count = 0;
      await root.render(<OrgSwitcher />);
      await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
      expect(switcher()?.textContent).toBe("Test Traders");
      expect(switcher()?.getAttribute("aria-haspopup")).not.toBeNull();
      expect(listSchemaUses.count > 0).toBe(parses);
      expect(apiFetch).not.toHaveBeenCalled();
      await root.unmount();
      // The next page: neither this page's reads nor what it kept.
      clearSharedReads();
      root = new TestRoot();
    }
  });

  it("draws the kept list in its first render, and neither the page's read of the same list nor a closed menu renders it again", async () => {
    const commits: string[] = [];
    await root.render(
      <Profiler id="switcher" onRender={(_id, phase) => commits.push(phase)}>
        <OrgSwitcher />
      </Profiler>,
    );
    // The page's read of the list answers with the kept one, a task later.
    await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(commits).toEqual(["mount"]);
    expect(switcher()?.textContent).toBe("Test Traders");
    expect(switcher()?.getAttribute("aria-expanded")).toBe("false");
    expect(menu()).toBeNull();
  });

  it("opens its menu on the first press, closes it with Escape back on its button, and picks from it", async () => {
    await root.render(<OrgSwitcher />);
    await act(async () => switcher()!.click());
    expect(menu()?.textContent).toContain(ORG_SWITCHER_TEXTS.heading(2, 3));
    expect(menuButton("Second Shop")).toBeDefined();
    expect(switcher()?.getAttribute("aria-expanded")).toBe("true");

    await act(async () => document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(menu()).toBeNull();
    expect(document.activeElement).toBe(switcher());

    await act(async () => switcher()!.click());
    await act(async () => menuButton(ORG_SWITCHER_TEXTS.newOrganization)!.click());
    expect(router.push).toHaveBeenCalledWith("/onboarding?new=1");
    expect(menu()).toBeNull();
  });
});
