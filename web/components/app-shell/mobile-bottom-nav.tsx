"use client";

import { LayoutGrid, Plus, ReceiptText, ScanLine } from "lucide-react";
import { useState } from "react";

import { CashierModeToggle } from "@/components/cashier";
import { AppLink } from "@/components/ui/app-link";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "@/components/ui/sheet";
import { activeNavHref, type NavItem, type NavigationGroups } from "@/lib/frame/app-navigation";
import { useAuthStore } from "@/lib/session/auth-store";
import { businessTypeConfig, isShopBusinessType } from "@/lib/vocabulary/business-types";
import { MOBILE_NAV_TEXTS, mobileNavLayout, mobileSheetGroups, mobileShortLabel, projectActionFor } from "@/lib/frame/mobile-bottom-nav";
import { shopHref } from "@/lib/shell/shop-branch";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { cn } from "@/lib/utils";

import { withUnreadBadge } from "./sidebar";
import { useUnreadNotificationCount } from "./use-notifications";
import { usePageRoute } from "./use-page-route";

function Cell({ item, active }: { item: NavItem; active: boolean }) {
  const Icon = item.icon;
  return (
    <AppLink
      href={item.href}
      aria-current={active ? "page" : undefined}
      className={cn(
        "relative flex flex-1 flex-col items-center justify-center gap-0.5 py-1.5 text-[11px] font-medium",
        active ? "text-neutral-900 dark:text-white" : "text-neutral-500",
      )}
    >
      <Icon className="size-5" aria-hidden />
      <span>{mobileShortLabel(item)}</span>
      {item.badge ? (
        <span className="absolute right-1/4 top-0.5 rounded-full bg-red-600 px-1 text-[10px] font-semibold leading-4 text-white">{item.badge}</span>
      ) : null}
    </AppLink>
  );
}

function SheetGrid({ title, items, onPick }: { title: string; items: NavItem[]; onPick: () => void }) {
  if (items.length === 0) return null;
  return (
    <section className="flex flex-col gap-2">
      <h3 className="text-xs font-semibold uppercase tracking-wide text-neutral-500">{title}</h3>
      <ul className="grid grid-cols-3 gap-2">
        {items.map((item) => {
          const Icon = item.icon;
          return (
            <li key={`${item.key}:${item.href}`}>
              <AppLink
                href={item.href}
                onClick={onPick}
                className="flex flex-col items-center gap-1 rounded-lg border border-neutral-200 p-3 text-center text-xs font-medium dark:border-neutral-800"
              >
                <Icon className="size-5" aria-hidden />
                <span className="line-clamp-2">{item.label}</span>
              </AppLink>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

/** The fixed bar of narrow screens (normal frame only). */
export function MobileBottomNav({ groups, cashierModeActive }: { groups: NavigationGroups; cashierModeActive: boolean }) {
  const path = usePageRoute();
  const role = useAuthStore((state) => state.role);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const { branchKey } = useShopBranchKey();
  const unread = useUnreadNotificationCount();
  const [sheetOpen, setSheetOpen] = useState(false);
  // The sheet mounts when first opened: mounted closed, its dialog's
  // animation helper alone would make the page run its effects before its
  // first paint (see useAfterFirstPaint).
  const [sheetUsed, setSheetUsed] = useState(false);
  const shown = withUnreadBadge(groups, unread);
  const layout = mobileNavLayout(shown, { role, businessType, cashierModeActive });
  const sheet = mobileSheetGroups(shown, layout.compact);
  const active = activeNavHref(
    layout.cells.map((item) => item.href),
    path,
  );
  const cells = layout.cells.map((item) => <Cell key={`${item.key}:${item.href}`} item={item} active={item.href === active} />);
  const middle = Math.ceil(cells.length / 2);
  const action = shown.showProjects ? projectActionFor(path, businessType, businessTypeConfig(businessType).newWorkItemLabel) : null;
  const shop = isShopBusinessType(businessType);

  return (
    <>
      <nav
        aria-label={MOBILE_NAV_TEXTS.navLabel}
        className="fixed inset-x-0 bottom-0 z-30 flex items-stretch border-t border-neutral-200 bg-white pb-[env(safe-area-inset-bottom)] md:hidden print:hidden dark:border-neutral-800 dark:bg-neutral-950"
      >
        {cells.slice(0, middle)}
        {action ? (
          <div className="flex flex-1 items-center justify-center">
            <AppLink
              href={action.href}
              aria-label={action.label}
              className="-mt-5 flex size-12 items-center justify-center rounded-full bg-neutral-900 text-white shadow-lg dark:bg-white dark:text-neutral-900"
            >
              <Plus className="size-6" aria-hidden />
            </AppLink>
          </div>
        ) : null}
        {cells.slice(middle)}
        {layout.more ? (
          <button
            type="button"
            onClick={() => {
              setSheetUsed(true);
              setSheetOpen(true);
            }}
            className="flex flex-1 flex-col items-center justify-center gap-0.5 py-1.5 text-[11px] font-medium text-neutral-500"
          >
            <LayoutGrid className="size-5" aria-hidden />
            <span>{MOBILE_NAV_TEXTS.more}</span>
          </button>
        ) : null}
      </nav>
      {sheetUsed ? (
        <Sheet open={sheetOpen} onOpenChange={setSheetOpen}>
          <SheetContent>
            <SheetHeader>
              <SheetTitle>{layout.compact ? MOBILE_NAV_TEXTS.more : MOBILE_NAV_TEXTS.allFeatures}</SheetTitle>
              <SheetDescription>{layout.compact ? MOBILE_NAV_TEXTS.compactMoreHint : MOBILE_NAV_TEXTS.allFeaturesHint}</SheetDescription>
            </SheetHeader>
            {shop ? (
              <div className="grid grid-cols-2 gap-2">
                <AppLink
                  href={shopHref("/shop/invoices/new", branchKey)}
                  onClick={() => setSheetOpen(false)}
                  className="flex items-center justify-center gap-2 rounded-lg bg-neutral-900 px-3 py-2 text-sm font-medium text-white dark:bg-white dark:text-neutral-900"
                >
                  <ReceiptText className="size-4" aria-hidden />
                  {MOBILE_NAV_TEXTS.newBill}
                </AppLink>
                <AppLink
                  href={shopHref("/shop/scan", branchKey)}
                  onClick={() => setSheetOpen(false)}
                  className="flex items-center justify-center gap-2 rounded-lg border border-neutral-300 px-3 py-2 text-sm font-medium dark:border-neutral-700"
                >
                  <ScanLine className="size-4" aria-hidden />
                  {MOBILE_NAV_TEXTS.scan}
                </AppLink>
              </div>
          ) : null}
          <SheetGrid title={MOBILE_NAV_TEXTS.modules} items={sheet.modules} onPick={() => setSheetOpen(false)} />
          <SheetGrid title={MOBILE_NAV_TEXTS.toolsAndSettings} items={sheet.tools} onPick={() => setSheetOpen(false)} />
          <CashierModeToggle compact />
        </SheetContent>
      </Sheet>
      ) : null}
    </>
  );
}
