"use client";

import { useEffect, useMemo, useRef, useState } from "react";

import { SimilarNameCache, SimilarNameWatcher, type SimilarProduct } from "@/lib/inventory/similar-products";

export interface SimilarState {
  /** The name the matches belong to. */
  name: string;
  matches: SimilarProduct[];
}

/** The similar products of the name in the field, asked after the typing pause while the dialog is open. */
export function useSimilarProducts(name: string, open: boolean) {
  const cache = useMemo(() => new SimilarNameCache(), []);
  const [state, setState] = useState<SimilarState>({ name: "", matches: [] });
  const watcher = useRef<SimilarNameWatcher | null>(null);

  useEffect(() => {
    const current = new SimilarNameWatcher(cache, (matchedName, matches) => setState({ name: matchedName, matches }));
    watcher.current = current;
    return () => current.dispose();
  }, [cache]);

  useEffect(() => {
    watcher.current?.update(name, open);
  }, [name, open]);

  const current = state.name === name.trim() ? state.matches : [];
  /** The matches of a name at save time: the kept answer when there is one. */
  const lookup = (value: string) => cache.lookup(value);
  return { matches: current, lookup };
}
