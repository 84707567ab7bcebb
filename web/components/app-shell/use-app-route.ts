"use client";

import { useRouter } from "next/navigation";
import { useCallback } from "react";

import { navigateBundledShellRoute } from "@/lib/shell/native-bridge";

/**
 * Replaces the page with another route: the desktop shell loads the built-in
 * page itself (a full page load), elsewhere the router replaces the entry.
 */
export function useReplaceRoute(): (target: string) => void {
  const router = useRouter();
  return useCallback(
    (target: string) => {
      if (!navigateBundledShellRoute(target)) router.replace(target);
    },
    [router],
  );
}

/** As `useReplaceRoute`, but adds a history entry in a browser. */
export function usePushRoute(): (target: string) => void {
  const router = useRouter();
  return useCallback(
    (target: string) => {
      if (!navigateBundledShellRoute(target)) router.push(target);
    },
    [router],
  );
}
