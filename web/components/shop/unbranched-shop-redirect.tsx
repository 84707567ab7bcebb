"use client";

import { useEffect, useState } from "react";

import { GateMessage } from "@/components/app-shell/route-gates";
import { useReplaceRoute } from "@/components/app-shell/use-app-route";
import { usePageRoute } from "@/components/app-shell/use-page-route";
import { useBootstrapOnce } from "@/hooks/use-bootstrap-once";
import { ALL_BRANCHES_ID, getActiveBranchId, setActiveBranchCode } from "@/lib/api/api-client";
import { businessHasShopPages, REFUSED_BRANCH_TARGET, SHOP_ROUTE_TEXTS, unbranchedShopTarget } from "@/lib/frame/shop-branch-route";
import { fetchShopBranchConfig, readShopBranchConfigCache, type ShopBranch } from "@/lib/offline/session/branch-config";
import { useAuthStore } from "@/lib/session/auth-store";

/** Whether an address is an unbranched shop address, which has no page of its own. */
export function isUnbranchedShopRoute(route: string): boolean {
  return (route === "/shop" || route.startsWith("/shop/")) && !route.startsWith("/shop/b/");
}

async function branchesFor(organizationId: string): Promise<ShopBranch[]> {
  const cached = readShopBranchConfigCache(organizationId);
  if (cached && cached.branches.length > 0) return cached.branches;
  try {
    return (await fetchShopBranchConfig(organizationId)).branches;
  } catch {
    return readShopBranchConfigCache(organizationId)?.branches ?? [];
  }
}

/**
 * An unbranched /shop address (an old link or a stored target) put under the
 * branch key of the active, else the default branch, with the same query.
 */
export function UnbranchedShopRedirect({ onGiveUp }: { onGiveUp: () => void }) {
  useBootstrapOnce();
  const route = usePageRoute();
  const replace = useReplaceRoute();
  const status = useAuthStore((state) => state.status);
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const [text, setText] = useState<string>(SHOP_ROUTE_TEXTS.loadingShop);

  useEffect(() => {
    if (status !== "authenticated") {
      if (status === "unauthenticated") onGiveUp();
      return;
    }
    if (!businessType) {
      setText(SHOP_ROUTE_TEXTS.loading);
      return;
    }
    if (!businessHasShopPages(businessType)) {
      setText(SHOP_ROUTE_TEXTS.redirecting);
      replace(REFUSED_BRANCH_TARGET);
      return;
    }
    if (!organizationId) return;
    let cancelled = false;
    void branchesFor(organizationId).then((branches) => {
      if (cancelled) return;
      const answer = unbranchedShopTarget(route, globalThis.location?.search ?? "", branches, getActiveBranchId());
      if (!answer) {
        onGiveUp();
        return;
      }
      if (answer.key !== ALL_BRANCHES_ID) setActiveBranchCode(answer.key);
      replace(answer.target);
    });
    return () => {
      cancelled = true;
    };
  }, [status, businessType, organizationId, route, replace, onGiveUp]);

  return <GateMessage text={text} />;
}
