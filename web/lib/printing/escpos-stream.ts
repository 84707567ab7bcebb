// The ESC/POS stream of a receipt: the one-bit picture as GS v 0 raster
// bands, behind a header that pins the printable area to the picture's width.
import ReceiptPrinterEncoder from "@point-of-sale/receipt-printer-encoder";

import { receiptColumns } from "./print-layout";
import type { ReceiptPrinterSettings } from "./printer-config";
import { type RasterImage } from "./thermal-raster";

/** ESC p 0: pulse pin 2 for 50 ms on, 500 ms off. */
const DRAWER_PULSE = [0x1b, 0x70, 0x00, 0x19, 0xfa] as const;
const BLANK_LINES_BEFORE_CUT = 2;

const STREAM_TEXTS = {
  wrongWidth: (width: number, widthDots: number) => `Receipt picture is ${width} dots wide, the printer needs ${widthDots}.`,
  commandsOutOfOrder: "Receipt stream could not be assembled: the printer commands are not in the expected order.",
} as const;
/** ESC a 1 ahead of the picture; after it, the line end the encoder puts after a picture and ESC a 0. */
const CENTRE = [0x1b, 0x61, 0x01] as const;
const PICTURE_END = [0x0a, 0x0d, 0x1b, 0x61, 0x00] as const;
/** Rows per GS v 0 command: some firmware reads only the low byte of the row count. */
const BAND_ROWS = 255;
/** A dot is black when its luminance on white paper is under this (the middle of the grey scale). */
const INK_BELOW = 128;

export type ReceiptStreamSettings = Partial<Pick<ReceiptPrinterSettings, "autoCut" | "openCashDrawer">>;

/**
 * GS W (print-area width = `widthDots`) then GS L 0 0 (no left margin) ahead
 * of `bytes`, so printers that keep a narrower area or a margin from an
 * earlier job neither clip nor shift the picture.
 */
export function withPrintAreaHeader(bytes: Uint8Array, widthDots: number): Uint8Array {
  const header = [0x1d, 0x57, widthDots & 0xff, (widthDots >> 8) & 0xff, 0x1d, 0x4c, 0x00, 0x00];
  const out = new Uint8Array(header.length + bytes.length);
  out.set(header, 0);
  out.set(bytes, header.length);
  return out;
}

/**
 * Opaque black and white as whole RGBA pixels in this machine's byte order,
 * signed as read through Int32Array (the engine keeps them small integers).
 */
const BLACK_WORD = new Int32Array(new Uint8ClampedArray([0, 0, 0, 255]).buffer)[0]!;
const WHITE_WORD = 0xffffffff | 0;

/**
 * Whether a pixel that is neither opaque black, opaque white nor fully
 * transparent prints black: laid on white paper (each channel rounded to a
 * byte, as a canvas stores it) and compared by luminance.
 */
function greyIsInk(data: Uint8ClampedArray, index: number, flattened: Uint8ClampedArray): boolean {
  const alpha = data[index + 3]!;
  const paper = (255 - alpha) * 255;
  flattened[0] = (alpha * data[index]! + paper) / 255;
  flattened[1] = (alpha * data[index + 1]! + paper) / 255;
  flattened[2] = (alpha * data[index + 2]! + paper) / 255;
  return flattened[0] * 0.299 + flattened[1] * 0.587 + flattened[2] * 0.114 < INK_BELOW;
}

/**
 * The picture as GS v 0 commands of up to 255 rows, one bit a dot (set =
 * black), the width and height made whole bytes and bands with white dots.
 * Blank paper and solid ink, nearly all of a receipt, are read a whole pixel
 * at a time.
 */
function rasterBands(image: RasterImage): Uint8Array[] {
  const { width, height, data } = image;
  const rowBytes = Math.ceil(width / 8);
  const paddedHeight = Math.ceil(height / 8) * 8;
  const words = data.byteOffset % 4 === 0 ? new Int32Array(data.buffer, data.byteOffset, width * height) : null;
  const flattened = new Uint8ClampedArray(3);
  const bands: Uint8Array[] = [];
  for (let start = 0; start < paddedHeight; start += BAND_ROWS) {
    const rows = Math.min(BAND_ROWS, paddedHeight - start);
    const band = new Uint8Array(8 + rowBytes * rows);
    band.set([0x1d, 0x76, 0x30, 0x00, rowBytes & 0xff, (rowBytes >> 8) & 0xff, rows & 0xff, (rows >> 8) & 0xff]);
    let out = 8;
    const lastRow = Math.min(start + rows, height);
    for (let y = start; y < lastRow; y += 1) {
      const rowStart = y * width;
      for (let x = 0; x < width; x += 8) {
        const dots = Math.min(8, width - x);
        let byte = 0;
        for (let bit = 0; bit < dots; bit += 1) {
          const pixel = rowStart + x + bit;
          let ink: boolean;
          if (words) {
            const word = words[pixel]!;
            ink = word === BLACK_WORD || (word !== WHITE_WORD && word !== 0 && greyIsInk(data, pixel * 4, flattened));
          } else {
            ink = greyIsInk(data, pixel * 4, flattened);
          }
          if (ink) byte |= 0x80 >> bit;
        }
        band[out] = byte;
        out += 1;
      }
    }
    // Rows below the picture stay zero: white.
    bands.push(band);
  }
  return bands;
}

/** Where the picture goes in the encoder's stream: just after the centring that follows initialisation. */
function pictureOffset(options: ConstructorParameters<typeof ReceiptPrinterEncoder>[0]): number {
  return new ReceiptPrinterEncoder(options).initialize().raw([...CENTRE]).encode().length;
}

/** `bands` inserted into `stream` at `offset`, which must fall between the centring and the picture's end. */
function spliced(stream: Uint8Array, offset: number, bands: readonly Uint8Array[]): Uint8Array {
  const around = [...CENTRE, ...PICTURE_END];
  const seam = stream.subarray(offset - CENTRE.length, offset + PICTURE_END.length);
  if (seam.length !== around.length || seam.some((value, index) => value !== around[index])) {
    throw new Error(STREAM_TEXTS.commandsOutOfOrder);
  }
  let length = stream.length;
  for (const band of bands) length += band.length;
  const out = new Uint8Array(length);
  out.set(stream.subarray(0, offset), 0);
  let at = offset;
  for (const band of bands) {
    out.set(band, at);
    at += band.length;
  }
  out.set(stream.subarray(offset), at);
  return out;
}

/**
 * The printer bytes of a thresholded receipt picture `widthDots` wide:
 * initialise, centre, the picture as raster bands, two blank lines, a
 * partial cut unless `autoCut` is false, all behind the print-area header;
 * the cash-drawer pulse, when asked for, comes after everything.
 */
export function encodeEscPosRaster(
  image: RasterImage,
  widthDots: number,
  paper: unknown,
  receiptSettings: ReceiptStreamSettings = {},
): Uint8Array {
  if (image.width !== widthDots) {
    throw new Error(STREAM_TEXTS.wrongWidth(image.width, widthDots));
  }
  const options = { language: "esc-pos", columns: receiptColumns(paper), imageMode: "raster" } as const;
  const encoder = new ReceiptPrinterEncoder(options);
  encoder.initialize().raw([...CENTRE]).raw([...PICTURE_END]).newline(BLANK_LINES_BEFORE_CUT);
  if (receiptSettings.autoCut !== false) encoder.cut("partial");
  // The encoder writes the commands around the picture; the bands, packed
  // above, go in right after the centring. (Its own image path flattens,
  // thresholds and packs dot by dot, and even raw bytes pass through it one
  // array element at a time: either costs many times the packing.)
  const picture = rasterBands(image);
  const stream = withPrintAreaHeader(spliced(encoder.encode(), pictureOffset(options), picture), widthDots);
  if (receiptSettings.openCashDrawer !== true) return stream;
  const out = new Uint8Array(stream.length + DRAWER_PULSE.length);
  out.set(stream, 0);
  out.set(DRAWER_PULSE, stream.length);
  return out;
}
