"use client";

// Small building blocks the invoice settings tabs share: a labelled field, a
// labelled switch with its help text, and a plain select.
import { useId, type ReactNode } from "react";

import { FieldHint } from "@/components/ui/field-hint";
import { fieldClasses, Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Switch } from "@/components/ui/switch";
import { cn } from "@/lib/utils";

export function TextField({
  label,
  value,
  onChange,
  onBlur,
  help,
  error,
  placeholder,
  disabled,
  name,
  multiline = false,
  inputMode,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  onBlur?: () => void;
  help?: ReactNode;
  error?: string | null;
  placeholder?: string;
  disabled?: boolean;
  name?: string;
  multiline?: boolean;
  inputMode?: "numeric" | "decimal" | "text" | "email" | "tel";
}) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={id}>{label}</Label>
      {multiline ? (
        <textarea
          id={id}
          name={name}
          className={cn(fieldClasses, "min-h-16 py-2")}
          value={value}
          placeholder={placeholder}
          disabled={disabled}
          onChange={(event) => onChange(event.target.value)}
          onBlur={onBlur}
        />
      ) : (
        <Input
          id={id}
          name={name}
          value={value}
          placeholder={placeholder}
          disabled={disabled}
          inputMode={inputMode}
          onChange={(event) => onChange(event.target.value)}
          onBlur={onBlur}
        />
      )}
      {error ? (
        <p role="alert" className="text-xs text-red-600">
          {error}
        </p>
      ) : help ? (
        <FieldHint>{help}</FieldHint>
      ) : null}
    </div>
  );
}

export function SwitchField({
  label,
  help,
  checked,
  onChange,
  disabled,
}: {
  label: string;
  help?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}) {
  const id = useId();
  return (
    <div className="flex items-start justify-between gap-3 py-1">
      <div className="min-w-0">
        <Label htmlFor={id}>{label}</Label>
        {help ? <FieldHint>{help}</FieldHint> : null}
      </div>
      <Switch id={id} checked={checked} onCheckedChange={onChange} disabled={disabled} aria-label={label} />
    </div>
  );
}

export function SelectField<Value extends string>({
  label,
  value,
  options,
  onChange,
  help,
  disabled,
}: {
  label: string;
  value: Value;
  options: ReadonlyArray<{ value: Value; label: string }>;
  onChange: (value: Value) => void;
  help?: string;
  disabled?: boolean;
}) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={id}>{label}</Label>
      <select id={id} className={fieldClasses} value={value} disabled={disabled} onChange={(event) => onChange(event.target.value as Value)}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
      {help ? <FieldHint>{help}</FieldHint> : null}
    </div>
  );
}

export function SettingsCard({ title, description, children }: { title: string; description?: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3 rounded-xl border border-neutral-200 p-4 dark:border-neutral-800">
      <div>
        <h3 className="text-sm font-semibold">{title}</h3>
        {description ? <p className="text-xs text-neutral-600 dark:text-neutral-400">{description}</p> : null}
      </div>
      {children}
    </section>
  );
}

/** Each key of a table as a select option. */
export function optionsOf<Value extends string>(table: Readonly<Record<Value, string>>): Array<{ value: Value; label: string }> {
  return (Object.keys(table) as Value[]).map((value) => ({ value, label: table[value] }));
}
