"use client";
// "Print barcodes": several items' labels in one batch job. Rows of product,
// variant and copies; the checks run in their order before anything prints,
// and a failed print leaves the rows as they were.
import { Plus, X } from "lucide-react";
import { useRef, useState } from "react";

import { type PickerProduct, ProductVariantPicker } from "@/components/billing/product-variant-picker";
import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import type { PickerVariant } from "@/lib/billing/picker-lists";
import {
  batchLabelCheck,
  batchLabelItems,
  batchSummaryText,
  emptyBatchRow,
  ITEM_LABEL_TEXTS,
  type LabelBatchRow,
  type LabelItem,
  rowHasBarcode,
  shopLabelData,
  typedCopies,
} from "@/lib/inventory/item-labels";
import type { LabelSize } from "@/lib/printing/label-document";
import { printShopLabelBatch } from "@/lib/printing/label-print-jobs";
import { totalLabelCopies } from "@/lib/printing/label-sheets";
import { directPrintErrorMessage } from "@/lib/printing/print-errors";
import { useAuthStore } from "@/lib/session/auth-store";
import { shopBranding } from "@/lib/settings/shop-settings";

import { LabelFieldSettingsPopover, LabelSizeSwitch, useLabelFieldSettings } from "./label-parts";

export const BATCH_LABEL_TEXTS = {
  title: "Print barcodes",
  description: "Pick a product, then choose the variant and label count. Labels print two per row on a continuous sticker roll, centered on each sticker.",
  noBarcode: "No barcode",
  addItem: "Add item",
  removeRow: "Remove row",
  copies: (index: number) => `Copies ${index}`,
  print: "Print",
  printing: "Printing…",
  sent: "Labels sent to printer",
  failed: "Print failed",
} as const;

function variantItem(variant: PickerVariant, productName: string | null): LabelItem {
  const text = (value: unknown) => (typeof value === "string" ? value : null);
  return {
    name: text(variant.productName) ?? productName ?? text(variant.name),
    description: text(variant.description),
    barcode: text(variant.barcode),
    size: text(variant.size),
    color: text(variant.color),
    variantLabel: text(variant.variantLabel),
    sku: text(variant.sku),
    unit: text(variant.unit),
    sellPaise: variant.sellPaise,
    costCodeLetter: text(variant.costCodeLetter),
  };
}

export function BatchLabelDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const orgName = useAuthStore((state) => state.activeOrganizationName);
  const { toast } = useToast();
  const nextKey = useRef(1);
  const [rows, setRows] = useState<LabelBatchRow[]>(() => [emptyBatchRow("row-0")]);
  const [size, setSize] = useState<LabelSize>("small");
  const [settings, setSettings] = useLabelFieldSettings();
  const [printing, setPrinting] = useState(false);

  const setRow = (key: string, change: Partial<LabelBatchRow>) => setRows((current) => current.map((row) => (row.key === key ? { ...row, ...change } : row)));
  const addRow = () => {
    const key = `row-${nextKey.current}`;
    nextKey.current += 1;
    setRows((current) => [...current, emptyBatchRow(key)]);
  };
  const reset = () => {
    setRows([emptyBatchRow(`row-${nextKey.current}`)]);
    nextKey.current += 1;
    setSize("small");
  };
  const close = (next: boolean) => {
    if (next) return onOpenChange(true);
    if (printing) return;
    reset();
    onOpenChange(false);
  };

  const branding = shopBranding(orgName, orgSettings);
  const failure = batchLabelCheck(rows);
  const previewRow = rows.find((row) => row.variant && rowHasBarcode(row));
  const previewData = previewRow?.variant ? shopLabelData(previewRow.variant, branding, { size, settings, orgSettings }) : null;

  const print = async () => {
    if (printing) return;
    const check = batchLabelCheck(rows);
    if (check) {
      toast({ title: check.title, description: check.description, variant: "destructive" });
      return;
    }
    const items = batchLabelItems(rows, { size, settings, orgSettings, branding });
    setPrinting(true);
    try {
      await printShopLabelBatch(size, items, orgSettings);
      toast({ title: BATCH_LABEL_TEXTS.sent, description: ITEM_LABEL_TEXTS.batchPrinted(totalLabelCopies(items), items.length) });
      reset();
      onOpenChange(false);
    } catch (error) {
      toast({ title: BATCH_LABEL_TEXTS.failed, description: directPrintErrorMessage(error), variant: "destructive" });
    } finally {
      setPrinting(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="max-w-3xl" data-testid="batch-label-dialog">
        <DialogHeader>
          <DialogTitle>{BATCH_LABEL_TEXTS.title}</DialogTitle>
          <DialogDescription>{BATCH_LABEL_TEXTS.description}</DialogDescription>
        </DialogHeader>
        <div className="space-y-2">
          {rows.map((row, index) => (
            <div key={row.key} className="flex flex-wrap items-center gap-2" data-testid="batch-label-row">
              <ProductVariantPicker
                compact
                productId={row.productId}
                variantId={row.variantId}
                disabled={printing}
                onProductChange={(product: PickerProduct | null) =>
                  setRow(row.key, { productId: product?.id ?? null, productName: product?.name ?? null, variantId: null, variant: null })
                }
                onVariantChange={(variant: PickerVariant | null) =>
                  setRow(row.key, { variantId: variant?.id ?? null, variant: variant ? variantItem(variant, row.productName) : null })
                }
              />
              <Input
                className="w-20"
                type="number"
                min={1}
                max={500}
                aria-label={BATCH_LABEL_TEXTS.copies(index + 1)}
                value={row.copies === null ? "" : String(row.copies)}
                disabled={printing}
                onChange={(event) => setRow(row.key, { copies: typedCopies(event.target.value) })}
              />
              {row.variant && !rowHasBarcode(row) ? <span className="text-xs text-amber-600">{BATCH_LABEL_TEXTS.noBarcode}</span> : null}
              {rows.length > 1 ? (
                <Button
                  type="button"
                  size="icon"
                  variant="ghost"
                  aria-label={BATCH_LABEL_TEXTS.removeRow}
                  disabled={printing}
                  onClick={() => setRows((current) => current.filter((candidate) => candidate.key !== row.key))}
                >
                  <X aria-hidden />
                </Button>
              ) : null}
            </div>
          ))}
          <Button type="button" variant="outline" size="sm" disabled={printing} onClick={addRow}>
            <Plus aria-hidden /> {BATCH_LABEL_TEXTS.addItem}
          </Button>
        </div>
        <div className="flex flex-wrap items-center justify-between gap-2">
          <LabelSizeSwitch size={size} onChange={setSize} />
          <LabelFieldSettingsPopover size={size} settings={settings} onChange={setSettings} previewData={previewData} allowShopDefault />
        </div>
        <DialogFooter className="items-center gap-3">
          <p className="mr-auto text-sm text-neutral-600" data-testid="batch-label-summary">
            {batchSummaryText(rows)}
          </p>
          <Button type="button" disabled={printing || failure !== null} onClick={() => void print()} data-testid="batch-label-print">
            {printing ? BATCH_LABEL_TEXTS.printing : BATCH_LABEL_TEXTS.print}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
