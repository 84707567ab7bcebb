"use client";

import { useId, useMemo } from "react";

import { fieldClasses } from "@/components/ui/input";
import { cn } from "@/lib/utils";
import { SUPPLIER_NAME_MAX, SUPPLIER_NONE, SUPPLIER_ONE_OFF, supplierNameSuggestions } from "@/lib/warehouse/bundles";

const SUPPLIER_FIELD_TEXTS = {
  label: "Supplier (optional)",
  none: "— None —",
  oneOff: "Type a one-off name…",
  typedPlaceholder: "Vendor name (saved on bundle, not on sticker)",
  hint: "Stored on each generated serial for traceability. Not printed on labels. Manage the supplier list under Warehouse → Suppliers.",
} as const;

export interface BundleSupplierFieldProps {
  suppliers: ReadonlyArray<{ id: string; name: string }>;
  recentNames: readonly string[];
  choice: string;
  typedName: string;
  onChange: (choice: string, typedName: string) => void;
  showHint?: boolean;
}

/** Supplier of generated serials: a directory supplier, none, or a one-off name with suggestions. */
export function BundleSupplierField({ suppliers, recentNames, choice, typedName, onChange, showHint = true }: BundleSupplierFieldProps) {
  const id = useId();
  const suggestions = useMemo(() => supplierNameSuggestions(suppliers.map((supplier) => supplier.name), recentNames), [suppliers, recentNames]);
  const typing = choice === SUPPLIER_NONE || choice === SUPPLIER_ONE_OFF;
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={`${id}-select`} className="text-sm font-medium">
        {SUPPLIER_FIELD_TEXTS.label}
      </label>
      <select
        id={`${id}-select`}
        className={cn(fieldClasses, "h-9")}
        value={choice}
        onChange={(event) => {
          const next = event.target.value;
          const supplier = suppliers.find((candidate) => candidate.id === next);
          // A directory choice fills the name; the one-off choice starts from an empty one.
          onChange(next, supplier ? supplier.name : next === SUPPLIER_ONE_OFF ? "" : typedName);
        }}
      >
        <option value={SUPPLIER_NONE}>{SUPPLIER_FIELD_TEXTS.none}</option>
        {suppliers.map((supplier) => (
          <option key={supplier.id} value={supplier.id}>
            {supplier.name}
          </option>
        ))}
        <option value={SUPPLIER_ONE_OFF}>{SUPPLIER_FIELD_TEXTS.oneOff}</option>
      </select>
      {typing ? (
        <>
          <input
            aria-label={SUPPLIER_FIELD_TEXTS.typedPlaceholder}
            className={cn(fieldClasses, "h-9")}
            list={`${id}-names`}
            maxLength={SUPPLIER_NAME_MAX}
            placeholder={SUPPLIER_FIELD_TEXTS.typedPlaceholder}
            value={typedName}
            onChange={(event) => onChange(choice, event.target.value.slice(0, SUPPLIER_NAME_MAX))}
          />
          <datalist id={`${id}-names`}>
            {suggestions.map((name) => (
              <option key={name} value={name} />
            ))}
          </datalist>
        </>
      ) : null}
      {showHint ? <p className="text-xs text-neutral-500">{SUPPLIER_FIELD_TEXTS.hint}</p> : null}
    </div>
  );
}
