// A test-side reader of ESC/POS raster streams: every GS v 0 band of a stream
// joined back into one bitmap, so a test can compare what the printer would
// print with the picture that went in.

export interface DecodedRaster {
  /** Width in dots (bytes per row x 8). */
  width: number;
  height: number;
  /** One entry per dot, row by row: 1 where the head burns a black dot. */
  black: Uint8Array;
  /** Bytes-per-row of each band, in order. */
  bandWidthBytes: number[];
  /** Offset in the stream just past the last band. */
  end: number;
}

function startsAt(bytes: Uint8Array, offset: number, pattern: readonly number[]): boolean {
  return pattern.every((value, index) => bytes[offset + index] === value);
}

/** Joins the stream's GS v 0 (normal density) bands top to bottom; they must all have one width. */
export function decodeRasterStream(bytes: Uint8Array): DecodedRaster {
  const dots: number[] = [];
  const bandWidthBytes: number[] = [];
  let width = 0;
  let height = 0;
  let end = 0;
  let offset = 0;
  while (offset < bytes.length) {
    if (!startsAt(bytes, offset, [0x1d, 0x76, 0x30])) {
      offset += 1;
      continue;
    }
    const mode = bytes[offset + 3];
    if (mode !== 0) throw new Error(`raster band at ${offset} uses mode ${mode}`);
    const rowBytes = bytes[offset + 4]! | (bytes[offset + 5]! << 8);
    const rows = bytes[offset + 6]! | (bytes[offset + 7]! << 8);
    const dataStart = offset + 8;
    const dataEnd = dataStart + rowBytes * rows;
    if (dataEnd > bytes.length) throw new Error(`raster band at ${offset} runs past the stream`);
    if (width !== 0 && width !== rowBytes * 8) throw new Error(`raster band at ${offset} changes width`);
    width = rowBytes * 8;
    bandWidthBytes.push(rowBytes);
    for (let index = dataStart; index < dataEnd; index += 1) {
      for (let bit = 7; bit >= 0; bit -= 1) dots.push((bytes[index]! >> bit) & 1);
    }
    height += rows;
    offset = dataEnd;
    end = dataEnd;
  }
  return { width, height, black: Uint8Array.from(dots), bandWidthBytes, end };
}

/** Black dots per row of RGBA pixels (black = 0 in the red channel of an opaque pixel). */
export function blackDotsOf(data: ArrayLike<number>, width: number, height: number): Uint8Array {
  const black = new Uint8Array(width * height);
  for (let pixel = 0; pixel < black.length; pixel += 1) black[pixel] = data[pixel * 4] === 0 && data[pixel * 4 + 3] === 255 ? 1 : 0;
  return black;
}

/** The first dot where two bitmaps differ, or -1 when they are equal (a readable failure for large pictures). */
export function firstDifference(a: Uint8Array, b: Uint8Array): number {
  const length = Math.max(a.length, b.length);
  for (let index = 0; index < length; index += 1) if (a[index] !== b[index]) return index;
  return -1;
}

export function hex(bytes: ArrayLike<number>): string {
  return Array.from(bytes, (value) => value.toString(16).padStart(2, "0")).join(" ");
}
