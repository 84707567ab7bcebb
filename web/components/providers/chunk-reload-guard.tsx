"use client";

import { useEffect, type ReactNode } from "react";

import { allowChunkReload, isChunkLoadError, pageReloadCounters } from "@/lib/shell/chunk-reload";

/** Reloads the page (a bounded number of times) when a script chunk fails to load. */
export function ChunkReloadGuard({ children }: { children?: ReactNode }) {
  useEffect(() => {
    const reloadFor = (error: unknown) => {
      if (isChunkLoadError(error) && allowChunkReload(pageReloadCounters())) window.location.reload();
    };
    const onRejection = (event: PromiseRejectionEvent) => reloadFor(event.reason);
    const onError = (event: Event) => {
      if (event instanceof ErrorEvent) reloadFor(event.error ?? event.message);
    };
    window.addEventListener("unhandledrejection", onRejection);
    // Capture phase: errors that page code stops from bubbling are still seen.
    window.addEventListener("error", onError, true);
    return () => {
      window.removeEventListener("unhandledrejection", onRejection);
      window.removeEventListener("error", onError, true);
    };
  }, []);
  return <>{children}</>;
}
