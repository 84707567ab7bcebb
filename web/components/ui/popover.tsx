"use client";

import { Popover as PopoverPrimitive } from "radix-ui";
import type { ComponentProps } from "react";

import { cn } from "@/lib/utils";

export const Popover = PopoverPrimitive.Root;
export const PopoverTrigger = PopoverPrimitive.Trigger;
export const PopoverAnchor = PopoverPrimitive.Anchor;

/** A panel in a portal, centred on its trigger; wheel events stay inside it. */
export function PopoverContent({
  className,
  align = "center",
  sideOffset = 4,
  onWheel,
  ...props
}: ComponentProps<typeof PopoverPrimitive.Content>) {
  return (
    <PopoverPrimitive.Portal>
      <PopoverPrimitive.Content
        align={align}
        sideOffset={sideOffset}
        className={cn(
          "z-[60] w-72 rounded-md border border-neutral-200 bg-white p-4 text-neutral-900 shadow-md outline-none dark:border-neutral-800 dark:bg-neutral-900 dark:text-neutral-100",
          className,
        )}
        onWheel={(event) => {
          event.stopPropagation();
          onWheel?.(event);
        }}
        {...props}
      />
    </PopoverPrimitive.Portal>
  );
}
