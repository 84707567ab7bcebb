"use client";
// Scanning and search: the scan field with the camera, the search by name a
// word opens, and the counter's catalogue tabs (tap to add).
import { type CSSProperties, type RefObject, memo } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { BILL_EDITOR_TEXTS, type BillingView } from "@/lib/billing/bill-editor";
import type { ScanItem } from "@/lib/billing/scan-to-cart";
import type { CatalogTab } from "@/lib/billing/catalog-tabs";

import type { InventoryItem } from "./bill-form-types";
import { BillingNameSearch } from "./billing-name-search";
import { CameraScanButton } from "./camera-scan-button";
import { focusScanInput } from "./scanner-hooks";

const BILLING_FORM_TEXTS = {
  catalog: "Catalogue",
  catalogTabs: "Categories",
} as const;

export interface ScanBarProps {
  scanInput: RefObject<HTMLInputElement | null>;
  /** Empties the scan field (its text is the field's own, never the form's). */
  clearScanText: () => void;
  onScan: (code: string) => void;
  view: BillingView;
  nameSearch: string | null;
  setNameSearch: (query: string | null) => void;
  inventory: InventoryItem[];
  setMessage: (message: string | null) => void;
  liveBranchRefusal: () => string | null;
  addItem: (item: ScanItem) => string | null;
  tabsShown: boolean;
  catalogTabs: readonly CatalogTab[];
  catalogTab: string;
  setCatalogTab: (key: string) => void;
  tabItems: readonly InventoryItem[];
  money: (rupees: number) => string;
}

// The field's box is a world of its own: a key typed into it lays out and
// repaints the field alone, not the page around it (the page is drawn without
// a GPU, where a repaint of the page's flow costs many times the field's).
// Its fixed size takes in the focus ring (3 px around the field, given back by
// the margin), which the box would otherwise clip.
const SCAN_FIELD_BOX: CSSProperties = {
  contain: "strict",
  boxSizing: "content-box",
  height: "2.25rem",
  padding: 3,
  margin: -3,
  flex: "1 1 0%",
  minWidth: 0,
  willChange: "transform",
};

/**
 * The scan field. Its text is held by the input itself, not in React state:
 * a scanner's burst of keys renders nothing, and only the finished code (its
 * Enter) reaches the form.
 */
const ScanField = memo(function ScanField({ scanInput, onScan }: Pick<ScanBarProps, "scanInput" | "onScan">) {
  return (
    <div style={SCAN_FIELD_BOX}>
      <Input
        ref={scanInput}
        aria-label={BILL_EDITOR_TEXTS.scanLabel}
        placeholder={BILL_EDITOR_TEXTS.scanPlaceholder}
        data-shortcut-focus="focus_scan"
        onKeyDown={(event) => {
          if (event.key !== "Enter") return;
          event.preventDefault();
          // The code leaves the field as it is submitted, so the next one can be typed while this one is looked up.
          const field = event.currentTarget;
          const text = field.value;
          if (text.trim() === "") return;
          field.value = "";
          onScan(text);
        }}
      />
    </div>
  );
});

export function ScanBar({
  scanInput,
  clearScanText,
  onScan,
  view,
  nameSearch,
  setNameSearch,
  inventory,
  setMessage,
  liveBranchRefusal,
  addItem,
  tabsShown,
  catalogTabs,
  catalogTab,
  setCatalogTab,
  tabItems,
  money,
}: ScanBarProps) {
  return (
    <>
      <div className="flex gap-2">
        <ScanField scanInput={scanInput} onScan={onScan} />
        <CameraScanButton onCode={onScan} scanInput={scanInput} showLabel={view === "full"} />
      </div>

      {nameSearch !== null ? (
        <div className="rounded border p-2" data-testid="billing-name-search">
          <BillingNameSearch
            initialQuery={nameSearch}
            inventory={inventory}
            onMessage={setMessage}
            onClose={() => setNameSearch(null)}
            onAdd={(item) => {
              const refusal = liveBranchRefusal();
              const error = refusal ?? addItem(item);
              setMessage(error);
              setNameSearch(null);
              clearScanText();
              focusScanInput(scanInput.current);
            }}
          />
        </div>
      ) : null}

      {tabsShown ? (
        <section aria-label={BILLING_FORM_TEXTS.catalog} className="flex flex-col gap-1" data-testid="billing-catalog">
          <div role="tablist" aria-label={BILLING_FORM_TEXTS.catalogTabs} className="flex flex-wrap gap-1">
            {catalogTabs.map((tab) => (
              <Button key={tab.key || "all"} type="button" size="sm" role="tab" variant={tab.key === catalogTab ? "default" : "outline"} aria-selected={tab.key === catalogTab} onClick={() => setCatalogTab(tab.key)}>
                {tab.label}
              </Button>
            ))}
          </div>
          <div className="flex flex-wrap gap-1">
            {tabItems.map((item) => (
              <Button
                key={item.id}
                type="button"
                size="sm"
                variant="outline"
                data-testid="billing-catalog-item"
                onClick={() => {
                  setMessage(liveBranchRefusal() ?? addItem(item));
                  focusScanInput(scanInput.current);
                }}
              >
                {item.name}
                {typeof item.sellPaise === "number" ? ` · ${money(item.sellPaise / 100)}` : ""}
              </Button>
            ))}
          </div>
        </section>
      ) : null}
    </>
  );
}
