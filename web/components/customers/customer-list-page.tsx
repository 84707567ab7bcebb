"use client";
// The customer list of a branch: search, filters, paging and the CSV export.
import { useMemo, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { EmptyState } from "@/components/ui/empty-state";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { LoadMoreSentinel } from "@/components/ui/load-more-sentinel";
import { PageHeader } from "@/components/ui/page-header";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { UpdatingIndicator } from "@/components/ui/updating-indicator";
import { useCursorInfiniteList } from "@/hooks/use-cursor-infinite-list";
import { useFormAlert } from "@/hooks/use-form-alert";
import { useModuleOn } from "@/hooks/use-module-on";
import { isOrgManager } from "@/lib/access/org-permissions";
import { apiFetchBlob } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import {
  CUSTOMER_EXPORT_FILE_NAME,
  CUSTOMER_EXPORT_PATH,
  CUSTOMER_LIST_TEXTS as T,
  CUSTOMER_SEARCH_DEBOUNCE_MS,
  customerBillsSubPath,
  customerListPath,
  customerStateName,
  DEFAULT_CUSTOMER_FILTERS,
  emptyListTexts,
  lastBillText,
  MEMBERSHIP_FILTER_OPTIONS,
  memberBadge,
  SORT_DIRECTION_OPTIONS,
  SORT_OPTIONS,
  SPEND_FILTER_OPTIONS,
  stateFilterOptions,
  type CustomerListFilters,
  type CustomerListRow,
} from "@/lib/customers/customer-list";
import { formatPaise } from "@/lib/money/money";
import { useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { toStaticExportHref } from "@/lib/shell/native-bridge";
import { savedFileLine, saveOrShareFile } from "@/lib/shell/save-file";
import { customerDisplayName } from "@/lib/vocabulary/validation";

import { NativeSelect } from "@/components/ui/native-select";

export function CustomerListPage() {
  const moduleOn = useModuleOn();
  if (!moduleOn("shop_sales")) {
    return (
      <main className="p-6">
        <EmptyState title={T.title} description={T.modulesOff} />
      </main>
    );
  }
  return <CustomerList />;
}

function CustomerList() {
  const moduleOn = useModuleOn();
  const role = useAuthStore((state) => state.role);
  const orgId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const timeZone = useAuthStore((state) => state.timezone);
  const { shopPath } = useShopBranchKey();
  const alert = useFormAlert();
  const [search, setSearch] = useState("");
  const [filters, setFilters] = useState<CustomerListFilters>(DEFAULT_CUSTOMER_FILTERS);
  const [exporting, setExporting] = useState(false);
  const membershipOn = moduleOn("shop_membership");
  const stateOptions = useMemo(stateFilterOptions, []);
  const manager = isOrgManager(role);

  const list = useCursorInfiniteList<CustomerListRow>({
    queryKey: [...queryKeys.modules.shop.customers(orgId, { ...filters, membershipOn }), "list"],
    buildUrl: (cursor, debounced) => customerListPath(filters, debounced, cursor, membershipOn),
    enabled: orgId !== "",
    search,
    debounceMs: CUSTOMER_SEARCH_DEBOUNCE_MS,
  });

  const change = <Key extends keyof CustomerListFilters>(key: Key) => (value: CustomerListFilters[Key]) =>
    setFilters((current) => ({ ...current, [key]: value }));

  const { toast } = useToast();
  async function exportCsv() {
    alert.clear();
    setExporting(true);
    try {
      const outcome = await saveOrShareFile(await apiFetchBlob(CUSTOMER_EXPORT_PATH), CUSTOMER_EXPORT_FILE_NAME);
      toast({ title: T.exported, description: savedFileLine(CUSTOMER_EXPORT_FILE_NAME, outcome), variant: "success" });
    } catch (error) {
      alert.applyError(error);
    } finally {
      setExporting(false);
    }
  }

  const empty = emptyListTexts(list.search);
  const searching = list.isFetching && !list.isFetchingNextPage;

  return (
    <main className="mx-auto w-full max-w-6xl p-4 sm:p-6">
      <PageHeader
        title={T.title}
        description={T.subtitle}
        actions={
          <>
            <AppLink href={toStaticExportHref(shopPath("/invoices"))} className="text-sm text-sky-700 hover:underline dark:text-sky-400">
              {T.backToInvoices}
            </AppLink>
            {manager ? (
              <Button variant="outline" onClick={() => void exportCsv()} disabled={exporting}>
                {T.exportCsv}
              </Button>
            ) : null}
          </>
        }
      />
      <InlineAlert warning={alert.warning} error={alert.error} className="mb-4" />
      <div className="mb-4 grid gap-3 sm:grid-cols-3 lg:grid-cols-6">
        <Input
          aria-label={T.searchPlaceholder}
          placeholder={T.searchPlaceholder}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          className="self-end sm:col-span-3 lg:col-span-1"
        />
        {membershipOn ? (
          <NativeSelect label={T.membershipFilter} value={filters.membership} options={MEMBERSHIP_FILTER_OPTIONS} onChange={change("membership")} />
        ) : null}
        <NativeSelect label={T.stateFilter} value={filters.state} options={stateOptions} onChange={change("state")} />
        <NativeSelect label={T.spendFilter} value={filters.spend} options={SPEND_FILTER_OPTIONS} onChange={change("spend")} />
        <NativeSelect label={T.sortBy} value={filters.sort} options={SORT_OPTIONS} onChange={change("sort")} />
        <NativeSelect label={T.sortDirection} value={filters.sortDir} options={SORT_DIRECTION_OPTIONS} onChange={change("sortDir")} />
      </div>
      <Card>
        <CardHeader className="flex flex-row items-center gap-2">
          <CardTitle data-testid="customer-count">{T.count(list.items.length)}</CardTitle>
          <UpdatingIndicator active={searching && list.items.length > 0} />
        </CardHeader>
        <CardContent>
          {list.isPending ? (
            <p className="text-sm text-neutral-500">{T.loading}</p>
          ) : list.isError ? (
            <InlineAlert error={list.error instanceof Error && list.error.message ? list.error.message : T.failed} />
          ) : list.items.length === 0 ? (
            <EmptyState title={empty.title} description={empty.hint} />
          ) : (
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>{T.columnCustomer}</TableHead>
                  <TableHead>{T.columnGstin}</TableHead>
                  <TableHead>{T.columnState}</TableHead>
                  <TableHead className="text-right">{T.columnInvoices}</TableHead>
                  <TableHead className="text-right">{T.columnAmount}</TableHead>
                  <TableHead>{T.columnLastBill}</TableHead>
                  <TableHead />
                </TableRow>
              </TableHeader>
              <TableBody>
                {list.items.map((row) => {
                  const badge = memberBadge(row.activeMembership);
                  return (
                    <TableRow key={row.id} data-testid="customer-row">
                      <TableCell>
                        <div className="flex flex-wrap items-center gap-2">
                          <span className="font-medium">{customerDisplayName(row)}</span>
                          {badge ? (
                            <Badge variant="secondary">
                              {badge.label}
                              {badge.number ? ` ${badge.number}` : ""}
                            </Badge>
                          ) : null}
                        </div>
                      </TableCell>
                      <TableCell>{row.gstin || T.none}</TableCell>
                      <TableCell>{customerStateName(row.gstin)}</TableCell>
                      <TableCell className="text-right">{row._count?.sales ?? 0}</TableCell>
                      <TableCell className="text-right">{row.totalSpendPaise ? formatPaise(row.totalSpendPaise) : "0"}</TableCell>
                      <TableCell>{lastBillText(row.lastSaleAt, timeZone)}</TableCell>
                      <TableCell className="text-right">
                        <div className="flex justify-end gap-3 text-sm">
                          <AppLink href={toStaticExportHref(shopPath(`/customers/${row.id}`))} className="text-sky-700 hover:underline dark:text-sky-400">
                            {T.viewProfile}
                          </AppLink>
                          <AppLink href={toStaticExportHref(shopPath(customerBillsSubPath(row.id)))} className="text-sky-700 hover:underline dark:text-sky-400">
                            {T.viewBills}
                          </AppLink>
                        </div>
                      </TableCell>
                    </TableRow>
                  );
                })}
              </TableBody>
            </Table>
          )}
          <LoadMoreSentinel hasMore={Boolean(list.hasNextPage)} isLoading={list.isFetchingNextPage} onLoadMore={() => void list.fetchNextPage()} />
        </CardContent>
      </Card>
    </main>
  );
}
