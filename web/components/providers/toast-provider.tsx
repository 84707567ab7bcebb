"use client";

import { cva } from "class-variance-authority";
import { X } from "lucide-react";
import { Toast as ToastPrimitive } from "radix-ui";
import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from "react";

import { cn } from "@/lib/utils";

export type ToastVariant = "default" | "destructive" | "success" | "warning";

export interface ToastOptions {
  title: string;
  description?: string;
  variant?: ToastVariant;
  durationMs?: number;
}

interface ShownToast extends Required<Pick<ToastOptions, "title" | "variant" | "durationMs">> {
  id: number;
  description?: string;
  open: boolean;
}

const TOAST_TEXTS = {
  outsideProvider: "useToast must be used within ToastProvider",
  close: "Close",
} as const;

const DEFAULT_DURATION_MS = 4000;
/** The oldest toasts give way when more than this many are on screen. */
const MAX_TOASTS = 5;

const toastVariants = cva(
  "pointer-events-auto relative flex w-full items-start gap-3 overflow-hidden rounded-lg border p-4 pr-8 shadow-lg data-[swipe=cancel]:translate-x-0 data-[swipe=end]:translate-x-[var(--radix-toast-swipe-end-x)] data-[swipe=move]:translate-x-[var(--radix-toast-swipe-move-x)]",
  {
    variants: {
      variant: {
        default: "border-neutral-200 bg-white text-neutral-900 dark:border-neutral-800 dark:bg-neutral-900 dark:text-neutral-100",
        destructive: "border-red-300 bg-red-50 text-red-900 dark:border-red-800 dark:bg-red-950 dark:text-red-100",
        success: "border-emerald-300 bg-emerald-50 text-emerald-900 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-100",
        warning: "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100",
      },
    },
    defaultVariants: { variant: "default" },
  },
);

interface ToastContextValue {
  toast: (options: ToastOptions) => void;
}

const ToastContext = createContext<ToastContextValue | null>(null);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<ShownToast[]>([]);
  const nextId = useRef(1);

  const toast = useCallback((options: ToastOptions) => {
    const id = nextId.current;
    nextId.current += 1;
    const shown: ShownToast = {
      id,
      title: options.title,
      description: options.description,
      variant: options.variant ?? "default",
      durationMs: options.durationMs ?? DEFAULT_DURATION_MS,
      open: true,
    };
    setToasts((current) => [...current, shown].slice(-MAX_TOASTS));
  }, []);

  const dismiss = useCallback((id: number) => {
    setToasts((current) => current.filter((shown) => shown.id !== id));
  }, []);

  const value = useMemo(() => ({ toast }), [toast]);

  return (
    <ToastContext.Provider value={value}>
      <ToastPrimitive.Provider swipeDirection="right">
        {children}
        {toasts.map((shown) => (
          <ToastPrimitive.Root
            key={shown.id}
            duration={shown.durationMs}
            type={shown.variant === "destructive" ? "foreground" : "background"}
            onOpenChange={(open) => {
              if (!open) dismiss(shown.id);
            }}
            className={toastVariants({ variant: shown.variant })}
          >
            <div className="grid gap-1">
              <ToastPrimitive.Title className="text-sm font-semibold">{shown.title}</ToastPrimitive.Title>
              {shown.description ? (
                <ToastPrimitive.Description className="text-sm opacity-90">{shown.description}</ToastPrimitive.Description>
              ) : null}
            </div>
            <ToastPrimitive.Close aria-label={TOAST_TEXTS.close} className="absolute top-2 right-2 rounded-sm p-1 opacity-60 hover:opacity-100">
              <X className="size-4" aria-hidden />
            </ToastPrimitive.Close>
          </ToastPrimitive.Root>
        ))}
        <ToastPrimitive.Viewport className={cn("fixed right-0 bottom-0 z-[100] flex max-h-screen w-full flex-col gap-2 p-4 outline-none sm:max-w-sm")} />
      </ToastPrimitive.Provider>
    </ToastContext.Provider>
  );
}

export function useToast(): ToastContextValue {
  const context = useContext(ToastContext);
  if (!context) throw new Error(TOAST_TEXTS.outsideProvider);
  return context;
}
