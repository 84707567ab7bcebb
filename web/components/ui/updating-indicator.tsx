import { Loader2 } from "lucide-react";

import { cn } from "@/lib/utils";

const UPDATING_TEXTS = { updating: "Updating…" } as const;

/** "Updating…" beside data that is being refetched while it stays on screen. */
export function UpdatingIndicator({ active, className }: { active: boolean; className?: string }) {
  if (!active) return null;
  return (
    <span role="status" className={cn("inline-flex items-center gap-1 text-xs text-neutral-500", className)}>
      <Loader2 className="size-3 animate-spin" aria-hidden />
      {UPDATING_TEXTS.updating}
    </span>
  );
}
