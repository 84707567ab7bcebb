import { describe, expect, it } from "vitest";

import { escapeHtml } from "@/lib/printing/html-text";

describe("escapeHtml", () => {
  it.each([
    ["Sharma & Sons", "Sharma &amp; Sons"],
    ['<img src=x onerror="alert(1)">', "&lt;img src=x onerror=&quot;alert(1)&quot;&gt;"],
    ["O'Brien", "O&#39;Brien"],
    ["&amp;", "&amp;amp;"],
    [12.5, "12.5"],
    [null, ""],
    [undefined, ""],
    [{ toString: () => "<b>" }, ""],
  ])("%j prints as %j", (input, expected) => {
    expect(escapeHtml(input)).toBe(expected);
  });
});
