// @vitest-environment jsdom
// The frame's strip on a desktop page: the frame is drawn in the page, so
// it reads the device's facts in its first render and renders once; what
// it has to say while cut off from the server is one strip, not a stack.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

vi.mock("@/components/ui/app-link", () => ({ AppLink: ({ children }: { children: React.ReactNode }) => <a>{children}</a> }));
vi.mock("./use-page-route", () => ({ usePageRoute: () => "/dashboard" }));
vi.mock("@/lib/shell/native-bridge", async (original) => ({
  ...(await original<typeof import("@/lib/shell/native-bridge")>()),
  isNativeShell: () => true,
}));
vi.mock("@/lib/offline/store/local-db", async (original) => ({
  ...(await original<typeof import("@/lib/offline/store/local-db")>()),
  isOfflinePrepared: () => false,
}));
/** Each render of the strip joins its parts once. */
let renders = 0;
/** The facts the readiness part was asked with. */
const views: unknown[] = [];
vi.mock("@/lib/offline/sync/sync-status-display", async (original) => {
  const actual = await original<typeof import("@/lib/offline/sync/sync-status-display")>();
  return {
    ...actual,
    offlineReadinessView: (...args: Parameters<typeof actual.offlineReadinessView>) => {
      views.push(args[0]);
      return actual.offlineReadinessView(...args);
    },
    frameBannerView: (...args: Parameters<typeof actual.frameBannerView>) => {
      renders += 1;
      return actual.frameBannerView(...args);
    },
  };
});

const { FrameBanners } = await import("./banners");
const { useAuthStore } = await import("@/lib/session/auth-store");

describe("offline readiness banner", () => {
  it("reads the device's facts in its first render and does not render again after mounting", async () => {
    useAuthStore.setState({ activeOrganizationId: "org-1", sessionVerified: true });
    const container = document.createElement("div");
    document.body.append(container);
    const root = createRoot(container);
    await act(async () => root.render(<FrameBanners />));
    expect(renders).toBe(1);
    expect(views).toHaveLength(1);
    expect(views[0]).toMatchObject({ offlinePrepared: false, sessionVerified: true });
    expect(container.querySelector("[data-testid=offline-readiness-banner]")).not.toBeNull();
    await act(async () => root.unmount());
    container.remove();
  });
});
