import { Loader2 } from "lucide-react";

import { cn } from "@/lib/utils";

const PAGE_LOADING_TEXTS = { loading: "Loading..." } as const;

export function PageLoading({ label = PAGE_LOADING_TEXTS.loading, className }: { label?: string; className?: string }) {
  return (
    <div role="status" className={cn("flex min-h-[40vh] items-center justify-center gap-2 text-sm text-neutral-600 dark:text-neutral-400", className)}>
      <Loader2 className="size-4 animate-spin" aria-hidden />
      <span>{label}</span>
    </div>
  );
}
