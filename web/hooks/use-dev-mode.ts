"use client";

import { useCallback, useEffect, useState } from "react";

import { useAuthStore } from "@/lib/session/auth-store";
import { DEV_MODE_CHANGED_EVENT, getDevModeCode, lockDevMode } from "@/lib/session/dev-mode";
import { isModuleEnabled } from "@/lib/access/module-catalog";

export interface DevModeUnlockState {
  unlocked: boolean;
  unlockCode: string | null;
  lock: () => void;
  refresh: () => void;
  /** False until the device's unlock has been read (never during the server render). */
  ready: boolean;
}

/** The active organisation's Developer Mode unlock, re-read on every change and when the window gets focus. */
export function useDevModeUnlock(): DevModeUnlockState {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const [unlockCode, setUnlockCode] = useState<string | null>(null);
  const [ready, setReady] = useState(false);

  const refresh = useCallback(() => {
    setUnlockCode(organizationId ? getDevModeCode(organizationId) : null);
    setReady(true);
  }, [organizationId]);

  useEffect(() => {
    refresh();
    window.addEventListener(DEV_MODE_CHANGED_EVENT, refresh);
    window.addEventListener("focus", refresh);
    return () => {
      window.removeEventListener(DEV_MODE_CHANGED_EVENT, refresh);
      window.removeEventListener("focus", refresh);
    };
  }, [refresh]);

  const lock = useCallback(() => {
    if (organizationId) lockDevMode(organizationId);
  }, [organizationId]);

  return { unlocked: unlockCode !== null, unlockCode, lock, refresh, ready };
}

/** Retail bills: the billing module is on for the organisation and this device is unlocked. */
export function useRetailBillAccess(): { canAccess: boolean; ready: boolean } {
  const enabledModules = useAuthStore((state) => state.enabledModules);
  const { unlocked, ready } = useDevModeUnlock();
  return { canAccess: isModuleEnabled(enabledModules, "shop_sales") && unlocked, ready };
}
