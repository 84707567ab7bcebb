import type { ReactNode } from "react";

import { cn } from "@/lib/utils";

/** The large panel under a scan field with the last scan's outcome: green when it went through, amber otherwise. */
export function ScanResultPanel({ tone, testId, children }: { tone: "success" | "warning"; testId: string; children: ReactNode }) {
  return (
    <section
      data-testid={testId}
      className={cn(
        "rounded-lg border p-4",
        tone === "success"
          ? "border-green-300 bg-green-50 text-green-950 dark:border-green-800 dark:bg-green-950 dark:text-green-50"
          : "border-amber-300 bg-amber-50 text-amber-950 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-50",
      )}
    >
      {children}
    </section>
  );
}
