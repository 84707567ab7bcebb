/**
 * Whether this page is going: a page change of the program, a reload. The
 * requests a going page still waits for are cut off with it, and their
 * failures say nothing of the server; taken as its silence, they would carry
 * "the server does not answer" to the next page, which then trusts none of
 * the answers carried to it and asks for everything again.
 *
 * A page is going from the moment it asks for another page or is asked
 * whether it may be unloaded: the engine cuts its requests off when the next
 * page arrives, before "pagehide". A move that has not happened within
 * `PAGE_LEAVE_LIMIT_MS` (refused, or given up) leaves the page standing.
 */
export const PAGE_LEAVE_LIMIT_MS = 5_000;

// The page is going while the limit's timer runs.
const leaving: { timer: ReturnType<typeof setTimeout> | null } = { timer: null };

export function notePageLeaving(): void {
  if (leaving.timer !== null) clearTimeout(leaving.timer);
  leaving.timer = setTimeout(notePageStaying, PAGE_LEAVE_LIMIT_MS);
}

/** The move was refused or did not happen, or the page is shown again (back from the browser's page cache). */
export function notePageStaying(): void {
  if (leaving.timer !== null) clearTimeout(leaving.timer);
  leaving.timer = null;
}

export function pageIsLeaving(): boolean {
  return leaving.timer !== null;
}

if (typeof window !== "undefined" && typeof window.addEventListener === "function") {
  window.addEventListener("beforeunload", notePageLeaving);
  window.addEventListener("pagehide", notePageLeaving);
  window.addEventListener("pageshow", notePageStaying);
}
