"use client";

import { Monitor } from "lucide-react";
import { useEffect, useState } from "react";

import { isCapacitorNative } from "@/lib/shell/native-bridge";
import { cn } from "@/lib/utils";

const NOTE_TEXTS = {
  defaultFeature: "this screen",
  note: (feature: string) =>
    `${feature} is easier on the Windows counter PC. You can still view it here; dense tables and bulk CSV work best on desktop.`,
} as const;

/** A hint shown only inside the Android app, for screens made for the counter PC. */
export function DesktopRecommendedNote({ feature = NOTE_TEXTS.defaultFeature, className }: { feature?: string; className?: string }) {
  const [inAndroidApp, setInAndroidApp] = useState(false);
  useEffect(() => setInAndroidApp(isCapacitorNative()), []);
  if (!inAndroidApp) return null;
  return (
    <p className={cn("flex items-start gap-2 rounded-md bg-neutral-100 px-3 py-2 text-xs text-neutral-700 dark:bg-neutral-900 dark:text-neutral-300", className)}>
      <Monitor className="mt-0.5 size-3.5 shrink-0" aria-hidden />
      {NOTE_TEXTS.note(feature)}
    </p>
  );
}
