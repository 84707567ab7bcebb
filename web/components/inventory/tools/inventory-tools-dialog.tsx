"use client";
// The "Inventory tools" dialog of the inventory page: tabs as chips, one
// status line and one alert for all of them (cleared on a tab switch and on
// closing), the inventory rows the tools work on, and the one request every
// tool sends.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useMemo, useState } from "react";

import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { useFormAlert } from "@/hooks/use-form-alert";
import { apiFetch, getActiveBranchId } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { API_HEADERS } from "@/lib/contract/server-contract";
import { contentIdempotencyKey, inventoryRowsOf, INVENTORY_TOOLS_TEXTS as T, toolsTabs, type ToolsTab } from "@/lib/inventory/inventory-tools";
import type { ShopProduct } from "@/lib/inventory/shop-products";

import { readAllProducts } from "../use-stock-list";
import { useAuthStore } from "@/lib/session/auth-store";
import { normalizeShopSettings } from "@/lib/settings/shop-settings";
import { isWholesaleBusinessType } from "@/lib/vocabulary/business-types";
import { normalizeOrgSectors } from "@/lib/vocabulary/shop-sectors";
import { cn } from "@/lib/utils";

import { CostCodesTab } from "./cost-codes-tab";
import { BarcodesTab, ExportTab, MergeTab, PricesTab, ReceiveTab } from "./stock-tabs";
import { INVENTORY_TOOLS_PATH, type RunOptions, type ToolsContext, type ToolsRequest } from "./tools-context";
import { UploadTab } from "./upload-tab";

function newSittingId(): string {
  return typeof crypto !== "undefined" && typeof crypto.randomUUID === "function" ? crypto.randomUUID() : `${Date.now()}-${Math.random()}`;
}

export interface InventoryToolsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Reads the inventory and product lists again after a tool changed them. */
  onChanged: () => Promise<void>;
}

export function InventoryToolsDialog({ open, onOpenChange, onChanged }: InventoryToolsDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      {/* Mounted only while open: each opening starts with cleared lines and fresh settings. */}
      {open ? <ToolsBody onChanged={onChanged} /> : null}
    </Dialog>
  );
}

const NO_PRODUCTS: readonly ShopProduct[] = [];

function ToolsBody({ onChanged }: Omit<InventoryToolsDialogProps, "open" | "onOpenChange">) {
  const orgId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const role = useAuthStore((state) => state.role);
  const shopSector = useAuthStore((state) => state.activeShopSector);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const wholesale = isWholesaleBusinessType(businessType);
  const sectors = useMemo(() => {
    // Stored business types are never an empty list: the settings reader drops one.
    const stored = normalizeShopSettings(orgSettings).businessTypes;
    // A wholesaler's industry reads as the stock page reads it (AUTOMOTIVE when none is set).
    if (wholesale) return normalizeOrgSectors(stored ?? [shopSector]);
    return stored ?? (shopSector ? [shopSector] : ["GENERAL"]);
  }, [orgSettings, shopSector, wholesale]);
  const tabs = useMemo(() => toolsTabs({ wholesale, role }), [wholesale, role]);
  const [tab, setTab] = useState<ToolsTab>("upload");
  const [status, setStatus] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [sitting, setSitting] = useState(newSittingId);
  const alert = useFormAlert();

  const inventory = useQuery({
    queryKey: queryKeys.modules.shop.inventory(orgId, { view: "tools", branchId: getActiveBranchId() ?? "" }),
    queryFn: async () => inventoryRowsOf(await apiFetch<unknown>("/api/v1/shop/inventory")),
    enabled: orgId !== "",
  });
  const rows = useMemo(() => inventory.data ?? [], [inventory.data]);
  // The whole list, page by page, only while the tools are open: the stock list itself reads its first page alone.
  const allProducts = useQuery({
    queryKey: queryKeys.modules.shop.inventory(orgId, { view: "tools-products", branchId: getActiveBranchId() ?? "" }),
    queryFn: readAllProducts,
    enabled: orgId !== "",
  });
  const products = allProducts.data ?? NO_PRODUCTS;

  const run = useCallback(
    async <Answer,>(body: ToolsRequest, options: RunOptions): Promise<Answer | null> => {
      setBusy(true);
      alert.clear();
      try {
        const headers: Record<string, string> = options.idempotent ? { [API_HEADERS.idempotencyKey]: contentIdempotencyKey(sitting, body) } : {};
        const answer = await apiFetch<Answer>(INVENTORY_TOOLS_PATH, { method: "POST", body: JSON.stringify(body), headers });
        await onChanged();
        await inventory.refetch();
        return answer;
      } catch (error) {
        alert.applyError(error, options.fallback);
        return null;
      } finally {
        setBusy(false);
      }
    },
    [alert, onChanged, inventory, sitting],
  );

  const tools: ToolsContext = {
    rows,
    products,
    sectors,
    wholesale,
    role,
    busy,
    run,
    setStatus,
    showWarning: alert.showWarning,
    showError: alert.showError,
    clearAlert: alert.clear,
    newSitting: () => setSitting(newSittingId()),
  };

  const switchTab = (next: ToolsTab) => {
    setTab(next);
    setStatus(null);
    alert.clear();
  };

  return (
    <DialogContent className="max-h-[90vh] max-w-3xl overflow-y-auto" data-testid="inventory-tools">
      <DialogHeader>
        <DialogTitle>{T.title}</DialogTitle>
        <DialogDescription>{wholesale ? T.descriptionWholesale : T.descriptionRetail}</DialogDescription>
      </DialogHeader>
      <div className="flex flex-wrap gap-2" role="tablist">
        {tabs.map((entry) => (
          <button
            key={entry.key}
            type="button"
            role="tab"
            aria-selected={tab === entry.key}
            className={cn(
              "rounded-full border px-3 py-1 text-sm",
              tab === entry.key
                ? "border-neutral-900 bg-neutral-900 text-white dark:border-neutral-100 dark:bg-neutral-100 dark:text-neutral-900"
                : "border-neutral-300 dark:border-neutral-700",
            )}
            onClick={() => switchTab(entry.key)}
          >
            {entry.label}
          </button>
        ))}
      </div>
      {status ? (
        <p role="status" className="text-sm text-emerald-700 dark:text-emerald-400" data-testid="tools-status">
          {status}
        </p>
      ) : null}
      <InlineAlert warning={alert.warning} error={alert.error} />
      {tab === "upload" ? <UploadTab tools={tools} /> : null}
      {tab === "barcodes" ? <BarcodesTab tools={tools} /> : null}
      {tab === "prices" ? <PricesTab tools={tools} /> : null}
      {tab === "cost-codes" ? <CostCodesTab tools={tools} /> : null}
      {tab === "receive" ? <ReceiveTab tools={tools} /> : null}
      {tab === "export" ? <ExportTab tools={tools} /> : null}
      {tab === "merge" ? <MergeTab tools={tools} /> : null}
    </DialogContent>
  );
}
