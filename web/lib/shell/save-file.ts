// Hands a generated file (export, PDF, label sheet) to the user: the Android
// app's share sheet, or a download everywhere else.
import { isCapacitorAndroid } from "./native-bridge";

export const SAVE_FILE_TEXTS = {
  emptyFile: "The generated file was empty. Please try again.",
  savedInDownloads: (fileName: string) => `${fileName} saved in your Downloads folder`,
  shared: (fileName: string) => `${fileName} shared`,
} as const;

/** Long enough for the browser (or the shell) to start reading the object URL. */
export const OBJECT_URL_LIFETIME_MS = 30_000;

export type SaveFileOutcome = "shared" | "downloaded";

async function shareOnAndroid(blob: Blob, fileName: string): Promise<boolean> {
  if (!isCapacitorAndroid() || typeof navigator === "undefined" || typeof navigator.share !== "function") return false;
  const file = new File([blob], fileName, { type: blob.type });
  if (typeof navigator.canShare === "function" && !navigator.canShare({ files: [file] })) return false;
  await navigator.share({ files: [file], title: fileName });
  return true;
}

/** The browser's download of `blob` as `fileName`: a hidden link to its object URL, released later. */
export function downloadFile(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
  }
}

/**
 * Where a saved file went, for the toast that confirms it: the browser and
 * the desktop shell both save downloads in the user's Downloads folder.
 */
export function savedFileLine(fileName: string, outcome: SaveFileOutcome = "downloaded"): string {
  return outcome === "shared" ? SAVE_FILE_TEXTS.shared(fileName) : SAVE_FILE_TEXTS.savedInDownloads(fileName);
}

export async function saveOrShareFile(blob: Blob, fileName: string): Promise<SaveFileOutcome> {
  if (blob.size === 0) throw new Error(SAVE_FILE_TEXTS.emptyFile);
  if (await shareOnAndroid(blob, fileName)) return "shared";
  downloadFile(blob, fileName);
  return "downloaded";
}
