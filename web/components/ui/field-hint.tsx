import type { ComponentProps } from "react";

import { cn } from "@/lib/utils";

/** The small line under a field: what it expects. */
export function FieldHint({ className, ...props }: ComponentProps<"p">) {
  return <p className={cn("text-xs text-neutral-500 dark:text-neutral-400", className)} {...props} />;
}
