"use client";
// Leaving the owner's counter preview: the exit PIN first, then the flag off
// and back to the full shop.
import { useCallback } from "react";

import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { setCashierPreview } from "@/lib/access/cashier-access";
import { FULL_SHOP_HOME_PATH } from "@/lib/frame/cashier-mode";

export function useLeaveOwnerPreview(requestExit: (onExit: () => void) => void): () => void {
  const navigate = useGuardedNavigate();
  return useCallback(() => {
    requestExit(() => {
      setCashierPreview(false);
      navigate(FULL_SHOP_HOME_PATH);
    });
  }, [requestExit, navigate]);
}
