// The export queue's list: the books' export jobs with their file size,
// SHA-256 and retention. A request naming a job to download goes on to the
// books routes' own download.
import { createHash } from "node:crypto";

import { ApiFailure, ok } from "../http.js";
import type { Route, RouteContext } from "../router.js";
import { booksRoutes, guarded } from "./books.js";

const EXPORTS_PATH = "/api/v1/exports";
const RETENTION_MS = 365 * 86_400_000;

/** When each job was first listed: the ledger's export records carry no time of their own. */
const firstSeen = new WeakMap<object, Map<string, number>>();

function listExports(context: RouteContext) {
  if (context.request.query.get("download") !== null) {
    const download = booksRoutes.find((route) => route.method === "GET" && route.path === EXPORTS_PATH);
    if (!download) throw new ApiFailure(404, "NOT_FOUND", "Export not found");
    return download.handle(context);
  }
  const { ledger } = guarded(context, "report.export");
  let seen = firstSeen.get(ledger);
  if (!seen) {
    seen = new Map();
    firstSeen.set(ledger, seen);
  }
  const now = context.state.now();
  const jobs = [...ledger.exports.values()].reverse().map((job) => {
    const createdAt = seen.get(job.id) ?? now;
    seen.set(job.id, createdAt);
    const bytes = Buffer.from(job.body, "utf8");
    return {
      id: job.id,
      exportType: job.fileName.startsWith("day-book") ? "DAY_BOOK" : job.fileName.startsWith("profit") ? "PROFIT_AND_LOSS" : "TRIAL_BALANCE",
      format: job.format,
      templateId: "STANDARD",
      status: "COMPLETED",
      fileName: job.fileName,
      fileSizeBytes: bytes.length,
      checksumSha256: createHash("sha256").update(bytes).digest("hex"),
      errorMessage: null,
      createdAt: new Date(createdAt).toISOString(),
      retentionUntil: new Date(createdAt + RETENTION_MS).toISOString(),
    };
  });
  return ok(jobs);
}

/** Registered before the books routes, so that the list reaches this module. */
export const booksExportListRoutes: Route[] = [{ method: "GET", path: EXPORTS_PATH, access: "organization", handle: listExports }];
