// The id of this page's life: a new one for every page load. A push marks the
// items it takes with it, so that a later page can tell an item whose push
// died with an earlier page (killed program, page change, reload) from one
// that a push of this page still has in flight.
//
// Kept on the page's global object rather than in this module: two bundles of
// the offline modules in one page (a test probe beside the application) are
// still one page life, and must not take each other's pushes for dead ones.

const PAGE_LIFE_KEY = Symbol.for("vantrel.offline.pageLifeId");

type PageGlobal = typeof globalThis & { [PAGE_LIFE_KEY]?: string };

function newPageLifeId(): string {
  const crypto = (globalThis as { crypto?: Crypto }).crypto;
  if (crypto && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `page-${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

/** This page's life id, made on first use. */
export function currentPageLifeId(): string {
  const page = globalThis as PageGlobal;
  page[PAGE_LIFE_KEY] ??= newPageLifeId();
  return page[PAGE_LIFE_KEY];
}
