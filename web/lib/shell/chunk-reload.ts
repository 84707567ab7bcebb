// Recovery from script chunks that fail to load (a deploy replaced them, or a
// slow start timed out): the page reloads itself, a bounded number of times
// per browser session, so a chunk that never loads cannot keep the page
// reloading.

/** sessionStorage: reloads made so far in this session. */
export const CHUNK_RELOAD_COUNT_KEY = "tv-chunk-reload-n";
/** sessionStorage: epoch ms of the last reload. */
export const CHUNK_RELOAD_TIME_KEY = "tv-chunk-reload";
/** Four reloads; the fifth failure leaves the error page standing. */
export const CHUNK_RELOAD_LIMIT = 4;

const CHUNK_ERROR_NAME = "ChunkLoadError";
const CHUNK_ERROR_TEXT = "Loading chunk";

export const CHUNK_ERROR_TEXTS = {
  chunkTitle: "App update loading…",
  chunkBody:
    "The page bundle did not load in time. This often happens right after a deploy or while the dev server is compiling.",
  reload: "Reload",
  otherTitle: "Something went wrong",
  otherFallback: "An unexpected error occurred.",
  tryAgain: "Try again",
} as const;

/** An error named "ChunkLoadError" or saying "Loading chunk"; a text saying either. */
export function isChunkLoadError(error: unknown): boolean {
  if (typeof error === "string") return error.includes(CHUNK_ERROR_TEXT) || error.includes(CHUNK_ERROR_NAME);
  if (typeof error !== "object" || error === null) return false;
  const { name, message } = error as { name?: unknown; message?: unknown };
  return name === CHUNK_ERROR_NAME || (typeof message === "string" && message.includes(CHUNK_ERROR_TEXT));
}

/**
 * One place that can carry the reload count across a reload. read answers
 * the count (0 when none was stored) and throws when the place cannot be
 * read; write throws when it cannot be written.
 */
export interface ChunkReloadCounter {
  read(): number;
  write(count: number, now: number): void;
}

/** A stored count that is not a whole number from 0 up is treated as used up. */
export function parseReloadCount(stored: string | null): number {
  if (stored === null || stored === "") return 0;
  return /^\d+$/.test(stored) ? Number(stored) : CHUNK_RELOAD_LIMIT;
}

export function sessionStorageCounter(storage: () => Storage): ChunkReloadCounter {
  return {
    read: () => parseReloadCount(storage().getItem(CHUNK_RELOAD_COUNT_KEY)),
    write: (count, now) => {
      storage().setItem(CHUNK_RELOAD_COUNT_KEY, String(count));
      storage().setItem(CHUNK_RELOAD_TIME_KEY, String(now));
    },
  };
}

const WINDOW_NAME_MARK = "tv-chunk-reload-n=";
const WINDOW_NAME_PATTERN = /tv-chunk-reload-n=(\d+)/;

/**
 * The window's name survives a reload of the same tab without any storage,
 * so it carries the count when session storage is blocked or full. Only our
 * own mark in the name is read or replaced.
 */
export function windowNameCounter(target: { name: string }): ChunkReloadCounter {
  return {
    read: () => {
      const match = WINDOW_NAME_PATTERN.exec(target.name);
      return match ? Number(match[1]) : 0;
    },
    write: (count) => {
      const mark = `${WINDOW_NAME_MARK}${count}`;
      target.name = WINDOW_NAME_PATTERN.test(target.name) ? target.name.replace(WINDOW_NAME_PATTERN, mark) : `${target.name}${mark}`;
      if (!target.name.includes(mark)) throw new Error("the window name did not keep the count");
    },
  };
}

/**
 * True when the page may reload for a chunk failure now; the count is then
 * raised and the time stored. The first counter that can be both read and
 * written decides. When none can, there is no way to know how often the page
 * has already reloaded, so it does not reload: the error page with its
 * "Reload" button stays instead of a loop.
 */
export function allowChunkReload(counters: readonly ChunkReloadCounter[], now: number = Date.now()): boolean {
  for (const counter of counters) {
    let count: number;
    try {
      count = counter.read();
    } catch {
      continue;
    }
    if (count >= CHUNK_RELOAD_LIMIT) return false;
    try {
      counter.write(count + 1, now);
    } catch {
      continue;
    }
    return true;
  }
  return false;
}

/** The counters of the running page: session storage first, the window's name after it. */
export function pageReloadCounters(): ChunkReloadCounter[] {
  if (typeof window === "undefined") return [];
  return [sessionStorageCounter(() => window.sessionStorage), windowNameCounter(window)];
}
