"use client";

// A printable label sheet shown whole on screen: the paper's full width
// scaled to the frame's width, so no side of the label is cut off.
import { useEffect, useRef, useState } from "react";

const SCREEN_PX_PER_MM = 96 / 25.4;

export interface LabelHtmlPreviewProps {
  title: string;
  /** The sheet at a zoom (1 = real size at 96 px per inch). */
  render: (zoom: number) => string;
  widthMm: number;
  heightMm: number;
  className?: string;
}

export function LabelHtmlPreview({ title, render, widthMm, heightMm, className }: LabelHtmlPreviewProps) {
  const containerRef = useRef<HTMLDivElement>(null);
  const [containerWidth, setContainerWidth] = useState<number | null>(null);

  useEffect(() => {
    const element = containerRef.current;
    if (!element) return;
    const measure = () => setContainerWidth(element.clientWidth);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const paperPx = Math.max(1, widthMm * SCREEN_PX_PER_MM);
  // Two pixels spare for the frame's border.
  const zoom = containerWidth && containerWidth > 2 ? (containerWidth - 2) / paperPx : 0.5;
  const height = Math.ceil(heightMm * SCREEN_PX_PER_MM * zoom) + 2;
  return (
    <div ref={containerRef} className={className} data-testid="label-html-preview">
      <iframe title={title} sandbox="" className="block w-full rounded border bg-white" style={{ height: `${height}px` }} srcDoc={render(zoom)} />
    </div>
  );
}
