// Catalogue products and their variants. A product is a record of its own;
// each variant is an inventory item of a branch that names the product by
// productId and carries a copy of its name, brand and category keys (what the
// inventory list and the sync pull show). Routes here: creating a product
// with all its variants, the similar-name check, and the next number of an
// automatic part prefix. Reading, changing and removing products belong to
// the stock list and are added beside these.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import { parseStaffAccess } from "../../../web/lib/access/staff-access.js";
import type { StubBranch, StubItem, StubProduct } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { ACCESS_TEXTS } from "../access.js";
import { optionalPaiseOf } from "../paise.js";
import { markItemChanged } from "./sync.js";

export const PRODUCT_TEXTS = {
  blankVariant: "Each variant needs a name, size, colour, price or code",
  noVariants: "Add at least one variant",
  barcodeTwice: (code: string) => `Barcode ${code} is used by more than one variant`,
  barcodeTaken: (code: string, name: string) => `Barcode ${code} is already used by ${name}`,
  sequenceFull: (stem: string) => `No automatic part numbers are left for ${stem}`,
  nameRequired: "Product name is required",
  notAllowed: "Not allowed to manage inventory",
} as const;

/** Items sold without counting stock are stored with this many. */
const UNLIMITED_STOCK = 9999;
const MAX_VARIANTS = 500;
const SEQUENCE_MAX = 99;
const AUTO_STEM = /^[A-Z]{2,6}$/;
const SIMILAR_LIMIT = 10;
const SUMMARY_LIMIT = 6;

const money = z.number().finite().min(0).nullable().optional();
const text = z.string().trim().nullable().optional();

const variantSchema = z.object({
  size: text,
  variantLabel: text,
  color: text,
  barcode: text,
  sku: text,
  quantity: z.number().finite().min(0).optional(),
  attributes: z.record(z.string(), z.string()).optional(),
  reorderLevel: z.number().finite().min(0).optional(),
  sellRupees: money,
  costRupees: money,
  costCodeLetter: text,
  expiryDate: text,
  discountKind: z.enum(["PERCENT", "FIXED"]).nullable().optional(),
  discountValue: z.number().finite().min(0).nullable().optional(),
});

const productCreateSchema = z.object({
  name: z.string().trim().min(1, PRODUCT_TEXTS.nameRequired).max(200),
  itemKind: z.enum(["PRODUCT", "SERVICE", "MENU_ITEM"]).optional(),
  description: z.string().max(500).nullable().optional(),
  brand: text,
  categoryKey: text,
  subCategoryKey: text,
  supplierName: text,
  batchNo: text,
  hsnSac: text,
  notes: text,
  unit: text,
  hasVariants: z.boolean().optional(),
  variantAxis: text,
  defaultSellRupees: money,
  defaultCostRupees: money,
  defaultReorderLevel: z.number().finite().min(0).optional(),
  discountKind: z.enum(["PERCENT", "FIXED"]).nullable().optional(),
  discountValue: z.number().finite().min(0).nullable().optional(),
  defaultGstRatePercent: z.number().finite().min(0).max(100).nullable().optional(),
  autoBarcode: z.boolean().optional(),
  autoSku: z.boolean().optional(),
  attributes: z.record(z.string(), z.string()).optional(),
  variants: z.array(variantSchema).max(MAX_VARIANTS),
});

type VariantInput = z.infer<typeof variantSchema>;

function blank(value: string | null | undefined): boolean {
  return value === null || value === undefined || value.trim() === "";
}

/** A variant with nothing that tells it apart from another. */
function isBlankVariant(variant: VariantInput): boolean {
  return (
    [variant.size, variant.variantLabel, variant.color, variant.barcode, variant.sku, variant.attributes?.partNumber].every(blank) &&
    (variant.sellRupees ?? null) === null &&
    (variant.costRupees ?? null) === null
  );
}

/** Managing inventory: a role that holds the right, or a cashier whose staff profile grants it. */
export function mayManageInventory(context: RouteContext): boolean {
  const { membership, organization } = scopeOf(context);
  if (rolesHolding("shop.inventory.manage").includes(membership.role)) return true;
  if (rolesHolding("wholesale.inventory.manage").includes(membership.role)) return true;
  if (membership.role !== "CASHIER" || !membership.linkedStaffId) return false;
  const staff = context.state.data.staff.find(
    (candidate) => candidate.id === membership.linkedStaffId && candidate.organizationId === organization.id,
  );
  return staff?.status === "ACTIVE" && parseStaffAccess(staff.access).canManageInventory;
}

/** The branch new variants go to: the one in the headers, else the organisation's default. */
export function targetBranch(context: RouteContext): StubBranch {
  const { branch, organization } = scopeOf(context);
  if (branch && branch !== "all") return branch;
  const branches = context.state.data.branches.filter((candidate) => candidate.organizationId === organization.id);
  const fallback = branches.find((candidate) => candidate.isDefault) ?? branches[0];
  if (!fallback) throw new ApiFailure(400, "INVALID_BRANCH", ACCESS_TEXTS.branchUnavailable);
  return fallback;
}

function organizationItems(state: StubState, organizationId: string): StubItem[] {
  return state.data.items.filter((item) => item.organizationId === organizationId);
}

/** Sequence numbers of a stem already given to parts of the organisation. */
function usedSequences(state: StubState, organizationId: string, stem: string): Set<number> {
  const pattern = new RegExp(`^${stem}(\\d{2})$`);
  const used = new Set<number>();
  for (const item of organizationItems(state, organizationId)) {
    const match = pattern.exec(item.attributes?.partNumber ?? "");
    if (match) used.add(Number(match[1]));
  }
  return used;
}

/** The next free number after the highest used, or null past 99. */
export function nextSequence(used: ReadonlySet<number>): number | null {
  const next = used.size === 0 ? 1 : Math.max(...used) + 1;
  return next > SEQUENCE_MAX ? null : next;
}

function sequencePart(stem: string, sequence: number): string {
  return `${stem}${String(sequence).padStart(2, "0")}`;
}

function ean13(first12: string): string {
  let sum = 0;
  for (let index = 0; index < 12; index += 1) sum += Number(first12.charAt(index)) * (index % 2 === 0 ? 1 : 3);
  return `${first12}${(10 - (sum % 10)) % 10}`;
}

/** A store-internal EAN-13 ("2" prefix) not yet used by the organisation. */
export function generatedBarcode(taken: Set<string>): string {
  for (let serial = taken.size + 1; ; serial += 1) {
    const code = ean13(`2${String(serial).padStart(11, "0")}`);
    if (!taken.has(code)) return code;
  }
}

function generatedSku(taken: Set<string>): string {
  for (let serial = taken.size + 1; ; serial += 1) {
    const sku = `SKU-${String(serial).padStart(5, "0")}`;
    if (!taken.has(sku)) return sku;
  }
}

function comparableName(name: string): string {
  return name.toLowerCase().replace(/[^a-z0-9]+/g, " ").trim();
}

function isSimilarName(left: string, right: string): boolean {
  const a = comparableName(left);
  const b = comparableName(right);
  return a !== "" && b !== "" && (a === b || a.includes(b) || b.includes(a));
}

function variantName(item: StubItem): string {
  return item.variantLabel || item.size || item.color || item.name;
}

export const productRoutes: Route[] = [
  {
    method: "POST",
    path: "/api/v1/shop/products",
    access: "organization",
    handle: (context) => {
      if (!mayManageInventory(context)) throw new ApiFailure(403, "FORBIDDEN", PRODUCT_TEXTS.notAllowed);
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const body = parseBody(productCreateSchema, request.body);
      const hasVariants = body.hasVariants ?? body.variants.length > 1;
      if (body.variants.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", PRODUCT_TEXTS.noVariants);
      if (hasVariants && body.variants.some(isBlankVariant)) throw new ApiFailure(400, "VALIDATION_ERROR", PRODUCT_TEXTS.blankVariant);

      const itemKind = body.itemKind ?? "PRODUCT";
      const nonStock = itemKind !== "PRODUCT";
      const attributes = { ...(body.attributes ?? {}) };
      const stem = (attributes.partNumber ?? "").trim().toUpperCase();
      const automatic = body.autoSku === false && AUTO_STEM.test(stem);

      // Variants without a part of their own take the stem's next numbers, in order.
      const parts = body.variants.map((variant) => variant.attributes?.partNumber?.trim() ?? "");
      if (automatic) {
        const used = usedSequences(state, organization.id, stem);
        for (let index = 0; index < parts.length; index += 1) {
          if (parts[index] !== "" && parts[index] !== stem) continue;
          const next = nextSequence(used);
          if (next === null) throw new ApiFailure(400, "VALIDATION_ERROR", PRODUCT_TEXTS.sequenceFull(stem));
          used.add(next);
          parts[index] = sequencePart(stem, next);
        }
      }

      const existing = organizationItems(state, organization.id);
      const takenBarcodes = new Set(existing.map((item) => item.barcode));
      const takenSkus = new Set(existing.map((item) => item.sku));
      const sentBarcodes = new Set<string>();
      const barcodes = body.variants.map((variant, index) => {
        const code = automatic && parts[index] !== (variant.attributes?.partNumber ?? "") ? parts[index] : (variant.barcode ?? "").trim();
        if (code === "") return null;
        if (sentBarcodes.has(code)) throw new ApiFailure(400, "VALIDATION_ERROR", PRODUCT_TEXTS.barcodeTwice(code));
        sentBarcodes.add(code);
        const owner = existing.find((item) => item.barcode === code);
        if (owner) throw new ApiFailure(409, "CONFLICT", PRODUCT_TEXTS.barcodeTaken(code, owner.productName ?? owner.name));
        return code;
      });

      const branch = targetBranch(context);
      const product: StubProduct = {
        id: randomUUID(),
        organizationId: organization.id,
        name: body.name,
        itemKind,
        brand: body.brand ?? null,
        categoryKey: body.categoryKey ?? null,
        subCategoryKey: body.subCategoryKey ?? null,
        description: body.description ?? null,
        supplierName: body.supplierName ?? null,
        batchNo: body.batchNo ?? null,
        hsnSac: body.hsnSac ?? null,
        unit: body.unit || "pcs",
        hasVariants,
        variantAxis: body.variantAxis ?? null,
        defaultSellPaise: optionalPaiseOf(body.defaultSellRupees),
        defaultCostPaise: optionalPaiseOf(body.defaultCostRupees),
        defaultReorderLevel: body.defaultReorderLevel ?? 0,
        discountKind: body.discountKind ?? null,
        discountValue: body.discountValue ?? null,
        defaultGstRatePercent: body.defaultGstRatePercent ?? null,
        attributes,
        createdAt: new Date(state.now()).toISOString(),
      };

      const items: StubItem[] = body.variants.map((variant, index) => {
        const variantAttributes = { ...(variant.attributes ?? {}) };
        if (parts[index] !== "") variantAttributes.partNumber = parts[index] as string;
        let barcode = barcodes[index] ?? null;
        if (barcode === null && body.autoBarcode !== false) barcode = generatedBarcode(takenBarcodes);
        if (barcode !== null) takenBarcodes.add(barcode);
        let sku = automatic && parts[index] !== "" ? (parts[index] as string) : (variant.sku ?? "").trim();
        if (sku === "" && body.autoSku !== false) sku = generatedSku(takenSkus);
        takenSkus.add(sku);
        const label = variant.variantLabel ?? variant.size ?? variant.color ?? null;
        return {
          id: randomUUID(),
          organizationId: organization.id,
          branchId: branch.id,
          name: hasVariants && label ? `${body.name} - ${label}` : body.name,
          sku,
          barcode: barcode ?? "",
          unit: product.unit,
          sellPaise: optionalPaiseOf(variant.sellRupees) ?? product.defaultSellPaise ?? 0,
          costPaise: optionalPaiseOf(variant.costRupees) ?? product.defaultCostPaise ?? 0,
          quantity: nonStock ? UNLIMITED_STOCK : (variant.quantity ?? 0),
          productId: product.id,
          productName: product.name,
          brand: product.brand,
          categoryKey: product.categoryKey,
          subCategoryKey: product.subCategoryKey,
          itemKind,
          variantLabel: variant.variantLabel ?? null,
          size: variant.size ?? null,
          color: variant.color ?? null,
          reorderLevel: nonStock ? 0 : (variant.reorderLevel ?? product.defaultReorderLevel),
          attributes: variantAttributes,
        };
      });

      state.data.products.push(product);
      state.data.items.push(...items);
      // A device's next pull brings the new items, as it brings the stock it changed.
      for (const item of items) markItemChanged(state, item.organizationId, item.id);
      return ok({ ...product, variants: items }, 201);
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/products/similar",
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const name = (request.query.get("name") ?? "").trim();
      if (name.length < 2) return ok([]);
      const items = organizationItems(state, organization.id);
      const matches = state.data.products
        .filter((product) => product.organizationId === organization.id && isSimilarName(product.name, name))
        .slice(0, SIMILAR_LIMIT)
        .map((product) => {
          const variants = items.filter((item) => item.productId === product.id);
          return {
            productId: product.id,
            name: product.name,
            supplierName: product.supplierName,
            variantCount: variants.length,
            totalQuantity: variants.reduce((sum, item) => sum + item.quantity, 0),
            sellPaise: variants[0] ? String(variants[0].sellPaise) : null,
            createdAt: product.createdAt,
            variantSummary: variants.slice(0, SUMMARY_LIMIT).map(variantName),
          };
        });
      return ok(matches);
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/part-numbers/next",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const stem = (context.request.query.get("stem") ?? "").trim().toUpperCase();
      if (!AUTO_STEM.test(stem)) return ok({ auto: false, next: null });
      const next = nextSequence(usedSequences(context.state, organization.id, stem));
      return ok(next === null ? { auto: false, next: null } : { auto: true, next: sequencePart(stem, next) });
    },
  },
];
