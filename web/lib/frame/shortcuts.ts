// The keyboard shortcut catalogue and the rules that read key events against
// it: how a browser event becomes a list of key names, when two lists are the
// same key, how keys are written for people, and when a new binding collides
// with one that exists. The billing page matches its own keys with these same
// functions, so every shortcut of the application is read one way.
//
// Key lists are written as people say them: ["Ctrl", "K"] is a chord (held
// together), ["G", "D"] is a sequence (pressed one after the other). A list is
// a sequence when it has two or more keys and none of them is a modifier.
import { shopHref } from "@/lib/shell/shop-branch";

export type ShortcutGroupId = "global" | "navigation" | "billing" | "billing_counter";

export const SHORTCUT_GROUPS: ReadonlyArray<{ id: ShortcutGroupId; label: string }> = [
  { id: "global", label: "Everywhere" },
  { id: "navigation", label: "Go anywhere (press G, then…)" },
  { id: "billing", label: "Billing & invoices" },
  { id: "billing_counter", label: "Counter mode (fast scan)" },
];

/** "always": every business; "shop": only while the active business is a shop. */
export type ShortcutContext = "always" | "shop";

export type ShortcutId =
  | "command_palette"
  | "shortcuts_help"
  | "shortcuts_page"
  | "go_dashboard"
  | "go_new_bill"
  | "go_counter"
  | "go_inventory"
  | "go_reports"
  | "go_scan"
  | "go_settings"
  | "go_notifications"
  | "focus_scan"
  | "hold_bill"
  | "clear_cart"
  | "full_invoice"
  | "counter_mode"
  | "counter_discount"
  | "pay_card"
  | "save_no_print"
  | "pay_cash"
  | "pay_upi"
  | "payment_cash"
  | "payment_upi"
  | "payment_card"
  | "payment_bank"
  | "save_bill"
  | "clear_scan";

export interface ShortcutEntry {
  id: ShortcutId;
  group: ShortcutGroupId;
  label: string;
  keys: readonly string[];
  /** Keys as a Mac keyboard names them, where they differ. */
  macKeys?: readonly string[];
  description: string;
  context: ShortcutContext;
  href?: string;
  shortLabel?: string;
}

export const SHORTCUTS: readonly ShortcutEntry[] = [
  {
    id: "command_palette",
    group: "global",
    label: "Quick search & jump",
    keys: ["Ctrl", "K"],
    macKeys: ["⌘", "K"],
    description: "Open the command palette to search pages, projects, and actions.",
    context: "always",
  },
  {
    id: "shortcuts_help",
    group: "global",
    label: "Show shortcuts",
    keys: ["?"],
    description: "Open the shortcuts cheat sheet from anywhere.",
    context: "always",
  },
  {
    id: "shortcuts_page",
    group: "global",
    label: "All shortcuts page",
    keys: ["Ctrl", "Shift", "/"],
    macKeys: ["⌘", "Shift", "/"],
    description: "Open the full keyboard shortcuts reference.",
    context: "always",
  },
  {
    id: "go_dashboard",
    group: "navigation",
    label: "Dashboard",
    keys: ["G", "D"],
    description: "Home — sales overview and stats.",
    context: "always",
    href: "/dashboard",
    shortLabel: "Dashboard",
  },
  {
    id: "go_new_bill",
    group: "navigation",
    label: "New invoice / bill",
    keys: ["G", "B"],
    description: "Start a new sale.",
    context: "shop",
    href: "/shop/invoices/new",
    shortLabel: "New bill",
  },
  {
    id: "go_counter",
    group: "navigation",
    label: "Counter mode",
    keys: ["G", "C"],
    description: "Fast scan billing screen.",
    context: "shop",
    href: "/shop/invoices/new?mode=counter",
    shortLabel: "Counter",
  },
  {
    id: "go_inventory",
    group: "navigation",
    label: "Inventory / catalog",
    keys: ["G", "I"],
    description: "Products and stock.",
    context: "shop",
    href: "/shop/inventory",
    shortLabel: "Inventory",
  },
  {
    id: "go_reports",
    group: "navigation",
    label: "Reports",
    keys: ["G", "R"],
    description: "Sales and profit reports.",
    context: "shop",
    href: "/shop/reports",
    shortLabel: "Reports",
  },
  {
    id: "go_scan",
    group: "navigation",
    label: "Barcode scan",
    keys: ["G", "S"],
    description: "Look up any product by barcode.",
    context: "shop",
    href: "/shop/scan",
    shortLabel: "Scan",
  },
  {
    id: "go_settings",
    group: "navigation",
    label: "Settings",
    keys: ["G", ","],
    description: "Profile and organization settings.",
    context: "always",
    href: "/settings/profile",
    shortLabel: "Settings",
  },
  {
    id: "go_notifications",
    group: "navigation",
    label: "Notifications",
    keys: ["G", "N"],
    description: "Alerts and updates.",
    context: "always",
    href: "/notifications",
    shortLabel: "Notifications",
  },
  {
    id: "focus_scan",
    group: "billing",
    label: "Focus scan / search bar",
    keys: ["F2"],
    description: "Jump to the barcode or product search field.",
    context: "shop",
  },
  {
    id: "hold_bill",
    group: "billing",
    label: "Hold bill",
    keys: ["F3"],
    description: "Park the current bill and serve another customer.",
    context: "shop",
  },
  {
    id: "clear_cart",
    group: "billing_counter",
    label: "Clear cart",
    keys: ["F4"],
    description: "Remove all lines from the counter cart.",
    context: "shop",
  },
  {
    id: "full_invoice",
    group: "billing_counter",
    label: "Switch to full invoice",
    keys: ["F6"],
    description: "Edit customer, tax, offers, and line details.",
    context: "shop",
  },
  {
    id: "counter_mode",
    group: "billing_counter",
    label: "Switch to counter mode",
    keys: ["F5"],
    description: "Fast scan-and-pay billing screen.",
    context: "shop",
  },
  {
    id: "counter_discount",
    group: "billing_counter",
    label: "Counter extra discount",
    keys: ["D"],
    description: "Open custom discount sheet in counter mode.",
    context: "shop",
  },
  {
    id: "pay_card",
    group: "billing",
    label: "Pay · Card · print",
    keys: ["F7"],
    description: "Complete sale with card and print receipt.",
    context: "shop",
  },
  {
    id: "save_no_print",
    group: "billing",
    label: "Save without print",
    keys: ["F8"],
    description: "Save the bill without opening the printer.",
    context: "shop",
  },
  {
    id: "pay_cash",
    group: "billing",
    label: "Pay · Cash · print",
    keys: ["F9"],
    description: "Complete sale with cash and print receipt.",
    context: "shop",
  },
  {
    id: "pay_upi",
    group: "billing",
    label: "Pay · UPI · print",
    keys: ["F10"],
    description: "Complete sale with UPI and print receipt.",
    context: "shop",
  },
  {
    id: "payment_cash",
    group: "billing",
    label: "Select Cash",
    keys: ["1"],
    description: "Payment method — Cash.",
    context: "shop",
  },
  {
    id: "payment_upi",
    group: "billing",
    label: "Select UPI",
    keys: ["2"],
    description: "Payment method — UPI.",
    context: "shop",
  },
  {
    id: "payment_card",
    group: "billing",
    label: "Select Card",
    keys: ["3"],
    description: "Payment method — Card.",
    context: "shop",
  },
  {
    id: "payment_bank",
    group: "billing",
    label: "Select Bank transfer",
    keys: ["4"],
    description: "Payment method — Bank.",
    context: "shop",
  },
  {
    id: "save_bill",
    group: "billing",
    label: "Save bill",
    keys: ["Ctrl", "S"],
    macKeys: ["⌘", "S"],
    description: "Save the current bill (no print).",
    context: "shop",
  },
  {
    id: "clear_scan",
    group: "billing",
    label: "Clear scan field",
    keys: ["Esc"],
    description: "Clear the scan/search input.",
    context: "shop",
  },
];

const SHORTCUTS_BY_ID: ReadonlyMap<string, ShortcutEntry> = new Map(SHORTCUTS.map((entry) => [entry.id, entry]));

export function shortcutById(id: string): ShortcutEntry | undefined {
  return SHORTCUTS_BY_ID.get(id);
}

/** User bindings: shortcut id -> key names. */
export type CustomShortcutKeys = Readonly<Record<string, readonly string[]>>;

// ---------------------------------------------------------------------------
// Keys

export const MODIFIER_KEYS: readonly string[] = ["Ctrl", "Alt", "Shift", "Meta", "Cmd", "Control", "⌘"];

const MODIFIERS_LOWER: ReadonlySet<string> = new Set(MODIFIER_KEYS.map((key) => key.toLowerCase()));

function isModifierKey(key: string): boolean {
  return MODIFIERS_LOWER.has(key.trim().toLowerCase());
}

/** Two or more keys and none of them a modifier ("G then D"). */
export function isKeySequence(keys: readonly string[]): boolean {
  return keys.length >= 2 && !keys.some(isModifierKey);
}

// The Mac command key and the Meta/Control names all mean the one chord key
// "Ctrl" here, so a binding recorded on one keyboard matches on the other.
const KEY_ALIASES: Readonly<Record<string, string>> = {
  "⌘": "ctrl",
  meta: "ctrl",
  cmd: "ctrl",
  control: "ctrl",
  escape: "esc",
};

function normalizeKey(key: string): string {
  const lower = key.trim().toLowerCase();
  return KEY_ALIASES[lower] ?? lower;
}

/** Same keys in the same order, after normalising names and case. */
export function keysEqual(left: readonly string[], right: readonly string[]): boolean {
  return left.length === right.length && left.every((key, index) => normalizeKey(key) === normalizeKey(right[index] ?? ""));
}

/** What key matching reads of a keyboard event. */
export interface KeyEventLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const EVENT_KEY_NAMES: Readonly<Record<string, string>> = {
  " ": "Space",
  Escape: "Esc",
  Control: "Ctrl",
  Meta: "Ctrl",
};

const MODIFIER_EVENT_KEYS: ReadonlySet<string> = new Set(["Control", "Meta", "Alt", "Shift", "AltGraph", "OS"]);

function isLetterOrDigit(character: string): boolean {
  return /^[\p{L}\p{N}]$/u.test(character);
}

/** The event as a key list (["Ctrl", "K"]); null without a key name or for a modifier pressed alone. */
export function keysFromEvent(event: KeyEventLike): string[] | null {
  const raw = event.key;
  if (typeof raw !== "string" || raw === "" || MODIFIER_EVENT_KEYS.has(raw)) return null;
  const single = [...raw].length === 1 && raw !== " ";
  const name = EVENT_KEY_NAMES[raw] ?? (single ? raw.toUpperCase() : raw);

  const keys: string[] = [];
  if (event.ctrlKey || event.metaKey) keys.push("Ctrl");
  if (event.altKey) keys.push("Alt");
  // A shifted symbol ("?", "!") already carries the shift in its character.
  const shiftInCharacter = (single && !isLetterOrDigit(raw)) || raw === "?";
  if (event.shiftKey && !shiftInCharacter) keys.push("Shift");
  keys.push(name);
  return keys;
}

const SHORTCUTS_PAGE_KEYS: readonly string[] = ["Ctrl", "Shift", "/"];

/** Whether a single key event is the chord or key `keys` (never a sequence, which spans events). */
export function eventMatchesKeys(event: KeyEventLike, keys: readonly string[]): boolean {
  if (keys.length === 0 || isKeySequence(keys)) return false;
  const fromEvent = keysFromEvent(event);
  if (fromEvent !== null && keysEqual(fromEvent, keys)) return true;
  // Browsers report Ctrl+Shift+/ as Ctrl with "?": the shift went into the character.
  if (keysEqual(keys, SHORTCUTS_PAGE_KEYS) && fromEvent !== null && keysEqual(fromEvent, ["Ctrl", "?"])) return true;
  // "?" needs Shift on most layouts and none on others; either way it is "?".
  if (keysEqual(keys, ["?"]) && event.key === "?" && !event.ctrlKey && !event.metaKey && !event.altKey) return true;
  return false;
}

export interface ResolvedShortcutKeys {
  keys: readonly string[];
  macKeys?: readonly string[];
  isCustom: boolean;
}

export function resolvedShortcutKeys(entry: ShortcutEntry, customKeys: CustomShortcutKeys): ResolvedShortcutKeys {
  const custom = Object.hasOwn(customKeys, entry.id) ? customKeys[entry.id] : undefined;
  if (custom && custom.length > 0) return { keys: custom, isCustom: true };
  return entry.macKeys ? { keys: entry.keys, macKeys: entry.macKeys, isCustom: false } : { keys: entry.keys, isCustom: false };
}

/** The keys in force for a shortcut; none for an unknown id. */
export function keysForShortcut(id: string, customKeys: CustomShortcutKeys): readonly string[] {
  const entry = shortcutById(id);
  return entry ? resolvedShortcutKeys(entry, customKeys).keys : [];
}

export function matchesShortcut(event: KeyEventLike, id: string, customKeys: CustomShortcutKeys): boolean {
  return eventMatchesKeys(event, keysForShortcut(id, customKeys));
}

/** "G then D", "Ctrl+K", or an empty text for no keys. */
export function formatShortcutKeys(keys: readonly string[]): string {
  if (keys.length === 0) return "";
  return keys.join(isKeySequence(keys) ? " then " : "+");
}

/** The entries that apply: every "always" entry, and the shop entries inside a shop business. */
export function shortcutsForContext(inShop: boolean): ShortcutEntry[] {
  return SHORTCUTS.filter((entry) => entry.context === "always" || inShop);
}

/** Each group, in catalogue order, with its entries (an empty list for a group with none). */
export function groupShortcuts(entries: readonly ShortcutEntry[]): Map<ShortcutGroupId, ShortcutEntry[]> {
  const groups = new Map<ShortcutGroupId, ShortcutEntry[]>(SHORTCUT_GROUPS.map((group) => [group.id, []]));
  for (const entry of entries) groups.get(entry.group)?.push(entry);
  return groups;
}

/**
 * The first other shortcut of the context that `keys` would collide with: the
 * same keys; a sequence that `keys` (one key) would start; or a single key
 * that would swallow the first key of the sequence `keys`. Null when none.
 */
export function findShortcutConflict(
  id: string,
  keys: readonly string[],
  customKeys: CustomShortcutKeys,
  inShop: boolean,
): ShortcutEntry | null {
  if (keys.length === 0) return null;
  const first = keys[0] ?? "";
  for (const entry of shortcutsForContext(inShop)) {
    if (entry.id === id) continue;
    const other = resolvedShortcutKeys(entry, customKeys).keys;
    if (keysEqual(other, keys)) return entry;
    if (isKeySequence(other) && keys.length === 1 && keysEqual([other[0] ?? ""], keys)) return entry;
    if (other.length === 1 && isKeySequence(keys) && keysEqual(other, [first])) return entry;
  }
  return null;
}

/** The distinct first keys of the entries' sequences (the keys that start a "G then …"). */
export function sequenceLeaders(entries: readonly ShortcutEntry[], customKeys: CustomShortcutKeys): string[] {
  const leaders: string[] = [];
  for (const entry of entries) {
    const keys = resolvedShortcutKeys(entry, customKeys).keys;
    const first = keys[0];
    if (!isKeySequence(keys) || first === undefined) continue;
    if (!leaders.some((leader) => keysEqual([leader], [first]))) leaders.push(first);
  }
  return leaders;
}

// ---------------------------------------------------------------------------
// Showing keys

/** Mac, iPhone and iPad keyboards name the chord key ⌘. */
export function isApplePlatform(userAgent: string): boolean {
  return /Mac|iPhone|iPad/.test(userAgent);
}

/** The key caps to draw: on Apple keyboards the Mac keys where given, and "⌘" for "Ctrl". */
export function keyCapsFor(keys: readonly string[], macKeys: readonly string[] | undefined, apple: boolean): string[] {
  if (!apple) return [...keys];
  return (macKeys ?? keys).map((key) => (key === "Ctrl" ? "⌘" : key));
}

/** Fields where typing must stay typing. */
export function isEditableTarget(element: EventTarget | null): boolean {
  if (typeof Element === "undefined" || !(element instanceof Element)) return false;
  const tag = element.tagName;
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return true;
  return element instanceof HTMLElement && (element.isContentEditable || element.contentEditable === "true");
}

// ---------------------------------------------------------------------------
// Preferences

export const SHORTCUT_PREFERENCES_STORAGE_KEY = "orvane.shortcut-preferences";

export interface StoredShortcutPreferences {
  enabled: boolean;
  customKeys: Record<string, string[]>;
}

export function defaultShortcutPreferences(): StoredShortcutPreferences {
  return { enabled: true, customKeys: {} };
}

function isKeyList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((key) => typeof key === "string" && key !== "");
}

/** The stored preferences; nothing stored or unreadable JSON gives the defaults. */
export function parseShortcutPreferences(stored: string | null): StoredShortcutPreferences {
  if (stored === null) return defaultShortcutPreferences();
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return defaultShortcutPreferences();
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return defaultShortcutPreferences();
  const record = value as Record<string, unknown>;
  const customKeys: Record<string, string[]> = {};
  const rawKeys = record.customKeys;
  if (typeof rawKeys === "object" && rawKeys !== null && !Array.isArray(rawKeys)) {
    for (const [id, keys] of Object.entries(rawKeys as Record<string, unknown>)) {
      if (isKeyList(keys)) customKeys[id] = [...keys];
    }
  }
  return { enabled: record.enabled !== false, customKeys };
}

// ---------------------------------------------------------------------------
// Navigation entries

/** A navigation shortcut's target under the current branch key. */
export function shortcutHref(entry: ShortcutEntry, branchKey: string): string | null {
  return entry.href ? shopHref(entry.href, branchKey) : null;
}
