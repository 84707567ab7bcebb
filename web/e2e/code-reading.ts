// Reading back the codes a test drew or printed, with the ZXing reader the
// bill screens' camera falls back to.
import type { BarcodeFormat } from "@zxing/library";

import { readLuminance, zxingReader } from "@/components/billing/barcode-readers";
import type { DecodedRaster } from "@/tests/support/escpos-raster";

import type { Pixels } from "./invoice-probe";

/** The code in a probe's drawing; throws when nothing was drawn or nothing of `formats` reads. */
export function readPixels(pixels: Pixels | null, formats: readonly BarcodeFormat[]): { text: string; format: BarcodeFormat } {
  if (!pixels) throw new Error("nothing was drawn");
  const result = readLuminance(zxingReader(formats), Uint8ClampedArray.from(pixels.luminance), pixels.width, pixels.height);
  return { text: result.getText(), format: result.getBarcodeFormat() };
}

/** The code of `format` in what a thermal head prints from the raster: black dots on white paper. */
export function readRaster(raster: DecodedRaster, format: BarcodeFormat): string {
  const luminance = new Uint8ClampedArray(raster.black.length);
  for (let dot = 0; dot < luminance.length; dot += 1) luminance[dot] = raster.black[dot] ? 0 : 255;
  return readLuminance(zxingReader([format]), luminance, raster.width, raster.height).getText();
}
