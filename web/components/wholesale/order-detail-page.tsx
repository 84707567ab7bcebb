"use client";
// One party order: header with its rights, the truck number, progress cards,
// lines, details, and the edit, delete, finalize, bill and challan actions.
import { useCallback, useEffect, useState } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { PageContainer } from "@/components/ui/page-container";
import { usePushRoute } from "@/components/app-shell/use-app-route";
import { useToast } from "@/components/providers/toast-provider";
import { useRouteRecordId } from "@/hooks/use-route-record-id";
import { apiFetchBlob } from "@/lib/api/api-client";
import { canManageWholesaleOrders, canOpenPartyOrders } from "@/lib/access/wholesale-staff-access";
import { useAuthStore } from "@/lib/session/auth-store";
import { useRouteGuardState } from "@/lib/session/route-guard-store";
import { savedFileLine, saveOrShareFile } from "@/lib/shell/save-file";
import { stateNameForCode } from "@/lib/vocabulary/gst-states";
import { zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";
import {
  deleteOrder,
  fetchCatalogProfiles,
  fetchOrder,
  finalizeOrder,
  updateOrderMeta,
  WHOLESALE_ORDER_PATHS,
} from "@/lib/wholesale/order-client";
import { challanFileName } from "@/lib/wholesale/order-editor";
import { partyContactLine } from "@/lib/wholesale/order-list";
import {
  canBillOrder,
  canDeleteOrder,
  canEditOrder,
  detailBillQtyMode,
  hasBillableQuantity,
  officeRemaining,
  orderHasBill,
  orderInvoiceLink,
  orderWarehouseLink,
  shortDraftNumber,
  type WholesaleCatalogProfile,
  type WholesaleOrder,
} from "@/lib/wholesale/order-model";
import { ORDER_PAGE_TEXTS as T } from "@/lib/wholesale/order-page-texts";

import { OrderDialog } from "./order-dialog";
import { OrderStatusBadge, QtyProgress } from "./order-parts";
import { useBillOrder } from "./bill-dialog";

const TRUCK_NUMBER_MAX = 40;

function errorText(error: unknown): string | undefined {
  return error instanceof Error && error.message !== "" ? error.message : undefined;
}

export function OrderDetailPage() {
  const id = useRouteRecordId();
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const timeZone = useAuthStore((state) => state.timezone);
  const guard = useRouteGuardState();
  const mayOpen = canOpenPartyOrders(guard.linkedStaffAccess, guard.role);
  const mayBill = canManageWholesaleOrders(guard.linkedStaffAccess, guard.role);
  const { toast } = useToast();
  const push = usePushRoute();
  const [order, setOrder] = useState<WholesaleOrder | null | "missing">(null);
  const [profiles, setProfiles] = useState<WholesaleCatalogProfile[] | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [truck, setTruck] = useState<string | null>(null);
  const [editOpen, setEditOpen] = useState(false);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [confirmText, setConfirmText] = useState("");
  const [busy, setBusy] = useState(false);

  const reload = useCallback(() => {
    if (!id) return;
    void fetchOrder(id)
      .then(setOrder)
      .catch((error: unknown) => {
        toast({ title: T.loadFailed, description: errorText(error), variant: "destructive" });
        setOrder((current) => (current && current !== "missing" ? current : "missing"));
      });
  }, [id, toast]);

  useEffect(() => {
    if (orgId) reload();
  }, [orgId, reload]);

  useEffect(() => {
    const again = () => {
      if (document.visibilityState === "visible") reload();
    };
    window.addEventListener("focus", again);
    document.addEventListener("visibilitychange", again);
    return () => {
      window.removeEventListener("focus", again);
      document.removeEventListener("visibilitychange", again);
    };
  }, [reload]);

  const { bill, billing } = useBillOrder(reload);

  if (order === null) return <PageContainer><p className="text-sm text-neutral-500">{T.loadingOrder}</p></PageContainer>;
  if (order === "missing") {
    return (
      <PageContainer>
        <p>{T.notFound}</p>
        <AppLink href="/wholesale/orders">{T.backToOrders}</AppLink>
      </PageContainer>
    );
  }

  const current = order;
  const editable = canEditOrder(current);
  const short = shortDraftNumber(current.orderNumber);
  const invoiceLink = orderInvoiceLink(current);
  const warehouseLink = orderWarehouseLink(current);
  const versioned = (): { expectedVersion?: number } => (typeof current.version === "number" ? { expectedVersion: current.version } : {});

  async function act(run: () => Promise<void>, failTitle: string): Promise<void> {
    setBusy(true);
    try {
      await run();
    } catch (error) {
      toast({ title: failTitle, description: errorText(error), variant: "destructive" });
      reload();
    } finally {
      setBusy(false);
    }
  }

  const openEdit = () => {
    setEditOpen(true);
    if (profiles === null) {
      void fetchCatalogProfiles()
        .then(setProfiles)
        .catch(() => setProfiles(null));
    }
  };

  return (
    <PageContainer>
      <div className="mb-4 flex flex-wrap items-center gap-2">
        <h1 className="text-xl font-semibold" title={current.orderNumber}>
          {short}
        </h1>
        <OrderStatusBadge status={current.status} />
        {current.isUrgent ? <span className="rounded bg-red-100 px-1 text-xs text-red-800">{T.urgent}</span> : null}
        {editable ? <span className="text-xs text-neutral-500">{T.editableUntilBill}</span> : null}
        {current.truckNumber ? <span className="rounded bg-neutral-100 px-2 text-xs dark:bg-neutral-800">{T.truckChip(current.truckNumber)}</span> : null}
      </div>
      <div className="mb-4">
        <p className="text-lg">{current.partyName}</p>
        <p className="text-sm text-neutral-500">{partyContactLine(current)}</p>
        {editable && mayOpen ? (
          renaming === null ? (
            <Button variant="link" className="h-auto px-0" onClick={() => setRenaming(current.partyName)}>
              {T.renameParty}
            </Button>
          ) : (
            <div className="mt-2 flex gap-2">
              <Input aria-label={T.partyNameLabel} value={renaming} onChange={(event) => setRenaming(event.target.value)} />
              <Button
                disabled={busy || renaming.trim() === ""}
                onClick={() =>
                  void act(async () => {
                    await updateOrderMeta(current.id, { partyName: renaming.trim(), ...versioned() });
                    toast({ title: T.partyUpdated, variant: "success" });
                    setRenaming(null);
                    reload();
                  }, T.renameFailed)
                }
              >
                {T.savePartyName}
              </Button>
            </div>
          )
        ) : null}
      </div>
      <div className="mb-4 flex flex-wrap gap-2">
        {mayOpen && editable ? <Button onClick={openEdit}>{T.edit}</Button> : null}
        {mayOpen && canDeleteOrder(current) ? (
          <Button variant="destructive" onClick={() => setDeleteOpen(true)}>
            {T.delete}
          </Button>
        ) : null}
        <Button asChild variant="outline">
          <AppLink href={`/wholesale/orders/${encodeURIComponent(current.id)}/activity`}>{T.activity}</AppLink>
        </Button>
        {warehouseLink ? (
          <Button asChild variant="outline">
            <AppLink href={warehouseLink}>{T.warehouse}</AppLink>
          </Button>
        ) : null}
        {current.status === "DRAFT" && mayOpen ? (
          <Button
            disabled={busy}
            onClick={() =>
              void act(async () => {
                await finalizeOrder(orgId, current.id);
                toast({ title: T.sentToGodown, variant: "success" });
                reload();
              }, T.finalizeFailed)
            }
          >
            {T.finalize}
          </Button>
        ) : null}
        {mayBill && canBillOrder(current) ? (
          <Button disabled={billing || !hasBillableQuantity(current)} onClick={() => void bill(current, detailBillQtyMode(current), T.billReady)}>
            {billing ? T.billing : T.createBill}
          </Button>
        ) : null}
        {invoiceLink ? (
          <Button asChild variant="outline">
            <AppLink href={invoiceLink}>{current.shopSale?.billNumber || T.viewInvoice}</AppLink>
          </Button>
        ) : null}
        {orderHasBill(current) ? (
          <Button
            variant="outline"
            disabled={busy}
            onClick={() =>
              void act(async () => {
                const blob = await apiFetchBlob(WHOLESALE_ORDER_PATHS.challan(current.id));
                const fileName = challanFileName(current);
                const outcome = await saveOrShareFile(blob, fileName);
                toast({ title: T.challanDownloaded, description: savedFileLine(fileName, outcome), variant: "success" });
              }, T.exportFailed)
            }
          >
            {T.exportChallan}
          </Button>
        ) : null}
      </div>
      {mayBill && canBillOrder(current) && !hasBillableQuantity(current) ? <p className="mb-4 text-sm text-amber-700">{T.nothingToBill}</p> : null}

      <div className="mb-4 flex items-center gap-2 text-sm">
        <span className="font-medium">{T.truckLabel}</span>
        {editable && mayOpen ? (
          truck === null ? (
            <>
              <span>{current.truckNumber ?? T.notSet}</span>
              <Button size="sm" variant="outline" onClick={() => setTruck(current.truckNumber ?? "")}>
                {current.truckNumber ? T.change : T.addTruck}
              </Button>
            </>
          ) : (
            <>
              <Input aria-label={T.truckPlaceholder} placeholder={T.truckPlaceholder} maxLength={TRUCK_NUMBER_MAX} className="w-48" value={truck} onChange={(event) => setTruck(event.target.value.slice(0, TRUCK_NUMBER_MAX))} />
              <Button
                size="sm"
                disabled={busy}
                onClick={() =>
                  void act(async () => {
                    const trimmed = truck.trim();
                    await updateOrderMeta(current.id, { truckNumber: trimmed === "" ? null : trimmed, ...versioned() });
                    toast({ title: T.truckSaved, variant: "success" });
                    setTruck(null);
                    reload();
                  }, T.truckFailed)
                }
              >
                {T.saveTruck}
              </Button>
            </>
          )
        ) : (
          <span>{current.truckNumber ?? ""}</span>
        )}
      </div>

      <div className="mb-4 grid gap-3 sm:grid-cols-3">
        <div className="rounded-md border p-3">
          <p className="text-xs text-neutral-500">{T.toSend}</p>
          <p className="text-lg font-semibold">{T.pcs(current.requiredQtyPcs)}</p>
        </div>
        <div className="rounded-md border p-3">
          <p className="text-xs text-neutral-500">{T.packed}</p>
          <QtyProgress value={current.packedQtyPcs} required={current.requiredQtyPcs} label={T.packed} />
        </div>
        <div className="rounded-md border p-3">
          <p className="text-xs text-neutral-500">{T.loaded}</p>
          <QtyProgress value={current.loadedQtyPcs} required={current.requiredQtyPcs} label={T.loaded} />
        </div>
      </div>

      <h2 className="font-semibold">{T.itemsHeading}</h2>
      <p className="mb-2 text-sm text-neutral-500">{T.itemsIntro}</p>
      {current.lines.length === 0 ? (
        <p className="text-sm text-neutral-500">{T.noLineItems}</p>
      ) : (
        <table className="mb-4 w-full text-sm">
          <thead>
            <tr className="text-left text-xs text-neutral-500">
              <th>{T.lineColumns.product}</th>
              <th>{T.lineColumns.send}</th>
              <th>{T.lineColumns.packed}</th>
              <th>{T.lineColumns.loaded}</th>
              <th>{T.lineColumns.remaining}</th>
            </tr>
          </thead>
          <tbody>
            {current.lines.map((line) => (
              <tr key={line.id}>
                <td>{line.productName}</td>
                <td>{line.requiredQtyPcs}</td>
                <td>{line.packedQtyPcs}</td>
                <td>{line.loadedQtyPcs}</td>
                <td>{officeRemaining(line)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}

      <h2 className="font-semibold">{T.detailsHeading}</h2>
      <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1 text-sm">
        <dt>{T.siteLabel}</dt>
        <dd>{current.partySiteAddress ?? "—"}</dd>
        <dt>{T.notesLabel}</dt>
        <dd>{current.notes ?? "—"}</dd>
        {current.interStateSupply !== null ? (
          <>
            <dt>{T.supplyLabel}</dt>
            <dd>{current.interStateSupply ? T.interState : T.sameStateSupply}</dd>
          </>
        ) : null}
        <dt>{T.createdBy}</dt>
        <dd>{current.createdBy?.name ?? "—"}</dd>
        <dt>{T.createdAt}</dt>
        <dd>{zonedDateTimeText(current.createdAt, timeZone)}</dd>
      </dl>
      {current.stockShortageAtCreate ? <p className="mt-2 text-sm whitespace-pre-line text-amber-700">{current.stockShortageAtCreate}</p> : null}
      {current.shipStateCode ? <p className="sr-only">{stateNameForCode(current.shipStateCode)}</p> : null}

      <Dialog open={deleteOpen} onOpenChange={setDeleteOpen}>
        <DialogContent>
          <DialogTitle>{T.deleteTitle}</DialogTitle>
          <DialogDescription>{T.deletePrompt(current.orderNumber)}</DialogDescription>
          <Input aria-label={T.confirmWord} value={confirmText} onChange={(event) => setConfirmText(event.target.value)} />
          <DialogFooter>
            <Button
              variant="destructive"
              disabled={busy || confirmText !== T.confirmWord}
              onClick={() =>
                void act(async () => {
                  await deleteOrder(current.id);
                  toast({ title: T.deleted(current.orderNumber), variant: "success" });
                  setDeleteOpen(false);
                  push("/wholesale/orders");
                }, T.deleteFailed)
              }
            >
              {T.delete}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>

      {editable && editOpen ? (
        <OrderDialog
          open={editOpen}
          onOpenChange={(open) => {
            setEditOpen(open);
            if (!open) reload();
          }}
          orgId={orgId}
          editing={current}
          profiles={profiles}
          orders={[]}
          recentNames={[]}
          onSaved={reload}
          newOrderSignal={0}
        />
      ) : null}
    </PageContainer>
  );
}
