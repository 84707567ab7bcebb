"use client";
// The billing screen's search by name: products found locally and by the
// server, then the chosen product's variants (one is added at once, several
// open the variant list).
import { useEffect, useMemo, useState } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { apiFetch, withQueryParams } from "@/lib/api/api-client";
import { BILL_EDITOR_TEXTS } from "@/lib/billing/bill-editor";
import { LOCAL_ROUTE_PATHS, type PickerProductsPage } from "@/lib/contract/local-routes-contract";
import { type ProductGroup, nameSearchDelayMs, productGroupIndex, searchProductGroupIndex, variantsOfProduct } from "@/lib/billing/product-groups";
import type { ScanItem } from "@/lib/billing/scan-to-cart";

import { InventorySearchList } from "./inventory-search-list";
import { useListKeyboardNav } from "./use-list-keyboard-nav";

const MIN_QUERY_LENGTH = 2;
const SERVER_PAGE_SIZE = 100;
const SERVER_MAX_PAGES = 5;

type Item = ScanItem & { [field: string]: unknown };

/**
 * Product groups the server finds for a name: pages of 100, at most 5. Each
 * page is handed on as it comes (with those before it), so the first results
 * show after one answer however many pages a common word fills; `onGroups`
 * answers false once the search has moved on, and no further page is asked.
 */
async function serverProductGroups(query: string, onGroups: (groups: ProductGroup[]) => boolean): Promise<void> {
  const groups: ProductGroup[] = [];
  let cursor: string | null = null;
  for (let page = 0; page < SERVER_MAX_PAGES; page += 1) {
    const answer: PickerProductsPage = await apiFetch<PickerProductsPage>(
      withQueryParams(LOCAL_ROUTE_PATHS.pickerProducts, { q: query, limit: SERVER_PAGE_SIZE }, cursor),
    );
    for (const item of answer.items) groups.push({ productId: item.id, productName: item.name, variantCount: item.variantCount });
    if (!onGroups([...groups])) break;
    if (!answer.hasMore || !answer.nextCursor) break;
    cursor = answer.nextCursor;
  }
}

async function billingVariants(productId: string): Promise<Item[]> {
  try {
    return await apiFetch<Item[]>(withQueryParams(LOCAL_ROUTE_PATHS.inventory, { for: "billing", productId }));
  } catch {
    // A failed read counts as none; the variants already known are used.
    return [];
  }
}

export interface BillingNameSearchProps {
  initialQuery: string;
  inventory: readonly Item[];
  onAdd: (item: Item) => void;
  onMessage: (message: string) => void;
  onClose: () => void;
}

export function BillingNameSearch({ initialQuery, inventory, onAdd, onMessage, onClose }: BillingNameSearchProps) {
  const [query, setQuery] = useState(initialQuery);
  const [typed, setTyped] = useState(false);
  const [serverGroups, setServerGroups] = useState<ProductGroup[]>([]);
  /** The words the server last finished answering (or failed) for: until then, no match is not yet "none". */
  const [answeredFor, setAnsweredFor] = useState<string | null>(null);
  const [variants, setVariants] = useState<Item[] | null>(null);
  const localGroups = useMemo(() => productGroupIndex(inventory), [inventory]);

  useEffect(() => {
    const text = query.trim();
    if (text.length < MIN_QUERY_LENGTH) {
      setServerGroups([]);
      return;
    }
    let live = true;
    let handed = false;
    const ask = () =>
      serverProductGroups(text, (groups) => {
        handed = true;
        if (live) {
          setServerGroups(groups);
          setAnsweredFor(text);
        }
        return live;
      }).catch(() => {
        // A later page that fails leaves the groups already shown.
        if (live && !handed) setServerGroups([]);
        if (live) setAnsweredFor(text);
      });
    const delay = nameSearchDelayMs(typed);
    const timer = delay === 0 ? null : setTimeout(ask, delay);
    if (timer === null) void ask();
    return () => {
      live = false;
      if (timer !== null) clearTimeout(timer);
    };
  }, [query, typed]);

  const groups = useMemo(() => {
    const found = searchProductGroupIndex(localGroups, query);
    const known = new Set(found.map((group) => group.productId));
    return [...found, ...serverGroups.filter((group) => !known.has(group.productId))];
  }, [localGroups, query, serverGroups]);

  const pick = async (group: ProductGroup) => {
    let found = await billingVariants(group.productId);
    if (found.length === 0) found = variantsOfProduct([...inventory], group.productId);
    if (found.length === 0) onMessage(BILL_EDITOR_TEXTS.noVariants);
    else if (found.length === 1 && found[0]) onAdd(found[0]);
    else setVariants(found);
  };

  const nav = useListKeyboardNav(groups, () => false, (group) => void pick(group), variants === null, query);

  if (variants) {
    return <InventorySearchList options={variants} onSelect={onAdd} />;
  }
  return (
    <div className="flex flex-col gap-2">
      <Input
        autoFocus
        aria-label={BILL_EDITOR_TEXTS.searchProducts}
        placeholder={BILL_EDITOR_TEXTS.searchProducts}
        value={query}
        onChange={(event) => {
          setTyped(true);
          setQuery(event.target.value);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter" && nav.activeIndex < 0 && groups.length === 1 && groups[0]) {
            event.preventDefault();
            void pick(groups[0]);
            return;
          }
          if (event.key === "Escape") onClose();
          nav.onKeyDown(event);
        }}
      />
      {groups.length === 0 && query.trim().length >= MIN_QUERY_LENGTH && answeredFor === query.trim() ? (
        <p role="status" className="px-2 py-1 text-sm text-muted-foreground" data-testid="billing-name-search-empty">
          {BILL_EDITOR_TEXTS.noProductsNamed(query.trim())}
        </p>
      ) : null}
      <ul role="listbox" className="max-h-64 overflow-auto">
        {groups.map((group, index) => (
          <li
            key={group.productId}
            ref={nav.itemRef(index)}
            role="option"
            aria-selected={nav.activeIndex === index}
            className="cursor-pointer rounded px-2 py-1 text-sm aria-selected:bg-accent"
            onClick={() => void pick(group)}
          >
            {group.productName}
            {group.variantCount > 1 ? BILL_EDITOR_TEXTS.variantCount(group.variantCount) : ""}
          </li>
        ))}
      </ul>
      <Button type="button" variant="ghost" size="sm" onClick={onClose}>
        {BILL_EDITOR_TEXTS.close}
      </Button>
    </div>
  );
}
