// The inventory tools: one POST whose action picks a bulk operation on the
// stock of the branch in the headers (import, barcodes, prices, receiving,
// merging duplicates, the cost-code chart and applying codes). Every action
// needs the right to manage inventory; merging and the chart are the owner's
// and partner's only, whatever the dialog shows. An import reads the sent CSV
// with the dialog's own reader and reports each row it could not take.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { isOwnerOrPartner } from "../../../web/lib/access/org-permissions.js";
import { readCsvTable } from "../../../web/lib/inventory/csv-table.js";
import { importTableOf, type ImportRow } from "../../../web/lib/inventory/import-rows.js";
import { normalizePartNumber } from "../../../web/lib/inventory/part-numbers.js";
import { autoCostCode, nearestCostCodeTier, normalizeCostCodeTiers } from "../../../web/lib/money/cost-code.js";
import type { StubItem, StubProduct } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import { optionalPaiseOf } from "../paise.js";
import { generatedBarcode, mayManageInventory, PRODUCT_TEXTS, targetBranch } from "./products.js";
import { markItemChanged, markRecordsDeleted } from "./sync.js";

export const INVENTORY_TOOLS_SERVER_TEXTS = {
  ownerOnly: "Only the owner or a partner can do this",
  itemNotFound: "Inventory item not found",
  mergeMismatch: "Only rows with the same name, size and colour can be merged",
  mergeKeepTwice: "The kept row cannot also be merged",
  barcodeTaken: (row: number, code: string) => `Row ${row}: barcode ${code} is already used by another item`,
  wholeQuantity: (row: number, header: string) => `Row ${row}: ${header} must be a whole number of 0 or more`,
  notNegative: (row: number, header: string) => `Row ${row}: ${header} must be 0 or more`,
} as const;

const S = INVENTORY_TOOLS_SERVER_TEXTS;
const UNLIMITED_STOCK = 9999;

type Item = StubItem & { costCodeLetter?: string | null; expiryDate?: string | null; updatedAt?: string };

const money = z.number().finite().min(0);
const toolsSchema = z.discriminatedUnion("action", [
  z.object({ action: z.literal("bulk-import"), csv: z.string().max(20_000_000) }),
  z.object({ action: z.literal("bulk-barcodes"), onlyMissing: z.literal(true).optional() }),
  z.object({
    action: z.literal("bulk-prices"),
    mode: z.enum(["increase_percent", "decrease_percent", "add", "subtract", "set"]),
    value: money,
    category: z.string().trim().min(1).nullable().optional(),
  }),
  z.object({
    action: z.literal("receive-stock"),
    lines: z.array(z.object({ itemId: z.string(), addQty: z.number().int().min(1), costRupees: money.nullable().optional() })).min(1).max(500),
  }),
  z.object({
    action: z.literal("merge"),
    keepItemId: z.string(),
    mergeItemIds: z.array(z.string()).min(1).max(500),
    combineStock: z.boolean(),
  }),
  z.object({ action: z.literal("save-cost-code-tiers"), tiers: z.record(z.string(), z.number()).nullable() }),
  z.object({ action: z.literal("apply-cost-codes"), skipExisting: z.boolean() }),
]);

type ToolsBody = z.infer<typeof toolsSchema>;

function scopedItems(context: RouteContext): Item[] {
  const { organization, branch } = scopeOf(context);
  return (context.state.data.items as Item[]).filter(
    (item) => item.organizationId === organization.id && (branch === null || branch === "all" || item.branchId === branch.id),
  );
}

function itemOf(items: readonly Item[], id: string): Item {
  const item = items.find((candidate) => candidate.id === id);
  if (!item) throw new ApiFailure(404, "NOT_FOUND", S.itemNotFound);
  return item;
}

function touch(context: RouteContext, item: Item): void {
  item.updatedAt = new Date(context.state.now()).toISOString();
  markItemChanged(context.state, item.organizationId, item.id);
}

function requireOwner(context: RouteContext): void {
  if (!isOwnerOrPartner(scopeOf(context).membership.role)) throw new ApiFailure(403, "FORBIDDEN", S.ownerOnly);
}

// ---------------------------------------------------------------------------
// Import

function rowProblems(row: ImportRow, headerOf: (field: string) => string): string[] {
  const problems: string[] = [];
  const quantity = row.numbers.quantity;
  if (quantity !== undefined && (!Number.isInteger(quantity) || quantity < 0)) problems.push(S.wholeQuantity(row.row, headerOf("quantity")));
  for (const field of ["sellRupees", "costRupees", "reorderLevel"] as const) {
    const value = row.numbers[field];
    if (value !== undefined && value < 0) problems.push(S.notNegative(row.row, headerOf(field)));
  }
  return problems;
}

function bulkImport(context: RouteContext, csv: string) {
  const { organization } = scopeOf(context);
  const table = importTableOf(readCsvTable(csv), normalizePartNumber);
  const errors = [...table.structureErrors];
  // A text the dialog would refuse is refused here too: taking part of it could change rows without a word.
  if (errors.length > 0 || !table.hasNameColumn) {
    throw new ApiFailure(400, "VALIDATION_ERROR", errors[0] ?? 'CSV must have a "name" column', { errors });
  }
  const headerOf = (field: string) => table.columns.find((column) => column.field === field)?.header ?? field;
  const taken = new Set(context.state.data.items.filter((item) => item.organizationId === organization.id).map((item) => item.barcode));
  const accepted: ImportRow[] = [];
  for (const row of table.rows) {
    const problems = [...row.errors, ...rowProblems(row, headerOf)];
    const barcode = row.text.barcode;
    if (problems.length === 0 && barcode && taken.has(barcode)) problems.push(S.barcodeTaken(row.row, barcode));
    if (problems.length > 0) {
      errors.push(...problems);
      continue;
    }
    if (barcode) taken.add(barcode);
    accepted.push(row);
  }

  // Rows of one name are the variants of one product.
  const byName = new Map<string, ImportRow[]>();
  for (const row of accepted) {
    const key = (row.text.name ?? "").trim().toLowerCase();
    byName.set(key, [...(byName.get(key) ?? []), row]);
  }
  const branch = targetBranch(context);
  const now = new Date(context.state.now()).toISOString();
  for (const rows of byName.values()) {
    const first = rows[0] as ImportRow;
    const hasVariants = rows.length > 1;
    const product: StubProduct = {
      id: randomUUID(),
      organizationId: organization.id,
      name: first.text.name ?? "",
      itemKind: "PRODUCT",
      brand: first.text.brand ?? null,
      categoryKey: first.text.category ?? null,
      subCategoryKey: first.text.subCategory ?? null,
      description: first.text.description ?? null,
      supplierName: first.text.supplier ?? null,
      batchNo: first.text.batch ?? null,
      hsnSac: null,
      unit: first.text.unit ?? "pcs",
      hasVariants,
      variantAxis: rows.some((row) => row.text.size) ? "size" : null,
      defaultSellPaise: null,
      defaultCostPaise: null,
      defaultReorderLevel: 0,
      discountKind: null,
      discountValue: null,
      defaultGstRatePercent: null,
      attributes: {},
      createdAt: now,
    };
    context.state.data.products.push(product);
    for (const row of rows) {
      const label = row.text.variant ?? row.text.size ?? row.text.color ?? null;
      const attributes: Record<string, string> = {};
      if (row.text.partNumber) attributes.partNumber = row.text.partNumber;
      if (row.numbers.packPcs !== undefined) attributes.packPcs = String(row.numbers.packPcs);
      if (row.text.serial) attributes.serial = row.text.serial;
      if (row.text.weight) attributes.weight = row.text.weight;
      if (row.text.batch) attributes.batch = row.text.batch;
      let barcode = row.text.barcode ?? "";
      if (barcode === "") {
        barcode = generatedBarcode(taken);
        taken.add(barcode);
      }
      const item: Item = {
        id: randomUUID(),
        organizationId: organization.id,
        branchId: branch.id,
        name: hasVariants && label ? `${product.name} - ${label}` : product.name,
        sku: row.text.sku ?? "",
        barcode,
        unit: product.unit,
        sellPaise: optionalPaiseOf(row.numbers.sellRupees) ?? 0,
        costPaise: optionalPaiseOf(row.numbers.costRupees) ?? 0,
        quantity: row.numbers.quantity ?? 0,
        productId: product.id,
        productName: product.name,
        brand: product.brand,
        categoryKey: product.categoryKey,
        subCategoryKey: product.subCategoryKey,
        itemKind: "PRODUCT",
        variantLabel: row.text.variant ?? null,
        size: row.text.size ?? null,
        color: row.text.color ?? null,
        reorderLevel: row.numbers.reorderLevel ?? 0,
        attributes,
        expiryDate: row.text.expiryDate ?? null,
      };
      context.state.data.items.push(item);
      markItemChanged(context.state, item.organizationId, item.id);
    }
  }
  errors.sort((left, right) => Number(/^Row (\d+)/.exec(left)?.[1] ?? 0) - Number(/^Row (\d+)/.exec(right)?.[1] ?? 0));
  return { created: byName.size, errors };
}

// ---------------------------------------------------------------------------
// Prices

function newSellPaise(current: number, mode: string, value: number): number {
  const amount = optionalPaiseOf(value) ?? 0;
  switch (mode) {
    case "increase_percent":
      return Math.round((current * (100 + value)) / 100);
    case "decrease_percent":
      return Math.max(0, Math.round((current * (100 - value)) / 100));
    case "add":
      return current + amount;
    case "subtract":
      return Math.max(0, current - amount);
    default:
      return amount;
  }
}

// ---------------------------------------------------------------------------

function nameKey(item: Item): string {
  return (item.productName || item.name).trim().toLowerCase();
}

function variantKey(item: Item): string {
  return [item.size, item.color, item.variantLabel].map((value) => (value ?? "").trim().toLowerCase()).join("\u0000");
}

function handle(context: RouteContext, body: ToolsBody) {
  const items = scopedItems(context);
  const { organization } = scopeOf(context);
  switch (body.action) {
    case "bulk-import":
      return bulkImport(context, body.csv);
    case "bulk-barcodes": {
      const taken = new Set(context.state.data.items.filter((item) => item.organizationId === organization.id).map((item) => item.barcode));
      let updated = 0;
      for (const item of items) {
        if (item.barcode) continue;
        item.barcode = generatedBarcode(taken);
        taken.add(item.barcode);
        touch(context, item);
        updated += 1;
      }
      return { updated };
    }
    case "bulk-prices": {
      let updated = 0;
      for (const item of items) {
        if (body.category && item.categoryKey !== body.category) continue;
        item.sellPaise = newSellPaise(item.sellPaise, body.mode, body.value);
        touch(context, item);
        updated += 1;
      }
      return { updated };
    }
    case "receive-stock": {
      // Every line is checked before any stock moves, so a refused delivery changes nothing.
      const lines = body.lines.map((line) => ({ line, item: itemOf(items, line.itemId) }));
      const received = new Set<string>();
      for (const { line, item } of lines) {
        if (item.quantity < UNLIMITED_STOCK) item.quantity += line.addQty;
        if (line.costRupees !== null && line.costRupees !== undefined) item.costPaise = optionalPaiseOf(line.costRupees) ?? item.costPaise;
        touch(context, item);
        received.add(item.id);
      }
      return { updated: received.size };
    }
    case "merge": {
      requireOwner(context);
      if (body.mergeItemIds.includes(body.keepItemId)) throw new ApiFailure(400, "VALIDATION_ERROR", S.mergeKeepTwice);
      const kept = itemOf(items, body.keepItemId);
      const merged = [...new Set(body.mergeItemIds)].map((id) => itemOf(items, id));
      // Other sizes or colours of a product share its name; deleting them would lose stock items.
      if (merged.some((item) => nameKey(item) !== nameKey(kept) || variantKey(item) !== variantKey(kept))) {
        throw new ApiFailure(400, "VALIDATION_ERROR", S.mergeMismatch);
      }
      let stockAdded = 0;
      if (body.combineStock && kept.quantity < UNLIMITED_STOCK) {
        stockAdded = merged.reduce((sum, item) => sum + (item.quantity < UNLIMITED_STOCK ? item.quantity : 0), 0);
        kept.quantity += stockAdded;
      }
      touch(context, kept);
      const gone = new Set(merged.map((item) => item.id));
      context.state.data.items = context.state.data.items.filter((item) => !gone.has(item.id));
      markRecordsDeleted(context.state, kept.organizationId, "inventory", gone);
      return { mergedCount: gone.size, stockAdded };
    }
    case "save-cost-code-tiers": {
      requireOwner(context);
      const tiers = normalizeCostCodeTiers(body.tiers ?? undefined) ?? null;
      const shop = { ...((organization.settings.shop as Record<string, unknown> | undefined) ?? {}) };
      if (tiers) shop.costCodeTiers = tiers;
      else delete shop.costCodeTiers;
      organization.settings = { ...organization.settings, shop };
      return { tiers };
    }
    case "apply-cost-codes": {
      const shop = organization.settings.shop as Record<string, unknown> | undefined;
      const tiers = normalizeCostCodeTiers(shop?.costCodeTiers);
      let updated = 0;
      for (const item of items) {
        if (body.skipExisting && item.costCodeLetter) continue;
        const cost = item.costPaise / 100;
        if (!(cost > 0)) continue;
        item.costCodeLetter = nearestCostCodeTier(cost, tiers) ?? autoCostCode(cost);
        touch(context, item);
        updated += 1;
      }
      return { updated };
    }
  }
}

export const inventoryToolsRoutes: Route[] = [
  {
    method: "POST",
    path: "/api/v1/shop/inventory/tools",
    access: "organization",
    handle: (context) => {
      if (!mayManageInventory(context)) throw new ApiFailure(403, "FORBIDDEN", PRODUCT_TEXTS.notAllowed);
      return ok(handle(context, parseBody(toolsSchema, context.request.body)));
    },
  },
];
