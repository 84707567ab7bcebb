// Loaded into a page under test (bundled by session.e2e.ts): lets the test
// ask the page's own session store and local store what they hold there.
import { useAuthStore } from "@/lib/session/auth-store";
import { getLocalDb, ShellBackedShopStore } from "@/lib/offline/store/local-db";
import { installAppHandoffs } from "@/lib/session/app-handoffs";
import { loadNativeTokens } from "@/lib/session/native-tokens";

// The probe carries its own copy of the modules, so it fills their hand-off
// points as the page's root provider does for the page's copy.
installAppHandoffs();

export interface SessionReport {
  status: string;
  sessionVerified: boolean;
  activeOrganizationId: string | null;
  userEmail: string | null;
  hasTokens: boolean;
}

const probe = {
  async bootstrap(): Promise<SessionReport> {
    await useAuthStore.getState().bootstrap();
    const state = useAuthStore.getState();
    return {
      status: state.status,
      sessionVerified: state.sessionVerified,
      activeOrganizationId: state.activeOrganizationId,
      userEmail: state.user?.email ?? null,
      hasTokens: (await loadNativeTokens()) !== null,
    };
  },
  /** Writes a sale and sends the organisation's snapshot to the shell now. */
  async writeSale(orgId: string, id: string): Promise<void> {
    const localDb = getLocalDb();
    await localDb.putOne("sales", { id, orgId, data: { id, billNumber: `MAIN/25-26/${id}`, totalPaise: "10000" } });
    if (!(localDb instanceof ShellBackedShopStore)) throw new Error("the page is not using the shell's store");
    await localDb.flushPendingSaves();
    await localDb.whenSavesSettled();
  },
  async saleIds(orgId: string): Promise<string[]> {
    const sales = await getLocalDb().getAll<{ id: string }>("sales", orgId);
    return sales.map((sale) => sale.id);
  },
};

export type SessionProbe = typeof probe;

(window as unknown as { __sessionProbe: SessionProbe }).__sessionProbe = probe;
