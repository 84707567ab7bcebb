"use client";

import { Menu } from "lucide-react";
import { usePathname } from "next/navigation";
import { useState, type FormEvent, type ReactNode } from "react";

import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { isOpsNavActive, OPS_CONSOLE_NAME, OPS_NAV_ITEMS, OPS_TEXTS as T, opsSearchHref } from "@/lib/ops/ops-console";
import { COMPANY_NAME } from "@/lib/vocabulary/brand";
import { cn } from "@/lib/utils";

function NavLink({ href, children, active, onNavigate }: { href: string; children: ReactNode; active?: boolean; onNavigate?: () => void }) {
  const navigate = useGuardedNavigate();
  return (
    <a
      href={href}
      aria-current={active ? "page" : undefined}
      onClick={(event) => {
        event.preventDefault();
        onNavigate?.();
        navigate(href);
      }}
      className={cn("rounded-md px-3 py-2 text-sm", active ? "bg-neutral-900 text-white dark:bg-neutral-100 dark:text-neutral-900" : "hover:bg-neutral-100 dark:hover:bg-neutral-800")}
    >
      {children}
    </a>
  );
}

function OpsNav({ onNavigate }: { onNavigate?: () => void }) {
  const pathname = usePathname() ?? "/ops";
  return (
    <nav className="flex h-full flex-col gap-1" aria-label={T.navSheet}>
      <div className="mb-4 px-3">
        <p className="text-xs text-neutral-500">{COMPANY_NAME}</p>
        <p className="font-semibold">{OPS_CONSOLE_NAME}</p>
        <p className="text-xs text-neutral-500">{T.platformAdmin}</p>
      </div>
      {OPS_NAV_ITEMS.map((item) => (
        <NavLink key={item.href} href={item.href} active={isOpsNavActive(pathname, item)} onNavigate={onNavigate}>
          {item.label}
        </NavLink>
      ))}
      <div className="mt-auto flex flex-col gap-1">
        <NavLink href="/" onNavigate={onNavigate}>{T.publicHome}</NavLink>
        <NavLink href="/dashboard" onNavigate={onNavigate}>{T.backToApp}</NavLink>
      </div>
    </nav>
  );
}

/** The console's own frame; the application frame never shows here. */
export function OpsLayout({ children }: { children: ReactNode }) {
  const navigate = useGuardedNavigate();
  const [sheetOpen, setSheetOpen] = useState(false);
  const [search, setSearch] = useState("");

  function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    setSheetOpen(false);
    navigate(opsSearchHref(search));
  }

  return (
    <div className="flex min-h-dvh" data-testid="ops-layout">
      <aside className="hidden w-64 shrink-0 border-r border-neutral-200 p-4 md:block dark:border-neutral-800">
        <OpsNav />
      </aside>
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex items-center gap-2 border-b border-neutral-200 px-4 py-2 dark:border-neutral-800">
          <Button type="button" variant="ghost" size="icon" className="md:hidden" aria-label={T.navSheet} onClick={() => setSheetOpen(true)}>
            <Menu aria-hidden />
          </Button>
          <Badge variant="secondary">{T.founderBadge}</Badge>
          <form className="ml-auto flex max-w-sm flex-1" role="search" onSubmit={submit}>
            <Input aria-label={T.searchPlaceholder} placeholder={T.searchPlaceholder} value={search} onChange={(event) => setSearch(event.target.value)} />
          </form>
          <NavLink href="/dashboard">{T.app}</NavLink>
        </header>
        <main className="min-w-0 flex-1 p-4 sm:p-6">{children}</main>
      </div>
      <Dialog open={sheetOpen} onOpenChange={setSheetOpen}>
        {/* A sheet from the left edge: the dialog pinned to the side, full height. */}
        <DialogContent className="top-0 left-0 h-dvh max-h-dvh w-64 translate-x-0 translate-y-0 rounded-none p-4">
          <DialogTitle className="sr-only">{T.navSheet}</DialogTitle>
          <OpsNav onNavigate={() => setSheetOpen(false)} />
        </DialogContent>
      </Dialog>
    </div>
  );
}

export function OpsPageHeader({ title, description, actions }: { title: ReactNode; description?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="mb-6 flex flex-col gap-3 sm:flex-row sm:items-start sm:justify-between">
      <div>
        <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
        {description ? <p className="mt-1 text-sm text-neutral-600 dark:text-neutral-400">{description}</p> : null}
      </div>
      {actions ? <div className="flex gap-2">{actions}</div> : null}
    </div>
  );
}

export interface OpsColumn<Row> {
  key: string;
  header: string;
  cell: (row: Row) => ReactNode;
  searchable?: (row: Row) => string;
  hideLabelOnMobile?: boolean;
  className?: string;
}

export function OpsDataTable<Row>({
  rows,
  columns,
  searchPlaceholder = T.searchDefault,
  emptyMessage = T.emptyDefault,
  toolbar,
  rowKey,
}: {
  rows: readonly Row[];
  columns: ReadonlyArray<OpsColumn<Row>>;
  searchPlaceholder?: string;
  emptyMessage?: string;
  toolbar?: ReactNode;
  rowKey: (row: Row) => string;
}) {
  const [filter, setFilter] = useState("");
  const searchables = columns.flatMap((column) => (column.searchable ? [column.searchable] : []));
  const needle = filter.trim().toLowerCase();
  const shown = needle === "" ? rows : rows.filter((row) => searchables.some((text) => text(row).toLowerCase().includes(needle)));
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <Input className="max-w-xs" aria-label={searchPlaceholder} placeholder={searchPlaceholder} value={filter} onChange={(event) => setFilter(event.target.value)} />
        {toolbar}
      </div>
      {shown.length === 0 ? (
        <p className="text-sm text-neutral-500">{emptyMessage}</p>
      ) : (
        <>
          <div className="hidden overflow-x-auto md:block">
            <table className="w-full min-w-[640px] text-sm">
              <thead>
                <tr className="border-b border-neutral-200 text-left dark:border-neutral-800">
                  {columns.map((column) => (
                    <th key={column.key} className={cn("px-2 py-2 font-medium", column.className)}>{column.header}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {shown.map((row) => (
                  <tr key={rowKey(row)} className="border-b border-neutral-100 dark:border-neutral-900" data-testid="ops-row">
                    {columns.map((column) => (
                      <td key={column.key} className={cn("px-2 py-2", column.className)}>{column.cell(row)}</td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <div className="flex flex-col gap-2 md:hidden">
            {shown.map((row) => (
              <div key={rowKey(row)} className="rounded-md border border-neutral-200 p-3 text-sm dark:border-neutral-800">
                {columns.map((column) => (
                  <div key={column.key} className="flex justify-between gap-2">
                    {column.hideLabelOnMobile ? null : <span className="text-neutral-500">{column.header}</span>}
                    <span>{column.cell(row)}</span>
                  </div>
                ))}
              </div>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
