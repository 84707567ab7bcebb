"use client";
// The bill dialog of a packed or loaded slip and the bill call with its toasts:
// opened from the office's list, the order page and the floor's loading board.
import { useCallback, useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogTitle } from "@/components/ui/dialog";
import { useToast } from "@/components/providers/toast-provider";
import { isRouteAllowed } from "@/lib/access/route-guard";
import { useRouteGuardState } from "@/lib/session/route-guard-store";
import { safeInAppPath } from "@/lib/shell/in-app-path";
import { billOrder } from "@/lib/wholesale/order-client";
import { hasBillableQuantity, type BillQtyMode, type WholesaleOrder } from "@/lib/wholesale/order-model";
import { ORDER_PAGE_TEXTS as T } from "@/lib/wholesale/order-page-texts";

import { openInAppPath } from "./order-dialog";

function errorText(error: unknown): string | undefined {
  return error instanceof Error && error.message !== "" ? error.message : undefined;
}

/** The bill call and its toasts, shared by the list's dialog. */
export function useBillOrder(reload: () => void) {
  const { toast } = useToast();
  const [billing, setBilling] = useState(false);
  const guard = useRouteGuardState();
  const bill = useCallback(
    async (order: WholesaleOrder, qtyMode: BillQtyMode, readyTitle?: string): Promise<boolean> => {
      setBilling(true);
      try {
        const result = await billOrder(order.id, qtyMode);
        toast({
          title: readyTitle ?? (result.partial ? T.partialBill : T.billReady),
          description: result.remainderOrderNumber ? T.balanceMoved(result.remainderOrderNumber) : undefined,
          variant: "success",
        });
        reload();
        // The server names where the bill opens; only a path of this application
        // is followed, and only when this session may open it (a floor
        // supervisor bills from the board but has no bill pages: they stay there).
        const path = safeInAppPath(result.invoicePath);
        if (path && isRouteAllowed(path, guard)) openInAppPath(path);
        return true;
      } catch (error) {
        toast({ title: T.billFailed, description: errorText(error), variant: "destructive" });
        return false;
      } finally {
        setBilling(false);
      }
    },
    [toast, reload, guard],
  );
  return { bill, billing };
}

export function BillDialog({ order, onClose, reload }: { order: WholesaleOrder | null; onClose: () => void; reload: () => void }) {
  const { bill, billing } = useBillOrder(reload);
  if (!order) return null;
  const billable = hasBillableQuantity(order);
  const run = async (mode: BillQtyMode) => {
    if (await bill(order, mode)) onClose();
  };
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent>
        <DialogTitle>{T.billTitle(order.orderNumber)}</DialogTitle>
        <DialogDescription>{T.billSummary(order.partyName, order.packedQtyPcs, order.loadedQtyPcs, order.requiredQtyPcs)}</DialogDescription>
        {billable ? null : <p className="text-sm text-amber-700">{T.nothingToBill}</p>}
        <DialogFooter className="flex flex-wrap gap-2">
          <Button disabled={billing || !(order.loadedQtyPcs > 0)} onClick={() => void run("loaded")}>
            {T.billLoaded(order.loadedQtyPcs)}
          </Button>
          <Button variant="secondary" disabled={billing || !(order.packedQtyPcs > 0)} onClick={() => void run("packed")}>
            {T.billPacked(order.packedQtyPcs)}
          </Button>
          <Button variant="outline" onClick={onClose}>
            {T.cancel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

