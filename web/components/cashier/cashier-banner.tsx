"use client";
// The strip above the top bar while cashier mode is on: the owner's preview
// with its way back to the full shop, or the cashier's quick links.
import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { Button } from "@/components/ui/button";
import { cashierBannerKind, CASHIER_HOME_PATH, CASHIER_TEXTS } from "@/lib/frame/cashier-mode";

import { useCashierExit, useCashierMode } from "./use-cashier-mode";
import { useLeaveOwnerPreview } from "./use-leave-owner-preview";

function BannerLink({ href, label }: { href: string; label: string }) {
  const navigate = useGuardedNavigate();
  return (
    <a
      href={href}
      onClick={(event) => {
        event.preventDefault();
        navigate(href);
      }}
      className="font-medium underline-offset-4 hover:underline"
    >
      {label}
    </a>
  );
}

export function CashierModeBanner() {
  const mode = useCashierMode();
  const { requestExit, exitPinDialog } = useCashierExit();
  const leave = useLeaveOwnerPreview(requestExit);
  const kind = cashierBannerKind(mode);
  if (kind === null) return null;

  return (
    <div
      data-testid="cashier-banner"
      className="flex flex-wrap items-center gap-x-3 gap-y-1 border-b border-amber-200 bg-amber-50 px-4 py-1.5 text-sm text-amber-900 print:hidden dark:border-amber-900 dark:bg-amber-950/50 dark:text-amber-100"
    >
      {kind === "owner-preview" ? (
        <>
          <span>{CASHIER_TEXTS.ownerBanner}</span>
          <Button size="sm" variant="outline" onClick={leave}>
            {CASHIER_TEXTS.exitToFullShop}
          </Button>
        </>
      ) : (
        <span>{CASHIER_TEXTS.cashierBanner}</span>
      )}
      <BannerLink href={mode.homePath} label={CASHIER_TEXTS.newBill} />
      <BannerLink href={CASHIER_HOME_PATH} label={CASHIER_TEXTS.home} />
      {exitPinDialog}
    </div>
  );
}

/** The frame's name for the banner. */
export const CashierBanner = CashierModeBanner;
