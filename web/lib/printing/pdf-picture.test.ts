import { inflateSync } from "node:zlib";

import { describe, expect, it } from "vitest";

import { deflate, deflateRgba, rgbaToRgb } from "./pdf-picture";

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
