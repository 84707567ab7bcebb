"use client";
// Reading barcodes from camera frames and photos. Browsers with the
// barcode-detection interface use it; WebKitGTK and Linux Chromium have none,
// and there the frames are decoded with ZXing.
import {
  BarcodeFormat,
  BinaryBitmap,
  DecodeHintType,
  HybridBinarizer,
  MultiFormatReader,
  type Result,
  RGBLuminanceSource,
} from "@zxing/library";

export const CAMERA_FORMATS = ["ean_13", "ean_8", "code_128", "qr_code", "upc_a"] as const;

export type ImageSourceLike = HTMLVideoElement | HTMLImageElement | HTMLCanvasElement | ImageBitmap;

/** The part of the barcode-detection interface the camera uses. */
export interface BarcodeReader {
  detect(source: ImageSourceLike): Promise<readonly { rawValue: string }[]>;
}

interface BarcodeDetectorConstructor {
  new (options: { formats: readonly string[] }): BarcodeReader;
}

/** The browser's own detector, when it has one. */
export function nativeBarcodeReader(): BarcodeReader | null {
  const Detector = (globalThis as { BarcodeDetector?: BarcodeDetectorConstructor }).BarcodeDetector;
  if (typeof Detector !== "function") return null;
  try {
    return new Detector({ formats: CAMERA_FORMATS });
  } catch {
    return null;
  }
}

const ZXING_FORMATS = [BarcodeFormat.EAN_13, BarcodeFormat.EAN_8, BarcodeFormat.CODE_128, BarcodeFormat.QR_CODE, BarcodeFormat.UPC_A];

function sizeOf(source: ImageSourceLike): { width: number; height: number } {
  if (source instanceof HTMLVideoElement) return { width: source.videoWidth, height: source.videoHeight };
  if (source instanceof HTMLImageElement) return { width: source.naturalWidth, height: source.naturalHeight };
  return { width: source.width, height: source.height };
}

/** A ZXing reader of the given formats that tries hard. */
export function zxingReader(formats: readonly BarcodeFormat[]): MultiFormatReader {
  const reader = new MultiFormatReader();
  reader.setHints(
    new Map<DecodeHintType, unknown>([
      [DecodeHintType.POSSIBLE_FORMATS, formats],
      [DecodeHintType.TRY_HARDER, true],
    ]),
  );
  return reader;
}

/** The code in a grey picture, one byte a pixel; throws ZXing's not-found error when nothing is readable. */
export function readLuminance(reader: MultiFormatReader, luminance: Uint8ClampedArray, width: number, height: number): Result {
  try {
    return reader.decodeWithState(new BinaryBitmap(new HybridBinarizer(new RGBLuminanceSource(luminance, width, height))));
  } finally {
    reader.reset();
  }
}

/** A reader that draws the frame on a canvas and decodes it with ZXing. */
export function zxingBarcodeReader(): BarcodeReader {
  const reader = zxingReader(ZXING_FORMATS);
  return {
    async detect(source) {
      const { width, height } = sizeOf(source);
      if (!(width > 0 && height > 0)) return [];
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext("2d", { willReadFrequently: true });
      if (!context) return [];
      context.drawImage(source, 0, 0, width, height);
      const { data } = context.getImageData(0, 0, width, height);
      const luminance = new Uint8ClampedArray(width * height);
      for (let pixel = 0, offset = 0; pixel < luminance.length; pixel += 1, offset += 4) {
        luminance[pixel] = ((data[offset] ?? 0) * 77 + (data[offset + 1] ?? 0) * 150 + (data[offset + 2] ?? 0) * 29) >> 8;
      }
      try {
        return [{ rawValue: readLuminance(reader, luminance, width, height).getText() }];
      } catch {
        // Nothing readable in this frame.
        return [];
      }
    },
  };
}

/** The browser's detector, else ZXing. */
export function defaultBarcodeReader(): BarcodeReader {
  return nativeBarcodeReader() ?? zxingBarcodeReader();
}
