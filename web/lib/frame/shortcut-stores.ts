// The shortcut preferences of this browser (on or off, the user's own
// bindings) and the open state of the command palette and the help dialog.
// Only {enabled, customKeys} is stored, after every change; the rest lives
// for the page.
import { create } from "zustand";

import {
  defaultShortcutPreferences,
  parseShortcutPreferences,
  SHORTCUT_PREFERENCES_STORAGE_KEY,
  type StoredShortcutPreferences,
} from "@/lib/frame/shortcuts";

export interface ShortcutPreferencesState {
  enabled: boolean;
  customKeys: Record<string, string[]>;
  hydrated: boolean;
  /** The shortcut whose keys are being recorded, or null. */
  recordingId: string | null;
  /** Reads the stored preferences; only the first call of a page life reads. */
  hydrate: () => void;
  setEnabled: (enabled: boolean) => void;
  setCustomKeys: (id: string, keys: readonly string[]) => void;
  resetShortcut: (id: string) => void;
  resetAll: () => void;
  setRecordingId: (id: string | null) => void;
}

function sameCustomKeys(a: Record<string, string[]>, b: Record<string, string[]>): boolean {
  const ids = Object.keys(a);
  if (ids.length !== Object.keys(b).length) return false;
  return ids.every((id) => b[id] !== undefined && a[id].length === b[id].length && a[id].every((key, at) => key === b[id][at]));
}

function readStored(): string | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage.getItem(SHORTCUT_PREFERENCES_STORAGE_KEY);
  } catch {
    return null;
  }
}

function writeStored(preferences: StoredShortcutPreferences): void {
  try {
    if (typeof localStorage !== "undefined") localStorage.setItem(SHORTCUT_PREFERENCES_STORAGE_KEY, JSON.stringify(preferences));
  } catch {
    // Not kept: the choices hold for this page and start over next time.
  }
}

export const useShortcutPreferences = create<ShortcutPreferencesState>()((set, get) => {
  const persistAfter = (change: Partial<Pick<ShortcutPreferencesState, "enabled" | "customKeys">>) => {
    set(change);
    const { enabled, customKeys } = get();
    writeStored({ enabled, customKeys });
  };
  return {
    ...defaultShortcutPreferences(),
    hydrated: false,
    recordingId: null,
    hydrate: () => {
      const current = get();
      if (current.hydrated) return;
      const stored = parseShortcutPreferences(readStored());
      // What the page started with stays the same object where the device
      // chose nothing else (most devices): the top bar and the key handlers,
      // mounted with the frame, then do not render again for it.
      set({
        hydrated: true,
        enabled: stored.enabled,
        customKeys: sameCustomKeys(stored.customKeys, current.customKeys) ? current.customKeys : stored.customKeys,
      });
    },
    setEnabled: (enabled) => persistAfter({ enabled }),
    setCustomKeys: (id, keys) => {
      const customKeys = { ...get().customKeys };
      if (keys.length === 0) delete customKeys[id];
      else customKeys[id] = [...keys];
      persistAfter({ customKeys });
    },
    resetShortcut: (id) => {
      const customKeys = { ...get().customKeys };
      delete customKeys[id];
      persistAfter({ customKeys });
    },
    resetAll: () => persistAfter({ customKeys: {} }),
    setRecordingId: (recordingId) => set({ recordingId }),
  };
});

export interface OpenStateStore {
  open: boolean;
  setOpen: (open: boolean) => void;
  toggle: () => void;
}

function createOpenStateStore() {
  return create<OpenStateStore>()((set) => ({
    open: false,
    setOpen: (open) => set({ open }),
    toggle: () => set((state) => ({ open: !state.open })),
  }));
}

export const useCommandPaletteStore = createOpenStateStore();
export const useShortcutsDialogStore = createOpenStateStore();
