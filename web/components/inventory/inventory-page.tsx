"use client";

import { Plus } from "lucide-react";
import { useMemo, useState } from "react";

import { Button } from "@/components/ui/button";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { useAuthStore } from "@/lib/session/auth-store";
import { addItemLabel, catalogNoun, defaultItemKind } from "@/lib/vocabulary/catalog-wording";
import { isWholesaleBusinessType } from "@/lib/vocabulary/business-types";
import { normalizeOrgSectors } from "@/lib/vocabulary/shop-sectors";

import { CatalogFormDialog } from "./catalog-form-dialog";
import { ProductFormDialog } from "./product-form-dialog";

export const INVENTORY_PAGE_TEXTS = {
  wholesaleTitle: "Inventory",
  addToCatalog: "Add to catalog",
  dismiss: "Dismiss",
} as const;

/**
 * The inventory page: its heading, the add button and the page banner; the
 * add button opens the catalogue form for wholesalers and the product form
 * for shops.
 */
export function InventoryPage({ children }: { children?: React.ReactNode }) {
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const shopSector = useAuthStore((state) => state.activeShopSector);
  const sectors = useMemo(() => normalizeOrgSectors([shopSector]), [shopSector]);
  const wholesale = isWholesaleBusinessType(businessType);
  const [open, setOpen] = useState(false);
  const [banner, setBanner] = useState<string | null>(null);

  const title = wholesale ? INVENTORY_PAGE_TEXTS.wholesaleTitle : catalogNoun(sectors);
  const addLabel = wholesale ? INVENTORY_PAGE_TEXTS.addToCatalog : addItemLabel(defaultItemKind(sectors));

  return (
    <PageContainer>
      <PageHeader
        title={title}
        actions={
          <Button onClick={() => setOpen(true)} data-testid="inventory-add">
            <Plus aria-hidden /> {addLabel}
          </Button>
        }
      />
      {banner ? (
        <div role="status" data-testid="inventory-banner" className="mt-4 flex items-start justify-between gap-3 rounded-md border border-emerald-300 bg-emerald-50 px-3 py-2 text-sm text-emerald-900 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-100">
          <span>{banner}</span>
          <button type="button" className="text-xs underline" onClick={() => setBanner(null)}>
            {INVENTORY_PAGE_TEXTS.dismiss}
          </button>
        </div>
      ) : null}
      {children}
      {wholesale ? (
        <CatalogFormDialog open={open} onOpenChange={setOpen} sectors={sectors} onSaved={setBanner} />
      ) : (
        <ProductFormDialog open={open} onOpenChange={setOpen} sectors={sectors} wholesale={false} onSaved={setBanner} onViewExisting={setBanner} />
      )}
    </PageContainer>
  );
}
