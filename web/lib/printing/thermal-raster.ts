// A receipt picture made one-bit for a thermal head: every pixel opaque black
// or opaque white, the height a whole number of 8-dot bands, and the checks
// that keep a failed capture (all white or all black) off the paper.

/** RGBA pixels, row by row; a canvas `ImageData` is one. */
export interface RasterImage {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8ClampedArray;
}

/** Grey at or above this luminance prints white: receipt text is anti-aliased, light greys are paper. */
export const RECEIPT_THRESHOLD = 235;
/** Pixels less opaque than this are paper, whatever their colour. */
const TRANSPARENT_BELOW = 16;
const MIN_INK_SHARE = 0.0015;
const MAX_INK_SHARE = 0.92;
const BAND_DOTS = 8;

export const THERMAL_RASTER_TEXTS = {
  previewBlank: "Preview raster is blank — capture failed.",
  previewBlack: "Preview raster looks solid black — refresh and try browser print.",
  layoutBlankOrBlack: "Thermal raster looks blank or solid black — check layout or use browser print.",
} as const;

export function blankRaster(width: number, height: number): RasterImage {
  const data = new Uint8ClampedArray(width * height * 4);
  data.fill(255);
  return { width, height, data };
}

// As signed words: pixel words are read and written through Int32Array, whose
// values stay small integers for the engine (unsigned words of opaque pixels
// do not, and were boxed one by one).
const OPAQUE_BLACK = 0xff000000 | 0;
const OPAQUE_WHITE = 0xffffffff | 0;

/** Whether whole pixels read as words hold red in the low byte (every machine a browser runs on). */
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/**
 * Each pixel of `image` opaque black or opaque white into `target` (which may
 * be taller: its other rows stay as they are). Written a whole pixel at a
 * time; RGBA black and white read the same in either byte order.
 */
function thresholdInto(image: RasterImage, level: number, target: Uint8ClampedArray): void {
  const count = image.width * image.height;
  const source = image.data;
  const out = new Int32Array(target.buffer, target.byteOffset, count);
  // In thousandths, so that a grey exactly at the level compares exactly (0.299 + 0.587 + 0.114 is not 1 in floating point).
  const levelThousandths = level * 1000;
  if (LITTLE_ENDIAN && source.byteOffset % 4 === 0) {
    // Whole pixels are read at once where the pixels are aligned (always, for canvas pixels).
    const words = new Int32Array(source.buffer, source.byteOffset, count);
    for (let pixel = 0; pixel < count; pixel += 1) {
      const word = words[pixel]!;
      // Most of a receipt is blank paper (fully transparent or opaque white): settled without arithmetic.
      if (word === 0 || word === OPAQUE_WHITE) {
        out[pixel] = OPAQUE_WHITE;
        continue;
      }
      const ink =
        (word >>> 24) >= TRANSPARENT_BELOW &&
        299 * (word & 0xff) + 587 * ((word >>> 8) & 0xff) + 114 * ((word >>> 16) & 0xff) < levelThousandths;
      out[pixel] = ink ? OPAQUE_BLACK : OPAQUE_WHITE;
    }
    return;
  }
  for (let pixel = 0, index = 0; pixel < count; pixel += 1, index += 4) {
    const ink =
      source[index + 3]! >= TRANSPARENT_BELOW &&
      299 * source[index]! + 587 * source[index + 1]! + 114 * source[index + 2]! < levelThousandths;
    out[pixel] = ink ? OPAQUE_BLACK : OPAQUE_WHITE;
  }
}

/**
 * Each pixel opaque black or opaque white: nearly transparent is white; else
 * black when its luminance (0.299 R + 0.587 G + 0.114 B) is under `level`.
 */
export function thresholdImage(image: RasterImage, level: number = RECEIPT_THRESHOLD): RasterImage {
  const data = new Uint8ClampedArray(image.width * image.height * 4);
  thresholdInto(image, level, data);
  return { width: image.width, height: image.height, data };
}

/** `height` rounded up to whole 8-dot bands. */
export function bandHeightOf(height: number): number {
  return Math.ceil(height / BAND_DOTS) * BAND_DOTS;
}

/** The image with white rows added below up to a multiple of 8 rows; unchanged when it already is one. */
export function padToBandHeight(image: RasterImage): RasterImage {
  const height = bandHeightOf(image.height);
  if (height === image.height) return image;
  const padded = blankRaster(image.width, height);
  padded.data.set(image.data.subarray(0, image.width * image.height * 4));
  return padded;
}

/**
 * Threshold then pad, in one pass: the picture as the printer will receive it.
 * With `inPlace`, a picture whose height is already whole bands is
 * thresholded in its own pixels (a canvas read made for the purpose), saving
 * a copy of a tall receipt.
 */
export function oneBitReceiptImage(image: RasterImage, level: number = RECEIPT_THRESHOLD, { inPlace = false } = {}): RasterImage {
  const height = bandHeightOf(image.height);
  if (inPlace && height === image.height) {
    thresholdInto(image, level, image.data);
    return image;
  }
  const data = new Uint8ClampedArray(image.width * height * 4);
  data.fill(255, image.width * image.height * 4);
  thresholdInto(image, level, data);
  return { width: image.width, height, data };
}

/** The share of black among the pixels that are not transparent; null when every pixel is transparent. */
export function inkShare(image: RasterImage): number | null {
  const data = image.data;
  let counted = 0;
  let black = 0;
  for (let index = 0; index < data.length; index += 4) {
    if (data[index + 3] < TRANSPARENT_BELOW) continue;
    counted += 1;
    if (data[index] === 0 && data[index + 1] === 0 && data[index + 2] === 0) black += 1;
  }
  return counted === 0 ? null : black / counted;
}

/** A captured preview must carry some ink and not be a black slab. */
export function assertPreviewRasterInk(image: RasterImage): void {
  const share = inkShare(image);
  if (share === null || share < MIN_INK_SHARE) throw new Error(THERMAL_RASTER_TEXTS.previewBlank);
  if (share >= MAX_INK_SHARE) throw new Error(THERMAL_RASTER_TEXTS.previewBlack);
}

/** A drawn receipt always has text, so only a black slab is refused. */
export function assertLayoutRasterInk(image: RasterImage): void {
  const share = inkShare(image);
  if (share !== null && share >= MAX_INK_SHARE) throw new Error(THERMAL_RASTER_TEXTS.layoutBlankOrBlack);
}
