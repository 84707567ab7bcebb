import { afterEach, describe, expect, it } from "vitest";
import { labelDpi, mmToDots, setLabelDpi } from "@/lib/printing/label-dots";

afterEach(() => {
  setLabelDpi(203);
});

describe("label dot density", () => {
  it.each([
    [100, 150],
    [1000, 600],
    ["abc", 203],
    [null, 203],
    [Number.NaN, 203],
    [Number.POSITIVE_INFINITY, 203],
    ["300", 203],
    [300.4, 300],
    [299.5, 300],
    [150, 150],
    [600, 600],
  ])("setLabelDpi(%s) gives %s", (input, expected) => {
    expect(setLabelDpi(input)).toBe(expected);
    expect(labelDpi()).toBe(expected);
  });

  it.each([
    [203, 50, 400],
    [203, 102, 815],
    [203, 26, 208],
    [203, 1.5, 12],
    [300, 50, 591],
    [600, 8, 189],
  ])("at %s dpi, %s mm is %s dots", (dpi, mm, dots) => {
    setLabelDpi(dpi);
    expect(mmToDots(mm)).toBe(dots);
  });
});
