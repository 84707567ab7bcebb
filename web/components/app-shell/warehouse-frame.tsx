"use client";

import { Languages, LogOut, Menu, RefreshCw, Settings, X } from "lucide-react";
import { Dialog as DrawerPrimitive } from "radix-ui";
import { useState, type ReactNode } from "react";

import { AppLink } from "@/components/ui/app-link";
import { drawIcon } from "@/components/ui/plain-icon";
import { useNarrowScreen } from "@/hooks/use-narrow-screen";
import { useWarehouseLanguage } from "@/hooks/use-warehouse-language";
import { useWholesalePackagingFlags } from "@/hooks/use-wholesale-packaging-flags";
import { sidebarBrandingOf } from "@/lib/frame/app-navigation";
import { useAuthStore } from "@/lib/session/auth-store";
import { setWarehouseAppMode } from "@/lib/shell/warehouse-app-mode";
import {
  isWarehouseNavItemActive,
  WAREHOUSE_BACK_TO_APP,
  WAREHOUSE_NAV_ITEMS,
  WAREHOUSE_NAV_TEXTS,
  WAREHOUSE_SETTINGS_ROUTE,
  warehouseMenu,
  type WarehouseNavItem,
} from "@/lib/frame/warehouse-navigation";
import { cn } from "@/lib/utils";

import { OrgMark } from "./sidebar";
import { SyncStatusChip } from "./sync-status-chip";
import { useCheckedLogout } from "./use-checked-logout";
import { usePushRoute } from "./use-app-route";
import { usePageRoute } from "./use-page-route";

type MenuEntry = Pick<WarehouseNavItem, "href" | "label" | "icon" | "exact">;

function MenuLink({ item, path, onPick }: { item: MenuEntry; path: string; onPick?: () => void }) {
  const Icon = item.icon;
  const active = isWarehouseNavItemActive(item, path);
  return (
    <AppLink
      href={item.href}
      onClick={onPick}
      aria-current={active ? "page" : undefined}
      className={cn(
        "flex items-center gap-3 rounded-md px-3 py-2 text-sm font-medium",
        active
          ? "bg-neutral-900 text-white dark:bg-neutral-100 dark:text-neutral-900"
          : "text-neutral-700 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800",
      )}
    >
      {drawIcon(Icon, "size-4 shrink-0")}
      {item.label}
    </AppLink>
  );
}

function WarehouseMenuBody({ onPick }: { onPick?: () => void }) {
  const path = usePageRoute();
  const organizationName = useAuthStore((state) => state.activeOrganizationName);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const role = useAuthStore((state) => state.role);
  const warehouseRole = useAuthStore((state) => state.linkedStaffAccess.warehouseRole);
  const { bundleSuppliersEnabled, bundlePackedByEnabled } = useWholesalePackagingFlags();
  const push = usePushRoute();
  const { logOut, confirmDialog } = useCheckedLogout();
  const menu = warehouseMenu({ role, warehouseRole, bundleSuppliersEnabled, bundlePackedByEnabled });
  const branding = sidebarBrandingOf(organizationName, orgSettings, WAREHOUSE_NAV_TEXTS.fallbackName);
  const displayName = branding.displayName;

  return (
    <div className="flex h-full flex-col">
      <div className="flex h-14 items-center gap-2 border-b border-neutral-200 px-3 dark:border-neutral-800">
        <OrgMark logoUrl={branding.logoUrl} displayName={displayName} />
        <p className="truncate text-sm font-semibold">{displayName}</p>
      </div>
      <nav className="flex flex-1 flex-col gap-0.5 overflow-y-auto p-2">
        {menu.items.map((item) => (
          <MenuLink key={item.key} item={item} path={path} onPick={onPick} />
        ))}
        {menu.backToApp ? (
          <>
            <div role="separator" className="my-2 h-px bg-neutral-200 dark:bg-neutral-800" />
            <button
              type="button"
              onClick={() => {
                onPick?.();
                setWarehouseAppMode(false);
                push(WAREHOUSE_BACK_TO_APP.href);
              }}
              className="flex items-center gap-3 rounded-md px-3 py-2 text-left text-sm font-medium text-neutral-700 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800"
            >
              <WAREHOUSE_BACK_TO_APP.icon className="size-4 shrink-0" aria-hidden />
              {WAREHOUSE_BACK_TO_APP.label}
            </button>
          </>
        ) : null}
        {menu.returnToSupplier ? (
          <div className="mt-auto pt-2">
            <MenuLink item={WAREHOUSE_NAV_ITEMS.return_to_supplier} path={path} onPick={onPick} />
          </div>
        ) : null}
      </nav>
      <div className="flex flex-col gap-1 border-t border-neutral-200 p-2 dark:border-neutral-800">
        <WarehouseLanguageButton />
        <div className="flex items-center justify-between gap-2 px-3 py-1 text-sm">
          <span className="inline-flex items-center gap-2 text-neutral-600 dark:text-neutral-400">
            {drawIcon(RefreshCw, "size-4")}
            {WAREHOUSE_NAV_TEXTS.sync}
          </span>
          <SyncStatusChip />
        </div>
        {menu.settings ? (
          <MenuLink
            item={{ href: WAREHOUSE_SETTINGS_ROUTE, label: WAREHOUSE_NAV_TEXTS.settings, icon: Settings }}
            path={path}
            onPick={onPick}
          />
        ) : null}
        <button
          type="button"
          onClick={logOut}
          className="flex items-center gap-3 rounded-md px-3 py-2 text-left text-sm font-medium text-neutral-700 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800"
        >
          {drawIcon(LogOut, "size-4")}
          {WAREHOUSE_NAV_TEXTS.logOut}
        </button>
        {confirmDialog}
      </div>
    </div>
  );
}

/**
 * The floor's frame: its own menu (a drawer below md) around the same main
 * area. Only the menu of the window's width is drawn, not both with one
 * hidden by the stylesheet: the hidden one cost every page's first render.
 */
export function WarehouseFrame({ children }: { children: ReactNode }) {
  const [drawerOpen, setDrawerOpen] = useState(false);
  const narrow = useNarrowScreen();
  return (
    <div className="min-h-screen">
      {narrow ? (
        <DrawerPrimitive.Root open={drawerOpen} onOpenChange={setDrawerOpen}>
          <header className="sticky top-0 z-20 flex h-14 items-center gap-2 border-b border-neutral-200 bg-white px-3 dark:border-neutral-800 dark:bg-neutral-950">
            <DrawerPrimitive.Trigger asChild>
              <button type="button" aria-label={WAREHOUSE_NAV_TEXTS.openMenu} className="rounded-md p-2 hover:bg-neutral-100 dark:hover:bg-neutral-800">
                {drawIcon(Menu, "size-5")}
              </button>
            </DrawerPrimitive.Trigger>
            <SyncStatusChip className="ml-auto" />
          </header>
          <DrawerPrimitive.Portal>
            <DrawerPrimitive.Overlay className="fixed inset-0 z-40 bg-black/50" />
            <DrawerPrimitive.Content
              aria-describedby={undefined}
              className="fixed inset-y-0 left-0 z-50 w-72 max-w-[85vw] bg-white shadow-xl dark:bg-neutral-950"
            >
              <DrawerPrimitive.Title className="sr-only">{WAREHOUSE_NAV_TEXTS.menuLabel}</DrawerPrimitive.Title>
              <DrawerPrimitive.Close asChild>
                <button
                  type="button"
                  aria-label={WAREHOUSE_NAV_TEXTS.closeMenu}
                  className="absolute right-2 top-3 z-10 rounded-md p-2 hover:bg-neutral-100 dark:hover:bg-neutral-800"
                >
                  {drawIcon(X, "size-4")}
                </button>
              </DrawerPrimitive.Close>
              <WarehouseMenuBody onPick={() => setDrawerOpen(false)} />
            </DrawerPrimitive.Content>
          </DrawerPrimitive.Portal>
        </DrawerPrimitive.Root>
      ) : (
        <aside className="fixed inset-y-0 left-0 z-30 w-64 border-r border-neutral-200 bg-white dark:border-neutral-800 dark:bg-neutral-950">
          <WarehouseMenuBody />
        </aside>
      )}
      <div className="flex min-h-screen flex-col md:pl-64">
        <main className="flex-1">{children}</main>
      </div>
    </div>
  );
}

/** Switches the floor screens between English and Hinglish on this device. */
function WarehouseLanguageButton() {
  const { language, setLanguage, t } = useWarehouseLanguage();
  return (
    <button
      type="button"
      data-testid="warehouse-language"
      aria-label={t("language")}
      onClick={() => setLanguage(language === "en" ? "hinglish" : "en")}
      className="flex items-center gap-3 rounded-md px-3 py-2 text-left text-sm font-medium text-neutral-700 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800"
    >
      {drawIcon(Languages, "size-4")}
      {language === "en" ? t("langEnglish") : t("langHinglish")}
    </button>
  );
}
