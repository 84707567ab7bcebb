import { describe, expect, it } from "vitest";

import { heldLinkTarget, saveAllowsLeave, stableSnapshot, type LinkClickFacts, type LinkFacts } from "./unsaved-changes";

const page = { origin: "https://app.example", pathname: "/shop/b/_/customers/", search: "?q=ra", hash: "" };
const plainClick: LinkClickFacts = { button: 0, metaKey: false, ctrlKey: false, shiftKey: false, altKey: false, defaultPrevented: false };

function link(rawHref: string, extra: Partial<LinkFacts> = {}): LinkFacts {
  return { rawHref, href: new URL(rawHref, `${page.origin}${page.pathname}${page.search}`).href, target: "", download: false, ignored: false, ...extra };
}

describe("heldLinkTarget", () => {
  it("holds a plain click on another page of the app", () => {
    expect(heldLinkTarget(plainClick, link("/dashboard/?tab=1#top"), page)).toBe("/dashboard/?tab=1#top");
    expect(heldLinkTarget(plainClick, link("/shop/b/_/customers/?q=ne"), page)).toBe("/shop/b/_/customers/?q=ne");
  });

  it.each([
    { case: "Ctrl held", click: { ...plainClick, ctrlKey: true }, link: link("/dashboard/") },
    { case: "Meta held", click: { ...plainClick, metaKey: true }, link: link("/dashboard/") },
    { case: "Shift held", click: { ...plainClick, shiftKey: true }, link: link("/dashboard/") },
    { case: "the middle button", click: { ...plainClick, button: 1 }, link: link("/dashboard/") },
    { case: "a click already handled", click: { ...plainClick, defaultPrevented: true }, link: link("/dashboard/") },
    { case: "a link marked data-unsaved-ignore", click: plainClick, link: link("/dashboard/", { ignored: true }) },
    { case: "a new tab", click: plainClick, link: link("/dashboard/", { target: "_blank" }) },
    { case: "a download", click: plainClick, link: link("/export.csv", { download: true }) },
    { case: "a fragment", click: plainClick, link: link("#totals") },
    { case: "mailto", click: plainClick, link: link("mailto:owner@testtraders.test") },
    { case: "tel", click: plainClick, link: link("tel:+919800000000") },
    { case: "another site", click: plainClick, link: link("https://elsewhere.example/") },
    { case: "the page itself", click: plainClick, link: link("/shop/b/_/customers/?q=ra") },
  ])("lets $case go", ({ click, link: clicked }) => {
    expect(heldLinkTarget(click, clicked, page)).toBeNull();
  });
});

describe("stableSnapshot", () => {
  it("compares form states regardless of the order their fields were set", () => {
    expect(stableSnapshot({ b: 1, a: { d: [1, { y: 2, x: 1 }], c: null } })).toBe(stableSnapshot({ a: { c: null, d: [1, { x: 1, y: 2 }] }, b: 1 }));
    expect(stableSnapshot({ a: 1 })).not.toBe(stableSnapshot({ a: 2 }));
    expect(stableSnapshot(undefined)).toBe("null");
  });
});

describe("saveAllowsLeave", () => {
  it.each([
    { result: false, leaves: false },
    { result: true, leaves: true },
    { result: undefined, leaves: true },
    { result: { id: "r1" }, leaves: true },
  ])("$result", ({ result, leaves }) => {
    expect(saveAllowsLeave(result)).toBe(leaves);
  });
});
