"use client";

import { useEffect, type ReactNode } from "react";

import { UnsavedChangesProvider } from "@/components/providers/unsaved-changes";
import { PageLoading } from "@/components/ui/page-loading";
import { useAuthStore } from "@/lib/session/auth-store";

import { useReplaceRoute } from "./use-app-route";
import { useAuthGuard } from "./use-auth-guard";

export const OPS_GATE_TEXTS = { opening: "Opening Ops…" } as const;

const NON_ADMIN_LANDING = "/dashboard";

/**
 * The console's own gate, outside the signed-in frame: the session guard
 * sends signed-out visitors to sign in, members who are not platform
 * administrators go to their dashboard.
 */
export function OpsAuthGate({ children }: { children: ReactNode }) {
  const guard = useAuthGuard();
  const isPlatformAdmin = useAuthStore((state) => state.isPlatformAdmin);
  const replace = useReplaceRoute();
  const admitted = !guard.loading && guard.authenticated && isPlatformAdmin;

  useEffect(() => {
    if (!guard.loading && guard.authenticated && !isPlatformAdmin) replace(NON_ADMIN_LANDING);
  }, [guard.loading, guard.authenticated, isPlatformAdmin, replace]);

  if (!admitted) return <PageLoading label={OPS_GATE_TEXTS.opening} />;
  return <UnsavedChangesProvider>{children}</UnsavedChangesProvider>;
}
