// While a saved bill prints, the sync run that its save (and any write made
// with it) asks for waits. The run's push, the pull after it and the answers it
// asks again share the page's processor with the print's rendering, and on a
// slow counter PC the receipt came out hundreds of milliseconds later for it.
// The bill is stored, protected and queued before the hold matters: only the
// run waits, until the print has been handed over or, at the latest,
// WRITE_SYNC_HOLD_MAX_MS. A page that leaves meanwhile (the full view opens the
// saved bill) loses nothing: the next page's scheduler pushes what is queued.

/** However long a print takes (a stalled printer), a held run starts after this. */
export const WRITE_SYNC_HOLD_MAX_MS = 10_000;

const held = new Set<symbol>();
let waiting: Array<() => void> = [];

function wakeIfFree(): void {
  if (held.size > 0) return;
  const woken = waiting;
  waiting = [];
  for (const wake of woken) wake();
}

/** Holds the runs that writes ask for until the returned release is called (once is enough; later calls do nothing). */
export function holdWriteSyncs(maxMs: number = WRITE_SYNC_HOLD_MAX_MS): () => void {
  const hold = Symbol("write-sync-hold");
  held.add(hold);
  const timer = setTimeout(() => release(), maxMs);
  function release(): void {
    clearTimeout(timer);
    if (!held.delete(hold)) return;
    wakeIfFree();
  }
  return release;
}

/** Resolves at once when nothing holds the runs, else when the last hold is released. */
export function whenWriteSyncsFree(): Promise<void> {
  if (held.size === 0) return Promise.resolve();
  return new Promise((resolve) => waiting.push(resolve));
}
