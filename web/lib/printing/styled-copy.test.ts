// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { styledCopy } from "./styled-copy";

const PROPERTIES = ["display", "color", "font-size", "margin-top"];

function mounted(html: string): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = html;
  document.body.replaceChildren(host);
  return host.firstElementChild as HTMLElement;
}

describe("styledCopy", () => {
  it("writes each element's listed computed values after its own unlisted declarations, font sizes lowered as the capture library lowers them", () => {
    const element = mounted(
      '<section style="--accent: red; color: rgb(1, 2, 3); font-size: 12.6px; letter-spacing: 1px"><p style="margin-top: 4px">Total</p></section>',
    );
    const copy = styledCopy(element, PROPERTIES);
    expect(copy).not.toBe(element);
    expect(copy?.style.getPropertyValue("--accent").trim()).toBe("red");
    expect(copy?.style.getPropertyValue("letter-spacing")).toBe("1px");
    expect(copy?.style.getPropertyValue("color")).toBe(getComputedStyle(element).getPropertyValue("color"));
    expect(copy?.style.getPropertyValue("font-size")).toBe("11.9px");
    expect(copy?.style.getPropertyValue("display")).toBe("block");
    const line = copy?.querySelector("p");
    expect(line?.firstChild?.textContent).toBe("Total");
    expect(line?.style.getPropertyValue("margin-top")).toBe("4px");
    // The element itself is left as it was.
    expect(element.style.getPropertyValue("font-size")).toBe("12.6px");
  });

  it("copies an SVG whole and carries form values over", () => {
    const element = mounted('<div><svg><rect width="4" height="2"></rect></svg><input value="a"><textarea></textarea></div>');
    const input = element.querySelector("input") as HTMLInputElement;
    input.value = "typed";
    (element.querySelector("textarea") as HTMLTextAreaElement).value = "note";
    const copy = styledCopy(element, PROPERTIES);
    expect(copy?.querySelector("svg rect")?.getAttribute("width")).toBe("4");
    expect(copy?.querySelector("input")?.getAttribute("value")).toBe("typed");
    expect(copy?.querySelector("textarea")?.innerHTML).toBe("note");
  });

  it.each([
    ["a frame", "<div><iframe></iframe></div>"],
    ["a video", "<div><video></video></div>"],
    ["an SVG reference", '<div><svg><use href="#code"></use></svg></div>'],
  ])("leaves an element holding %s to the capture library", (_name, html) => {
    expect(styledCopy(mounted(html), PROPERTIES)).toBeNull();
  });
});
