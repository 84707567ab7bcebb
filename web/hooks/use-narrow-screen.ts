"use client";
import { useSyncExternalStore } from "react";

/** Below the `md` breakpoint, where wide tables give way to cards. */
const NARROW_SCREEN_QUERY = "(max-width: 767px)";

/** The window's query, made once; none where the host has no media queries. */
let narrowQuery: MediaQueryList | null | undefined;
function query(): MediaQueryList | null {
  if (narrowQuery === undefined) {
    narrowQuery = typeof window !== "undefined" && typeof window.matchMedia === "function" ? window.matchMedia(NARROW_SCREEN_QUERY) : null;
  }
  return narrowQuery;
}

function subscribe(onChange: () => void): () => void {
  const list = query();
  list?.addEventListener("change", onChange);
  return () => list?.removeEventListener("change", onChange);
}

const narrowNow = () => query()?.matches ?? false;
const narrowOnServer = () => false;

/**
 * Whether the window is narrow, following the window. A part the page draws
 * itself (the signed-in frame and its pages) knows it in its first render; a
 * part that hydrates starts wide, as the server drew it, and follows at once.
 */
export function useNarrowScreen(): boolean {
  return useSyncExternalStore(subscribe, narrowNow, narrowOnServer);
}
