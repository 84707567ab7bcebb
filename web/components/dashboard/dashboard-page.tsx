"use client";
// The home page after sign-in: set-up checklist, quick tiles, party orders,
// today's sales and receiving, and links to the other areas.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { CheckCircle2, Circle } from "lucide-react";
import type { ReactNode } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InlineAlert } from "@/components/ui/inline-alert";
import { PageHeader } from "@/components/ui/page-header";
import { useFormAlert } from "@/hooks/use-form-alert";
import { useModuleOn } from "@/hooks/use-module-on";
import { isOrgManager } from "@/lib/access/org-permissions";
import { isRouteAllowed } from "@/lib/access/route-guard";
import { canPlacePartyOrders } from "@/lib/access/wholesale-staff-access";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import {
  DASHBOARD_SUMMARY_PATH,
  DASHBOARD_TEXTS as T,
  moreLinks,
  ORGANIZATION_PATH,
  PARTY_ORDER_PANEL_SIZE,
  PARTY_ORDERS_PATH,
  partyOrderChip,
  partyOrderCounters,
  quickTiles,
  RECEIVING_SUMMARY_PATH,
  salesTiles,
  SETUP_STATUS_PATH,
  showsReceiving,
  showsSalesTiles,
  showsSetupCard,
  type DashboardAccess,
  type DashboardLink,
  type PartyOrder,
  type SetupStatus,
} from "@/lib/reports/dashboard-rules";
import type { ShopDashboardSummary } from "@/lib/reports/reports-hub";
import { useAuthStore } from "@/lib/session/auth-store";
import { useRouteGuardState } from "@/lib/session/route-guard-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { staffWorkspaceFlags } from "@/lib/settings/staff-workspace";
import { toStaticExportHref } from "@/lib/shell/native-bridge";
import { shopHref } from "@/lib/shell/shop-branch";
import { cn } from "@/lib/utils";

function linkHref(path: string): string {
  return toStaticExportHref(path);
}

function SetupCard({ orgId, branchKey, manager, mayOpen }: { orgId: string; branchKey: string; manager: boolean; mayOpen: (path: string) => boolean }) {
  const queryClient = useQueryClient();
  const alert = useFormAlert();
  const key = [...queryKeys.organization(orgId), "setup-status"];
  const status = useQuery({ queryKey: key, queryFn: () => apiFetch<SetupStatus>(SETUP_STATUS_PATH), enabled: orgId !== "" && manager });
  const markDone = useMutation({
    mutationFn: () => apiFetch(ORGANIZATION_PATH, { method: "PATCH", body: JSON.stringify({ onboardingComplete: true }) }),
    onSuccess: () => {
      queryClient.setQueryData(key, (current: SetupStatus | undefined) =>
        current ? { ...current, onboardingCompleteAt: new Date().toISOString() } : current,
      );
    },
    onError: (error) => alert.applyError(error),
  });
  if (!showsSetupCard(status.data, status.isError, manager)) return null;
  const data = status.data as SetupStatus;
  return (
    <Card className="mb-6 border-amber-300" data-testid="setup-card">
      <CardHeader>
        <CardTitle>{T.finishSetup}</CardTitle>
        <CardDescription>{T.finishSetupBody}</CardDescription>
      </CardHeader>
      <CardContent className="space-y-2 text-sm">
        <InlineAlert warning={alert.warning} error={alert.error} />
        <ul className="space-y-1.5">
          {data.items.map((item) => (
            <li key={item.id} className="flex items-center gap-2">
              {item.complete ? (
                <CheckCircle2 className="size-4 text-emerald-600" aria-label={T.done} />
              ) : (
                <Circle className="size-4 text-neutral-400" aria-label={T.open} />
              )}
              <span className={cn(item.complete && "text-neutral-500 line-through")}>{item.label}</span>
              {item.optional ? <span className="text-neutral-500">{T.optional}</span> : null}
              {!item.complete && item.href && mayOpen(item.href) ? (
                <AppLink href={linkHref(shopHref(item.href, branchKey))} className="ml-auto text-sky-700 hover:underline dark:text-sky-400">
                  {T.setUp}
                </AppLink>
              ) : null}
            </li>
          ))}
        </ul>
        {data.requiredComplete && manager ? (
          <Button size="sm" onClick={() => markDone.mutate()} disabled={markDone.isPending}>
            {markDone.isPending ? T.saving : T.markComplete}
          </Button>
        ) : null}
      </CardContent>
    </Card>
  );
}

function PartyOrders({ orgId, mayOpen }: { orgId: string; mayOpen: (path: string) => boolean }) {
  const orders = useQuery({
    queryKey: [...queryKeys.dashboard(orgId), "party-orders"],
    queryFn: () => apiFetch<{ orders: PartyOrder[] }>(PARTY_ORDERS_PATH),
    enabled: orgId !== "",
  });
  const list = orders.data?.orders ?? [];
  const counters = partyOrderCounters(list);
  const count = (value: number) => (orders.isPending ? T.counting : String(value));
  return (
    <div className="grid items-start gap-4 lg:grid-cols-3" data-testid="party-orders">
      {/* The counters keep their own height beside a long order list. */}
      <div className="grid grid-cols-3 gap-3 lg:col-span-2">
        {[
          { label: T.openOrders, value: counters.open, href: "/wholesale/orders" },
          { label: T.atGodown, value: counters.atGodown, href: "/wholesale/orders?filter=OPEN" },
          { label: T.loaded, value: counters.loaded, href: "/wholesale/orders?filter=LOADED" },
        ].map((counter) => (
          <AppLink key={counter.label} href={linkHref(counter.href)} className="rounded-lg border p-4 hover:bg-neutral-50 dark:hover:bg-neutral-900">
            <p className="text-sm text-neutral-500">{counter.label}</p>
            <p className="text-2xl font-semibold" data-testid="party-order-counter">
              {count(counter.value)}
            </p>
          </AppLink>
        ))}
      </div>
      <Card>
        <CardHeader className="flex flex-row items-center justify-between">
          <CardTitle>{T.partyOrders}</CardTitle>
          <AppLink href={linkHref("/wholesale/orders")} className="text-sm text-sky-700 hover:underline dark:text-sky-400">
            {T.viewAll}
          </AppLink>
        </CardHeader>
        <CardContent className="text-sm">
          {orders.isPending ? (
            <p className="text-neutral-500">{T.loadingOrders}</p>
          ) : list.length === 0 ? (
            <p className="text-neutral-500">{T.noOrders}</p>
          ) : (
            <ul className="space-y-2">
              {list.slice(0, PARTY_ORDER_PANEL_SIZE).map((order) => (
                <li key={order.id}>
                  <MaybeLink
                    href={mayOpen("/warehouse") ? `/warehouse?order=${encodeURIComponent(order.id)}` : null}
                    className="flex items-start justify-between gap-2 hover:underline"
                  >
                    <span>
                      <span className="block font-medium">{`${order.orderNumber} · ${order.partyName}`}</span>
                      <span className="text-xs text-neutral-500">{T.orderProgress(order.packedQtyPcs, order.loadedQtyPcs, order.requiredQtyPcs)}</span>
                    </span>
                    <Badge variant="outline">{partyOrderChip(order.status)}</Badge>
                  </MaybeLink>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
    </div>
  );
}

/** A link to a page the member may open; a plain block where there is none. */
function MaybeLink({ href, className, children }: { href: string | null; className: string; children: ReactNode }) {
  if (href === null) return <div className={className}>{children}</div>;
  return (
    <AppLink href={linkHref(href)} className={className}>
      {children}
    </AppLink>
  );
}

/** A group of the dashboard's links; nothing at all when the member may open none of them. */
function LinkNav({ links, testId, className, linkClassName }: { links: readonly DashboardLink[]; testId: string; className: string; linkClassName: string }) {
  if (links.length === 0) return null;
  return (
    <nav className={className} data-testid={testId}>
      {links.map((link) => (
        <AppLink key={link.id} href={linkHref(link.href)} className={linkClassName}>
          {link.label}
        </AppLink>
      ))}
    </nav>
  );
}

function SalesTiles({ orgId, access }: { orgId: string; access: DashboardAccess }) {
  const summary = useQuery({
    queryKey: queryKeys.modules.shop.dashboard(orgId, "today"),
    queryFn: () => apiFetch<ShopDashboardSummary>(DASHBOARD_SUMMARY_PATH),
    enabled: orgId !== "",
  });
  const tiles = salesTiles(summary.data, summary.isPending, access.shopPath, access.mayOpen);
  return (
    <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4" data-testid="sales-tiles">
      {tiles.map((tile) => (
        <MaybeLink key={tile.id} href={tile.href} className="rounded-lg border p-4 hover:bg-neutral-50 dark:hover:bg-neutral-900">
          <p className="text-sm text-neutral-500">{tile.label}</p>
          <p className={cn("text-2xl font-semibold", (tile.negative || tile.alert) && "text-red-600")}>{tile.value}</p>
          {tile.hint ? <p className="text-xs text-neutral-500">{tile.hint}</p> : null}
        </MaybeLink>
      ))}
    </div>
  );
}

function Receiving({ orgId }: { orgId: string }) {
  const summary = useQuery({
    queryKey: [...queryKeys.dashboard(orgId), "receiving"],
    queryFn: () => apiFetch<{ today?: { printed?: number; received?: number; pending?: number } }>(RECEIVING_SUMMARY_PATH),
    enabled: orgId !== "",
  });
  const today = summary.data?.today;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{T.todaysReceiving}</CardTitle>
      </CardHeader>
      <CardContent>
        {summary.isPending ? (
          <p className="text-sm text-neutral-500">{T.loadingReceiving}</p>
        ) : (
          <dl className="grid grid-cols-3 gap-2 text-sm">
            <div>
              <dt className="text-neutral-500">{T.printed}</dt>
              <dd className="text-lg font-semibold">{today?.printed ?? 0}</dd>
            </div>
            <div>
              <dt className="text-neutral-500">{T.received}</dt>
              <dd className="text-lg font-semibold">{today?.received ?? 0}</dd>
            </div>
            <div>
              <dt className="text-neutral-500">{T.pending}</dt>
              <dd className={cn("text-lg font-semibold", (today?.pending ?? 0) > 0 && "text-amber-600")}>{today?.pending ?? 0}</dd>
            </div>
          </dl>
        )}
      </CardContent>
    </Card>
  );
}

export function DashboardPage() {
  const orgId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const role = useAuthStore((state) => state.role);
  const staffAccess = useAuthStore((state) => state.linkedStaffAccess);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const moduleOn = useModuleOn();
  const { branchKey, shopPath } = useShopBranchKey();
  const guard = useRouteGuardState();
  const mayOpen = (path: string) => isRouteAllowed(path, guard);
  const access: DashboardAccess = { role, moduleOn, shopPath, mayOpen };
  // What the member may not open is not offered; an empty group is not shown.
  const tiles = quickTiles(access);
  const links = moreLinks(access, staffWorkspaceFlags(orgSettings));

  return (
    <main className="mx-auto w-full max-w-6xl space-y-6 p-4 sm:p-6" data-testid="dashboard">
      <SetupCard orgId={orgId} branchKey={branchKey} manager={isOrgManager(role)} mayOpen={mayOpen} />
      <PageHeader title={T.title} description={T.subtitle} className="mb-0" />
      <LinkNav
        links={tiles}
        testId="quick-tiles"
        className="grid grid-cols-2 gap-3 sm:grid-cols-4"
        linkClassName="rounded-lg border p-4 text-center font-medium hover:bg-neutral-50 dark:hover:bg-neutral-900"
      />
      {canPlacePartyOrders(staffAccess, role) ? <PartyOrders orgId={orgId} mayOpen={mayOpen} /> : null}
      {showsSalesTiles(access) ? <SalesTiles orgId={orgId} access={access} /> : null}
      {showsReceiving(role) ? <Receiving orgId={orgId} /> : null}
      {links.length > 0 ? (
        <section>
          <h2 className="mb-2 text-lg font-semibold">{T.more}</h2>
          <LinkNav
            links={links}
            testId="more-links"
            className="flex flex-wrap gap-2"
            linkClassName="rounded-md border px-3 py-1.5 text-sm hover:bg-neutral-50 dark:hover:bg-neutral-900"
          />
        </section>
      ) : null}
    </main>
  );
}
