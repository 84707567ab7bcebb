// Which line a form shows for a failure: a validation refusal is a warning
// (the user can fix the input), anything else an error.
import { API_ERROR_CODES, GENERIC_ERROR_TEXT, toFriendlyErrorMessage } from "./api-errors";

export const FORM_ALERT_TEXTS = {
  errorFallback: GENERIC_ERROR_TEXT,
  responseFallback: "Request failed",
} as const;

export type FormAlertKind = "warning" | "error";

export interface FormAlert {
  kind: FormAlertKind;
  message: string;
}

function kindOf(code: unknown): FormAlertKind {
  return code === API_ERROR_CODES.VALIDATION_ERROR ? "warning" : "error";
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

/** A thrown error as a form line; its own message, else the fallback. */
export function formAlertFromError(error: unknown, fallback: string = FORM_ALERT_TEXTS.errorFallback): FormAlert {
  const record = typeof error === "object" && error !== null ? (error as { code?: unknown; message?: unknown }) : {};
  const message = nonEmptyText(record.message) ?? (typeof error === "string" ? nonEmptyText(error) : null) ?? fallback;
  return { kind: kindOf(record.code), message };
}

/** An answer envelope's error as a form line, in the client's user wording. */
export function formAlertFromEnvelope(envelope: unknown, fallback: string = FORM_ALERT_TEXTS.responseFallback): FormAlert {
  const error =
    typeof envelope === "object" && envelope !== null && typeof (envelope as { error?: unknown }).error === "object"
      ? ((envelope as { error: { code?: unknown; message?: unknown; details?: unknown } | null }).error ?? {})
      : {};
  const code = nonEmptyText(error.code) ?? undefined;
  const message = nonEmptyText(error.message);
  if (message === null) return { kind: kindOf(code), message: fallback };
  return { kind: kindOf(code), message: toFriendlyErrorMessage({ code, message, details: error.details }) };
}
