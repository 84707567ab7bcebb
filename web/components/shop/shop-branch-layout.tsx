"use client";

import { useEffect, useMemo, type ReactNode } from "react";

import { GateMessage } from "@/components/app-shell/route-gates";
import { useReplaceRoute } from "@/components/app-shell/use-app-route";
import { usePageRoute } from "@/components/app-shell/use-page-route";
import { InlineAlert } from "@/components/ui/inline-alert";
import { getActiveBranchCode, getActiveBranchId, setActiveBranchCode, setActiveBranchId } from "@/lib/api/api-client";
import {
  activeBranchForRoute,
  announceActiveBranch,
  businessHasShopPages,
  REFUSED_BRANCH_TARGET,
  resolutionBranchId,
  resolveBranchRoute,
  SHOP_ROUTE_TEXTS,
  unresolvedBranchTarget,
} from "@/lib/frame/shop-branch-route";
import { useSavedBranchSettingsStore } from "@/lib/frame/saved-branch-settings";
import { useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchConfigQuery } from "@/lib/session/use-shop-branch";
import { branchKeyFromPath } from "@/lib/shell/shop-branch";
import { STATIC_SEGMENT } from "@/lib/shell/static-params";

/**
 * Every /shop/b/<key>/... page: the key resolved against the branch
 * configuration, the member kept to their branch, and the branch made active
 * before the page renders.
 */
export function ShopBranchLayout({ children }: { children: ReactNode }) {
  const route = usePageRoute();
  const replace = useReplaceRoute();
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const query = useShopBranchConfigQuery();
  const key = branchKeyFromPath(route) ?? STATIC_SEGMENT;
  const config = query.data;
  const shopBusiness = businessType ? businessHasShopPages(businessType) : null;

  const resolution = useMemo(() => {
    if (!config || config.branches.length === 0) return null;
    const activeBranchId = activeBranchForRoute(config, getActiveBranchId());
    return resolveBranchRoute({ key, config, activeBranchId, activeBranchCode: getActiveBranchCode() });
  }, [config, key]);

  const resolvedId = resolution ? resolutionBranchId(resolution) : null;

  useEffect(() => {
    if (shopBusiness === false) {
      replace(REFUSED_BRANCH_TARGET);
      return;
    }
    if (!resolution || !config) return;
    if (resolution.kind === "refused") {
      replace(REFUSED_BRANCH_TARGET);
      return;
    }
    if (resolution.kind === "unresolved") {
      if (key !== STATIC_SEGMENT) replace(unresolvedBranchTarget(config.branches, getActiveBranchId()));
      return;
    }
    if (resolution.kind === "branch") {
      setActiveBranchId(resolution.branch.id);
      setActiveBranchCode(resolution.branch.code.toLowerCase());
    } else {
      setActiveBranchId(resolvedId);
    }
    if (resolvedId) announceActiveBranch(resolvedId);
    // Keyed by the branch only, not by each new answer object, so a refetch
    // that names the same branch sets and announces nothing again.
  }, [shopBusiness, resolution?.kind, resolvedId, key]);

  if (shopBusiness === null) return <GateMessage text={SHOP_ROUTE_TEXTS.loading} />;
  if (!shopBusiness) return <GateMessage text={SHOP_ROUTE_TEXTS.redirecting} />;
  if (query.isError && !config) {
    const message = query.error instanceof Error && query.error.message ? query.error.message : SHOP_ROUTE_TEXTS.configFailed;
    return <ConfigProblem message={message} />;
  }
  if (!config) return <GateMessage text={SHOP_ROUTE_TEXTS.loadingBranch} />;
  if (config.branches.length === 0) return <ConfigProblem message={SHOP_ROUTE_TEXTS.noBranches} />;
  if (!resolution || resolution.kind === "unresolved") return <GateMessage text={SHOP_ROUTE_TEXTS.loadingBranch} />;
  if (resolution.kind === "refused") return <ConfigProblem message={resolution.message} />;

  return (
    <>
      <SavedBranchSettingsNote inUse={config.source === "offline"} />
      {children}
    </>
  );
}

/**
 * Tells the frame that the page runs on branch settings saved on this device:
 * the frame's strip says so while the server is away (once the chip says
 * Synced, it goes), in one line with the rest of what it has to say.
 */
function SavedBranchSettingsNote({ inUse }: { inUse: boolean }) {
  const setInUse = useSavedBranchSettingsStore((state) => state.setInUse);
  useEffect(() => {
    setInUse(inUse);
    return () => setInUse(false);
  }, [inUse, setInUse]);
  return null;
}

function ConfigProblem({ message }: { message: string }) {
  return (
    <main className="mx-auto max-w-xl px-6 py-12" data-testid="branch-config-problem">
      <InlineAlert error={message} />
    </main>
  );
}
