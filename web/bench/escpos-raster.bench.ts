// A long receipt's picture made one-bit and encoded for the printer: the part
// of printing that runs after the picture is drawn. Prints the median for a
// 560 x 4,000-dot picture (an 80 mm bill of about 50 cm); nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/escpos-raster.bench.ts
import { performance } from "node:perf_hooks";

import { bench, describe } from "vitest";

import { encodeEscPosRaster } from "@/lib/printing/escpos-stream";
import { oneBitReceiptImage, RECEIPT_THRESHOLD, type RasterImage } from "@/lib/printing/thermal-raster";

const WIDTH = 560;
const HEIGHT = 4_000;

/** Grey text-like noise on white: about 12 % ink with anti-aliased edges. */
function receiptLikePicture(): RasterImage {
  const data = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
  let seed = 11;
  for (let pixel = 0; pixel < WIDTH * HEIGHT; pixel += 1) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    const grey = seed % 8 === 0 ? seed % 200 : 255;
    data[pixel * 4] = grey;
    data[pixel * 4 + 1] = grey;
    data[pixel * 4 + 2] = grey;
    data[pixel * 4 + 3] = 255;
  }
  return { width: WIDTH, height: HEIGHT, data };
}

const picture = receiptLikePicture();

function printBytes(): Uint8Array {
  return encodeEscPosRaster(oneBitReceiptImage(picture), WIDTH, "80mm", { autoCut: true, openCashDrawer: true });
}

function percentile(sorted: readonly number[], share: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))] ?? Number.NaN;
}

/** As the receipt renderers print: thresholded in place in a fresh read of the canvas (the copy is not timed). */
function printBytesInPlace(fresh: RasterImage): Uint8Array {
  return encodeEscPosRaster(oneBitReceiptImage(fresh, RECEIPT_THRESHOLD, { inPlace: true }), WIDTH, "80mm", { autoCut: true, openCashDrawer: true });
}

function sampled(run: () => number): number[] {
  const timings: number[] = [];
  for (let warmUp = 0; warmUp < 5; warmUp += 1) run();
  for (let sample = 0; sample < 41; sample += 1) timings.push(run());
  return timings.sort((a, b) => a - b);
}

function report(label: string, timings: readonly number[]): void {
  console.log(
    `${label}, ${WIDTH} x ${HEIGHT}: median ${percentile(timings, 0.5).toFixed(1)} ms, ` +
      `p95 ${percentile(timings, 0.95).toFixed(1)} ms (target median under 30 ms)`,
  );
}

report(
  "threshold + padding + encodeEscPosRaster",
  sampled(() => {
    const start = performance.now();
    printBytes();
    return performance.now() - start;
  }),
);
report(
  "the same, thresholded in place as the receipt renderers do",
  sampled(() => {
    const fresh = { width: WIDTH, height: HEIGHT, data: picture.data.slice() };
    const start = performance.now();
    printBytesInPlace(fresh);
    return performance.now() - start;
  }),
);

let lastResult: unknown;

describe(`${WIDTH} x ${HEIGHT} receipt picture`, () => {
  bench("threshold + padding + encodeEscPosRaster", () => {
    lastResult = printBytes();
  });
});

export { lastResult };
