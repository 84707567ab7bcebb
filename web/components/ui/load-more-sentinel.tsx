"use client";

import { Loader2 } from "lucide-react";
import { useEffect, useRef } from "react";

import { cn } from "@/lib/utils";

import { Button } from "./button";

const LOAD_MORE_TEXTS = {
  loadMore: "Load more",
  loading: "Loading…",
} as const;

/** The next page is asked for when the end of the list comes within this distance of view. */
const LOAD_AHEAD_MARGIN = "200px";

export interface LoadMoreSentinelProps {
  hasMore: boolean;
  isLoading: boolean;
  onLoadMore: () => void;
  label?: string;
  className?: string;
}

export function LoadMoreSentinel({ hasMore, isLoading, onLoadMore, label = LOAD_MORE_TEXTS.loadMore, className }: LoadMoreSentinelProps) {
  const sentinel = useRef<HTMLDivElement>(null);
  // The observer lives as long as there is more to load; the latest callback
  // and loading state are read through refs so it is not rebuilt per render.
  const latest = useRef({ isLoading, onLoadMore });
  latest.current = { isLoading, onLoadMore };

  useEffect(() => {
    const element = sentinel.current;
    if (!element || !hasMore || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting) && !latest.current.isLoading) latest.current.onLoadMore();
      },
      { rootMargin: LOAD_AHEAD_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [hasMore]);

  if (!hasMore) return null;
  return (
    <div ref={sentinel} className={cn("flex justify-center py-4", className)}>
      {isLoading ? (
        <span role="status" className="inline-flex items-center gap-2 text-sm text-neutral-500">
          <Loader2 className="size-4 animate-spin" aria-hidden />
          {LOAD_MORE_TEXTS.loading}
        </span>
      ) : (
        <Button variant="outline" size="sm" onClick={onLoadMore}>
          {label}
        </Button>
      )}
    </div>
  );
}
