"use client";
// Arrow keys, Enter and Escape over a list of choices.
import { type KeyboardEvent, useCallback, useRef, useState } from "react";

import { nextActiveIndex } from "@/lib/billing/picker-lists";

export interface ListKeyboardNav {
  activeIndex: number;
  setActiveIndex: (index: number) => void;
  itemRef: (index: number) => (element: HTMLElement | null) => void;
  onKeyDown: (event: KeyboardEvent) => void;
}

export function useListKeyboardNav<Item>(
  items: readonly Item[],
  isDisabled: (item: Item) => boolean,
  onSelect: (item: Item) => void,
  enabled = true,
  resetKey?: unknown,
): ListKeyboardNav {
  const [activeIndex, setActiveIndex] = useState(-1);
  const elements = useRef(new Map<number, HTMLElement>());

  // New choices or words start with none active. Set while rendering, not in
  // an effect: a list that grows (a search's next page) then commits once.
  const [seen, setSeen] = useState({ resetKey, length: items.length });
  if (seen.resetKey !== resetKey || seen.length !== items.length) {
    setSeen({ resetKey, length: items.length });
    if (activeIndex !== -1) setActiveIndex(-1);
  }

  const itemRef = useCallback(
    (index: number) => (element: HTMLElement | null) => {
      if (element) elements.current.set(index, element);
      else elements.current.delete(index);
    },
    [],
  );

  const onKeyDown = (event: KeyboardEvent) => {
    if (!enabled) return;
    const disabledAt = (index: number) => {
      const item = items[index];
      return item === undefined || isDisabled(item);
    };
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const next = nextActiveIndex(activeIndex, items.length, event.key === "ArrowDown" ? 1 : -1, disabledAt);
      setActiveIndex(next);
      elements.current.get(next)?.scrollIntoView?.({ block: "nearest" });
    } else if (event.key === "Enter" && activeIndex >= 0) {
      const item = items[activeIndex];
      if (item !== undefined && !isDisabled(item)) {
        event.preventDefault();
        onSelect(item);
        setActiveIndex(-1);
      }
    } else if (event.key === "Escape") {
      setActiveIndex(-1);
    }
  };

  return { activeIndex, setActiveIndex, itemRef, onKeyDown };
}
