// A read that only the server may answer. The offline caches store what the
// server said; had the local API answered in its place, the cache would hold
// the device's own figures as if they were the server's, and they would be
// counted again on every later read.
import { apiFetchRaw } from "./api-client";
import { ApiClientError, toFriendlyErrorMessage } from "./api-errors";
import { API_ERROR_CODES } from "../contract/server-contract";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The data of a server answer to a GET; failures are `ApiClientError`s. */
export async function fetchServerData(path: string): Promise<unknown> {
  const response = await apiFetchRaw(path, { method: "GET" });
  let envelope: unknown = null;
  try {
    envelope = JSON.parse(await response.text());
  } catch {
    envelope = null;
  }
  if (!response.ok) {
    const error = isRecord(envelope) && isRecord(envelope.error) ? envelope.error : {};
    const code = typeof error.code === "string" && error.code !== "" ? error.code : API_ERROR_CODES.UNKNOWN;
    const message = typeof error.message === "string" ? error.message : "";
    throw new ApiClientError(response.status, code, toFriendlyErrorMessage({ code, message, details: error.details }), error.details);
  }
  return isRecord(envelope) ? envelope.data : undefined;
}
