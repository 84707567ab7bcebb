// The export queue's list: the books' export jobs with their file size,
// SHA-256 and retention. A request naming a job answers that job's file.
import { createHash } from "node:crypto";

import { ok } from "../http.js";
import type { Route, RouteContext } from "../router.js";
import { downloadExport, guarded } from "./books.js";

const EXPORTS_PATH = "/api/v1/exports";
const RETENTION_MS = 365 * 86_400_000;

function listExports(context: RouteContext) {
  if (context.request.query.get("download") !== null) {
    return downloadExport(context);
  }
  const { ledger } = guarded(context, "report.export");
  const jobs = [...ledger.exports.values()].reverse().map((job) => {
    const createdAt = job.createdAt;
    const bytes = job.body;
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

export const booksExportListRoutes: Route[] = [{ method: "GET", path: EXPORTS_PATH, access: "organization", handle: listExports }];
