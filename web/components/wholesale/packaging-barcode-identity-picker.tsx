"use client";

// The organisation's packaging barcode encoding, as two choices with their examples.
import { cn } from "@/lib/utils";
import { BARCODE_IDENTITY_OPTIONS, WHOLESALE_SETTINGS_TEXTS as TEXTS, type BarcodeIdentity } from "@/lib/wholesale/wholesale-settings";

export function PackagingBarcodeIdentityPicker({
  value,
  onChange,
  disabled = false,
}: {
  value: BarcodeIdentity;
  onChange: (value: BarcodeIdentity) => void;
  disabled?: boolean;
}) {
  return (
    <fieldset className="flex flex-col gap-2" disabled={disabled}>
      <legend className="text-sm font-semibold">{TEXTS.identityTitle}</legend>
      <p className="text-xs text-neutral-600 dark:text-neutral-400">{TEXTS.identityHint}</p>
      {BARCODE_IDENTITY_OPTIONS.map((option) => (
        <label
          key={option.value}
          className={cn(
            "flex cursor-pointer items-start gap-2 rounded-md border p-2 text-sm",
            value === option.value ? "border-neutral-900 dark:border-neutral-100" : "border-neutral-200 dark:border-neutral-800",
          )}
        >
          <input type="radio" name="barcode-identity" value={option.value} checked={value === option.value} onChange={() => onChange(option.value)} />
          <span>
            <span className="block font-medium">{option.label}</span>
            <span className="block text-xs text-neutral-500">{option.example}</span>
          </span>
        </label>
      ))}
    </fieldset>
  );
}
