import type { ReactNode } from "react";

import { cn } from "@/lib/utils";

export type SidePaneWidth = "360px" | "400px" | "420px";

export interface TwoPaneLayoutProps {
  main: ReactNode;
  side: ReactNode;
  sidePosition?: "left" | "right";
  sideWidth?: SidePaneWidth;
  className?: string;
}

// Whole class names, so the style scanner sees every one of them.
const COLUMNS: Readonly<Record<"left" | "right", Readonly<Record<SidePaneWidth, string>>>> = {
  right: {
    "360px": "xl:grid-cols-[minmax(0,1fr)_360px]",
    "400px": "xl:grid-cols-[minmax(0,1fr)_400px]",
    "420px": "xl:grid-cols-[minmax(0,1fr)_420px]",
  },
  left: {
    "360px": "xl:grid-cols-[360px_minmax(0,1fr)]",
    "400px": "xl:grid-cols-[400px_minmax(0,1fr)]",
    "420px": "xl:grid-cols-[420px_minmax(0,1fr)]",
  },
};

/** One column on narrow screens, main and side pane side by side from the xl breakpoint. */
export function TwoPaneLayout({ main, side, sidePosition = "right", sideWidth = "360px", className }: TwoPaneLayoutProps) {
  const sideFirst = sidePosition === "left";
  return (
    <div className={cn("grid grid-cols-1 gap-6", COLUMNS[sidePosition][sideWidth], className)}>
      {sideFirst ? <aside className="min-w-0">{side}</aside> : null}
      <div className="min-w-0">{main}</div>
      {sideFirst ? null : <aside className="min-w-0">{side}</aside>}
    </div>
  );
}
