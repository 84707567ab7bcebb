"use client";

import { useEffect, useState } from "react";

/**
 * The page's query, read once after the first render (null before): the
 * exported pages are rendered without one, so reading it during render would
 * make the first paint differ from the server's.
 */
export function usePageQuery(): URLSearchParams | null {
  const [query, setQuery] = useState<URLSearchParams | null>(null);
  useEffect(() => {
    setQuery(new URLSearchParams(window.location.search));
  }, []);
  return query;
}
