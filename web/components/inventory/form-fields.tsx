"use client";

import type { ReactNode } from "react";

import { fieldClasses } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { CATEGORY_TEXTS, type CategoryOption } from "@/lib/inventory/category-options";
import { cn } from "@/lib/utils";

export function Field({ label, htmlFor, children, hint }: { label: string; htmlFor: string; children: ReactNode; hint?: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
      {hint ? <p className="text-xs text-neutral-500">{hint}</p> : null}
    </div>
  );
}

export function NativeSelect({ className, ...props }: React.ComponentProps<"select">) {
  return <select className={cn(fieldClasses, "h-9", className)} {...props} />;
}

/** "Category" and "Sub-category"; a new category clears the sub-category. */
export function CategoryFields({
  idPrefix,
  options,
  categoryKey,
  subCategoryKey,
  onChange,
}: {
  idPrefix: string;
  options: readonly CategoryOption[];
  categoryKey: string;
  subCategoryKey: string;
  onChange: (categoryKey: string, subCategoryKey: string) => void;
}) {
  const chosen = options.find((option) => option.key === categoryKey);
  const subs = chosen?.subcategories ?? [];
  return (
    <div className="grid grid-cols-2 gap-3">
      <Field label={CATEGORY_TEXTS.category} htmlFor={`${idPrefix}-category`}>
        <NativeSelect id={`${idPrefix}-category`} value={categoryKey} onChange={(event) => onChange(event.target.value, "")}>
          <option value="">{CATEGORY_TEXTS.uncategorized}</option>
          {options.map((option) => (
            <option key={option.key} value={option.key}>
              {option.label}
            </option>
          ))}
        </NativeSelect>
      </Field>
      <Field label={CATEGORY_TEXTS.subCategory} htmlFor={`${idPrefix}-subcategory`}>
        <NativeSelect
          id={`${idPrefix}-subcategory`}
          value={subCategoryKey}
          disabled={subs.length === 0}
          onChange={(event) => onChange(categoryKey, event.target.value)}
        >
          <option value="">{subs.length === 0 ? CATEGORY_TEXTS.pickCategoryFirst : CATEGORY_TEXTS.none}</option>
          {subs.map((sub) => (
            <option key={sub.key} value={sub.key}>
              {sub.label}
            </option>
          ))}
        </NativeSelect>
      </Field>
    </div>
  );
}
