// @vitest-environment jsdom
// The shortcut preferences' take-up from the device: what the page started
// with stays the same object unless the device chose otherwise, so that the
// parts following it (the top bar, the key handlers) render again only then.
import { afterEach, describe, expect, it, vi } from "vitest";

import { SHORTCUT_PREFERENCES_STORAGE_KEY } from "./shortcuts";

afterEach(() => localStorage.clear());

describe("the shortcut preferences' take-up", () => {
  it.each([
    { name: "nothing stored", stored: null, changes: [], enabled: true, customKeys: {} },
    { name: "the defaults stored", stored: { enabled: true, customKeys: {} }, changes: [], enabled: true, customKeys: {} },
    { name: "shortcuts switched off", stored: { enabled: false, customKeys: {} }, changes: ["enabled"], enabled: false, customKeys: {} },
    {
      name: "a key of the device's own",
      stored: { enabled: true, customKeys: { command_palette: ["Ctrl+P"] } },
      changes: ["customKeys"],
      enabled: true,
      customKeys: { command_palette: ["Ctrl+P"] },
    },
  ])("with $name changes $changes", async ({ stored, changes, enabled, customKeys }) => {
    if (stored) localStorage.setItem(SHORTCUT_PREFERENCES_STORAGE_KEY, JSON.stringify(stored));
    vi.resetModules();
    const { useShortcutPreferences } = await import("./shortcut-stores");
    const before = useShortcutPreferences.getState();
    useShortcutPreferences.getState().hydrate();
    const after = useShortcutPreferences.getState();
    expect({
      changes: (["enabled", "customKeys"] as const).filter((field) => !Object.is(before[field], after[field])),
      enabled: after.enabled,
      customKeys: after.customKeys,
      hydrated: after.hydrated,
    }).toEqual({ changes, enabled, customKeys, hydrated: true });
  });
});
