// The answers of the counter's catalogue routes, which this device's local API
// answers as well as the server: the caller gets the same value whichever of
// the two answered. The stub server (a test double) answers them too and
// compiles this module: keep it free of browser and Node APIs and of path
// aliases.
import { z } from "zod";

export const LOCAL_ROUTE_PATHS = {
  inventory: "/api/v1/shop/inventory",
  barcodeLookup: "/api/v1/shop/inventory/lookup",
  pickerProducts: "/api/v1/shop/picker/products",
  pickerProductVariants: (productId: string) => `/api/v1/shop/picker/products/${encodeURIComponent(productId)}/variants`,
  pickerVariant: (itemId: string) => `/api/v1/shop/picker/variants/${encodeURIComponent(itemId)}`,
  categories: "/api/v1/shop/categories",
  billingStaff: "/api/v1/shop/billing-staff",
  customerLookup: "/api/v1/shop/customers/lookup",
} as const;

/** Whole paise as text: a price never travels as a float. */
const paiseText = z.string().regex(/^-?\d+$/);

/**
 * One catalogue item as the counter reads it. Prices are paise texts on both
 * sides; the rest of the stored record travels along for the bill's line.
 */
export const billingItemSchema = z.looseObject({
  id: z.string().min(1),
  name: z.string(),
  barcode: z.string().nullable().optional(),
  productId: z.string().nullable().optional(),
  sellPaise: paiseText.nullable(),
  costPaise: paiseText.nullable().optional(),
  quantity: z.number().optional(),
});
export type BillingItem = z.infer<typeof billingItemSchema>;

/** An item's paise figure as the counter's answers carry it: text, or null. */
export function paiseTextOf(value: unknown): string | null {
  if (typeof value === "bigint") return value.toString();
  if (typeof value === "number" && Number.isFinite(value)) return String(Math.round(value));
  if (typeof value === "string" && /^-?\d+$/.test(value.trim())) return value.trim();
  return null;
}

/** A stored or server item in the counter's item shape. */
export function toBillingItem<Item extends object>(
  item: Item,
): Omit<Item, "sellPaise" | "costPaise"> & { sellPaise: string | null; costPaise: string | null } {
  const prices = item as { sellPaise?: unknown; costPaise?: unknown };
  return { ...item, sellPaise: paiseTextOf(prices.sellPaise), costPaise: paiseTextOf(prices.costPaise) };
}

/**
 * GET inventory?for=billing: the branch's whole catalogue in the counter's
 * order. An envelope answer: callers read it with `apiFetchEnvelope`.
 */
export const billingInventoryAnswerSchema = z.object({
  data: z.array(billingItemSchema),
  meta: z.object({ totalCount: z.number().int().min(0), searchMode: z.boolean() }),
});
export type BillingInventoryAnswer = z.infer<typeof billingInventoryAnswerSchema>;

/** GET inventory?q=: the items a typed name, code or price finds, a page at a time. An envelope answer. */
export const inventorySearchAnswerSchema = z.object({
  data: z.array(billingItemSchema),
  meta: z.object({ nextCursor: z.string().nullable(), hasMore: z.boolean() }),
});
export type InventorySearchAnswer = z.infer<typeof inventorySearchAnswerSchema>;

/** GET inventory?for=billing&productId=: the product's variants (the envelope's data). */
export const productBillingVariantsSchema = z.array(billingItemSchema);

/** GET inventory/lookup?barcode=: the item itself (the envelope's data). */
export const barcodeLookupAnswerSchema = billingItemSchema;

/** GET picker/products: one cursor page of products. */
export const pickerProductsPageSchema = z.object({
  items: z.array(
    z.object({
      id: z.string().min(1),
      name: z.string(),
      brand: z.string().nullable(),
      variantCount: z.number().int().min(1),
      hasVariants: z.boolean(),
    }),
  ),
  nextCursor: z.string().nullable(),
  hasMore: z.boolean(),
});
export type PickerProductsPage = z.infer<typeof pickerProductsPageSchema>;

/** GET picker/products/<id>/variants: the product's variants. */
export const pickerProductVariantsSchema = z.array(billingItemSchema);

/** GET picker/variants/<id>: one picker row again by its item. */
export const pickerVariantAnswerSchema = z.object({
  productId: z.string().nullable(),
  variant: billingItemSchema,
});

/** GET categories: the catalogue's categories with their subcategories. */
export const catalogCategoriesAnswerSchema = z.object({
  categories: z.array(
    z.looseObject({
      key: z.string().min(1),
      label: z.string(),
      subcategories: z.array(z.looseObject({ key: z.string(), label: z.string() })),
    }),
  ),
});

/** GET billing-staff: the active staff a bill may name. */
export const billingStaffAnswerSchema = z.array(
  z.object({ id: z.string().min(1), name: z.string(), roleTitle: z.string() }),
);
export type BillingStaffOption = z.infer<typeof billingStaffAnswerSchema>[number];

/** GET customers/lookup?phone=: the customer with that mobile number, or null. */
export const customerLookupAnswerSchema = z
  .object({
    id: z.string().min(1),
    name: z.string(),
    phone: z.string().nullable(),
    gstin: z.string().nullable(),
    lastBillingAddress: z.string().nullable(),
  })
  .nullable();
