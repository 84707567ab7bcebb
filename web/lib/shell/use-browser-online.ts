"use client";
// The browser's connection as React state, following its online and
// offline events.
import { useSyncExternalStore } from "react";

import { browserIsOnline } from "./browser-online";

function subscribeOnline(onChange: () => void): () => void {
  window.addEventListener("online", onChange);
  window.addEventListener("offline", onChange);
  return () => {
    window.removeEventListener("online", onChange);
    window.removeEventListener("offline", onChange);
  };
}

/** Online unless the browser says otherwise; online in the static render too. */
export function useBrowserOnline(): boolean {
  return useSyncExternalStore(subscribeOnline, browserIsOnline, () => true);
}
