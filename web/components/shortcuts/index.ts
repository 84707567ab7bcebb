// Keyboard shortcuts, the command palette and the organisation tour as the
// application frame mounts them (client only). Each reads the session from
// `useAuthStore` and its open state from its own store; none takes props:
//   <GlobalShortcuts />   the window key handler ("?", Ctrl+Shift+/, G then a letter) and the
//                         "Go to…" panel of a pending first key
//   <CommandPalette />    Ctrl+K search and jump; open it with `useCommandPaletteStore`
//   <CommandPaletteShortcut />  the window handler of the palette's key (Ctrl+K)
//   <ShortcutsDialog />   the help dialog; open it with `useShortcutsDialogStore`
//   <OrgProductTour />    the one-time owner tour, started by ?setup=1 on /dashboard or /cashier;
//                         its steps point at elements marked data-tour="nav-<module key>",
//                         "global-search" and "org-switcher"
// Helpers for the frame: <ShortcutKeyCaps keys macKeys? className? />, `useShortcuts()`,
// `useShortcutHint(id)`. The preferences hydrate once per page life
// (`useShortcutPreferences.getState().hydrate()`; the components also do it on mount).
export { GlobalShortcuts } from "./global-shortcuts";
export { CommandPalette } from "./command-palette";
export { CommandPaletteShortcut } from "./palette-shortcut";
export { ShortcutsDialog, ShortcutsReference } from "./shortcuts-dialog";
export { OrgProductTour } from "./org-product-tour";
export { ShortcutKeyCaps } from "./shortcut-key-caps";
export { useCommandPaletteStore, useShortcutsDialogStore, useShortcutPreferences } from "@/lib/frame/shortcut-stores";
export { useShortcuts, useShortcutHint } from "./use-shortcuts";
