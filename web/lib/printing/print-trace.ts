// Named moments of a bill's print as the browser's performance marks, so that
// a benchmark or the browser's profiler shows where a print's time goes
// without the print itself keeping any clock. A mark costs next to nothing;
// where the page has no performance timeline, nothing happens.

/** The prefix of every mark, so a reader finds them among the page's own. */
export const PRINT_MARK_PREFIX = "print:";

/** The steps a bill's print passes, in their usual order. */
export type PrintStep =
  | "job"
  | "mounted"
  | "ready"
  | "cloned"
  | "svg"
  | "image"
  | "drawn"
  | "pixels"
  | "deflated"
  | "pdf"
  | "raster";

export function markPrintStep(step: PrintStep): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  performance.mark(PRINT_MARK_PREFIX + step);
}
