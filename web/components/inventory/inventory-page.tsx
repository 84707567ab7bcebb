"use client";

import { MoreHorizontal, Plus } from "lucide-react";
import { useCallback, useMemo, useState } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { useShopAccess } from "@/hooks/use-shop-access";
import { apiFetch } from "@/lib/api/api-client";
import { INVENTORY_EDIT_TEXTS } from "@/lib/inventory/inventory-edits";
import { inventoryGate, type InventoryGate } from "@/lib/inventory/inventory-gate";
import { NO_PRODUCT_QUERY, variantTitle, type ProductListQuery } from "@/lib/inventory/shop-products";
import { useDebouncedValue } from "@/hooks/use-debounced-value";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { useAuthStore } from "@/lib/session/auth-store";
import { addItemLabel, catalogNoun, defaultItemKind } from "@/lib/vocabulary/catalog-wording";
import { isWholesaleBusinessType } from "@/lib/vocabulary/business-types";
import { normalizeOrgSectors } from "@/lib/vocabulary/shop-sectors";

import { CatalogFormDialog } from "./catalog-form-dialog";
import { InventoryAnalyticsPanel } from "./inventory-analytics-panel";
import { BatchLabelDialog } from "./item-labels/batch-label-dialog";
import { ProductFormDialog } from "./product-form-dialog";
import {
  AddCategoryDialog,
  AddSizesDialog,
  DeleteDialog,
  EditProductDialog,
  EditVariantDialog,
  HistoryDialog,
  LabelDialog,
  ReceivingDialog,
} from "./stock-dialogs";
import { StockList, type RowAction } from "./stock-list";
import { InventoryToolsDialog } from "./tools/inventory-tools-dialog";
import { useStockList } from "./use-stock-list";

export const INVENTORY_PAGE_TEXTS = {
  wholesaleTitle: "Inventory",
  addToCatalog: "Add to catalog",
  dismiss: "Dismiss",
  readOnly: "Cashier mode — view only. Exit cashier mode to edit stock.",
  bundlesAndLabels: "Bundles & labels",
  printBarcodes: "Print barcodes",
  moreOptions: "More options",
  addCategory: "Add category",
  importAndTools: "Import & tools",
  loading: "Loading stock...",
  loadFailed: "Failed to load stock",
} as const;

/** How long typing pauses before the search reaches the list. */
const SEARCH_PAUSE_MS = 250;

type PageDialog = RowAction | { kind: "add-category" } | { kind: "tools" };

/**
 * The inventory page: its heading, the add button and the page banner; the
 * add button opens the catalogue form for wholesalers and the product form
 * for shops.
 */
function GateNotice({ gate }: { gate: Exclude<InventoryGate, { kind: "open" }> }) {
  return (
    <PageContainer>
      <div className="mx-auto mt-10 max-w-md space-y-2 text-center" data-testid="inventory-gate">
        <h1 className="text-lg font-semibold">{gate.title}</h1>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{gate.body}</p>
        <Button asChild variant="outline">
          <AppLink href={gate.link.href}>{gate.link.label}</AppLink>
        </Button>
      </div>
    </PageContainer>
  );
}

export function InventoryPage({ children }: { children?: React.ReactNode }) {
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const enabledModules = useAuthStore((state) => state.enabledModules);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const shopSector = useAuthStore((state) => state.activeShopSector);
  // Until the organisation is known there is nothing to gate on.
  const gate: InventoryGate = businessType ? inventoryGate({ businessType, shopSector, enabledModules, orgSettings }) : { kind: "open" };
  if (gate.kind !== "open") return <GateNotice gate={gate} />;
  return <InventoryList>{children}</InventoryList>;
}

function InventoryList({ children }: { children?: React.ReactNode }) {
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const shopSector = useAuthStore((state) => state.activeShopSector);
  const sectors = useMemo(() => normalizeOrgSectors([shopSector]), [shopSector]);
  const wholesale = isWholesaleBusinessType(businessType);
  const readOnly = useShopAccess().isInventoryReadOnly;
  const [listQuery, setListQuery] = useState<ProductListQuery>(NO_PRODUCT_QUERY);
  // Each typed character does not ask the list again: the search goes once typing pauses.
  const search = useDebouncedValue(listQuery.q, SEARCH_PAUSE_MS);
  const stock = useStockList(wholesale, { ...listQuery, q: search });
  const [open, setOpen] = useState(false);
  const [banner, setBanner] = useState<string | null>(null);
  const [dialog, setDialog] = useState<PageDialog | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [batchLabels, setBatchLabels] = useState(false);

  const title = wholesale ? INVENTORY_PAGE_TEXTS.wholesaleTitle : catalogNoun(sectors);
  const addLabel = wholesale ? INVENTORY_PAGE_TEXTS.addToCatalog : addItemLabel(defaultItemKind(sectors));
  const close = () => setDialog(null);
  // The banner speaks of the last change only: a later change replaces it, or clears it when it has nothing to say.
  const done = async (text: string | null) => {
    setDialog(null);
    setBanner(text);
    await stock.refresh();
  };
  const { fetchNextPage } = stock.products;
  // A page already on its way is waited for, not asked again: the list may ask
  // twice before it has drawn that the next page is loading.
  const loadMore = useCallback(() => void fetchNextPage({ cancelRefetch: false }), [fetchNextPage]);
  const failureText = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : fallback);
  const onStock = (itemId: string, quantity: number) => {
    setAlert(null);
    setBanner(null);
    stock.setStock(itemId, quantity).catch((error: unknown) => setAlert(failureText(error, INVENTORY_EDIT_TEXTS.updateStockFailed)));
  };
  const remove = async (path: string, body: unknown, fallback: string) => {
    setDialog(null);
    setBanner(null);
    try {
      await apiFetch(path, { method: "DELETE", body: body === undefined ? undefined : JSON.stringify(body) });
      await stock.refresh();
    } catch (error) {
      setAlert(failureText(error, fallback));
    }
  };

  const actions = readOnly ? null : (
    <div className="flex items-center gap-2">
      {wholesale ? (
        <Button asChild variant="outline">
          <AppLink href="/warehouse/packaging">{INVENTORY_PAGE_TEXTS.bundlesAndLabels}</AppLink>
        </Button>
      ) : (
        <Button variant="outline" onClick={() => setBatchLabels(true)} data-testid="inventory-print-barcodes">
          {INVENTORY_PAGE_TEXTS.printBarcodes}
        </Button>
      )}
      <Button onClick={() => setOpen(true)} data-testid="inventory-add">
        <Plus aria-hidden /> {addLabel}
      </Button>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="outline" size="icon" aria-label={INVENTORY_PAGE_TEXTS.moreOptions}>
            <MoreHorizontal aria-hidden />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuItem onSelect={() => setDialog({ kind: "add-category" })}>{INVENTORY_PAGE_TEXTS.addCategory}</DropdownMenuItem>
          <DropdownMenuItem onSelect={() => setDialog({ kind: "tools" })} data-testid="inventory-tools-open">
            {INVENTORY_PAGE_TEXTS.importAndTools}
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );

  return (
    <PageContainer width="wide">
      <PageHeader title={title} actions={actions} />
      {readOnly ? (
        <p role="note" data-testid="inventory-read-only" className="mt-4 rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100">
          {INVENTORY_PAGE_TEXTS.readOnly}
        </p>
      ) : null}
      {banner ? (
        <div role="status" data-testid="inventory-banner" className="mt-4 flex items-start justify-between gap-3 rounded-md border border-emerald-300 bg-emerald-50 px-3 py-2 text-sm text-emerald-900 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-100">
          <span>{banner}</span>
          <button type="button" className="text-xs underline" onClick={() => setBanner(null)}>
            {INVENTORY_PAGE_TEXTS.dismiss}
          </button>
        </div>
      ) : null}
      {alert ? (
        <p role="alert" className="mt-4 text-sm text-red-600" data-testid="inventory-alert">
          {alert}
        </p>
      ) : null}
      {children}
      <div className="mt-4 grid gap-4 lg:grid-cols-[1fr_20rem]">
        <div>
          {stock.products.isError ? (
            <p role="alert" className="text-sm text-red-600">
              {failureText(stock.products.error, INVENTORY_PAGE_TEXTS.loadFailed)}
            </p>
          ) : null}
          {stock.summary ? (
            <StockList
              products={stock.rows}
              summary={stock.summary}
              matched={stock.matched}
              query={listQuery}
              onQuery={setListQuery}
              hasMore={stock.products.hasNextPage}
              loadingMore={stock.products.isFetchingNextPage}
              onLoadMore={loadMore}
              categories={stock.categories}
              readOnly={readOnly}
              wholesale={wholesale}
              writing={stock.writing}
              receiveCounts={stock.receiveCounts}
              onStock={onStock}
              onAction={setDialog}
            />
          ) : stock.products.isPending ? (
            <p className="text-sm text-neutral-500">{INVENTORY_PAGE_TEXTS.loading}</p>
          ) : null}
        </div>
        <InventoryAnalyticsPanel afterList={stock.products.isPending} />
      </div>
      {wholesale ? (
        <CatalogFormDialog open={open} onOpenChange={setOpen} sectors={sectors} onSaved={(text) => void done(text)} />
      ) : (
        <ProductFormDialog open={open} onOpenChange={setOpen} sectors={sectors} wholesale={false} onSaved={(text) => void done(text)} onViewExisting={setBanner} />
      )}
      {wholesale ? null : <BatchLabelDialog open={batchLabels} onOpenChange={setBatchLabels} />}
      {dialog?.kind === "add-sizes" ? <AddSizesDialog product={dialog.product} onClose={close} onDone={done} /> : null}
      {dialog?.kind === "edit-variant" ? <EditVariantDialog product={dialog.product} variant={dialog.variant} onClose={close} onDone={done} /> : null}
      {dialog?.kind === "edit-product" ? <EditProductDialog product={dialog.product} onClose={close} onDone={done} /> : null}
      {dialog?.kind === "history" ? <HistoryDialog product={dialog.product} variant={dialog.variant} onClose={close} /> : null}
      {dialog?.kind === "label" ? <LabelDialog product={dialog.product} variant={dialog.variant} onClose={close} onDone={done} /> : null}
      <InventoryToolsDialog open={dialog?.kind === "tools"} onOpenChange={(open) => (open ? undefined : close())} onChanged={stock.refresh} />
      {dialog?.kind === "add-category" ? (
        <AddCategoryDialog
          onClose={close}
          onDone={async (text) => {
            await stock.refreshCategories();
            await done(text);
          }}
        />
      ) : null}
      {dialog?.kind === "receiving" ? (
        <ReceivingDialog
          product={dialog.product}
          variant={dialog.variant}
          onClose={close}
          onChanged={() => {
            void stock.refreshReceiveSummary();
            void stock.refresh();
          }}
        />
      ) : null}
      {dialog?.kind === "delete-variant" ? (
        <DeleteDialog
          title={INVENTORY_EDIT_TEXTS.deleteVariantTitle(variantTitle(dialog.variant, dialog.product))}
          body={INVENTORY_EDIT_TEXTS.deleteVariantBody}
          onClose={close}
          onConfirm={() => void remove("/api/v1/shop/inventory", { itemId: dialog.variant.id }, INVENTORY_EDIT_TEXTS.deleteVariantFailed)}
        />
      ) : null}
      {dialog?.kind === "delete-product" ? (
        <DeleteDialog
          title={INVENTORY_EDIT_TEXTS.deleteProductTitle(dialog.product.name)}
          body={INVENTORY_EDIT_TEXTS.deleteProductBody(dialog.product.variants.length)}
          onClose={close}
          onConfirm={() => void remove(`/api/v1/shop/products/${encodeURIComponent(dialog.product.id)}`, undefined, INVENTORY_EDIT_TEXTS.deleteProductFailed)}
        />
      ) : null}
    </PageContainer>
  );
}
