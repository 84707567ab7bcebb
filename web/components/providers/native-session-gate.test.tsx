// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { SHELL_USER_AGENT } from "@/tests/support/page-host";

vi.mock("next/navigation", () => ({ usePathname: () => "/dashboard/index.html", useSearchParams: () => new URLSearchParams() }));
// The server's confirmation is not what these cases look at.
vi.mock("@/hooks/use-bootstrap-once", () => ({ useBootstrapOnce: () => undefined }));

const { NativeSessionGate } = await import("./native-session-gate");
const { useAuthStore } = await import("@/lib/session/auth-store");
const { writeDisplayCache, writeOfflineSessionTicket } = await import("@/lib/offline/session/offline-session");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ORG_ID = "org-test-traders";

/** The organisation each render of the page found in the session store, in order. */
let seen: Array<string | null> = [];

function Page() {
  seen.push(useAuthStore((state) => (state.status === "authenticated" ? state.activeOrganizationId : null)));
  return null;
}

function renderPage(): () => void {
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() =>
    root.render(
      <NativeSessionGate>
        <Page />
      </NativeSessionGate>,
    ),
  );
  return () => act(() => root.unmount());
}

beforeEach(() => {
  seen = [];
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue(SHELL_USER_AGENT);
  writeOfflineSessionTicket("user-asha", 90);
  writeDisplayCache({
    userName: "Asha Mehta",
    userEmail: "owner@testtraders.test",
    activeOrganizationId: ORG_ID,
    activeOrganizationName: "Test Traders",
    activeBusinessType: "WHOLESALE",
    activeShopSector: null,
    activeOrgSettings: null,
    timezone: "Asia/Kolkata",
    enableStaff: true,
    enabledModules: {},
    role: "OWNER",
    linkedStaffId: null,
    linkedStaffName: null,
    linkedStaffAccess: null,
    linkedStaffCanViewAttendance: false,
    isPlatformAdmin: false,
    defaultBranchId: null,
    defaultBranchCode: null,
  });
});

afterEach(() => {
  useAuthStore.setState(useAuthStore.getInitialState(), true);
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("the native session gate", () => {
  it("gives the page the session the last page life kept in its very first render", () => {
    const unmount = renderPage();
    expect(seen[0]).toBe(ORG_ID);
    unmount();
  });

  it("starts nothing from what was kept outside the shell", () => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (X11; Linux x86_64)");
    const unmount = renderPage();
    expect(seen).not.toContain(ORG_ID);
    unmount();
  });
});
