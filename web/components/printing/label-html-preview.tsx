"use client";

// A printable label sheet shown whole on screen: the paper's full width
// scaled to the frame's width, so no side of the label is cut off.
import { useElementWidth } from "@/hooks/use-element-width";

import { cn } from "@/lib/utils";

const SCREEN_PX_PER_MM = 96 / 25.4;

export interface LabelHtmlPreviewProps {
  title: string;
  /** The sheet at real size (96 px per inch). */
  html: string;
  widthMm: number;
  heightMm: number;
  className?: string;
}

/**
 * The frame holds the sheet at its real size and is scaled as a whole, so a
 * resize changes only the scale: the sheet is never reloaded, and a scroll bar
 * that comes and goes with the frame's height cannot set off a reload loop.
 */
export function LabelHtmlPreview({ title, html, widthMm, heightMm, className }: LabelHtmlPreviewProps) {
  const [containerRef, containerWidth] = useElementWidth<HTMLDivElement>();

  const paperWidthPx = Math.ceil(Math.max(1, widthMm * SCREEN_PX_PER_MM));
  const paperHeightPx = Math.ceil(Math.max(1, heightMm * SCREEN_PX_PER_MM));
  const scale = containerWidth && containerWidth > 0 ? containerWidth / paperWidthPx : 0.5;
  return (
    <div
      ref={containerRef}
      className={cn("w-full overflow-hidden rounded border bg-white", className)}
      style={{ height: `${Math.ceil(paperHeightPx * scale)}px` }}
      data-testid="label-html-preview"
    >
      <iframe
        title={title}
        sandbox=""
        className="block border-0"
        style={{ width: `${paperWidthPx}px`, height: `${paperHeightPx}px`, transform: `scale(${scale})`, transformOrigin: "0 0" }}
        srcDoc={html}
      />
    </div>
  );
}
