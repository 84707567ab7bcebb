// Telling a keyboard-wedge barcode scanner from a person typing: a scanner
// sends its characters a few milliseconds apart and ends with Enter.

export const SCANNER_KEY_GAP_MS = 85;
export const MIN_SCAN_LENGTH = 4;
export const SCAN_INPUT_IDLE_MS = 120;
/** Characters added this soon after the previous change are the scanner's. */
export const SCAN_INPUT_BURST_MS = 170;

/** Where a key press is aimed, as far as the scanner cares. */
export type KeyTarget = "scan-input" | "manual-input" | "editable" | "other";

export interface WedgeKey {
  key: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
  /** Milliseconds, from any steady clock. */
  time: number;
  target: KeyTarget;
}

export interface WedgeDecision {
  /** The page must not see this key. */
  consume: boolean;
  /** A complete code, when Enter ended one. */
  code: string | null;
}

const PASS: WedgeDecision = { consume: false, code: null };

/** The key buffer of one scanner listener. */
export function createWedgeBuffer(redirectFromOtherInputs: boolean): { feed(key: WedgeKey): WedgeDecision; reset(): void } {
  let buffer = "";
  let lastTime = Number.NEGATIVE_INFINITY;
  return {
    reset() {
      buffer = "";
      lastTime = Number.NEGATIVE_INFINITY;
    },
    feed(key) {
      if (key.ctrlKey || key.metaKey || key.altKey || key.target === "manual-input") return PASS;
      if (key.target === "scan-input") return PASS;
      if (key.target === "editable" && !redirectFromOtherInputs) return PASS;
      if (key.time - lastTime > SCANNER_KEY_GAP_MS) buffer = "";
      lastTime = key.time;
      if (key.key === "Enter") {
        const code = buffer.trim();
        buffer = "";
        return code.length >= MIN_SCAN_LENGTH ? { consume: true, code } : PASS;
      }
      if (key.key.length === 1) {
        buffer += key.key;
        return { consume: true, code: null };
      }
      return PASS;
    },
  };
}

/**
 * Characters this close after the previous one in the scan field are the
 * scanner's (it sends its keys a few ms apart; a person's come tens of ms
 * apart at the quickest).
 */
export const SCAN_FIELD_BURST_GAP_MS = 30;

/** A key into the scan field, as far as gathering it cares. */
export type ScanFieldKey = Omit<WedgeKey, "target">;

export interface ScanFieldDecision {
  /** The key is held: the field must not take it now. */
  hold: boolean;
  /** Held characters to write into the field, before this key takes effect ("" for none). */
  release: string;
}

/**
 * Gathers a scanner's burst into the scan field: the first key goes in as
 * typed, and the characters right behind it are held and written in at once
 * when the burst ends (its Enter, any other key, a key after a pause, or
 * `take()` on a quiet moment), so the field takes the code in one change
 * rather than one per character. Nothing is lost or reordered: held
 * characters always go in before the key that ends the burst.
 */
export function createScanFieldGatherer(gapMs: number = SCAN_FIELD_BURST_GAP_MS): {
  feed(key: ScanFieldKey): ScanFieldDecision;
  /** The held characters, now released (the burst went quiet). */
  take(): string;
  reset(): void;
} {
  let held = "";
  let lastTime = Number.NEGATIVE_INFINITY;
  const take = () => {
    const text = held;
    held = "";
    return text;
  };
  return {
    take,
    reset() {
      held = "";
      lastTime = Number.NEGATIVE_INFINITY;
    },
    feed(key) {
      const character = key.key.length === 1 && !key.ctrlKey && !key.metaKey && !key.altKey;
      if (!character) {
        // Enter, editing keys and shortcuts act on the whole text typed so far; the next character starts afresh.
        lastTime = Number.NEGATIVE_INFINITY;
        return { hold: false, release: take() };
      }
      const sinceLast = key.time - lastTime;
      const inBurst = sinceLast >= 0 && sinceLast <= gapMs;
      lastTime = key.time;
      if (inBurst) {
        held += key.key;
        return { hold: true, release: "" };
      }
      return { hold: false, release: take() };
    },
  };
}

/**
 * Whether a change of a scan-like input came from the scanner: many
 * characters at once, or any added in a quick burst. Removing characters
 * clears the mark.
 */
export function createScanInputWatcher(): { change(value: string, time: number): boolean; clear(): void } {
  let previous = "";
  let previousTime = Number.NEGATIVE_INFINITY;
  let scanning = false;
  return {
    clear() {
      scanning = false;
    },
    change(value, time) {
      const added = value.length - previous.length;
      if (added < 0) scanning = false;
      else if (added >= MIN_SCAN_LENGTH || (added > 0 && time - previousTime <= SCAN_INPUT_BURST_MS)) scanning = true;
      previous = value;
      previousTime = time;
      return scanning;
    },
  };
}

/** The last key the page handled: its own time (when it was sent) and when the page got to it, both in ms of one clock. */
export interface KeyActivity {
  sentAt: number;
  handledAt: number;
}

/** A lag beyond this is taken as a clock the page cannot compare, not as keys still in flight. */
export const MAX_KEY_LAG_MS = 2_000;

/**
 * How many more milliseconds to wait before the keys count as stopped: the
 * idle time after the last key, lengthened by how far behind the page was when
 * it handled that key. A page that got to a key late may have more of the same
 * burst queued behind it, so a quiet moment on the page's own clock proves
 * nothing until it has waited out that lag. 0 when the keys have stopped.
 */
export function msUntilKeysStill(last: KeyActivity | null, now: number, idleMs: number = SCAN_INPUT_IDLE_MS): number {
  if (!last || !Number.isFinite(last.sentAt) || !Number.isFinite(last.handledAt)) return 0;
  const lag = Math.min(MAX_KEY_LAG_MS, Math.max(0, last.handledAt - last.sentAt));
  return Math.max(0, last.handledAt + idleMs + lag - now);
}
