// Recording a new key binding on the shortcuts page: one key, a chord, or a
// two-letter sequence such as G then D, and the conflict check before saving.
import { findShortcutConflict, keysFromEvent, type CustomShortcutKeys, type KeyEventLike } from "@/lib/frame/shortcuts";

/** How long a first letter waits for a second before it is taken alone. */
export const SECOND_KEY_WAIT_MS = 1400;

export const SHORTCUTS_PAGE_TEXTS = {
  title: "Keyboard shortcuts",
  intro: "Speed keys for search, navigation, and counter billing — saved on this device only.",
  cardTitle: "Shortcuts",
  cardIntro: "Click Record, then press the key or key combo you want.",
  on: "On",
  off: "Off",
  howTo: "Click Change, then press a key. For two-step jumps like G then D, press both letters. Esc cancels.",
  resetAll: "Reset all to defaults",
  custom: "Custom",
  pressKey: "Press a key…",
  pressSecond: "Press the second key…",
  change: "Change",
  reset: "Default",
  twoStep: "Two-step shortcut",
  conflict: (label: string) => `Already used by “${label}”. Choose another key.`,
} as const;

export interface RecorderEvents {
  /** A complete binding was pressed. */
  done: (keys: string[]) => void;
  /** Escape with nothing pending: the recording ends without a binding. */
  cancel: () => void;
  /** A first letter is waiting for a second (or the wait ended). */
  pending?: (first: string | null) => void;
}

interface Timers {
  set: (callback: () => void, ms: number) => unknown;
  clear: (handle: unknown) => void;
}

const realTimers: Timers = {
  set: (callback, ms) => setTimeout(callback, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

function isSingleCharacter(keys: readonly string[]): boolean {
  return keys.length === 1 && [...(keys[0] ?? "")].length === 1;
}

/** The key-by-key recorder; one instance per recording. */
export class ShortcutRecorder {
  private first: string | null = null;
  private timer: unknown = null;

  constructor(
    private readonly events: RecorderEvents,
    private readonly timers: Timers = realTimers,
  ) {}

  handle(event: KeyEventLike): void {
    if (event.key === "Escape" && this.first === null) {
      this.events.cancel();
      return;
    }
    const keys = keysFromEvent(event);
    if (!keys) return;
    if (isSingleCharacter(keys)) {
      const key = keys[0] ?? "";
      if (this.first !== null) {
        const first = this.first;
        this.clearPending();
        this.events.done([first, key]);
        return;
      }
      this.first = key;
      this.events.pending?.(key);
      this.timer = this.timers.set(() => {
        this.timer = null;
        const alone = this.first;
        this.first = null;
        this.events.pending?.(null);
        if (alone !== null) this.events.done([alone]);
      }, SECOND_KEY_WAIT_MS);
      return;
    }
    // A chord or a named key (F2, Esc) is a binding by itself, also after a pending letter.
    this.clearPending();
    this.events.done(keys);
  }

  dispose(): void {
    this.clearPending();
  }

  private clearPending(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
    if (this.first !== null) {
      this.first = null;
      this.events.pending?.(null);
    }
  }
}

export type BindingCheck = { ok: true } | { ok: false; message: string };

/** A binding another shortcut of the context already uses is refused with its label. */
export function checkBinding(id: string, keys: readonly string[], customKeys: CustomShortcutKeys, inShop: boolean): BindingCheck {
  const conflict = findShortcutConflict(id, keys, customKeys, inShop);
  return conflict ? { ok: false, message: SHORTCUTS_PAGE_TEXTS.conflict(conflict.label) } : { ok: true };
}
