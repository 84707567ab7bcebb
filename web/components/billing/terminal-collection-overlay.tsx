"use client";

// The full-screen wait while the card machine collects a bill's payment.
import { Loader2 } from "lucide-react";

import { Button } from "@/components/ui/button";
import { TERMINAL_COLLECTION_TEXTS as TEXTS, type TerminalPhase } from "@/lib/billing/terminal-collection";

export interface TerminalCollectionOverlayProps {
  phase: TerminalPhase;
  hint: string;
  onCancel: () => void;
}

export function TerminalCollectionOverlay({ phase, hint, onCancel }: TerminalCollectionOverlayProps) {
  if (phase === "idle") return null;
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-labelledby="terminal-collection-title"
      className="fixed inset-0 z-50 flex items-center justify-center bg-neutral-950/60 p-4"
    >
      <div className="flex w-full max-w-sm flex-col items-center gap-4 rounded-lg bg-white p-6 text-center shadow-xl dark:bg-neutral-900">
        <Loader2 className="size-8 animate-spin text-neutral-500" aria-hidden />
        <h2 id="terminal-collection-title" className="text-lg font-semibold">
          {TEXTS.overlayTitle}
        </h2>
        <p className="text-sm text-neutral-600 dark:text-neutral-300" aria-live="polite">
          {hint}
        </p>
        <Button type="button" variant="outline" onClick={onCancel} autoFocus>
          {TEXTS.cancel}
        </Button>
      </div>
    </div>
  );
}
