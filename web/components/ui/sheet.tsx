"use client";

import { Dialog as SheetPrimitive } from "radix-ui";
import type { ComponentProps, WheelEvent } from "react";

import { cn } from "@/lib/utils";

export const Sheet = SheetPrimitive.Root;
export const SheetTrigger = SheetPrimitive.Trigger;
export const SheetClose = SheetPrimitive.Close;

// A wheel over the sheet scrolls the sheet, never the page behind it.
function keepWheelInside(event: WheelEvent<HTMLDivElement>) {
  event.stopPropagation();
}

/** A bottom sheet: full width, at most 85vh, scrolling inside. */
export function SheetContent({ className, children, onWheel, ...props }: ComponentProps<typeof SheetPrimitive.Content>) {
  return (
    <SheetPrimitive.Portal>
      <SheetPrimitive.Overlay className="fixed inset-0 z-50 bg-black/60 backdrop-blur-sm" />
      <SheetPrimitive.Content
        className={cn(
          "fixed inset-x-0 bottom-0 z-50 flex max-h-[85vh] w-full flex-col gap-4 overflow-y-auto overscroll-contain rounded-t-xl border-t border-neutral-200 bg-white p-4 text-neutral-900 shadow-lg dark:border-neutral-800 dark:bg-neutral-950 dark:text-neutral-100",
          className,
        )}
        onWheel={(event) => {
          keepWheelInside(event);
          onWheel?.(event);
        }}
        {...props}
      >
        {children}
      </SheetPrimitive.Content>
    </SheetPrimitive.Portal>
  );
}

export function SheetHeader({ className, ...props }: ComponentProps<"div">) {
  return <div className={cn("flex flex-col gap-1", className)} {...props} />;
}

export function SheetTitle({ className, ...props }: ComponentProps<typeof SheetPrimitive.Title>) {
  return <SheetPrimitive.Title className={cn("text-base font-semibold", className)} {...props} />;
}

export function SheetDescription({ className, ...props }: ComponentProps<typeof SheetPrimitive.Description>) {
  return <SheetPrimitive.Description className={cn("text-sm text-neutral-600 dark:text-neutral-400", className)} {...props} />;
}
