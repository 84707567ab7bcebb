import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

import { carriedMemo } from "./shell/carried-memo";

/** The session-storage key of the merged class lists that page lives hand on. */
export const CLASS_MERGE_MEMO_KEY = "vantrel.class-merge";
/** The frame and a page use a few hundred class lists; data-made ones beyond this are merged each time. */
const CLASS_MERGE_MEMO_LIMIT = 2000;

// The merger builds its tables of every Tailwind class on its first call, in
// each page life: a page whose class lists were all merged by earlier pages
// never builds them.
const mergeClasses = carriedMemo(twMerge, { key: CLASS_MERGE_MEMO_KEY, limit: CLASS_MERGE_MEMO_LIMIT });

/**
 * Joins conditional class names, then lets the later of two conflicting
 * Tailwind classes win, so a caller's className overrides a component's own.
 */
export function cn(...inputs: ClassValue[]): string {
  return mergeClasses(clsx(inputs));
}
