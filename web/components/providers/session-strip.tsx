"use client";

import { ShieldAlert } from "lucide-react";

import { NATIVE_SESSION_TEXTS } from "@/lib/session/native-session-gate";
import { useSyncStore } from "@/lib/offline/sync/sync-store";

/** Shown while sync is held back because the session could not be verified. */
export function SessionStrip() {
  const blocked = useSyncStore((state) => state.sessionBlocked);
  if (!blocked) return null;
  return (
    <div role="alert" className="fixed inset-x-0 top-0 z-[85] flex items-center justify-center gap-2 bg-amber-100 px-4 py-1.5 text-center text-xs text-amber-950 dark:bg-amber-900 dark:text-amber-50">
      <ShieldAlert className="size-3.5 shrink-0" aria-hidden />
      {NATIVE_SESSION_TEXTS.sessionStrip}
    </div>
  );
}
