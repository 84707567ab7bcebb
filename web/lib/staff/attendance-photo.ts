// The photo check-in: the server's clock offset, the device's location, the
// frame fitted and stamped with time and place, and the JPEG squeezed under
// the upload limit. The encoder is passed in so the size loop can be tested
// without a canvas.

export const PHOTO_CHECKIN_TEXTS = {
  button: "Mark with photo",
  title: "Mark with photo",
  description: "Front camera only. Your location and time are burned into the photo for audit.",
  capture: "Capture & mark",
  captureCheckout: "Capture & check out",
  confirmCheckout: (label: string) => `You checked in at ${label}. Capture a photo to check out?`,
  cameraFailed: "Could not open the front camera. Allow camera access and try again.",
  cameraNotReady: "Camera is not ready yet.",
  drift: "Your device clock may be wrong. Turn on automatic date and time, then try again.",
  submitFailed: "Could not submit photo attendance.",
  geoUnavailable: "Location is not available on this device.",
  geoDenied: "Location permission denied. Allow location to check in.",
  geoTimeout: "Location timed out. Try again near a window.",
  geoFailed: "Could not read your location.",
  latLng: (latitude: number, longitude: number) => `Lat ${latitude.toFixed(5)}, Lng ${longitude.toFixed(5)}`,
  accuracy: (meters: number | null) => (meters === null ? "GPS accuracy unknown" : `±${Math.round(meters)} m`),
} as const;

export const PHOTO_MAX_WIDTH = 640;
export const PHOTO_MAX_HEIGHT = 480;
export const PHOTO_MAX_BYTES = 153_600;
export const PHOTO_LINE_HEIGHT = 16;
/** Three lines of text and a margin. */
export const PHOTO_BAND_HEIGHT = PHOTO_LINE_HEIGHT * 3 + 16;
const FIRST_QUALITY = 0.65;
const QUALITY_STEP = 0.05;
const LOWEST_QUALITY = 0.35;

/** The frame scaled to fit 640 × 480, keeping its aspect (width limited first, then height). */
export function fitPhotoSize(width: number, height: number): { width: number; height: number } {
  let scale = width > PHOTO_MAX_WIDTH ? PHOTO_MAX_WIDTH / width : 1;
  if (height * scale > PHOTO_MAX_HEIGHT) scale = PHOTO_MAX_HEIGHT / height;
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

/** The bytes a data URL's Base64 payload decodes to (three quarters of its length, rounded up). */
export function encodedBytes(dataUrl: string): number {
  const comma = dataUrl.indexOf(",");
  const payload = comma === -1 ? dataUrl : dataUrl.slice(comma + 1);
  return Math.ceil((payload.length * 3) / 4);
}

/** JPEG from quality 0.65 down in steps of 0.05 until it fits 150 KiB; 0.35 is sent whatever its size. */
export function encodeWithinLimit(encode: (quality: number) => string): { dataUrl: string; quality: number } {
  let step = 0;
  for (;;) {
    const quality = Math.round((FIRST_QUALITY - step * QUALITY_STEP) * 100) / 100;
    const dataUrl = encode(quality);
    if (encodedBytes(dataUrl) <= PHOTO_MAX_BYTES || quality <= LOWEST_QUALITY) return { dataUrl, quality };
    step += 1;
  }
}

/** Server time minus the midpoint of the request; 0 when the answer carries no readable time. */
export function clockOffsetMs(sentAt: number, receivedAt: number, serverTimestamp: unknown): number {
  const server = typeof serverTimestamp === "number" ? serverTimestamp : typeof serverTimestamp === "string" ? Date.parse(serverTimestamp) : Number.NaN;
  if (!Number.isFinite(server)) return 0;
  return Math.round(server - (sentAt + receivedAt) / 2);
}

export interface ClientGeo {
  latitude: number;
  longitude: number;
  accuracyMeters: number | null;
}

/** The device's position (high accuracy, 15 s, at most a minute old), or the reason it could not be read. */
export function readClientGeo(geolocation: Geolocation | undefined | null): Promise<ClientGeo> {
  return new Promise((resolve, reject) => {
    if (!geolocation) {
      reject(new Error(PHOTO_CHECKIN_TEXTS.geoUnavailable));
      return;
    }
    geolocation.getCurrentPosition(
      (position) =>
        resolve({
          latitude: position.coords.latitude,
          longitude: position.coords.longitude,
          accuracyMeters: Number.isFinite(position.coords.accuracy) ? position.coords.accuracy : null,
        }),
      (error) => {
        const text =
          error.code === 1 ? PHOTO_CHECKIN_TEXTS.geoDenied : error.code === 3 ? PHOTO_CHECKIN_TEXTS.geoTimeout : error.code === 2 ? PHOTO_CHECKIN_TEXTS.geoFailed : PHOTO_CHECKIN_TEXTS.geoFailed;
        reject(new Error(text));
      },
      { enableHighAccuracy: true, timeout: 15_000, maximumAge: 60_000 },
    );
  });
}

export interface StampLines {
  capturedAt: Date;
  geo: ClientGeo;
}

/** The three lines burned into the photo. */
export function stampLines({ capturedAt, geo }: StampLines): [string, string, string] {
  const time = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "medium" }).format(capturedAt);
  return [time, PHOTO_CHECKIN_TEXTS.latLng(geo.latitude, geo.longitude), PHOTO_CHECKIN_TEXTS.accuracy(geo.accuracyMeters)];
}

/** Draws the frame fitted and the stamp band over its bottom; returns the canvas size. */
export function drawStampedFrame(
  context: CanvasRenderingContext2D,
  source: CanvasImageSource,
  sourceWidth: number,
  sourceHeight: number,
  lines: readonly string[],
): { width: number; height: number } {
  const size = fitPhotoSize(sourceWidth, sourceHeight);
  context.canvas.width = size.width;
  context.canvas.height = size.height;
  context.drawImage(source, 0, 0, size.width, size.height);
  context.fillStyle = "rgba(0, 0, 0, 0.55)";
  context.fillRect(0, size.height - PHOTO_BAND_HEIGHT, size.width, PHOTO_BAND_HEIGHT);
  context.fillStyle = "#ffffff";
  context.font = "12px sans-serif";
  context.textBaseline = "top";
  lines.forEach((line, index) => context.fillText(line, 8, size.height - PHOTO_BAND_HEIGHT + 8 + index * PHOTO_LINE_HEIGHT));
  return size;
}

export interface PhotoCheckinBody {
  imageBase64: string;
  captureMethod: "camera";
  clientCapturedAt: string;
  latitude: number;
  longitude: number;
  accuracyMeters: number | null;
  confirmCheckout: boolean;
  eventId: string;
}

/** The error text of a refused photo: the clock warning for TIMESTAMP_DRIFT, else the message. */
export function photoErrorText(error: unknown): string {
  const message = error instanceof Error ? error.message : "";
  const code = typeof error === "object" && error !== null && "code" in error ? String((error as { code: unknown }).code) : "";
  if (code === "TIMESTAMP_DRIFT" || message.includes("TIMESTAMP_DRIFT")) return PHOTO_CHECKIN_TEXTS.drift;
  return message.trim() !== "" ? message : PHOTO_CHECKIN_TEXTS.submitFailed;
}

/** A photo link opens only when it is https or an inline image; anything else is not followed. */
export function safePhotoUrl(url: unknown): string | null {
  if (typeof url !== "string") return null;
  const text = url.trim();
  if (/^data:image\//i.test(text)) return text;
  try {
    return new URL(text).protocol === "https:" ? text : null;
  } catch {
    return null;
  }
}
