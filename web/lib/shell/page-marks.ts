// Named moments of a page life's start as the browser's performance marks, so
// that the page-change benchmark (which reads them back through WebDriver)
// shows where the time from the page's scripts to its content goes. Each step
// is marked once per page life, at its first time; where the page has no
// performance timeline, nothing happens.

/** The prefix of every mark, so a reader finds them among the page's own. */
export const PAGE_MARK_PREFIX = "page:";

/** The steps of a page life's start, in their usual order. */
export type PageStep =
  | "hydrated"
  | "store-asked"
  | "store-opened"
  | "token-read"
  | "session-confirmed"
  | "frame-shown"
  | "outbox-counted"
  | "order-draft-read"
  | "sync-started";

export function markPageStep(step: PageStep): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  const name = PAGE_MARK_PREFIX + step;
  if (performance.getEntriesByName(name, "mark").length > 0) return;
  performance.mark(name);
}
