// A confirmed bulk delete waits before it is sent, so the user can still
// keep the bills. The wait must outlast a move to another page (each built-in
// page is its own load), so every pending delete is written to session
// storage with its expiry and taken up again by the next page: a due one is
// sent at once, a later one gets its timer back. Session storage dies with
// the window, so closing the program before the time is up deletes nothing.
import { BULK_DELETE_DELAY_MS, type InvoicePageKind } from "./invoice-history-rules";

export const PENDING_BULK_DELETE_KEY = "vantrel.invoices.pending-bulk-deletes";

export interface PendingBulkDelete {
  id: string;
  organizationId: string;
  kind: InvoicePageKind;
  ids: string[];
  expiresAt: number;
}

export interface PendingStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface PendingBulkDeleteDeps {
  storage: PendingStorage | null;
  now: () => number;
  setTimer: (run: () => void, ms: number) => unknown;
  clearTimer: (timer: unknown) => void;
  newId: () => string;
  /** Sends the delete; the scheduler forgets the entry before it calls this. */
  send: (entry: PendingBulkDelete) => void;
}

function isEntry(value: unknown): value is PendingBulkDelete {
  if (typeof value !== "object" || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    typeof entry.id === "string" &&
    typeof entry.organizationId === "string" &&
    (entry.kind === "TAX" || entry.kind === "RETAIL") &&
    Array.isArray(entry.ids) &&
    entry.ids.every((id) => typeof id === "string") &&
    typeof entry.expiresAt === "number" &&
    Number.isFinite(entry.expiresAt)
  );
}

export interface PendingBulkDeletes {
  schedule(request: Omit<PendingBulkDelete, "id" | "expiresAt">): PendingBulkDelete;
  /** Keeps the bills: true when the delete was still pending. */
  undo(id: string): boolean;
  /** Takes up what an earlier page left; sends what is due. The entries still waiting. */
  resume(): PendingBulkDelete[];
  pending(): PendingBulkDelete[];
}

export function createPendingBulkDeletes(deps: PendingBulkDeleteDeps): PendingBulkDeletes {
  const timers = new Map<string, unknown>();

  function read(): PendingBulkDelete[] {
    if (!deps.storage) return [];
    try {
      const parsed: unknown = JSON.parse(deps.storage.getItem(PENDING_BULK_DELETE_KEY) ?? "[]");
      return Array.isArray(parsed) ? parsed.filter(isEntry) : [];
    } catch {
      return [];
    }
  }

  function write(entries: PendingBulkDelete[]): void {
    if (!deps.storage) return;
    try {
      if (entries.length === 0) deps.storage.removeItem(PENDING_BULK_DELETE_KEY);
      else deps.storage.setItem(PENDING_BULK_DELETE_KEY, JSON.stringify(entries));
    } catch {
      // A full or refused storage only loses the hand-over to the next page;
      // the timer of this page still runs.
    }
  }

  let memory: PendingBulkDelete[] = [];
  const all = () => (deps.storage ? read() : memory);
  const save = (entries: PendingBulkDelete[]) => {
    memory = entries;
    write(entries);
  };

  /** Removes the entry; true when it was there (so it is sent or kept once only). */
  function take(id: string): PendingBulkDelete | null {
    const entries = all();
    const entry = entries.find((candidate) => candidate.id === id) ?? null;
    if (entry) save(entries.filter((candidate) => candidate.id !== id));
    const timer = timers.get(id);
    if (timer !== undefined) {
      deps.clearTimer(timer);
      timers.delete(id);
    }
    return entry;
  }

  function fire(id: string): void {
    timers.delete(id);
    const entry = take(id);
    if (entry) deps.send(entry);
  }

  function arm(entry: PendingBulkDelete): void {
    if (timers.has(entry.id)) return;
    timers.set(
      entry.id,
      deps.setTimer(() => fire(entry.id), Math.max(0, entry.expiresAt - deps.now())),
    );
  }

  return {
    schedule(request) {
      const entry: PendingBulkDelete = { ...request, ids: [...request.ids], id: deps.newId(), expiresAt: deps.now() + BULK_DELETE_DELAY_MS };
      save([...all(), entry]);
      arm(entry);
      return entry;
    },
    undo(id) {
      return take(id) !== null;
    },
    resume() {
      const now = deps.now();
      const waiting: PendingBulkDelete[] = [];
      for (const entry of all()) {
        if (entry.expiresAt <= now) fire(entry.id);
        else {
          arm(entry);
          waiting.push(entry);
        }
      }
      return waiting;
    },
    pending: () => all(),
  };
}
