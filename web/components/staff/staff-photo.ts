// A chosen photo becomes the centred square, scaled to at most 320 pixels, as
// a JPEG data URL: small enough to keep on the staff record and print.
import { loadImage } from "@/lib/shell/media";
import { photoSquareCrop, STAFF_LIMITS } from "@/lib/staff/staff-profile";

export async function squareJpegDataUrl(file: Blob): Promise<string> {
  const image = await loadImage(file);
  const crop = photoSquareCrop(image.naturalWidth, image.naturalHeight);
  if (crop.side <= 0) throw new Error("image");
  const canvas = document.createElement("canvas");
  canvas.width = crop.size;
  canvas.height = crop.size;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("canvas");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, crop.size, crop.size);
  context.drawImage(image, crop.sx, crop.sy, crop.side, crop.side, 0, 0, crop.size, crop.size);
  const url = canvas.toDataURL("image/jpeg", STAFF_LIMITS.photoQuality);
  if (!url.startsWith("data:image/jpeg")) throw new Error("encode");
  return url;
}
