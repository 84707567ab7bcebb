// The ESC/POS stream of a receipt: the one-bit picture as GS v 0 raster
// bands, behind a header that pins the printable area to the picture's width.
import ReceiptPrinterEncoder from "@point-of-sale/receipt-printer-encoder";

import { receiptColumns } from "./print-layout";
import type { ReceiptPrinterSettings } from "./printer-config";
import { padToBandHeight, type RasterImage } from "./thermal-raster";

/** ESC p 0: pulse pin 2 for 50 ms on, 500 ms off. */
const DRAWER_PULSE = [0x1b, 0x70, 0x00, 0x19, 0xfa] as const;
const BLANK_LINES_BEFORE_CUT = 2;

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

/** A real `ImageData` where the page has one (the encoder then uses the pixels without copying them). */
function encoderInput(picture: RasterImage): ImageData | { width: number; height: number; data: Uint8ClampedArray } {
  if (typeof ImageData === "function") {
    return new ImageData(picture.data as Uint8ClampedArray<ArrayBuffer>, picture.width, picture.height);
  }
  return { width: picture.width, height: picture.height, data: picture.data };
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
    throw new Error(`Receipt picture is ${image.width} dots wide, the printer needs ${widthDots}.`);
  }
  const picture = padToBandHeight(image);
  const encoder = new ReceiptPrinterEncoder({
    language: "esc-pos",
    columns: receiptColumns(paper),
    imageMode: "raster",
  });
  encoder
    .initialize()
    .align("center")
    // The picture is already one-bit: black pixels are 0, white 255, so any middle threshold keeps it exact.
    .image(encoderInput(picture), picture.width, picture.height, "threshold", 128)
    .newline(BLANK_LINES_BEFORE_CUT);
  if (receiptSettings.autoCut !== false) encoder.cut("partial");
  const stream = withPrintAreaHeader(encoder.encode(), widthDots);
  if (receiptSettings.openCashDrawer !== true) return stream;
  const out = new Uint8Array(stream.length + DRAWER_PULSE.length);
  out.set(stream, 0);
  out.set(DRAWER_PULSE, stream.length);
  return out;
}
