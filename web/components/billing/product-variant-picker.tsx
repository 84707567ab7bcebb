"use client";
// Pick a product by searching the server, then one of its variants.
import { useCallback, useEffect, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { apiFetch, withQueryParams } from "@/lib/api/api-client";
import { LOCAL_ROUTE_PATHS } from "@/lib/contract/local-routes-contract";
import { type PickerVariant, sortVariants } from "@/lib/billing/picker-lists";
import { cn } from "@/lib/utils";

import { inventoryOptionLabel } from "./inventory-search-list";
import { useListKeyboardNav } from "./use-list-keyboard-nav";

export const PICKER_TEXTS = {
  searchProducts: "Search products…",
  loadingProducts: "Loading products…",
  searching: "Searching…",
  noProducts: "No products found",
  loadMore: "Load more products",
  loadingVariants: "Loading variants…",
  pickProductFirst: "Pick product first…",
  variantCount: (count: number) => ` (${count} variants)`,
} as const;

export const PICKER_PAGE_SIZE = 40;
const SEARCH_DELAY_MS = 200;

export interface PickerProduct {
  id: string;
  name: string;
  variantCount?: number;
}

interface ProductPage {
  items: PickerProduct[];
  hasMore: boolean;
  nextCursor: string | null;
}

export function fetchPickerProducts(query: string, limit: number, cursor?: string | null): Promise<ProductPage> {
  return apiFetch<ProductPage>(withQueryParams(LOCAL_ROUTE_PATHS.pickerProducts, { q: query, limit }, cursor));
}

export async function fetchPickerVariants(productId: string): Promise<PickerVariant[]> {
  return apiFetch<PickerVariant[]>(LOCAL_ROUTE_PATHS.pickerProductVariants(productId));
}

export interface ProductVariantPickerProps {
  productId: string | null;
  variantId: string | null;
  onProductChange: (product: PickerProduct | null) => void;
  onVariantChange: (variant: PickerVariant | null) => void;
  disabled?: boolean;
  productPlaceholder?: string;
  variantPlaceholder?: string;
  autoSelectSingleVariant?: boolean;
  compact?: boolean;
}

export function ProductVariantPicker({
  productId,
  variantId,
  onProductChange,
  onVariantChange,
  disabled = false,
  productPlaceholder = PICKER_TEXTS.searchProducts,
  variantPlaceholder = PICKER_TEXTS.pickProductFirst,
  autoSelectSingleVariant = false,
  compact = false,
}: ProductVariantPickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [products, setProducts] = useState<PickerProduct[]>([]);
  const [page, setPage] = useState<{ hasMore: boolean; nextCursor: string | null }>({ hasMore: false, nextCursor: null });
  const [loading, setLoading] = useState<"idle" | "initial" | "search">("idle");
  const [selected, setSelected] = useState<PickerProduct | null>(null);
  const [variants, setVariants] = useState<PickerVariant[] | null>(null);
  const searchId = useRef(0);

  useEffect(() => {
    if (!open) return;
    const id = ++searchId.current;
    setLoading(query.trim() === "" ? "initial" : "search");
    const timer = setTimeout(() => {
      fetchPickerProducts(query.trim(), PICKER_PAGE_SIZE).then(
        (answer) => {
          if (id !== searchId.current) return;
          setProducts(answer.items);
          setPage({ hasMore: answer.hasMore, nextCursor: answer.nextCursor });
          setLoading("idle");
        },
        () => id === searchId.current && (setProducts([]), setLoading("idle")),
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open, query]);

  useEffect(() => {
    if (!productId) {
      setVariants(null);
      return;
    }
    let live = true;
    setVariants(null);
    fetchPickerVariants(productId).then(
      (items) => live && setVariants(sortVariants(items)),
      () => live && setVariants([]),
    );
    return () => {
      live = false;
    };
  }, [productId]);

  useEffect(() => {
    if (autoSelectSingleVariant && variants?.length === 1 && variants[0] && variants[0].id !== variantId) {
      onVariantChange(variants[0]);
    }
  }, [autoSelectSingleVariant, onVariantChange, variantId, variants]);

  const loadMore = async () => {
    const answer = await fetchPickerProducts(query.trim(), PICKER_PAGE_SIZE, page.nextCursor);
    setProducts((current) => [...current, ...answer.items]);
    setPage({ hasMore: answer.hasMore, nextCursor: answer.nextCursor });
  };

  const choose = useCallback(
    (product: PickerProduct) => {
      setSelected(product);
      setOpen(false);
      onProductChange(product);
      onVariantChange(null);
    },
    [onProductChange, onVariantChange],
  );

  const nav = useListKeyboardNav(products, () => false, choose, open, query);
  const productLabel = selected
    ? `${selected.name}${(selected.variantCount ?? 1) > 1 ? PICKER_TEXTS.variantCount(selected.variantCount ?? 0) : ""}`
    : productPlaceholder;

  return (
    <div className={cn("flex gap-2", compact ? "flex-row" : "flex-col")}>
      <div className="relative">
        <Button type="button" variant="outline" disabled={disabled} onClick={() => setOpen((value) => !value)}>
          {productLabel}
        </Button>
        {open ? (
          <div className="absolute z-40 mt-1 w-80 rounded border bg-popover p-2 shadow">
            <Input autoFocus value={query} placeholder={PICKER_TEXTS.searchProducts} onChange={(event) => setQuery(event.target.value)} onKeyDown={nav.onKeyDown} />
            {loading === "initial" ? <p className="p-2 text-sm">{PICKER_TEXTS.loadingProducts}</p> : null}
            {loading === "search" ? <p className="p-2 text-sm">{PICKER_TEXTS.searching}</p> : null}
            {loading === "idle" && products.length === 0 ? <p className="p-2 text-sm">{PICKER_TEXTS.noProducts}</p> : null}
            <ul role="listbox" className="max-h-64 overflow-auto">
              {products.map((product, index) => (
                <li
                  key={product.id}
                  ref={nav.itemRef(index)}
                  role="option"
                  aria-selected={nav.activeIndex === index}
                  className={cn("cursor-pointer rounded px-2 py-1 text-sm", nav.activeIndex === index && "bg-accent")}
                  onClick={() => choose(product)}
                >
                  {product.name}
                </li>
              ))}
            </ul>
            {page.hasMore ? (
              <Button type="button" variant="ghost" onClick={() => void loadMore()}>
                {PICKER_TEXTS.loadMore}
              </Button>
            ) : null}
          </div>
        ) : null}
      </div>
      <select
        className="rounded border px-2 py-1 text-sm"
        disabled={disabled || !productId}
        value={variantId ?? ""}
        onChange={(event) => onVariantChange(variants?.find((variant) => variant.id === event.target.value) ?? null)}
      >
        <option value="">{!productId ? variantPlaceholder : variants === null ? PICKER_TEXTS.loadingVariants : ""}</option>
        {(variants ?? []).map((variant) => (
          <option key={variant.id} value={variant.id}>
            {inventoryOptionLabel({ ...variant, productName: variant.productName ?? selected?.name })}
          </option>
        ))}
      </select>
    </div>
  );
}

