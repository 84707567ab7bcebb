import type { ComponentProps } from "react";

import { cn } from "@/lib/utils";

export const fieldClasses =
  "w-full min-w-0 rounded-md border border-neutral-300 bg-white px-3 py-1 text-sm shadow-xs outline-none transition-colors placeholder:text-neutral-400 focus-visible:border-sky-500 focus-visible:ring-2 focus-visible:ring-sky-500/30 disabled:cursor-not-allowed disabled:opacity-50 aria-invalid:border-red-500 dark:border-neutral-700 dark:bg-neutral-900 dark:placeholder:text-neutral-500";

export function Input({ className, type, ...props }: ComponentProps<"input">) {
  return <input type={type} className={cn(fieldClasses, "h-9", className)} {...props} />;
}
