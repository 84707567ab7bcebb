"use client";

import { useEffect } from "react";

import { GateMessage } from "@/components/app-shell/route-gates";
import { useReplaceRoute } from "@/components/app-shell/use-app-route";
import { usePageRoute } from "@/components/app-shell/use-page-route";
import { branchHomeTarget, SHOP_ROUTE_TEXTS } from "@/lib/frame/shop-branch-route";
import { useAuthStore } from "@/lib/session/auth-store";
import { branchKeyFromPath } from "@/lib/shell/shop-branch";

/** The branch's home address forwards each member to their first page. */
export function ShopBranchHome() {
  const route = usePageRoute();
  const replace = useReplaceRoute();
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const role = useAuthStore((state) => state.role);
  const linkedStaffAccess = useAuthStore((state) => state.linkedStaffAccess);

  useEffect(() => {
    if (!businessType) return;
    replace(branchHomeTarget({ businessType, role, linkedStaffAccess, branchKey: branchKeyFromPath(route) }));
  }, [businessType, role, linkedStaffAccess, route, replace]);

  return <GateMessage text={SHOP_ROUTE_TEXTS.openingShop} />;
}
