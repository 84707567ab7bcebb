// Form-level helpers: required fields, the first failing check, field
// wrappers around the validators, and server errors turned into the one
// warning or error line a form shows.
import { API_ERROR_CODES, GENERIC_ERROR_TEXT, toFriendlyErrorMessage } from "@/lib/api/api-errors";
import {
  VALIDATION_MESSAGES,
  validateCustomerName,
  validateEmail,
  validateGstin,
  validateOrgName,
  validatePassword,
  validatePersonName,
  validatePhone,
} from "@/lib/vocabulary/validation";

const FORM_TEXTS = {
  envelopeFallback: "Request failed",
  defaultPersonFieldLabel: "name",
} as const;

type FieldValue = string | null | undefined;

/** "Please fill in <label>" for a blank value. */
export function requiredFieldError(value: FieldValue, label: string): string | null {
  return (value ?? "").trim() ? null : VALIDATION_MESSAGES.fillIn(label);
}

/** The first check that failed, in the order given. */
export function firstError(list: readonly (string | null | undefined | false)[]): string | null {
  for (const entry of list) if (entry) return entry;
  return null;
}

const capitalised = (label: string) => label.charAt(0).toUpperCase() + label.slice(1);

export const validateEmailField = (value: FieldValue) => validateEmail(value);
export const validatePasswordField = (value: FieldValue) => validatePassword(value);
export const validatePersonNameField = (value: FieldValue, label: string = FORM_TEXTS.defaultPersonFieldLabel) =>
  validatePersonName(value, capitalised(label));
export const validateOrgNameField = (value: FieldValue) => validateOrgName(value);
export const validatePhoneField = (value: FieldValue) => validatePhone(value);
export const validateCustomerNameField = (value: FieldValue) => validateCustomerName(value);
export const validateGstinField = (value: FieldValue) => validateGstin(value);

/** A server's validation message and details in the words a shop user reads. */
export function friendlyValidationMessage(message: string | null | undefined, details?: unknown): string {
  return toFriendlyErrorMessage({ message, details });
}

/** Where a form shows its one alert line. */
export interface FormAlertHandlers {
  clear: () => void;
  showWarning: (message: string) => void;
  showError: (message: string) => void;
}

interface ApiErrorLike {
  name: string;
  code: string;
  message: string;
}

function isApiClientError(error: unknown): error is ApiErrorLike {
  return (
    error instanceof Error && error.name === "ApiClientError" && typeof (error as { code?: unknown }).code === "string"
  );
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message.trim();
  return typeof error === "string" ? error.trim() : "";
}

/** A refused input is a warning the user can fix; anything else is an error. */
export function applyErrorToForm(
  error: unknown,
  handlers: FormAlertHandlers,
  fallback: string = GENERIC_ERROR_TEXT,
): void {
  handlers.clear();
  const message = messageOf(error) || fallback;
  if (isApiClientError(error) && error.code === API_ERROR_CODES.VALIDATION_ERROR) handlers.showWarning(message);
  else handlers.showError(message);
}

export interface ErrorEnvelope {
  error?: { code?: string | null; message?: string | null; details?: unknown } | null;
}

export function applyEnvelopeErrorToForm(
  envelope: ErrorEnvelope | null | undefined,
  handlers: FormAlertHandlers,
  fallback: string = FORM_TEXTS.envelopeFallback,
): void {
  handlers.clear();
  const serverError = envelope?.error ?? null;
  const serverMessage = (serverError?.message ?? "").trim();
  const message = serverMessage ? friendlyValidationMessage(serverMessage, serverError?.details) : fallback;
  if (serverError?.code === API_ERROR_CODES.VALIDATION_ERROR) handlers.showWarning(message);
  else handlers.showError(message);
}
