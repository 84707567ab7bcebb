"use client";
// The shared parts of the party order screens: the status badge, progress
// bars, the party name field with its suggestions, the new-party form, the
// party details and the product lines picker.
import { useEffect, useMemo, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { useToast } from "@/components/providers/toast-provider";
import { useDebouncedValue } from "@/hooks/use-debounced-value";
import { apiFetch } from "@/lib/api/api-client";
import { cn } from "@/lib/utils";
import { GST_STATE_NAMES, gstinStateCode, stateNameForCode } from "@/lib/vocabulary/gst-states";
import { phoneInputDigits, validatePhone } from "@/lib/vocabulary/validation";
import { WHOLESALE_ORDER_PATHS } from "@/lib/wholesale/order-client";
import {
  addOrderLine,
  distinctValues,
  catalogCategoryLabel,
  catalogSubcategoryLabel,
  filterCatalogProducts,
  hasActiveFilters,
  NO_CATALOG_FILTERS,
  ORDER_EDITOR_TEXTS,
  ORDER_HOME_STATE_CODE,
  stateHintKind,
  withGstin,
  withPartyPick,
  withTypedPartyName,
  type CatalogFilters,
  type OrderLineDraft,
  type OrderPartyDraft,
  type PartyPick,
} from "@/lib/wholesale/order-editor";
import {
  groupCatalogProfiles,
  orderStatusBadge,
  progressCaption,
  progressPercent,
  type OrderStatusTone,
  type WholesaleCatalogProfile,
} from "@/lib/wholesale/order-model";
import { ORDER_PAGE_TEXTS as T } from "@/lib/wholesale/order-page-texts";

const TONE_CLASSES: Readonly<Record<OrderStatusTone, string>> = {
  amber: "bg-amber-100 text-amber-900 dark:bg-amber-950 dark:text-amber-200",
  blue: "bg-sky-100 text-sky-900 dark:bg-sky-950 dark:text-sky-200",
  violet: "bg-violet-100 text-violet-900 dark:bg-violet-950 dark:text-violet-200",
  green: "bg-emerald-100 text-emerald-900 dark:bg-emerald-950 dark:text-emerald-200",
  muted: "bg-neutral-100 text-neutral-700 dark:bg-neutral-800 dark:text-neutral-300",
};

export function OrderStatusBadge({ status }: { status: string }) {
  const badge = orderStatusBadge(status);
  return <span className={cn("inline-flex rounded-md px-2 py-0.5 text-xs font-medium", TONE_CLASSES[badge.tone])}>{badge.label}</span>;
}

export function QtyProgress({ value, required, label }: { value: number; required: number; label: string }) {
  const percent = progressPercent(value, required);
  return (
    <div className="flex min-w-24 flex-col gap-1">
      <div role="progressbar" aria-label={label} aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100} className="h-1.5 rounded bg-neutral-200 dark:bg-neutral-800">
        <div className="h-1.5 rounded bg-sky-600" style={{ width: `${percent}%` }} />
      </div>
      <span className="text-xs text-neutral-600 dark:text-neutral-400">{progressCaption(value, required)}</span>
    </div>
  );
}


/** Labels the shop's category list gives its keys; a failed read leaves the built-in ones. */
export async function fetchCategoryLabels(): Promise<Map<string, string>> {
  try {
    const answer = await apiFetch<{ categories?: { key?: unknown; label?: unknown }[] }>("/api/v1/shop/categories");
    const labels = new Map<string, string>();
    for (const category of answer.categories ?? []) {
      if (typeof category.key === "string" && typeof category.label === "string" && category.label.trim() !== "") {
        labels.set(category.key, category.label.trim());
      }
    }
    return labels;
  } catch {
    return new Map();
  }
}

// ---------------------------------------------------------------------------
// Party name field

interface DirectoryParty {
  id: string;
  displayName: string;
  phone: string | null;
  gstin: string | null;
  stateCode: string | null;
}

interface ShopCustomer {
  id: string;
  name: string;
  phone: string | null;
  gstin: string | null;
}

interface Suggestion {
  key: string;
  pick: PartyPick;
  caption: string;
}

const SUGGESTION_LIMIT = 12;
const RECENT_LIMIT = 6;

function detailLine(phone: string | null, stateCode: string | null, gstin: string | null): string {
  return [phone, stateNameForCode(stateCode), gstin].filter((part): part is string => Boolean(part)).join(" · ");
}

async function loadSuggestions(text: string, recent: readonly string[]): Promise<Suggestion[]> {
  const lower = text.toLowerCase();
  const parties = await apiFetch<{ parties: DirectoryParty[] }>(
    `${WHOLESALE_ORDER_PATHS.parties}?q=${encodeURIComponent(text)}&limit=${SUGGESTION_LIMIT}`,
  ).catch(() => ({ parties: [] }));
  const noCustomers: { customers?: ShopCustomer[]; items?: ShopCustomer[] } = {};
  const customers =
    text.length >= 1
      ? await apiFetch<{ customers?: ShopCustomer[]; items?: ShopCustomer[] }>(
          `/api/v1/shop/customers?q=${encodeURIComponent(text)}&limit=${SUGGESTION_LIMIT}`,
        ).catch(() => noCustomers)
      : noCustomers;
  const rows: Suggestion[] = [];
  for (const party of parties.parties.filter((candidate) => candidate.displayName.toLowerCase().includes(lower)).slice(0, SUGGESTION_LIMIT)) {
    const stateCode = party.stateCode ?? gstinStateCode(party.gstin);
    rows.push({
      key: `party:${party.id}`,
      pick: { displayName: party.displayName, partyId: party.id, shopCustomerId: null, phone: party.phone, gstin: party.gstin, stateCode },
      caption: detailLine(party.phone, stateCode, party.gstin) || T.savedParty,
    });
  }
  for (const customer of (customers.customers ?? customers.items ?? []).slice(0, SUGGESTION_LIMIT)) {
    const stateCode = gstinStateCode(customer.gstin);
    rows.push({
      key: `customer:${customer.id}`,
      pick: { displayName: customer.name, partyId: null, shopCustomerId: customer.id, phone: customer.phone, gstin: customer.gstin, stateCode },
      caption: detailLine(customer.phone, stateCode, customer.gstin) || T.savedCustomer,
    });
  }
  for (const name of recent.filter((candidate) => candidate.toLowerCase().includes(lower)).slice(0, RECENT_LIMIT)) {
    rows.push({
      key: `recent:${name}`,
      pick: { displayName: name, partyId: null, shopCustomerId: null, phone: null, gstin: null, stateCode: null },
      caption: T.recentSlip,
    });
  }
  return rows;
}

export function PartyNameField({
  party,
  onChange,
  recentNames = [],
  label = T.partyFieldLabel,
  placeholder = T.partyFieldPlaceholder,
  suggestionsVersion = 0,
}: {
  party: OrderPartyDraft;
  onChange: (party: OrderPartyDraft) => void;
  recentNames?: readonly string[];
  label?: string;
  placeholder?: string;
  suggestionsVersion?: number;
}) {
  const [focused, setFocused] = useState(false);
  const [rows, setRows] = useState<Suggestion[]>([]);
  const text = useDebouncedValue(party.displayName.trim(), 200);
  const box = useRef<HTMLDivElement>(null);
  // Compared by content: callers may hand a new array on every render.
  const recentKey = recentNames.join("\n");

  useEffect(() => {
    if (!focused) return;
    let live = true;
    const recent = recentKey === "" ? [] : recentKey.split("\n");
    void loadSuggestions(text, recent).then((found) => {
      if (live) setRows(found);
    });
    return () => {
      live = false;
    };
  }, [focused, text, recentKey, suggestionsVersion]);

  return (
    <div
      ref={box}
      className="relative flex flex-col gap-1"
      onBlur={() => {
        window.setTimeout(() => {
          if (!box.current?.contains(document.activeElement)) setFocused(false);
        }, 120);
      }}
    >
      <Label htmlFor="order-party-name">{label}</Label>
      <div className="flex items-center gap-3">
        <Input
          id="order-party-name"
          value={party.displayName}
          placeholder={placeholder}
          autoComplete="off"
          onFocus={() => setFocused(true)}
          onChange={(event) => onChange(withTypedPartyName(party, event.target.value))}
        />
        <label className="flex items-center gap-1 text-sm">
          <input type="checkbox" checked={party.isUrgent} onChange={(event) => onChange({ ...party, isUrgent: event.target.checked })} />
          {T.urgent}
        </label>
      </div>
      {focused ? (
        <div role="listbox" className="absolute top-full z-20 mt-1 w-full rounded-md border border-neutral-200 bg-white shadow dark:border-neutral-800 dark:bg-neutral-950">
          {rows.length === 0 && party.displayName.trim() === "" ? <p className="p-2 text-xs text-neutral-500">{T.pickOrNew}</p> : null}
          {rows.map((row) => (
            <button
              key={row.key}
              type="button"
              role="option"
              aria-selected={false}
              className="flex w-full flex-col items-start px-3 py-2 text-left text-sm hover:bg-neutral-100 dark:hover:bg-neutral-900"
              onClick={() => {
                onChange(withPartyPick(party, row.pick));
                setFocused(false);
              }}
            >
              <span>{row.pick.displayName}</span>
              <span className="text-xs text-neutral-500">{row.caption}</span>
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

// ---------------------------------------------------------------------------
// New party

const STATE_OPTIONS = Object.entries(GST_STATE_NAMES).sort(([a], [b]) => a.localeCompare(b));

function StateSelect({ value, onChange, id }: { value: string; onChange: (code: string) => void; id: string }) {
  return (
    <select id={id} className="h-9 rounded-md border border-neutral-300 bg-white px-2 text-sm dark:border-neutral-700 dark:bg-neutral-950" value={value} onChange={(event) => onChange(event.target.value)}>
      <option value="">{T.selectState}</option>
      {STATE_OPTIONS.map(([code, name]) => (
        <option key={code} value={code}>{`${name} (${code})`}</option>
      ))}
    </select>
  );
}

export function InlineNewParty({ party, onPicked }: { party: OrderPartyDraft; onPicked: (pick: PartyPick) => void }) {
  const { toast } = useToast();
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [phone, setPhone] = useState("");
  const [gstin, setGstin] = useState("");
  const [stateCode, setStateCode] = useState("");
  const [busy, setBusy] = useState(false);

  if (!open) {
    return (
      <Button
        variant="link"
        className="h-auto w-fit px-0"
        onClick={() => {
          setName(party.displayName);
          setOpen(true);
        }}
      >
        {T.newPartyLink}
      </Button>
    );
  }

  async function save(): Promise<void> {
    if (name.trim().length < 2) {
      toast({ title: T.partyNameShort, variant: "destructive" });
      return;
    }
    const phoneProblem = validatePhone(phone);
    if (phoneProblem) {
      toast({ title: phoneProblem, variant: "destructive" });
      return;
    }
    setBusy(true);
    try {
      const answer = await apiFetch<{ party: DirectoryParty }>(WHOLESALE_ORDER_PATHS.parties, {
        method: "POST",
        body: JSON.stringify({
          displayName: name.trim(),
          phone: phone === "" ? null : phone,
          gstin: gstin === "" ? null : gstin.toUpperCase(),
          stateCode: stateCode === "" ? null : stateCode.slice(0, 2),
        }),
      });
      const saved = answer.party;
      onPicked({
        displayName: saved.displayName,
        partyId: saved.id,
        shopCustomerId: null,
        phone: saved.phone,
        gstin: saved.gstin,
        stateCode: saved.stateCode ?? gstinStateCode(saved.gstin),
      });
      toast({ title: T.partySaved, description: T.partySavedDescription, variant: "success" });
      setOpen(false);
    } catch (error) {
      toast({ title: T.partySaveFailed, description: error instanceof Error ? error.message : undefined, variant: "destructive" });
    } finally {
      setBusy(false);
    }
  }

  return (
    <div className="flex flex-col gap-2 rounded-md border border-neutral-200 p-3 dark:border-neutral-800">
      <p className="text-sm font-medium">{T.newPartyTitle}</p>
      <p className="text-xs text-neutral-500">{T.newPartyIntro}</p>
      <Label htmlFor="new-party-name">{T.nameLabel}</Label>
      <Input id="new-party-name" value={name} maxLength={100} onChange={(event) => setName(event.target.value)} />
      <Label htmlFor="new-party-phone">{T.phoneLabel}</Label>
      <Input id="new-party-phone" inputMode="numeric" value={phone} onChange={(event) => setPhone(phoneInputDigits(event.target.value))} />
      <Label htmlFor="new-party-gstin">{T.gstinLabel}</Label>
      <Input
        id="new-party-gstin"
        value={gstin}
        onChange={(event) => {
          const upper = event.target.value.toUpperCase();
          setGstin(upper);
          if (/^\d{2}/.test(upper)) setStateCode(upper.slice(0, 2));
        }}
      />
      <Label htmlFor="new-party-state">{T.stateLabel}</Label>
      <StateSelect id="new-party-state" value={stateCode} onChange={setStateCode} />
      <div className="flex gap-2">
        <Button size="sm" disabled={busy} onClick={() => void save()}>
          {T.saveAndUse}
        </Button>
        <Button size="sm" variant="outline" onClick={() => setOpen(false)}>
          {T.cancel}
        </Button>
      </div>
    </div>
  );
}

// ---------------------------------------------------------------------------
// Party details

export function OrderPartyForm({ party, onChange }: { party: OrderPartyDraft; onChange: (party: OrderPartyDraft) => void }) {
  const phoneProblem = validatePhone(party.phone);
  const home = stateNameForCode(ORDER_HOME_STATE_CODE) ?? ORDER_HOME_STATE_CODE;
  const hint = stateHintKind(party.shipStateCode);
  return (
    <div className="grid gap-3 sm:grid-cols-2">
      <div className="flex flex-col gap-1">
        <Label htmlFor="order-party-phone">{T.phoneHelp}</Label>
        <Input
          id="order-party-phone"
          inputMode="numeric"
          placeholder={T.phonePlaceholder}
          value={party.phone}
          onChange={(event) => onChange({ ...party, phone: phoneInputDigits(event.target.value), partyId: null, shopCustomerId: null })}
        />
        <span className={cn("text-xs", phoneProblem ? "text-red-600" : "text-neutral-500")}>{phoneProblem ?? T.phoneRule}</span>
      </div>
      <div className="flex flex-col gap-1">
        <Label htmlFor="order-party-site">{T.siteAddress}</Label>
        <Input id="order-party-site" value={party.siteAddress} onChange={(event) => onChange({ ...party, siteAddress: event.target.value })} />
      </div>
      <div className="flex flex-col gap-1">
        <Label htmlFor="order-party-gstin">{T.gstinLabel}</Label>
        <Input id="order-party-gstin" value={party.gstin} onChange={(event) => onChange(withGstin(party, event.target.value))} />
      </div>
      <div className="flex flex-col gap-1">
        <Label htmlFor="order-party-state">{T.stateLabel}</Label>
        <StateSelect id="order-party-state" value={party.shipStateCode} onChange={(code) => onChange({ ...party, shipStateCode: code })} />
        <span className="text-xs text-neutral-500">
          {hint === "other" ? T.stateOther(home) : hint === "home" ? T.stateHome(home) : T.stateNone}
        </span>
      </div>
    </div>
  );
}

// ---------------------------------------------------------------------------
// Lines picker

export function OrderLinesPicker({
  profiles,
  lines,
  onChange,
  categoryLabels,
}: {
  profiles: readonly WholesaleCatalogProfile[];
  lines: readonly OrderLineDraft[];
  onChange: (lines: OrderLineDraft[]) => void;
  categoryLabels?: ReadonlyMap<string, string>;
}) {
  const products = useMemo(() => groupCatalogProfiles(profiles), [profiles]);
  const [filters, setFilters] = useState<CatalogFilters>(NO_CATALOG_FILTERS);
  const [productKey, setProductKey] = useState("");
  const [itemId, setItemId] = useState("");
  const [qty, setQty] = useState<string>(ORDER_EDITOR_TEXTS.defaultQty);
  const shown = filterCatalogProducts(products, filters, productKey || null);
  const categories = useMemo(() => {
    const counts = new Map<string, number>();
    for (const product of products) counts.set(product.categoryKey ?? "", (counts.get(product.categoryKey ?? "") ?? 0) + 1);
    return [...counts.entries()];
  }, [products]);
  const subCategories = useMemo(() => {
    if (filters.categoryKey === null) return [];
    const counts = new Map<string, number>();
    for (const product of products.filter((candidate) => (candidate.categoryKey ?? "") === filters.categoryKey)) {
      if (product.subCategoryKey) counts.set(product.subCategoryKey, (counts.get(product.subCategoryKey) ?? 0) + 1);
    }
    return [...counts.entries()];
  }, [products, filters.categoryKey]);
  const brands = useMemo(() => distinctValues(products, (product) => product.brand), [products]);
  const suppliers = useMemo(() => distinctValues(products, (product) => product.supplierName), [products]);
  const picked = products.find((product) => product.key === productKey) ?? null;
  const items = new Map(profiles.map((profile) => [profile.inventoryItem.id, profile]));

  function pickProduct(key: string): void {
    setProductKey(key);
    const product = products.find((candidate) => candidate.key === key);
    if (!product) return setItemId("");
    if (product.variants.length === 1) return setItemId(product.variants[0]?.inventoryItem.id ?? "");
    if (!product.variants.some((variant) => variant.inventoryItem.id === itemId)) setItemId("");
  }

  function add(): void {
    if (!itemId || !(Number(qty) >= 1)) return;
    onChange(addOrderLine(lines, { productKey, itemId, qty, productName: items.get(itemId)?.inventoryItem.name }));
    setProductKey("");
    setItemId("");
    setQty(ORDER_EDITOR_TEXTS.defaultQty);
    setFilters((current) => ({ ...current, search: "" }));
  }

  return (
    <div className="flex flex-col gap-3">
      <p className="text-sm font-medium">{T.addProducts}</p>
      <Input placeholder={T.searchProducts} aria-label={T.searchProducts} value={filters.search} onChange={(event) => setFilters({ ...filters, search: event.target.value })} />
      <div className="flex flex-wrap gap-1">
        <Button size="sm" variant={filters.categoryKey === null ? "default" : "outline"} onClick={() => setFilters({ ...filters, categoryKey: null, subCategoryKey: null })}>
          {T.allCategory(products.length)}
        </Button>
        {categories.map(([key, count]) => (
          <Button key={key} size="sm" variant={filters.categoryKey === key ? "default" : "outline"} onClick={() => setFilters({ ...filters, categoryKey: key, subCategoryKey: null })}>
            {T.chip(catalogCategoryLabel(key || null, categoryLabels), count)}
          </Button>
        ))}
      </div>
      {subCategories.length > 0 ? (
        <div className="flex flex-wrap gap-1">
          {subCategories.map(([key, count]) => (
            <Button key={key} size="sm" variant={filters.subCategoryKey === key ? "secondary" : "ghost"} onClick={() => setFilters({ ...filters, subCategoryKey: filters.subCategoryKey === key ? null : key })}>
              {T.chip(catalogSubcategoryLabel(filters.categoryKey, key), count)}
            </Button>
          ))}
        </div>
      ) : null}
      <div className="flex flex-wrap items-end gap-2">
        <label className="flex flex-col text-xs">
          {T.brand}
          <select className="h-8 rounded border px-1 text-sm" value={filters.brand ?? ""} onChange={(event) => setFilters({ ...filters, brand: event.target.value || null })}>
            <option value="">{T.allBrands}</option>
            {brands.map((brand) => (
              <option key={brand}>{brand}</option>
            ))}
          </select>
        </label>
        <label className="flex flex-col text-xs">
          {T.supplier}
          <select className="h-8 rounded border px-1 text-sm" value={filters.supplier ?? ""} onChange={(event) => setFilters({ ...filters, supplier: event.target.value || null })}>
            <option value="">{T.allSuppliers}</option>
            {suppliers.map((supplier) => (
              <option key={supplier}>{supplier}</option>
            ))}
          </select>
        </label>
        <span className="text-xs text-neutral-500">{T.productsToPick(shown.length)}</span>
        {hasActiveFilters(filters) ? (
          <Button size="sm" variant="ghost" onClick={() => setFilters(NO_CATALOG_FILTERS)}>
            {T.clearFilters}
          </Button>
        ) : null}
      </div>
      {hasActiveFilters(filters) && shown.length === 0 ? <p className="text-xs text-neutral-500">{T.noProductMatch}</p> : null}
      <div className="flex flex-wrap items-center gap-2">
        <select aria-label={T.pickProductOption} className="h-9 min-w-48 rounded border px-2 text-sm" value={productKey} onChange={(event) => pickProduct(event.target.value)}>
          <option value="">{T.pickProductOption}</option>
          {shown.map((product) => (
            <option key={product.key} value={product.key}>
              {T.productOption(product.productName, catalogCategoryLabel(product.categoryKey, categoryLabels), product.variants.length)}
            </option>
          ))}
        </select>
        <select
          aria-label={T.pickVariantOption}
          className="h-9 min-w-40 rounded border px-2 text-sm"
          value={itemId}
          disabled={!picked || picked.variants.length <= 1}
          onChange={(event) => setItemId(event.target.value)}
        >
          <option value="">{T.pickVariantOption}</option>
          {(picked?.variants ?? []).map((variant) => (
            <option key={variant.inventoryItem.id} value={variant.inventoryItem.id}>
              {T.variantOption(variant.variantLabel ?? variant.inventoryItem.name, variant.partNumber ?? "—", variant.inventoryItem.quantity)}
            </option>
          ))}
        </select>
        <Input aria-label={T.qtyPlaceholder} className="w-24" type="number" min={1} placeholder={T.qtyPlaceholder} value={qty} onChange={(event) => setQty(event.target.value)} />
        <Button size="sm" disabled={!itemId || !(Number(qty) >= 1)} onClick={add}>
          {T.add}
        </Button>
      </div>
      {lines.length === 0 ? (
        <p className="text-sm text-neutral-500">{T.noLines}</p>
      ) : (
        <table className="w-full text-sm">
          <thead>
            <tr className="text-left text-xs text-neutral-500">
              <th>{T.productColumn}</th>
              <th>{T.variantColumn}</th>
              <th>{T.pcsColumn}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {lines.map((line, index) => {
              const profile = items.get(line.itemId);
              return (
                <tr key={`${line.itemId}-${index}`}>
                  <td>{profile?.productName ?? line.productName ?? line.itemId}</td>
                  <td>{[profile?.variantLabel, profile?.partNumber].filter(Boolean).join(" · ")}</td>
                  <td>
                    <Input
                      aria-label={T.pcsColumn}
                      className="h-8 w-24"
                      type="number"
                      min={1}
                      value={line.qty}
                      onChange={(event) => onChange(lines.map((candidate, at) => (at === index ? { ...candidate, qty: event.target.value } : candidate)))}
                    />
                  </td>
                  <td>
                    <Button size="sm" variant="ghost" onClick={() => onChange(lines.filter((_line, at) => at !== index))}>
                      {T.removeLine}
                    </Button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}
