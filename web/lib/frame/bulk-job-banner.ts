// The pending bulk delete that the frame announces above the page: what is
// about to go, when, and how to keep it. A page that starts a delayed bulk
// delete puts its job here; the banner counts down and offers the undo.
import { create } from "zustand";

export interface BulkJob {
  count: number;
  /** What is being deleted, singular ("bill"). */
  label: string;
  /** Epoch ms at which the delete goes ahead. */
  expiresAt: number;
  undo: () => void;
}

export interface BulkJobBannerStore {
  job: BulkJob | null;
  show(job: BulkJob): void;
  clear(): void;
}

export const useBulkJobBannerStore = create<BulkJobBannerStore>()((set) => ({
  job: null,
  show: (job) => set({ job }),
  clear: () => set({ job: null }),
}));

export const BULK_JOB_TEXTS = {
  deleting: (count: number, label: string, seconds: number) =>
    `Deleting ${count} ${label}${count === 1 ? "" : "s"} in ${seconds}s — undo to keep`,
  undo: "Undo delete",
} as const;

/** Whole seconds left, rounded up; 0 once the time has come. */
export function bulkJobSecondsLeft(expiresAt: number, now: number): number {
  return Math.max(0, Math.ceil((expiresAt - now) / 1000));
}
