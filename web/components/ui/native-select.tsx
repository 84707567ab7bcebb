"use client";
// A labelled native select for page filters: keyboard and test friendly, and
// styled like the kit's fields.
import { fieldClasses } from "./input";
import { cn } from "@/lib/utils";

export interface NativeSelectProps<Value extends string> {
  label: string;
  value: Value;
  options: readonly { value: Value; label: string }[];
  onChange: (value: Value) => void;
  className?: string;
  disabled?: boolean;
}

export function NativeSelect<Value extends string>({ label, value, options, onChange, className, disabled }: NativeSelectProps<Value>) {
  return (
    <label className={cn("flex flex-col gap-1 text-xs font-medium text-neutral-600 dark:text-neutral-400", className)}>
      {label}
      <select
        aria-label={label}
        className={cn(fieldClasses, "h-9 text-neutral-900 dark:text-neutral-100")}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value as Value)}
      >
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}
