// The sidebar of the books pages: one entry per books area, and the way back
// to where the user was before entering the books.
import { BookOpen, ClipboardCheck, LayoutGrid, Landmark, type LucideIcon, Wrench } from "lucide-react";

import { BOOKS_AREAS, resolveBooksLocation, type BooksArea } from "@/lib/books/books-location";
import { isPathUnder, routePath, safeInAppPath } from "@/lib/shell/in-app-path";
import { windowSessionStorage } from "@/lib/shell/local-storage";

export const BOOKS_SIDEBAR_TEXTS = {
  back: "Back",
} as const;

/** Session storage key of the path the user was on before entering /books. */
export const BOOKS_RETURN_PATH_KEY = "orvane:books-return-path";
/**
 * Session storage key of the frame's last path. In the desktop shell every
 * page move is a full page load, so the path before the move is only known
 * from here.
 */
export const FRAME_LAST_PATH_KEY = "orvane:frame-last-path";
const BOOKS_ROOT = "/books";
const DEFAULT_RETURN_PATH = "/dashboard";

export type { BooksArea };

const AREA_ICONS: Readonly<Record<BooksArea, LucideIcon>> = {
  overview: LayoutGrid,
  fix: Wrench,
  accounts: BookOpen,
  gst: Landmark,
  setup: ClipboardCheck,
};

/** The books' own area table, with an icon for each. */
export const BOOKS_SIDEBAR_AREAS: readonly { area: BooksArea; label: string; icon: LucideIcon }[] = BOOKS_AREAS.map((entry) => ({
  area: entry.area,
  label: entry.label,
  icon: AREA_ICONS[entry.area],
}));

export function booksAreaHref(area: BooksArea): string {
  return `${BOOKS_ROOT}?area=${area}`;
}

/** The entry of the area the books open for this query (aliases and old tabs included). */
export function isBooksAreaActive(area: BooksArea, queryArea: string | null, queryTab: string | null = null): boolean {
  return resolveBooksLocation({ area: queryArea, tab: queryTab }).area === area;
}

export function isBooksPath(path: string): boolean {
  return isPathUnder(routePath(path), BOOKS_ROOT);
}

/** On entering the books from elsewhere, remembers where the user came from (for this browser session). */
export function noteBooksEntry(previousPath: string | null, currentPath: string, storage: Pick<Storage, "setItem"> | null): void {
  if (previousPath === null || !isBooksPath(currentPath) || isBooksPath(previousPath)) return;
  const safe = safeInAppPath(previousPath);
  if (safe === null) return;
  try {
    storage?.setItem(BOOKS_RETURN_PATH_KEY, safe);
  } catch {
    // "Back" then leads to the dashboard.
  }
}

/** Notes the path the frame shows now and answers the one it showed before (this page or the last). */
export function swapFrameLastPath(currentPath: string, storage: Pick<Storage, "getItem" | "setItem"> | null): string | null {
  let previous: string | null = null;
  try {
    previous = storage?.getItem(FRAME_LAST_PATH_KEY) ?? null;
    storage?.setItem(FRAME_LAST_PATH_KEY, currentPath);
  } catch {
    previous = null;
  }
  return previous;
}

/** The stored way back; a stored value is a navigation target, so it passes the in-app check. */
export function readBooksReturnPath(storage: Pick<Storage, "getItem"> | null = windowSessionStorage()): string {
  try {
    return safeInAppPath(storage?.getItem(BOOKS_RETURN_PATH_KEY)) ?? DEFAULT_RETURN_PATH;
  } catch {
    return DEFAULT_RETURN_PATH;
  }
}
