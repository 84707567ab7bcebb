"use client";
// The shop's reports hub: the period summary, the report cards, product
// performance and, for restaurants, the delivery-platform section.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";

import { NativeSelect } from "@/components/ui/native-select";
import { InventoryAnalyticsPanel } from "@/components/inventory/inventory-analytics-panel";
import { AppLink } from "@/components/ui/app-link";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { EmptyState } from "@/components/ui/empty-state";
import { PageHeader } from "@/components/ui/page-header";
import { useRetailBillAccess } from "@/hooks/use-dev-mode";
import { useModuleOn } from "@/hooks/use-module-on";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { apiFetch, getActiveBranchId } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import {
  canOpenReports,
  dashboardSummaryPath,
  DEFAULT_PERIOD_PRESET,
  defaultReportRange,
  effectiveInvoiceKind,
  invoiceKindOptions,
  REPORTS_TEXTS as T,
  showsChannelSection,
  summaryTiles,
  visibleReportCards,
  type CardColour,
  type DateRange,
  type InvoiceKindFilter,
  type PeriodPreset,
  type ShopDashboardSummary,
} from "@/lib/reports/reports-hub";
import { useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { businessTypesOf } from "@/lib/settings/shop-settings";
import { toStaticExportHref } from "@/lib/shell/native-bridge";
import { cn } from "@/lib/utils";

import { ChannelSection } from "./channel-section";
import { PeriodPicker } from "./period-picker";

const CARD_COLOURS: Readonly<Record<CardColour, string>> = {
  cyan: "border-l-cyan-500",
  violet: "border-l-violet-500",
  emerald: "border-l-emerald-500",
  indigo: "border-l-indigo-500",
  blue: "border-l-blue-500",
  rose: "border-l-rose-500",
  amber: "border-l-amber-500",
  orange: "border-l-orange-500",
};

export function ReportsHubPage() {
  const role = useAuthStore((state) => state.role);
  const moduleOn = useModuleOn();
  if (!canOpenReports(role, moduleOn)) {
    return (
      <main className="p-6">
        <EmptyState title={T.unavailableTitle} description={T.unavailableBody} />
      </main>
    );
  }
  return <ReportsHub />;
}

function ReportsHub() {
  const role = useAuthStore((state) => state.role);
  const orgId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const timeZone = useAuthStore((state) => state.timezone);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const sector = useAuthStore((state) => state.activeShopSector);
  const moduleOn = useModuleOn();
  const { shopPath } = useShopBranchKey();
  const defaultRange = useMemo(() => defaultReportRange(new Date(), timeZone), [timeZone]);
  const [preset, setPreset] = useState<PeriodPreset>(DEFAULT_PERIOD_PRESET);
  const [range, setRange] = useState<DateRange>(defaultRange);
  const [chosenKind, setInvoiceKind] = useState<InvoiceKindFilter>("ALL");
  const retail = useRetailBillAccess();
  const retailShown = retail.ready && retail.canAccess;
  const invoiceKind = effectiveInvoiceKind(chosenKind, retailShown);
  const canViewProfit = roleHasPermission(role, "shop.profit.view");
  const salesOn = moduleOn("shop_sales");

  const summary = useQuery({
    queryKey: queryKeys.modules.shop.dashboard(orgId, { branchId: getActiveBranchId() ?? "", preset, ...range, invoiceKind }),
    queryFn: () => apiFetch<ShopDashboardSummary | null>(dashboardSummaryPath(preset, range, invoiceKind)),
    // Asked once the device's retail unlock is known: the type depends on it.
    enabled: orgId !== "" && salesOn && retail.ready,
  });
  const cards = visibleReportCards(role, moduleOn);
  const types = [...businessTypesOf(orgSettings, businessType), ...(sector ? [sector] : [])];

  return (
    <main className="mx-auto w-full max-w-6xl space-y-6 p-4 sm:p-6">
      <PageHeader title={T.title} description={T.subtitle} className="mb-0" />
      {salesOn ? (
        <Card data-testid="period-summary">
          <CardHeader className="space-y-3">
            <CardTitle>{T.periodSummary}</CardTitle>
            <div className="flex flex-wrap items-end gap-3">
              <PeriodPicker
                preset={preset}
                range={range}
                onPreset={(next) => {
                  setPreset(next);
                }}
                onRange={setRange}
              />
              <NativeSelect label={T.invoiceType} value={invoiceKind} options={invoiceKindOptions(retailShown)} onChange={setInvoiceKind} className="w-48" />
            </div>
          </CardHeader>
          <CardContent>
            {summary.isPending ? (
              <p className="text-sm text-neutral-500">{T.loadingSummary}</p>
            ) : !summary.data ? (
              <p className="text-sm text-neutral-500">{T.noSummary}</p>
            ) : (
              <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
                {summaryTiles(summary.data, canViewProfit).map((tile) => (
                  <div key={tile.id} className="rounded-lg border p-4" data-testid={`summary-${tile.id}`}>
                    <p className="text-sm text-neutral-500">{tile.label}</p>
                    <p className={cn("text-xl font-semibold", tile.negative && "text-red-600")}>{tile.value}</p>
                    {tile.hint ? <p className="text-xs text-neutral-500">{tile.hint}</p> : null}
                  </div>
                ))}
              </div>
            )}
          </CardContent>
        </Card>
      ) : null}
      {cards.length > 0 ? (
        <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3" data-testid="report-cards">
          {cards.map((card) => {
            const body = (
              <>
                <p className="font-medium">{card.title}</p>
                <p className="text-sm text-neutral-600 dark:text-neutral-400">{card.description}</p>
                {!card.enabled ? <p className="mt-1 text-xs text-neutral-500">{T.moduleOff}</p> : null}
              </>
            );
            const classes = cn("block rounded-lg border border-l-4 p-4", CARD_COLOURS[card.colour], !card.enabled && "opacity-50");
            return card.enabled ? (
              <AppLink key={card.id} href={toStaticExportHref(shopPath(card.target))} className={cn(classes, "hover:bg-neutral-50 dark:hover:bg-neutral-900")}>
                {body}
              </AppLink>
            ) : (
              <div key={card.id} className={classes} aria-disabled>
                {body}
              </div>
            );
          })}
        </div>
      ) : null}
      {moduleOn("shop_inventory") && roleHasPermission(role, "shop.sales") ? (
        <section className="space-y-2">
          <div className="flex items-center justify-between">
            <h2 className="text-lg font-semibold">{T.productPerformance}</h2>
            <AppLink href={toStaticExportHref(shopPath("/inventory"))} className="text-sm text-sky-700 hover:underline dark:text-sky-400">
              {T.openInventory}
            </AppLink>
          </div>
          <InventoryAnalyticsPanel />
        </section>
      ) : null}
      {showsChannelSection(types, role) ? <ChannelSection orgId={orgId} defaultRange={defaultRange} /> : null}
    </main>
  );
}
