"use client";

import { AlertTriangle, Barcode, Bell, BookOpen, CalendarClock, PackageMinus, Wallet, Receipt, type LucideIcon } from "lucide-react";

import { notificationKind, type NotificationColour } from "@/lib/frame/notifications";

export const NOTIFICATION_KIND_STYLES: Readonly<Record<NotificationColour, { text: string; border: string; icon: string }>> = {
  amber: {
    text: "text-amber-700 dark:text-amber-400",
    border: "border-amber-300 dark:border-amber-800",
    icon: "bg-amber-100 text-amber-700 dark:bg-amber-950 dark:text-amber-300",
  },
  emerald: {
    text: "text-emerald-700 dark:text-emerald-400",
    border: "border-emerald-300 dark:border-emerald-800",
    icon: "bg-emerald-100 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300",
  },
  orange: {
    text: "text-orange-700 dark:text-orange-400",
    border: "border-orange-300 dark:border-orange-800",
    icon: "bg-orange-100 text-orange-700 dark:bg-orange-950 dark:text-orange-300",
  },
  violet: {
    text: "text-violet-700 dark:text-violet-400",
    border: "border-violet-300 dark:border-violet-800",
    icon: "bg-violet-100 text-violet-700 dark:bg-violet-950 dark:text-violet-300",
  },
  neutral: {
    text: "text-neutral-600 dark:text-neutral-400",
    border: "border-neutral-200 dark:border-neutral-800",
    icon: "bg-neutral-100 text-neutral-700 dark:bg-neutral-800 dark:text-neutral-300",
  },
};

const TYPE_ICONS: Readonly<Record<string, LucideIcon>> = {
  "shop.inventory.low_stock": PackageMinus,
  "shop.inventory.expiring": CalendarClock,
  "shop.inventory.no_barcode": Barcode,
};

const KIND_ICONS = { inventory: AlertTriangle, payment: Wallet, expense: Receipt, books: BookOpen, general: Bell } as const;

export function notificationIcon(type: string): LucideIcon {
  return TYPE_ICONS[type] ?? KIND_ICONS[notificationKind(type)];
}
