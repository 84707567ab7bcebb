"use client";
// Cashier mode over the live session: whether it is on, the rights and
// counter navigation in force, where the counter's home is, and the owner's
// way out through the exit PIN.
import { useCallback, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";

import { useOpenedOnce } from "@/hooks/use-opened-once";
import { useAuthStore } from "@/lib/session/auth-store";
import { isShopBusinessType } from "@/lib/vocabulary/business-types";
import {
  cashierHomeRoute,
  cashierModeAccess,
  emptyCashierAccess,
  isCashierModeActive,
  isCashierModeUser,
  isCashierPreview,
  onCashierPreviewChange,
  setCashierPreview,
} from "@/lib/access/cashier-access";
import { cashierNavItems, FULL_SHOP_HOME_PATH, type CashierNavItem } from "@/lib/frame/cashier-mode";
import { shopHref } from "@/lib/shell/shop-branch";
import type { StaffAccess } from "@/lib/access/staff-access";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";

import { CashierExitPinDialog } from "./cashier-exit-pin-dialog";

function subscribePreview(onChange: () => void): () => void {
  return onCashierPreviewChange(() => onChange());
}

/** The owner's preview switch of this browser, followed across windows. */
export function useCashierPreviewFlag(): boolean {
  return useSyncExternalStore(subscribePreview, isCashierPreview, () => false);
}

export interface CashierModeState {
  active: boolean;
  access: StaffAccess;
  navItems: CashierNavItem[];
  homePath: string;
  previewMode: boolean;
  setPreviewMode: (on: boolean) => void;
  /** A member whose role puts them in cashier mode. */
  isRealCashier: boolean;
  /** An owner or partner previewing the counter. */
  isOwnerPreview: boolean;
  staffName: string | null;
  /** The rights and home the owner's preview will have once switched on. */
  previewTarget: () => { access: StaffAccess; homePath: string };
}

export function useCashierMode(): CashierModeState {
  const role = useAuthStore((state) => state.role);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const linkedStaffAccess = useAuthStore((state) => state.linkedStaffAccess);
  const staffName = useAuthStore((state) => state.linkedStaffName);
  const previewMode = useCashierPreviewFlag();
  const { branchKey } = useShopBranchKey();

  return useMemo(() => {
    const input = { role, businessType, previewMode, isShopkeeper: isShopBusinessType(businessType) };
    const active = isCashierModeActive(input);
    const access = cashierModeAccess({ ...input, linkedStaffAccess }) ?? emptyCashierAccess();
    // A counter member stays a cashier even where an owner left the preview
    // switch on in this browser: the owner's banner and exit are not theirs.
    const isRealCashier = isCashierModeUser({ role, businessType });
    const homeOf = (rights: StaffAccess) => shopHref(cashierHomeRoute(rights), branchKey);
    return {
      active,
      access,
      navItems: cashierNavItems(access).map((item) => ({ ...item, href: shopHref(item.href, branchKey) })),
      homePath: active ? homeOf(access) : FULL_SHOP_HOME_PATH,
      previewMode,
      setPreviewMode: setCashierPreview,
      isRealCashier,
      isOwnerPreview: active && !isRealCashier && previewMode,
      staffName,
      previewTarget: () => {
        const previewAccess = cashierModeAccess({ ...input, previewMode: true, linkedStaffAccess }) ?? emptyCashierAccess();
        return { access: previewAccess, homePath: homeOf(previewAccess) };
      },
    };
  }, [role, businessType, linkedStaffAccess, staffName, previewMode, branchKey]);
}

export interface CashierExit {
  /** Asks for the exit PIN; `onExit` runs once the PIN is verified or created. */
  requestExit: (onExit: () => void) => void;
  exitPinDialog: ReactNode;
}

export function useCashierExit(): CashierExit {
  const [open, setOpen] = useState(false);
  // The dialog mounts when first asked for, not closed in the sidebar and the
  // banner of every page.
  const asked = useOpenedOnce(open);
  const onExitRef = useRef<(() => void) | null>(null);

  const requestExit = useCallback((onExit: () => void) => {
    onExitRef.current = onExit;
    setOpen(true);
  }, []);

  const close = useCallback(() => {
    onExitRef.current = null;
    setOpen(false);
  }, []);

  const passed = useCallback(() => {
    const onExit = onExitRef.current;
    onExitRef.current = null;
    setOpen(false);
    onExit?.();
  }, []);

  const exitPinDialog = asked ? (
    <CashierExitPinDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) close();
      }}
      onPassed={passed}
    />
  ) : null;
  return { requestExit, exitPinDialog };
}
