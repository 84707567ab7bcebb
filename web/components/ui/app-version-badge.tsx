"use client";

import { useEffect, useState } from "react";

import { APP_VERSION_TEXTS, formatAppVersion, installedAppVersion } from "@/lib/shell/app-version";
import { isNativeShell } from "@/lib/shell/native-bridge";
import { cn } from "@/lib/utils";

/** "v<version>" of the installed app; drawn in the native shells only. */
export function AppVersionBadge({ className }: { className?: string }) {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    if (!isNativeShell()) return;
    let current = true;
    void installedAppVersion().then((installed) => {
      if (current) setVersion(installed);
    });
    return () => {
      current = false;
    };
  }, []);
  if (version === null) return null;
  return (
    <span title={APP_VERSION_TEXTS.badgeTitle} className={cn("font-mono text-xs text-neutral-500 dark:text-neutral-400", className)}>
      {formatAppVersion(version)}
    </span>
  );
}
