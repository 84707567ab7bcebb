"use client";

import dynamic from "next/dynamic";
import { useEffect, useState } from "react";

import { tourTrigger } from "@/lib/frame/org-tour";
import { useCommandPaletteStore, useShortcutsDialogStore } from "@/lib/frame/shortcut-stores";
import { useDevModeDialogStore } from "@/lib/session/dev-mode";
import { useAfterFirstPaint } from "@/lib/shell/use-after-first-paint";

import { NotificationToasts } from "./notification-toasts";
import { usePageRoute } from "./use-page-route";

// The overlays' code is fetched when one is first asked for (see FrameOverlays).
const CommandPalette = dynamic(() => import("@/components/shortcuts/command-palette").then((module) => module.CommandPalette), { ssr: false });
const ShortcutsDialog = dynamic(() => import("@/components/shortcuts/shortcuts-dialog").then((module) => module.ShortcutsDialog), { ssr: false });
const OrgProductTour = dynamic(() => import("@/components/shortcuts/org-product-tour").then((module) => module.OrgProductTour), { ssr: false });
const DevModeDialog = dynamic(() => import("@/components/dev-mode-dialog").then((module) => module.DevModeDialog), { ssr: false });

/** Whether `open` has been true yet in this page life: an overlay asked for once stays mounted, so it closes with its animation. */
function useAskedYet(open: boolean): boolean {
  const [asked, setAsked] = useState(open);
  if (open && !asked) setAsked(true);
  return asked || open;
}

/** Whether the page's address asks for the owner's tour (?setup=1), read again when the page's path changes. */
function useTourAsked(): boolean {
  const pathname = usePageRoute();
  const [asked, setAsked] = useState(false);
  useEffect(() => {
    if (tourTrigger(pathname, window.location.search).kind !== "none") setAsked(true);
  }, [pathname]);
  return asked;
}

/**
 * The frame's seldom-shown overlays. Every page change in the desktop program
 * is a new document, and most pages never open any of them: each overlay's
 * code is fetched, and the overlay mounted, only when it is first asked for.
 * The keys and buttons that ask live in the frame from its first render and
 * only set an open flag in a store, so a key pressed before the code is here
 * opens the overlay once it is. The toasts come after the first picture. Their
 * own component: a change here renders this part alone, not the sidebar, top
 * bar and page around it a second time.
 */
export function FrameOverlays() {
  const painted = useAfterFirstPaint();
  const palette = useAskedYet(useCommandPaletteStore((state) => state.open));
  const shortcutsHelp = useAskedYet(useShortcutsDialogStore((state) => state.open));
  const devMode = useAskedYet(useDevModeDialogStore((state) => state.open));
  const tour = useTourAsked();
  return (
    <>
      {palette ? <CommandPalette /> : null}
      {shortcutsHelp ? <ShortcutsDialog /> : null}
      {devMode ? <DevModeDialog /> : null}
      {tour ? <OrgProductTour /> : null}
      {/* The Android back button has no counterpart in the desktop shell or a browser. */}
      {painted ? <NotificationToasts /> : null}
    </>
  );
}
