"use client";
// Saving a generated text file from the dialog: a blob behind a temporary
// link, whose object URL is released a few seconds later (long enough for
// the browser to start the download).

const OBJECT_URL_LIFETIME_MS = 5_000;

export function downloadTextFile(text: string, fileName: string, mimeType: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: mimeType }));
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
