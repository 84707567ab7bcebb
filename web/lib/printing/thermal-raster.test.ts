import { describe, expect, it } from "vitest";

import {
  THERMAL_RASTER_TEXTS,
  assertLayoutRasterInk,
  assertPreviewRasterInk,
  blankRaster,
  oneBitReceiptImage,
  padToBandHeight,
  thresholdImage,
  type RasterImage,
} from "./thermal-raster";

function onePixel(rgba: readonly [number, number, number, number]): RasterImage {
  return { width: 1, height: 1, data: Uint8ClampedArray.from(rgba) };
}

/** A 100 x 100 picture with `black` black pixels (the rest white). */
function withInk(black: number): RasterImage {
  const image = blankRaster(100, 100);
  for (let pixel = 0; pixel < black; pixel += 1) image.data.fill(0, pixel * 4, pixel * 4 + 3);
  return image;
}

describe("thresholdImage", () => {
  it.each([
    ["black", 0, [0, 0, 0, 255]],
    ["grey of luminance 234", 0, [234, 234, 234, 255]],
    ["grey of luminance 235", 255, [235, 235, 235, 255]],
    ["white", 255, [255, 255, 255, 255]],
    ["transparent black", 255, [0, 0, 0, 0]],
    ["black at alpha 15", 255, [0, 0, 0, 15]],
    ["black at alpha 16", 0, [0, 0, 0, 16]],
    ["pure red (luminance 76)", 0, [255, 0, 0, 255]],
    ["pale yellow (luminance 240)", 255, [255, 255, 180, 255]],
    ["green discount text #166534", 0, [0x16, 0x65, 0x34, 255]],
  ] as const)("%s prints %i", (_name, value, rgba) => {
    expect(Array.from(thresholdImage(onePixel(rgba)).data)).toEqual([value, value, value, 255]);
  });

  it("uses the given level", () => {
    expect(thresholdImage(onePixel([236, 236, 236, 255]), 240).data[0]).toBe(0);
  });
});

describe("padToBandHeight", () => {
  it("keeps a picture whose height is a multiple of 8", () => {
    const image = withInk(5);
    const eight = { ...image, height: 96, data: image.data.subarray(0, 100 * 96 * 4) };
    expect(padToBandHeight(eight)).toBe(eight);
  });

  it("adds opaque white rows below and keeps the rows above", () => {
    const black = blankRaster(3, 5);
    black.data.fill(0);
    for (let pixel = 0; pixel < 15; pixel += 1) black.data[pixel * 4 + 3] = 255;
    const padded = padToBandHeight(black);
    expect([padded.width, padded.height]).toEqual([3, 8]);
    expect(Array.from(padded.data.subarray(0, 15 * 4))).toEqual(Array.from(black.data));
    expect(padded.data.subarray(15 * 4).every((value) => value === 255)).toBe(true);
  });
});

describe("oneBitReceiptImage", () => {
  /** Grey, transparent and white pixels in turn. */
  function mixed(height: number): RasterImage {
    const image = blankRaster(4, height);
    for (let pixel = 0; pixel < 4 * height; pixel += 3) image.data.set([100, 100, 100, 255], pixel * 4);
    for (let pixel = 1; pixel < 4 * height; pixel += 3) image.data.set([0, 0, 0, 0], pixel * 4);
    return image;
  }

  it.each([
    ["whole bands, in place", 8, true, true],
    ["whole bands, copied", 8, false, false],
    ["a partial band, in place", 5, true, false],
  ])("%s: same pixels as threshold then pad (reuses the picture: %s)", (_name, height, inPlace, reused) => {
    const expected = padToBandHeight(thresholdImage(mixed(height)));
    const image = mixed(height);
    const oneBit = oneBitReceiptImage(image, undefined, { inPlace });
    expect(oneBit === image).toBe(reused);
    expect([oneBit.width, oneBit.height]).toEqual([expected.width, expected.height]);
    expect(Array.from(oneBit.data)).toEqual(Array.from(expected.data));
  });
});

describe("ink checks", () => {
  it.each([
    ["no ink", THERMAL_RASTER_TEXTS.previewBlank, 0],
    ["0.1 % ink", THERMAL_RASTER_TEXTS.previewBlank, 10],
    ["0.15 % ink", "accepted", 15],
    ["91.99 % ink", "accepted", 9199],
    ["92 % ink", THERMAL_RASTER_TEXTS.previewBlack, 9200],
  ])("a captured preview with %s: %s", (_name, text, black) => {
    const check = () => assertPreviewRasterInk(withInk(black));
    if (text !== "accepted") expect(check).toThrow(text);
    else expect(check).not.toThrow();
  });

  it("refuses a capture that is all transparent as blank", () => {
    const image = blankRaster(10, 10);
    image.data.fill(0);
    expect(() => assertPreviewRasterInk(image)).toThrow(THERMAL_RASTER_TEXTS.previewBlank);
  });

  it("refuses only a black slab from the layout renderer", () => {
    expect(() => assertLayoutRasterInk(withInk(9200))).toThrow(THERMAL_RASTER_TEXTS.layoutBlankOrBlack);
    expect(() => assertLayoutRasterInk(withInk(9199))).not.toThrow();
  });
});
