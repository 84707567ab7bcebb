"use client";

import { type ReactElement, type ReactNode } from "react";

import { useOpenedOnce } from "@/hooks/use-opened-once";

import { Popover, PopoverTrigger } from "./popover";

/** What the trigger says and does before its popover is mounted. */
export interface UnmountedTriggerProps {
  "aria-haspopup"?: "dialog";
  "aria-expanded"?: false;
  "data-state"?: "closed";
  onClick?: () => void;
}

/**
 * A popover mounted on its trigger's first press. Mounted with the page, every
 * menu of the frame took its trigger as its anchor, with a positioning helper
 * and an update of its own, on every page change, for a menu most pages never
 * open. Until the first press the trigger says what the popover's trigger says
 * (a closed dialog); its press (a click, Enter or Space) mounts the popover
 * open. Once mounted it stays, so it closes with its own animation.
 */
export function PopoverOnPress({
  open,
  onOpenChange,
  trigger,
  children,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The trigger element, given the props it needs while the popover is not mounted (none after). */
  trigger: (props: UnmountedTriggerProps) => ReactElement;
  /** The popover's content (a `PopoverContent`). */
  children: ReactNode;
}) {
  // Opened from elsewhere (not by its trigger), it mounts as well.
  if (!useOpenedOnce(open)) {
    return trigger({
      "aria-haspopup": "dialog",
      "aria-expanded": false,
      "data-state": "closed",
      onClick: () => onOpenChange(true),
    });
  }
  return (
    <Popover open={open} onOpenChange={onOpenChange}>
      <PopoverTrigger asChild>{trigger({})}</PopoverTrigger>
      {children}
    </Popover>
  );
}
