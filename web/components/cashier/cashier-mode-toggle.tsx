"use client";
// The owner's switch into and out of the counter preview (sidebar footer and
// the More sheet). Leaving asks for the exit PIN.
import { useGuardedNavigate, useGuardedRun } from "@/components/providers/unsaved-changes";
import { PlainSwitch } from "@/components/ui/switch";
import { useAuthStore } from "@/lib/session/auth-store";
import { canPreviewCashierMode, restoreCashierPath } from "@/lib/access/cashier-access";
import { CASHIER_TEXTS } from "@/lib/frame/cashier-mode";
import { cn } from "@/lib/utils";

import { useCashierExit, useCashierMode } from "./use-cashier-mode";
import { useLeaveOwnerPreview } from "./use-leave-owner-preview";

export function CashierModeToggle({ compact = false, className }: { compact?: boolean; className?: string }) {
  const role = useAuthStore((state) => state.role);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const mode = useCashierMode();
  const run = useGuardedRun();
  const navigate = useGuardedNavigate();
  const { requestExit, exitPinDialog } = useCashierExit();
  const leave = useLeaveOwnerPreview(requestExit);

  if (!canPreviewCashierMode({ role, businessType })) return null;
  const on = mode.previewMode;

  const onCheckedChange = (checked: boolean) => {
    if (!checked) {
      leave();
      return;
    }
    run(() => {
      const { access, homePath } = mode.previewTarget();
      const target = orgId ? restoreCashierPath(orgId, access, homePath) : homePath;
      mode.setPreviewMode(true);
      navigate(target);
    });
  };

  return (
    <>
      <label className={cn("flex items-center justify-between gap-2 text-sm", className)}>
        <span className={compact ? "hidden" : "hidden sm:inline"}>{CASHIER_TEXTS.toggleLabel}</span>
        <span className={compact ? "inline" : "sm:hidden"}>{CASHIER_TEXTS.toggleLabelNarrow}</span>
        <PlainSwitch
          size="sm"
          checked={on}
          onCheckedChange={onCheckedChange}
          aria-label={on ? CASHIER_TEXTS.toggleExitAria : CASHIER_TEXTS.toggleEnterAria}
          data-testid="cashier-mode-switch"
        />
      </label>
      {exitPinDialog}
    </>
  );
}
