"use client";
// Overlays whose content mounts when they first open, not closed with the
// page (the dialogs; a popover's or menu's trigger registers itself as their
// anchor in a layout effect all the same, so theirs would gain nothing). Mounted closed, the animation helper around
// an overlay's portal updates itself in a layout effect as it mounts, and that
// update makes React render again and run every effect of the page before the
// page's first paint; a closed overlay's content is not in the document anyway.
import { createContext, useCallback, useContext, useState } from "react";

export interface OverlayOpenProps {
  open?: boolean;
  defaultOpen?: boolean;
  onOpenChange?: (open: boolean) => void;
}

/** Whether the overlay around has been open yet (true outside one of ours). */
export const OverlayOpenedContext = createContext(true);

/** Whether the overlay around has been open yet: its content renders nothing before. */
export function useOverlayOpened(): boolean {
  return useContext(OverlayOpenedContext);
}

/** For an overlay's root: whether it has been open yet, and its change handler, which follows an uncontrolled overlay too. */
export function useFirstOpen({ open, defaultOpen, onOpenChange }: OverlayOpenProps): { opened: boolean; onOpenChange: (open: boolean) => void } {
  const [uncontrolledOpen, setUncontrolledOpen] = useState(defaultOpen ?? false);
  const isOpen = open ?? uncontrolledOpen;
  const [opened, setOpened] = useState(isOpen);
  if (isOpen && !opened) setOpened(true);
  const changeOpen = useCallback(
    (next: boolean) => {
      setUncontrolledOpen(next);
      onOpenChange?.(next);
    },
    [onOpenChange],
  );
  return { opened, onOpenChange: changeOpen };
}
