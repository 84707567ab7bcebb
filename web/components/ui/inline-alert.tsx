import { AlertTriangle, XCircle } from "lucide-react";

import { cn } from "@/lib/utils";

export interface InlineAlertProps {
  warning?: string | null;
  error?: string | null;
  className?: string;
}

/** The warning when one is set, else the error, else nothing. */
export function InlineAlert({ warning, error, className }: InlineAlertProps) {
  if (warning) {
    return (
      <div role="alert" className={cn("flex items-start gap-2 rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200", className)}>
        <AlertTriangle className="mt-0.5 size-4 shrink-0" aria-hidden />
        <span>{warning}</span>
      </div>
    );
  }
  if (error) {
    return (
      <div role="alert" className={cn("flex items-start gap-2 rounded-md border border-red-300 bg-red-50 px-3 py-2 text-sm text-red-900 dark:border-red-800 dark:bg-red-950 dark:text-red-200", className)}>
        <XCircle className="mt-0.5 size-4 shrink-0" aria-hidden />
        <span>{error}</span>
      </div>
    );
  }
  return null;
}
