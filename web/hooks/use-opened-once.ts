"use client";
import { useState } from "react";

/**
 * True from the first render in which `open` is true, and from then on: a
 * dialog or menu mounted only once it is first opened (mounted closed with
 * every page, its root and positioning helpers cost each page's first render)
 * stays mounted afterwards, so it closes with its own animation.
 */
export function useOpenedOnce(open: boolean): boolean {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return opened || open;
}
