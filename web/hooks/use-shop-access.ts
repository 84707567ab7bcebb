"use client";
// The shop pages' view of what the signed-in member may do (see shopAccessOf).
import { useMemo } from "react";

import { useCashierMode } from "@/components/cashier/use-cashier-mode";
import { shopAccessOf, type ShopAccess } from "@/lib/access/shop-access";
import { useAuthStore } from "@/lib/session/auth-store";

export function useShopAccess(): ShopAccess {
  const role = useAuthStore((state) => state.role);
  const { access, isRealCashier, isOwnerPreview } = useCashierMode();
  return useMemo(
    () => shopAccessOf({ role, access, isRealCashier, isOwnerPreview }),
    [role, access, isRealCashier, isOwnerPreview],
  );
}
