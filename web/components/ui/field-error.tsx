import { cn } from "@/lib/utils";

/** The red line under a form saying what is wrong; nothing while all is well. */
export function FieldError({ text, className }: { text: string | null | undefined; className?: string }) {
  return text ? (
    <p role="alert" className={cn("text-sm text-red-700 dark:text-red-400", className)}>
      {text}
    </p>
  ) : null;
}
