// Start work that the page's first picture does not need once that picture is
// on screen. In the program every page change is a new document, and effects
// of the first render run before its paint: a read begun there is set up on
// the page's own thread while the content still waits to be shown.

/** The longest wait for a paint: a page that is not drawn (a hidden window) gets no frames. */
export const AFTER_PAINT_LIMIT_MS = 500;

export interface PaintHost {
  requestAnimationFrame?: (callback: () => void) => number;
  cancelAnimationFrame?: (handle: number) => void;
}

/**
 * Runs `work` once, in the task after the next frame (whose paint follows its
 * frame callbacks), or after AFTER_PAINT_LIMIT_MS where no frame comes.
 * Returns what cancels it.
 */
export function afterNextPaint(work: () => void, host: PaintHost = globalThis): () => void {
  let done = false;
  let afterFrame: ReturnType<typeof setTimeout> | null = null;
  let frame: number | null = null;
  const run = () => {
    if (done) return;
    done = true;
    clearTimeout(limit);
    if (afterFrame !== null) clearTimeout(afterFrame);
    if (frame !== null) host.cancelAnimationFrame?.(frame);
    work();
  };
  const limit = setTimeout(run, AFTER_PAINT_LIMIT_MS);
  if (typeof host.requestAnimationFrame === "function") {
    frame = host.requestAnimationFrame(() => {
      frame = null;
      afterFrame = setTimeout(run, 0);
    });
  }
  return () => {
    done = true;
    clearTimeout(limit);
    if (afterFrame !== null) clearTimeout(afterFrame);
    if (frame !== null) host.cancelAnimationFrame?.(frame);
  };
}
