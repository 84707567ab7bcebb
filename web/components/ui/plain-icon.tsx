import type { LucideIcon } from "lucide-react";
import { createElement, type ReactElement } from "react";

type IconNode = ReadonlyArray<readonly [string, Record<string, string | number>]>;

/** An icon's drawing: its classes (its name and old names), its view box size and the SVG elements inside it. */
type IconDrawing = { classes: string; size: number; node: IconNode };

/** The drawing as the icon library hands it to its inner component. */
type GivenDrawing = { name?: unknown; aliases?: unknown; size?: unknown; node?: unknown };

/** What an icon component's render gives back: its inner component, handed the drawing. */
type IconRender = { render?: (props: object, ref: null) => { props?: { icon?: GivenDrawing } } | null };

const drawings = new WeakMap<LucideIcon, IconDrawing | null>();

/**
 * The drawing an icon component carries: its render hands it to the icon
 * library's inner component, so asking the render once (it only builds an
 * element) gives it without mounting anything. Null when the component has
 * another shape.
 */
export function iconDrawing(icon: LucideIcon): IconDrawing | null {
  const known = drawings.get(icon);
  if (known !== undefined) return known;
  let drawing: IconDrawing | null = null;
  try {
    const given = (icon as unknown as IconRender).render?.({}, null)?.props?.icon;
    if (given && typeof given.name === "string" && Array.isArray(given.node)) {
      const aliases = Array.isArray(given.aliases) ? given.aliases.filter((alias): alias is string => typeof alias === "string" && alias.trim() !== "") : [];
      const classes = ["lucide", `lucide-${given.name}`, ...aliases.map((alias) => `lucide-${alias}`)].join(" ");
      drawing = { classes, size: typeof given.size === "number" ? given.size : 24, node: given.node as IconNode };
    }
  } catch {
    drawing = null;
  }
  drawings.set(icon, drawing);
  return drawing;
}

/**
 * A decorative icon as plain SVG elements, the same markup the icon's own
 * component draws. Every page change in the desktop program is a new document
 * that mounts the frame afresh: an icon component is two components (with a
 * context read and its attribute building) per icon, and the frame draws some
 * thirty of them in every page's first render. An icon of another shape is
 * drawn by its own component.
 */
export function drawIcon(icon: LucideIcon, className?: string): ReactElement {
  const drawing = iconDrawing(icon);
  if (!drawing) return createElement(icon, { className, "aria-hidden": true });
  const box = drawing.size;
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={24}
      height={24}
      viewBox={`0 0 ${box} ${box}`}
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      className={className ? `${drawing.classes} ${className}` : drawing.classes}
      aria-hidden
    >
      {drawing.node.map(([tag, attributes]) => createElement(tag, attributes))}
    </svg>
  );
}
