"use client";

import { useQuery } from "@tanstack/react-query";
import { Plus, Trash2 } from "lucide-react";
import { useEffect, useMemo, useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Switch } from "@/components/ui/switch";
import { Textarea } from "@/components/ui/textarea";
import { useFormAlert } from "@/hooks/use-form-alert";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { attributeLabel } from "@/lib/invoices/item-texts";
import { normalizePartNumber, packCode, cartonCount } from "@/lib/inventory/part-numbers";
import { typedAmount, typedNumber, type ItemKind } from "@/lib/inventory/product-entry";
import {
  addPackPreset,
  addSizePreset,
  buildProductCreateRequest,
  DESCRIPTION_MAX_LENGTH,
  emptyProductForm,
  hsnSacInput,
  isAutomaticPartMode,
  newVariantRow,
  PACK_SIZE_PRESETS,
  packMrpText,
  partPreview,
  partSuffixInput,
  prefixHint,
  PRODUCT_FORM_TEXTS,
  productFormIntro,
  rowNetShown,
  rowPack,
  rowPieces,
  rowPiecesHint,
  totalPieces,
  totalPiecesHint,
  validateProductForm,
  variantCount,
  withPrefixBarcodes,
  withRowNet,
  withRowPercent,
  withRowSell,
  type ProductFormContext,
  type ProductFormValues,
  type VariantRow,
} from "@/lib/inventory/product-form";
import { fetchNextPartNumber, SIMILAR_TEXTS, type SimilarProduct } from "@/lib/inventory/similar-products";
import { partNumberInput } from "@/lib/inventory/part-numbers";
import { normalizeCostCodeInput, resolveCostCode } from "@/lib/money/cost-code";
import { costCodeOnLabelEnabled, normalizeShopSettings } from "@/lib/settings/shop-settings";
import { useAuthStore } from "@/lib/session/auth-store";
import { addItemLabel, defaultItemKind, isNonStockItemKind, variantAxisLabel } from "@/lib/vocabulary/catalog-wording";
import { sectorSamples } from "@/lib/vocabulary/sector-samples";
import { sizePresetsFor } from "@/lib/vocabulary/sector-size-presets";
import {
  sectorInventoryFields,
  sectorsConsumeRecipes,
  sectorsHaveMenu,
  sectorsHaveServiceCatalog,
  sectorsUseSizeColorMatrix,
  sectorsUseVariantsByDefault,
  variantAxisFor,
} from "@/lib/vocabulary/shop-sectors";

import { CategoryFields, Field, NativeSelect } from "./form-fields";
import { SimilarProductsConfirm, SimilarProductsWarning } from "./similar-products-notice";
import { useCategoryOptions } from "./use-category-options";
import { useProductCreate } from "./use-product-create";
import { useSimilarProducts } from "./use-similar-products";

const LABELS = {
  kind: "Item type",
  kinds: { PRODUCT: "Product", SERVICE: "Service", MENU_ITEM: "Menu item" } as Record<ItemKind, string>,
  name: "Product name",
  brand: "Brand",
  description: "Description",
  unit: "Unit",
  prefix: "Part number prefix",
  packPcs: "Pcs per packaging",
  sell: "Sell price ₹",
  cost: "Purchase price ₹",
  reorder: "Reorder level",
  stock: "Stock",
  stockMode: "Stock entry",
  pieces: "Pieces",
  cartons: "Packaging",
  packagings: "Packagings",
  discountKind: "Product discount",
  discountNone: "No discount",
  discountPercent: "Percent",
  discountFixed: "Fixed ₹",
  discountValue: "Discount value",
  gst: "GST",
  gstDefault: "Bill default",
  supplier: "Supplier",
  batch: "Batch / lot",
  mfgDate: "Manufacturing date",
  hsnSac: "HSN / SAC",
  expiry: "Expiry date",
  colour: "Colour",
  axis: "Variant type",
  suffix: "Part suffix",
  pack: "Pcs / pack",
  part: "Part",
  barcode: "Barcode",
  sku: "SKU",
  qty: "Stock",
  rowSell: "Sell ₹",
  rowCost: "Cost ₹",
  code: "Code",
  gen: "Gen",
  disc: "Disc %",
  net: "Net ₹",
  addRow: "Add row",
  removeRow: "Remove row",
  recipe: "Recipe",
  ingredient: "Ingredient",
  qtyPerServe: "Qty per serve",
  addIngredient: "Add ingredient",
  cancel: "Cancel",
} as const;

const GST_SLABS = [0, 5, 12, 18, 28] as const;
/** Attribute fields the form shows in their own places. */
const OWN_PLACE_FIELDS = new Set(["expiryDate", "size", "color", "brand", "partNumber"]);
const INVENTORY_PATH = "/api/v1/shop/inventory";

interface IngredientOption {
  id: string;
  name: string;
}

function ingredientOptions(answer: unknown): IngredientOption[] {
  const items = typeof answer === "object" && answer !== null ? (answer as { items?: unknown }).items : null;
  if (!Array.isArray(items)) return [];
  return items.flatMap((entry) => {
    const item = typeof entry === "object" && entry !== null ? (entry as Record<string, unknown>) : {};
    const kind = typeof item.itemKind === "string" ? item.itemKind : "PRODUCT";
    if (kind !== "PRODUCT" && item.categoryKey !== "raw") return [];
    const id = typeof item.id === "string" ? item.id : "";
    const name = typeof item.productName === "string" ? item.productName : typeof item.name === "string" ? item.name : id;
    return id === "" ? [] : [{ id, name }];
  });
}

export interface ProductFormDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  sectors: readonly string[];
  /** Wholesale businesses use the part scheme. */
  wholesale: boolean;
  onSaved: (banner: string) => void;
  onViewExisting: (banner: string) => void;
}

/** "Add product" / "Add service" / "Add menu item": one product and all its variants. */
export function ProductFormDialog({ open, onOpenChange, sectors, wholesale, onSaved, onViewExisting }: ProductFormDialogProps) {
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const fields = useMemo(() => sectorInventoryFields(sectors), [sectors]);
  const partScheme = wholesale || fields.includes("partNumber");
  const defaults = useMemo(
    () => ({
      itemKind: defaultItemKind(sectors),
      unit: sectorSamples(sectors).unit,
      variantsByDefault: sectorsUseVariantsByDefault(sectors),
      variantAxis: variantAxisFor(sectors),
      partScheme,
    }),
    [sectors, partScheme],
  );
  const [values, setValues] = useState<ProductFormValues>(() => emptyProductForm(defaults));
  const [nextPart, setNextPart] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<SimilarProduct[] | null>(null);
  const alert = useFormAlert();
  const { create, saving, reset } = useProductCreate();
  const categories = useCategoryOptions(sectors, open);
  const similar = useSimilarProducts(values.name, open);

  const context: ProductFormContext = {
    partScheme,
    showColor: sectorsUseSizeColorMatrix(sectors) && !partScheme,
    showExpiry: fields.includes("expiryDate"),
    nextPart,
  };
  const offersKinds = sectorsHaveServiceCatalog(sectors) || sectorsHaveMenu(sectors);
  const extraFields = fields.filter((field) => !OWN_PLACE_FIELDS.has(field));
  const showCostCode = !partScheme && costCodeOnLabelEnabled(orgSettings);
  const costTiers = normalizeShopSettings(orgSettings).costCodeTiers ?? null;
  const effective = withPrefixBarcodes(values);
  const prefix = normalizePartNumber(values.partPrefix);
  const automatic = isAutomaticPartMode(values, partScheme);
  const previews = new Map(partPreview(effective, context).map((preview) => [preview.rowId, preview]));
  const count = variantCount(effective, context);
  const pieces = totalPieces(effective, context);
  const axisLabel = partScheme ? variantAxisLabel("variant") : variantAxisLabel(values.variantAxis);
  const usesRecipe = values.itemKind === "MENU_ITEM" && sectorsConsumeRecipes(sectors);

  const ingredients = useQuery({
    queryKey: queryKeys.modules.shop.inventory(organizationId ?? "", { for: "recipe" }),
    queryFn: async () => ingredientOptions(await apiFetch<unknown>(INVENTORY_PATH)),
    enabled: open && usesRecipe && Boolean(organizationId),
  });

  useEffect(() => {
    if (!automatic) {
      setNextPart(null);
      return;
    }
    let current = true;
    void fetchNextPartNumber(prefix).then((next) => {
      if (current) setNextPart(next);
    });
    return () => {
      current = false;
    };
  }, [automatic, prefix]);

  const set = (changes: Partial<ProductFormValues>) => setValues((current) => ({ ...current, ...changes }));
  const setRow = (rowId: string, change: (row: VariantRow) => VariantRow) =>
    setValues((current) => ({ ...current, rows: current.rows.map((row) => (row.rowId === rowId ? change(row) : row)) }));

  const close = () => {
    setValues(emptyProductForm(defaults));
    setConfirming(null);
    alert.clear();
    reset();
    onOpenChange(false);
  };

  const send = async () => {
    setConfirming(null);
    try {
      const request = buildProductCreateRequest(effective, context);
      const created = await create(request);
      if (!created) return;
      onSaved(PRODUCT_FORM_TEXTS.saved(request.name, request.variants.length));
      close();
    } catch (error) {
      alert.applyError(error, PRODUCT_FORM_TEXTS.saveFailed);
    }
  };

  const save = async () => {
    if (saving) return;
    const problem = validateProductForm(effective, context);
    if (problem) {
      alert.showWarning(problem);
      return;
    }
    alert.clear();
    const matches = await similar.lookup(values.name);
    if (matches.length > 0) {
      setConfirming(matches);
      return;
    }
    await send();
  };

  const viewExisting = (match: SimilarProduct) => {
    close();
    onViewExisting(SIMILAR_TEXTS.searchBanner(match.name));
  };

  const rowStock = (row: VariantRow) => {
    if (isNonStockItemKind(values.itemKind)) return null;
    if (!partScheme) {
      return <Input aria-label={LABELS.qty} inputMode="numeric" value={row.quantity} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, quantity: event.target.value }))} />;
    }
    return (
      <div className="flex flex-col gap-1">
        <NativeSelect aria-label={LABELS.stockMode} value={row.stockReceiveMode} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, stockReceiveMode: event.target.value === "cartons" ? "cartons" : "pieces" }))}>
          <option value="pieces">{LABELS.pieces}</option>
          <option value="cartons">{LABELS.cartons}</option>
        </NativeSelect>
        {row.stockReceiveMode === "cartons" ? (
          <Input aria-label={LABELS.packagings} inputMode="numeric" value={row.cartonCount} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, cartonCount: event.target.value }))} />
        ) : (
          <Input aria-label={LABELS.qty} inputMode="numeric" value={row.quantity} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, quantity: event.target.value }))} />
        )}
        <span className="text-xs text-neutral-500">{rowPiecesHint(row, values)}</span>
      </div>
    );
  };

  return (
    <>
      <Dialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
        <DialogContent className="max-w-5xl" data-testid="product-form">
          <DialogHeader>
            <DialogTitle>{addItemLabel(values.itemKind)}</DialogTitle>
            <DialogDescription>{productFormIntro(values.itemKind, partScheme)}</DialogDescription>
          </DialogHeader>

          {offersKinds ? (
            <Field label={LABELS.kind} htmlFor="product-kind">
              <NativeSelect id="product-kind" value={values.itemKind} onChange={(event) => set({ itemKind: event.target.value as ItemKind })}>
                {(Object.keys(LABELS.kinds) as ItemKind[]).map((kind) => (
                  <option key={kind} value={kind}>
                    {LABELS.kinds[kind]}
                  </option>
                ))}
              </NativeSelect>
            </Field>
          ) : null}

          <div className="grid gap-3 sm:grid-cols-2">
            <Field label={LABELS.name} htmlFor="product-name">
              <Input id="product-name" placeholder={sectorSamples(sectors).productName} value={values.name} onChange={(event) => set({ name: event.target.value })} />
            </Field>
            <Field label={LABELS.brand} htmlFor="product-brand">
              <Input id="product-brand" value={values.brand} onChange={(event) => set({ brand: event.target.value })} />
            </Field>
          </div>
          <SimilarProductsWarning matches={similar.matches} />
          <CategoryFields
            idPrefix="product"
            options={categories}
            categoryKey={values.categoryKey}
            subCategoryKey={values.subCategoryKey}
            onChange={(categoryKey, subCategoryKey) => set({ categoryKey, subCategoryKey })}
          />
          <Field label={LABELS.description} htmlFor="product-description" hint={PRODUCT_FORM_TEXTS.descriptionHint}>
            <Textarea id="product-description" maxLength={DESCRIPTION_MAX_LENGTH} value={values.description} onChange={(event) => set({ description: event.target.value.slice(0, DESCRIPTION_MAX_LENGTH) })} />
          </Field>

          <div className="grid gap-3 sm:grid-cols-4">
            <Field label={LABELS.unit} htmlFor="product-unit">
              <Input id="product-unit" value={values.unit} onChange={(event) => set({ unit: event.target.value })} />
            </Field>
            <Field label={LABELS.sell} htmlFor="product-sell">
              <Input id="product-sell" inputMode="decimal" value={values.defaultSellRupees} onChange={(event) => set({ defaultSellRupees: event.target.value })} />
            </Field>
            <Field label={LABELS.cost} htmlFor="product-cost">
              <Input id="product-cost" inputMode="decimal" value={values.defaultCostRupees} onChange={(event) => set({ defaultCostRupees: event.target.value })} />
            </Field>
            <Field label={LABELS.reorder} htmlFor="product-reorder">
              <Input id="product-reorder" inputMode="numeric" value={values.reorderLevel} onChange={(event) => set({ reorderLevel: event.target.value })} />
            </Field>
          </div>

          {partScheme ? (
            <div className="grid gap-3 sm:grid-cols-2">
              <Field label={LABELS.prefix} htmlFor="product-prefix" hint={prefixHint(values, context)}>
                <Input id="product-prefix" value={values.partPrefix} onChange={(event) => set({ partPrefix: partNumberInput(event.target.value) })} />
              </Field>
              <Field label={LABELS.packPcs} htmlFor="product-pack" hint={packMrpText(typedAmount(values.defaultSellRupees), typedNumber(values.packPcs) ?? 0)}>
                <Input id="product-pack" inputMode="numeric" value={values.packPcs} onChange={(event) => set({ packPcs: event.target.value })} />
              </Field>
            </div>
          ) : null}

          <div className="grid gap-3 sm:grid-cols-3">
            <Field label={LABELS.discountKind} htmlFor="product-discount-kind">
              <NativeSelect
                id="product-discount-kind"
                value={values.discountKind ?? ""}
                onChange={(event) => set({ discountKind: event.target.value === "PERCENT" || event.target.value === "FIXED" ? event.target.value : null })}
              >
                <option value="">{LABELS.discountNone}</option>
                <option value="PERCENT">{LABELS.discountPercent}</option>
                <option value="FIXED">{LABELS.discountFixed}</option>
              </NativeSelect>
            </Field>
            <Field label={LABELS.discountValue} htmlFor="product-discount-value">
              <Input id="product-discount-value" inputMode="decimal" disabled={!values.discountKind} value={values.discountValue} onChange={(event) => set({ discountValue: event.target.value })} />
            </Field>
            <Field label={LABELS.gst} htmlFor="product-gst">
              <NativeSelect id="product-gst" value={values.defaultGstRatePercent ?? ""} onChange={(event) => set({ defaultGstRatePercent: event.target.value === "" ? null : Number(event.target.value) })}>
                <option value="">{LABELS.gstDefault}</option>
                {GST_SLABS.map((slab) => (
                  <option key={slab} value={slab}>{`${slab}%`}</option>
                ))}
              </NativeSelect>
            </Field>
          </div>

          <div className="grid gap-3 sm:grid-cols-4">
            <Field label={LABELS.supplier} htmlFor="product-supplier">
              <Input id="product-supplier" value={values.supplierName} onChange={(event) => set({ supplierName: event.target.value })} />
            </Field>
            <Field label={LABELS.batch} htmlFor="product-batch">
              <Input id="product-batch" value={values.batchNo} onChange={(event) => set({ batchNo: event.target.value })} />
            </Field>
            <Field label={LABELS.mfgDate} htmlFor="product-mfg">
              <Input id="product-mfg" type="date" value={values.manufacturingDate} onChange={(event) => set({ manufacturingDate: event.target.value })} />
            </Field>
            <Field label={LABELS.hsnSac} htmlFor="product-hsn">
              <Input id="product-hsn" inputMode="numeric" value={values.hsnSac} onChange={(event) => set({ hsnSac: hsnSacInput(event.target.value) })} />
            </Field>
            {context.showExpiry ? (
              <Field label={LABELS.expiry} htmlFor="product-expiry">
                <Input id="product-expiry" type="date" value={values.expiryDate} onChange={(event) => set({ expiryDate: event.target.value })} />
              </Field>
            ) : null}
            {extraFields.map((field) => (
              <Field key={field} label={attributeLabel(field)} htmlFor={`product-attr-${field}`}>
                <Input
                  id={`product-attr-${field}`}
                  value={values.extraAttributes[field] ?? ""}
                  onChange={(event) => set({ extraAttributes: { ...values.extraAttributes, [field]: event.target.value } })}
                />
              </Field>
            ))}
          </div>

          <label className="flex items-center gap-3 text-sm font-medium">
            <Switch checked={values.hasVariants} onCheckedChange={(hasVariants) => set({ hasVariants })} aria-label={PRODUCT_FORM_TEXTS.variantsSwitch} />
            {PRODUCT_FORM_TEXTS.variantsSwitch}
          </label>

          {values.hasVariants ? (
            <div className="flex flex-col gap-2">
              {partScheme ? null : (
                <Field label={LABELS.axis} htmlFor="product-axis">
                  <Input id="product-axis" className="max-w-48" value={values.variantAxis} onChange={(event) => set({ variantAxis: event.target.value })} />
                </Field>
              )}
              <div className="flex flex-wrap gap-1">
                {partScheme
                  ? PACK_SIZE_PRESETS.map((pack) => (
                      <Button key={pack} type="button" size="sm" variant="outline" onClick={() => set({ rows: addPackPreset(values, pack) })}>
                        {PRODUCT_FORM_TEXTS.presetButton(pack)}
                      </Button>
                    ))
                  : sizePresetsFor(sectors).map((preset) => (
                      <Button key={preset.label} type="button" size="sm" variant="outline" onClick={() => set({ rows: addSizePreset(values, preset.values) })}>
                        {preset.label}
                      </Button>
                    ))}
              </div>
              <div className="overflow-x-auto">
                <table className="w-full text-sm">
                  <thead>
                    <tr className="text-left text-xs text-neutral-500">
                      <th className="p-1">{axisLabel}</th>
                      {context.showColor ? <th className="p-1">{LABELS.colour}</th> : null}
                      {partScheme ? <th className="p-1">{LABELS.suffix}</th> : null}
                      {partScheme ? <th className="p-1">{LABELS.pack}</th> : null}
                      {partScheme && prefix !== "" ? <th className="p-1">{LABELS.part}</th> : null}
                      <th className="p-1">{LABELS.barcode}</th>
                      <th className="p-1">{LABELS.sku}</th>
                      {isNonStockItemKind(values.itemKind) ? null : <th className="p-1">{LABELS.qty}</th>}
                      <th className="p-1">{LABELS.rowSell}</th>
                      <th className="p-1">{LABELS.rowCost}</th>
                      {showCostCode ? <th className="p-1">{LABELS.code}</th> : null}
                      <th className="p-1">{LABELS.disc}</th>
                      <th className="p-1">{LABELS.net}</th>
                      <th className="p-1" />
                    </tr>
                  </thead>
                  <tbody>
                    {effective.rows.map((row, index) => {
                      const preview = previews.get(row.rowId);
                      return (
                        <tr key={row.rowId} data-testid="variant-row" className="align-top">
                          <td className="p-1">
                            <Input aria-label={`${axisLabel} ${index + 1}`} value={row.size} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, size: event.target.value }))} />
                          </td>
                          {context.showColor ? (
                            <td className="p-1">
                              <Input aria-label={`${LABELS.colour} ${index + 1}`} value={row.color} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, color: event.target.value }))} />
                            </td>
                          ) : null}
                          {partScheme ? (
                            <td className="p-1">
                              <Input aria-label={`${LABELS.suffix} ${index + 1}`} value={row.partNumberSuffix} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, partNumberSuffix: partSuffixInput(event.target.value) }))} />
                            </td>
                          ) : null}
                          {partScheme ? (
                            <td className="p-1 w-20">
                              <Input aria-label={`${LABELS.pack} ${index + 1}`} inputMode="numeric" value={row.packPcs} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, packPcs: event.target.value }))} />
                            </td>
                          ) : null}
                          {partScheme && prefix !== "" ? (
                            <td className="p-1 font-mono text-xs" data-testid="part-preview">
                              {preview?.part ?? "—"}
                            </td>
                          ) : null}
                          <td className="p-1">
                            <Input aria-label={`${LABELS.barcode} ${index + 1}`} readOnly={prefix !== ""} value={row.barcode} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, barcode: event.target.value }))} />
                          </td>
                          <td className="p-1">
                            <Input aria-label={`${LABELS.sku} ${index + 1}`} value={row.sku} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, sku: event.target.value }))} />
                          </td>
                          {isNonStockItemKind(values.itemKind) ? null : <td className="p-1 w-28">{rowStock(row)}</td>}
                          <td className="p-1 w-24">
                            <Input aria-label={`${LABELS.rowSell} ${index + 1}`} inputMode="decimal" value={row.sellRupees} onChange={(event) => setRow(row.rowId, (r) => withRowSell(r, event.target.value))} />
                            {partScheme ? <span className="text-xs text-neutral-500">{packMrpText(typedAmount(row.sellRupees) ?? typedAmount(values.defaultSellRupees), rowPack(row, values, 0))}</span> : null}
                          </td>
                          <td className="p-1 w-24">
                            <Input aria-label={`${LABELS.rowCost} ${index + 1}`} inputMode="decimal" value={row.costRupees} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, costRupees: event.target.value }))} />
                          </td>
                          {showCostCode ? (
                            <td className="p-1 w-28">
                              <div className="flex gap-1">
                                <Input aria-label={`${LABELS.code} ${index + 1}`} value={row.costCodeLetter} onChange={(event) => setRow(row.rowId, (r) => ({ ...r, costCodeLetter: normalizeCostCodeInput(event.target.value) }))} />
                                <Button
                                  type="button"
                                  size="sm"
                                  variant="outline"
                                  onClick={() =>
                                    setRow(row.rowId, (r) => ({
                                      ...r,
                                      costCodeLetter: resolveCostCode({ costRupees: typedAmount(r.costRupees) ?? typedAmount(values.defaultCostRupees), tiers: costTiers }),
                                    }))
                                  }
                                >
                                  {LABELS.gen}
                                </Button>
                              </div>
                            </td>
                          ) : null}
                          <td className="p-1 w-20">
                            <Input aria-label={`${LABELS.disc} ${index + 1}`} inputMode="decimal" value={row.discountValue} onChange={(event) => setRow(row.rowId, (r) => withRowPercent(r, event.target.value))} />
                          </td>
                          <td className="p-1 w-24">
                            <Input
                              aria-label={`${LABELS.net} ${index + 1}`}
                              inputMode="decimal"
                              value={rowNetShown(row, values)}
                              onChange={(event) => setRow(row.rowId, (r) => withRowNet(r, event.target.value, values))}
                            />
                          </td>
                          <td className="p-1">
                            <Button
                              type="button"
                              size="icon"
                              variant="ghost"
                              aria-label={LABELS.removeRow}
                              disabled={values.rows.length <= 1}
                              onClick={() => set({ rows: values.rows.filter((r) => r.rowId !== row.rowId) })}
                            >
                              <Trash2 aria-hidden />
                            </Button>
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              </div>
              <div>
                <Button type="button" size="sm" variant="outline" onClick={() => set({ rows: [...values.rows, newVariantRow()] })}>
                  <Plus aria-hidden /> {LABELS.addRow}
                </Button>
              </div>
              <p className="text-xs text-neutral-500">{PRODUCT_FORM_TEXTS.discountNote}</p>
            </div>
          ) : (
            <div className="grid gap-3 sm:grid-cols-3">
              <Field label={LABELS.barcode} htmlFor="product-barcode">
                <Input
                  id="product-barcode"
                  readOnly={prefix !== ""}
                  value={effective.rows[0]?.barcode ?? ""}
                  onChange={(event) => setValues((current) => ({ ...current, rows: [{ ...(current.rows[0] ?? newVariantRow()), barcode: event.target.value }, ...current.rows.slice(1)] }))}
                />
              </Field>
              {isNonStockItemKind(values.itemKind) ? null : partScheme ? (
                <>
                  <Field label={LABELS.stockMode} htmlFor="product-stock-mode">
                    <NativeSelect id="product-stock-mode" value={values.stockMode} onChange={(event) => set({ stockMode: event.target.value === "cartons" ? "cartons" : "pieces" })}>
                      <option value="pieces">{LABELS.pieces}</option>
                      <option value="cartons">{LABELS.cartons}</option>
                    </NativeSelect>
                  </Field>
                  <Field label={values.stockMode === "cartons" ? LABELS.packagings : LABELS.stock} htmlFor="product-stock" hint={totalPiecesHint(values)}>
                    {values.stockMode === "cartons" ? (
                      <Input id="product-stock" inputMode="numeric" value={values.packagingCount} onChange={(event) => set({ packagingCount: event.target.value })} />
                    ) : (
                      <Input id="product-stock" inputMode="numeric" value={values.stock} onChange={(event) => set({ stock: event.target.value })} />
                    )}
                  </Field>
                </>
              ) : (
                <Field label={LABELS.stock} htmlFor="product-stock">
                  <Input id="product-stock" inputMode="numeric" value={values.stock} onChange={(event) => set({ stock: event.target.value })} />
                </Field>
              )}
            </div>
          )}

          {partScheme && prefix !== "" ? <BarcodePreview values={effective} previews={previews} /> : null}

          {usesRecipe ? (
            <div className="flex flex-col gap-2">
              <p className="text-sm font-medium">{LABELS.recipe}</p>
              {values.recipe.map((line, index) => (
                <div key={index} className="flex gap-2">
                  <NativeSelect
                    aria-label={`${LABELS.ingredient} ${index + 1}`}
                    value={line.inventoryItemId}
                    onChange={(event) => {
                      const chosen = ingredients.data?.find((option) => option.id === event.target.value);
                      set({ recipe: values.recipe.map((r, i) => (i === index ? { ...r, inventoryItemId: event.target.value, name: chosen?.name ?? "" } : r)) });
                    }}
                  >
                    <option value="">—</option>
                    {(ingredients.data ?? []).map((option) => (
                      <option key={option.id} value={option.id}>
                        {option.name}
                      </option>
                    ))}
                  </NativeSelect>
                  <Input
                    aria-label={`${LABELS.qtyPerServe} ${index + 1}`}
                    inputMode="decimal"
                    value={line.qtyPerServe}
                    onChange={(event) => set({ recipe: values.recipe.map((r, i) => (i === index ? { ...r, qtyPerServe: event.target.value } : r)) })}
                  />
                </div>
              ))}
              <div>
                <Button type="button" size="sm" variant="outline" onClick={() => set({ recipe: [...values.recipe, { inventoryItemId: "", qtyPerServe: "1", name: "" }] })}>
                  <Plus aria-hidden /> {LABELS.addIngredient}
                </Button>
              </div>
            </div>
          ) : null}

          <p className="text-xs text-neutral-500" data-testid="product-summary">
            {PRODUCT_FORM_TEXTS.summary(count, pieces, partScheme)}
          </p>
          <InlineAlert warning={alert.warning} error={alert.error} />
          <DialogFooter>
            <Button variant="outline" onClick={close}>
              {LABELS.cancel}
            </Button>
            <Button onClick={() => void save()} disabled={saving}>
              {PRODUCT_FORM_TEXTS.saveButton(count)}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <SimilarProductsConfirm
        matches={confirming ?? []}
        open={confirming !== null}
        onCancel={() => setConfirming(null)}
        onContinue={() => void send()}
        onView={viewExisting}
      />
    </>
  );
}

function BarcodePreview({ values, previews }: { values: ProductFormValues; previews: Map<string, { part: string | null }> }) {
  if (!values.hasVariants) {
    const pack = typedNumber(values.packPcs) ?? 10;
    return (
      <ul className="text-xs text-neutral-600" data-testid="barcode-preview">
        <li>
          {PRODUCT_FORM_TEXTS.packName(pack)} · {packCode(normalizePartNumber(values.partPrefix), pack) ?? "—"}
        </li>
      </ul>
    );
  }
  return (
    <ul className="text-xs text-neutral-600" data-testid="barcode-preview">
      {values.rows.map((row) => {
        const pack = rowPack(row, values, 0);
        const preview = previews.get(row.rowId);
        if (!(pack > 0) || !preview) return null;
        const pieces = rowPieces(row, values);
        return (
          <li key={row.rowId}>
            {preview.part ?? "—"} · {row.size.trim() || PRODUCT_FORM_TEXTS.packName(pack)} · {cartonCount(pieces, pack)} packaging ({pieces} pcs)
          </li>
        );
      })}
    </ul>
  );
}
