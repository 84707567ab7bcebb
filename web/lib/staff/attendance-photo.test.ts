import { describe, expect, it } from "vitest";

import { attendanceStatus, formatElapsed } from "./attendance-time";
import { clockOffsetMs, encodeWithinLimit, fitPhotoSize, PHOTO_BAND_HEIGHT, safePhotoUrl } from "./attendance-photo";

function dataUrlOfBytes(bytes: number): string {
  return `data:image/jpeg;base64,${"A".repeat(Math.ceil((bytes * 4) / 3))}`;
}

describe("fitting and encoding the photo", () => {
  it.each([
    [1280, 720, 640, 360],
    [480, 640, 360, 480],
    [640, 480, 640, 480],
    [320, 240, 320, 240],
  ])("%i × %i is drawn at %i × %i", (w, h, fw, fh) => expect(fitPhotoSize(w, h)).toEqual({ width: fw, height: fh }));

  it("leaves a 64-pixel band for the three lines", () => expect(PHOTO_BAND_HEIGHT).toBe(64));

  it("lowers the quality in 0.05 steps and stops at 0.35 when every try is too large", () => {
    const tried: number[] = [];
    const result = encodeWithinLimit((quality) => {
      tried.push(quality);
      return dataUrlOfBytes(400_000);
    });
    expect(tried).toEqual([0.65, 0.6, 0.55, 0.5, 0.45, 0.4, 0.35]);
    expect(result.quality).toBe(0.35);
  });

  it("encodes once when the first try fits", () => {
    const tried: number[] = [];
    encodeWithinLimit((quality) => {
      tried.push(quality);
      return dataUrlOfBytes(153_600);
    });
    expect(tried).toEqual([0.65]);
  });

  it("stops at the first quality that fits", () => {
    const result = encodeWithinLimit((quality) => dataUrlOfBytes(quality > 0.5 ? 200_000 : 100_000));
    expect(result.quality).toBe(0.5);
  });
});

describe("clock offset and photo links", () => {
  it.each([
    [1000, 3000, new Date(92_000).toISOString(), 90_000],
    [1000, 3000, "not a time", 0],
    [1000, 3000, undefined, 0],
  ])("sent %i, received %i, server %s → %i", (sent, received, server, offset) => expect(clockOffsetMs(sent, received, server)).toBe(offset));

  it.each([
    ["https://cdn.example/p.jpg", "https://cdn.example/p.jpg"],
    ["data:image/jpeg;base64,AAAA", "data:image/jpeg;base64,AAAA"],
    ["http://cdn.example/p.jpg", null],
    ["javascript:alert(1)", null],
    ["data:text/html;base64,AAAA", null],
    [42, null],
  ])("%j opens as %j", (url, expected) => expect(safePhotoUrl(url)).toBe(expected));
});

describe("attendance time texts", () => {
  const start = "2026-03-10T03:30:00.000Z";
  it.each([
    [null, "—"],
    ["2026-03-10T03:30:59.000Z", "0m"],
    ["2026-03-10T04:15:00.000Z", "45m"],
    ["2026-03-10T05:30:00.000Z", "2h"],
    ["2026-03-10T05:47:00.000Z", "2h 17m"],
    ["2026-03-10T03:00:00.000Z", "0m"],
  ])("elapsed to %s is %s", (to, text) => expect(formatElapsed(to === null ? null : start, new Date(to ?? start))).toBe(text));

  it("reads the session state", () => {
    expect([attendanceStatus({ checkInAt: start }), attendanceStatus({ checkInAt: start, checkOutAt: start }), attendanceStatus(null)]).toEqual(["OPEN", "COMPLETED", "ABSENT"]);
  });
});
