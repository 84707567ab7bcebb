"use client";

import { Bell, Keyboard, Search } from "lucide-react";

import { ShortcutKeyCaps } from "@/components/shortcuts/shortcut-key-caps";
import { useShortcuts } from "@/components/shortcuts/use-shortcuts";
import { ThemeToggle } from "@/components/theme-toggle";
import { AppLink } from "@/components/ui/app-link";
import { ProductMark } from "@/components/ui/brand";
import { Button } from "@/components/ui/button";
import { drawIcon } from "@/components/ui/plain-icon";
import { useDevModeUnlock } from "@/hooks/use-dev-mode";
import { useNarrowScreen } from "@/hooks/use-narrow-screen";
import { countBadge, NAV_ROUTES } from "@/lib/frame/app-navigation";
import { useCommandPaletteStore, useShortcutsDialogStore } from "@/lib/frame/shortcut-stores";
import { NOTIFICATION_TEXTS } from "@/lib/frame/notifications";
import { askNotificationPermissionFromClick } from "@/lib/shell/system-notifications";

import { BranchSwitcher } from "./branch-switcher";
import { OrgSwitcher } from "./org-switcher";
import { SyncStatusChip } from "./sync-status-chip";
import { useUnreadNotificationCount } from "./use-notifications";

export const TOP_BAR_TEXTS = {
  home: "Vantrel home",
  search: "Search…",
  devMode: "DEV Mode",
  exitDevMode: "Exit",
  exitDevModeTitle: "Exit DEV Mode",
  shortcuts: (hint: string) => (hint ? `Keyboard shortcuts (${hint})` : "Keyboard shortcuts"),
} as const;

/** The unread count on the notifications button, "9+" above nine. */
export function NotificationsButton() {
  const unread = useUnreadNotificationCount();
  const badge = countBadge(unread);
  return (
    <Button asChild variant="ghost" size="icon" className="relative">
      <AppLink
        href={NAV_ROUTES.notifications}
        aria-label={NOTIFICATION_TEXTS.unreadButton(unread)}
        title={NOTIFICATION_TEXTS.title}
        onClick={askNotificationPermissionFromClick}
      >
        {drawIcon(Bell)}
        {badge ? (
          <span
            data-testid="notifications-badge"
            className="absolute -right-0.5 -top-0.5 min-w-4 rounded-full bg-red-600 px-1 text-center text-[10px] font-semibold leading-4 text-white"
          >
            {badge}
          </span>
        ) : null}
      </AppLink>
    </Button>
  );
}

function DevModePill() {
  const { unlocked, lock } = useDevModeUnlock();
  if (!unlocked) return null;
  return (
    <span className="inline-flex items-center gap-1 rounded-full border border-violet-300 bg-violet-50 py-0.5 pl-2.5 pr-1 text-xs font-semibold text-violet-900 dark:border-violet-800 dark:bg-violet-950 dark:text-violet-100">
      {TOP_BAR_TEXTS.devMode}
      <button
        type="button"
        title={TOP_BAR_TEXTS.exitDevModeTitle}
        onClick={lock}
        className="rounded-full px-1.5 py-0.5 hover:bg-violet-100 dark:hover:bg-violet-900"
      >
        {TOP_BAR_TEXTS.exitDevMode}
      </button>
    </span>
  );
}

export function TopBar() {
  const shortcuts = useShortcuts();
  const openPalette = useCommandPaletteStore((state) => state.setOpen);
  const openShortcuts = useShortcutsDialogStore((state) => state.setOpen);
  const paletteKeys = shortcuts.enabled ? shortcuts.resolved("command_palette") : null;
  const helpHint = shortcuts.hint("shortcuts_help");
  // The bar draws the set of parts for the window's width, not both sets with
  // one hidden by the stylesheet: the hidden set cost every page's first picture
  // (the branch menu twice, more icons and buttons to style and lay out).
  const narrow = useNarrowScreen();

  return (
    <>
      <header className="sticky top-0 z-20 flex h-14 items-center gap-2 border-b border-neutral-200 bg-white/90 px-3 backdrop-blur md:px-4 dark:border-neutral-800 dark:bg-neutral-950/90 print:hidden">
        {narrow ? (
          <AppLink href={NAV_ROUTES.dashboard} aria-label={TOP_BAR_TEXTS.home}>
            <ProductMark size={28} />
          </AppLink>
        ) : null}
        <OrgSwitcher />
        {narrow ? null : <BranchSwitcher />}
        <div className="ml-auto flex items-center gap-1.5">
          <DevModePill />
          {narrow ? (
            <Button variant="ghost" size="icon" aria-label={TOP_BAR_TEXTS.search} onClick={() => openPalette(true)}>
              {drawIcon(Search)}
            </Button>
          ) : (
            <Button variant="outline" size="sm" data-tour="global-search" className="gap-2 text-neutral-500" onClick={() => openPalette(true)}>
              {drawIcon(Search)}
              <span>{TOP_BAR_TEXTS.search}</span>
              {paletteKeys ? <ShortcutKeyCaps keys={paletteKeys.keys} macKeys={paletteKeys.macKeys} /> : null}
            </Button>
          )}
          <NotificationsButton />
          <Button
            variant="ghost"
            size="icon"
            className="hidden sm:inline-flex"
            title={TOP_BAR_TEXTS.shortcuts(helpHint)}
            aria-label={TOP_BAR_TEXTS.shortcuts(helpHint)}
            onClick={() => openShortcuts(true)}
          >
            {drawIcon(Keyboard)}
          </Button>
          <SyncStatusChip />
          <ThemeToggle />
        </div>
      </header>
      {narrow ? (
        <div className="border-b border-neutral-200 px-3 py-1.5 dark:border-neutral-800 [&:empty]:hidden">
          <BranchSwitcher compact />
        </div>
      ) : null}
    </>
  );
}
