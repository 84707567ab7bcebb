// What a native shell shows when the server cannot be reached, naming the
// origin it tried so that a wrong or blocked address is plain to see.
import { CLIENT_ERROR_CODES, isNetworkFailureMessage } from "@/lib/api/api-errors";
import { apiOrigin } from "@/lib/shell/native-bridge";

const REACHABILITY_TEXTS = {
  timedOut: (origin: string) => `Request timed out reaching ${origin}. Check Wi‑Fi or mobile data, then try again.`,
  unreachable: (origin: string) =>
    `Could not reach ${origin}. Check internet connection, then try again. If this persists, reinstall the latest app build from Orvane.`,
  blank: "Could not reach the server. Check your internet connection.",
} as const;

const TIME_OUT_ERROR_NAMES = new Set(["FetchTimeoutError", "TimeoutError"]);

function errorFields(error: unknown): { name: string; code: string; message: string } {
  if (typeof error === "string") return { name: "", code: "", message: error };
  if (typeof error !== "object" || error === null) return { name: "", code: "", message: "" };
  const fields = error as { name?: unknown; code?: unknown; message?: unknown };
  return {
    name: typeof fields.name === "string" ? fields.name : "",
    code: typeof fields.code === "string" ? fields.code : "",
    message: typeof fields.message === "string" ? fields.message : "",
  };
}

function isTimeOut({ name, code, message }: ReturnType<typeof errorFields>): boolean {
  return (
    TIME_OUT_ERROR_NAMES.has(name) || code === CLIENT_ERROR_CODES.REQUEST_TIMEOUT || /timed out/i.test(message)
  );
}

export function nativeShellReachabilityMessage(error: unknown, origin: string = apiOrigin()): string {
  const fields = errorFields(error);
  if (isTimeOut(fields)) return REACHABILITY_TEXTS.timedOut(origin);
  if (isNetworkFailureMessage(fields.message)) return REACHABILITY_TEXTS.unreachable(origin);
  return fields.message.trim() || REACHABILITY_TEXTS.blank;
}
