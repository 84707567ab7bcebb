// The picture of a page element as an SVG document: a copy of the element in
// which every element carries its computed style inline, in a foreignObject.
// Each copied element gets its style as one declaration text, parsed once:
// setting the properties one at a time (as the capture library does) parsed
// the copy's style and invalidated it a hundred and more times per element,
// most of the time a bill's capture took.

const SVG_NS = "http://www.w3.org/2000/svg";
const PSEUDO_ELEMENTS = [":before", ":after"] as const;

/** A copy's inline style: `properties` of the computed `style`, the empty ones left out. */
function declarations(style: CSSStyleDeclaration, properties: readonly string[]): string {
  let text = "";
  for (const name of properties) {
    let value = style.getPropertyValue(name);
    if (value === "") continue;
    // A font a hair under its whole pixels (as the capture library draws it),
    // so that a line just fitting on screen never wraps in the picture.
    if (name === "font-size" && value.endsWith("px")) value = `${Math.floor(Number.parseFloat(value)) - 0.1}px`;
    text += `${name}: ${value}; `;
  }
  return text;
}

interface CopyState {
  properties: readonly string[];
  pseudoCount: number;
}

/** Generated content (::before, ::after) as a rule of the copy's own, on a class made for it. */
function copyPseudoElements(source: Element, copy: Element, state: CopyState): void {
  for (const pseudo of PSEUDO_ELEMENTS) {
    const style = getComputedStyle(source, pseudo);
    const content = style.getPropertyValue("content");
    if (content === "" || content === "none") continue;
    state.pseudoCount += 1;
    const name = `capture-pseudo-${state.pseudoCount}`;
    copy.classList.add(name);
    const rule = document.createElement("style");
    rule.textContent = `.${name}:${pseudo}{${declarations(style, state.properties)}}`;
    copy.appendChild(rule);
  }
}

function copyFormValue(source: Element, copy: Element): void {
  if (source instanceof HTMLTextAreaElement) copy.textContent = source.value;
  else if (source instanceof HTMLInputElement) copy.setAttribute("value", source.value);
  else if (source instanceof HTMLSelectElement) {
    for (const option of copy.querySelectorAll("option")) {
      if (option.getAttribute("value") === source.value) option.setAttribute("selected", "");
    }
  }
}

function copyNode(source: Node, state: CopyState): Node | null {
  if (!(source instanceof Element)) return source.cloneNode(false);
  if (source instanceof HTMLScriptElement) return null;
  let copy: Element;
  if (source instanceof HTMLCanvasElement) {
    // A canvas's drawing is not part of its markup: it travels as a picture.
    const picture = document.createElement("img");
    picture.src = source.toDataURL();
    copy = picture;
  } else if (source instanceof SVGSVGElement) {
    // A drawing is copied whole: its own attributes draw it.
    copy = source.cloneNode(true) as Element;
  } else {
    copy = source.cloneNode(false) as Element;
    for (let child = source.firstChild; child; child = child.nextSibling) {
      const copied = copyNode(child, state);
      if (copied) copy.appendChild(copied);
    }
  }
  copy.setAttribute("style", declarations(getComputedStyle(source), state.properties));
  copyPseudoElements(source, copy, state);
  copyFormValue(source, copy);
  return copy;
}

/** `element` and what it holds, each element styled inline with `properties` of its computed style. */
export function styledCopy(element: HTMLElement, properties: readonly string[]): HTMLElement {
  return copyNode(element, { properties, pseudoCount: 0 }) as HTMLElement;
}

// Pictures by address as data URLs, for the life of the page: the same logo
// is read once, however many bills carry it.
const pictureData = new Map<string, Promise<string | null>>();

function dataUrlOf(url: string): Promise<string | null> {
  let data = pictureData.get(url);
  if (!data) {
    data = fetch(url)
      .then((response) => (response.ok ? response.blob() : Promise.reject(new Error(String(response.status)))))
      .then(
        (blob) =>
          new Promise<string | null>((resolve) => {
            const reader = new FileReader();
            reader.onloadend = () => resolve(typeof reader.result === "string" ? reader.result : null);
            reader.readAsDataURL(blob);
          }),
      )
      .catch(() => {
        // Not kept: a picture that could not be read is asked for again next time.
        pictureData.delete(url);
        return null;
      });
    pictureData.set(url, data);
  }
  return data;
}

const CSS_URL = /url\((["']?)(?!data:)([^"')]+)\1\)/g;

/**
 * The copy's pictures (images and background images) as data URLs: a picture
 * drawn from an SVG may not load anything from elsewhere. A picture that
 * cannot be read is left as it is (and does not show), as on a broken page.
 */
export async function embedPictures(copy: HTMLElement): Promise<void> {
  const work: Array<Promise<void>> = [];
  for (const image of copy.querySelectorAll("img")) {
    const source = image.getAttribute("src") ?? "";
    if (source === "" || source.startsWith("data:")) continue;
    image.removeAttribute("srcset");
    work.push(
      dataUrlOf(image.src).then((data) => {
        if (data) image.src = data;
      }),
    );
  }
  for (const element of [copy, ...copy.querySelectorAll<HTMLElement>("[style*='url(']")]) {
    const background = element.style.getPropertyValue("background-image");
    const urls = [...background.matchAll(CSS_URL)].map((match) => match[2]!);
    if (urls.length === 0) continue;
    work.push(
      Promise.all(urls.map(async (url) => [url, await dataUrlOf(new URL(url, document.baseURI).href)] as const)).then((found) => {
        let embedded = background;
        for (const [url, data] of found) if (data) embedded = embedded.split(url).join(data);
        element.style.setProperty("background-image", embedded);
      }),
    );
  }
  await Promise.all(work);
}

/** The copy as an SVG picture of `width` x `height` CSS pixels, as a data URL; `css` (web fonts) goes inside it. */
export function svgDataUrl(copy: HTMLElement, width: number, height: number, css: string): string {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("width", `${width}`);
  svg.setAttribute("height", `${height}`);
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  const object = document.createElementNS(SVG_NS, "foreignObject");
  for (const [name, value] of [
    ["width", "100%"],
    ["height", "100%"],
    ["x", "0"],
    ["y", "0"],
  ] as const) {
    object.setAttribute(name, value);
  }
  if (css !== "") {
    const sheet = document.createElement("style");
    sheet.textContent = css;
    copy.insertBefore(sheet, copy.firstChild);
  }
  object.appendChild(copy);
  svg.appendChild(object);
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(new XMLSerializer().serializeToString(svg))}`;
}
