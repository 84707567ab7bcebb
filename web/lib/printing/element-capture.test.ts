// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { previewCodesDrawn } from "./element-capture";

function preview(html: string): HTMLElement {
  const element = document.createElement("div");
  element.innerHTML = html;
  return element;
}

describe("previewCodesDrawn", () => {
  it.each([
    ["no barcode block", "<p>Total</p>", true],
    ["the placeholder before the code mounts", '<div data-receipt-barcode=""><div aria-hidden="true"></div></div>', false],
    ["an SVG not drawn yet", '<div data-receipt-barcode=""><div><svg></svg></div></div>', false],
    ["a drawn code", '<div data-receipt-barcode=""><div><svg><rect></rect></svg></div></div>', true],
    ["a code that could not be drawn (hidden)", '<div data-receipt-barcode=""><div style="display: none"><svg></svg></div></div>', true],
    [
      "one drawn code and one pending",
      '<div data-receipt-barcode=""><div><svg><rect></rect></svg></div></div><div data-receipt-barcode=""><div><svg></svg></div></div>',
      false,
    ],
  ])("%s: %s", (_name, html, drawn) => {
    expect(previewCodesDrawn(preview(html))).toBe(drawn);
  });
});
