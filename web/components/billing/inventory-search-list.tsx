"use client";
// A searchable list of inventory variants: local filtering, or the server's
// search 200 ms after the last key; items known to be out of stock show but
// cannot be chosen.
import { useEffect, useMemo, useState } from "react";

import { Input } from "@/components/ui/input";
import { itemSearchHaystack, matchesSearch, variantSummary } from "@/lib/invoices/item-texts";
import {
  DEFAULT_MAX_RESULTS,
  type PickerVariant,
  isOutOfStock,
  sortInventoryOptions,
  variantOptionLabel,
} from "@/lib/billing/picker-lists";
import { cn } from "@/lib/utils";

import { useListKeyboardNav } from "./use-list-keyboard-nav";

export const INVENTORY_SEARCH_TEXTS = {
  placeholder: "Search product, size, barcode or price…",
  empty: "No matching product",
  outOfStock: "Out of stock",
} as const;

export const SERVER_SEARCH_DELAY_MS = 200;

export function inventoryOptionLabel(variant: PickerVariant): string {
  return variantOptionLabel(variant, variantSummary(variant));
}

export interface InventorySearchListProps<Item extends PickerVariant> {
  options: readonly Item[];
  onSelect: (item: Item) => void;
  placeholder?: string;
  emptyLabel?: string;
  maxResults?: number;
  searchMode?: boolean;
  serverSearch?: (query: string) => Promise<readonly Item[]>;
  initialQuery?: string;
  requireQuery?: boolean;
}

export function InventorySearchList<Item extends PickerVariant>({
  options,
  onSelect,
  placeholder = INVENTORY_SEARCH_TEXTS.placeholder,
  emptyLabel = INVENTORY_SEARCH_TEXTS.empty,
  maxResults = DEFAULT_MAX_RESULTS,
  searchMode = false,
  serverSearch,
  initialQuery = "",
  requireQuery = false,
}: InventorySearchListProps<Item>) {
  const [query, setQuery] = useState(initialQuery);
  const [serverResults, setServerResults] = useState<readonly Item[] | null>(null);
  // In search mode the options are only what was loaded so far, so the server searches.
  const useServer = serverSearch !== undefined && searchMode;

  useEffect(() => {
    if (!useServer || !serverSearch) return;
    const text = query.trim();
    if (text === "") {
      setServerResults(null);
      return;
    }
    let live = true;
    const timer = setTimeout(() => {
      serverSearch(text).then(
        (items) => live && setServerResults(items),
        () => live && setServerResults([]),
      );
    }, SERVER_SEARCH_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [query, serverSearch, useServer]);

  const shown = useMemo(() => {
    const text = query.trim();
    if (requireQuery && text === "") return [];
    if (useServer) return sortInventoryOptions(serverResults ?? (text === "" ? options : [])).slice(0, maxResults);
    const sorted = sortInventoryOptions(options);
    const matching = text === "" ? sorted : sorted.filter((item) => matchesSearch(itemSearchHaystack(item), text));
    return matching.slice(0, maxResults);
  }, [maxResults, options, query, requireQuery, serverResults, useServer]);

  const nav = useListKeyboardNav(shown, isOutOfStock, onSelect, true, query);

  return (
    <div className="flex flex-col gap-2">
      <Input
        value={query}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && nav.activeIndex < 0) {
            const choosable = shown.filter((item) => !isOutOfStock(item));
            if (choosable.length === 1 && choosable[0]) {
              event.preventDefault();
              onSelect(choosable[0]);
              return;
            }
          }
          nav.onKeyDown(event);
        }}
      />
      {shown.length === 0 && (query.trim() !== "" || !requireQuery) ? (
        <p className="text-muted-foreground text-sm">{emptyLabel}</p>
      ) : (
        <ul role="listbox" className="max-h-80 overflow-auto">
          {shown.map((item, index) => {
            const out = isOutOfStock(item);
            return (
              <li
                key={item.id}
                ref={nav.itemRef(index)}
                role="option"
                aria-selected={nav.activeIndex === index}
                aria-disabled={out}
                className={cn("cursor-pointer rounded px-2 py-1 text-sm", nav.activeIndex === index && "bg-accent", out && "cursor-not-allowed opacity-50")}
                onClick={() => !out && onSelect(item)}
              >
                {inventoryOptionLabel(item)}
                {out ? <span className="ml-2 text-destructive">{INVENTORY_SEARCH_TEXTS.outOfStock}</span> : null}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
