"use client";
// The trace page's reports: the summary cards, the full dump and per-order
// downloads, and the bundle browser with its filters.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { NativeSelect } from "@/components/ui/native-select";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { apiFetch, apiFetchBlob } from "@/lib/api/api-client";
import { saveOrShareFile } from "@/lib/shell/save-file";
import { cn } from "@/lib/utils";
import { formatBundleQty } from "@/lib/warehouse/bundles";
import { MANUAL_INPUT_ATTR } from "@/lib/warehouse/scan-input-rules";
import {
  createTraceBrowser,
  exportFailureDetail,
  hasTraceFilters,
  orderDownloadLabel,
  orderFilterLabel,
  packagingTotals,
  productChoiceLabel,
  productsForSupplier,
  suppliersForProduct,
  TRACE_DOWNLOAD_FORMATS,
  TRACE_TEXTS as TEXTS,
  traceCountText,
  traceDownloadPath,
  traceFacetsPath,
  traceFacetsSchema,
  traceFileName,
  traceOrderChoices,
  tracePaging,
  traceStatusTone,
  statusWords,
  traceSummaryPath,
  traceSummarySchema,
  type TraceBrowser,
  type TraceDownloadFormat,
  type TraceDownloadScope,
  type TraceFacets,
  type TraceOrderChoice,
  type TraceStatusTone,
  type TraceSummary,
} from "@/lib/warehouse/warehouse-trace";

const TONE_CLASSES: Readonly<Record<TraceStatusTone, string>> = {
  dispatched: "bg-green-700 text-white",
  pending: "bg-amber-100 text-amber-900 dark:bg-amber-900/40 dark:text-amber-200",
  active: "bg-green-100 text-green-900 dark:bg-green-900/40 dark:text-green-200",
  muted: "bg-neutral-100 text-neutral-600 dark:bg-neutral-800 dark:text-neutral-400",
};

interface Snapshot {
  summary: TraceSummary | null;
  orders: TraceOrderChoice[];
  facets: TraceFacets | null;
}

interface DownloadRowProps {
  disabled: boolean;
  /** The format of this row's running download. */
  busy: TraceDownloadFormat | null;
  onDownload: (format: TraceDownloadFormat) => void;
}

function DownloadRow({ disabled, busy, onDownload }: DownloadRowProps) {
  return (
    <div className="flex flex-wrap gap-2">
      {TRACE_DOWNLOAD_FORMATS.map(({ format, label }) => (
        <Button key={format} type="button" size="sm" variant="outline" disabled={disabled} onClick={() => onDownload(format)}>
          {busy === format ? TEXTS.busy : label}
        </Button>
      ))}
    </div>
  );
}

function useTraceBrowser(onError: () => void): TraceBrowser {
  const onErrorRef = useLatest(onError);
  const [browser] = useState(() => createTraceBrowser({ fetchPage: (path) => apiFetch<unknown>(path), onError: () => onErrorRef.current() }));
  useEffect(() => {
    browser.start();
    return () => browser.dispose();
  }, [browser]);
  return browser;
}

function useLatest<Value>(value: Value): { current: Value } {
  const [ref] = useState(() => ({ current: value }));
  ref.current = value;
  return ref;
}

export function WarehouseTraceReports({ suppliersOn }: { suppliersOn: boolean }) {
  const { toast } = useToast();
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [orderId, setOrderId] = useState("");
  const [downloading, setDownloading] = useState<{ scope: TraceDownloadScope; format: TraceDownloadFormat } | null>(null);

  useEffect(() => {
    let live = true;
    void Promise.all([
      apiFetch<unknown>(traceSummaryPath()).then(
        (answer) => traceSummarySchema.parse(answer ?? {}),
        () => null,
      ),
      apiFetch<unknown>("/api/v1/wholesale/orders").then(traceOrderChoices, () => []),
      apiFetch<unknown>(traceFacetsPath()).then(
        (answer) => traceFacetsSchema.parse(answer ?? {}),
        () => null,
      ),
    ]).then(([summary, orders, facets]) => {
      if (!live) return;
      if (summary === null) toast({ title: TEXTS.loadFailed, variant: "destructive" });
      setSnapshot({ summary, orders, facets });
      setOrderId((current) => current || orders[0]?.id || "");
    });
    return () => {
      live = false;
    };
  }, [toast]);

  const browser = useTraceBrowser(() => toast({ title: TEXTS.listFailed, variant: "destructive" }));
  const list = useSyncExternalStore(browser.subscribe, browser.getState, browser.getState);

  async function download(scope: TraceDownloadScope, format: TraceDownloadFormat) {
    if (downloading) return;
    setDownloading({ scope, format });
    try {
      const blob = await apiFetchBlob(traceDownloadPath(scope, format, orderId));
      await saveOrShareFile(blob, traceFileName(scope, format));
      toast({ title: TEXTS.downloadStarted, variant: "success" });
    } catch (error) {
      toast({ title: TEXTS.exportFailed, description: exportFailureDetail(error), variant: "destructive" });
    } finally {
      setDownloading(null);
    }
  }

  const facets = snapshot?.facets ?? null;
  const filters = list.filters;
  const supplierOptions = useMemo(
    () => [{ value: "", label: TEXTS.allSuppliers }, ...suppliersForProduct(facets, filters.inventoryItemId).map((supplier) => ({ value: supplier.key, label: supplier.supplierName }))],
    [facets, filters.inventoryItemId],
  );
  const productOptions = useMemo(
    () => [{ value: "", label: TEXTS.allProducts }, ...productsForSupplier(facets, filters.supplierKey).map((product) => ({ value: product.inventoryItemId, label: productChoiceLabel(product) }))],
    [facets, filters.supplierKey],
  );

  if (!snapshot) return <p className="text-sm text-neutral-500">{TEXTS.loading}</p>;
  const { summary, orders } = snapshot;
  if (!summary) return <p className="text-sm text-neutral-500">{TEXTS.noData}</p>;

  const packaging = packagingTotals(summary);
  const filtered = hasTraceFilters(filters);
  const paging = tracePaging(list);
  // One download at a time: every button waits while one runs.
  const busyFor = (scope: TraceDownloadScope) => (downloading?.scope === scope ? downloading.format : null);

  return (
    <div className="flex flex-col gap-4">
      <div className="grid gap-4 sm:grid-cols-3">
        <Card>
          <CardHeader>
            <CardDescription>{TEXTS.bundlesCard}</CardDescription>
            <CardTitle data-testid="trace-bundle-count">{summary.bundleCount}</CardTitle>
          </CardHeader>
        </Card>
        <Card>
          <CardHeader>
            <CardDescription>{TEXTS.packagingCard}</CardDescription>
            <CardTitle>{packaging.total}</CardTitle>
          </CardHeader>
          <CardContent className="text-sm text-neutral-600 dark:text-neutral-400">{TEXTS.packagingSplit(packaging.unused, packaging.allocated)}</CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardDescription>{TEXTS.ordersCard}</CardDescription>
            <CardTitle>{summary.orderCount}</CardTitle>
          </CardHeader>
        </Card>
      </div>

      <div className="grid gap-4 md:grid-cols-2">
        <Card data-testid="trace-dump">
          <CardHeader>
            <CardTitle>{TEXTS.dumpTitle}</CardTitle>
            <CardDescription>{TEXTS.dumpHint}</CardDescription>
          </CardHeader>
          <CardContent>
            <DownloadRow disabled={summary.bundleCount === 0 || downloading !== null} busy={busyFor("all")} onDownload={(format) => void download("all", format)} />
          </CardContent>
        </Card>
        <Card data-testid="trace-order-download">
          <CardHeader>
            <CardTitle>{TEXTS.orderTitle}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            <NativeSelect
              label={TEXTS.orderTitle}
              value={orderId}
              onChange={setOrderId}
              disabled={orders.length === 0}
              options={orders.length === 0 ? [{ value: "", label: TEXTS.noOrders }] : orders.map((order) => ({ value: order.id, label: orderDownloadLabel(order) }))}
            />
            <DownloadRow disabled={orderId === "" || downloading !== null} busy={busyFor("order")} onDownload={(format) => void download("order", format)} />
          </CardContent>
        </Card>
      </div>

      <Card>
        <CardHeader>
          <CardTitle>{TEXTS.browseTitle}</CardTitle>
          <CardDescription>{TEXTS.browseHint}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <div className="flex flex-wrap items-end gap-3">
            <div className="flex min-w-56 flex-1 flex-col gap-1">
              <Label htmlFor="trace-search">{TEXTS.search}</Label>
              <Input
                id="trace-search"
                value={list.searchText}
                onChange={(event) => browser.setSearch(event.target.value)}
                placeholder={suppliersOn ? TEXTS.searchWithSuppliers : TEXTS.searchPlain}
                {...{ [MANUAL_INPUT_ATTR]: "" }}
              />
            </div>
            {suppliersOn ? (
              <NativeSelect label={TEXTS.supplier} value={filters.supplierKey} options={supplierOptions} onChange={(value) => browser.setFilter("supplierKey", value)} />
            ) : null}
            <NativeSelect label={TEXTS.product} value={filters.inventoryItemId} options={productOptions} onChange={(value) => browser.setFilter("inventoryItemId", value)} />
            <NativeSelect
              label={TEXTS.packaging}
              value={filters.cartonCode}
              options={[{ value: "", label: TEXTS.allPackages }, ...(facets?.packages ?? []).map((code) => ({ value: code, label: code }))]}
              onChange={(value) => browser.setFilter("cartonCode", value)}
            />
            <NativeSelect
              label={TEXTS.partyOrder}
              value={filters.orderId}
              options={[{ value: "", label: TEXTS.allOrders }, ...orders.map((order) => ({ value: order.id, label: orderFilterLabel(order) }))]}
              onChange={(value) => browser.setFilter("orderId", value)}
            />
            {filtered || list.searchText.trim() !== "" ? (
              <Button type="button" variant="ghost" size="sm" onClick={() => browser.clearFilters()}>
                {TEXTS.clearFilters}
              </Button>
            ) : null}
          </div>
          <p className="text-sm text-neutral-600 dark:text-neutral-400" data-testid="trace-count">
            {traceCountText(list.total, list.rows.length, filtered)}
          </p>
          {list.loading && list.rows.length === 0 ? <p className="text-sm text-neutral-500">{TEXTS.loadingBundles}</p> : null}
          {!list.loading && list.loaded && list.rows.length === 0 ? (
            <p className="text-sm text-neutral-500">{summary.bundleCount === 0 ? TEXTS.emptyNoBundles : TEXTS.emptyNoMatch}</p>
          ) : null}
          {list.rows.length > 0 ? (
            <Table data-testid="trace-rows">
              <TableHeader>
                <TableRow>
                  <TableHead>{TEXTS.colBundle}</TableHead>
                  <TableHead>{TEXTS.colProduct}</TableHead>
                  <TableHead className="text-right">{TEXTS.colQty}</TableHead>
                  {suppliersOn ? <TableHead>{TEXTS.colSupplier}</TableHead> : null}
                  <TableHead>{TEXTS.colPackaging}</TableHead>
                  <TableHead>{TEXTS.colOrder}</TableHead>
                  <TableHead>{TEXTS.colParty}</TableHead>
                  <TableHead>{TEXTS.colStatus}</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {list.rows.map((row) => (
                  <TableRow key={row.bundleCode} data-bundle={row.bundleCode}>
                    <TableCell className="font-mono">{row.bundleCode}</TableCell>
                    <TableCell>
                      <div>{row.productName}</div>
                      {row.partNumber ? <div className="text-xs text-neutral-500">{row.partNumber}</div> : null}
                    </TableCell>
                    <TableCell className="text-right">{formatBundleQty(row.qtyPcs, row.unit)}</TableCell>
                    {suppliersOn ? <TableCell>{row.supplierName ?? TEXTS.dash}</TableCell> : null}
                    <TableCell className="font-mono">{row.cartonCode ?? TEXTS.dash}</TableCell>
                    <TableCell>{row.orderNumber ?? TEXTS.dash}</TableCell>
                    <TableCell>{row.partyName ?? TEXTS.dash}</TableCell>
                    <TableCell>
                      <span className={cn("rounded px-2 py-0.5 text-xs font-medium", TONE_CLASSES[traceStatusTone(row)])}>{statusWords(row.bundleStatus) || TEXTS.dash}</span>
                    </TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          ) : null}
          {paging.remaining > 0 && list.rows.length > 0 ? (
            <Button type="button" variant="outline" onClick={() => browser.loadMore()} disabled={list.loading}>
              {TEXTS.loadMore(paging.remaining)}
            </Button>
          ) : null}
          {paging.allShown ? <p className="text-sm text-neutral-500">{TEXTS.allShown}</p> : null}
        </CardContent>
      </Card>
      <p className="text-xs text-neutral-500">{TEXTS.footer}</p>
    </div>
  );
}
