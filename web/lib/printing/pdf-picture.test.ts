import { inflateSync } from "node:zlib";

import { describe, expect, it } from "vitest";

import { deflate, deflateRgba, rgbaToGray, rgbaToRgb } from "./pdf-picture";

/** `pixels` RGBA pixels of varied colour and alpha, at `offset` bytes into their buffer. */
function rgbaAt(offset: number, pixels: number): Uint8Array {
  const buffer = new Uint8Array(offset + pixels * 4);
  for (let index = 0; index < pixels * 4; index += 1) buffer[offset + index] = (index * 37 + 11) % 256;
  return buffer.subarray(offset);
}

describe("rgbaToRgb", () => {
  it.each([
    ["aligned", 0],
    ["unaligned", 1],
  ])("drops each pixel's alpha and keeps its colour in order (%s pixels)", (_name, offset) => {
    const rgba = rgbaAt(offset, 5);
    const expected = [...rgba].filter((_value, index) => index % 4 !== 3);
    expect([...rgbaToRgb(rgba)]).toEqual(expected);
  });
});

describe("rgbaToGray", () => {
  /** RGBA pixels of the given colours (alpha 255), at `offset` bytes into their buffer. */
  function pixelsAt(offset: number, colours: readonly (readonly [number, number, number])[]): Uint8Array {
    const buffer = new Uint8Array(offset + colours.length * 4);
    colours.forEach((colour, pixel) => buffer.set([...colour, 255], offset + pixel * 4));
    return buffer.subarray(offset);
  }

  it.each([
    ["aligned", 0],
    ["unaligned", 1],
  ])("gives each grey pixel's level in order, and nothing once one pixel has a colour (%s pixels)", (_name, offset) => {
    const greys: [number, number, number][] = [[0, 0, 0], [128, 128, 128], [255, 255, 255], [7, 7, 7]];
    expect([...(rgbaToGray(pixelsAt(offset, greys)) ?? [])]).toEqual([0, 128, 255, 7]);
    for (const colour of [[1, 0, 0], [0, 1, 0], [0, 0, 1]] as const) {
      expect(rgbaToGray(pixelsAt(offset, [...greys, colour, [9, 9, 9]]))).toBeNull();
    }
  });

  it("keeps the colours of a picture that has any", async () => {
    const picture = await deflateRgba(rgbaAt(0, 6), 3, 2);
    expect(picture.colourSpace).toBe("DeviceRGB");
    expect(new Uint8Array(inflateSync(picture.data))).toEqual(rgbaToRgb(rgbaAt(0, 6)));
  });
});

describe("deflate", () => {
  it.each([
    ["nothing", new Uint8Array(0)],
    ["a white page's rows", new Uint8Array(300_000).fill(255)],
    ["varied bytes", rgbaAt(0, 50_000)],
  ])("is one zlib stream of %s", async (_name, bytes) => {
    expect(new Uint8Array(inflateSync(await deflate(bytes)))).toEqual(bytes);
  });

  it("refuses pixels that do not fill the picture's size", async () => {
    await expect(deflateRgba(new Uint8Array(4 * 6), 2, 2)).rejects.toThrow("Picture of 2 x 2 has 24 bytes of pixels");
  });
});
