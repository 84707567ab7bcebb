"use client";

import { useCallback, useLayoutEffect, useRef } from "react";

/**
 * A handler whose identity stays from render to render while it runs the
 * latest render's body (kept current as each render commits): a memoised part
 * it is handed renders for its own changes, not for every render around it.
 */
export function useStableHandler<Args extends unknown[], Result>(handler: (...args: Args) => Result): (...args: Args) => Result {
  const latest = useRef(handler);
  useLayoutEffect(() => {
    latest.current = handler;
  });
  return useCallback((...args: Args) => latest.current(...args), []);
}
