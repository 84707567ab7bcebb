"use client";
// The bill editor's keys from the shortcut table (customised keys honoured):
// each id runs the editor's action of this render.
import { type RefObject, useEffect, useRef } from "react";

import { useShortcutPreferences } from "@/lib/frame/shortcut-stores";
import { isEditableTarget, matchesShortcut } from "@/lib/frame/shortcuts";

export function useBillShortcuts(scanInput: RefObject<HTMLInputElement | null>, actions: Record<string, () => void>): void {
  const shortcutsOn = useShortcutPreferences((state) => state.enabled);
  const customKeys = useShortcutPreferences((state) => state.customKeys);
  const shortcutActions = useRef(actions);
  shortcutActions.current = actions;
  useEffect(() => {
    if (!shortcutsOn) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      for (const [id, action] of Object.entries(shortcutActions.current)) {
        if (!matchesShortcut(event, id, customKeys)) continue;
        // Plain keys belong to a field being typed in; only the scan field's Esc clears it.
        const plain = !event.ctrlKey && !event.metaKey && !event.altKey && !/^F\d+$/.test(event.key);
        if (plain && isEditableTarget(event.target) && !(id === "clear_scan" && event.target === scanInput.current)) continue;
        event.preventDefault();
        action();
        return;
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [shortcutsOn, customKeys, scanInput]);
}
