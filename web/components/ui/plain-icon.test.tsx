import { Bell, ChevronsLeft, LayoutDashboard, Loader2, Search, Settings, type LucideIcon } from "lucide-react";
import { forwardRef } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import { drawIcon, iconDrawing } from "./plain-icon";

describe("drawIcon", () => {
  it.each([
    ["Bell", Bell, "size-4 shrink-0"],
    ["ChevronsLeft", ChevronsLeft, "size-4"],
    ["LayoutDashboard (rects)", LayoutDashboard, "size-4 shrink-0"],
    ["Search (circle)", Search, undefined],
    ["Settings", Settings, "size-5 text-red-600"],
    ["Loader2 (an alias)", Loader2, "animate-spin"],
  ])("draws %s as the icon's own component does", (_name, Icon, className) => {
    expect(renderToStaticMarkup(drawIcon(Icon, className))).toBe(renderToStaticMarkup(<Icon className={className} aria-hidden />));
  });

  it("draws an icon of another shape with its own component", () => {
    const Plain = forwardRef<SVGSVGElement, { className?: string }>(function Plain({ className }, ref) {
      return <svg ref={ref} className={className} data-plain="" />;
    }) as unknown as LucideIcon;
    expect(iconDrawing(Plain)).toBeNull();
    expect(renderToStaticMarkup(drawIcon(Plain, "size-4"))).toBe('<svg class="size-4" data-plain=""></svg>');
  });
});
