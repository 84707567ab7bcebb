// Serves the web export for browser tests, the way a static host serves it:
// folders answer with their index.html, the export's 404 page answers misses.
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import type { ServerResponse } from "node:http";
import path from "node:path";

const CONTENT_TYPES: Readonly<Record<string, string>> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".jpeg": "image/jpeg",
  ".gif": "image/gif",
  ".webp": "image/webp",
  ".ico": "image/x-icon",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
  ".map": "application/json; charset=utf-8",
  ".wasm": "application/wasm",
};

async function fileAt(candidate: string): Promise<"file" | "directory" | null> {
  try {
    const info = await stat(candidate);
    return info.isFile() ? "file" : info.isDirectory() ? "directory" : null;
  } catch {
    return null;
  }
}

// The export's hashed assets never change under their name, so a browser may
// keep them (and the compiled scripts) for as long as it likes; pages and
// everything else are asked for again each time, as a static host does.
const HASHED_ASSET = `${path.sep}_next${path.sep}static${path.sep}`;

function cacheControlFor(filePath: string): string {
  return filePath.includes(HASHED_ASSET) ? "public, max-age=31536000, immutable" : "no-store";
}

function sendFile(response: ServerResponse, filePath: string, status: number, headOnly: boolean): void {
  const contentType = CONTENT_TYPES[path.extname(filePath).toLowerCase()] ?? "application/octet-stream";
  response.writeHead(status, { "Content-Type": contentType, "Cache-Control": cacheControlFor(filePath) });
  if (headOnly) {
    response.end();
    return;
  }
  createReadStream(filePath)
    .on("error", () => response.destroy())
    .pipe(response);
}

function sendText(response: ServerResponse, status: number, text: string, headers: Record<string, string> = {}): void {
  response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", ...headers });
  response.end(text);
}

export async function serveStatic(
  root: string | null,
  method: string,
  pathname: string,
  search: string,
  response: ServerResponse,
): Promise<void> {
  if (method !== "GET" && method !== "HEAD") {
    sendText(response, 405, "Method not allowed", { Allow: "GET, HEAD" });
    return;
  }
  if (root === null || (await fileAt(root)) !== "directory") {
    sendText(response, 404, "No web export is being served");
    return;
  }
  let decoded: string;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    sendText(response, 400, "Bad path");
    return;
  }
  const resolvedRoot = path.resolve(root);
  const target = path.resolve(resolvedRoot, `.${decoded}`);
  // The decoded path may hold ".." or NUL: only files inside the export are served.
  if (decoded.includes("\0") || (target !== resolvedRoot && !target.startsWith(`${resolvedRoot}${path.sep}`))) {
    sendText(response, 404, "Not found");
    return;
  }
  const headOnly = method === "HEAD";
  const kind = await fileAt(target);
  if (kind === "file") {
    sendFile(response, target, 200, headOnly);
    return;
  }
  if (kind === "directory") {
    if (!pathname.endsWith("/")) {
      response.writeHead(308, { Location: `${pathname}/${search}` });
      response.end();
      return;
    }
    const index = path.join(target, "index.html");
    if ((await fileAt(index)) === "file") {
      sendFile(response, index, 200, headOnly);
      return;
    }
  }
  const notFoundPage = path.join(resolvedRoot, "404.html");
  if ((await fileAt(notFoundPage)) === "file") sendFile(response, notFoundPage, 404, headOnly);
  else sendText(response, 404, "Not found");
}
