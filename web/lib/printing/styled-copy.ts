// The picture of an element drawn through an SVG image, as the capture
// library draws it, with one difference in how the copy inside the SVG gets
// its styles. The library copies each listed computed property onto each
// copied element one `setProperty` at a time; in WebKit every such write
// re-parses and rewrites the element's inline style, and for a bill (about a
// hundred elements, some 150 properties each) that was most of a print's
// capture. Here each element's declarations are written as one text in one
// assignment. What ends up in the copy is the same: the element's own inline
// declarations that the list does not name, then every listed property's
// computed value (font sizes lowered as the library lowers them), and the
// pseudo-elements, form values and canvases the library carries over.
// Anything this copy does not know (frames, video, slots, shadow roots, SVG
// `use` references, a node filter) is left to the library: `drawStyledCopy`
// then answers null.
//
// Loaded with the capture library, whose own steps it uses for the rest.
import { applyStyle } from "html-to-image/es/apply-style";
import { embedImages } from "html-to-image/es/embed-images";
import { embedWebFonts } from "html-to-image/es/embed-webfonts";
import type { Options } from "html-to-image/es/types";
import { checkCanvasDimensions, createImage, getPixelRatio, getStyleProperties, nodeToDataURL, uuid } from "html-to-image/es/util";

const UNSUPPORTED_SELECTOR = "iframe, video, slot, use";
const PSEUDOS = [":before", ":after"] as const;

/** Whether the copy here can stand for the library's: nothing in the element that only the library knows how to copy. */
function copyable(element: Element): boolean {
  if (element.matches(UNSUPPORTED_SELECTOR) || element.querySelector(UNSUPPORTED_SELECTOR)) return false;
  for (const node of [element, ...element.querySelectorAll("*")]) if (node.shadowRoot) return false;
  return true;
}

/**
 * A listed property's computed value as the library writes it: font sizes a
 * tenth of a pixel under their whole pixels, a path's shape from its own attribute.
 */
function copiedValue(name: string, style: CSSStyleDeclaration, copy: Element): string {
  const value = style.getPropertyValue(name);
  if (name === "font-size" && value.endsWith("px")) return `${Math.floor(parseFloat(value.slice(0, -2))) - 0.1}px`;
  if (name === "d" && copy.getAttribute("d")) return `path(${copy.getAttribute("d")})`;
  return value;
}

function declarations(style: CSSStyleDeclaration, properties: readonly string[], copy: Element): string {
  let text = "";
  for (const name of properties) {
    const value = copiedValue(name, style, copy);
    if (value === "") continue;
    const priority = style.getPropertyPriority(name);
    text += `${name}: ${value}${priority ? " !important" : ""}; `;
  }
  return text;
}

/** The copy's inline style: its own declarations the list leaves alone, then the listed computed values, written once. */
function copyStyle(original: Element, copy: Element, properties: readonly string[], listed: ReadonlySet<string>): void {
  const target = (copy as HTMLElement | SVGElement).style as CSSStyleDeclaration | undefined;
  if (!target) return;
  const source = window.getComputedStyle(original);
  if (source.cssText) {
    // A browser that serialises computed styles whole: the library copies that text.
    target.cssText = source.cssText;
    target.transformOrigin = source.transformOrigin;
    return;
  }
  let kept = "";
  for (let index = 0; index < target.length; index += 1) {
    const name = target.item(index);
    if (listed.has(name)) continue;
    const priority = target.getPropertyPriority(name);
    kept += `${name}: ${target.getPropertyValue(name)}${priority ? " !important" : ""}; `;
  }
  target.cssText = kept + declarations(source, properties, copy);
}

function copyPseudoElements(original: Element, copy: Element, properties: readonly string[]): void {
  // The library names the pseudo-element by a class it adds, which an SVG element's class cannot take that way.
  if (!(copy instanceof HTMLElement)) return;
  for (const pseudo of PSEUDOS) {
    const style = window.getComputedStyle(original, pseudo);
    const content = style.getPropertyValue("content");
    if (content === "" || content === "none") continue;
    const className = uuid();
    copy.className = `${copy.className} ${className}`;
    const text = style.cssText
      ? `${style.cssText} content: '${content.replace(/'|"/g, "")}';`
      : properties
          .map((name) => {
            const priority = style.getPropertyPriority(name);
            return `${name}: ${style.getPropertyValue(name)}${priority ? " !important" : ""};`;
          })
          .join(" ");
    const rule = document.createElement("style");
    rule.appendChild(document.createTextNode(`.${className}:${pseudo}{${text}}`));
    copy.appendChild(rule);
  }
}

function copyFormValue(original: Element, copy: Element): void {
  if (original instanceof HTMLTextAreaElement) copy.innerHTML = original.value;
  if (original instanceof HTMLInputElement) copy.setAttribute("value", original.value);
  if (original instanceof HTMLSelectElement) {
    const chosen = [...copy.children].find((child) => original.value === child.getAttribute("value"));
    chosen?.setAttribute("selected", "");
  }
}

/** A canvas as a picture of its pixels, or an empty canvas when it has none. */
function copyCanvas(canvas: HTMLCanvasElement): Element {
  const url = canvas.toDataURL();
  if (url === "data:,") return canvas.cloneNode(false) as Element;
  const image = document.createElement("img");
  image.crossOrigin = "anonymous";
  image.decoding = "async";
  image.src = url;
  return image;
}

function copyNode(node: Node, properties: readonly string[], listed: ReadonlySet<string>): Node {
  if (!(node instanceof Element)) return node.cloneNode(false);
  if (node instanceof HTMLCanvasElement) {
    const copy = copyCanvas(node);
    copyStyle(node, copy, properties, listed);
    copyPseudoElements(node, copy, properties);
    return copy;
  }
  // An SVG is copied whole; only its own element takes the computed styles.
  const isSvg = node.tagName.toUpperCase() === "SVG";
  const copy = node.cloneNode(isSvg) as Element;
  if (!isSvg) for (const child of node.childNodes) copy.appendChild(copyNode(child, properties, listed));
  copyStyle(node, copy, properties, listed);
  copyPseudoElements(node, copy, properties);
  copyFormValue(node, copy);
  return copy;
}

/** The copy of the element the SVG carries, or null when the element holds something only the library copies. */
export function styledCopy(element: HTMLElement, properties: readonly string[]): HTMLElement | null {
  if (!copyable(element)) return null;
  return copyNode(element, properties, new Set(properties)) as HTMLElement;
}

/**
 * The element drawn on a canvas as the library's `toCanvas` draws it, or null
 * when the element holds something only the library copies. The properties
 * copied are the library's own for the page: the first list any capture gave
 * it (every property the browser knows when that capture gave none).
 */
export async function drawStyledCopy(element: HTMLElement, options: Options & { width: number; height: number }): Promise<HTMLCanvasElement | null> {
  // A filter decides node by node what the library copies: that copy is the library's.
  if (options.filter) return null;
  const copy = styledCopy(element, getStyleProperties(options));
  if (!copy) return null;
  await embedWebFonts(copy, options);
  await embedImages(copy, options);
  applyStyle(copy, options);
  const picture = await createImage(await nodeToDataURL(copy, options.width, options.height));
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d");
  const ratio = options.pixelRatio || getPixelRatio();
  const width = options.canvasWidth || options.width;
  const height = options.canvasHeight || options.height;
  canvas.width = width * ratio;
  canvas.height = height * ratio;
  if (!options.skipAutoScale) checkCanvasDimensions(canvas);
  canvas.style.width = `${width}`;
  canvas.style.height = `${height}`;
  if (context && options.backgroundColor) {
    context.fillStyle = options.backgroundColor;
    context.fillRect(0, 0, canvas.width, canvas.height);
  }
  context?.drawImage(picture, 0, 0, canvas.width, canvas.height);
  return canvas;
}
