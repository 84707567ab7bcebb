"use client";
// The stock list's dialogs: add sizes, edit a variant or a product, delete,
// a custom category, a variant's history, the wholesale receiving barcodes
// and the retail label button's barcode step.
import { useQuery } from "@tanstack/react-query";
import { useState, type ReactNode } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Textarea } from "@/components/ui/textarea";
import { useFormAlert } from "@/hooks/use-form-alert";
import { apiFetch } from "@/lib/api/api-client";
import { LOCALLY_ANSWERED } from "@/lib/api/query-client";
import { discountBadgeText } from "@/lib/billing/catalog-discounts";
import {
  addSizesBody,
  GST_SLABS,
  INVENTORY_EDIT_TEXTS as E,
  pricePreview,
  productEditBody,
  productFormOf,
  stockedSummary,
  variantEditBody,
  variantFormOf,
  type AddSizesForm,
  type PricePreview,
  type ProductForm,
  type VariantForm,
} from "@/lib/inventory/inventory-edits";
import {
  DEFAULT_RECEIVING_LABELS,
  RECEIVING_TEXTS as R,
  receivingCartons,
  receivingLabelCount,
} from "@/lib/inventory/receiving-labels";
import { variantTitle, type DiscountKind, type ShopProduct, type ShopVariant } from "@/lib/inventory/shop-products";
import { HISTORY_TEXTS as H, historyFacts, historyTime, movementKindText, type VariantHistory } from "@/lib/inventory/variant-history";
import { normalizeCostCodeInput } from "@/lib/money/cost-code";
import { generatedCostCode } from "@/lib/inventory/cost-code-chart";
import { normalizeShopSettings } from "@/lib/settings/shop-settings";
import { shopBarcodeForStorage } from "@/lib/printing/barcode-values";
import { useAuthStore } from "@/lib/session/auth-store";
import { printReceivingCartonLabels } from "@/lib/warehouse/packaging-labels";

import { Field } from "./form-fields";
import { SingleItemLabel } from "./item-labels/single-item-label";

export const STOCK_DIALOG_TEXTS = {
  addSizesTitle: (axis: string, name: string) => `Add ${axis}s — ${name}`,
  values: (axis: string) => `New ${axis}s (comma or line separated)`,
  alreadyStocked: "Already stocked",
  color: "Colour",
  supplier: "Supplier",
  batch: "Batch no.",
  openingStock: "Opening stock",
  reorderLevel: "Reorder level",
  sellPrice: "Sell price ₹",
  costPrice: "Purchase cost ₹",
  addSizes: (axis: string) => `Add ${axis}s`,
  editVariantTitle: (name: string) => `Edit variant — ${name}`,
  size: "Size",
  barcode: "Barcode",
  sku: "SKU",
  stock: "Stock",
  stockNote: "9999 = unlimited",
  costCode: "Cost code",
  generateCostCode: "Gen",
  costCodeNote:
    "Manual code takes priority. Empty purchase cost uses code X. Gen uses your price chart when set, otherwise auto-generates from purchase price.",
  previousBarcodes: "Previous barcodes",
  previousNote: "These still scan at billing after a barcode change. Remove any you no longer need.",
  remove: "Remove",
  discount: "Discount",
  useProductDefault: (what: string) => `Use product default (${what})`,
  none: "none",
  customVariant: "Custom for this variant",
  custom: "Custom",
  gst: "GST",
  gstDefault: (rate: number | null) => (rate === null ? "bill default" : `${rate}%`),
  resolvedGst: (rate: number | null) => `Resolved GST for this variant: ${rate === null ? "bill default" : `${rate}%`}`,
  discountValue: "Discount value",
  saveVariant: "Save variant",
  editProductTitle: (name: string) => `Edit product — ${name}`,
  name: "Product name",
  brand: "Brand",
  description: "Description",
  defaultGst: "Default GST",
  billDefault: "Bill default",
  variantsNote: "Default discount applies to every size. Override one size via Edit variant.",
  saveProduct: "Save product",
  deleteConfirm: "Delete",
  cancel: "Cancel",
  addCategory: "Add custom category",
  categoryName: "Category name",
  add: "Add",
  labelTitle: "Print label",
  noBarcode: "This variant has no barcode yet.",
  generateBarcode: "Generate barcode",
  barcodeGenerated: (name: string) => `Barcode generated for ${name} — open the label again to print.`,
  print: "Print",
  close: "Close",
} as const;

const T = STOCK_DIALOG_TEXTS;

const DISCOUNT_KINDS: ReadonlyArray<{ kind: DiscountKind | null; label: string; hint: string }> = [
  { kind: null, label: "No discount", hint: "Sell at list price" },
  { kind: "PERCENT", label: "% off", hint: "e.g. 10% of sell price" },
  { kind: "FIXED", label: "₹ off per unit", hint: "Fixed amount each qty" },
];

function Shell({ title, description, testId, onClose, children }: { title: string; description?: string; testId: string; onClose: () => void; children: ReactNode }) {
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent data-testid={testId} className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          {description ? <DialogDescription>{description}</DialogDescription> : null}
        </DialogHeader>
        {children}
      </DialogContent>
    </Dialog>
  );
}

function Preview({ preview }: { preview: PricePreview }) {
  if (preview.kind === "empty") return <p className="text-xs text-neutral-500">{preview.text}</p>;
  return (
    <dl className="grid grid-cols-2 gap-1 text-sm" data-testid="price-preview">
      {preview.lines.map((line) => (
        <div key={line.label} className="contents">
          <dt>{line.label}</dt>
          <dd className="text-right tabular-nums">{line.value}</dd>
        </div>
      ))}
    </dl>
  );
}

function numberOrNull(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

interface WriteProps {
  onClose: () => void;
  onDone: (banner: string | null) => void | Promise<void>;
}

// ---------------------------------------------------------------------------

export function AddSizesDialog({ product, onClose, onDone }: WriteProps & { product: ShopProduct }) {
  const axis = product.variantAxis?.trim() || "size";
  const [form, setForm] = useState<AddSizesForm>({ values: "", color: "", supplierName: "", batchNo: "", quantity: "", reorderLevel: "", sellRupees: "", costRupees: "" });
  const [busy, setBusy] = useState(false);
  const alert = useFormAlert();
  const set = (changes: Partial<AddSizesForm>) => setForm((current) => ({ ...current, ...changes }));
  const submit = async () => {
    const result = addSizesBody(form, product.variantAxis);
    if (!result.ok) return alert.showError(result.error);
    setBusy(true);
    try {
      await apiFetch(`/api/v1/shop/products/${encodeURIComponent(product.id)}`, { method: "POST", body: JSON.stringify(result.body) });
      await onDone(E.addedVariants(result.body.variants.length, product.name));
    } catch (error) {
      alert.applyError(error, E.addSizesFailed);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Shell title={T.addSizesTitle(axis, product.name)} testId="add-sizes-dialog" onClose={onClose}>
      <p className="text-xs text-neutral-500">
        {T.alreadyStocked}: {stockedSummary(product.variants)}
      </p>
      <Field label={T.values(axis)} htmlFor="add-sizes-values">
        <Textarea id="add-sizes-values" value={form.values} onChange={(event) => set({ values: event.target.value })} />
      </Field>
      <div className="grid grid-cols-2 gap-3">
        <Field label={T.color} htmlFor="add-sizes-color">
          <Input id="add-sizes-color" value={form.color} onChange={(event) => set({ color: event.target.value })} />
        </Field>
        <Field label={T.supplier} htmlFor="add-sizes-supplier">
          <Input id="add-sizes-supplier" value={form.supplierName} onChange={(event) => set({ supplierName: event.target.value })} />
        </Field>
        <Field label={T.batch} htmlFor="add-sizes-batch">
          <Input id="add-sizes-batch" value={form.batchNo} onChange={(event) => set({ batchNo: event.target.value })} />
        </Field>
        <Field label={T.openingStock} htmlFor="add-sizes-qty">
          <Input id="add-sizes-qty" inputMode="numeric" value={form.quantity} onChange={(event) => set({ quantity: event.target.value })} />
        </Field>
        <Field label={T.reorderLevel} htmlFor="add-sizes-reorder">
          <Input id="add-sizes-reorder" inputMode="numeric" value={form.reorderLevel} onChange={(event) => set({ reorderLevel: event.target.value })} />
        </Field>
        <Field label={T.sellPrice} htmlFor="add-sizes-sell">
          <Input id="add-sizes-sell" inputMode="decimal" value={form.sellRupees} onChange={(event) => set({ sellRupees: event.target.value })} />
        </Field>
        <Field label={T.costPrice} htmlFor="add-sizes-cost">
          <Input id="add-sizes-cost" inputMode="decimal" value={form.costRupees} onChange={(event) => set({ costRupees: event.target.value })} />
        </Field>
      </div>
      <InlineAlert warning={alert.warning} error={alert.error} />
      <DialogFooter>
        <Button disabled={busy} onClick={submit}>
          {T.addSizes(axis)}
        </Button>
      </DialogFooter>
    </Shell>
  );
}

// ---------------------------------------------------------------------------

export function EditVariantDialog({ product, variant, onClose, onDone }: WriteProps & { product: ShopProduct; variant: ShopVariant }) {
  const [initial] = useState<VariantForm>(() => variantFormOf(variant));
  const costCodeTiers = normalizeShopSettings(useAuthStore((state) => state.activeOrgSettings)).costCodeTiers;
  const [form, setForm] = useState<VariantForm>(initial);
  const [busy, setBusy] = useState(false);
  const alert = useFormAlert();
  const set = (changes: Partial<VariantForm>) => setForm((current) => ({ ...current, ...changes }));
  const productBadge = product.discountKind && product.discountValue ? discountBadgeText(product.discountKind, product.discountValue) : T.none;
  const kind = form.useProductDiscount ? product.discountKind : form.discountKind;
  const value = form.useProductDiscount ? product.discountValue : numberOrNull(form.discountValue);
  const resolvedGst = form.useProductGst ? product.gstRatePercent : form.gstRatePercent;
  const submit = async () => {
    setBusy(true);
    try {
      await apiFetch("/api/v1/shop/inventory", { method: "PATCH", body: JSON.stringify(variantEditBody(variant.id, form, initial)) });
      await onDone(E.variantSaved(product.name, variantTitle(variant, product)));
    } catch (error) {
      alert.applyError(error, E.saveVariantFailed);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Shell title={T.editVariantTitle(variantTitle(variant, product))} testId="edit-variant-dialog" onClose={onClose}>
      <div className="grid grid-cols-2 gap-3">
        <Field label={T.size} htmlFor="variant-size">
          <Input id="variant-size" value={form.size} onChange={(event) => set({ size: event.target.value })} />
        </Field>
        <Field label={T.color} htmlFor="variant-color">
          <Input id="variant-color" value={form.color} onChange={(event) => set({ color: event.target.value })} />
        </Field>
        <Field label={T.barcode} htmlFor="variant-barcode">
          <Input id="variant-barcode" value={form.barcode} onChange={(event) => set({ barcode: shopBarcodeForStorage(event.target.value) })} />
        </Field>
        <Field label={T.sku} htmlFor="variant-sku">
          <Input id="variant-sku" value={form.sku} onChange={(event) => set({ sku: event.target.value })} />
        </Field>
        <Field label={T.stock} htmlFor="variant-stock" hint={T.stockNote}>
          <Input id="variant-stock" inputMode="numeric" value={form.quantity} onChange={(event) => set({ quantity: event.target.value })} />
        </Field>
        <Field label={T.reorderLevel} htmlFor="variant-reorder">
          <Input id="variant-reorder" inputMode="numeric" value={form.reorderLevel} onChange={(event) => set({ reorderLevel: event.target.value })} />
        </Field>
        <Field label={T.sellPrice} htmlFor="variant-sell">
          <Input id="variant-sell" inputMode="decimal" value={form.sellRupees} onChange={(event) => set({ sellRupees: event.target.value })} />
        </Field>
        <Field label={T.costPrice} htmlFor="variant-cost">
          <Input id="variant-cost" inputMode="decimal" value={form.costRupees} onChange={(event) => set({ costRupees: event.target.value })} />
        </Field>
        <Field label={T.costCode} htmlFor="variant-cost-code" hint={T.costCodeNote}>
          <div className="flex gap-2">
            <Input id="variant-cost-code" value={form.costCodeLetter} onChange={(event) => set({ costCodeLetter: normalizeCostCodeInput(event.target.value) })} />
            <Button type="button" variant="outline" onClick={() => set({ costCodeLetter: generatedCostCode(form.costRupees, costCodeTiers) })} data-testid="variant-cost-code-gen">
              {T.generateCostCode}
            </Button>
          </div>
        </Field>
      </div>
      {form.barcodeAliases.length > 0 ? (
        <div data-testid="previous-barcodes">
          <p className="text-sm font-medium">{T.previousBarcodes}</p>
          <p className="text-xs text-neutral-500">{T.previousNote}</p>
          <ul className="mt-1 space-y-1">
            {form.barcodeAliases.map((alias) => (
              <li key={alias} className="flex items-center justify-between text-sm">
                <span>{alias}</span>
                <Button size="sm" variant="ghost" onClick={() => set({ barcodeAliases: form.barcodeAliases.filter((entry) => entry !== alias) })}>
                  {T.remove}
                </Button>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
      <fieldset className="space-y-2">
        <legend className="text-sm font-medium">{T.discount}</legend>
        <label className="flex items-center gap-2 text-sm">
          <input type="radio" checked={form.useProductDiscount} onChange={() => set({ useProductDiscount: true })} /> {T.useProductDefault(productBadge)}
        </label>
        <label className="flex items-center gap-2 text-sm">
          <input type="radio" checked={!form.useProductDiscount} onChange={() => set({ useProductDiscount: false })} /> {T.customVariant}
        </label>
        {!form.useProductDiscount ? (
          <div className="flex flex-wrap items-center gap-2">
            {DISCOUNT_KINDS.filter((entry) => entry.kind !== null).map((entry) => (
              <Button key={entry.label} size="sm" variant={form.discountKind === entry.kind ? "default" : "outline"} title={entry.hint} onClick={() => set({ discountKind: entry.kind ?? "PERCENT" })}>
                {entry.label}
              </Button>
            ))}
            <Input
              aria-label={T.discountValue}
              className="w-28"
              inputMode="decimal"
              max={form.discountKind === "PERCENT" ? 100 : undefined}
              value={form.discountValue}
              onChange={(event) => set({ discountValue: event.target.value })}
            />
          </div>
        ) : null}
      </fieldset>
      <fieldset className="space-y-2">
        <legend className="text-sm font-medium">{T.gst}</legend>
        <label className="flex items-center gap-2 text-sm">
          <input type="radio" checked={form.useProductGst} onChange={() => set({ useProductGst: true })} /> {T.useProductDefault(T.gstDefault(product.gstRatePercent))}
        </label>
        <label className="flex items-center gap-2 text-sm">
          <input type="radio" checked={!form.useProductGst} onChange={() => set({ useProductGst: false })} /> {T.custom}
        </label>
        {!form.useProductGst ? (
          <div className="flex gap-1">
            {GST_SLABS.map((slab) => (
              <Button key={slab} size="sm" variant={form.gstRatePercent === slab ? "default" : "outline"} onClick={() => set({ gstRatePercent: slab })}>
                {slab}%
              </Button>
            ))}
          </div>
        ) : null}
        <p className="text-xs text-neutral-500">{T.resolvedGst(resolvedGst)}</p>
      </fieldset>
      <Preview preview={pricePreview(numberOrNull(form.sellRupees), kind, value)} />
      <InlineAlert warning={alert.warning} error={alert.error} />
      <DialogFooter>
        <Button disabled={busy} onClick={submit}>
          {T.saveVariant}
        </Button>
      </DialogFooter>
    </Shell>
  );
}

// ---------------------------------------------------------------------------

export function EditProductDialog({ product, onClose, onDone }: WriteProps & { product: ShopProduct }) {
  const [form, setForm] = useState<ProductForm>(() => productFormOf(product));
  const [busy, setBusy] = useState(false);
  const alert = useFormAlert();
  const set = (changes: Partial<ProductForm>) => setForm((current) => ({ ...current, ...changes }));
  const priced = product.variants.find((variant) => variant.sellPaise !== null && Number(variant.sellPaise) > 0);
  const submit = async () => {
    setBusy(true);
    try {
      await apiFetch(`/api/v1/shop/products/${encodeURIComponent(product.id)}`, { method: "PATCH", body: JSON.stringify(productEditBody(form)) });
      await onDone(E.productSaved(form.name.trim() || product.name));
    } catch (error) {
      alert.applyError(error, E.saveProductFailed);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Shell title={T.editProductTitle(product.name)} testId="edit-product-dialog" onClose={onClose}>
      <Field label={T.name} htmlFor="product-name">
        <Input id="product-name" value={form.name} onChange={(event) => set({ name: event.target.value })} />
      </Field>
      <Field label={T.brand} htmlFor="product-brand">
        <Input id="product-brand" value={form.brand} onChange={(event) => set({ brand: event.target.value })} />
      </Field>
      <Field label={T.description} htmlFor="product-description">
        <Textarea id="product-description" maxLength={500} value={form.description} onChange={(event) => set({ description: event.target.value })} />
      </Field>
      <div className="flex flex-wrap items-center gap-2">
        {DISCOUNT_KINDS.map((entry) => (
          <Button key={entry.label} size="sm" variant={form.discountKind === entry.kind ? "default" : "outline"} title={entry.hint} onClick={() => set({ discountKind: entry.kind })}>
            {entry.label}
          </Button>
        ))}
        {form.discountKind ? <Input aria-label={T.discountValue} className="w-28" inputMode="decimal" value={form.discountValue} onChange={(event) => set({ discountValue: event.target.value })} /> : null}
      </div>
      <div className="flex gap-1" role="group" aria-label={T.defaultGst}>
        <Button size="sm" variant={form.defaultGstRatePercent === null ? "default" : "outline"} onClick={() => set({ defaultGstRatePercent: null })}>
          {T.billDefault}
        </Button>
        {GST_SLABS.map((slab) => (
          <Button key={slab} size="sm" variant={form.defaultGstRatePercent === slab ? "default" : "outline"} onClick={() => set({ defaultGstRatePercent: slab })}>
            {slab}%
          </Button>
        ))}
      </div>
      {product.variants.length > 1 ? <p className="text-xs text-neutral-500">{T.variantsNote}</p> : null}
      <Preview preview={pricePreview(priced ? Number(priced.sellPaise) / 100 : null, form.discountKind, numberOrNull(form.discountValue))} />
      <InlineAlert warning={alert.warning} error={alert.error} />
      <DialogFooter>
        <Button disabled={busy || form.name.trim() === ""} onClick={submit}>
          {T.saveProduct}
        </Button>
      </DialogFooter>
    </Shell>
  );
}

// ---------------------------------------------------------------------------

export function DeleteDialog({
  title,
  body,
  onClose,
  onConfirm,
}: {
  title: string;
  body: string;
  onClose: () => void;
  onConfirm: () => void;
}) {
  return (
    <Shell title={title} description={body} testId="delete-dialog" onClose={onClose}>
      <DialogFooter>
        <Button variant="outline" onClick={onClose}>
          {T.cancel}
        </Button>
        <Button variant="destructive" onClick={onConfirm}>
          {T.deleteConfirm}
        </Button>
      </DialogFooter>
    </Shell>
  );
}

export function AddCategoryDialog({ onClose, onDone }: WriteProps) {
  const [label, setLabel] = useState("");
  const [busy, setBusy] = useState(false);
  const alert = useFormAlert();
  const trimmed = label.trim();
  const submit = async () => {
    setBusy(true);
    try {
      await apiFetch("/api/v1/shop/categories", { method: "POST", body: JSON.stringify({ label: trimmed }) });
      await onDone(E.categoryAdded(trimmed));
    } catch (error) {
      alert.applyError(error, E.addCategoryFailed);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Shell title={T.addCategory} testId="add-category-dialog" onClose={onClose}>
      <Field label={T.categoryName} htmlFor="category-name">
        <Input id="category-name" value={label} onChange={(event) => setLabel(event.target.value)} />
      </Field>
      <InlineAlert warning={alert.warning} error={alert.error} />
      <DialogFooter>
        <Button disabled={busy || trimmed.length < 2} onClick={submit}>
          {T.add}
        </Button>
      </DialogFooter>
    </Shell>
  );
}

// ---------------------------------------------------------------------------

export function HistoryDialog({ product, variant, onClose }: { product: ShopProduct; variant: ShopVariant; onClose: () => void }) {
  const history = useQuery({
    queryKey: ["inventory-history", variant.id],
    queryFn: () => apiFetch<VariantHistory>(`/api/v1/shop/inventory/${encodeURIComponent(variant.id)}/history`),
    ...LOCALLY_ANSWERED,
  });
  const [tab, setTab] = useState<"pending" | "received">("pending");
  const data = history.data;
  const facts = data ? historyFacts(data) : null;
  return (
    <Shell title={`${H.title} — ${variantTitle(variant, product)}`} testId="history-dialog" onClose={onClose}>
      {history.isPending ? null : history.isError || !data || !facts ? (
        <p role="alert" className="text-sm text-red-600">
          {H.loadFailed}
        </p>
      ) : (
        <div className="space-y-4 text-sm">
          <dl className="grid grid-cols-2 gap-1">
            {facts.rows.map((row) => (
              <div key={row.label} className="contents">
                <dt className="text-neutral-500">{row.label}</dt>
                <dd>{row.value}</dd>
              </div>
            ))}
          </dl>
          <section>
            <h3 className="font-medium">{H.shelfBarcodes}</h3>
            {typeof facts.shelf === "string" ? (
              <p className="text-neutral-500">{facts.shelf}</p>
            ) : (
              <dl className="grid grid-cols-2 gap-1">
                {facts.shelf.map((row) => (
                  <div key={row.label} className="contents">
                    <dt className="text-neutral-500">{row.label}</dt>
                    <dd>{row.value}</dd>
                  </div>
                ))}
              </dl>
            )}
          </section>
          {data.receiveLabels.enabled ? (
            <section data-testid="receive-stickers">
              <h3 className="font-medium">
                {H.receiveStickers} <span className="text-xs">{H.pendingBadge(data.receiveLabels.counts.pending)}</span>{" "}
                <span className="text-xs">{H.receivedBadge(data.receiveLabels.counts.received)}</span>
              </h3>
              <div className="mt-1 flex gap-1">
                <Button size="sm" variant={tab === "pending" ? "default" : "outline"} onClick={() => setTab("pending")}>
                  {H.pendingTab(data.receiveLabels.pendingBarcodes.length)}
                </Button>
                <Button size="sm" variant={tab === "received" ? "default" : "outline"} onClick={() => setTab("received")}>
                  {H.receivedTab(data.receiveLabels.receivedBarcodes.length)}
                </Button>
              </div>
              <ul className="mt-1 space-y-1">
                {tab === "pending"
                  ? data.receiveLabels.pendingBarcodes.length === 0
                    ? [<li key="none">{H.noPending}</li>]
                    : data.receiveLabels.pendingBarcodes.map((entry) => (
                        <li key={entry.barcode}>
                          {entry.barcode} <span className="text-xs text-neutral-500">{H.pendingLine(entry.batchCode, historyTime(entry.printedAt))}</span>
                        </li>
                      ))
                  : data.receiveLabels.receivedBarcodes.length === 0
                    ? [<li key="none">{H.noReceived}</li>]
                    : data.receiveLabels.receivedBarcodes.map((entry) => (
                        <li key={entry.barcode}>
                          {entry.barcode}{" "}
                          <span className="text-xs text-neutral-500">{H.receivedLine(entry.batchCode, historyTime(entry.receivedAt), entry.receivedByName)}</span>
                        </li>
                      ))}
              </ul>
              <h3 className="mt-2 font-medium">{H.printBatches}</h3>
              {data.receiveLabels.batches.length === 0 ? <p className="text-xs text-neutral-500">{H.noPrintBatches}</p> : null}
              <ul className="space-y-1">
                {data.receiveLabels.batches.map((batch) => (
                  <li key={batch.id}>
                    {H.batchTitle(batch.batchCode, batch.id, historyTime(batch.createdAt), batch.createdBy)}
                    <span className="block text-xs text-neutral-500">{H.batchCounts(batch.pending, batch.received, batch.printed)}</span>
                  </li>
                ))}
              </ul>
            </section>
          ) : null}
          <section>
            <h3 className="font-medium">{H.stockMovements}</h3>
            {data.stockMovements.length === 0 ? <p className="text-xs text-neutral-500">{H.noStockMovements}</p> : null}
            <ul className="space-y-1">
              {data.stockMovements.map((movement) => (
                <li key={movement.id}>
                  {movementKindText(movement.kind)} +{movement.qtyPcs} {movement.barcode ?? ""}{" "}
                  <span className="text-xs text-neutral-500">
                    {historyTime(movement.createdAt)}
                    {movement.actorName ? ` · ${movement.actorName}` : ""}
                  </span>
                </li>
              ))}
            </ul>
          </section>
        </div>
      )}
    </Shell>
  );
}

// ---------------------------------------------------------------------------

interface Batch {
  id: string;
  batchCode: string;
  printed: number;
  received: number;
  pending: number;
  currentStock: number | null;
}

interface Unit {
  id: string;
  barcode: string;
  status: string;
  staffName: string | null;
  receivedByName: string | null;
}

function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export function ReceivingDialog({ product, variant, onClose, onChanged }: { product: ShopProduct; variant: ShopVariant; onClose: () => void; onChanged: () => void }) {
  const orgName = useAuthStore((state) => state.activeOrganizationName);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const [count, setCount] = useState(String(DEFAULT_RECEIVING_LABELS));
  const [message, setMessage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [units, setUnits] = useState<{ batchId: string; status: string; units: Unit[] } | null>(null);
  const batches = useQuery({
    queryKey: ["receiving-batches", variant.id],
    queryFn: () => apiFetch<{ batches: Batch[] }>(`/api/v1/wholesale/inventory/barcodes/batches?inventoryItemId=${encodeURIComponent(variant.id)}`),
  });
  const print = (codes: readonly string[], batchCode: string | null) =>
    printReceivingCartonLabels(receivingCartons(codes, variant, product.name, batchCode, new Date()), orgName ?? null, orgSettings);

  const generate = async () => {
    setError(null);
    setMessage(null);
    const parsed = receivingLabelCount(count);
    if (!parsed.ok) return setError(parsed.error);
    if (parsed.needsConfirm && !window.confirm(R.confirmMany(parsed.count))) return;
    setBusy(true);
    try {
      const answer = await apiFetch<{ barcodes: string[]; batch: { batchCode: string }; counts: { printed: number }; currentStock: number }>(
        "/api/v1/wholesale/inventory/barcodes/generate",
        { method: "POST", body: JSON.stringify({ inventoryItemId: variant.id, quantity: parsed.count }) },
      );
      await batches.refetch();
      onChanged();
      try {
        await print(answer.barcodes, answer.batch.batchCode);
        setMessage(R.created(answer.batch.batchCode, answer.counts.printed, answer.currentStock));
      } catch {
        setError(R.printFailed(answer.batch.batchCode, answer.counts.printed, answer.currentStock));
      }
    } catch (failure) {
      setError(errorText(failure, R.createFailed));
    } finally {
      setBusy(false);
    }
  };
  const reprint = async (batch: Batch) => {
    setError(null);
    try {
      const answer = await apiFetch<{ barcodes: string[]; currentStock: number | null }>(`/api/v1/wholesale/inventory/barcodes/batches/${encodeURIComponent(batch.id)}/reprint`, {
        method: "POST",
        body: "{}",
      });
      await print(answer.barcodes, batch.batchCode);
      setMessage(R.reprinted(answer.barcodes.length, answer.currentStock ?? null));
    } catch {
      setError(R.reprintFailed);
    }
  };
  const showUnits = async (batch: Batch, status: "RECEIVED" | "PRINTED") => {
    try {
      const answer = await apiFetch<{ units: Unit[] }>(`/api/v1/wholesale/inventory/barcodes/batches/${encodeURIComponent(batch.id)}?status=${status}`);
      setUnits({ batchId: batch.id, status, units: answer.units });
    } catch (failure) {
      setError(errorText(failure, R.batchesFailed));
    }
  };
  const cancel = async (unit: Unit) => {
    try {
      await apiFetch("/api/v1/wholesale/inventory/barcodes/cancel", { method: "POST", body: JSON.stringify({ barcode: unit.barcode }) });
      setMessage(R.cancelled(unit.barcode));
      await batches.refetch();
      onChanged();
      if (units) setUnits({ ...units, units: units.units.filter((entry) => entry.id !== unit.id) });
    } catch {
      setError(R.cancelFailed);
    }
  };

  return (
    <Shell title={`${R.title} — ${variantTitle(variant, product)}`} description={R.note} testId="receiving-dialog" onClose={onClose}>
      <div className="flex items-end gap-2">
        <Field label={R.howMany} htmlFor="receiving-count">
          <Input id="receiving-count" inputMode="numeric" value={count} onChange={(event) => setCount(event.target.value)} />
        </Field>
        <Button disabled={busy} onClick={generate}>
          {T.print}
        </Button>
      </div>
      {message ? (
        <p role="status" className="text-sm text-emerald-700" data-testid="receiving-result">
          {message}
        </p>
      ) : null}
      {error ? (
        <p role="alert" className="text-sm text-red-600">
          {error}
        </p>
      ) : null}
      {batches.isError ? (
        <p role="alert" className="text-sm text-red-600">
          {errorText(batches.error, R.batchesFailed)}
        </p>
      ) : batches.data && batches.data.batches.length === 0 ? (
        <p className="text-sm text-neutral-500">{R.noBatches}</p>
      ) : (
        <ul className="space-y-2" data-testid="receiving-batches">
          {(batches.data?.batches ?? []).map((batch) => (
            <li key={batch.id} className="text-sm">
              <span className="font-medium">{batch.batchCode}</span> {R.batchLine(batch.printed, batch.received, batch.pending, batch.currentStock)}
              <span className="ml-2 inline-flex gap-1">
                <Button size="sm" variant="outline" onClick={() => reprint(batch)}>
                  {R.reprint}
                </Button>
                <Button size="sm" variant="outline" onClick={() => showUnits(batch, "RECEIVED")}>
                  {R.scanned}
                </Button>
                <Button size="sm" variant="outline" onClick={() => showUnits(batch, "PRINTED")}>
                  {R.pending}
                </Button>
              </span>
              {units?.batchId === batch.id ? (
                <ul className="mt-1 pl-4">
                  {units.units.map((unit) => (
                    <li key={unit.id}>
                      {R.unitLine(unit.barcode, unit.status, unit.receivedByName ?? unit.staffName)}
                      {unit.status === "PRINTED" ? (
                        <Button size="sm" variant="ghost" onClick={() => cancel(unit)}>
                          {R.cancel}
                        </Button>
                      ) : null}
                    </li>
                  ))}
                </ul>
              ) : null}
            </li>
          ))}
        </ul>
      )}
    </Shell>
  );
}

// ---------------------------------------------------------------------------

export function LabelDialog({ product, variant, onClose, onDone }: WriteProps & { product: ShopProduct; variant: ShopVariant }) {
  const [busy, setBusy] = useState(false);
  const alert = useFormAlert();
  const name = variantTitle(variant, product);
  const generate = async () => {
    setBusy(true);
    try {
      await apiFetch("/api/v1/shop/inventory", { method: "PATCH", body: JSON.stringify({ itemId: variant.id, generateBarcode: true }) });
      await onDone(T.barcodeGenerated(name));
    } catch (error) {
      alert.applyError(error, E.generateBarcodeFailed);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Shell title={T.labelTitle} testId="label-dialog" onClose={onClose}>
      {variant.barcode ? (
        <SingleItemLabel product={product} variant={variant} />
      ) : (
        <>
          <p className="text-sm">{T.noBarcode}</p>
          <InlineAlert warning={alert.warning} error={alert.error} />
          <DialogFooter>
            <Button disabled={busy} onClick={generate}>
              {T.generateBarcode}
            </Button>
          </DialogFooter>
        </>
      )}
    </Shell>
  );
}
