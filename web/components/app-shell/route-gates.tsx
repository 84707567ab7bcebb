"use client";

import { useSearchParams } from "next/navigation";
import { Suspense, useEffect, type ReactNode } from "react";

import { PageLoading } from "@/components/ui/page-loading";
import { isWarehouseAppMode } from "@/lib/shell/native-bridge";
import { homeRouteFor, isRouteAllowed, isRouteStateReady, safeCallbackPath } from "@/lib/access/route-guard";
import { useRouteGuardSession, useRouteGuardState } from "@/lib/session/route-guard-store";
import { shopHref } from "@/lib/shell/shop-branch";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { applyWarehouseAppModeFromQuery } from "@/lib/shell/warehouse-app-mode";
import { warehouseGateTarget } from "@/lib/frame/warehouse-navigation";

import { useReplaceRoute } from "./use-app-route";
import { usePageRoute } from "./use-page-route";

export const GATE_TEXTS = {
  loadingWorkspace: "Loading workspace…",
  openingWorkspace: "Opening your workspace…",
  openingWarehouse: "Opening warehouse…",
} as const;

const PROFILE_ROUTE = "/settings/profile";

export function GateMessage({ text }: { text: string }) {
  return <PageLoading label={text} className="min-h-[40vh]" />;
}

/** Keeps a session to the pages its role and business open; anything else goes to its home. */
export function RouteGate({ children }: { children: ReactNode }) {
  const pathname = usePageRoute();
  const session = useRouteGuardSession();
  const state = useRouteGuardState();
  const { branchKey } = useShopBranchKey();
  const replace = useReplaceRoute();
  const ready = isRouteStateReady(session);
  const path = safeCallbackPath(pathname, "/dashboard");
  const allowed = !ready || isRouteAllowed(path, state);

  useEffect(() => {
    if (!ready || allowed) return;
    const home = homeRouteFor(state);
    replace(shopHref(isRouteAllowed(home, state) ? home : PROFILE_ROUTE, branchKey));
  }, [ready, allowed, state, branchKey, replace]);

  if (!ready) return <GateMessage text={GATE_TEXTS.loadingWorkspace} />;
  if (!allowed) return <GateMessage text={GATE_TEXTS.openingWorkspace} />;
  return children;
}

/** Turns warehouse app mode on whenever the address asks for it. */
function WarehouseModeFromQuery() {
  const query = useSearchParams();
  const search = query?.toString() ?? "";
  useEffect(() => {
    applyWarehouseAppModeFromQuery(new URLSearchParams(search));
  }, [search]);
  return null;
}

/** Keeps warehouse pages to the members the floor admits, and warehouse workers on the floor. */
export function WarehouseGate({ children }: { children: ReactNode }) {
  const pathname = usePageRoute();
  const session = useRouteGuardSession();
  const state = useRouteGuardState();
  const replace = useReplaceRoute();
  const ready = isRouteStateReady(session);
  const target = ready
    ? warehouseGateTarget(pathname, {
        role: state.role,
        businessType: state.businessType,
        linkedStaffAccess: state.linkedStaffAccess,
        warehouseAppMode: isWarehouseAppMode(),
      })
    : null;

  useEffect(() => {
    if (target) replace(target);
  }, [target, replace]);

  return (
    <>
      <Suspense fallback={null}>
        <WarehouseModeFromQuery />
      </Suspense>
      {!ready ? (
        <GateMessage text={GATE_TEXTS.loadingWorkspace} />
      ) : target ? (
        <GateMessage text={GATE_TEXTS.openingWarehouse} />
      ) : (
        children
      )}
    </>
  );
}
