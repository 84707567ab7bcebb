"use client";
// The "Party orders" page: the office's slips with chips, filters and search,
// the order dialog, and the bill dialog for slips the godown has packed or loaded.
import { useSearchParams } from "next/navigation";
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { usePushRoute } from "@/components/app-shell/use-app-route";
import { canManageWholesaleOrders, canOpenPartyOrders, canViewParties } from "@/lib/access/wholesale-staff-access";
import { useAuthStore } from "@/lib/session/auth-store";
import { useRouteGuardState } from "@/lib/session/route-guard-store";
import { fetchCatalogProfiles, fetchOrders } from "@/lib/wholesale/order-client";
import {
  chipOfQuery,
  filterOrders,
  NO_ORDER_FILTERS,
  ORDER_CHIP_LABELS,
  ORDER_CHIPS,
  ownerNames,
  partyContactLine,
  recentPartyNames,
  type OrderListFilters,
} from "@/lib/wholesale/order-list";
import {
  canBillOrder,
  canEditOrder,
  shortDraftNumber,
  type WholesaleCatalogProfile,
  type WholesaleOrder,
} from "@/lib/wholesale/order-model";
import { ORDER_PAGE_TEXTS as T } from "@/lib/wholesale/order-page-texts";
import {
  opensInForm,
  orderEntryDraftKey,
  orderServerDraftIdKey,
  ordersWithUnsentSlip,
  parseOrderEntryDraft,
  unsentOfficeSlip,
} from "@/lib/wholesale/order-editor";
import { readOrderEntry } from "@/lib/wholesale/order-entry-store";
import { readLocal } from "@/lib/shell/local-storage";

import { BillDialog } from "./bill-dialog";
import { OrderDialog } from "./order-dialog";
import { OrderStatusBadge, QtyProgress } from "./order-parts";

export function PartyOrdersPage() {
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const guard = useRouteGuardState();
  const mayOpen = canOpenPartyOrders(guard.linkedStaffAccess, guard.role);
  const mayBill = canManageWholesaleOrders(guard.linkedStaffAccess, guard.role);
  const mayViewParties = canViewParties(guard.linkedStaffAccess, guard.role);
  const searchParams = useSearchParams();
  const push = usePushRoute();

  const [orders, setOrders] = useState<WholesaleOrder[] | null>(null);
  const [profiles, setProfiles] = useState<WholesaleCatalogProfile[] | null>(null);
  const [filters, setFilters] = useState<OrderListFilters>(() => ({ ...NO_ORDER_FILTERS, chip: chipOfQuery(searchParams?.get("filter") ?? null) }));
  const [moreFilters, setMoreFilters] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<WholesaleOrder | null>(null);
  const [billing, setBilling] = useState<WholesaleOrder | null>(null);
  const [newOrderSignal, setNewOrderSignal] = useState(0);
  const handledEdit = useRef<string | null>(null);
  const handledBill = useRef(false);

  // The office slip this device holds unsent, shown on its draft's row.
  const [unsentSlip, setUnsentSlip] = useState<ReturnType<typeof unsentOfficeSlip>>(null);
  const readUnsentSlip = useCallback(() => {
    if (!orgId) return;
    void readOrderEntry(orderEntryDraftKey(orgId)).then((text) => setUnsentSlip(unsentOfficeSlip(parseOrderEntryDraft(text))));
  }, [orgId]);

  const reload = useCallback(() => {
    readUnsentSlip();
    void fetchOrders()
      .then(setOrders)
      .catch(() => setOrders((current) => current ?? []));
  }, [readUnsentSlip]);

  useEffect(() => {
    if (!orgId) return;
    reload();
    void fetchCatalogProfiles()
      .then(setProfiles)
      .catch(() => setProfiles(null));
  }, [orgId, reload]);

  // The address may open the dialog, a bill or an edit once the list is here.
  useEffect(() => {
    if (typeof window !== "undefined" && window.location.hash === "#new-order") {
      setEditing(null);
      setDialogOpen(true);
    }
  }, []);
  useEffect(() => {
    if (!orders) return;
    const billId = searchParams?.get("bill");
    if (billId && !handledBill.current && mayBill) {
      handledBill.current = true;
      const order = orders.find((candidate) => candidate.id === billId);
      if (order && canBillOrder(order)) setBilling(order);
    }
    const editId = searchParams?.get("editOrder");
    if (editId && handledEdit.current !== editId && mayOpen) {
      handledEdit.current = editId;
      const order = orders.find((candidate) => candidate.id === editId);
      if (order && canEditOrder(order)) {
        setEditing(order);
        setDialogOpen(true);
      }
    }
  }, [orders, searchParams, mayBill, mayOpen]);

  // A reloaded list (after a conflict) hands the dialog the order's newer copy.
  useEffect(() => {
    if (!orders) return;
    setEditing((current) => (current ? (orders.find((order) => order.id === current.id) ?? current) : current));
  }, [orders]);

  const listed = useMemo(
    () => ordersWithUnsentSlip(orders ?? [], orgId ? readLocal(orderServerDraftIdKey(orgId)) : null, unsentSlip, profiles ?? []),
    [orders, orgId, unsentSlip, profiles],
  );
  const shown = useMemo(() => filterOrders(listed, filters), [listed, filters]);
  const owners = useMemo(() => ownerNames(orders ?? []), [orders]);
  const recent = useMemo(() => recentPartyNames(orders ?? []), [orders]);

  // The draft this device's form is writing opens in the form, restored as it
  // was left: its detail page needs the server, and the form holds the edit
  // the server may not have yet.
  const openOrder = (order: WholesaleOrder) => {
    if (orgId && opensInForm(order, readLocal(orderServerDraftIdKey(orgId)))) {
      setEditing(null);
      setDialogOpen(true);
      return;
    }
    push(`/wholesale/orders/${encodeURIComponent(order.id)}`);
  };

  return (
    <PageContainer>
      <PageHeader
        title={T.heading}
        description={T.subline}
        actions={
          <div className="flex gap-2">
            {mayViewParties ? (
              <Button asChild variant="outline">
                <AppLink href="/wholesale/parties">{T.parties}</AppLink>
              </Button>
            ) : null}
            {mayOpen ? (
              <Button
                onClick={() => {
                  setEditing(null);
                  setNewOrderSignal((signal) => signal + 1);
                  setDialogOpen(true);
                }}
              >
                {T.addNewOrder}
              </Button>
            ) : null}
          </div>
        }
      />
      <div className="mb-3 flex flex-wrap items-center gap-2">
        {ORDER_CHIPS.map((chip) => (
          <Button key={chip} size="sm" variant={filters.chip === chip ? "default" : "outline"} aria-pressed={filters.chip === chip} onClick={() => setFilters({ ...filters, chip })}>
            {ORDER_CHIP_LABELS[chip]}
          </Button>
        ))}
        <Button size="sm" variant="ghost" onClick={() => setMoreFilters((value) => !value)}>
          {T.moreFilters}
        </Button>
        <Input className="max-w-xs" placeholder={T.searchPlaceholder} aria-label={T.searchPlaceholder} value={filters.search} onChange={(event) => setFilters({ ...filters, search: event.target.value })} />
      </div>
      {moreFilters ? (
        <div className="mb-3 flex flex-wrap items-center gap-3 text-sm">
          <select aria-label={T.allOwners} className="h-8 rounded border px-2" value={filters.owner ?? ""} onChange={(event) => setFilters({ ...filters, owner: event.target.value || null })}>
            <option value="">{T.allOwners}</option>
            {owners.map((owner) => (
              <option key={owner}>{owner}</option>
            ))}
          </select>
          {(["all", "same", "other"] as const).map((state) => (
            <Button key={state} size="sm" variant={filters.state === state ? "secondary" : "ghost"} onClick={() => setFilters({ ...filters, state })}>
              {state === "all" ? T.allStates : state === "same" ? T.sameState : T.otherState}
            </Button>
          ))}
          <label className="flex items-center gap-1">
            <input type="checkbox" checked={filters.urgentOnly} onChange={(event) => setFilters({ ...filters, urgentOnly: event.target.checked })} />
            {T.urgent}
          </label>
        </div>
      ) : null}
      {orders === null ? (
        <p className="text-sm text-neutral-500">{T.loading}</p>
      ) : shown.length === 0 ? (
        <p className="text-sm text-neutral-500">{T.emptyList}</p>
      ) : (
        <table className="w-full text-sm">
          <thead>
            <tr className="text-left text-xs text-neutral-500">
              <th className="py-2">{T.columns.order}</th>
              <th>{T.columns.party}</th>
              <th>{T.columns.status}</th>
              <th className="pr-4">{T.columns.packed}</th>
              <th className="pr-4">{T.columns.loaded}</th>
              <th>{T.columns.bill}</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((order) => (
              <tr
                key={order.id}
                tabIndex={0}
                className="cursor-pointer border-t border-neutral-200 align-top hover:bg-neutral-50 dark:border-neutral-800 dark:hover:bg-neutral-900"
                onClick={() => openOrder(order)}
                onKeyDown={(event: KeyboardEvent<HTMLTableRowElement>) => {
                  if (event.target !== event.currentTarget) return;
                  if (event.key === "Enter" || event.key === " ") {
                    event.preventDefault();
                    openOrder(order);
                  }
                }}
              >
                <td className="py-2">
                  <span title={order.orderNumber} className="font-medium">
                    {shortDraftNumber(order.orderNumber)}
                  </span>
                  <div className="text-xs text-neutral-500">{T.lineCount(order.lines.length)}</div>
                  {order.stockShortageAtCreate ? <div className="line-clamp-3 text-xs whitespace-pre-line text-amber-700">{order.stockShortageAtCreate}</div> : null}
                </td>
                <td>
                  <span>{order.partyName}</span>
                  {order.isUrgent ? <span className="ml-1 rounded bg-red-100 px-1 text-xs text-red-800">{T.urgent}</span> : null}
                  <div className="text-xs text-neutral-500">{partyContactLine(order)}</div>
                </td>
                <td>
                  <OrderStatusBadge status={order.status} />
                </td>
                {/* Space between the two bars, so Packed and Loaded read as two columns. */}
                <td className="pr-4">
                  <QtyProgress value={order.packedQtyPcs} required={order.requiredQtyPcs} label={T.columns.packed} />
                </td>
                <td className="pr-4">
                  <QtyProgress value={order.loadedQtyPcs} required={order.requiredQtyPcs} label={T.columns.loaded} />
                </td>
                <td>
                  {mayBill && canBillOrder(order) ? (
                    <Button
                      size="sm"
                      variant="outline"
                      onClick={(event) => {
                        event.stopPropagation();
                        setBilling(order);
                      }}
                    >
                      {T.bill}
                    </Button>
                  ) : null}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <OrderDialog
        open={dialogOpen}
        onOpenChange={(open) => {
          setDialogOpen(open);
          if (!open) {
            setEditing(null);
            readUnsentSlip();
          }
        }}
        orgId={orgId}
        editing={editing}
        profiles={profiles}
        orders={orders ?? []}
        recentNames={recent}
        onSaved={reload}
        newOrderSignal={newOrderSignal}
      />
      <BillDialog order={billing} onClose={() => setBilling(null)} reload={reload} />
    </PageContainer>
  );
}
