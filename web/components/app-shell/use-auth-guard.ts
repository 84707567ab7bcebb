"use client";

import { useEffect, useRef } from "react";

import {
  isAuthBootstrapInFlight,
  isAuthHandoff,
  isSessionUsable,
  reverifySessionIfNeeded,
  useAuthStore,
} from "@/lib/session/auth-store";
import {
  goesToLoginAtOnce,
  isPublicPath,
  loginRedirectTarget,
  NATIVE_BOOTSTRAP_RETRY_MS,
  NATIVE_BOOTSTRAP_TRIES,
  organizationSetupTarget,
} from "@/lib/access/auth-guard";
import type { OrgRole } from "@/lib/session/auth-session";
import { isNativeShell, isWarehouseAppMode } from "@/lib/shell/native-bridge";
import { canStartOffline, clearOfflineSessionTicket, offlineTicketStatus, readDisplayCache } from "@/lib/offline/session/offline-session";
import type { SessionUser } from "@/lib/contract/server-contract";

import { useReplaceRoute } from "./use-app-route";
import { usePageRoute } from "./use-page-route";

export interface AuthGuardState {
  user: SessionUser | null;
  activeOrganizationId: string | null;
  activeOrganizationName: string | null;
  role: OrgRole | null;
  /** The session store is not initialized yet. */
  loading: boolean;
  authenticated: boolean;
}

/** The statuses a native re-check passes through by itself. */
const CHECK_STATUSES: ReadonlySet<string> = new Set(["loading", "unauthenticated", "error"]);

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * A native shell that cannot confirm the session asks again before it signs
 * the user out, so a slow start of the network is not taken for a signed-out
 * session. Tries stop once the server has said the session is gone
 * ("unauthenticated"). True when the session is still not usable and signed out.
 */
async function nativeSessionStillMissing(stale: () => boolean): Promise<boolean> {
  const store = useAuthStore;
  for (let attempt = 1; attempt <= NATIVE_BOOTSTRAP_TRIES; attempt += 1) {
    await store.getState().bootstrap();
    if (stale()) return false;
    const state = store.getState();
    if (isSessionUsable(state)) return false;
    if (state.status === "unauthenticated" || attempt === NATIVE_BOOTSTRAP_TRIES) break;
    await sleep(NATIVE_BOOTSTRAP_RETRY_MS);
    if (stale()) return false;
  }
  const state = store.getState();
  return !isSessionUsable(state) && state.status === "unauthenticated";
}

/**
 * Keeps signed-out visitors out of the signed-in pages and sends a user
 * without an organisation to set one up. A newer run (the path or the session
 * changed) cancels what an older one was about to do.
 */
export function useAuthGuard(): AuthGuardState {
  const pathname = usePageRoute();
  const initialized = useAuthStore((state) => state.initialized);
  const status = useAuthStore((state) => state.status);
  const user = useAuthStore((state) => state.user);
  const activeOrganizationId = useAuthStore((state) => state.activeOrganizationId);
  const activeOrganizationName = useAuthStore((state) => state.activeOrganizationName);
  const role = useAuthStore((state) => state.role);
  const replace = useReplaceRoute();
  const latestRun = useRef(0);
  /** The path whose native re-check is running; its own bootstraps must not cancel it. */
  const checking = useRef<{ path: string; run: number } | null>(null);

  useEffect(() => {
    const ownCheckRunning = checking.current?.path === pathname && CHECK_STATUSES.has(status);
    if (ownCheckRunning) return;
    latestRun.current += 1;
    const run = latestRun.current;
    const stale = () => run !== latestRun.current;
    const native = isNativeShell();
    const store = useAuthStore.getState();

    if (native && offlineTicketStatus() === "expired") clearOfflineSessionTicket();
    if (!initialized) void store.bootstrap();
    else if (native) void reverifySessionIfNeeded()?.catch(() => undefined);

    if (!initialized || status === "authenticating") return;
    if (isAuthHandoff() && status !== "unauthenticated") return;

    if (status === "unauthenticated" && !isPublicPath(pathname)) {
      const { signedOutByUser } = useAuthStore.getState();
      const target = loginRedirectTarget(pathname, signedOutByUser);
      void (async () => {
        // The store may say "signed out" while the bootstrap that said so is
        // still finishing: its outcome is waited for, not taken early.
        if (isAuthBootstrapInFlight()) await useAuthStore.getState().bootstrap();
        if (stale() || useAuthStore.getState().status !== "unauthenticated") return;
        if (goesToLoginAtOnce(native, signedOutByUser)) {
          replace(target);
          return;
        }
        // A device that may work offline keeps its cached session.
        if (canStartOffline() || readDisplayCache() !== null) return;
        checking.current = { path: pathname, run };
        const missing = await nativeSessionStillMissing(stale);
        if (checking.current?.run === run) checking.current = null;
        if (missing && !stale()) replace(target);
      })();
      return;
    }

    if (status === "authenticated" && !useAuthStore.getState().activeOrganizationId) {
      const target = organizationSetupTarget(pathname, isWarehouseAppMode());
      if (target) replace(target);
    }
  }, [initialized, status, pathname, replace]);

  return {
    user,
    activeOrganizationId,
    activeOrganizationName,
    role,
    loading: !initialized,
    authenticated: status === "authenticated",
  };
}
