"use client";

import { useEffect, useLayoutEffect, type ReactNode } from "react";

import { CashierBanner, CashierGate, useCashierMode } from "@/components/cashier";
import { DrawnInPage } from "@/components/providers/drawn-in-page";
import { UnsavedChangesProvider } from "@/components/providers/unsaved-changes";
import { GlobalShortcuts } from "@/components/shortcuts/global-shortcuts";
import { CommandPaletteShortcut } from "@/components/shortcuts/palette-shortcut";
import { AppShellSkeleton } from "@/components/ui/app-shell-skeleton";
import { useNarrowScreen } from "@/hooks/use-narrow-screen";
import { isSessionUsable, useAuthStore } from "@/lib/session/auth-store";
import { noteBooksEntry, swapFrameLastPath } from "@/lib/frame/books-sidebar";
import { windowSessionStorage } from "@/lib/shell/local-storage";
import { routePath } from "@/lib/shell/in-app-path";
import { markPageStep } from "@/lib/shell/page-marks";
import { useSidebarStore } from "@/lib/frame/sidebar-store";
import { useShortcutPreferences } from "@/lib/frame/shortcut-stores";
import { cn } from "@/lib/utils";
import { usesWarehouseShell } from "@/lib/access/warehouse-access";
import { PendingInvoiceDeletes } from "@/components/invoices/pending-invoice-deletes";
import { UnsentOrderDraftSender } from "@/components/wholesale/unsent-order-draft-sender";

import { BulkDeleteBanner, FrameBanners } from "./banners";
import { FrameOverlays } from "./frame-overlays";
import { MobileBottomNav } from "./mobile-bottom-nav";
import { RouteGate, WarehouseGate } from "./route-gates";
import { AppSidebar } from "./sidebar";
import { SyncScheduler } from "./sync-scheduler";
import { TopBar } from "./top-bar";
import { useAuthGuard } from "./use-auth-guard";
import { useBooksFixQueueCount, useNavigationGroups } from "./use-navigation-groups";
import { usePageRoute } from "./use-page-route";
import { WarehouseFrame } from "./warehouse-frame";

const VERTICAL_ATTRIBUTE = "data-vertical";
const SCROLL_LOCK_CLASS = "app-shell-scroll-lock";

/** What the frame does to the document while it is mounted. */
function useFrameDocumentEffects(pathname: string): void {
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const hydrateSidebar = useSidebarStore((state) => state.hydrate);

  useEffect(() => {
    const root = document.documentElement;
    if (businessType) root.setAttribute(VERTICAL_ATTRIBUTE, businessType);
    else root.removeAttribute(VERTICAL_ATTRIBUTE);
    return () => root.removeAttribute(VERTICAL_ATTRIBUTE);
  }, [businessType]);

  useEffect(() => {
    document.documentElement.classList.add(SCROLL_LOCK_CLASS);
    useShortcutPreferences.getState().hydrate();
    hydrateSidebar();
    return () => document.documentElement.classList.remove(SCROLL_LOCK_CLASS);
  }, [hydrateSidebar]);

  useEffect(() => {
    const storage = windowSessionStorage();
    const previous = swapFrameLastPath(pathname, storage);
    noteBooksEntry(previous, pathname, storage);
  }, [pathname]);
}

/** Banners, the scheduler and the three route gates around the page. */
function FrameMain({ children }: { children: ReactNode }) {
  useLayoutEffect(() => markPageStep("frame-shown"), []);
  return (
    <>
      <BulkDeleteBanner />
      <PendingInvoiceDeletes />
      <UnsentOrderDraftSender />
      <SyncScheduler>
        <FrameBanners />
        <RouteGate>
          <WarehouseGate>
            <CashierGate>{children}</CashierGate>
          </WarehouseGate>
        </RouteGate>
      </SyncScheduler>
    </>
  );
}

function NormalFrame({ children }: { children: ReactNode }) {
  const groups = useNavigationGroups();
  const cashier = useCashierMode();
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const collapsed = useSidebarStore((state) => state.collapsed);
  const booksFixQueueCount = useBooksFixQueueCount();
  const narrow = useNarrowScreen();
  return (
    <div className="min-h-screen">
      {/* The sidebar of wide windows likewise: a narrow one has the bar below instead. */}
      {narrow ? null : (
        <AppSidebar
          groups={groups}
          cashierModeActive={cashier.active}
          wholesale={businessType === "WHOLESALE"}
          booksFixQueueCount={booksFixQueueCount}
        />
      )}
      <div className={cn("flex min-h-screen flex-col print:pl-0!", collapsed ? "md:pl-16" : "md:pl-64")}>
        <CashierBanner />
        <TopBar />
        <main className="flex-1 pb-20 md:pb-0 print:pb-0!">{children}</main>
      </div>
      {/* The bar of narrow windows is drawn only in one: on a wide one it is hidden, and rendering it cost the first picture. */}
      {narrow ? <MobileBottomNav groups={groups} cashierModeActive={cashier.active} /> : null}
      {/*
        The window's key handlers mount with the frame. Mounted after the first
        paint, each through a loading boundary of its own, a slow start
        sometimes had its effect connected twice: the extra handler stayed and
        sent the "g" then "i" typed into the scan field to the stock page.
      */}
      <GlobalShortcuts />
      <CommandPaletteShortcut />
      <FrameOverlays />
    </div>
  );
}

/** The frame around the page, or its outline while the session is not usable yet. */
function SignedInFrame({ children }: { children: ReactNode }) {
  const guard = useAuthGuard();
  const pathname = usePageRoute();
  const status = useAuthStore((state) => state.status);
  const sessionVerified = useAuthStore((state) => state.sessionVerified);
  const initialized = useAuthStore((state) => state.initialized);
  const role = useAuthStore((state) => state.role);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const linkedStaffAccess = useAuthStore((state) => state.linkedStaffAccess);
  useFrameDocumentEffects(routePath(pathname));

  if (guard.loading || (status === "authenticated" && !isSessionUsable({ initialized, sessionVerified, status }))) {
    return <AppShellSkeleton />;
  }
  const main = <FrameMain>{children}</FrameMain>;
  return (
    <UnsavedChangesProvider>
      {usesWarehouseShell(routePath(pathname), { role, businessType, linkedStaffAccess }) ? (
        <WarehouseFrame>{main}</WarehouseFrame>
      ) : (
        <NormalFrame>{main}</NormalFrame>
      )}
    </UnsavedChangesProvider>
  );
}

/**
 * The frame of every signed-in page. The export has no session, so its HTML
 * holds the frame's outline; hydrating that outline only to replace it with
 * the frame at once cost a second render of the whole frame before the first
 * paint, with every effect of the frame and the page. Drawn in the page, the
 * frame and the page's first content come in the render after hydration, from
 * the session the page carried in (see NativeSessionGate), and their effects
 * run after the paint.
 */
export function AppLayoutClient({ children }: { children: ReactNode }) {
  return (
    <DrawnInPage fallback={<AppShellSkeleton />}>
      <SignedInFrame>{children}</SignedInFrame>
    </DrawnInPage>
  );
}
