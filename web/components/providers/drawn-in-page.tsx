"use client";

import { useSearchParams } from "next/navigation";
import { Suspense, type ReactNode } from "react";

function AsksForTheQuery({ children }: { children: ReactNode }) {
  useSearchParams();
  return children;
}

/**
 * What only the page can draw: it asks for the address's query, which the
 * export cannot know, so the export's HTML holds `fallback` here and the page
 * renders `children` afresh in the render after hydration. What renders there
 * may read the page's own state (the session the last page life kept) from
 * its first render, and nothing that hydrates has to render again for it:
 * such a second render comes synchronously, before the first paint, and
 * takes every effect of the page with it.
 */
export function DrawnInPage({ fallback = null, children }: { fallback?: ReactNode; children: ReactNode }) {
  return (
    <Suspense fallback={fallback}>
      <AsksForTheQuery>{children}</AsksForTheQuery>
    </Suspense>
  );
}
