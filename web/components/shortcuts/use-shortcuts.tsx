"use client";
// The shortcut preferences as components use them: matching events against
// the bindings in force, the hints beside buttons, and the editing actions of
// the settings page.
import { useCallback, useEffect, useMemo } from "react";
import { useShallow } from "zustand/react/shallow";

import { useAuthStore } from "@/lib/session/auth-store";
import { isShopBusinessType } from "@/lib/vocabulary/business-types";
import { useShortcutPreferences } from "@/lib/frame/shortcut-stores";
import {
  formatShortcutKeys,
  keysForShortcut,
  matchesShortcut,
  resolvedShortcutKeys,
  shortcutById,
  type KeyEventLike,
  type ResolvedShortcutKeys,
} from "@/lib/frame/shortcuts";

/** Reads the stored preferences once per page life. */
export function useHydratedShortcutPreferences(): void {
  const hydrate = useShortcutPreferences((state) => state.hydrate);
  useEffect(() => hydrate(), [hydrate]);
}

/** Whether the shop shortcuts apply: the active business is a shop. */
export function useShortcutsInShop(): boolean {
  return useAuthStore((state) => isShopBusinessType(state.activeBusinessType));
}

export interface ShortcutsApi {
  enabled: boolean;
  customKeys: Record<string, string[]>;
  recordingId: string | null;
  setEnabled: (enabled: boolean) => void;
  setCustomKeys: (id: string, keys: readonly string[]) => void;
  resetShortcut: (id: string) => void;
  resetAll: () => void;
  setRecordingId: (id: string | null) => void;
  /** False while shortcuts are off or a binding is being recorded. */
  matches: (event: KeyEventLike, id: string) => boolean;
  keysFor: (id: string) => readonly string[];
  /** The formatted keys; an empty text while shortcuts are off. */
  hint: (id: string) => string;
  resolved: (id: string) => ResolvedShortcutKeys | null;
}

export function useShortcuts(): ShortcutsApi {
  useHydratedShortcutPreferences();
  const state = useShortcutPreferences(
    useShallow((store) => ({
      enabled: store.enabled,
      customKeys: store.customKeys,
      recordingId: store.recordingId,
      setEnabled: store.setEnabled,
      setCustomKeys: store.setCustomKeys,
      resetShortcut: store.resetShortcut,
      resetAll: store.resetAll,
      setRecordingId: store.setRecordingId,
    })),
  );
  const { enabled, customKeys, recordingId } = state;
  const matches = useCallback(
    (event: KeyEventLike, id: string) => enabled && recordingId === null && matchesShortcut(event, id, customKeys),
    [enabled, recordingId, customKeys],
  );
  const keysFor = useCallback((id: string) => keysForShortcut(id, customKeys), [customKeys]);
  const hint = useCallback(
    (id: string) => (enabled ? formatShortcutKeys(keysForShortcut(id, customKeys)) : ""),
    [enabled, customKeys],
  );
  const resolved = useCallback(
    (id: string) => {
      const entry = shortcutById(id);
      return entry ? resolvedShortcutKeys(entry, customKeys) : null;
    },
    [customKeys],
  );
  return useMemo(() => ({ ...state, matches, keysFor, hint, resolved }), [state, matches, keysFor, hint, resolved]);
}

/** The formatted keys of one shortcut; an empty text while shortcuts are off. */
export function useShortcutHint(id: string): string {
  useHydratedShortcutPreferences();
  const enabled = useShortcutPreferences((state) => state.enabled);
  const customKeys = useShortcutPreferences((state) => state.customKeys);
  return enabled ? formatShortcutKeys(keysForShortcut(id, customKeys)) : "";
}
