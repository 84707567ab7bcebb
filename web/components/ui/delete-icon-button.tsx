import { Trash2 } from "lucide-react";

import { cn } from "@/lib/utils";

import { Button, type ButtonProps } from "./button";

const DELETE_TEXTS = { delete: "Delete" } as const;

export function DeleteIconButton({ label = DELETE_TEXTS.delete, className, ...props }: Omit<ButtonProps, "children"> & { label?: string }) {
  return (
    <Button
      variant="ghost"
      size="icon"
      aria-label={label}
      title={label}
      className={cn("text-red-600 hover:bg-red-50 hover:text-red-700 dark:text-red-400 dark:hover:bg-red-950", className)}
      {...props}
    >
      <Trash2 aria-hidden />
    </Button>
  );
}
