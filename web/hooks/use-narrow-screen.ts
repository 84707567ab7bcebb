"use client";
import { useEffect, useState } from "react";

/** Below the `md` breakpoint, where wide tables give way to cards. */
const NARROW_SCREEN_QUERY = "(max-width: 767px)";

/** Whether the window is narrow; false until mounted, then follows the window. */
export function useNarrowScreen(): boolean {
  const [narrow, setNarrow] = useState(false);
  useEffect(() => {
    const query = window.matchMedia(NARROW_SCREEN_QUERY);
    setNarrow(query.matches);
    const change = () => setNarrow(query.matches);
    query.addEventListener("change", change);
    return () => query.removeEventListener("change", change);
  }, []);
  return narrow;
}
