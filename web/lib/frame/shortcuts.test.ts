import { describe, expect, it } from "vitest";

import {
  eventMatchesKeys,
  findShortcutConflict,
  formatShortcutKeys,
  groupShortcuts,
  isKeySequence,
  keyCapsFor,
  keysForShortcut,
  keysFromEvent,
  parseShortcutPreferences,
  sequenceLeaders,
  SHORTCUT_GROUPS,
  SHORTCUTS,
  shortcutsForContext,
  type KeyEventLike,
} from "./shortcuts";

function key(name: string, modifiers: Partial<Omit<KeyEventLike, "key">> = {}): KeyEventLike {
  return { key: name, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...modifiers };
}

describe("the catalogue", () => {
  it("holds 27 shortcuts in four groups, navigation entries with targets", () => {
    expect(SHORTCUTS).toHaveLength(27);
    expect(new Set(SHORTCUTS.map((entry) => entry.id)).size).toBe(27);
    expect(SHORTCUT_GROUPS.map((group) => group.label)).toEqual([
      "Everywhere",
      "Go anywhere (press G, then…)",
      "Billing & invoices",
      "Counter mode (fast scan)",
    ]);
    const navigation = SHORTCUTS.filter((entry) => entry.group === "navigation");
    expect(navigation.map((entry) => [formatShortcutKeys(entry.keys), entry.href])).toEqual([
      ["G then D", "/dashboard"],
      ["G then B", "/shop/invoices/new"],
      ["G then C", "/shop/invoices/new?mode=counter"],
      ["G then I", "/shop/inventory"],
      ["G then R", "/shop/reports"],
      ["G then S", "/shop/scan"],
      ["G then ,", "/settings/profile"],
      ["G then N", "/notifications"],
    ]);
  });

  it("keeps shop shortcuts out of other businesses and groups entries in catalogue order", () => {
    expect(shortcutsForContext(false).map((entry) => entry.id)).toEqual([
      "command_palette",
      "shortcuts_help",
      "shortcuts_page",
      "go_dashboard",
      "go_settings",
      "go_notifications",
    ]);
    const groups = groupShortcuts(shortcutsForContext(false));
    expect([...groups.keys()]).toEqual(["global", "navigation", "billing", "billing_counter"]);
    expect(groups.get("billing")).toEqual([]);
    expect(groupShortcuts(shortcutsForContext(true)).get("billing_counter")?.map((entry) => entry.id)).toEqual([
      "clear_cart",
      "full_invoice",
      "counter_mode",
      "counter_discount",
    ]);
  });
});

describe("formatShortcutKeys", () => {
  it.each([
    [[], ""],
    [["G", "D"], "G then D"],
    [["Ctrl", "K"], "Ctrl+K"],
    [["Ctrl", "Shift", "/"], "Ctrl+Shift+/"],
    [["F9"], "F9"],
    [["Meta", "S"], "Meta+S"],
  ] as const)("%j -> %j", (keys, text) => {
    expect(formatShortcutKeys(keys)).toBe(text);
  });

  it("tells sequences from chords", () => {
    expect([["G", "D"], ["Ctrl", "K"], ["G"], ["⌘", "K"], ["cmd", "k"]].map(isKeySequence)).toEqual([true, false, false, false, false]);
  });
});

describe("keysFromEvent", () => {
  it.each([
    [key("k", { ctrlKey: true }), ["Ctrl", "K"]],
    [key("k", { metaKey: true }), ["Ctrl", "K"]],
    [key("K", { shiftKey: true }), ["Shift", "K"]],
    [key("?", { shiftKey: true }), ["?"]],
    [key("!", { shiftKey: true }), ["!"]],
    [key("?", { ctrlKey: true, shiftKey: true }), ["Ctrl", "?"]],
    [key("1", { shiftKey: true }), ["Shift", "1"]],
    [key(" "), ["Space"]],
    [key("Escape"), ["Esc"]],
    [key("F9", { altKey: true }), ["Alt", "F9"]],
    [key("ArrowDown", { shiftKey: true }), ["Shift", "ArrowDown"]],
    [key("Control", { ctrlKey: true }), null],
    [key("Shift", { shiftKey: true }), null],
    [key(""), null],
  ] as const)("%j -> %j", (event, keys) => {
    expect(keysFromEvent(event)).toEqual(keys);
  });
});

describe("eventMatchesKeys", () => {
  it.each([
    ["Ctrl+K", key("k", { ctrlKey: true }), ["Ctrl", "K"], true],
    ["Cmd+K against the Mac keys", key("k", { metaKey: true }), ["⌘", "K"], true],
    ["K without Ctrl", key("k"), ["Ctrl", "K"], false],
    ["Ctrl+Shift+K is not Ctrl+K", key("K", { ctrlKey: true, shiftKey: true }), ["Ctrl", "K"], false],
    ["Ctrl+Shift+/ reported as Ctrl with ?", key("?", { ctrlKey: true, shiftKey: true }), ["Ctrl", "Shift", "/"], true],
    ["Cmd+Shift+/ reported as Cmd with ?", key("?", { metaKey: true, shiftKey: true }), ["⌘", "Shift", "/"], true],
    ["Ctrl with ? is not the help key", key("?", { ctrlKey: true, shiftKey: true }), ["?"], false],
    ["? with Shift", key("?", { shiftKey: true }), ["?"], true],
    ["? from a layout without Shift", key("?"), ["?"], true],
    ["Alt+? is not the help key", key("?", { altKey: true }), ["?"], false],
    ["Escape against Esc", key("Escape"), ["Esc"], true],
    ["F9", key("F9"), ["F9"], true],
    ["lower-case d against D", key("d"), ["D"], true],
    ["a sequence never matches one event", key("g"), ["G", "D"], false],
    ["no keys never match", key("g"), [], false],
  ] as const)("%s", (_name, event, keys, expected) => {
    expect(eventMatchesKeys(event, keys)).toBe(expected);
  });
});

describe("findShortcutConflict", () => {
  it.each([
    ["the same chord", "go_inventory", ["Ctrl", "K"], false, "command_palette"],
    ["single D beside G D outside the shop", "go_inventory", ["D"], false, null],
    ["single D in the shop is the counter discount", "go_inventory", ["D"], true, "counter_discount"],
    ["single G starts every G sequence", "command_palette", ["G"], false, "go_dashboard"],
    ["a sequence whose first key is a single binding", "go_dashboard", ["D", "X"], true, "counter_discount"],
    ["an unused sequence", "go_inventory", ["G", "X"], true, null],
    ["the entry's own keys", "go_dashboard", ["G", "D"], false, null],
    ["an existing sequence", "go_inventory", ["G", "D"], true, "go_dashboard"],
    ["no keys", "go_inventory", [], true, null],
  ] as const)("%s", (_name, id, keys, inShop, conflict) => {
    expect(findShortcutConflict(id, keys, {}, inShop)?.id ?? null).toBe(conflict);
  });

  it("reads the other entries' custom keys", () => {
    const customKeys = { go_dashboard: ["H", "D"] };
    expect(findShortcutConflict("go_inventory", ["G"], customKeys, false)?.id).toBe("go_settings");
    expect(findShortcutConflict("go_inventory", ["H"], customKeys, false)?.id).toBe("go_dashboard");
  });
});

describe("custom keys", () => {
  it("replace the catalogue's keys only when a non-empty list is stored", () => {
    expect(keysForShortcut("go_inventory", { go_inventory: ["F12"] })).toEqual(["F12"]);
    expect(keysForShortcut("go_inventory", { go_inventory: [] })).toEqual(["G", "I"]);
    expect(keysForShortcut("no_such_shortcut", {})).toEqual([]);
  });

  it("make their sequences' first keys leaders, once each", () => {
    const navigation = SHORTCUTS.filter((entry) => entry.group === "navigation");
    expect(sequenceLeaders(navigation, {})).toEqual(["G"]);
    expect(sequenceLeaders(navigation, { go_reports: ["H", "R"], go_scan: ["h", "S"], go_dashboard: ["F12"] })).toEqual(["G", "H"]);
  });
});

describe("stored preferences", () => {
  it.each([
    [null, { enabled: true, customKeys: {} }],
    ["not json", { enabled: true, customKeys: {} }],
    ["[1,2]", { enabled: true, customKeys: {} }],
    ['{"enabled":false}', { enabled: false, customKeys: {} }],
    ['{"enabled":"no"}', { enabled: true, customKeys: {} }],
    [
      '{"enabled":true,"customKeys":{"go_inventory":["F12"],"go_scan":["G",""],"go_reports":"G R","pay_cash":[1]}}',
      { enabled: true, customKeys: { go_inventory: ["F12"] } },
    ],
  ] as const)("%j", (stored, preferences) => {
    expect(parseShortcutPreferences(stored)).toEqual(preferences);
  });
});

describe("key caps", () => {
  it("name the chord key ⌘ on Apple keyboards and keep the common names elsewhere", () => {
    expect(keyCapsFor(["Ctrl", "K"], ["⌘", "K"], false)).toEqual(["Ctrl", "K"]);
    expect(keyCapsFor(["Ctrl", "K"], ["⌘", "K"], true)).toEqual(["⌘", "K"]);
    expect(keyCapsFor(["Ctrl", "Shift", "P"], undefined, true)).toEqual(["⌘", "Shift", "P"]);
  });
});
