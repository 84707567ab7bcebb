"use client";
// The books sections' writes: one at a time, its toast, and the books
// reloaded after a success.
import { useCallback } from "react";

import { useSectionAction } from "./gst-queries";

/**
 * `run` toasts the title the write resolves to, or `failed` with the error;
 * it answers whether the write went through (false too when another write
 * of the section is still running).
 */
export function useBooksWrite(): { busy: string | null; run: (key: string, write: () => Promise<string>, failed: string) => Promise<boolean> } {
  const { running, run: runAction } = useSectionAction();
  const run = useCallback(
    async (key: string, write: () => Promise<string>, failed: string) => (await runAction(key, write, (title) => title, failed)) !== undefined,
    [runAction],
  );
  return { busy: running, run };
}
