// The rules of the unsaved-changes guard, apart from the provider that
// applies them: which link clicks it holds, how long a held leave waits, and
// how form states are compared.

/** A held leave lapses after 30 s without an answer. */
export const PENDING_LEAVE_LAPSE_MS = 30_000;

/** Links marked with this attribute always leave at once. */
export const UNSAVED_IGNORE_ATTRIBUTE = "data-unsaved-ignore";

export const UNSAVED_CHANGES_TEXTS = {
  title: "Unsaved changes",
  body: "Save or discard to continue.",
  stay: "Stay",
  discard: "Discard",
  saveAndContinue: "Save & continue",
  saving: "Saving…",
} as const;

export interface LinkClickFacts {
  button: number;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  defaultPrevented: boolean;
}

export interface LinkFacts {
  /** The attribute as written ("#top", "mailto:...", "/shop"). */
  rawHref: string | null;
  /** The resolved absolute address. */
  href: string;
  target: string;
  download: boolean;
  ignored: boolean;
}

export interface PageAddress {
  origin: string;
  pathname: string;
  search: string;
  hash: string;
}

/**
 * The in-app address a click on the link would open, when the guard must
 * hold it; null when the click goes its own way (a new tab, a download, a
 * modifier key, another site, the page itself, ...).
 */
export function heldLinkTarget(click: LinkClickFacts, link: LinkFacts, page: PageAddress): string | null {
  if (click.button !== 0 || click.metaKey || click.ctrlKey || click.shiftKey || click.altKey) return null;
  if (click.defaultPrevented || link.ignored || link.download) return null;
  if (link.target !== "" && link.target.toLowerCase() !== "_self") return null;
  const raw = (link.rawHref ?? "").trim();
  if (raw === "" || raw.startsWith("#")) return null;
  if (/^(?:mailto|tel):/i.test(raw)) return null;
  let url: URL;
  try {
    url = new URL(link.href);
  } catch {
    return null;
  }
  if (url.origin !== page.origin) return null;
  if (url.pathname === page.pathname && url.search === page.search && url.hash === page.hash) return null;
  return `${url.pathname}${url.search}${url.hash}`;
}

function sortedForSnapshot(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortedForSnapshot);
  if (typeof value === "object" && value !== null && Object.getPrototypeOf(value) === Object.prototype) {
    const record = value as Record<string, unknown>;
    return Object.fromEntries(
      Object.keys(record)
        .sort()
        .map((key) => [key, sortedForSnapshot(record[key])]),
    );
  }
  return value;
}

/**
 * The JSON text of a value, with object keys in sorted order, so two form
 * states that differ only in the order their fields were set compare equal.
 */
export function stableSnapshot(value: unknown): string {
  return JSON.stringify(sortedForSnapshot(value)) ?? "null";
}

/** save() failing or answering false keeps the page; anything else leaves. */
export function saveAllowsLeave(result: unknown): boolean {
  return result !== false;
}
