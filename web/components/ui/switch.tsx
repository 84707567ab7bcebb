"use client";

import { cva, type VariantProps } from "class-variance-authority";
import { Switch as SwitchPrimitive } from "radix-ui";
import type { ComponentProps } from "react";

import { cn } from "@/lib/utils";

const switchVariants = cva(
  "peer inline-flex shrink-0 cursor-pointer items-center rounded-full border border-transparent transition-colors outline-none focus-visible:ring-2 focus-visible:ring-sky-500/40 disabled:cursor-not-allowed disabled:opacity-50 data-[state=checked]:bg-neutral-900 data-[state=unchecked]:bg-neutral-300 dark:data-[state=checked]:bg-neutral-100 dark:data-[state=unchecked]:bg-neutral-700",
  {
    variants: { size: { default: "h-5 w-9", sm: "h-4 w-7" } },
    defaultVariants: { size: "default" },
  },
);

const thumbVariants = cva(
  "pointer-events-none block rounded-full bg-white shadow-sm transition-transform data-[state=unchecked]:translate-x-0 dark:bg-neutral-950",
  {
    variants: { size: { default: "size-4 data-[state=checked]:translate-x-4", sm: "size-3 data-[state=checked]:translate-x-3" } },
    defaultVariants: { size: "default" },
  },
);

export type SwitchProps = ComponentProps<typeof SwitchPrimitive.Root> & VariantProps<typeof switchVariants>;

export function Switch({ className, size, ...props }: SwitchProps) {
  return (
    <SwitchPrimitive.Root className={cn(switchVariants({ size }), className)} {...props}>
      <SwitchPrimitive.Thumb className={thumbVariants({ size })} />
    </SwitchPrimitive.Root>
  );
}

export type PlainSwitchProps = Omit<ComponentProps<"button">, "onChange" | "role"> &
  VariantProps<typeof switchVariants> & { checked: boolean; onCheckedChange: (checked: boolean) => void };

/**
 * The same switch as one button, for a part of the frame every page draws
 * afresh: the kit's switch is eight components (its root, providers, thumb and
 * their primitives) where a button with its state says the same. It never
 * sits in a form, so it needs no hidden input.
 */
export function PlainSwitch({ className, size, checked, onCheckedChange, onClick, ...props }: PlainSwitchProps) {
  const state = checked ? "checked" : "unchecked";
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      data-state={state}
      className={cn(switchVariants({ size }), className)}
      onClick={(event) => {
        onClick?.(event);
        if (!event.defaultPrevented) onCheckedChange(!checked);
      }}
      {...props}
    >
      <span data-state={state} className={thumbVariants({ size })} />
    </button>
  );
}
