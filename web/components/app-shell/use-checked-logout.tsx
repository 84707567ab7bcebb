"use client";
// Logging out, asked first when bills made here have not reached the server:
// the bills stay on this device, but the cashier must know they wait.
import { useState, type ReactNode } from "react";

import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { useOpenedOnce } from "@/hooks/use-opened-once";
import { countUnsyncedBills, LOGOUT_CHECK_TEXTS } from "@/lib/offline/session/logout-check";
import { signOutEverywhere, useAuthStore } from "@/lib/session/auth-store";

export function useCheckedLogout(): { logOut: () => void; confirmDialog: ReactNode } {
  const [waiting, setWaiting] = useState(0);
  // The question mounts when first asked, not closed in every page's frame.
  const asked = useOpenedOnce(waiting > 0);
  const logOut = () => {
    void (async () => {
      const { activeOrganizationId, memberOrganizationIds } = useAuthStore.getState();
      const orgIds = [...(activeOrganizationId ? [activeOrganizationId] : []), ...memberOrganizationIds];
      const count = await countUnsyncedBills(orgIds);
      if (count > 0) setWaiting(count);
      else await signOutEverywhere();
    })();
  };
  const confirmDialog = asked ? (
    <ConfirmDialog
      open={waiting > 0}
      question={LOGOUT_CHECK_TEXTS.question(waiting)}
      confirmLabel={LOGOUT_CHECK_TEXTS.confirm}
      cancelLabel={LOGOUT_CHECK_TEXTS.cancel}
      destructive
      onConfirm={() => void signOutEverywhere()}
      onOpenChange={(open) => {
        if (!open) setWaiting(0);
      }}
    />
  ) : null;
  return { logOut, confirmDialog };
}
