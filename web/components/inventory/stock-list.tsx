"use client";
// The stock list: search, quick filters, category chips, brand and supplier
// selects, counters, and one row per product (virtualised) with its variants,
// steppers and actions.
import { useVirtualizer } from "@tanstack/react-virtual";
import { ChevronDown, ChevronRight, Minus, MoreHorizontal, Plus } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { Input } from "@/components/ui/input";
import { useNarrowScreen } from "@/hooks/use-narrow-screen";
import { NativeSelect } from "@/components/ui/native-select";
import { discountBadgeText, resolveItemPricingRule } from "@/lib/billing/catalog-discounts";
import { formatStockQty } from "@/lib/billing/cart";
import { isUnlimitedVariant, steppedQuantity } from "@/lib/inventory/inventory-edits";
import { receiveSummaryText } from "@/lib/inventory/receiving-labels";
import {
  cardCode,
  cardStockText,
  cardVariantStockText,
  cardVariantTitle,
  categoryChips,
  categoryLookup,
  emptyState,
  hasActiveFilters,
  isCollapsible,
  listCounters,
  metaLine,
  NO_PRODUCT_QUERY,
  partIdentity,
  priceText,
  QUICK_FILTERS,
  SHOP_PRODUCT_TEXTS as T,
  subCategoryChips,
  variantTitle,
  type ProductListQuery,
  type ProductListSummary,
  type ShopCategory,
  type ShopProduct,
  type ShopVariant,
} from "@/lib/inventory/shop-products";
import { cn } from "@/lib/utils";

import type { ReceiveCounts } from "./use-stock-list";

export const STOCK_LIST_TEXTS = {
  search: "Search products",
  searchPlaceholder: "Search by name, size, code or price",
  unlimited: "Unlimited",
  variantsCount: (count: number) => `${count} variants`,
  totalQty: (qty: string) => `${qty} total`,
  lowStock: "Low stock",
  decrease: "Decrease stock",
  increase: "Increase stock",
  brand: "Brand",
  supplier: "Supplier",
  variantButton: "Variant",
  printBarcodes: "Print barcodes",
  printLabel: "Print label",
  setUpBarcode: "Set up barcode",
  history: "History & barcodes",
  addVariant: "Add variant",
  editVariant: "Edit variant",
  editProduct: "Edit product",
  delete: "Delete",
  deleteProduct: "Delete product",
  deleteVariant: "Delete variant",
  actions: "Actions",
  gst: (rate: number) => `GST ${rate}%`,
  loadMore: "Load more",
  loadingMore: "Loading more...",
} as const;

export type RowAction =
  | { kind: "add-sizes"; product: ShopProduct }
  | { kind: "receiving"; product: ShopProduct; variant: ShopVariant }
  | { kind: "label"; product: ShopProduct; variant: ShopVariant }
  | { kind: "history"; product: ShopProduct; variant: ShopVariant }
  | { kind: "edit-variant"; product: ShopProduct; variant: ShopVariant }
  | { kind: "edit-product"; product: ShopProduct }
  | { kind: "delete-variant"; product: ShopProduct; variant: ShopVariant }
  | { kind: "delete-product"; product: ShopProduct };

interface StockListProps {
  /** The products of the pages loaded so far, in the list's order. */
  products: readonly ShopProduct[];
  summary: ProductListSummary;
  /** The products every filter leaves, loaded or not. */
  matched: number;
  /** The filters as typed and picked (the search reaches the list a moment later). */
  query: ProductListQuery;
  onQuery: (query: ProductListQuery) => void;
  hasMore: boolean;
  loadingMore: boolean;
  onLoadMore: () => void;
  categories: readonly ShopCategory[];
  readOnly: boolean;
  wholesale: boolean;
  writing: ReadonlySet<string>;
  receiveCounts: readonly ReceiveCounts[];
  onStock: (itemId: string, quantity: number) => void;
  onAction: (action: RowAction) => void;
}

function Badges({ rule }: { rule: { discountKind: "PERCENT" | "FIXED" | null; discountValue: number; gstRatePercent: number } }) {
  return (
    <>
      {rule.discountKind && rule.discountValue > 0 ? <Badge variant="secondary">{discountBadgeText(rule.discountKind, rule.discountValue)}</Badge> : null}
      {rule.gstRatePercent > 0 ? <Badge variant="outline">{STOCK_LIST_TEXTS.gst(rule.gstRatePercent)}</Badge> : null}
    </>
  );
}

function Stepper({ variant, readOnly, busy, onStock }: { variant: ShopVariant; readOnly: boolean; busy: boolean; onStock: (quantity: number) => void }) {
  if (isUnlimitedVariant(variant)) return <Badge variant="secondary">{STOCK_LIST_TEXTS.unlimited}</Badge>;
  if (readOnly) return <span data-testid="stock-qty">{formatStockQty(variant.quantity, variant.unit)}</span>;
  return (
    <div className="flex items-center gap-1" data-testid="stock-stepper">
      <Button
        size="icon"
        variant="outline"
        aria-label={STOCK_LIST_TEXTS.decrease}
        disabled={busy || variant.quantity <= 0}
        onClick={() => onStock(steppedQuantity(variant.quantity, -1))}
      >
        <Minus aria-hidden />
      </Button>
      <span className="min-w-10 text-center tabular-nums" data-testid="stock-qty">
        {variant.quantity}
      </span>
      <Button size="icon" variant="outline" aria-label={STOCK_LIST_TEXTS.increase} disabled={busy} onClick={() => onStock(steppedQuantity(variant.quantity, 1))}>
        <Plus aria-hidden />
      </Button>
    </div>
  );
}

type MenuItem = { label: string; disabled?: boolean; onSelect: () => void };

/** The menu of a product with one variant, on its row or its card. */
function singleVariantMenu(product: ShopProduct, only: ShopVariant, onAction: (action: RowAction) => void): MenuItem[] {
  return [
    { label: STOCK_LIST_TEXTS.history, onSelect: () => onAction({ kind: "history", product, variant: only }) },
    { label: STOCK_LIST_TEXTS.addVariant, disabled: !product.id, onSelect: () => onAction({ kind: "add-sizes", product }) },
    { label: STOCK_LIST_TEXTS.editVariant, onSelect: () => onAction({ kind: "edit-variant", product, variant: only }) },
    { label: STOCK_LIST_TEXTS.editProduct, disabled: !product.id, onSelect: () => onAction({ kind: "edit-product", product }) },
    { label: STOCK_LIST_TEXTS.delete, onSelect: () => onAction({ kind: "delete-variant", product, variant: only }) },
  ];
}

/** The menu of a product with several variants. */
function productMenu(product: ShopProduct, onAction: (action: RowAction) => void): MenuItem[] {
  return [
    { label: STOCK_LIST_TEXTS.editProduct, disabled: !product.id, onSelect: () => onAction({ kind: "edit-product", product }) },
    { label: STOCK_LIST_TEXTS.deleteProduct, disabled: !product.id, onSelect: () => onAction({ kind: "delete-product", product }) },
  ];
}

/** The menu of one variant of a product with several. */
function variantMenu(product: ShopProduct, variant: ShopVariant, onAction: (action: RowAction) => void): MenuItem[] {
  return [
    { label: STOCK_LIST_TEXTS.editVariant, onSelect: () => onAction({ kind: "edit-variant", product, variant }) },
    { label: STOCK_LIST_TEXTS.history, onSelect: () => onAction({ kind: "history", product, variant }) },
    { label: STOCK_LIST_TEXTS.deleteVariant, onSelect: () => onAction({ kind: "delete-variant", product, variant }) },
  ];
}

/** "Print barcodes" (receiving stickers) for wholesalers, the item label for shops. */
function LabelAction({ product, variant, wholesale, onAction }: { product: ShopProduct; variant: ShopVariant; wholesale: boolean; onAction: (action: RowAction) => void }) {
  return wholesale ? (
    <Button size="sm" variant="outline" onClick={() => onAction({ kind: "receiving", product, variant })}>
      {STOCK_LIST_TEXTS.printBarcodes}
    </Button>
  ) : (
    <Button size="sm" variant="outline" onClick={() => onAction({ kind: "label", product, variant })}>
      {variant.barcode ? STOCK_LIST_TEXTS.printLabel : STOCK_LIST_TEXTS.setUpBarcode}
    </Button>
  );
}

function ActionMenu({ items }: { items: MenuItem[] }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button size="icon" variant="ghost" aria-label={STOCK_LIST_TEXTS.actions}>
          <MoreHorizontal aria-hidden />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        {items.map((item) => (
          <DropdownMenuItem key={item.label} disabled={item.disabled} onSelect={item.onSelect}>
            {item.label}
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function VariantIdentity({ variant, wholesale, counts }: { variant: ShopVariant; wholesale: boolean; counts: ReceiveCounts | undefined }) {
  const summary = wholesale ? receiveSummaryText(counts) : null;
  return (
    <div className="text-xs text-neutral-500">
      {wholesale ? (
        <span>{partIdentity(variant) ?? T.partHint}</span>
      ) : variant.barcode ? (
        <span>{variant.barcode}</span>
      ) : (
        <span className="text-amber-600">{T.noBarcode}</span>
      )}
      {variant.isLowStock ? <span className="ml-2 text-red-600">{STOCK_LIST_TEXTS.lowStock}</span> : null}
      {summary ? <div data-testid="receive-summary">{summary}</div> : null}
    </div>
  );
}

/** What a product's row and its narrow-screen card are given. */
interface ProductEntryProps {
  product: ShopProduct;
  expanded: boolean;
  onToggle: () => void;
  readOnly: boolean;
  wholesale: boolean;
  writing: ReadonlySet<string>;
  counts: Map<string, ReceiveCounts>;
  onStock: (itemId: string, quantity: number) => void;
  onAction: (action: RowAction) => void;
}

function ProductRow(props: ProductEntryProps & { meta: string[] }) {
  const { product, expanded, readOnly, wholesale, onAction } = props;
  const collapsible = isCollapsible(product);
  const only = product.variants.length === 1 ? product.variants[0] : undefined;
  const rule = resolveItemPricingRule(collapsible || !only ? null : only, product, 0);
  const labelAction = (variant: ShopVariant) => <LabelAction product={product} variant={variant} wholesale={wholesale} onAction={onAction} />;
  return (
    <div className="border-b border-neutral-200 py-2 dark:border-neutral-800" data-testid="product-row" data-product={product.name}>
      <div className="flex flex-wrap items-center gap-3">
        <button type="button" className="flex min-w-0 flex-1 items-start gap-1 text-left" onClick={collapsible ? props.onToggle : undefined} aria-expanded={collapsible ? expanded : undefined}>
          {collapsible ? expanded ? <ChevronDown className="mt-1 size-4" aria-hidden /> : <ChevronRight className="mt-1 size-4" aria-hidden /> : <span className="w-4" />}
          <span className="min-w-0">
            <span className="font-medium">{product.name}</span>
            {product.lowStockCount > 0 && !expanded ? <Badge className="ml-2" variant="destructive">{T.rowLow(product.lowStockCount)}</Badge> : null}
            <span className="ml-2 inline-flex gap-1">
              <Badges rule={rule} />
            </span>
            <span className="block text-xs text-neutral-500">{props.meta.join(" · ")}</span>
            {only && !collapsible ? <VariantIdentity variant={only} wholesale={wholesale} counts={props.counts.get(only.id)} /> : null}
          </span>
        </button>
        <span className="w-32 text-right tabular-nums" data-testid="product-price">
          {priceText(product)}
        </span>
        <div className="w-44">
          {only && !collapsible ? (
            <Stepper variant={only} readOnly={readOnly} busy={props.writing.has(only.id)} onStock={(quantity) => props.onStock(only.id, quantity)} />
          ) : (
            <span className="text-sm">
              {expanded ? (
                STOCK_LIST_TEXTS.totalQty(formatStockQty(product.totalQuantity, product.unit))
              ) : (
                <>
                  {formatStockQty(product.totalQuantity, product.unit)}{" "}
                  <span className="text-xs text-neutral-500">{STOCK_LIST_TEXTS.variantsCount(product.variants.length)}</span>
                </>
              )}
            </span>
          )}
        </div>
        {readOnly ? null : (
          <div className="flex items-center gap-1">
            <Button size="sm" variant="outline" disabled={!product.id} onClick={() => onAction({ kind: "add-sizes", product })}>
              <Plus aria-hidden /> {STOCK_LIST_TEXTS.variantButton}
            </Button>
            {only && !collapsible ? labelAction(only) : null}
            {only && !collapsible ? (
              <ActionMenu items={singleVariantMenu(product, only, onAction)} />
            ) : (
              <ActionMenu items={productMenu(product, onAction)} />
            )}
          </div>
        )}
      </div>
      {collapsible && expanded ? (
        <div className="mt-2 space-y-1 pl-6">
          {product.variants.map((variant) => (
            <div key={variant.id} className="flex flex-wrap items-center gap-3" data-testid="variant-row" data-variant={variantTitle(variant, product)}>
              <div className="min-w-0 flex-1">
                <span className="text-sm">{variantTitle(variant, product)}</span>
                <span className="ml-2 inline-flex gap-1">
                  <Badges rule={resolveItemPricingRule(variant, product, 0)} />
                </span>
                <VariantIdentity variant={variant} wholesale={wholesale} counts={props.counts.get(variant.id)} />
              </div>
              <span className="w-32 text-right tabular-nums">{priceText({ ...product, variants: [variant] })}</span>
              <div className="w-44">
                <Stepper variant={variant} readOnly={readOnly} busy={props.writing.has(variant.id)} onStock={(quantity) => props.onStock(variant.id, quantity)} />
              </div>
              {readOnly ? null : (
                <div className="flex items-center gap-1">
                  {labelAction(variant)}
                  <ActionMenu items={variantMenu(product, variant, onAction)} />
                </div>
              )}
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}

/** A product on a narrow screen: name, code, price and stock, its variants behind "View", and the row's actions. */
function ProductCard(props: ProductEntryProps) {
  const { product, expanded, readOnly, wholesale, onAction } = props;
  const collapsible = isCollapsible(product);
  const only = product.variants.length === 1 ? product.variants[0] : undefined;
  const stepper = (variant: ShopVariant) =>
    readOnly || isUnlimitedVariant(variant) ? null : (
      <Stepper variant={variant} readOnly={false} busy={props.writing.has(variant.id)} onStock={(quantity) => props.onStock(variant.id, quantity)} />
    );
  const summary = (variant: ShopVariant) => {
    const text = wholesale ? receiveSummaryText(props.counts.get(variant.id)) : null;
    return text ? (
      <p className="text-xs text-neutral-500" data-testid="receive-summary">
        {text}
      </p>
    ) : null;
  };
  return (
    <div className="mb-2 space-y-2 rounded-md border border-neutral-200 p-3 dark:border-neutral-800" data-testid="product-card" data-product={product.name}>
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0">
          <p className="font-medium">
            {product.name}
            {product.lowStockCount > 0 && !expanded ? <Badge className="ml-2" variant="destructive">{T.rowLow(product.lowStockCount)}</Badge> : null}
          </p>
          <p className="truncate text-xs text-neutral-500" data-testid="card-code">
            {cardCode(product)}
          </p>
        </div>
        <span className="shrink-0 tabular-nums" data-testid="product-price">
          {priceText(product)}
        </span>
      </div>
      <div className="flex items-center justify-between gap-2">
        <span className="text-sm" data-testid="card-stock">
          {cardStockText(product)}
        </span>
        {only && !collapsible ? stepper(only) : null}
      </div>
      {only && !collapsible ? summary(only) : null}
      {readOnly ? null : (
        <div className="flex flex-wrap items-center gap-1">
          <Button size="sm" variant="outline" disabled={!product.id} onClick={() => onAction({ kind: "add-sizes", product })}>
            <Plus aria-hidden /> {STOCK_LIST_TEXTS.variantButton}
          </Button>
          {only && !collapsible ? <LabelAction product={product} variant={only} wholesale={wholesale} onAction={onAction} /> : null}
          <ActionMenu items={only && !collapsible ? singleVariantMenu(product, only, onAction) : productMenu(product, onAction)} />
        </div>
      )}
      {collapsible ? (
        <Button size="sm" variant="ghost" aria-expanded={expanded} onClick={props.onToggle}>
          {expanded ? T.cardHide : T.cardView}
        </Button>
      ) : null}
      {collapsible && expanded ? (
        <ul className="space-y-2 border-t border-neutral-200 pt-2 dark:border-neutral-800">
          {product.variants.map((variant) => (
            <li key={variant.id} className="space-y-1" data-testid="card-variant" data-variant={cardVariantTitle(variant, product)}>
              <div className="flex items-center justify-between gap-2">
                <div className="min-w-0">
                  <p className="text-sm">{cardVariantTitle(variant, product)}</p>
                  <p className="text-xs text-neutral-500">{cardVariantStockText(variant)}</p>
                </div>
                {stepper(variant)}
              </div>
              {summary(variant)}
              {readOnly ? null : (
                <div className="flex items-center gap-1">
                  <LabelAction product={product} variant={variant} wholesale={wholesale} onAction={onAction} />
                  <ActionMenu items={variantMenu(product, variant, onAction)} />
                </div>
              )}
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

function Chips({ chips, onSelect, testId }: { chips: ReturnType<typeof categoryChips>; onSelect: (key: string | null) => void; testId: string }) {
  return (
    <div className="flex flex-wrap gap-1" data-testid={testId}>
      {chips.map((chip) => (
        <Button key={chip.key ?? "all"} size="sm" variant={chip.selected ? "default" : "outline"} aria-pressed={chip.selected} onClick={() => onSelect(chip.key)}>
          {chip.label}
        </Button>
      ))}
    </div>
  );
}

const ROW_ESTIMATE_PX = 72;
const CARD_ESTIMATE_PX = 150;

/** Rows from the end of those loaded at which the next page is asked for. */
const LOAD_AHEAD_ROWS = 10;

export function StockList(props: StockListProps) {
  const { products, summary, matched, query, onQuery, categories, readOnly, wholesale, writing, receiveCounts, onStock, onAction } = props;
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const lookup = useMemo(() => categoryLookup(categories), [categories]);
  const chips = useMemo(() => categoryChips(summary, query, lookup), [summary, query, lookup]);
  const subChips = useMemo(() => subCategoryChips(summary, query, lookup), [summary, query, lookup]);
  const counts = useMemo(() => new Map(receiveCounts.map((entry) => [entry.inventoryItemId, entry])), [receiveCounts]);
  const empty = emptyState(summary, matched);

  const narrow = useNarrowScreen();
  const scrollRef = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: products.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => (narrow ? CARD_ESTIMATE_PX : ROW_ESTIMATE_PX),
    overscan: 8,
    getItemKey: (index) => products[index]?.key ?? index,
  });

  // Scrolled near the last row loaded: the next page is asked for.
  const virtualRows = virtualizer.getVirtualItems();
  const lastShown = virtualRows[virtualRows.length - 1]?.index ?? -1;
  const { hasMore, loadingMore, onLoadMore } = props;
  useEffect(() => {
    if (hasMore && !loadingMore && lastShown >= products.length - LOAD_AHEAD_ROWS) onLoadMore();
  }, [hasMore, loadingMore, lastShown, products.length, onLoadMore]);

  const set = (changes: Partial<ProductListQuery>) => onQuery({ ...query, ...changes });
  const toggle = (key: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  return (
    <div className="space-y-3" data-testid="stock-list">
      <div className="flex flex-wrap items-end gap-2">
        <Input
          aria-label={STOCK_LIST_TEXTS.search}
          placeholder={STOCK_LIST_TEXTS.searchPlaceholder}
          className="max-w-sm"
          value={query.q}
          onChange={(event) => set({ q: event.target.value })}
        />
        {summary.brands.length > 0 ? (
          <NativeSelect
            label={STOCK_LIST_TEXTS.brand}
            value={query.brand ?? ""}
            options={[{ value: "", label: T.allBrands }, ...summary.brands.map((brand) => ({ value: brand, label: brand }))]}
            onChange={(value) => set({ brand: value || null })}
          />
        ) : null}
        {summary.suppliers.length > 0 ? (
          <NativeSelect
            label={STOCK_LIST_TEXTS.supplier}
            value={query.supplier ?? ""}
            options={[{ value: "", label: T.allSuppliers }, ...summary.suppliers.map((supplier) => ({ value: supplier, label: supplier }))]}
            onChange={(value) => set({ supplier: value || null })}
          />
        ) : null}
        {hasActiveFilters(query) ? (
          <Button variant="ghost" size="sm" onClick={() => onQuery({ ...NO_PRODUCT_QUERY, limit: query.limit })}>
            {T.clearFilters}
          </Button>
        ) : null}
      </div>
      <div className="flex flex-wrap gap-1" role="group" data-testid="quick-filters">
        {QUICK_FILTERS.map((quick) => (
          <Button key={quick.key} size="sm" variant={query.quick === quick.key ? "default" : "outline"} aria-pressed={query.quick === quick.key} onClick={() => set({ quick: quick.key })}>
            {quick.label}
          </Button>
        ))}
      </div>
      <Chips chips={chips} testId="category-chips" onSelect={(key) => set({ category: key, subCategory: null })} />
      {subChips.length > 0 ? <Chips chips={subChips} testId="subcategory-chips" onSelect={(key) => set({ subCategory: key })} /> : null}
      <p className="flex flex-wrap gap-3 text-xs text-neutral-500" data-testid="stock-counters">
        {listCounters(summary, matched).map((text) => (
          <span key={text}>{text}</span>
        ))}
      </p>
      {empty ? (
        <div className="rounded-md border border-dashed p-6 text-center" data-testid="stock-empty">
          <p className="font-medium">{empty.title}</p>
          <p className="text-sm text-neutral-500">{empty.body}</p>
        </div>
      ) : (
        <div ref={scrollRef} className="max-h-[70vh] overflow-auto">
          <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
            {virtualizer.getVirtualItems().map((row) => {
              const product = products[row.index];
              if (!product) return null;
              const isOpen = expanded.has(product.key);
              const entryProps: ProductEntryProps = {
                product,
                expanded: isOpen,
                onToggle: () => toggle(product.key),
                readOnly,
                wholesale,
                writing,
                counts,
                onStock,
                onAction,
              };
              return (
                <div
                  key={row.key}
                  data-index={row.index}
                  ref={virtualizer.measureElement}
                  className={cn("absolute left-0 w-full")}
                  style={{ transform: `translateY(${row.start}px)` }}
                >
                  {narrow ? <ProductCard {...entryProps} /> : <ProductRow {...entryProps} meta={metaLine(product, lookup, isOpen)} />}
                </div>
              );
            })}
          </div>
          {hasMore ? (
            <div className="py-2 text-center">
              <Button variant="outline" size="sm" disabled={loadingMore} onClick={onLoadMore} data-testid="stock-load-more">
                {loadingMore ? STOCK_LIST_TEXTS.loadingMore : STOCK_LIST_TEXTS.loadMore}
              </Button>
            </div>
          ) : null}
        </div>
      )}
    </div>
  );
}
