"use client";
// The innermost route gate: while cashier mode is on, only counter pages
// open. The dashboard and refused pages go to the organisation's last counter
// page (else the counter's home); an allowed page is remembered as that last
// page.
import { usePathname, useRouter } from "next/navigation";
import { useEffect, type ReactNode } from "react";

import { PageLoading } from "@/components/ui/page-loading";
import { useAuthStore } from "@/lib/session/auth-store";
import { restoreCashierPath, writeCashierLastPath } from "@/lib/access/cashier-access";
import { CASHIER_TEXTS, cashierGateDecision } from "@/lib/frame/cashier-mode";
import { navigateBundledShellRoute } from "@/lib/shell/native-bridge";
import { pageRoute } from "@/lib/shell/page-path";
import { isRouteStateReady } from "@/lib/access/route-guard";

import { useCashierMode } from "./use-cashier-mode";

function GateMessage({ text }: { text: string }) {
  return <PageLoading label={text} className="min-h-[40vh]" />;
}

function currentSearch(): string {
  return typeof window === "undefined" ? "" : window.location.search;
}

export function CashierGate({ children }: { children: ReactNode }) {
  const pathname = pageRoute(usePathname() ?? "/");
  const router = useRouter();
  const ready = useAuthStore((state) => isRouteStateReady(state));
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const { active, access, homePath } = useCashierMode();
  const target = active && orgId ? restoreCashierPath(orgId, access, homePath) : homePath;
  const decision = cashierGateDecision({ ready, active, path: pathname, access, target });

  const replaceWith = decision.view === "opening" ? decision.replaceWith : null;
  const remember = decision.view === "page" && decision.rememberPath !== null;
  useEffect(() => {
    if (replaceWith !== null) {
      if (!navigateBundledShellRoute(replaceWith)) router.replace(replaceWith);
      return;
    }
    if (remember && orgId) writeCashierLastPath(orgId, `${pathname}${currentSearch()}`);
  }, [replaceWith, remember, orgId, pathname, router]);

  if (decision.view === "loading") return <GateMessage text={CASHIER_TEXTS.loadingWorkspace} />;
  if (decision.view === "opening") return <GateMessage text={CASHIER_TEXTS.openingCashier} />;
  return <>{children}</>;
}
