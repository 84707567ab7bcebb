"use client";
// The command palette's key (Ctrl+K, also from inside text fields), apart from
// the palette itself: the frame listens for it from its first render, while
// the palette's dialog mounts once the page is on screen.
import { useEffect } from "react";

import { useHydratedShortcutPreferences } from "@/components/shortcuts/use-shortcuts";
import { useCommandPaletteStore, useShortcutPreferences } from "@/lib/frame/shortcut-stores";
import { matchesShortcut } from "@/lib/frame/shortcuts";

/** Toggles the palette on its shortcut, wherever the focus is. */
export function CommandPaletteShortcut(): null {
  useHydratedShortcutPreferences();
  const toggle = useCommandPaletteStore((state) => state.toggle);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { enabled, recordingId, customKeys } = useShortcutPreferences.getState();
      if (!enabled || recordingId !== null || !matchesShortcut(event, "command_palette", customKeys)) return;
      event.preventDefault();
      toggle();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [toggle]);
  return null;
}
