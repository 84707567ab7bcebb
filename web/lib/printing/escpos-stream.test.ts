import ReceiptPrinterEncoder from "@point-of-sale/receipt-printer-encoder";
import { describe, expect, it } from "vitest";

import { blackDotsOf, decodeRasterStream, firstDifference, hex } from "@/tests/support/escpos-raster";

import { encodeEscPosRaster, withPrintAreaHeader } from "./escpos-stream";
import { receiptColumns } from "./print-layout";
import { blankRaster, oneBitReceiptImage, type RasterImage } from "./thermal-raster";

/** A one-bit picture from rows of "#" (black) and "." (white). */
function picture(rows: readonly string[]): RasterImage {
  const image = blankRaster(rows[0]!.length, rows.length);
  rows.forEach((row, y) => {
    [...row].forEach((cell, x) => {
      if (cell === "#") image.data.fill(0, (y * image.width + x) * 4, (y * image.width + x) * 4 + 3);
    });
  });
  return image;
}

/** A picture with a pseudo-random pattern of black and white (fixed seed). */
function noise(width: number, height: number): RasterImage {
  const image = blankRaster(width, height);
  let seed = 7;
  for (let pixel = 0; pixel < width * height; pixel += 1) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    if (seed % 3 === 0) image.data.fill(0, pixel * 4, pixel * 4 + 3);
  }
  return image;
}

/** Any RGBA: grey, coloured and translucent pixels among blank paper and solid ink (fixed seed). */
function anyPixels(width: number, height: number): RasterImage {
  const image = blankRaster(width, height);
  let seed = 5;
  for (let index = 0; index < image.data.length; index += 1) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    if (index % 4 === 0 && seed % 4 !== 0) {
      // Three pixels in four are paper, ink or clear; the rest keep random channels.
      const kind = seed % 3;
      image.data.set(kind === 0 ? [255, 255, 255, 255] : kind === 1 ? [0, 0, 0, 255] : [0, 0, 0, 0], index);
      index += 3;
      continue;
    }
    image.data[index] = (seed >> 8) & 0xff;
  }
  return image;
}

/** The stream as the encoder's own image path makes it (flatten on white, threshold at 128, pack), for comparison. */
function encoderImageStream(image: RasterImage, paper: string): Uint8Array {
  const encoder = new ReceiptPrinterEncoder({ language: "esc-pos", columns: receiptColumns(paper), imageMode: "raster" });
  const pixels = { width: image.width, height: image.height, data: image.data.slice() };
  encoder.initialize().align("center").image(pixels, image.width, image.height, "threshold", 128).newline(2).cut("partial");
  return withPrintAreaHeader(encoder.encode(), image.width);
}

const HEADER_58 = "1d 57 80 01 1d 4c 00 00";
const HEADER_80 = "1d 57 30 02 1d 4c 00 00";
const CUT = [0x1d, 0x56, 0x01];
const DRAWER_PULSE = [0x1b, 0x70, 0x00, 0x19, 0xfa];

function contains(bytes: Uint8Array, pattern: readonly number[]): boolean {
  for (let offset = 0; offset + pattern.length <= bytes.length; offset += 1) {
    if (pattern.every((value, index) => bytes[offset + index] === value)) return true;
  }
  return false;
}

describe("encodeEscPosRaster", () => {
  it("turns a small one-bit picture into the expected stream, byte for byte", () => {
    const image = picture(["#.......#......#", "........########", ".#.#.#.#........"]);
    const stream = encodeEscPosRaster(image, 16, "58mm", { autoCut: true });
    expect(hex(stream)).toBe(
      [
        "1d 57 10 00 1d 4c 00 00", // print area 16 dots, no left margin
        "1b 40 1c 2e 1b 4d 00", // initialise (and the encoder's single-byte mode and font A)
        "1b 61 01", // centre
        "1d 76 30 00 02 00 08 00", // GS v 0: 2 bytes a row, 8 rows (3 padded to 8)
        "80 81 00 ff 55 00 00 00 00 00 00 00 00 00 00 00",
        "0a 0d 1b 61 00 0a 0d 0a 0d", // end of the picture, back to the left, two blank lines
        "1d 56 01 0a 0d", // partial cut
      ].join(" "),
    );
  });

  it.each([
    ["58mm", 384, HEADER_58, 48],
    ["80mm", 560, HEADER_80, 70],
  ])("on %s paper sets a %i-dot print area and sends rows of %s", (paper, width, header, rowBytes) => {
    const stream = encodeEscPosRaster(noise(width, 40), width, paper);
    expect(hex(stream.subarray(0, 8))).toBe(header);
    expect(decodeRasterStream(stream).bandWidthBytes).toEqual([rowBytes]);
    expect(hex(withPrintAreaHeader(new Uint8Array([0xaa]), width))).toBe(`${header} aa`);
  });

  it.each([
    [{}, true, false],
    [{ autoCut: true, openCashDrawer: false }, true, false],
    [{ autoCut: false }, false, false],
    [{ autoCut: true, openCashDrawer: true }, true, true],
    [{ autoCut: false, openCashDrawer: true }, false, true],
  ])("with %j cuts: %s, opens the drawer last: %s", (settings, cut, drawer) => {
    const stream = encodeEscPosRaster(noise(384, 16), 384, "58mm", settings);
    const { end } = decodeRasterStream(stream);
    // Only the bytes after the picture can be commands; picture data may hold any byte.
    const tail = stream.subarray(end);
    expect(contains(tail, CUT)).toBe(cut);
    expect(hex(stream.subarray(stream.length - DRAWER_PULSE.length)) === hex(DRAWER_PULSE)).toBe(drawer);
    expect(contains(tail, DRAWER_PULSE)).toBe(drawer);
  });

  it("sends a 1,001-row picture as 1,008 rows, the added rows white", () => {
    const image = oneBitReceiptImage(noise(384, 1001));
    expect(image.height).toBe(1008);
    const decoded = decodeRasterStream(encodeEscPosRaster(image, 384, "58mm"));
    expect(decoded.height).toBe(1008);
    expect(decoded.black.subarray(384 * 1001).includes(1)).toBe(false);
  });

  it("gives back the thresholded picture dot for dot across the encoder's bands", () => {
    const image = oneBitReceiptImage(noise(560, 700));
    const decoded = decodeRasterStream(encodeEscPosRaster(image, 560, "80mm"));
    expect(decoded.bandWidthBytes.length).toBeGreaterThan(1);
    expect([decoded.width, decoded.height]).toEqual([560, 704]);
    const black = blackDotsOf(image.data, image.width, image.height);
    expect(black.includes(1)).toBe(true);
    expect(firstDifference(decoded.black, black)).toBe(-1);
  });

  it.each([
    ["58mm", 21, 300, 0],
    ["80mm", 560, 523, 0],
    ["58mm", 384, 40, 1],
  ])("on %s paper packs a %i x %i picture of any pixels (at byte offset %i) exactly as the encoder's own image path", (paper, width, height, offset) => {
    const pixels = anyPixels(width, height);
    // Pixels not on a 4-byte boundary cannot be read as whole words.
    const data = new Uint8ClampedArray(new ArrayBuffer(pixels.data.length + offset), offset, pixels.data.length);
    data.set(pixels.data);
    const image = { width, height, data };
    const expected = encoderImageStream(image, paper);
    const stream = encodeEscPosRaster(image, width, paper);
    expect(decodeRasterStream(stream).bandWidthBytes.length).toBe(Math.ceil(Math.ceil(height / 8) * 8 / 255));
    expect(firstDifference(stream, expected)).toBe(-1);
    expect(stream.length).toBe(expected.length);
  });

  it("refuses a picture that is not as wide as the print head", () => {
    expect(() => encodeEscPosRaster(noise(560, 8), 384, "58mm")).toThrow(/560 dots wide, the printer needs 384/);
  });
});
