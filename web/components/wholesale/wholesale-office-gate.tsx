"use client";

import { useEffect, type ReactNode } from "react";

import { GATE_TEXTS, GateMessage } from "@/components/app-shell/route-gates";
import { useReplaceRoute } from "@/components/app-shell/use-app-route";
import { usePageRoute } from "@/components/app-shell/use-page-route";
import { useRouteGuardState } from "@/lib/session/route-guard-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { shopHref } from "@/lib/shell/shop-branch";
import { wholesaleOfficeGateTarget } from "@/lib/warehouse/wholesale-office";

/** Sends a wholesale staff session home from an office page its rights do not open. */
export function WholesaleOfficeGate({ children }: { children: ReactNode }) {
  const path = usePageRoute();
  const state = useRouteGuardState();
  const { branchKey } = useShopBranchKey();
  const replace = useReplaceRoute();
  const target = wholesaleOfficeGateTarget(path, {
    role: state.role,
    businessType: state.businessType,
    linkedStaffId: state.linkedStaffId,
    linkedStaffAccess: state.linkedStaffAccess,
  });

  useEffect(() => {
    if (target) replace(shopHref(target, branchKey));
  }, [target, branchKey, replace]);

  if (target) return <GateMessage text={GATE_TEXTS.openingWorkspace} />;
  return children;
}
