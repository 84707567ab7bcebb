"use client";

import { Plus, Trash2 } from "lucide-react";
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Switch } from "@/components/ui/switch";
import { useFormAlert } from "@/hooks/use-form-alert";
import {
  buildCatalogCreateRequest,
  CATALOG_FORM_TEXTS,
  catalogRowPart,
  emptyCatalogForm,
  isCountedCatalogRow,
  newCatalogRow,
  PACK_SIZE_PRESETS,
  validateCatalogForm,
  withDefaultPack,
  withoutRow,
  type CatalogFormValues,
  type CatalogRow,
} from "@/lib/inventory/catalog-form";
import { partNumberInput } from "@/lib/inventory/part-numbers";

import { CategoryFields, Field } from "./form-fields";
import { useCategoryOptions } from "./use-category-options";
import { useProductCreate } from "./use-product-create";

const LABELS = {
  name: "Product name",
  brand: "Brand",
  hsn: "HSN",
  basePart: "Base part number",
  defaultPack: "Default box packing",
  variant: "Colour / variant",
  suffix: "Part suffix",
  pack: "Pcs / box",
  mrp: "MRP / pc ₹",
  opening: "Opening pcs",
  addRow: "Add row",
  removeRow: "Remove row",
  cancel: "Cancel",
  save: "Save to catalog",
} as const;

/** "Add to wholesale catalog": a product with a row per colour / variant, like a price list. */
export function CatalogFormDialog({
  open,
  onOpenChange,
  sectors,
  onSaved,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  sectors: readonly string[];
  onSaved: (banner: string) => void;
}) {
  const [values, setValues] = useState<CatalogFormValues>(emptyCatalogForm);
  const alert = useFormAlert();
  const { create, saving, reset } = useProductCreate();
  const categories = useCategoryOptions(sectors, open);

  const set = (changes: Partial<CatalogFormValues>) => setValues((current) => ({ ...current, ...changes }));
  const setRow = (rowId: string, changes: Partial<CatalogRow>) =>
    setValues((current) => ({ ...current, rows: current.rows.map((row) => (row.rowId === rowId ? { ...row, ...changes } : row)) }));

  const close = () => {
    setValues(emptyCatalogForm());
    alert.clear();
    reset();
    onOpenChange(false);
  };

  const save = async () => {
    const problem = validateCatalogForm(values);
    if (problem) {
      alert.showWarning(problem);
      return;
    }
    alert.clear();
    try {
      const request = buildCatalogCreateRequest(values);
      const created = await create(request);
      if (!created) return;
      onSaved(CATALOG_FORM_TEXTS.saved(request.name, request.variants.length));
      close();
    } catch (error) {
      alert.applyError(error, CATALOG_FORM_TEXTS.saveFailed);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
      <DialogContent className="max-w-3xl" data-testid="catalog-form">
        <DialogHeader>
          <DialogTitle>{CATALOG_FORM_TEXTS.title}</DialogTitle>
          <DialogDescription>{CATALOG_FORM_TEXTS.intro}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-3 sm:grid-cols-2">
          <Field label={LABELS.name} htmlFor="catalog-name">
            <Input id="catalog-name" value={values.name} onChange={(event) => set({ name: event.target.value })} />
          </Field>
          <Field label={LABELS.brand} htmlFor="catalog-brand">
            <Input id="catalog-brand" value={values.brand} onChange={(event) => set({ brand: event.target.value })} />
          </Field>
        </div>
        <CategoryFields
          idPrefix="catalog"
          options={categories}
          categoryKey={values.categoryKey}
          subCategoryKey={values.subCategoryKey}
          onChange={(categoryKey, subCategoryKey) => set({ categoryKey, subCategoryKey })}
        />
        <div className="grid gap-3 sm:grid-cols-3">
          <Field label={LABELS.hsn} htmlFor="catalog-hsn">
            <Input id="catalog-hsn" value={values.hsn} onChange={(event) => set({ hsn: event.target.value })} />
          </Field>
          <Field label={LABELS.basePart} htmlFor="catalog-part">
            <Input id="catalog-part" value={values.basePart} onChange={(event) => set({ basePart: partNumberInput(event.target.value) })} />
          </Field>
          <Field label={LABELS.defaultPack} htmlFor="catalog-pack">
            <Input id="catalog-pack" inputMode="numeric" value={values.defaultPack} onChange={(event) => set({ defaultPack: event.target.value })} />
          </Field>
        </div>
        <div className="flex flex-wrap gap-1">
          {PACK_SIZE_PRESETS.map((pack) => (
            <Button key={pack} type="button" size="sm" variant="outline" onClick={() => setValues((current) => withDefaultPack(current, pack))}>
              {CATALOG_FORM_TEXTS.boxButton(pack)}
            </Button>
          ))}
        </div>
        <label className="flex items-start gap-3 text-sm">
          <Switch checked={values.trackStock} onCheckedChange={(trackStock) => set({ trackStock })} aria-label={CATALOG_FORM_TEXTS.trackStock} />
          <span>
            <span className="block font-medium">{CATALOG_FORM_TEXTS.trackStock}</span>
            <span className="block text-xs text-neutral-500">{CATALOG_FORM_TEXTS.trackStockHint}</span>
          </span>
        </label>
        <table className="w-full text-sm">
          <thead>
            <tr className="text-left text-xs text-neutral-500">
              <th className="p-1">{LABELS.variant}</th>
              <th className="p-1">{LABELS.suffix}</th>
              <th className="p-1">{LABELS.pack}</th>
              <th className="p-1">{LABELS.mrp}</th>
              {values.trackStock ? <th className="p-1">{LABELS.opening}</th> : null}
              <th className="p-1" />
            </tr>
          </thead>
          <tbody>
            {values.rows.map((row, index) => {
              const part = catalogRowPart(row, values);
              return (
                <tr key={row.rowId} data-testid="catalog-row" className="align-top">
                  <td className="p-1">
                    <Input aria-label={`${LABELS.variant} ${index + 1}`} value={row.name} onChange={(event) => setRow(row.rowId, { name: event.target.value })} />
                    {part !== "" && isCountedCatalogRow(row, values) ? <p className="mt-0.5 text-xs text-neutral-500">{CATALOG_FORM_TEXTS.rowCodes(part)}</p> : null}
                  </td>
                  <td className="p-1">
                    <Input aria-label={`${LABELS.suffix} ${index + 1}`} value={row.suffix} onChange={(event) => setRow(row.rowId, { suffix: partNumberInput(event.target.value) })} />
                  </td>
                  <td className="p-1 w-20">
                    <Input aria-label={`${LABELS.pack} ${index + 1}`} inputMode="numeric" value={row.pack} onChange={(event) => setRow(row.rowId, { pack: event.target.value })} />
                  </td>
                  <td className="p-1 w-28">
                    <Input aria-label={`${LABELS.mrp} ${index + 1}`} inputMode="decimal" value={row.mrp} onChange={(event) => setRow(row.rowId, { mrp: event.target.value })} />
                  </td>
                  {values.trackStock ? (
                    <td className="p-1 w-24">
                      <Input aria-label={`${LABELS.opening} ${index + 1}`} inputMode="numeric" value={row.openingQty} onChange={(event) => setRow(row.rowId, { openingQty: event.target.value })} />
                    </td>
                  ) : null}
                  <td className="p-1">
                    <Button
                      type="button"
                      size="icon"
                      variant="ghost"
                      aria-label={LABELS.removeRow}
                      disabled={values.rows.length <= 1}
                      onClick={() => setValues((current) => withoutRow(current, row.rowId))}
                    >
                      <Trash2 aria-hidden />
                    </Button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        <div>
          <Button type="button" size="sm" variant="outline" onClick={() => set({ rows: [...values.rows, newCatalogRow({ pack: values.defaultPack })] })}>
            <Plus aria-hidden /> {LABELS.addRow}
          </Button>
        </div>
        <InlineAlert warning={alert.warning} error={alert.error} />
        <DialogFooter>
          <Button variant="outline" onClick={close}>
            {LABELS.cancel}
          </Button>
          <Button onClick={() => void save()} disabled={saving}>
            {LABELS.save}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
