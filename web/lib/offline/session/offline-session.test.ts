// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/lib/shell/native-bridge", () => ({
  isNativeShell: () => true,
  isWarehouseAppMode: () => false,
}));

import {
  NATIVE_DISPLAY_CACHE_KEY,
  OFFLINE_SESSION_TICKET_KEY,
  offlinePeriodDays,
  readDisplayCache,
  updateDisplayCache,
  writeDisplayCache,
  writeOfflineSessionTicket,
} from "./offline-session";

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

describe("the offline period stated on screen", () => {
  beforeEach(() => localStorage.clear());

  // This device is not in warehouse mode: a sign-in here writes a 90-day ticket.
  it.each([
    { case: "no ticket", store: () => undefined, days: 90 },
    { case: "a 90-day ticket", store: () => writeOfflineSessionTicket("u1", 90), days: 90 },
    { case: "a 7-day warehouse ticket, aged two days", store: () => writeOfflineSessionTicket("u1", 7, Date.now() - 2 * 86_400_000), days: 7 },
    {
      case: "a ticket without its verification time",
      store: () => localStorage.setItem(OFFLINE_SESSION_TICKET_KEY, JSON.stringify({ userId: "u1", expiresAt: new Date(Date.now() + 86_400_000).toISOString() })),
      days: 90,
    },
  ])("is the held ticket's length: $case gives $days days", ({ store, days }) => {
    store();
    expect(offlinePeriodDays()).toBe(days);
  });
});
