// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { embedPictures, styledCopy, svgDataUrl } from "./capture-svg";

function mount(html: string, css = ""): HTMLElement {
  const sheet = document.createElement("style");
  sheet.textContent = css;
  document.head.appendChild(sheet);
  const element = document.createElement("div");
  element.innerHTML = html;
  document.body.appendChild(element);
  return element;
}

afterEach(() => {
  document.head.innerHTML = "";
  document.body.innerHTML = "";
  vi.unstubAllGlobals();
});

describe("styledCopy", () => {
  it("carries each element's computed style inline, fonts a hair under their whole pixels", () => {
    const element = mount('<p class="total">Total <b>₹100</b></p>', ".total { color: rgb(255, 0, 0); font-size: 13.6px; }");
    const copy = styledCopy(element, ["color", "font-size"]);
    const total = copy.querySelector<HTMLElement>(".total")!;
    expect(total.style.getPropertyValue("color")).toBe("rgb(255, 0, 0)");
    expect(total.style.getPropertyValue("font-size")).toBe("12.9px");
    // The bold text inherits the colour and says so itself: the picture has no stylesheet.
    expect(total.querySelector("b")!.style.getPropertyValue("color")).toBe("rgb(255, 0, 0)");
    expect([total.firstChild?.textContent, total.querySelector("b")!.firstChild?.textContent]).toEqual(["Total ", "₹100"]);
  });

  it("leaves scripts out, keeps form values and copies drawings whole", () => {
    const element = mount('<script>1</script><input value="a"><svg><rect width="4" height="4"></rect></svg>');
    element.querySelector("input")!.value = "typed";
    const copy = styledCopy(element, ["display"]);
    expect(copy.querySelector("script")).toBeNull();
    expect(copy.querySelector("input")!.getAttribute("value")).toBe("typed");
    expect(copy.querySelector("svg rect")?.getAttribute("width")).toBe("4");
    expect(element.isConnected && copy.isConnected).toBe(false);
  });
});

describe("embedPictures", () => {
  it("turns a picture's address into its data, once per address, and leaves one that cannot be read", async () => {
    const fetched: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        fetched.push(url);
        // The page's own Blob, which its FileReader reads.
        return url.endsWith("logo.png") ? { ok: true, blob: async () => new Blob(["png"], { type: "image/png" }) } : { ok: false, status: 404 };
      }),
    );
    const copy = mount('<img src="/logo.png"><img src="/logo.png"><img src="/gone.png"><img src="data:image/png;base64,AA==">');
    await embedPictures(copy);
    const sources = [...copy.querySelectorAll("img")].map((image) => image.getAttribute("src"));
    expect(sources).toEqual(["data:image/png;base64,cG5n", "data:image/png;base64,cG5n", "/gone.png", "data:image/png;base64,AA=="]);
    expect(fetched.filter((url) => url.endsWith("logo.png"))).toHaveLength(1);
  });
});

describe("svgDataUrl", () => {
  it("is an SVG of the given size holding the copy, with the fonts' rules inside it", () => {
    const copy = document.createElement("div");
    copy.textContent = "Bill & total";
    const url = svgDataUrl(copy, 300, 400, "@font-face{font-family:x}");
    expect(url.startsWith("data:image/svg+xml;charset=utf-8,")).toBe(true);
    const svg = new DOMParser().parseFromString(decodeURIComponent(url.slice(url.indexOf(",") + 1)), "image/svg+xml").documentElement;
    expect([svg.getAttribute("width"), svg.getAttribute("height"), svg.getAttribute("viewBox")]).toEqual(["300", "400", "0 0 300 400"]);
    const held = svg.querySelector("foreignObject > div")!;
    expect(held.firstElementChild?.textContent).toBe("@font-face{font-family:x}");
    expect(held.textContent).toContain("Bill & total");
  });
});
