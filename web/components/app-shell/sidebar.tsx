"use client";

import { ArrowLeft, ChevronsLeft, ChevronsRight, LayoutDashboard } from "lucide-react";
import { useSearchParams } from "next/navigation";
import { Suspense, useEffect, useState, type ReactNode } from "react";

import { CashierModeToggle } from "@/components/cashier";
import { AppLink, shellAnchorProps } from "@/components/ui/app-link";
import { BrandLockup } from "@/components/ui/brand";
import { drawIcon } from "@/components/ui/plain-icon";
import {
  activeNavHref,
  brandInitial,
  countBadge,
  NAV_TEXTS,
  sidebarBrandingOf,
  toolsGroupTitle,
  type NavItem,
  type NavigationGroups,
} from "@/lib/frame/app-navigation";
import { useAuthStore } from "@/lib/session/auth-store";
import { COMPANY_LINE, MANAGED_BY_LINE } from "@/lib/vocabulary/brand";
import { BOOKS_SIDEBAR_AREAS, BOOKS_SIDEBAR_TEXTS, booksAreaHref, isBooksAreaActive, readBooksReturnPath } from "@/lib/frame/books-sidebar";
import { useSidebarStore } from "@/lib/frame/sidebar-store";
import { cn } from "@/lib/utils";

import { useUnreadNotificationCount } from "./use-notifications";
import { usePageRoute } from "./use-page-route";

export const SIDEBAR_TEXTS = {
  hide: "Hide sidebar",
  hideTitle: "Hide sidebar — more screen space",
  show: "Show sidebar",
  navLabel: "Main navigation",
} as const;

/** The organisation's logo or first letter. */
export function OrgMark({ logoUrl, displayName, className }: { logoUrl: string | null; displayName: string; className?: string }) {
  if (logoUrl) return <img src={logoUrl} alt="" className={cn("size-8 shrink-0 rounded-md object-contain", className)} />;
  return (
    <span
      aria-hidden
      className={cn("flex size-8 shrink-0 items-center justify-center rounded-md bg-neutral-900 text-sm font-semibold text-white dark:bg-neutral-100 dark:text-neutral-900", className)}
    >
      {brandInitial(displayName)}
    </span>
  );
}

export function SidebarBrand({ collapsed }: { collapsed: boolean }) {
  const organizationName = useAuthStore((state) => state.activeOrganizationName);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const branding = sidebarBrandingOf(organizationName, orgSettings);
  if (!branding.enabled) {
    return collapsed ? <OrgMark logoUrl={null} displayName={branding.displayName} /> : <BrandLockup showCompany={false} className="[&_p]:hidden" />;
  }
  if (collapsed) {
    return (
      <span title={`${branding.displayName} — ${MANAGED_BY_LINE}`}>
        <OrgMark logoUrl={branding.logoUrl} displayName={branding.displayName} />
      </span>
    );
  }
  return (
    <div className="flex min-w-0 items-center gap-2">
      <OrgMark logoUrl={branding.logoUrl} displayName={branding.displayName} />
      <div className="min-w-0">
        <p className="truncate text-sm font-semibold">{branding.displayName}</p>
        <p className="truncate text-xs text-neutral-500">{MANAGED_BY_LINE}</p>
      </div>
    </div>
  );
}

/**
 * One entry of the sidebar, drawn by its list rather than as a component of
 * its own: the sidebar has some twenty entries on every page's first render.
 * In the shell the entry is the plain anchor a link is there.
 */
function navEntry(item: NavItem, active: boolean, collapsed: boolean, key?: string): ReactNode {
  const attributes = {
    "aria-current": active ? ("page" as const) : undefined,
    "aria-label": collapsed ? item.label : undefined,
    "data-nav-key": item.key,
    "data-tour": `nav-${item.key}`,
    className: cn(
      "flex items-center gap-3 rounded-md px-3 py-2 text-sm font-medium transition-colors",
      active
        ? "bg-neutral-900 text-white dark:bg-neutral-100 dark:text-neutral-900"
        : "text-neutral-700 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800",
      collapsed && "justify-center px-2",
    ),
  };
  const content = (
    <>
      {drawIcon(item.icon, "size-4 shrink-0")}
      {collapsed ? null : <span className="flex-1 truncate">{item.label}</span>}
      {item.badge ? (
        <span
          data-testid={`nav-badge-${item.key}`}
          className={cn(
            "rounded-full bg-red-600 px-1.5 text-[10px] font-semibold leading-4 text-white",
            collapsed && "absolute ml-6 -mt-5",
          )}
        >
          {item.badge}
        </span>
      ) : null}
    </>
  );
  const anchor = shellAnchorProps(item.href);
  const link = anchor ? (
    <a {...attributes} {...anchor}>
      {content}
    </a>
  ) : (
    <AppLink href={item.href} {...attributes}>
      {content}
    </AppLink>
  );
  if (!collapsed) return <li key={key}>{link}</li>;
  return (
    <CollapsedNavEntry key={key} label={item.label}>
      {link}
    </CollapsedNavEntry>
  );
}

/** Where a collapsed entry's name is drawn: beside the entry, in the window (the list scrolls and would clip it). */
type HintSpot = { top: number; left: number };

/**
 * A collapsed entry, named beside it while pointed at or focused. A plain
 * list item: a tooltip per entry brought a provider, a root and a positioning
 * helper for each of some twenty entries to every page's first render, for
 * names seen only on hover.
 */
function CollapsedNavEntry({ label, children }: { label: string; children: ReactNode }) {
  const [hint, setHint] = useState<HintSpot | null>(null);
  const show = (event: { currentTarget: HTMLElement }) => {
    const box = event.currentTarget.getBoundingClientRect();
    setHint({ top: box.top + box.height / 2, left: box.right + 4 });
  };
  const hide = () => setHint(null);
  return (
    <li className="relative" onPointerEnter={show} onPointerLeave={hide} onFocus={show} onBlur={hide}>
      {children}
      {hint ? (
        <span
          role="tooltip"
          style={{ top: hint.top, left: hint.left }}
          className="pointer-events-none fixed z-[70] -translate-y-1/2 whitespace-nowrap rounded-md bg-neutral-900 px-2.5 py-1.5 text-xs text-white shadow dark:bg-neutral-100 dark:text-neutral-900"
        >
          {label}
        </span>
      ) : null}
    </li>
  );
}

function NavGroup({ title, items, path, collapsed }: { title: string; items: NavItem[]; path: string; collapsed: boolean }) {
  if (items.length === 0) return null;
  const active = activeNavHref(
    items.map((item) => item.href),
    path,
  );
  return (
    <div className="flex flex-col gap-1">
      {collapsed ? null : <p className="px-3 pt-3 text-xs font-semibold uppercase tracking-wide text-neutral-500">{title}</p>}
      <ul className="flex flex-col gap-0.5">
        {items.map((item) => navEntry(item, item.href === active, collapsed, `${item.key}:${item.href}`))}
      </ul>
    </div>
  );
}

/** The groups with the unread notifications counted on their entry. */
export function withUnreadBadge(groups: NavigationGroups, unread: number): NavigationGroups {
  const badge = countBadge(unread);
  if (!badge) return groups;
  const mark = (items: NavItem[]) => items.map((item) => (item.key === "notifications" ? { ...item, badge } : item));
  return { ...groups, core: mark(groups.core), modules: mark(groups.modules), tools: mark(groups.tools) };
}

function BooksNav({ collapsed, fixCount }: { collapsed: boolean; fixCount: number }) {
  const query = useSearchParams();
  const area = query?.get("area") ?? null;
  const tab = query?.get("tab") ?? null;
  const [backPath, setBackPath] = useState("/dashboard");
  useEffect(() => setBackPath(readBooksReturnPath()), []);
  const dashboard: NavItem = { href: "/dashboard", icon: LayoutDashboard, label: NAV_TEXTS.dashboard, key: "dashboard" };
  const back: NavItem = { href: backPath, icon: ArrowLeft, label: BOOKS_SIDEBAR_TEXTS.back, key: "books_back" };
  const badge = countBadge(fixCount);
  return (
    <div className="flex flex-col gap-1">
      <ul className="flex flex-col gap-0.5">
        {navEntry(dashboard, false, collapsed)}
      </ul>
      {collapsed ? null : <p className="px-3 pt-3 text-xs font-semibold uppercase tracking-wide text-neutral-500">{NAV_TEXTS.books}</p>}
      <ul className="flex flex-col gap-0.5">
        {BOOKS_SIDEBAR_AREAS.map((entry) =>
          navEntry(
            {
              href: booksAreaHref(entry.area),
              icon: entry.icon,
              label: entry.label,
              key: `books_${entry.area}`,
              ...(entry.area === "fix" && badge ? { badge } : {}),
            },
            isBooksAreaActive(entry.area, area, tab),
            collapsed,
            entry.area,
          ),
        )}
        {navEntry(back, false, collapsed)}
      </ul>
    </div>
  );
}

export interface AppSidebarProps {
  groups: NavigationGroups;
  cashierModeActive: boolean;
  wholesale: boolean;
  booksFixQueueCount: number;
}

/** The sidebar of the normal frame (from the md breakpoint). */
export function AppSidebar({ groups, cashierModeActive, wholesale, booksFixQueueCount }: AppSidebarProps) {
  const path = usePageRoute();
  const collapsed = useSidebarStore((state) => state.collapsed);
  const toggle = useSidebarStore((state) => state.toggle);
  const unread = useUnreadNotificationCount();
  const shown = withUnreadBadge(groups, unread);
  const onBooks = !cashierModeActive && (path === "/books" || path.startsWith("/books/") || path.startsWith("/books?"));

  return (
    <aside
      aria-label={SIDEBAR_TEXTS.navLabel}
      className={cn(
        "fixed inset-y-0 left-0 z-30 hidden flex-col border-r border-neutral-200 bg-white md:flex print:hidden! dark:border-neutral-800 dark:bg-neutral-950",
        collapsed ? "w-16" : "w-64",
      )}
    >
      <div className={cn("flex h-14 items-center border-b border-neutral-200 px-3 dark:border-neutral-800", collapsed && "justify-center")}>
        <SidebarBrand collapsed={collapsed} />
      </div>
      <nav className="flex-1 overflow-y-auto px-2 py-2">
        {onBooks ? (
          <Suspense fallback={null}>
            <BooksNav collapsed={collapsed} fixCount={booksFixQueueCount} />
          </Suspense>
        ) : cashierModeActive ? (
          <NavGroup title={NAV_TEXTS.groupCashier} items={shown.modules} path={path} collapsed={collapsed} />
        ) : (
          <>
            <NavGroup title={NAV_TEXTS.groupCore} items={shown.core} path={path} collapsed={collapsed} />
            <NavGroup title={NAV_TEXTS.groupModules} items={shown.modules} path={path} collapsed={collapsed} />
            <NavGroup title={toolsGroupTitle(wholesale, shown.tools)} items={shown.tools} path={path} collapsed={collapsed} />
          </>
        )}
      </nav>
      <div className="flex flex-col gap-2 border-t border-neutral-200 p-2 dark:border-neutral-800">
        {collapsed ? null : <CashierModeToggle />}
        <button
          type="button"
          onClick={toggle}
          title={collapsed ? SIDEBAR_TEXTS.show : SIDEBAR_TEXTS.hideTitle}
          className={cn(
            "flex items-center gap-2 rounded-md px-3 py-2 text-sm text-neutral-600 hover:bg-neutral-100 dark:text-neutral-400 dark:hover:bg-neutral-800",
            collapsed && "justify-center px-2",
          )}
        >
          {collapsed ? drawIcon(ChevronsRight, "size-4") : drawIcon(ChevronsLeft, "size-4")}
          {collapsed ? <span className="sr-only">{SIDEBAR_TEXTS.show}</span> : <span>{SIDEBAR_TEXTS.hide}</span>}
        </button>
        {collapsed ? null : <p className="px-3 text-[11px] text-neutral-500">{COMPANY_LINE}</p>}
      </div>
    </aside>
  );
}
