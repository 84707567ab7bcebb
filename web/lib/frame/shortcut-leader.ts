// What the window-wide key handler does with one key press: open the help,
// jump to a page, start or finish a "G then …" sequence, or leave the key to
// the page. The pending first key of a sequence (the leader) is state the
// caller keeps; this module only decides, so the whole table of behaviours is
// testable without a browser.
import {
  eventMatchesKeys,
  isKeySequence,
  keysEqual,
  resolvedShortcutKeys,
  sequenceLeaders,
  shortcutHref,
  type CustomShortcutKeys,
  type KeyEventLike,
  type ShortcutEntry,
} from "@/lib/frame/shortcuts";

/** A leader waits this long for its second key. */
export const LEADER_TIMEOUT_MS = 2000;

export const SHORTCUTS_PAGE_PATH = "/shortcuts";

export interface PendingLeader {
  key: string;
  /** Epoch ms when the leader was pressed. */
  setAt: number;
}

export interface GlobalKeyInput {
  event: KeyEventLike;
  enabled: boolean;
  /** A binding is being recorded on the settings page: keys belong to it. */
  recording: boolean;
  /** The key went to a text field, select or editable element. */
  editableTarget: boolean;
  pending: PendingLeader | null;
  now: number;
  /** The shortcuts of the current context. */
  entries: readonly ShortcutEntry[];
  customKeys: CustomShortcutKeys;
  branchKey: string;
}

/**
 * "ignore": not ours, the browser keeps the key. Every other decision is a
 * handled key whose browser default is suppressed.
 */
export type GlobalKeyDecision =
  | { kind: "ignore" }
  | { kind: "open-help" }
  | { kind: "go"; href: string }
  | { kind: "set-leader"; key: string }
  | { kind: "clear-leader" };

const IGNORE: GlobalKeyDecision = { kind: "ignore" };

/** The leader still waiting at `now`, or null once it has expired. */
export function activeLeader(pending: PendingLeader | null, now: number): PendingLeader | null {
  return pending !== null && now - pending.setAt < LEADER_TIMEOUT_MS ? pending : null;
}

function navigationEntries(entries: readonly ShortcutEntry[]): ShortcutEntry[] {
  return entries.filter((entry) => entry.group === "navigation" && entry.href !== undefined);
}

function keyOf(eventKey: string): string {
  return [...eventKey].length === 1 ? eventKey.toUpperCase() : eventKey;
}

export function decideGlobalKey(input: GlobalKeyInput): GlobalKeyDecision {
  const { event, entries, customKeys, branchKey } = input;
  if (!input.enabled || input.recording || input.editableTarget) return IGNORE;

  const byId = (id: string) => entries.find((entry) => entry.id === id);
  const keysOf = (entry: ShortcutEntry) => resolvedShortcutKeys(entry, customKeys).keys;

  const help = byId("shortcuts_help");
  if (help && eventMatchesKeys(event, keysOf(help))) return { kind: "open-help" };
  const page = byId("shortcuts_page");
  if (page && eventMatchesKeys(event, keysOf(page))) return { kind: "go", href: SHORTCUTS_PAGE_PATH };

  const navigation = navigationEntries(entries);
  // A navigation shortcut rebound to one key or a chord jumps straight away.
  for (const entry of navigation) {
    const keys = keysOf(entry);
    if (!isKeySequence(keys) && eventMatchesKeys(event, keys)) {
      const href = shortcutHref(entry, branchKey);
      if (href !== null) return { kind: "go", href };
    }
  }

  const pending = activeLeader(input.pending, input.now);
  if (pending !== null) {
    for (const entry of navigation) {
      const keys = keysOf(entry);
      if (!isKeySequence(keys) || keys.length < 2) continue;
      if (keysEqual([keys[0] ?? ""], [pending.key]) && keysEqual([keys[1] ?? ""], [event.key])) {
        const href = shortcutHref(entry, branchKey);
        if (href !== null) return { kind: "go", href };
      }
    }
    if (event.key === "Escape") return { kind: "clear-leader" };
    // Another key neither finishes the sequence nor starts a new one.
    return IGNORE;
  }

  if (event.ctrlKey || event.metaKey || event.altKey) return IGNORE;
  const key = keyOf(event.key);
  const leader = sequenceLeaders(navigation, customKeys).find((candidate) => keysEqual([candidate], [key]));
  return leader === undefined ? IGNORE : { kind: "set-leader", key };
}

export interface LeaderChip {
  id: string;
  /** The key that finishes the sequence. */
  key: string;
  label: string;
  href: string;
}

/** The sequences a pending leader can finish, for the "Go to…" panel. */
export function leaderChips(
  leader: string,
  entries: readonly ShortcutEntry[],
  customKeys: CustomShortcutKeys,
  branchKey: string,
): LeaderChip[] {
  const chips: LeaderChip[] = [];
  for (const entry of navigationEntries(entries)) {
    const keys = resolvedShortcutKeys(entry, customKeys).keys;
    const href = shortcutHref(entry, branchKey);
    if (!isKeySequence(keys) || href === null || !keysEqual([keys[0] ?? ""], [leader])) continue;
    chips.push({ id: entry.id, key: keys[1] ?? "", label: entry.shortLabel ?? entry.label, href });
  }
  return chips;
}
