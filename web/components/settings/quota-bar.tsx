import { QUOTA_WARNING_THRESHOLD, quotaBarState } from "@/lib/settings/storage-page";
import { cn } from "@/lib/utils";

export interface QuotaBarProps {
  label?: string;
  usedLabel: string;
  quotaLabel: string;
  percent: number;
  warningThreshold?: number;
  nearLimitMessage?: string;
  atLimitMessage?: string;
}

export function QuotaBar({ label = "Cloud data", usedLabel, quotaLabel, percent, warningThreshold = QUOTA_WARNING_THRESHOLD, nearLimitMessage, atLimitMessage }: QuotaBarProps) {
  const state = quotaBarState(percent, warningThreshold);
  const message = state.message === "full" ? atLimitMessage : state.message === "near" ? nearLimitMessage : undefined;
  return (
    <div className="flex flex-col gap-1" data-testid="quota-bar">
      <div className="flex justify-between text-sm">
        <span>{label}</span>
        <span>{`${usedLabel} / ${quotaLabel}`}</span>
      </div>
      <div className="h-2 overflow-hidden rounded-full bg-neutral-200 dark:bg-neutral-800" role="progressbar" aria-valuenow={Math.round(state.fill)} aria-valuemin={0} aria-valuemax={100}>
        <div className={cn("h-full", state.amber ? "bg-amber-500" : "bg-emerald-500")} style={{ width: `${state.fill}%` }} />
      </div>
      {message ? <p className="text-xs text-amber-700">{message}</p> : null}
    </div>
  );
}
