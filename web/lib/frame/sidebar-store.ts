// Whether the sidebar is collapsed, kept across reloads in localStorage as
// "1" or "0". Read once when the frame mounts; storage that cannot be read
// counts as expanded, and storage that cannot be written is ignored.
import { create } from "zustand";

export const SIDEBAR_COLLAPSED_STORAGE_KEY = "tovani:sidebar-collapsed";

export interface SidebarStore {
  collapsed: boolean;
  hydrated: boolean;
  hydrate(): void;
  setCollapsed(collapsed: boolean): void;
  toggle(): void;
}

function readCollapsed(): boolean {
  try {
    return globalThis.localStorage?.getItem(SIDEBAR_COLLAPSED_STORAGE_KEY) === "1";
  } catch {
    return false;
  }
}

function writeCollapsed(collapsed: boolean): void {
  try {
    globalThis.localStorage?.setItem(SIDEBAR_COLLAPSED_STORAGE_KEY, collapsed ? "1" : "0");
  } catch {
    // The choice lasts for this page.
  }
}

export const useSidebarStore = create<SidebarStore>()((set, get) => ({
  collapsed: false,
  hydrated: false,
  hydrate: () => {
    if (get().hydrated) return;
    set({ collapsed: readCollapsed(), hydrated: true });
  },
  setCollapsed: (collapsed) => {
    writeCollapsed(collapsed);
    set({ collapsed });
  },
  toggle: () => get().setCollapsed(!get().collapsed),
}));
