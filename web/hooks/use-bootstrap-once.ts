"use client";

import { useEffect, useState } from "react";

import { useAuthStore } from "@/lib/session/auth-store";

/**
 * Starts the session bootstrap once per mount when the store was not yet
 * initialized at the first render. Reading it then (not in the effect) lets
 * an offline start fill the store before the first paint and still have the
 * server confirm the session afterwards.
 */
export function useBootstrapOnce(): void {
  const [needed] = useState(() => !useAuthStore.getState().initialized);
  useEffect(() => {
    if (needed) void useAuthStore.getState().bootstrap();
  }, [needed]);
}
