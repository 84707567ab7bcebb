// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/lib/shell/native-bridge", () => ({
  isNativeShell: () => true,
  isWarehouseAppMode: () => false,
}));

import { NATIVE_DISPLAY_CACHE_KEY, readDisplayCache, updateDisplayCache, writeDisplayCache } from "./offline-session";

describe("the display cache", () => {
  beforeEach(() => localStorage.clear());

  it("never stores the organisation's secrets in local storage", () => {
    writeDisplayCache({
      user: null,
      organizations: [],
      activeOrganizationId: "org-1",
      activeOrganizationName: "Test Traders",
      activeOrgSettings: {
        shop: {
          brandName: "Test Traders",
          retailUnlockPassword: "4321",
          invoice: { paymentTerminal: { provider: "pinelabs", merchantKey: "sk-live-1", bridgeApiKey: "bk-2", merchantId: "M1" } },
        },
      },
    } as unknown as Parameters<typeof writeDisplayCache>[0]);
    updateDisplayCache({ activeOrganizationName: "Test Traders (HQ)" });

    const stored = localStorage.getItem(NATIVE_DISPLAY_CACHE_KEY) ?? "";
    expect(stored).not.toContain("4321");
    expect(stored).not.toContain("sk-live-1");
    expect(stored).not.toContain("bk-2");
    expect(readDisplayCache()?.activeOrgSettings).toMatchObject({ shop: { brandName: "Test Traders" } });
  });
});
