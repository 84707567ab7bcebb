// A captured page's pixels in the form a PDF stores them: RGB rows, or one
// grey byte a pixel when every pixel is grey (a bill printed in black is: a
// third of the bytes to compress, and the same picture), deflated once, by
// the browser's own compressor (native code, off the page's script).
// Handing the PDF library a PNG instead made it decode the picture and
// compress it again in JavaScript on the main thread: seconds for an A4 page.
import type { jsPDF as JsPdf } from "jspdf";

/** The colour spaces a captured picture is stored in. */
export type PictureColourSpace = "DeviceRGB" | "DeviceGray";

/** The pixels of a picture as RGB or grey rows (no alpha, 8 bits a channel) in one zlib stream. */
export interface DeflatedRgb {
  width: number;
  height: number;
  colourSpace: PictureColourSpace;
  /** A zlib (RFC 1950) stream, what a PDF's FlateDecode reads. */
  data: Uint8Array;
}

/** Whether this browser compresses natively; without it a PDF falls back to a PNG. */
export function canDeflateNatively(): boolean {
  return typeof CompressionStream === "function";
}

const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/** RGBA pixels (a canvas's) as RGB rows: a PDF image has no alpha here, the capture is on white. */
export function rgbaToRgb(rgba: Uint8ClampedArray | Uint8Array): Uint8Array {
  const pixels = Math.floor(rgba.length / 4);
  const rgb = new Uint8Array(pixels * 3);
  if (LITTLE_ENDIAN && rgba.byteOffset % 4 === 0) {
    // One read per pixel, red in the word's low byte: a third of the reads of an A4 page's millions of pixels.
    const words = new Uint32Array(rgba.buffer, rgba.byteOffset, pixels);
    for (let pixel = 0, target = 0; pixel < pixels; pixel += 1, target += 3) {
      const word = words[pixel]!;
      rgb[target] = word & 0xff;
      rgb[target + 1] = (word >>> 8) & 0xff;
      rgb[target + 2] = (word >>> 16) & 0xff;
    }
    return rgb;
  }
  for (let source = 0, target = 0; source < pixels * 4; source += 4, target += 3) {
    rgb[target] = rgba[source]!;
    rgb[target + 1] = rgba[source + 1]!;
    rgb[target + 2] = rgba[source + 2]!;
  }
  return rgb;
}

/**
 * RGBA pixels as one grey byte each, or null as soon as one pixel is not grey
 * (its red, green and blue differ): such a picture keeps its colours.
 */
export function rgbaToGray(rgba: Uint8ClampedArray | Uint8Array): Uint8Array | null {
  const pixels = Math.floor(rgba.length / 4);
  const gray = new Uint8Array(pixels);
  if (LITTLE_ENDIAN && rgba.byteOffset % 4 === 0) {
    const words = new Uint32Array(rgba.buffer, rgba.byteOffset, pixels);
    for (let pixel = 0; pixel < pixels; pixel += 1) {
      const word = words[pixel]!;
      const red = word & 0xff;
      if (((word >>> 8) & 0xff) !== red || ((word >>> 16) & 0xff) !== red) return null;
      gray[pixel] = red;
    }
    return gray;
  }
  for (let pixel = 0, source = 0; pixel < pixels; pixel += 1, source += 4) {
    const red = rgba[source]!;
    if (rgba[source + 1] !== red || rgba[source + 2] !== red) return null;
    gray[pixel] = red;
  }
  return gray;
}

/**
 * `bytes` in one zlib stream, compressed by the browser. The bytes are written
 * to the compressor as they are: a Blob of them would be copied out of the
 * page and read back in pieces (in some browsers through another process),
 * which took longer than the compression.
 */
export async function deflate(bytes: Uint8Array): Promise<Uint8Array> {
  const compressor = new CompressionStream("deflate");
  const writer = compressor.writable.getWriter();
  // A failed write errors the readable side, which the read below reports.
  writer
    .write(bytes as Uint8Array<ArrayBuffer>)
    .then(() => writer.close())
    .catch(() => undefined);
  return new Uint8Array(await new Response(compressor.readable).arrayBuffer());
}

/** RGBA pixels of `width` x `height` as a deflated picture: grey when every pixel is, else RGB. */
export async function deflateRgba(rgba: Uint8ClampedArray | Uint8Array, width: number, height: number): Promise<DeflatedRgb> {
  if (rgba.length !== width * height * 4) throw new Error(`Picture of ${width} x ${height} has ${rgba.length} bytes of pixels`);
  const gray = rgbaToGray(rgba);
  if (gray) return { width, height, colourSpace: "DeviceGray", data: await deflate(gray) };
  return { width, height, colourSpace: "DeviceRGB", data: await deflate(rgbaToRgb(rgba)) };
}

/** The PDF library's name for a deflated picture, registered below. */
export const DEFLATED_RGB_FORMAT = "VANTREL_RGB_FLATE";

// What each registered picture's stream holds, found by the stream itself: the
// library passes its image handler only the bytes.
const pictureSizes = new WeakMap<Uint8Array, { width: number; height: number; colourSpace: PictureColourSpace }>();

interface PdfImageObject {
  alias: string;
  data: string;
  index: number;
  filter: string;
  width: number;
  height: number;
  bitsPerComponent: number;
  colorSpace: string;
}

type ImageHandler = (data: Uint8Array, index: number, alias: string) => PdfImageObject;

function bytesToBinaryString(bytes: Uint8Array): string {
  const chunk = 0x8000;
  let text = "";
  for (let start = 0; start < bytes.length; start += chunk) {
    text += String.fromCharCode(...bytes.subarray(start, start + chunk));
  }
  return text;
}

/**
 * Teaches the PDF library to embed a deflated picture as it is (no
 * decoding, no second compression). Before making a document: a document
 * takes the library's handlers when it is made.
 */
export function registerDeflatedRgb(library: { API: object }): void {
  const api = library.API as Record<string, ImageHandler | undefined>;
  const name = `process${DEFLATED_RGB_FORMAT}`;
  if (api[name]) return;
  api[name] = (data, index, alias) => {
    const size = pictureSizes.get(data);
    if (!size) throw new Error("Deflated picture without its size");
    return {
      alias,
      data: bytesToBinaryString(data),
      index,
      filter: "FlateDecode",
      width: size.width,
      height: size.height,
      bitsPerComponent: 8,
      colorSpace: size.colourSpace,
    };
  };
}

/** Draws `picture` on the PDF's current page at x, y (its units), w x h. */
export function addDeflatedRgb(pdf: JsPdf, picture: DeflatedRgb, x: number, y: number, w: number, h: number): void {
  pictureSizes.set(picture.data, { width: picture.width, height: picture.height, colourSpace: picture.colourSpace });
  // One name per document: a picture drawn on several pages is stored once, and
  // the library does not hash megabytes of pixels to name it.
  pdf.addImage(picture.data, DEFLATED_RGB_FORMAT, x, y, w, h, "bill-capture", "NONE");
}
