"use client";
// Stock insights beside the inventory list and on the reports page: a
// snapshot of the stock, best sellers and slow movers over 7, 30 or 90 days.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { apiFetch } from "@/lib/api/api-client";
import { LOCALLY_ANSWERED } from "@/lib/api/query-client";
import { queryKeys } from "@/lib/api/query-keys";
import {
  ANALYTICS_WINDOWS,
  analyticsAlertTexts,
  DEFAULT_ANALYTICS_WINDOW,
  INVENTORY_ANALYTICS_TEXTS as T,
  inventoryAnalyticsPath,
  sellerRowFacts,
  type AnalyticsSeller,
  type AnalyticsWindow,
  type InventoryAnalytics,
} from "@/lib/inventory/inventory-analytics";
import { formatRupees } from "@/lib/money/money";
import { useAuthStore } from "@/lib/session/auth-store";
import { cn } from "@/lib/utils";

/** Insights change slowly; a minute of cache spares a request per visit. */
export const INVENTORY_ANALYTICS_STALE_MS = 60_000;

function SellerList({ sellers, withStock, testId }: { sellers: AnalyticsSeller[]; withStock: boolean; testId: string }) {
  return (
    <ol className="space-y-1.5" data-testid={testId}>
      {sellers.map((seller, index) => {
        const facts = sellerRowFacts(seller, withStock);
        return (
          <li key={seller.itemId} className="flex items-start gap-2 text-sm">
            <span className="w-5 shrink-0 text-right text-neutral-500">{index + 1}.</span>
            <div className="min-w-0 flex-1">
              <p className="truncate font-medium">{seller.label}</p>
              <p className="text-xs text-neutral-500">
                {facts.sold}
                {facts.revenueRupees !== null ? ` · ${formatRupees(facts.revenueRupees)}` : ""}
                {facts.stock ? ` · ${facts.stock}` : ""}
              </p>
            </div>
          </li>
        );
      })}
    </ol>
  );
}

/**
 * `afterList`: the stock list beside it is still on its way. Insights read the
 * window's bills, the list's first rows a page of products; the insights are
 * asked once the rows are in, so they never hold the rows up.
 */
export function InventoryAnalyticsPanel({ className, afterList = false }: { className?: string; afterList?: boolean }) {
  const orgId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const [days, setDays] = useState<AnalyticsWindow>(DEFAULT_ANALYTICS_WINDOW);
  const insights = useQuery({
    queryKey: queryKeys.modules.shop.inventoryAnalytics(orgId, days),
    queryFn: () => apiFetch<InventoryAnalytics>(inventoryAnalyticsPath(days)),
    enabled: orgId !== "" && !afterList,
    staleTime: INVENTORY_ANALYTICS_STALE_MS,
    ...LOCALLY_ANSWERED,
  });

  return (
    <Card className={cn("w-full", className)} data-testid="inventory-analytics">
      <CardHeader className="flex flex-row items-center justify-between gap-2">
        <CardTitle>{T.snapshot}</CardTitle>
        <div className="flex gap-1" role="group">
          {ANALYTICS_WINDOWS.map((window) => (
            <Button key={window} size="sm" variant={window === days ? "default" : "outline"} aria-pressed={window === days} onClick={() => setDays(window)}>
              {T.windowLabel(window)}
            </Button>
          ))}
        </div>
      </CardHeader>
      <CardContent className="space-y-4">
        {insights.isPending ? (
          <p className="text-sm text-neutral-500">{T.loading}</p>
        ) : insights.isError || !insights.data ? (
          <p role="alert" className="text-sm text-red-600">
            {insights.error instanceof Error && insights.error.message ? insights.error.message : T.failed}
          </p>
        ) : (
          <>
            <dl className="grid grid-cols-2 gap-2 text-sm">
              <div>
                <dt className="text-neutral-500">{T.skus}</dt>
                <dd className="font-semibold">{insights.data.snapshot.skuCount}</dd>
              </div>
              <div>
                <dt className="text-neutral-500">{T.units}</dt>
                <dd className="font-semibold">{insights.data.snapshot.totalUnits}</dd>
              </div>
              <div>
                <dt className="text-neutral-500">{T.stockValue}</dt>
                <dd className="font-semibold">{formatRupees(insights.data.snapshot.stockValueRupees)}</dd>
              </div>
              <div>
                <dt className="text-neutral-500">{T.alerts}</dt>
                <dd className="font-semibold">
                  {analyticsAlertTexts(insights.data.snapshot).map((text) => (
                    <span key={text} className="block">
                      {text}
                    </span>
                  ))}
                </dd>
              </div>
            </dl>
            <section>
              <h3 className="mb-2 text-sm font-semibold">{T.topSellers}</h3>
              {insights.data.topSellers.length === 0 ? (
                <p className="text-sm text-neutral-500">{T.noTopSellers}</p>
              ) : (
                <SellerList sellers={insights.data.topSellers} withStock={false} testId="top-sellers" />
              )}
            </section>
            <section>
              <h3 className="mb-2 flex items-baseline justify-between text-sm font-semibold">
                {T.slowMovers}
                <span className="text-xs font-normal text-neutral-500">{T.slowMoversWindow(days)}</span>
              </h3>
              {insights.data.bottomSellers.length === 0 ? (
                <p className="text-sm text-neutral-500">{T.noSlowMovers}</p>
              ) : (
                <SellerList sellers={insights.data.bottomSellers} withStock testId="slow-movers" />
              )}
              <p className="mt-2 text-xs text-neutral-500">{T.slowMoversNote}</p>
            </section>
          </>
        )}
      </CardContent>
    </Card>
  );
}
