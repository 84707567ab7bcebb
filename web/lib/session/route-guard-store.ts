// The route guard over the live session: the session store's fields and the
// cashier preview switch, read once or followed by a component.
import { useMemo, useSyncExternalStore } from "react";
import { useShallow } from "zustand/react/shallow";

import { type AuthStore, useAuthStore } from "@/lib/session/auth-store";
import { isCashierPreview, onCashierPreviewChange } from "@/lib/access/cashier-access";
import {
  resolveLandingRouteFromSession,
  routeGuardStateFromSession,
  type RouteGuardState,
  type RouteSessionState,
} from "@/lib/access/route-guard";

function routeSessionOf(state: AuthStore): RouteSessionState {
  return {
    initialized: state.initialized,
    status: state.status,
    sessionVerified: state.sessionVerified,
    activeBusinessType: state.activeBusinessType,
    role: state.role,
    linkedStaffId: state.linkedStaffId,
    linkedStaffAccess: state.linkedStaffAccess,
    isPlatformAdmin: state.isPlatformAdmin,
  };
}

/** `resolveLandingRoute` over the session as it stands now. */
export function resolveLandingRouteFromStore(path: string | null | undefined): string {
  return resolveLandingRouteFromSession(path, routeSessionOf(useAuthStore.getState()));
}

function subscribeCashierPreview(onChange: () => void): () => void {
  return onCashierPreviewChange(() => onChange());
}

/** The session facts the guard reads, followed as the session and the preview switch change. */
export function useRouteGuardSession(): RouteSessionState & { cashierPreviewMode: boolean } {
  // Shallow comparison keeps the same object while none of the fields change.
  const session = useAuthStore(useShallow(routeSessionOf));
  const cashierPreviewMode = useSyncExternalStore(subscribeCashierPreview, isCashierPreview, () => false);
  return useMemo(() => ({ ...session, cashierPreviewMode }), [session, cashierPreviewMode]);
}

/** The guard's state for the live session. */
export function useRouteGuardState(): RouteGuardState {
  const session = useRouteGuardSession();
  return useMemo(() => routeGuardStateFromSession(session, session.cashierPreviewMode), [session]);
}
