// What the inventory page's dialogs send: the stepper's next quantity, the
// add-sizes, variant and product bodies, and the price preview of the forms.
import { catalogLineDiscountRupees } from "@/lib/billing/catalog-discounts";
import { UNLIMITED_STOCK } from "@/lib/billing/cart";
import { isStandardSize } from "@/lib/invoices/item-texts";
import { formatRupees, paiseToPlainRupees } from "@/lib/money/money";
import { shopBarcodeForStorage } from "@/lib/printing/barcode-values";

import type { DiscountKind, ShopProduct, ShopVariant } from "./shop-products";

export const INVENTORY_EDIT_TEXTS = {
  enterOneSize: "Enter at least one size",
  addedVariants: (count: number, name: string) => `Added ${count} variant${count === 1 ? "" : "s"} to ${name}`,
  stocked: "—",
  listPrice: "List price (per unit)",
  productDiscount: (kind: DiscountKind, value: number) => (kind === "PERCENT" ? `Product discount (${value}%)` : "Product discount (per unit)"),
  reduction: (amount: string) => `− ${amount}`,
  priceAfter: "Price after discount",
  enterPrice: "Enter sell price above to see price after discount.",
  unlimited: "Unlimited",
  updateStockFailed: "Could not update stock",
  addSizesFailed: "Could not add sizes",
  saveProductFailed: "Could not save the product",
  saveVariantFailed: "Could not save the variant",
  deleteVariantFailed: "Could not delete the variant",
  deleteProductFailed: "Could not delete the product",
  addCategoryFailed: "Could not add the category",
  generateBarcodeFailed: "Could not generate a barcode",
  deleteVariantTitle: (name: string) => `Delete ${name}?`,
  deleteVariantBody: "This removes only this size. Past sales stay on record.",
  deleteProductTitle: (name: string) => `Delete ${name}?`,
  deleteProductBody: (count: number) => `This removes the product and all ${count} of its variants. Past sales stay on record.`,
  categoryAdded: (label: string) => `Category "${label}" added`,
  variantSaved: (product: string, variant: string) => (variant === product ? `Variant saved — ${product}` : `Variant saved — ${product} · ${variant}`),
  productSaved: (name: string) => `Product saved — ${name}`,
} as const;

export const GST_SLABS = [0, 5, 12, 18, 28] as const;

// ---------------------------------------------------------------------------
// Stepper

export function isUnlimitedVariant(variant: Pick<ShopVariant, "quantity" | "isUnlimited">): boolean {
  return variant.isUnlimited === true || variant.quantity >= UNLIMITED_STOCK;
}

/** The absolute quantity one press sends: one more or one less, never below 0. */
export function steppedQuantity(current: number, delta: 1 | -1): number {
  return Math.max(0, Math.floor(current) + delta);
}

// ---------------------------------------------------------------------------
// Add sizes

export { isStandardSize };

export function splitSizeValues(text: string): string[] {
  return text
    .split(/[,\n\r]+/)
    .map((value) => value.trim())
    .filter((value) => value !== "");
}

export interface AddSizesForm {
  values: string;
  color: string;
  supplierName: string;
  batchNo: string;
  quantity: string;
  reorderLevel: string;
  sellRupees: string;
  costRupees: string;
}

function blankToNull(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? null : trimmed;
}

function numberOrNullText(text: string | null | undefined): number | null {
  const trimmed = (text ?? "").trim();
  if (trimmed === "") return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

function numberOrZero(text: string | null | undefined): number {
  return numberOrNullText(text) ?? 0;
}

export type AddSizesResult = { ok: true; body: { variants: Record<string, unknown>[] } } | { ok: false; error: string };

export function addSizesBody(form: AddSizesForm, axis: string | null): AddSizesResult {
  const values = splitSizeValues(form.values);
  if (values.length === 0) return { ok: false, error: INVENTORY_EDIT_TEXTS.enterOneSize };
  const reorder = numberOrNullText(form.reorderLevel);
  const variants = values.map((value) => {
    const named = axis === "size" && !isStandardSize(value) ? { variantLabel: value } : { size: value };
    return {
      ...named,
      color: blankToNull(form.color),
      supplierName: blankToNull(form.supplierName),
      batchNo: blankToNull(form.batchNo),
      quantity: numberOrZero(form.quantity),
      ...(reorder === null ? {} : { reorderLevel: reorder }),
      sellRupees: numberOrNullText(form.sellRupees),
      costRupees: numberOrNullText(form.costRupees),
    };
  });
  return { ok: true, body: { variants } };
}

export function stockedSummary(variants: readonly ShopVariant[]): string {
  return variants.map((variant) => variant.variantLabel?.trim() || variant.size?.trim() || INVENTORY_EDIT_TEXTS.stocked).join(", ");
}

// ---------------------------------------------------------------------------
// Variant edit

export interface VariantForm {
  size: string;
  color: string;
  barcode: string;
  barcodeAliases: string[];
  sku: string;
  quantity: string;
  reorderLevel: string;
  sellRupees: string;
  costRupees: string;
  costCodeLetter: string;
  useProductDiscount: boolean;
  discountKind: DiscountKind;
  discountValue: string;
  useProductGst: boolean;
  gstRatePercent: number;
}

function rupeesText(paise: string | null): string {
  return paise === null || paise === "" ? "" : paiseToPlainRupees(paise);
}

export function variantFormOf(variant: ShopVariant): VariantForm {
  return {
    size: variant.size ?? "",
    color: variant.color ?? "",
    barcode: variant.barcode ?? "",
    barcodeAliases: [...(variant.barcodeAliases ?? [])],
    sku: variant.sku ?? "",
    quantity: String(variant.quantity),
    reorderLevel: String(variant.reorderLevel ?? 0),
    sellRupees: rupeesText(variant.sellPaise),
    costRupees: rupeesText(variant.costPaise),
    costCodeLetter: variant.costCodeLetter ?? "",
    useProductDiscount: !variant.discountKind,
    discountKind: variant.discountKind ?? "PERCENT",
    discountValue: variant.discountValue === null || variant.discountValue === undefined ? "" : String(variant.discountValue),
    useProductGst: variant.gstRatePercent === null || variant.gstRatePercent === undefined,
    gstRatePercent: variant.gstRatePercent ?? 18,
  };
}

/**
 * The body of "Save variant". The quantity goes only when the stock field was
 * changed: a price edit saved after a sale elsewhere would otherwise put the
 * sold pieces back.
 */
export function variantEditBody(itemId: string, form: VariantForm, initial: VariantForm): Record<string, unknown> {
  const body: Record<string, unknown> = {
    itemId,
    size: blankToNull(form.size),
    color: blankToNull(form.color),
    barcode: blankToNull(shopBarcodeForStorage(form.barcode)),
    barcodeAliases: form.barcodeAliases,
    sku: blankToNull(form.sku),
    reorderLevel: numberOrZero(form.reorderLevel),
    sellRupees: numberOrNullText(form.sellRupees),
    costRupees: numberOrNullText(form.costRupees),
    costCodeLetter: blankToNull(form.costCodeLetter),
    useProductDiscount: form.useProductDiscount,
    useProductGst: form.useProductGst,
  };
  if (form.quantity.trim() !== initial.quantity.trim()) body.quantity = numberOrZero(form.quantity);
  if (!form.useProductDiscount) {
    body.discountKind = form.discountKind;
    body.discountValue = numberOrNullText(form.discountValue);
  }
  if (!form.useProductGst) body.gstRatePercent = form.gstRatePercent;
  return body;
}

// ---------------------------------------------------------------------------
// Product edit

export interface ProductForm {
  name: string;
  brand: string;
  description: string;
  categoryKey: string;
  subCategoryKey: string;
  discountKind: DiscountKind | null;
  discountValue: string;
  defaultGstRatePercent: number | null;
}

export function productFormOf(product: ShopProduct): ProductForm {
  return {
    name: product.name,
    brand: product.brand ?? "",
    description: product.description ?? "",
    categoryKey: product.categoryKey ?? "",
    subCategoryKey: product.subCategoryKey ?? "",
    discountKind: product.discountKind,
    discountValue: product.discountValue === null ? "" : String(product.discountValue),
    defaultGstRatePercent: product.gstRatePercent,
  };
}

export function productEditBody(form: ProductForm): Record<string, unknown> {
  return {
    name: form.name.trim(),
    brand: blankToNull(form.brand),
    description: blankToNull(form.description),
    categoryKey: blankToNull(form.categoryKey),
    subCategoryKey: blankToNull(form.subCategoryKey),
    discountKind: form.discountKind,
    discountValue: form.discountKind === null ? null : numberOrNullText(form.discountValue),
    defaultGstRatePercent: form.defaultGstRatePercent,
    applyCatalogToInheritingVariants: true,
  };
}

// ---------------------------------------------------------------------------
// Price preview

export type PricePreview =
  | { kind: "empty"; text: string }
  | { kind: "preview"; lines: Array<{ label: string; value: string }> };

export function pricePreview(priceRupees: number | null, kind: DiscountKind | null, value: number | null): PricePreview {
  if (priceRupees === null || !(priceRupees > 0)) return { kind: "empty", text: INVENTORY_EDIT_TEXTS.enterPrice };
  const reduction = kind ? catalogLineDiscountRupees(1, priceRupees, kind, value ?? 0) : 0;
  const lines: Array<{ label: string; value: string }> = [{ label: INVENTORY_EDIT_TEXTS.listPrice, value: formatRupees(priceRupees) }];
  if (kind && reduction > 0) {
    lines.push({ label: INVENTORY_EDIT_TEXTS.productDiscount(kind, value ?? 0), value: INVENTORY_EDIT_TEXTS.reduction(formatRupees(reduction)) });
  }
  lines.push({ label: INVENTORY_EDIT_TEXTS.priceAfter, value: formatRupees(Math.max(0, priceRupees - reduction)) });
  return { kind: "preview", lines };
}
