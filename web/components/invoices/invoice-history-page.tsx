"use client";
// The invoice history of a branch, for tax bills ("invoices") and retail
// bills ("invoices/retail"): cursor pages with a debounced search, the
// customer filter, the cashier's own bills with their counter figures, and
// the owner's permanent bulk delete that waits a minute for an undo.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useSearchParams } from "next/navigation";
import { Suspense, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";

import { useHardwareScanner } from "@/components/billing/scanner-hooks";
import { AppLink } from "@/components/ui/app-link";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { EmptyState } from "@/components/ui/empty-state";
import { Input } from "@/components/ui/input";
import { LoadMoreSentinel } from "@/components/ui/load-more-sentinel";
import { PageHeader } from "@/components/ui/page-header";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { useIsCurrentBranchHead } from "@/hooks/use-current-branch";
import { useCursorInfiniteList } from "@/hooks/use-cursor-infinite-list";
import { useRetailBillAccess } from "@/hooks/use-dev-mode";
import { useNarrowScreen } from "@/hooks/use-narrow-screen";
import { useShopAccess } from "@/hooks/use-shop-access";
import { isModuleEnabled, moduleLabel } from "@/lib/access/module-catalog";
import { isOrgManager } from "@/lib/access/org-permissions";
import { apiFetch, getActiveBranchId } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { ALL_BRANCHES_ID } from "@/lib/contract/server-contract";
import {
  billTimeText,
  CASHIER_SUMMARY_STALE_MS,
  canSelectForBulkDelete,
  customerCellText,
  INVOICE_LIST_PAGE_SIZE,
  INVOICE_PAGE_TEXTS as TEXTS,
  INVOICE_SEARCH_DEBOUNCE_MS,
  invoiceListPath,
  invoicePagePath,
  newBillPagePath,
  type InvoicePageKind,
} from "@/lib/invoices/invoice-history-rules";
import { paymentMethodText } from "@/lib/invoices/invoice-doc";
import { formatPaise } from "@/lib/money/money";
import { toStaticExportHref } from "@/lib/shell/native-bridge";
import { useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { invoiceAdminPolicyOf } from "@/lib/settings/shop-checkout-settings";

import { errorText, TypedDeleteDialog, useGoTo, useInvoicePageKind, WhatsAppStatusBadge } from "./invoice-pages-common";
import { pendingInvoiceDeletes, refreshInvoiceLists, showPendingDeleteBanner } from "./pending-invoice-deletes";
import { useChatIntegration } from "./use-chat-integration";

export interface InvoiceRow {
  id: string;
  billNumber: string | null;
  invoiceKind?: string | null;
  customerName: string | null;
  customerPhone: string | null;
  customerId: string | null;
  totalPaise: string;
  paymentMethod: string | null;
  /** Present for a split payment, whose method reads "UPI". */
  splitPayments?: Array<{ method: "CASH" | "UPI"; amountRupees: number }>;
  createdAt: string;
  salesBoyName: string | null;
  branchName?: string | null;
  branchCode?: string | null;
  whatsappStatus?: string | null;
  whatsappErrorMessage?: string | null;
  staffCorrection?: { correctedAt?: string } | null;
  _pendingSync?: boolean;
}

interface CashierSummary {
  periodLabel: string;
  billCount: number;
  itemQty: number;
  totalPaise: string;
}

const COUNTER_PERIODS = [
  { value: "today", label: "Today" },
  { value: "7d", label: "7 days" },
  { value: "15d", label: "15 days" },
  { value: "30d", label: "30 days" },
] as const;

type CounterPeriod = (typeof COUNTER_PERIODS)[number]["value"];


/** The ids of bills whose delete is still waiting, so the lists leave them out. */
function usePendingDeleteIds(): ReadonlySet<string> {
  const snapshot = useSyncExternalStore(
    (notify) => {
      const timer = window.setInterval(notify, 1000);
      return () => window.clearInterval(timer);
    },
    () =>
      pendingInvoiceDeletes()
        .pending()
        .flatMap((entry) => entry.ids)
        .join(","),
    () => "",
  );
  return useMemo(() => new Set(snapshot ? snapshot.split(",") : []), [snapshot]);
}

function CounterSummary({ organizationId }: { organizationId: string }) {
  const [period, setPeriod] = useState<CounterPeriod>("7d");
  const summary = useQuery({
    queryKey: queryKeys.modules.shop.dashboard(organizationId, { cashierSummary: period }),
    queryFn: () => apiFetch<CashierSummary>(`/api/v1/shop/dashboard/cashier-summary?period=${period}`),
    staleTime: CASHIER_SUMMARY_STALE_MS,
  });
  const data = summary.data;
  return (
    <Card data-testid="counter-summary">
      <CardHeader>
        <CardTitle>{TEXTS.counterTitle}</CardTitle>
        <CardDescription>{TEXTS.counterNote}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <div className="flex flex-wrap gap-2" role="group">
          {COUNTER_PERIODS.map((option) => (
            <Button key={option.value} size="sm" variant={option.value === period ? "default" : "outline"} onClick={() => setPeriod(option.value)}>
              {option.label}
            </Button>
          ))}
        </div>
        <dl className="grid grid-cols-3 gap-3 text-sm">
          <div>
            <dt className="text-muted-foreground">{TEXTS.counterBills}</dt>
            <dd className="text-lg font-semibold">{data ? data.billCount : "—"}</dd>
          </div>
          <div>
            <dt className="text-muted-foreground">{TEXTS.counterItems}</dt>
            <dd className="text-lg font-semibold">{data ? data.itemQty : "—"}</dd>
          </div>
          <div>
            <dt className="text-muted-foreground">{TEXTS.counterTotal}</dt>
            <dd className="text-lg font-semibold">{data ? formatPaise(data.totalPaise) : "—"}</dd>
          </div>
        </dl>
      </CardContent>
    </Card>
  );
}

function HistoryView({ kind }: { kind: InvoicePageKind }) {
  const query = useSearchParams();
  const queryClient = useQueryClient();
  const goTo = useGoTo();
  const { shopPath } = useShopBranchKey();
  const access = useShopAccess();
  const isBranchHead = useIsCurrentBranchHead();
  const retail = useRetailBillAccess();
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const timeZone = useAuthStore((state) => state.timezone);
  const role = useAuthStore((state) => state.role);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const enabledModules = useAuthStore((state) => state.enabledModules);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const staffView = access.isStaffLimitedView;
  const salesOn = isModuleEnabled(enabledModules, "shop_sales");

  const [search, setSearch] = useState("");
  const [customerId, setCustomerId] = useState<string | null>(() => query?.get("customerId") ?? null);
  // A printed bill's barcode scanned with nothing focused searches for that
  // bill (the search finds bills by their barcode), as if typed in the field.
  const searchInput = useRef<HTMLInputElement>(null);
  useHardwareScanner({
    enabled: salesOn,
    scanInput: searchInput,
    onScan: (code) => {
      setSearch(code);
      setCustomerId(null);
    },
  });
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [confirming, setConfirming] = useState(false);
  const pendingIds = usePendingDeleteIds();
  const narrow = useNarrowScreen();
  const allBranches = getActiveBranchId() === ALL_BRANCHES_ID;

  const retailBlocked = kind === "RETAIL" && retail.ready && !retail.canAccess;
  useEffect(() => {
    if (retailBlocked) goTo(shopPath(invoicePagePath("TAX")));
  }, [retailBlocked, goTo, shopPath]);

  const list = useCursorInfiniteList<InvoiceRow>({
    queryKey: queryKeys.modules.shop.invoices(organizationId, { kind, customerId: customerId ?? "", staffView, owner: access.isOwnerPreview }),
    buildUrl: (cursor, q) =>
      invoiceListPath(kind, { q, customerId: staffView ? null : customerId, cashierToday: access.isOwnerPreview, cursor, limit: INVOICE_LIST_PAGE_SIZE }),
    search,
    debounceMs: INVOICE_SEARCH_DEBOUNCE_MS,
    enabled: Boolean(organizationId) && salesOn && !retailBlocked,
  });

  const whatsapp = useChatIntegration(organizationId, salesOn && !staffView);
  const showWhatsApp = Boolean(whatsapp.data?.enabled && whatsapp.data.autoSendInvoices);

  const today = useQuery({
    queryKey: queryKeys.modules.shop.dashboard(organizationId, { today: kind }),
    queryFn: () => apiFetch<{ salesPaise?: string | number }>(`/api/v1/shop/dashboard?period=today&invoiceKind=${kind}`),
    enabled: Boolean(organizationId) && salesOn && narrow && !staffView,
  });

  const rows = useMemo(
    () => list.items.filter((row) => !pendingIds.has(row.id) && (row.invoiceKind ?? kind) === kind),
    [list.items, pendingIds, kind],
  );
  const policy = invoiceAdminPolicyOf(orgSettings);
  const manager = isOrgManager(role) && !staffView;
  const selectable = useMemo(() => {
    const now = Date.now();
    return new Set(
      rows
        .filter((row) => !row._pendingSync && canSelectForBulkDelete({ isOrgManager: manager, ...policy, createdAt: row.createdAt, now }))
        .map((row) => row.id),
    );
  }, [rows, manager, policy]);
  const chosen = [...selected].filter((id) => selectable.has(id));

  if (!salesOn) {
    return <p className="p-6 text-sm">{TEXTS.moduleOff(moduleLabel("shop_sales", businessType))}</p>;
  }
  if (retailBlocked) {
    return (
      <div className="flex flex-col items-start gap-3 p-6">
        <p className="text-sm">{TEXTS.retailUnavailable}</p>
        <Button onClick={() => goTo(shopPath(invoicePagePath("TAX")))}>{TEXTS.backToTax}</Button>
      </div>
    );
  }

  const title = staffView ? TEXTS.myBills : kind === "RETAIL" ? TEXTS.retailTitle : TEXTS.taxTitle;
  const subtitle = staffView ? TEXTS.myBillsSubtitle : kind === "RETAIL" ? TEXTS.retailSubtitle : TEXTS.taxSubtitle;
  const cardTitle = staffView ? TEXTS.staffCardTitle : kind === "RETAIL" ? TEXTS.retailCardTitle : TEXTS.taxCardTitle;
  const searching = list.search.trim() !== "";

  const startDelete = () => {
    const ids = chosen;
    setConfirming(false);
    setSelected(new Set());
    if (ids.length === 0) return;
    for (const id of ids) queryClient.removeQueries({ queryKey: queryKeys.modules.shop.invoices(organizationId, { detail: id }) });
    const entry = pendingInvoiceDeletes().schedule({ organizationId, kind, ids });
    refreshInvoiceLists(queryClient, organizationId);
    showPendingDeleteBanner(entry, () => refreshInvoiceLists(queryClient, organizationId));
  };

  // The stored form of the bill's path ("_" and nativeId): the export has no page per bill.
  const billHref = (row: InvoiceRow) => toStaticExportHref(shopPath(invoicePagePath(kind, row.id)));
  const toggle = (id: string, on: boolean) =>
    setSelected((current) => {
      const next = new Set(current);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const headerActions = (
    <div className="flex flex-wrap gap-2">
      {access.canViewCustomers && !staffView ? (
        <Button asChild variant="outline" size="sm">
          <AppLink href={shopPath("/customers")}>{TEXTS.customers}</AppLink>
        </Button>
      ) : null}
      {access.canEditInvoiceSettings || isBranchHead ? (
        <Button asChild variant="outline" size="sm">
          <AppLink href={shopPath(kind === "RETAIL" ? "/invoices/settings/retail" : "/invoices/settings")}>{TEXTS.invoiceSettings}</AppLink>
        </Button>
      ) : null}
      {kind === "RETAIL" ? (
        <Button asChild variant="outline" size="sm">
          <AppLink href={shopPath(invoicePagePath("TAX"))}>{TEXTS.taxInvoices}</AppLink>
        </Button>
      ) : null}
      {kind === "TAX" && access.canCreateInvoice ? (
        <Button asChild size="sm">
          <AppLink href={shopPath(newBillPagePath("TAX"))}>{TEXTS.newTax}</AppLink>
        </Button>
      ) : null}
      {retail.canAccess && access.canCreateInvoice ? (
        <Button asChild size="sm" variant={kind === "RETAIL" ? "default" : "outline"}>
          <AppLink href={shopPath(newBillPagePath("RETAIL"))}>{TEXTS.newRetail}</AppLink>
        </Button>
      ) : null}
    </div>
  );

  const customerCell = (row: InvoiceRow) => {
    const text = customerCellText(row.customerName, row.customerPhone);
    if (!row.customerId || !row.customerName?.trim()) return text;
    return (
      <button
        type="button"
        className="text-left text-sky-700 hover:underline dark:text-sky-400"
        onClick={() => {
          setSearch("");
          setCustomerId(row.customerId);
        }}
      >
        {text}
      </button>
    );
  };

  const billCell = (row: InvoiceRow) => (
    <div className="flex flex-col gap-1">
      <AppLink href={billHref(row)} className="font-medium hover:underline">
        {row.billNumber ?? TEXTS.invoice}
      </AppLink>
      {row._pendingSync ? <Badge variant="outline">{TEXTS.syncPending}</Badge> : null}
      {row.staffCorrection ? <Badge variant="secondary">{TEXTS.staffUpdated}</Badge> : null}
    </div>
  );

  const empty = searching ? (
    <EmptyState title={TEXTS.noMatch} description={staffView ? TEXTS.noMatchHintStaff : TEXTS.noMatchHint} />
  ) : (
    <EmptyState title={kind === "RETAIL" ? TEXTS.noRetail : TEXTS.noTax} description={kind === "RETAIL" ? TEXTS.noRetailHint : TEXTS.noTaxHint}>
      {access.canCreateInvoice ? (
        <Button asChild size="sm">
          <AppLink href={shopPath(newBillPagePath(kind))}>{kind === "RETAIL" ? TEXTS.newRetail : TEXTS.newTax}</AppLink>
        </Button>
      ) : null}
    </EmptyState>
  );

  return (
    <main className="mx-auto flex w-full max-w-7xl flex-col gap-4 p-4" data-testid="invoice-history" data-kind={kind}>
      <PageHeader title={title} description={staffView ? TEXTS.myBillsDescription : subtitle} actions={headerActions} />
      {staffView && kind === "TAX" && organizationId ? <CounterSummary organizationId={organizationId} /> : null}
      {narrow && !staffView && today.data ? (
        <p className="text-sm">
          {TEXTS.today}: <strong>{formatPaise(today.data.salesPaise ?? 0)}</strong>
        </p>
      ) : null}
      <Card>
        <CardHeader>
          <CardTitle>{cardTitle}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <Input
            ref={searchInput}
            type="search"
            aria-label={staffView ? TEXTS.searchStaff : TEXTS.searchAll}
            placeholder={staffView ? TEXTS.searchStaff : TEXTS.searchAll}
            value={search}
            onChange={(event) => {
              setSearch(event.target.value);
              if (customerId) setCustomerId(null);
            }}
          />
          {customerId && !staffView ? (
            <div className="flex items-center gap-2 text-sm" data-testid="customer-filter">
              <Badge variant="secondary">{TEXTS.filteredByCustomer}</Badge>
              <Button size="sm" variant="ghost" onClick={() => setCustomerId(null)}>
                {TEXTS.clearFilter}
              </Button>
            </div>
          ) : null}
          {chosen.length > 0 ? (
            <div className="flex flex-wrap items-center gap-2 rounded-md border p-2 text-sm" data-testid="selection-bar">
              <span>{TEXTS.selected(chosen.length)}</span>
              <Button size="sm" variant="destructive" onClick={() => setConfirming(true)}>
                {TEXTS.deletePermanently}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => setSelected(new Set())}>
                {TEXTS.clearSelection}
              </Button>
            </div>
          ) : null}
          {list.isError ? (
            <p role="alert" className="text-sm text-red-600">
              {errorText(list.error, TEXTS.loadFailed)}
            </p>
          ) : list.isPending ? (
            <p className="text-muted-foreground text-sm">{TEXTS.loadingList}</p>
          ) : rows.length === 0 ? (
            empty
          ) : narrow ? (
            <ul className="flex flex-col gap-2" data-testid="invoice-cards">
              {rows.map((row) => (
                <li key={row.id} className="rounded-md border p-3 text-sm">
                  <div className="flex justify-between gap-2">
                    {billCell(row)}
                    <strong>{formatPaise(row.totalPaise)}</strong>
                  </div>
                  <div className="text-muted-foreground">{customerCell(row)}</div>
                  <div className="text-muted-foreground">{billTimeText(row.createdAt, timeZone)} · {paymentMethodText(row.paymentMethod, row.splitPayments, false)}</div>
                </li>
              ))}
            </ul>
          ) : (
            <Table data-testid="invoice-table">
              <TableHeader>
                <TableRow>
                  {manager && policy.allowEdit ? (
                    <TableHead className="w-8">
                      <Checkbox
                        aria-label={TEXTS.selectAll}
                        disabled={selectable.size === 0}
                        checked={selectable.size > 0 && chosen.length === selectable.size}
                        onCheckedChange={(value) => setSelected(value === true ? new Set(selectable) : new Set())}
                      />
                    </TableHead>
                  ) : null}
                  <TableHead>{TEXTS.columns.bill}</TableHead>
                  {allBranches ? <TableHead>{TEXTS.columns.branch}</TableHead> : null}
                  {!staffView ? <TableHead>{TEXTS.columns.date}</TableHead> : null}
                  {access.canViewCustomerDetails ? <TableHead>{TEXTS.columns.customer}</TableHead> : null}
                  <TableHead>{TEXTS.columns.payment}</TableHead>
                  <TableHead>{TEXTS.columns.soldBy}</TableHead>
                  {showWhatsApp ? <TableHead>{TEXTS.columns.whatsapp}</TableHead> : null}
                  <TableHead className="text-right">{TEXTS.columns.total}</TableHead>
                  <TableHead />
                </TableRow>
              </TableHeader>
              <TableBody>
                {rows.map((row) => (
                  <TableRow key={row.id} data-testid="invoice-row" data-bill={row.billNumber ?? ""}>
                    {manager && policy.allowEdit ? (
                      <TableCell>
                        {selectable.has(row.id) ? (
                          <Checkbox
                            aria-label={`${TEXTS.columns.bill} ${row.billNumber ?? row.id}`}
                            checked={selected.has(row.id)}
                            onCheckedChange={(value) => toggle(row.id, value === true)}
                          />
                        ) : null}
                      </TableCell>
                    ) : null}
                    <TableCell>{billCell(row)}</TableCell>
                    {allBranches ? <TableCell>{row.branchName ?? row.branchCode ?? TEXTS.none}</TableCell> : null}
                    {!staffView ? <TableCell>{billTimeText(row.createdAt, timeZone)}</TableCell> : null}
                    {access.canViewCustomerDetails ? <TableCell>{customerCell(row)}</TableCell> : null}
                    <TableCell>{row.paymentMethod ? paymentMethodText(row.paymentMethod, row.splitPayments, false) : TEXTS.none}</TableCell>
                    <TableCell>{row.salesBoyName?.trim() || TEXTS.none}</TableCell>
                    {showWhatsApp ? (
                      <TableCell>
                        <WhatsAppStatusBadge status={row.whatsappStatus} errorMessage={row.whatsappErrorMessage} />
                      </TableCell>
                    ) : null}
                    <TableCell className="text-right">{formatPaise(row.totalPaise)}</TableCell>
                    <TableCell>
                      <Button asChild size="sm" variant="outline">
                        <AppLink href={billHref(row)}>{staffView ? TEXTS.columns.viewItems : TEXTS.columns.view}</AppLink>
                      </Button>
                    </TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          )}
          <LoadMoreSentinel hasMore={Boolean(list.hasNextPage)} isLoading={list.isFetchingNextPage} onLoadMore={() => void list.fetchNextPage()} />
        </CardContent>
      </Card>
      <TypedDeleteDialog
        open={confirming}
        onOpenChange={setConfirming}
        title={TEXTS.bulkDeleteTitle(chosen.length, kind)}
        body={TEXTS.bulkDeleteBody(kind)}
        confirmLabel={TEXTS.bulkDeleteButton(chosen.length)}
        onConfirm={startDelete}
      />
    </main>
  );
}

export function InvoiceHistoryPage() {
  const kind = useInvoicePageKind();
  return (
    <Suspense fallback={null}>
      <HistoryView kind={kind} />
    </Suspense>
  );
}
