"use client";

import { useCallback, useEffect, useState, useSyncExternalStore } from "react";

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

const subscribeNothing = () => () => undefined;
const inBrowserSnapshot = () => true;
const inServerSnapshot = () => false;

/** The active organisation's Developer Mode unlock, re-read on every change and when the window gets focus. */
export function useDevModeUnlock(): DevModeUnlockState {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  // Where the page draws this part itself (the signed-in frame and its pages
  // come after hydration) the unlock is read in the first render, so that the
  // frame renders once with it rather than again when the effect below has
  // read it; a part that hydrates reads it in that effect, as the server could not.
  const inBrowser = useSyncExternalStore(subscribeNothing, inBrowserSnapshot, inServerSnapshot);
  const [unlockCode, setUnlockCode] = useState<string | null>(() => (inBrowser && organizationId ? getDevModeCode(organizationId) : null));
  const [ready, setReady] = useState(inBrowser);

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
