"use client";

import { AlertTriangle, CheckCircle2, CloudOff, RefreshCw } from "lucide-react";

import { AppLink } from "@/components/ui/app-link";
import { drawIcon } from "@/components/ui/plain-icon";
import { useAuthStore } from "@/lib/session/auth-store";
import { shouldRunLocalOutboxSync } from "@/lib/offline/store/local-db";
import { runSync } from "@/lib/offline/sync/sync-engine";
import { STORAGE_SETTINGS_ROUTE, SYNC_DISPLAY_TEXTS, syncChipView, type SyncChipIcon, type SyncChipTone } from "@/lib/offline/sync/sync-status-display";
import { useSyncStore } from "@/lib/offline/sync/sync-store";
import { cn } from "@/lib/utils";

const TONE_CLASSES: Readonly<Record<SyncChipTone, string>> = {
  warning: "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-700 dark:bg-amber-950 dark:text-amber-100",
  danger: "border-red-300 bg-red-50 text-red-900 dark:border-red-800 dark:bg-red-950 dark:text-red-100",
  neutral: "border-neutral-300 bg-white text-neutral-800 dark:border-neutral-700 dark:bg-neutral-900 dark:text-neutral-100",
  ok: "border-emerald-300 bg-emerald-50 text-emerald-900 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-100",
};

function ChipIcon({ icon, spins }: { icon: SyncChipIcon; spins: boolean }) {
  switch (icon) {
    case "offline":
      return drawIcon(CloudOff, "size-3.5");
    case "spinning":
      return drawIcon(RefreshCw, cn("size-3.5", spins && "animate-spin"));
    case "alert":
      return drawIcon(AlertTriangle, "size-3.5");
    case "done":
      return drawIcon(CheckCircle2, "size-3.5");
  }
}

/** The sync state in the top bar (sync hub only); a click syncs now. */
export function SyncStatusChip({ className }: { className?: string }) {
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const sessionBlocked = useSyncStore((state) => state.sessionBlocked);
  const connection = useSyncStore((state) => state.connection);
  const deadCount = useSyncStore((state) => state.deadCount);
  const stuckCount = useSyncStore((state) => state.stuckCount);
  const pending = useSyncStore((state) => state.pending);
  const errorCount = useSyncStore((state) => state.errorCount);
  const lastError = useSyncStore((state) => state.lastError);
  const quotaFull = useSyncStore((state) => state.quotaFull);
  const serverReachable = useSyncStore((state) => state.serverReachable);
  const outboxCountedFor = useSyncStore((state) => state.outboxCountedFor);
  const shopDataPull = useSyncStore((state) => state.shopDataPull);

  if (!shouldRunLocalOutboxSync()) return null;
  const view = syncChipView(
    { sessionBlocked, connection, serverReachable, deadCount, stuckCount, pending, errorCount, lastError, outboxCountedFor, shopDataPull },
    orgId,
  );

  return (
    <span className={cn("inline-flex items-center gap-1.5", className)}>
      <button
        type="button"
        data-testid="sync-status-chip"
        title={view.title}
        aria-label={view.label}
        className={cn("inline-flex h-8 items-center gap-1.5 rounded-full border px-2.5 text-xs font-medium", TONE_CLASSES[view.tone])}
        onClick={() => {
          if (orgId) void runSync(orgId, { force: true }).catch(() => undefined);
        }}
      >
        <ChipIcon icon={view.icon} spins={view.spins} />
        <span className="hidden sm:inline">{view.label}</span>
      </button>
      {quotaFull ? (
        <AppLink href={STORAGE_SETTINGS_ROUTE} className="text-xs font-medium text-red-700 underline underline-offset-2 dark:text-red-400">
          {SYNC_DISPLAY_TEXTS.cloudFull}
        </AppLink>
      ) : null}
    </span>
  );
}
