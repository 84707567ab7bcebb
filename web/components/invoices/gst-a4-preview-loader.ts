"use client";
// The GST A4 form's parts are fetched when a preview first shows one. In the
// desktop program every page change is a new document: the bill pages of a
// shop printing 80 mm receipts (the Save & print road's next page among them)
// would otherwise parse the A4 renderer on every start for nothing. The print
// code registers the parts it holds, so a print's off-screen preview draws
// its A4 form in the same render that mounts it.
import { useEffect, useState } from "react";

export type GstA4PreviewParts = typeof import("./gst-a4-preview-parts");

let parts: GstA4PreviewParts | null = null;
let loading: Promise<GstA4PreviewParts> | null = null;

/** The parts, once fetched or registered; null before. */
export function loadedGstA4PreviewParts(): GstA4PreviewParts | null {
  return parts;
}

export function registerGstA4PreviewParts(loaded: GstA4PreviewParts): void {
  parts = loaded;
}

/** Fetches the parts once; a failed fetch is tried again by the next caller. */
export function loadGstA4PreviewParts(): Promise<GstA4PreviewParts> {
  if (parts) return Promise.resolve(parts);
  loading ??= import("./gst-a4-preview-parts").then(
    (loaded) => {
      parts = loaded;
      return loaded;
    },
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** The parts for a preview that needs them (`wanted`): at once when already here, else after they are fetched. */
export function useGstA4PreviewParts(wanted: boolean): GstA4PreviewParts | null {
  const [fetched, setFetched] = useState<GstA4PreviewParts | null>(loadedGstA4PreviewParts);
  useEffect(() => {
    if (!wanted || fetched) return;
    let live = true;
    loadGstA4PreviewParts().then(
      (loaded) => {
        if (live) setFetched(loaded);
      },
      () => undefined, // the preview stays without the form; the next screen tries again
    );
    return () => {
      live = false;
    };
  }, [wanted, fetched]);
  return fetched ?? loadedGstA4PreviewParts();
}
